// A whole program on the class library: it defines only its application
// object. Exit codes: 7 when InitInstance refused ("fail" on the command
// line), else 40 + 1 for each thing that happened as it should (the main
// window was created, the message loop ended when it was destroyed, the
// command line reached m_lpCmdLine).
#include "classlib/classlib.h"

#include <cwchar>

class CProbeWnd : public CWnd {
public:
    bool m_bCreated = false;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs) {
        m_bCreated = true;
        return CWnd::OnCreate(cs);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CProbeWnd, CWnd)
    ON_WM_CREATE()
END_MESSAGE_MAP()

class CProbeApp : public CWinAppEx {
public:
    CProbeApp() : CWinAppEx(TRUE) {}

    BOOL InitInstance() override {
        CWinAppEx::InitInstance();
        if (wcsstr(m_lpCmdLine, L"fail") != nullptr) return FALSE;
        if (!m_wnd.CreateEx(0, AfxRegisterWndClass(0), L"probe", WS_POPUP, 1, 1, 1, 1, nullptr, nullptr)) return FALSE;
        m_pMainWnd = &m_wnd;
        m_wnd.PostMessage(WM_CLOSE);
        return TRUE;
    }
    int ExitInstance() override {
        if (wcsstr(m_lpCmdLine, L"fail") != nullptr) return 7;
        int code = 40;
        if (m_wnd.m_bCreated) ++code;
        if (m_pMainWnd == nullptr && m_wnd.m_hWnd == nullptr) ++code;
        if (wcsstr(m_lpCmdLine, L"hello") != nullptr) ++code;
        return code;
    }

    CProbeWnd m_wnd;
};

CProbeApp theApp;
