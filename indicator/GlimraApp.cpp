#include "GlimraApp.h"

#include <commctrl.h>

#include "Glimra.h"

CGlimraAppApp theApp;

CGlimraAppApp::CGlimraAppApp() : CWinAppEx(TRUE) {}

BOOL CGlimraAppApp::InitInstance() {
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    CWinAppEx::InitInstance();

    // One indicator per logon session: a second one ends before it creates
    // anything.
    m_hMutex = CreateMutexW(nullptr, FALSE, L"TEVRAGLIMRA");
    if (m_hMutex && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(m_hMutex);
        m_hMutex = nullptr;
        return FALSE;
    }

    m_pIndicatorWnd = new CGlimra;
    // Never shown: a 1 x 1 popup of a plain class without cursor, brush or icon.
    if (!m_pIndicatorWnd->CreateEx(0, AfxRegisterWndClass(0), L"TevraGlimra", WS_POPUP, 1, 1, 1, 1,
                                   nullptr, nullptr)) {
        return FALSE;
    }
    m_pMainWnd = m_pIndicatorWnd;
    return TRUE;
}

int CGlimraAppApp::ExitInstance() {
    if (m_pIndicatorWnd) {
        delete m_pIndicatorWnd;
        m_pIndicatorWnd = nullptr;
        m_pMainWnd = nullptr;
    }
    if (m_hMutex) {
        ReleaseMutex(m_hMutex);
        CloseHandle(m_hMutex);
        m_hMutex = nullptr;
    }
    return CWinAppEx::ExitInstance();
}
