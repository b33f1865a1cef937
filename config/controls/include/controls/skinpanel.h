// What every skinned panel dialog shares (the message box, the
// key-combination, macro and program-choice dialogs): a borderless panel
// painted from its normal picture, sized by it and centred on the screen,
// with buttons cut out of its three pictures and captions from the text
// table.
#pragma once

#include <windows.h>

#include <classlib/classlib.h>
#include <classlib/gdiplus.h>

#include "controls/bitmapbtn.h"

// Panel colour painted where a panel's picture is missing.
constexpr COLORREF kSkinPlainPanel = RGB(0x26, 0x2A, 0x33);

// A text of the text table, or the fallback when the table has none (a
// language file that is missing or lacks the key).
CString SkinText(const WCHAR* key, const WCHAR* fallback);
// The panel's size from its picture; missing or empty: the fallback.
SIZE SkinPanelSize(Gdiplus::Bitmap* picture, SIZE fallback);
// The top-left corner that centres a panel in the full-screen client area.
POINT SkinCentredOrigin(SIZE panel, SIZE fullScreen);
// Sizes the window to the panel and centres it on the screen.
void PlaceSkinPanel(CWnd& wnd, SIZE panel);
// The picture over the whole panel, or the plain colour without one.
void PaintSkinPanel(HDC hdc, SIZE panel, Gdiplus::Bitmap* picture);
// An owner-drawn child button at rc whose looks are its part of the
// panel's pictures (disabled: the fourth), with an optional caption.
void CreateSkinButton(CBitmapBtn& button, CWnd* parent, const RECT& rc, Gdiplus::Bitmap* normal,
                      Gdiplus::Bitmap* hover, Gdiplus::Bitmap* pressed, Gdiplus::Bitmap* disabled,
                      const CString* caption);
