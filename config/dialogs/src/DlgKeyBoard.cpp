// The keyboard page: its own members, pictures and controls; the behaviour
// it shares with the mouse page is CSkinPage's.
#include <dialogs/DlgKeyBoard.h>

#include <app/Tevra24G_Config.h>
#include <app/startmarks.h>
#include <controls/picture.h>
#include <dialogs/skinpictures.h>
#include <controls/publicdata.h>

#include "skinpage_impl.h"

template class CSkinPage<CDlgKeyBoard>;

typedef CSkinPage<CDlgKeyBoard> CDlgKeyBoardBase;

BEGIN_MESSAGE_MAP(CDlgKeyBoard, CDlgKeyBoardBase)
    ON_WM_PAINT()
    ON_WM_TIMER()
    ON_WM_LBUTTONDOWN()
    ON_SKIN_NO_HELP()
    ON_SKIN_NO_ERASE()
END_MESSAGE_MAP()

CDlgKeyBoard::CDlgKeyBoard(CWnd* pParent) : CSkinPage<CDlgKeyBoard>(IDD_DLG_KEYBOARD, pParent) {}

CDlgKeyBoard::~CDlgKeyBoard() = default;

void CDlgKeyBoard::InitData() { RebuildRects(); }

void CDlgKeyBoard::CreateKeyButtons() {
    SIZE size;
    LoadPagePictures(pagemodel::PageKind::Keyboard, m_bmpPageNormal[0], m_bmpPageHover[0], m_bmpPagePressed[0], size);
    StartupMark("keyboard page pictures decoded");
    m_nPictureSet = 1;
    CreateControlsFrom(0);
}
