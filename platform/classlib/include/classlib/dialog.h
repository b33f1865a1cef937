// CDialog: modal and modeless dialogs from dialog templates.
#pragma once

#include <windows.h>

#include "classlib/cstring.h"
#include "classlib/wnd.h"

class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate) noexcept
        : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

    BOOL m_bSaveAndValidate;  // TRUE: controls to members
    CWnd* m_pDlgWnd;
    BOOL m_bFail = FALSE;     // a value could not be taken
    HWND PrepareCtrl(int nIDC);
};

// Binds a control of the dialog to a control object (subclassing it once).
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
// A number that does not parse fails the exchange (UpdateData returns FALSE).
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog() noexcept = default;
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr) noexcept;
    explicit CDialog(LPCWSTR lpszTemplateName, CWnd* pParentWnd = nullptr) noexcept;
    ~CDialog() override;

    // Modeless: creates the dialog from its template (resource or memory).
    BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    BOOL Create(LPCWSTR lpszTemplateName, CWnd* pParentWnd = nullptr);
    BOOL CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd = nullptr);
    // Sets a memory template for a later DoModal.
    BOOL InitModalIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd = nullptr);

    // Modal: creates the dialog modeless, disables its owner and runs a
    // message loop of its own until EndDialog; then hides the dialog,
    // re-enables the owner, calls the virtual DestroyWindow and returns the
    // result (-1 when the dialog could not be created).
    virtual INT_PTR DoModal();
    void EndDialog(int nResult);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnCmdMsg(UINT nID, int nCode, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    void NextDlgCtrl() const { ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
    void PrevDlgCtrl() const { ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
    void GotoDlgCtrl(CWnd* pWndCtrl) { ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(pWndCtrl->GetSafeHwnd()), 1); }
    void SetDefID(UINT nID) { ::SendMessageW(m_hWnd, DM_SETDEFID, nID, 0); }
    DWORD GetDefID() const { return static_cast<DWORD>(::SendMessageW(m_hWnd, DM_GETDEFID, 0, 0)); }
    BOOL IsModal() const noexcept { return m_bInModalLoop; }
    // Notes a change of the modal dialog's visibility (WM_SHOWWINDOW), so
    // that the modal loop's first-idle show never overrides a show or hide
    // the program made before it.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    LPCWSTR m_lpszTemplateName = nullptr;
    LPCDLGTEMPLATE m_lpDialogTemplate = nullptr;
    CWnd* m_pParentWnd = nullptr;
    UINT m_nIDHelp = 0;

protected:
    BOOL CreateDlgIndirect(LPCDLGTEMPLATE lpTemplate, HWND hWndParent);
    LPCDLGTEMPLATE FindTemplate() const;
    int m_nModalResult = -1;
    bool m_bInModalLoop = false;
    bool m_bContinueModal = false;
    bool m_bVisibilityChanged = false;  // shown or hidden while modal, before the first idle

    DECLARE_MESSAGE_MAP()
};
