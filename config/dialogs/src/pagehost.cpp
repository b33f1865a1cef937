// The program's page host: the function menu through Popfold, the
// follow-up dialogs run modally, the driver's filters for the current model,
// the warning as a standard message box. The main window's device menu is
// the main window's to close: its own host (the one it gives its pages)
// does that; the default host has no device menu to close.
#include <dialogs/pagehost.h>

#include <dialogs/DlgAutoStart.h>
#include <dialogs/DlgCombo.h>
#include <dialogs/DlgMacro.h>
#include <dialogs/FunctionMenu.h>

#include <devlink/filters.h>
#include <engine/actions.h>
#include <settings/libslots.h>
#include <settings/stores.h>

void CPageHost::OpenFunctionMenu(CWnd* pPage, BOOL bKeyboard) { CreateFunctionMenu(pPage, bKeyboard); }

void CPageHost::CloseFunctionMenu() {
    if (g_pfnDestroyPopfold) g_pfnDestroyPopfold();
}

void CPageHost::CloseDeviceMenu() {}

bool CPageHost::RunKeyCombo(CWnd* pPage, uint8_t& modifiers, uint8_t& key1, uint8_t& key2) {
    CDlgCombo dlg(pPage);
    if (dlg.DoModal() != IDOK) return false;
    modifiers = dlg.m_Modifiers;
    key1 = dlg.m_Key1;
    key2 = dlg.m_Key2;
    return true;
}

bool CPageHost::RunProgramChoice(CWnd* pPage, const CString& current, CString& chosen) {
    CDlgAutoStart dlg(current, pPage);
    if (dlg.DoModal() != IDOK) return false;
    chosen = dlg.m_strPath;
    return true;
}

bool CPageHost::RunMacroEditor(CWnd* pPage, int current, int& chosen) {
    CDlgMacro dlg(current, pPage);
    if (dlg.DoModal() != IDOK) return false;
    chosen = dlg.m_nMacroIndex;
    return true;
}

void CPageHost::ShowWarning(CWnd* pPage, const CString& text) {
    ::MessageBoxW(pPage ? pPage->GetSafeHwnd() : nullptr, text, QX_PAGE_WARNING_CAPTION, MB_OK);
}

void CPageHost::SendFilters() {
    // The main window's model type is the layout's (its low byte).
    UpdateDriverFiltersFor(static_cast<BYTE>(g_CurUiInfo.DeviceType & 0xFF), GetOsKind());
}

namespace {
class CProgramPageHost final : public CPageHost {};
}  // namespace

CPageHost& DefaultPageHost() {
    static CProgramPageHost host;
    return host;
}
