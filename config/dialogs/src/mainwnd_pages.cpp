// The main window's side of its two pages. The pages (the mouse page and
// the keyboard page) are windows of their own with their own sources; until
// they are part of the program the window runs without them: no page is
// created, nothing is drawn in the page area, and every page operation
// below finds no page and does nothing.
#include <dialogs/Tevra24G_ConfigDlg.h>

void CTevra24G_ConfigDlg::CreateMousePage() {}

void CTevra24G_ConfigDlg::CreateKeyboardPage() {}

void CTevra24G_ConfigDlg::ShowPages(bool, bool) {}

void CTevra24G_ConfigDlg::PagesShowButtonData() {}

void CTevra24G_ConfigDlg::PagesRestoreDefaults() {}

void CTevra24G_ConfigDlg::PagesReloadSkins(const mainwnd::PageLayout&) {}

void CTevra24G_ConfigDlg::PagesRefreshButtons() {}

void CTevra24G_ConfigDlg::DestroyPages() {
    m_pDlgMouse = nullptr;
    m_pDlgKeyBoard = nullptr;
}
