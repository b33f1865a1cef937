// The main window's entry to the filter builder.
#include <dialogs/Tevra24G_ConfigDlg.h>

#include <devlink/filters.h>
#include <engine/actions.h>

BOOL UpdateDriverFilters(CTevra24G_ConfigDlg* pDlg) {
    if (!pDlg) return FALSE;
    return UpdateDriverFiltersFor(pDlg->m_nDeviceType, GetOsKind());
}
