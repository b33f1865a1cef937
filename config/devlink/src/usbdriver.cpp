// The driver link's hidden window and the start of its worker thread.
#include <devlink/usbdriver.h>

IMPLEMENT_DYNAMIC(CUSBDriver, CWnd)

BEGIN_MESSAGE_MAP(CUSBDriver, CWnd)
END_MESSAGE_MAP()

CUSBDriver::~CUSBDriver() {
    if (m_hWnd) DestroyWindow();
}

BOOL CUSBDriver::Start(HWND hMainWnd) {
    StartDriverEventThread(hMainWnd, this);
    if (!m_hWnd) CreateEx(0, AfxRegisterWndClass(0), L"Tevra24gms", WS_POPUP, 1, 1, 1, 1, nullptr, nullptr);
    return TRUE;
}

void CUSBDriver::Stop() {
    StopDriverEventThread();
    if (m_hWnd) DestroyWindow();
}
