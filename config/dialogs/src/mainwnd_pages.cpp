// The main window's side of its two pages: the mouse page and the keyboard
// page are child dialogs in the page area below the tabs. A page is created
// when a model that uses it is first shown and kept until the window is
// destroyed; a page the current model does not use stays hidden with its
// old content. At the start only the page shown first is made at once; the
// other page of a mouse-and-keyboard model follows when the window is idle
// (timer 326) or when it is shown, whichever comes first.
#include <dialogs/Tevra24G_ConfigDlg.h>

#include <dialogs/DlgKeyBoard.h>
#include <dialogs/DlgMouse.h>
#include <settings/stores.h>

namespace {

// The page area, client pixels.
constexpr int kPageLeft = 48;
constexpr int kPageTop = 118;
constexpr int kPageWidth = 621;
constexpr int kPageHeight = 220;

// The host the main window gives its pages: the program's, and the device
// menu a page closes is the main window's.
class CMainWindowPageHost final : public CPageHost {
public:
    void CloseDeviceMenu() override {
        if (g_pMainDlg != nullptr) g_pMainDlg->ClosePopupMenu();
    }
};

CPageHost& MainWindowPageHost() {
    static CMainWindowPageHost host;
    return host;
}

template <class Page>
Page* CreatePage(CWnd* pParent, UINT nTemplate) {
    Page* page = new Page(pParent);
    page->SetHost(&MainWindowPageHost());
    if (!page->Create(nTemplate, pParent)) {
        delete page;
        return nullptr;
    }
    page->MoveWindow(kPageLeft, kPageTop, kPageWidth, kPageHeight, TRUE);
    page->Invalidate();
    return page;
}

template <class Page>
void ShowPage(Page* page, bool shown) {
    if (page != nullptr && page->GetSafeHwnd() != nullptr) page->ShowWindow(shown ? SW_SHOW : SW_HIDE);
}

template <class Page>
void DestroyPage(Page*& page) {
    Page* p = page;
    page = nullptr;
    if (p == nullptr) return;
    if (p->GetSafeHwnd() != nullptr) p->DestroyWindow();
    delete p;
}

}  // namespace

void CTevra24G_ConfigDlg::CreateMousePage() {
    if (m_pDlgMouse == nullptr) m_pDlgMouse = CreatePage<CDlgMouse>(this, IDD_DLG_MOUSE);
}

void CTevra24G_ConfigDlg::CreateKeyboardPage() {
    if (m_pDlgKeyBoard == nullptr) m_pDlgKeyBoard = CreatePage<CDlgKeyBoard>(this, IDD_DLG_KEYBOARD);
}

void CTevra24G_ConfigDlg::CreateLaterPages() {
    // A new page starts hidden: the page shown stays in front.
    const mainwnd::PageLayout layout = mainwnd::LayoutForType(m_nDeviceType);
    if (layout.mousePage) CreateMousePage();
    if (layout.keyboardPage) CreateKeyboardPage();
}

void CTevra24G_ConfigDlg::ShowPages(bool bMouse, bool bKeyboard) {
    // A page left for later at the start is made when it is first shown.
    if (bMouse) CreateMousePage();
    if (bKeyboard) CreateKeyboardPage();
    // Hide first, so the page area never shows two pages at once.
    if (!bMouse) ShowPage(m_pDlgMouse, false);
    if (!bKeyboard) ShowPage(m_pDlgKeyBoard, false);
    if (bMouse) ShowPage(m_pDlgMouse, true);
    if (bKeyboard) ShowPage(m_pDlgKeyBoard, true);
}

void CTevra24G_ConfigDlg::PagesShowButtonData() {
    // Only the pages of the current model: a hidden page holds another
    // model's layout and must not touch this model's record.
    const mainwnd::PageLayout layout = mainwnd::LayoutForType(m_nDeviceType);
    if (layout.mousePage && m_pDlgMouse != nullptr) m_pDlgMouse->ShowButtonData(&g_CurDeviceData);
    if (layout.keyboardPage && m_pDlgKeyBoard != nullptr) m_pDlgKeyBoard->ShowButtonData(&g_CurDeviceData);
}

void CTevra24G_ConfigDlg::PagesRestoreDefaults() {
    const mainwnd::PageLayout layout = mainwnd::LayoutForType(m_nDeviceType);
    if (layout.mousePage && m_pDlgMouse != nullptr) m_pDlgMouse->RestoreDefaults();
    if (layout.keyboardPage && m_pDlgKeyBoard != nullptr) m_pDlgKeyBoard->RestoreDefaults();
}

void CTevra24G_ConfigDlg::PagesReloadSkins(const mainwnd::PageLayout& layout) {
    if (layout.mousePage && m_pDlgMouse != nullptr) {
        CRect rc;
        CBitmap normal, over, down;
        LoadMouseSkinBitmaps(rc, normal, over, down);
        m_pDlgMouse->ReloadSkinBitmaps(&normal, &over, &down, rc);
    }
    if (layout.keyboardPage && m_pDlgKeyBoard != nullptr) {
        CRect rc;
        CBitmap normal, over, down;
        LoadKeyboardSkinBitmaps(rc, normal, over, down);
        m_pDlgKeyBoard->ReloadSkinBitmaps(&normal, &over, &down, rc);
    }
    if (layout.mousePage && m_pDlgMouse != nullptr) m_pDlgMouse->ApplySkinLayout();
    if (layout.keyboardPage && m_pDlgKeyBoard != nullptr) m_pDlgKeyBoard->ApplySkinLayout();
}

void CTevra24G_ConfigDlg::PagesRefreshButtons() {
    if (m_pDlgMouse != nullptr && m_pDlgMouse->GetSafeHwnd() != nullptr)
        m_pDlgMouse->PostMessage(WM_REFRESH_BUTTONS, 0, 0);
    if (m_pDlgKeyBoard != nullptr && m_pDlgKeyBoard->GetSafeHwnd() != nullptr)
        m_pDlgKeyBoard->PostMessage(WM_REFRESH_BUTTONS, 0, 0);
}

void CTevra24G_ConfigDlg::DestroyPages() {
    DestroyPage(m_pDlgMouse);
    DestroyPage(m_pDlgKeyBoard);
}
