// Drawing the menu: the row pictures as the menu keeps them, and the
// painting of one level into a device context.
#pragma once

#include "model.h"

#include <memory>
#include <string>

namespace popfold {

// One row picture, premultiplied 32-bit pixels in a DIB section.
class Picture {
public:
    Picture() = default;
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    // Takes top-down premultiplied BGRA pixels (stride width * 4).
    bool Assign(int width, int height, const void* pixels);
    bool IsLoaded() const { return bitmap_ != nullptr; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    HBITMAP Bitmap() const { return bitmap_; }
    // Colour of one pixel as COLORREF (composed over black), 0 outside.
    COLORREF PixelAt(int x, int y) const;

private:
    HBITMAP bitmap_ = nullptr;
    const uint32_t* bits_ = nullptr;
    int width_ = 0, height_ = 0;
};

// Pictures larger than this on either side are not used.
const int kMaxPictureSide = 4096;

// The eight pictures: [0] rows without a submenu, [1] rows that open one;
// then by Look.
struct Skin {
    Picture pictures[2][4];
    const Picture& At(bool sub, Look look) const { return pictures[sub ? 1 : 0][static_cast<int>(look)]; }
};

// Loads one picture file of any format GDI+ reads; false (and nothing
// loaded) for a missing, unreadable, empty or oversized picture. GDI+ must
// be started.
bool LoadPictureFile(const std::wstring& path, Picture* picture);
// Loads the eight paths (in the order CreatePopfold takes them), starting
// GDI+ for the time it takes.
void LoadSkin(const std::wstring paths[8], Skin* skin);

// Text colours of rows drawn from the pictures.
const COLORREF kTextNormal = RGB(0x53, 0x61, 0x67);   // 0x676153
const COLORREF kTextHover = RGB(0xFF, 0xFF, 0xFF);
const COLORREF kTextCurrent = RGB(0xEB, 0x8D, 0x24);  // 0x248DEB: pressed, open
// Room left of the text and on the right for the submenu arrow.
const int kTextLeft = 12;
const int kArrowRoom = 22;
const int kMinWidth = 120;
const int kMaxWidth = 420;

// The menu's font: "MS Shell Dlg", 14-pixel cells, weight 500.
HFONT CreateMenuFont();

// Width of a level that shows these rows whole (within kMinWidth and
// kMaxWidth; longer texts end in an ellipsis).
int MeasureLevelWidth(HDC dc, HFONT font, const std::vector<Row>& rows, int border);

struct RowPaint {
    const std::wstring* text = nullptr;
    bool sub = false;
    Look look = Look::Normal;
};

// Paints a whole level: frame (in the colour of the normal picture's left
// edge, or the system's shadow colour), background, rows (pictures where
// loaded, else the system's menu colours) and texts.
void PaintLevel(HDC dc, const LevelLayout& layout, const std::vector<RowPaint>& rows, const Skin& skin,
                HFONT font);

}  // namespace popfold
