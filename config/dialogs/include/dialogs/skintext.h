// Text drawing of the key-combination dialog: GDI+ text like DrawTextPlus,
// in "Arial" (or, where that family is missing, in DrawTextPlus's own).
#pragma once

#include <windows.h>

#include <classlib/classlib.h>
#include <classlib/gdiplus.h>

void DrawStringGdip(HDC hdc, Gdiplus::StringAlignment alignment, Gdiplus::REAL fSize, CString strText,
                    Gdiplus::ARGB colour, Gdiplus::RectF layout);
