// CWinApp and the program entry points. wWinMain and WinMain live here,
// beside CWinApp's constructor, so that any program that constructs its
// application object links them from the static library.
#include <windows.h>

#include <cwchar>

#include "classlib/classlib.h"
#include "internal.h"

using namespace classlib_internal;

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)
IMPLEMENT_DYNAMIC(CWinAppEx, CWinApp)

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCWSTR lpszAppName) {
    // The object registers itself before anything else, so AfxGetApp and RunTheApp find it. A
    // later application object replaces an earlier one.
    g_pApp = this;
    if (lpszAppName != nullptr) {
        m_strAppName = lpszAppName;
    } else {
        // The program's title string (resource 0xE000) or its file name.
        CString title;
        // The name comes from the argument first, then from string resource 0xE000 when it is
        // present and non-empty, and last from the executable's file name.
        if (title.LoadString(0xE000) && !title.IsEmpty()) {
            m_strAppName = title;
        } else {
            WCHAR path[MAX_PATH] = {};
            GetModuleFileNameW(nullptr, path, MAX_PATH);
            const WCHAR* base = wcsrchr(path, L'\\');
            m_strAppName = base ? base + 1 : path;
            int dot = m_strAppName.ReverseFind(L'.');
            // Requiring dot > 0 keeps a name whose only dot comes first, such as .hidden, whole.
            if (dot > 0) m_strAppName.Truncate(dot);
        }
    }
    // m_pszAppName points into m_strAppName and stays valid only while that string is unchanged.
    // AfxGetAppName returns it.
    m_pszAppName = m_strAppName;
}

CWinApp::~CWinApp() {
    // The pointer is cleared only if this object is still the registered one.
    if (g_pApp == this) g_pApp = nullptr;
}

CWinAppEx::CWinAppEx(BOOL bResourceSmartUpdate) : m_bResourceSmartUpdate(bResourceSmartUpdate) {}

BOOL CWinApp::InitInstance() { return TRUE; }

// The exit code is the wParam of the last message taken, which for WM_QUIT is the code given to
// PostQuitMessage.
int CWinApp::ExitInstance() { return static_cast<int>(m_msgCur.wParam); }

BOOL CWinApp::OnIdle(LONG) { return FALSE; }

void CWinApp::OnHelp() {}

BOOL CWinApp::PreTranslateMessage(MSG* pMsg) {
    // Thread messages, which have no window, skip filtering.
    if (pMsg->hwnd == nullptr) return FALSE;
    return CWnd::WalkPreTranslateTree(AfxGetMainWnd()->GetSafeHwnd(), pMsg);
}

HICON CWinApp::LoadIcon(UINT nIDResource) const {
    return ::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(nIDResource));
}

int CWinApp::Run() {
    for (;;) {
        BOOL got = GetMessageW(&m_msgCur, nullptr, 0, 0);
        // Both WM_QUIT (0) and an error (-1) end the loop, and both go on to ExitInstance.
        if (got == 0 || got == -1) break;
        if (!PreTranslateMessage(&m_msgCur)) {
            TranslateMessage(&m_msgCur);
            DispatchMessageW(&m_msgCur);
        }
        MSG peek;
        // Idle work runs only when the queue is empty. OnIdle is called with a growing count until
        // it returns FALSE.
        if (!PeekMessageW(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
            for (LONG n = 0; OnIdle(n); ++n) {
            }
            // Inside a nested dispatch, temporary objects may still be in use, so they are freed
            // only at depth zero.
            if (State().nDispatchDepth == 0) AfxDeleteTempMaps();
        }
    }
    return ExitInstance();
}

int CWinApp::RunProgram(HINSTANCE hInstance, LPWSTR lpCmdLine, int nCmdShow) {
    m_hInstance = hInstance;
    m_lpCmdLine = lpCmdLine;
    m_nCmdShow = nCmdShow;
    int code;
    if (!InitInstance()) {
        // A failed InitInstance destroys any main window and skips the message loop.
        if (m_pMainWnd != nullptr) m_pMainWnd->DestroyWindow();
        code = ExitInstance();
    } else {
        code = Run();
    }
    // This frees the temporary objects left after the last idle pass.
    AfxDeleteTempMaps();
    return code;
}

namespace {

int RunTheApp(HINSTANCE hInstance, LPWSTR lpCmdLine, int nCmdShow) {
    CWinApp* app = AfxGetApp();
    if (app == nullptr) {
        OutputDebugStringW(L"classlib: the program defines no application object\n");
        return -1;
    }
    return app->RunProgram(hInstance, lpCmdLine, nCmdShow);
}

// The command line after the program's own name, as the C runtime gives it.
LPWSTR CommandTail() {
    // The ANSI entry point has no wide command line, so the tail is cut from GetCommandLineW. The
    // program name is skipped, quoted or not, and then the blanks after it. For example, "C:\My
    // App\a.exe"  -x gives -x.
    LPWSTR p = GetCommandLineW();
    if (*p == L'"') {
        ++p;
        while (*p && *p != L'"') ++p;
        if (*p == L'"') ++p;
    } else {
        while (*p && *p != L' ' && *p != L'\t') ++p;
    }
    while (*p == L' ' || *p == L'\t') ++p;
    return p;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE, LPWSTR lpCmdLine, int nCmdShow) {
    return RunTheApp(hInstance, lpCmdLine, nCmdShow);
}

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int nCmdShow) {
    return RunTheApp(hInstance, CommandTail(), nCmdShow);
}
