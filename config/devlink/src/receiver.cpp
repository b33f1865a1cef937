/*
 * Finds and opens a receiver. Each id holds the vendor in its high 16 bits and the product in the
 * low 16 bits. The id becomes a VID/PID text and a selector pair for the HID open entry point, and
 * the search stops at the first handle that opens.
 */
#include <devlink/receiver.h>

namespace {
bool IsOpenHandle(HANDLE h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
}  // namespace

void GetReceiverSelectors(DWORD id, DWORD* first, DWORD* second) {
    if ((id >> 16) == QX_MAKER_VENDOR_ID && (id & 0xFFFFu) == QX_MAKER_SPECIAL_PID) {
        *first = 0xF1F2;
        *second = 0xF1F2;
    } else {
        *first = 0xFF00;
        *second = 0x000E;
    }
}

// Copies the pattern with its terminator, then fills positions 4 to 7 from the vendor and 13 to 16
// from the product; 0x2E8A1000 gives VID_2E8A&PID_1000.
void FormatReceiverIdText(DWORD id, WCHAR text[QX_RECEIVER_ID_TEXT]) {
    static const WCHAR kHex[] = L"0123456789ABCDEF";
    static const WCHAR kPattern[] = L"VID_????&PID_????";
    for (unsigned i = 0; i < sizeof(kPattern) / sizeof(kPattern[0]); ++i) text[i] = kPattern[i];
    for (unsigned i = 0; i < 4; ++i) {
        text[4 + i] = kHex[(id >> (28 - 4 * i)) & 0xF];
        text[13 + i] = kHex[(id >> (12 - 4 * i)) & 0xF];
    }
}

DWORD SearchReceiverList(const DWORD* ids, PFN_OpenHidDevice open, HANDLE* device) {
    // Any earlier handle is closed and cleared, even when the list or the entry point is null.
    if (IsOpenHandle(*device)) CloseHandle(*device);
    *device = nullptr;
    if (!ids || !open) return 0;
    for (unsigned i = 0; i < QX_RECEIVER_ID_MAX && ids[i] != 0; ++i) {
        WCHAR text[QX_RECEIVER_ID_TEXT];
        FormatReceiverIdText(ids[i], text);
        DWORD first = 0, second = 0;
        GetReceiverSelectors(ids[i], &first, &second);
        HANDLE h = open(first, second, text, 0, 0);
        // Perilink's "not opened" may come as either value.
        if (IsOpenHandle(h)) {
            *device = h;
            return ids[i] & 0xFFFFu;
        }
    }
    return 0;
}
