// Painting of the skinned buttons into any device context, apart from the
// windows: the state picture and the caption, as each button class draws
// them. The captions use "MS Shell Dlg", weight 500 (FW_MEDIUM).
#pragma once

#include <windows.h>

#include <classlib/classlib.h>
#include <classlib/gdiplus.h>

// CBitmapBtn: the GDI+ picture (null draws nothing) into the client
// rectangle, then, when there is one, the caption with a GDI font of
// nFontHeight (cell height), rotated by 90 degrees for nTextAngle 2 and by
// 270 for 3, into the client rectangle less 3 pixels on the left, vertically
// centred and centred or (bLeftText) left-aligned.
void PaintBitmapBtn(HDC hdc, const RECT& rcClient, Gdiplus::Bitmap* pPicture, const CString& strCaption,
                    COLORREF crCaption, int nFontHeight, int nTextAngle, BOOL bLeftText);

// How a state-bitmap button lays out its caption.
enum class StateCaptionLayout {
    // CGDIBitmapBtn: centred with TextOut; pressed, drawn one pixel lower
    // into (9, y + 1, width - 4, height + 1), ending in an ellipsis when too
    // wide.
    Centred,
    // CGDIBitmapBtnEx: always drawn into a box, (8, y, width - 5, height),
    // pressed (9, y + 1, width - 4, height + 1).
    Boxed,
};

// CGDIBitmapBtn and CGDIBitmapBtnEx: the state bitmap (null: none) copied
// unscaled into the client rectangle; a caption is composed off-screen over
// a copy of the bitmap and the result copied in one BitBlt, so nothing
// flickers. bPressedLook chooses the pressed caption placement.
void PaintStateBitmapBtn(HDC hdc, const RECT& rcClient, HBITMAP hState, const CString& strCaption,
                         COLORREF crCaption, bool bPressedLook, StateCaptionLayout layout);

// The caption font of the state-bitmap buttons and menus: height 14,
// weight 500, "MS Shell Dlg".
HFONT CreateSkinCaptionFont(int nHeight = 14, int nEscapement = 0, int nWeight = FW_MEDIUM);
