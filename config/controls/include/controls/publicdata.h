// The dialog base interface of the skinned dialogs and the message handling
// all skinned windows share.
//
// CPublicData is the second base of the main window, its two pages and the
// macro, program-choice and message dialogs (CDialog first). It has no
// data; its virtual table holds exactly InitData, then UpdateHover.
//
// Shared handlers, bound in a window's message map:
//   ON_SKIN_DRAG()      WM_LBUTTONDOWN: a press anywhere on the client area
//                       moves the borderless window (then the default
//                       handling runs)
//   ON_SKIN_NO_HELP()   WM_HELP: swallowed, no help window opens
//   ON_SKIN_NO_ERASE()  WM_ERASEBKGND: answered TRUE without erasing (the
//                       window paints its whole picture)
// and SkinDeletePictures for the DestroyWindow override of the dialogs that
// own three whole-window pictures.
#pragma once

#include <windows.h>

#include <classlib/classlib.h>
#include <classlib/gdiplus.h>

class CPublicData {
public:
    // A page or dialog prepares its counts, rectangles and paths from the
    // current device description before it creates its controls; called
    // first in OnInitDialog, right after the base initialisation.
    virtual void InitData();
    // A page refreshes the hover state of its buttons (its hover timer).
    virtual void UpdateHover();

protected:
    // Not virtual: nothing is ever deleted through this interface.
    ~CPublicData() = default;
};

// Starts the system's move loop for a window without a caption: posts the
// window WM_NCLBUTTONDOWN (HTCAPTION) with the press point of the mouse
// message (client coordinates, packed as the message packs them) turned
// into the screen coordinates the non-client message carries.
void SkinBeginDrag(CWnd* pWnd, LPARAM lParamPoint);

// Deletes the three whole-window pictures that are present and clears the
// pointers.
void SkinDeletePictures(Gdiplus::Bitmap*& pNormal, Gdiplus::Bitmap*& pHover, Gdiplus::Bitmap*& pPressed);

#define ON_SKIN_DRAG() \
    AFX_MSG_ENTRY(WM_LBUTTONDOWN, SkinBeginDrag(pThis_, lParam); *pResult = pThis_->Default(); return TRUE;)
#define ON_SKIN_NO_HELP() AFX_MSG_ENTRY(WM_HELP, *pResult = TRUE; return TRUE;)
#define ON_SKIN_NO_ERASE() AFX_MSG_ENTRY(WM_ERASEBKGND, *pResult = TRUE; return TRUE;)
