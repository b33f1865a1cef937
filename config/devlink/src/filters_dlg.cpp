// The main window's entry to the filter builder.
#include <devlink/filters.h>

#include <dialogs/Tevra24G_ConfigDlg.h>
#include <engine/actions.h>

BOOL UpdateDriverFilters(CTevra24G_ConfigDlg* pDlg) {
    if (!pDlg) return FALSE;
    return UpdateDriverFiltersFor(pDlg->m_nDeviceType, GetOsKind());
}
