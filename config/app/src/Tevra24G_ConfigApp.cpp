// The application object: construction, the receiver handle's release and
// the message map (the standard Help command only).
#include <app/Tevra24G_Config.h>

// Resource smart update on.
CTevra24G_ConfigApp::CTevra24G_ConfigApp() : CWinAppEx(TRUE) {}

CTevra24G_ConfigApp::~CTevra24G_ConfigApp() {
    if (m_hHidDevice && m_hHidDevice != INVALID_HANDLE_VALUE) CloseHandle(m_hHidDevice);
    m_hHidDevice = nullptr;
}

BEGIN_MESSAGE_MAP(CTevra24G_ConfigApp, CWinAppEx)
    ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()
