// The main window's executor member: the engine does the work.
#include <dialogs/Tevra24G_ConfigDlg.h>
#include <engine/executor.h>

#ifndef QX_DLG_HAS_FACEBOOK
#error "the main window must own the social-network component"
#endif

void CTevra24G_ConfigDlg::ExecuteButtonFunction(const tagBUTTONSETTING& setting) {
    ExecuteAssignedFunction(setting, m_FaceBook, GetSafeHwnd());
}
