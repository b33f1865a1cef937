// Painting of the main window.
#include <dialogs/mainwnd_paint.h>

#include <controls/picture.h>

namespace mainwnd {

namespace {

// An image is drawn only when it exists, loaded without error and has a width above zero, so a
// logo or banner that failed to load is skipped instead of drawn.
bool Usable(Gdiplus::Image* image) {
    return image != nullptr && image->GetLastStatus() == Gdiplus::Ok && image->GetWidth() > 0;
}

void DrawInto(Gdiplus::Graphics& g, Gdiplus::Image* image, const RECT& r) {
    if (!Usable(image)) return;
    // The image is stretched to fill the rectangle, for example {10, 20, 110, 70} draws it 100
    // wide and 50 high with its corner at (10, 20).
    g.DrawImage(image, static_cast<INT>(r.left), static_cast<INT>(r.top), static_cast<INT>(r.right - r.left),
                static_cast<INT>(r.bottom - r.top));
}

}  // namespace

void PaintMainWindow(HDC hdc, const PaintInput& in) {
    if (in.background != nullptr) {
        BITMAP bm = {};
        GetObjectW(in.background, sizeof(bm), &bm);
        HDC mem = CreateCompatibleDC(hdc);
        HGDIOBJ old = SelectObject(mem, in.background);
        // The background is copied at its own size from the window's top-left corner; with no
        // background bitmap nothing is painted under the images.
        BitBlt(hdc, 0, 0, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
    }
    {
        Gdiplus::Graphics g(hdc);
        g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
        DrawInto(g, in.logo, kLogoRect);
        DrawInto(g, in.banner, kBannerRect);
    }
    // The device selection label is drawn only when more than one device is handled; the version
    // label is always drawn.
    if (!in.singleDevice)
        DrawTextPlus(hdc, Gdiplus::StringAlignmentFar, kLabelPoints, in.deviceSel, kLabelColour, kDeviceSelLayout);
    DrawTextPlus(hdc, Gdiplus::StringAlignmentFar, kLabelPoints, in.version, kLabelColour, kVersionLayout);
}

}  // namespace mainwnd
