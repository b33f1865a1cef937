/*
 * Holds each row picture as a 32-bit top-down DIB section filled from premultiplied pixels.
 * LoadPictureFile decodes a file through GDI+ into that form, and LoadSkin fills the 2×4 grid of
 * pictures for the two row kinds and four looks. MeasureLevelWidth sizes a level from its texts.
 * PaintLevel draws the frame, background, rows and texts: a row with a loaded picture is
 * alpha-blended through DrawPicture's three-part stretch, and a row without one falls back to the
 * system's menu colours.
 */
#include "paint.h"

#include <algorithm>
#include <cstring>
#include <gdiplus.h>

namespace popfold {

// bits_ points into the DIB section, so deleting the bitmap frees the pixels too.
Picture::~Picture() {
    if (bitmap_) DeleteObject(bitmap_);
}

// The old picture is released first, so a failed call leaves the picture unloaded (IsLoaded
// false). pixels must hold width*height*4 bytes.
bool Picture::Assign(int width, int height, const void* pixels) {
    if (bitmap_) DeleteObject(bitmap_);
    bitmap_ = nullptr;
    bits_ = nullptr;
    width_ = height_ = 0;
    if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide) return false;
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = width;
    // A negative height makes row 0 the top row, matching the row order copied from GDI+.
    bi.bmiHeader.biHeight = -height;  // top-down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // No device context is needed with DIB_RGB_COLORS; the pixel memory is allocated by GDI.
    HBITMAP bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bmp == nullptr || bits == nullptr) {
        if (bmp) DeleteObject(bmp);
        return false;
    }
    memcpy(bits, pixels, static_cast<size_t>(width) * height * 4);
    bitmap_ = bmp;
    bits_ = static_cast<const uint32_t*>(bits);
    width_ = width;
    height_ = height;
    return true;
}

// Each pixel reads as 0xAARRGGBB, and alpha is dropped; because colours are premultiplied, this is
// the colour over black. For example, 0x80402010 gives RGB(0x40,0x20,0x10).
COLORREF Picture::PixelAt(int x, int y) const {
    if (!bits_ || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    uint32_t p = bits_[static_cast<size_t>(y) * width_ + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

bool LoadPictureFile(const std::wstring& path, Picture* picture) {
    // An empty path or missing file fails before GDI+ is asked to decode anything.
    if (path.empty() || GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
    Gdiplus::Bitmap bmp(path.c_str());
    if (bmp.GetLastStatus() != Gdiplus::Ok) return false;
    UINT w = bmp.GetWidth(), h = bmp.GetHeight();
    if (w == 0 || h == 0 || w > kMaxPictureSide || h > kMaxPictureSide) return false;
    Gdiplus::Rect all(0, 0, static_cast<INT>(w), static_cast<INT>(h));
    Gdiplus::BitmapData data = {};
    // Locking as PARGB has GDI+ convert to premultiplied pixels, the form that GdiAlphaBlend with
    // AC_SRC_ALPHA expects.
    if (bmp.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppPARGB, &data) != Gdiplus::Ok) return false;
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    // The copy goes row by row because Stride can differ from w*4; the result is tightly packed
    // for Assign.
    for (UINT y = 0; y < h; ++y)
        memcpy(&pixels[static_cast<size_t>(y) * w], static_cast<const BYTE*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride,
               w * 4);
    bmp.UnlockBits(&data);
    return picture->Assign(static_cast<int>(w), static_cast<int>(h), pixels.data());
}

// Index i picks pictures[i/4][i%4]; for example, i=6 is the pressed look of a row with a submenu.
// If GDI+ fails to start, nothing loads and every row is drawn plain. Shutting GDI+ down
// afterwards is fine because the pictures are held as GDI DIBs.
void LoadSkin(const std::wstring paths[8], Skin* skin) {
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return;
    for (int i = 0; i < 8; ++i) LoadPictureFile(paths[i], &skin->pictures[i / 4][i % 4]);
    Gdiplus::GdiplusShutdown(token);
}

HFONT CreateMenuFont() {
    LOGFONTW lf = {};
    // A positive lfHeight asks for a 14-pixel cell height.
    lf.lfHeight = 14;
    lf.lfWeight = 500;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = DEFAULT_QUALITY;
    wcscpy(lf.lfFaceName, L"MS Shell Dlg");
    return CreateFontIndirectW(&lf);
}

// The font is selected only while measuring, and the old one is restored. For example, a widest
// text of 150 with border 1 gives 150+12+22+2 = 186. Rows with no text give 36, which is raised to
// 120.
int MeasureLevelWidth(HDC dc, HFONT font, const std::vector<Row>& rows, int border) {
    HGDIOBJ old = SelectObject(dc, font);
    int widest = 0;
    for (const Row& r : rows) {
        SIZE s = {};
        if (!r.text.empty() && GetTextExtentPoint32W(dc, r.text.c_str(), static_cast<int>(r.text.size()), &s))
            widest = std::max(widest, static_cast<int>(s.cx));
    }
    SelectObject(dc, old);
    int width = widest + kTextLeft + kArrowRoom + 2 * border;
    return std::min(std::max(width, kMinWidth), kMaxWidth);
}

namespace {

void Fill(HDC dc, const RECT& r, COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

// Draws a picture into a row: its left and right ends (up to the picture's
// height, at most a third of its width each) kept, the middle stretched, the
// whole stretched to the row's height.
void DrawPicture(HDC dc, const RECT& row, const Picture& pic) {
    // cap is the width of each kept end: min(h, w/3), halved to fit narrow rows. For example, a
    // 90×23 picture in a 200-wide row gives cap 23; the ends map 23 source columns each, and the
    // middle stretches 44 source columns over 154.
    HDC src = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(src, pic.Bitmap());
    // Blends per-pixel alpha from the source at full constant opacity.
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    int w = pic.Width(), h = pic.Height();
    int rw = row.right - row.left, rh = row.bottom - row.top;
    int cap = std::min(h, w / 3);
    if (2 * cap > rw) cap = rw / 2;
    if (cap > 0) {
        GdiAlphaBlend(dc, row.left, row.top, cap, rh, src, 0, 0, cap, h, blend);
        GdiAlphaBlend(dc, row.right - cap, row.top, cap, rh, src, w - cap, 0, cap, h, blend);
    }
    // The middle is skipped when either the row or the picture has nothing left between the ends.
    if (rw - 2 * cap > 0 && w - 2 * cap > 0)
        GdiAlphaBlend(dc, row.left + cap, row.top, rw - 2 * cap, rh, src, cap, 0, w - 2 * cap, h, blend);
    SelectObject(src, old);
    DeleteDC(src);
}

void DrawArrow(HDC dc, const RECT& row, COLORREF colour) {
    int cy = (row.top + row.bottom) / 2;
    int x = row.right - 12;
    // A right-pointing triangle, 8 pixels tall and 4 wide, whose left side is 12 pixels from the
    // row's right edge.
    POINT pts[3] = {{x, cy - 4}, {x + 4, cy}, {x, cy + 4}};
    HBRUSH b = CreateSolidBrush(colour);
    HPEN p = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ ob = SelectObject(dc, b), op = SelectObject(dc, p);
    Polygon(dc, pts, 3);
    SelectObject(dc, ob);
    SelectObject(dc, op);
    DeleteObject(b);
    DeleteObject(p);
}

}  // namespace

void PaintLevel(HDC dc, const LevelLayout& layout, const std::vector<RowPaint>& rows, const Skin& skin,
                HFONT font) {
    // The frame takes the colour of the normal row picture's left edge, so
    // that it joins the rows' own edges; plain rows get the system's shadow.
    RECT all = {0, 0, layout.width, layout.Height()};
    const Picture& normal = skin.At(false, Look::Normal);
    // The sample is taken at the middle of the left column.
    Fill(dc, all, normal.IsLoaded() ? normal.PixelAt(0, normal.Height() / 2) : GetSysColor(COLOR_BTNSHADOW));
    RECT inside = {layout.border, layout.border, layout.width - layout.border, layout.Height() - layout.border};
    Fill(dc, inside, GetSysColor(COLOR_MENU));

    HGDIOBJ oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    // A RowPaint past layout.rows is not drawn.
    for (size_t i = 0; i < rows.size() && static_cast<int>(i) < layout.rows; ++i) {
        const RowPaint& r = rows[i];
        RECT rc = layout.RowRect(static_cast<int>(i));
        const Picture* pic = &skin.At(r.sub, r.look);
        bool arrow = r.sub;
        // A submenu row with no submenu picture borrows the plain picture of the same look and
        // draws its own arrow.
        if (r.sub && pic->IsLoaded()) {
            arrow = false;  // the submenu pictures carry their arrow
        } else if (r.sub) {
            pic = &skin.At(false, r.look);
        }
        COLORREF text;
        if (pic->IsLoaded()) {
            DrawPicture(dc, rc, *pic);
            // Pressed and Open share kTextCurrent.
            text = r.look == Look::Normal ? kTextNormal : r.look == Look::Hover ? kTextHover : kTextCurrent;
        } else {
            // Every look other than Normal is drawn highlighted.
            bool lit = r.look != Look::Normal;
            Fill(dc, rc, GetSysColor(lit ? COLOR_HIGHLIGHT : COLOR_MENU));
            text = GetSysColor(lit ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
        }
        SetTextColor(dc, text);
        if (r.text && !r.text->empty()) {
            RECT tr = rc;
            tr.left += kTextLeft;
            // Arrow room is kept on every row, so plain and submenu texts end at the same place.
            tr.right -= kArrowRoom;
            DrawTextW(dc, r.text->c_str(), static_cast<int>(r.text->size()), &tr,
                      DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        }
        // The arrow takes the text colour, so it follows the look.
        if (arrow) DrawArrow(dc, rc, text);
    }
    SelectObject(dc, oldFont);
}

}  // namespace popfold
