// The program's page host: the function menu through Popfold, the driver's
// filters for the current model, the warning as a standard message box.
//
// The follow-up dialogs (CDlgCombo, CDlgAutoStart, CDlgMacro) and the main
// window's device menu are reached here and nowhere else in the pages: until
// those windows are part of the program, a dialog counts as cancelled (the
// button keeps its function) and there is no device menu to close.
#include <dialogs/pagehost.h>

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

bool CPageHost::RunKeyCombo(CWnd*, uint8_t&, uint8_t&, uint8_t&) { return false; }

bool CPageHost::RunProgramChoice(CWnd*, const CString&, CString&) { return false; }

bool CPageHost::RunMacroEditor(CWnd*, int, int&) { return false; }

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
