/*
 * Maps each Zipdock entry-point name to the page it opens. Every address is joined at compile time
 * from the build's base address and a path literal. g_ZipdockEntryPoints keeps the names in
 * function-code order, and ZipdockPageFor looks a name up in kPages.
 */
#include <zipdock/pages.h>

#include <cstring>

// The two steps make QX_SOCIAL_BASE_URL expand to its string before L is pasted on, so the
// adjacent wide literals join into one address.
#define ZIPDOCK_WIDEN_(s) L##s
#define ZIPDOCK_WIDEN(s) ZIPDOCK_WIDEN_(s)
#define ZIPDOCK_BASE ZIPDOCK_WIDEN(QX_SOCIAL_BASE_URL)

const char* const g_ZipdockEntryPoints[7] = {"OpenZoomOutWindow", "OpenZoomInWindow", "OpenSearchFriend",
                                             "OpenAllFriend",     "OpenAllMessage",   "OpenAllNotify",
                                             "OpenFriendAlign"};

namespace {

const struct {
    const char* name;
    LPCWSTR address;
} kPages[] = {
    // The overview (zoomed out) is the news feed, the close-up one's own page.
    {"OpenZoomOutWindow", ZIPDOCK_BASE},
    {"OpenZoomInWindow", ZIPDOCK_BASE L"me/"},
    {"OpenSearchFriend", ZIPDOCK_BASE L"search/people/"},
    {"OpenAllFriend", ZIPDOCK_BASE L"friends/list/"},
    {"OpenAllMessage", ZIPDOCK_BASE L"messages/"},
    {"OpenAllNotify", ZIPDOCK_BASE L"notifications/"},
    {"OpenFriendAlign", ZIPDOCK_BASE L"friends/requests/"},
};

}  // namespace

// The match is exact and case-sensitive; a null or unknown name returns nullptr.
LPCWSTR ZipdockPageFor(const char* entryPoint) {
    if (!entryPoint) return nullptr;
    for (const auto& page : kPages)
        if (std::strcmp(page.name, entryPoint) == 0) return page.address;
    return nullptr;
}
