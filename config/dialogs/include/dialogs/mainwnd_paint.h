// Painting of the main window: its background picture, the logo, the
// current model's banner and the two labels, onto any device context (the
// window's paint DC, or a memory bitmap in the tests and screenshots).
#pragma once

#include <windows.h>

#include <classlib/cstring.h>
#include <classlib/gdiplus.h>

namespace mainwnd {

struct PaintInput {
    HBITMAP background = nullptr;       // one of the three whole-window looks
    Gdiplus::Image* logo = nullptr;     // may be null
    Gdiplus::Image* banner = nullptr;   // may be null or a picture that failed to load
    bool singleDevice = false;          // no device-menu label then
    CString deviceSel;                  // text of tc_device_sel
    CString version;                    // text of tc_version
};

// Where things go (x, y, width, height).
constexpr RECT kLogoRect = {65, 32, 65 + 109, 32 + 25};
constexpr RECT kBannerRect = {380, 62, 380 + 287, 62 + 56};
constexpr Gdiplus::ARGB kLabelColour = 0xFF536167;
constexpr float kLabelPoints = 8.0f;
const Gdiplus::RectF kDeviceSelLayout(240.0f, 37.0f, 290.0f, 50.0f);
const Gdiplus::RectF kVersionLayout(428.0f, 388.0f, 220.0f, 26.0f);

// Paints the whole client area.
void PaintMainWindow(HDC hdc, const PaintInput& in);

}  // namespace mainwnd
