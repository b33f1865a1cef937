// Painting of the mouse and keyboard pages' background: the model's normal
// picture, whole and unscaled, at the page's top-left corner. The caption
// boxes and marks are buttons of their own and paint themselves.
#pragma once

#include <windows.h>

namespace pagepaint {

// The page area's colour where no picture covers it (a missing or smaller
// picture): the dark panel of the main window's page area.
constexpr COLORREF kPanel = RGB(0x1E, 0x22, 0x2A);

// Paints the client rectangle: the picture (null or empty: none) at (0, 0)
// and the panel colour on whatever the picture leaves uncovered.
void PaintPageBackground(HDC hdc, const RECT& rcClient, HBITMAP hPicture);

}  // namespace pagepaint
