// The main window: construction and the message map of the driver events.
#include <dialogs/Tevra24G_ConfigDlg.h>

#include <devlink/dispatch.h>

#define IDD_TEVRA24G_CONFIG_DIALOG 102

CTevra24G_ConfigDlg::CTevra24G_ConfigDlg(UINT nDeviceId, CWnd* pParent)
    : CDialog(IDD_TEVRA24G_CONFIG_DIALOG, pParent), m_nCurDeviceId(nDeviceId) {}

CTevra24G_ConfigDlg::~CTevra24G_ConfigDlg() = default;

BEGIN_MESSAGE_MAP(CTevra24G_ConfigDlg, CDialog)
    ON_MESSAGE(WM_DRIVER_EVENT, &CTevra24G_ConfigDlg::OnDriverEvent)
    ON_WM_TIMER()
END_MESSAGE_MAP()

void CTevra24G_ConfigDlg::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == QX_TIMER_WHEEL_HOLDOFF) {
        g_bWheelHoldOff = FALSE;
        KillTimer(QX_TIMER_WHEEL_HOLDOFF);
    }
    // Every timer, ours or not, also gets the default handling.
    CDialog::OnTimer(nIDEvent);
}
