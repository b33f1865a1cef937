// A second process that presses keys with keybd_event, for the tests that
// capture keys from the whole system. Arguments: virtual-key codes in hex,
// a trailing "u" for a release ("A2 43 43u A2u" is Ctrl+C).
#include <windows.h>

#include <stdlib.h>
#include <wchar.h>

int wmain(int argc, wchar_t** argv) {
    for (int i = 1; i < argc; ++i) {
        wchar_t* end = nullptr;
        unsigned long vk = wcstoul(argv[i], &end, 16);
        if (vk == 0 || vk > 0xFE) return 2;
        bool up = end && (*end == L'u' || *end == L'U');
        BYTE code = static_cast<BYTE>(vk);
        keybd_event(code, static_cast<BYTE>(MapVirtualKeyW(code, MAPVK_VK_TO_VSC)), up ? KEYEVENTF_KEYUP : 0, 0);
        Sleep(20);
    }
    return 0;
}
