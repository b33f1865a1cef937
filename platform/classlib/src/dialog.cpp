// CDialog: creation from templates, the modal loop, data exchange.
#include <windows.h>

#include <cwchar>
#include <cwctype>
#include <cerrno>

#include "classlib/classlib.h"
#include "internal.h"

using namespace classlib_internal;

// Registers CDialog as derived from CWnd, so DYNAMIC_DOWNCAST in the dialog procedure can tell a
// CDialog from any other CWnd.
IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, &CDialog::OnOK)
    ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

namespace {

// The dialog procedure behind every CDialog: the dialog's messages reach
// the object through its window procedure first; this only hands
// WM_INITDIALOG (which the dialog manager sends through here) to
// OnInitDialog.
INT_PTR CALLBACK ClasslibDlgProc(HWND hWnd, UINT message, WPARAM, LPARAM) {
    // FALSE lets the dialog manager apply its default handling to every other message.
    if (message != WM_INITDIALOG) return FALSE;
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    CDialog* pDlg = DYNAMIC_DOWNCAST(CDialog, pWnd);
    // A window attached to another CWnd type, or to none, still gets TRUE, so the dialog manager
    // sets the default focus.
    if (pDlg == nullptr) return TRUE;
    try {
        // The return value decides focus: TRUE lets the dialog manager focus the first tab-stop
        // control, and FALSE means the handler set focus itself.
        return pDlg->OnInitDialog();
    } catch (...) {
        ReportCallbackException(L"dialog initialisation");
        // An exception is not let through the system's callback; it is reported, and
        // initialisation answers FALSE.
        return FALSE;
    }
}

// Decides whether a message just pumped arms another idle pass in DoModal's loop. The statics
// persist across calls and loops, so a mouse move repeated at the same point with the same message
// does not count.
bool IsIdleMessage(const MSG& msg) {
    static POINT s_ptLast = {-1, -1};
    static UINT s_msgLast = 0;
    if (msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE) {
        // Example: two WM_MOUSEMOVE messages at (100, 50) in a row; the first returns true and
        // records the point, and the second returns false.
        if (msg.message == s_msgLast && msg.pt.x == s_ptLast.x && msg.pt.y == s_ptLast.y) return false;
        s_ptLast = msg.pt;
        s_msgLast = msg.message;
        return true;
    }
    // Paint and caret-timer messages keep arriving while nothing else happens, so counting them
    // would re-arm the idle pass each time one arrived.
    return msg.message != WM_PAINT && msg.message != 0x0118;  // 0x118: the system's caret timer
}

}  // namespace

// The integer form also seeds the help id with the template id; the string form below does not set
// m_nIDHelp.
CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) noexcept
    : m_lpszTemplateName(MAKEINTRESOURCEW(nIDTemplate)), m_pParentWnd(pParentWnd), m_nIDHelp(nIDTemplate) {}

CDialog::CDialog(LPCWSTR lpszTemplateName, CWnd* pParentWnd) noexcept
    : m_lpszTemplateName(lpszTemplateName), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog() = default;

// Prefers a template given through InitModalIndirect. Otherwise it looks up the named dialog
// resource in the resource module and then in the instance module; null means no template was
// found.
LPCDLGTEMPLATE CDialog::FindTemplate() const {
    if (m_lpDialogTemplate != nullptr) return m_lpDialogTemplate;
    if (m_lpszTemplateName == nullptr) return nullptr;
    HINSTANCE hInst = AfxGetResourceHandle();
    HRSRC hRes = FindResourceW(hInst, m_lpszTemplateName, MAKEINTRESOURCEW(5) /* RT_DIALOG */);
    if (hRes == nullptr && hInst != AfxGetInstanceHandle()) {
        hInst = AfxGetInstanceHandle();
        hRes = FindResourceW(hInst, m_lpszTemplateName, MAKEINTRESOURCEW(5));
    }
    if (hRes == nullptr) return nullptr;
    HGLOBAL hGlobal = LoadResource(hInst, hRes);
    // The locked pointer points into the loaded module, so no copy is made and nothing has to be
    // freed.
    return hGlobal ? static_cast<LPCDLGTEMPLATE>(LockResource(hGlobal)) : nullptr;
}

BOOL CDialog::CreateDlgIndirect(LPCDLGTEMPLATE lpTemplate, HWND hWndParent) {
    // Refuses when the object already has a window, since the hook could not attach it to a second
    // one.
    if (lpTemplate == nullptr || m_hWnd != nullptr) return FALSE;
    // The creation hook attaches this object to the new window before its first message, so
    // WM_INITDIALOG already finds it through FromHandlePermanent.
    AfxHookWindowCreate(this);
    HWND h = CreateDialogIndirectParamW(AfxGetResourceHandle(), lpTemplate, hWndParent, ClasslibDlgProc, 0);
    AfxUnhookWindowCreate();
    // Success needs the hook to have attached this very object; a window that was created but not
    // attached to it counts as failure.
    return h != nullptr && m_hWnd == h;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) { return Create(MAKEINTRESOURCEW(nIDTemplate), pParentWnd); }

BOOL CDialog::Create(LPCWSTR lpszTemplateName, CWnd* pParentWnd) {
    m_lpszTemplateName = lpszTemplateName;
    // Example: Create(100, ...) passes MAKEINTRESOURCEW(100), which IS_INTRESOURCE accepts, so a
    // zero help id becomes 100; a named template leaves the help id alone.
    if (IS_INTRESOURCE(lpszTemplateName) && m_nIDHelp == 0)
        m_nIDHelp = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(lpszTemplateName));
    // Clearing a template left by InitModalIndirect makes FindTemplate use the resource named
    // here.
    m_lpDialogTemplate = nullptr;
    return CreateIndirect(FindTemplate(), pParentWnd);
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd) {
    // A null parent falls back to the main window, and the stored parent is updated either way.
    if (pParentWnd == nullptr) pParentWnd = AfxGetMainWnd();
    m_pParentWnd = pParentWnd;
    return CreateDlgIndirect(lpDialogTemplate, pParentWnd->GetSafeHwnd());
}

BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd) {
    // Only records the template and parent; DoModal picks the template up later through
    // FindTemplate.
    m_lpDialogTemplate = lpDialogTemplate;
    m_pParentWnd = pParentWnd;
    return lpDialogTemplate != nullptr;
}

INT_PTR CDialog::DoModal() {
    LPCDLGTEMPLATE lpTemplate = FindTemplate();
    // -1 means no template was found or the object already has a window.
    if (lpTemplate == nullptr || m_hWnd != nullptr) return -1;

    // The owner: the given parent's top-level window or the main window's
    // last active popup; it is disabled while the dialog runs.
    HWND hWndTop = nullptr;
    HWND hParent = AfxGetSafeOwner(m_pParentWnd, &hWndTop);
    bool enableParent = false;
    // The owner is disabled only if it was enabled and is not the desktop, so the re-enable at the
    // end undoes exactly what was changed here.
    if (hParent != nullptr && hParent != ::GetDesktopWindow() && ::IsWindowEnabled(hParent)) {
        ::EnableWindow(hParent, FALSE);
        enableParent = true;
    }

    // Reset before creation because OnInitDialog may already call EndDialog, which sets the result
    // and clears m_bContinueModal.
    m_nModalResult = -1;
    m_bInModalLoop = true;
    m_bContinueModal = true;
    m_bVisibilityChanged = false;
    if (CreateDlgIndirect(lpTemplate, hParent)) {
        // An EndDialog during OnInitDialog skips the loop entirely, so the window is never shown.
        if (m_bContinueModal) {
            // Shown at the first idle moment unless it is visible already
            // or the program has shown or hidden it by then (a busy queue
            // can put the first idle moment late); a window that refuses to
            // show (WM_WINDOWPOSCHANGING) stays hidden.
            bool showIdle = !(GetStyle() & WS_VISIBLE);
            bool idle = true;
            MSG msg;
            for (bool running = true; running;) {
                // The idle pass runs only when the queue is empty and some message since the last
                // pass has armed it, so idle work happens once per quiet spell rather than on
                // every empty peek.
                while (idle && !::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
                    if (showIdle && m_hWnd != nullptr && !m_bVisibilityChanged) {
                        ShowWindow(SW_SHOWNORMAL);
                        UpdateWindow();
                        showIdle = false;
                    }
                    // Temporary wrapper objects are freed only when no window procedure is
                    // running, since a handler further up the stack may still hold one.
                    if (State().nDispatchDepth == 0) AfxDeleteTempMaps();
                    idle = false;
                }
                do {
                    // GetMessageW blocks until a message arrives; -1 is an error, and 0 is
                    // WM_QUIT.
                    BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
                    if (got == 0 || got == -1) {
                        // The quit is posted again so the outer message loop also sees it once the
                        // dialog has closed.
                        if (got == 0) ::PostQuitMessage(static_cast<int>(msg.wParam));
                        running = false;
                        break;
                    }
                    // Window messages are offered to each permanent object from the target window
                    // up to the dialog; thread messages with no window go straight to dispatch.
                    bool taken = msg.hwnd != nullptr && CWnd::WalkPreTranslateTree(m_hWnd, &msg);
                    if (!taken) {
                        ::TranslateMessage(&msg);
                        ::DispatchMessageW(&msg);
                    }
                    // Checked after every dispatched message: EndDialog clears m_bContinueModal,
                    // and a destroyed dialog clears m_hWnd.
                    if (!m_bContinueModal || m_hWnd == nullptr) {
                        running = false;
                        break;
                    }
                    if (IsIdleMessage(msg)) idle = true;
                } while (::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
            }
        }
        // Hidden without activation changes before the owner is re-enabled, so the closing dialog
        // is off screen when activation moves.
        if (m_hWnd != nullptr)
            ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                           SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    }
    m_bInModalLoop = false;
    m_bContinueModal = false;
    if (enableParent) ::EnableWindow(hParent, TRUE);
    // If the dialog is still the active window, activation is handed to the owner explicitly
    // before the window goes.
    if (hParent != nullptr && m_hWnd != nullptr && ::GetActiveWindow() == m_hWnd) ::SetActiveWindow(hParent);
    if (m_hWnd != nullptr) DestroyWindow();
    if (hWndTop != nullptr) ::EnableWindow(hWndTop, TRUE);
    // The result is IDOK or IDCANCEL from the default handlers, or whatever EndDialog set. It
    // stays -1 when creation failed, or when the loop ended on WM_QUIT or an error without
    // EndDialog.
    return m_nModalResult;
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Any show or hide during the modal loop, including one from OnInitDialog, stops the loop's
    // own ShowWindow at the first idle moment.
    if (message == WM_SHOWWINDOW && m_bInModalLoop) m_bVisibilityChanged = true;
    return CWnd::WindowProc(message, wParam, lParam);
}

void CDialog::EndDialog(int nResult) {
    // The result is stored in both cases; a modal loop notices the cleared flag after the next
    // dispatched message.
    m_nModalResult = nResult;
    if (m_bInModalLoop) {
        m_bContinueModal = false;
        if (m_hWnd != nullptr) ::PostMessageW(m_hWnd, WM_NULL, 0, 0);  // wakes the loop
    } else if (m_hWnd != nullptr) {
        ::EndDialog(m_hWnd, nResult);  // a modeless dialog is hidden
    }
}

BOOL CDialog::OnInitDialog() {
    // Pushes member values into the controls through DoDataExchange before the dialog is shown.
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    // A failed exchange keeps the dialog open and leaves the result as it was.
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
    if (CWnd::PreTranslateMessage(pMsg)) return TRUE;
    // Only keyboard and mouse messages go to IsDialogMessageW, which handles Tab, arrow-key and
    // default-button navigation. A TRUE return means it consumed the message, and the modal loop
    // does not dispatch it again.
    bool key = pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST;
    bool mouse = pMsg->message >= WM_MOUSEFIRST && pMsg->message <= WM_MOUSELAST;
    if (!key && !mouse) return FALSE;
    return ::IsDialogMessageW(m_hWnd, pMsg);
}

BOOL CDialog::OnCmdMsg(UINT nID, int nCode, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (CWnd::OnCmdMsg(nID, nCode, wParam, lParam, pResult)) return TRUE;
    // Commands no window handles go to the application object last.
    if (nCode != 0 || nID >= 0xF000) return FALSE;
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->OnCmdMsg(nID, nCode, wParam, lParam, pResult);
}

// --- data exchange ----------------------------------------------------------------

HWND CDataExchange::PrepareCtrl(int nIDC) {
    // A missing control marks the whole exchange as failed, so UpdateData returns FALSE, but the
    // remaining DDX calls still run.
    HWND h = ::GetDlgItem(m_pDlgWnd->GetSafeHwnd(), nIDC);
    if (h == nullptr) m_bFail = TRUE;
    return h;
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    // A control that is already attached is skipped, so repeated UpdateData calls do not subclass
    // it again.
    if (rControl.m_hWnd != nullptr) return;
    HWND h = pDX->PrepareCtrl(nIDC);
    // Subclassing fails, and fails the exchange, if another object already owns the control's
    // window.
    if (h != nullptr && !rControl.SubclassWindow(h)) pDX->m_bFail = TRUE;
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
    HWND h = pDX->PrepareCtrl(nIDC);
    if (h == nullptr) return;
    // TRUE reads the control into the member; FALSE writes the member into the control.
    if (pDX->m_bSaveAndValidate)
        CWnd::FromHandle(h)->GetWindowText(value);
    else
        ::SetWindowTextW(h, value);
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) {
    HWND h = pDX->PrepareCtrl(nIDC);
    if (h == nullptr) return;
    if (pDX->m_bSaveAndValidate) {
        CString text;
        CWnd::FromHandle(h)->GetWindowText(text);
        // Example: " 42 " trims to "42" and stores 42. "42x" leaves end on the x and fails; an
        // empty box also fails. In every failing case, value keeps its old contents.
        text.Trim();
        wchar_t* end = nullptr;
        // errno is cleared first because wcstol sets it only on overflow, so a stale ERANGE would
        // otherwise reject a good number.
        errno = 0;
        long v = wcstol(text, &end, 10);
        if (text.IsEmpty() || end == nullptr || *end != L'\0' || errno == ERANGE) {
            pDX->m_bFail = TRUE;
            return;
        }
        // long is 32 bits on Windows, so the cast keeps every value wcstol accepted without
        // ERANGE.
        value = static_cast<int>(v);
    } else {
        CString text;
        text.Format(L"%d", value);
        ::SetWindowTextW(h, text);
    }
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
    HWND h = pDX->PrepareCtrl(nIDC);
    if (h == nullptr) return;
    // BM_GETCHECK can also return BST_INDETERMINATE (2) for three-state buttons, not only 0 or 1.
    if (pDX->m_bSaveAndValidate)
        value = static_cast<int>(::SendMessageW(h, BM_GETCHECK, 0, 0));
    else
        ::SendMessageW(h, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}
