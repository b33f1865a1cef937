// The floor of the start-up benchmark: the least program of the same class
// library that does what the configuration program's start does in outline
// (an application object, a modal dialog painted in its OnPaint, a tray
// icon added in OnInitDialog), shown at once. It ends on Cancel, on closing
// and on the configuration program's exit request (0x402), with its tray
// icon removed.
#include <classlib/classlib.h>

#include <shellapi.h>

#include <cstdio>

namespace {

// A start-up step for the benchmark's table, as the configuration program
// writes its own: "<program> start-up: <step> <performance counter>" to the
// debugger output.
void Mark(const char* step) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    char text[96];
    std::snprintf(text, sizeof text, "qx_floor_dialog start-up: %s %lld\n", step, static_cast<long long>(now.QuadPart));
    OutputDebugStringA(text);
}

constexpr UINT kTrayNotify = 0x600;
constexpr UINT kExitRequest = 0x402;

class CFloorDlg : public CDialog {
public:
    CFloorDlg() : CDialog(100u, nullptr) {}

protected:
    BOOL OnInitDialog() override {
        Mark("window created");
        CDialog::OnInitDialog();
        m_icon.cbSize = sizeof m_icon;
        m_icon.hWnd = m_hWnd;
        m_icon.uID = 0;
        m_icon.uFlags = NIF_ICON | NIF_MESSAGE | NIF_TIP;
        m_icon.uCallbackMessage = kTrayNotify;
        m_icon.hIcon = ::LoadIconW(nullptr, IDI_APPLICATION);
        lstrcpynW(m_icon.szTip, L"Floor dialog", 64);
        Shell_NotifyIconW(NIM_ADD, &m_icon);
        Mark("tray icon added");
        return TRUE;
    }
    afx_msg void OnPaint() {
        CPaintDC dc(this);
        CRect rc;
        GetClientRect(&rc);
        ::FillRect(dc.m_hDC, &rc, ::GetSysColorBrush(COLOR_BTNFACE));
        if (!m_painted) Mark("main window painted");
        m_painted = true;
    }
    afx_msg void OnDestroy() {
        Shell_NotifyIconW(NIM_DELETE, &m_icon);
        CDialog::OnDestroy();
    }
    afx_msg LRESULT OnExitRequest(WPARAM, LPARAM) {
        EndDialog(IDCANCEL);
        return 0;
    }
    DECLARE_MESSAGE_MAP()

private:
    NOTIFYICONDATAW m_icon = {};
    bool m_painted = false;
};

BEGIN_MESSAGE_MAP(CFloorDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_DESTROY()
    ON_MESSAGE(kExitRequest, &CFloorDlg::OnExitRequest)
END_MESSAGE_MAP()

class CFloorApp : public CWinApp {
public:
    BOOL InitInstance() override {
        Mark("start-up begins");
        CFloorDlg dlg;
        m_pMainWnd = &dlg;
        dlg.DoModal();
        m_pMainWnd = nullptr;
        return FALSE;
    }
};

}  // namespace

CFloorApp theApp;
