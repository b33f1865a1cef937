// The mouse page: its own members, pictures and controls; the behaviour it
// shares with the keyboard page is CSkinPage's.
#include <dialogs/DlgMouse.h>

#include <app/Tevra24G_Config.h>
#include <app/startmarks.h>
#include <controls/picture.h>
#include <dialogs/skinpictures.h>
#include <controls/publicdata.h>

#include "skinpage_impl.h"

// Explicit instantiation compiles CSkinPage's members, taken from skinpage_impl.h, for CDlgMouse
// in this file.
template class CSkinPage<CDlgMouse>;

typedef CSkinPage<CDlgMouse> CDlgMouseBase;

BEGIN_MESSAGE_MAP(CDlgMouse, CDlgMouseBase)
    ON_WM_PAINT()
    ON_WM_TIMER()
    ON_WM_LBUTTONDOWN()
    ON_SKIN_NO_HELP()
    ON_SKIN_NO_ERASE()
END_MESSAGE_MAP()

CDlgMouse::CDlgMouse(CWnd* pParent) : CSkinPage<CDlgMouse>(IDD_DLG_MOUSE, pParent) {}

CDlgMouse::~CDlgMouse() = default;

// Counts over the current layout g_CurUiInfo and returns buttons and wheels separately.
void CountMouseButtons(int* pButtons, int* pWheels) { pagemodel::CountMouseItems(g_CurUiInfo, pButtons, pWheels); }

void CDlgMouse::InitData() {
    int buttons = 0, wheels = 0;
    CountMouseButtons(&buttons, &wheels);
    RebuildRects();
    // Buttons and wheels count together, so 5 buttons and 1 wheel give 6; RebuildRects runs before
    // the count is stored.
    m_nButtonCount = buttons + wheels;
}

void CDlgMouse::CreateButtons() {
    SIZE size;
    // Decodes the mouse page's normal, hover and pressed pictures into the first entry of each
    // picture array.
    LoadPagePictures(pagemodel::PageKind::Mouse, m_bmpPageNormal[0], m_bmpPageHover[0], m_bmpPagePressed[0], size);
    StartupMark("mouse page pictures decoded");
    // One picture set is loaded, and controls are then created from index 0.
    m_nPictureSet = 1;
    CreateControlsFrom(0);
}
