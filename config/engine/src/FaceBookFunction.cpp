// The social-network functions.
#include <engine/FaceBookFunction.h>
#include <engine/desktop.h>

#include <objbase.h>

#include <cwchar>

namespace {

// Compile-time check that the string begins with the eight characters of the https scheme; a
// shorter string fails at its terminator, which never matches a scheme character.
constexpr bool StartsWithHttps(const wchar_t* s) {
    const wchar_t* p = L"https://";
    for (; *p; ++p, ++s)
        if (*s != *p) return false;
    return true;
}
// Finds the last character before the terminator; an empty string leaves last on the terminator
// itself, so the result is false.
constexpr bool EndsWithSlash(const wchar_t* s) {
    const wchar_t* last = s;
    for (; *s; ++s) last = s;
    return *last == L'/';
}
// Both checks run at compile time, so a base address without the scheme or the trailing slash
// stops the build; every page below is the base with a suffix appended, so the slash keeps each
// suffix well-formed.
static_assert(StartsWithHttps(QX_SOCIAL_BASE_URL_W), "the social network's address must be https");
static_assert(EndsWithSlash(QX_SOCIAL_BASE_URL_W), "the social network's address must end with /");

const WCHAR kHome[] = QX_SOCIAL_BASE_URL_W;
const WCHAR kMessages[] = QX_SOCIAL_BASE_URL_W L"?sk=messages";
const WCHAR kNotes[] = QX_SOCIAL_BASE_URL_W L"notes/";
const WCHAR kEvents[] = QX_SOCIAL_BASE_URL_W L"?sk=events&ap=1";
const WCHAR kMessageMedia[] = QX_SOCIAL_BASE_URL_W L"?sk=messages#!/?sk=media";
const WCHAR kMedia[] = QX_SOCIAL_BASE_URL_W L"?sk=media";

}  // namespace

// Maps a function code to one of the page addresses, or nullptr for codes with no page; codes 133
// and 154 both give the messages page. The executor tries this before OpenQuickAccess, so a code
// listed here never reaches the quick-access windows.
LPCWSTR GetFaceBookPageAddress(BYTE code) {
    switch (code) {
    case 128: return kHome;
    case 133:
    case 154: return kMessages;
    case 137: return kNotes;
    case 155: return kEvents;
    case 156: return kMessageMedia;
    case 157: return kMedia;
    default: return nullptr;
    }
}

void CFaceBookFunction::LoadZipdock() {
    // Zipdock's windows may use COM on this thread; the initialisation stays
    // for the life of the thread.
    HRESULT hr = CoInitialize(nullptr);
    (void)hr;
    WCHAR module[MAX_PATH];
    // copied is the length without terminator; a path that fills the buffer comes back as
    // MAX_PATH, which LoadZipdockBeside rejects.
    DWORD copied = GetModuleFileNameW(nullptr, module, MAX_PATH);
    LoadZipdockBeside(module, copied);
}

void CFaceBookFunction::LoadZipdockBeside(LPCWSTR modulePath, DWORD copied) {
    // A path that filled the whole buffer may have been cut: never load a
    // library from a guessed folder.
    if (!modulePath || copied == 0 || copied >= MAX_PATH || wcslen(modulePath) != copied) return;
    WCHAR drive[MAX_PATH], dir[MAX_PATH], name[MAX_PATH], ext[MAX_PATH];
    if (_wsplitpath_s(modulePath, drive, MAX_PATH, dir, MAX_PATH, name, MAX_PATH, ext, MAX_PATH) != 0)
        return;
    WCHAR path[MAX_PATH];
    // Keeps the drive and folder of the module and replaces its file name and extension.
    if (_wmakepath_s(path, MAX_PATH, drive, dir, L"Zipdock", L"dll") != 0) return;
    // A full path: the library is taken from the program's folder only.
    if (!(drive[0] || (dir[0] == L'\\' && dir[1] == L'\\'))) return;
    // A failed load leaves m_hModule null, and CallEntry then never looks up an entry.
    m_hModule = LoadLibraryW(path);
}

// Reads the window in front first, then looks the named export up again on each call, keeps it in
// m_pfnLast and calls it with that window.
void CFaceBookFunction::CallEntry(const char* name) {
    HWND foreground = Desktop().ForegroundWindow();
    if (m_hModule) m_pfnLast = GetProcAddress(m_hModule, name);
    if (m_pfnLast) reinterpret_cast<PFN_ZIPDOCK_ENTRY>(reinterpret_cast<void*>(m_pfnLast))(foreground);
}

void CFaceBookFunction::OpenZoomOutWindow() { CallEntry("OpenZoomOutWindow"); }
void CFaceBookFunction::OpenZoomInWindow() { CallEntry("OpenZoomInWindow"); }
void CFaceBookFunction::OpenSearchFriend() { CallEntry("OpenSearchFriend"); }
void CFaceBookFunction::OpenAllFriend() { CallEntry("OpenAllFriend"); }
void CFaceBookFunction::OpenAllMessage() { CallEntry("OpenAllMessage"); }
void CFaceBookFunction::OpenAllNotify() { CallEntry("OpenAllNotify"); }
void CFaceBookFunction::OpenFriendAlign() { CallEntry("OpenFriendAlign"); }

// Returns false for any code without a quick-access window, 133 included: 134 opens every message
// here, while 133 is handled as the messages page by GetFaceBookPageAddress.
bool CFaceBookFunction::OpenQuickAccess(BYTE code) {
    switch (code) {
    case 129: OpenZoomOutWindow(); return true;
    case 130: OpenZoomInWindow(); return true;
    case 131: OpenSearchFriend(); return true;
    case 132: OpenAllFriend(); return true;
    case 134: OpenAllMessage(); return true;
    case 135: OpenAllNotify(); return true;
    case 136: OpenFriendAlign(); return true;
    default: return false;
    }
}
