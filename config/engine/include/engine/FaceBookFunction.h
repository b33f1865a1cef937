// The social-network functions: seven pages of the social network's web
// site, opened in the default browser, and seven quick-access windows that
// the optional outside library Zipdock provides.
#pragma once

#include <windows.h>

// The site's base address, a setting of the build; it ends with "/".
#ifndef QX_SOCIAL_BASE_URL
#error "QX_SOCIAL_BASE_URL comes from the build (cmake/QxCommon.cmake)"
#endif
#define QX_WIDEN_(s) L##s
#define QX_WIDEN(s) QX_WIDEN_(s)
#define QX_SOCIAL_BASE_URL_W QX_WIDEN(QX_SOCIAL_BASE_URL)

// Address of the page a social-network page code opens (128, 133, 137, 154,
// 155, 156, 157); nullptr for any other code.
LPCWSTR GetFaceBookPageAddress(BYTE code);

// Zipdock's entry points: one argument, the window in front; the result is
// not used.
typedef void(__cdecl* PFN_ZIPDOCK_ENTRY)(HWND);

class CFaceBookFunction {
public:
    CFaceBookFunction() = default;
    // Leaves the library loaded: it stays until the process ends.
    virtual ~CFaceBookFunction() {}
    CFaceBookFunction(const CFaceBookFunction&) = delete;
    CFaceBookFunction& operator=(const CFaceBookFunction&) = delete;

    // Loads "Zipdock.dll" from the program's folder; nothing is reported when
    // it is missing. Called once by the main window's initialisation.
    void LoadZipdock();
    // Loads Zipdock from the folder of the given module path. copied is what
    // GetModuleFileNameW returned for it: 0 or a truncated path loads nothing.
    void LoadZipdockBeside(LPCWSTR modulePath, DWORD copied);

    void OpenZoomOutWindow();   // code 129
    void OpenZoomInWindow();    // code 130
    void OpenSearchFriend();    // code 131
    void OpenAllFriend();       // code 132
    void OpenAllMessage();      // code 134
    void OpenAllNotify();       // code 135
    void OpenFriendAlign();     // code 136

    // The quick-access method of a code; false for any other code.
    bool OpenQuickAccess(BYTE code);

    HMODULE m_hModule = nullptr;   // Zipdock, none until loaded or when loading failed
    FARPROC m_pfnLast = nullptr;   // the entry point looked up last

private:
    void CallEntry(const char* name);
};
