// Painting one level into a memory bitmap: rows from the pictures (BMP and
// PNG files the test writes), the plain look when pictures are missing or
// unreadable, texts and the submenu arrow.
#include "paint.h"
#include "picture_files.h"

#include <gtest/gtest.h>
#include <qxtest/qxtest.h>

#include <map>

using namespace popfold;
using popfold_test::WriteBmp;
using popfold_test::WritePng;

namespace {

// A 32-bit top-down DIB section to paint into.
class Canvas {
public:
    // A negative biHeight makes the DIB top-down, so row y of bits_ is image row y. Each 32-bit
    // BI_RGB pixel reads as 0x00RRGGBB.
    Canvas(int w, int h) : w_(w), h_(h) {
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        bmp_ = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
        dc_ = CreateCompatibleDC(nullptr);
        // Keeps the DC's original bitmap, so the destructor can put it back.
        old_ = SelectObject(dc_, bmp_);
    }
    ~Canvas() {
        // A bitmap cannot be deleted while it is selected into a DC, so it is deselected first.
        SelectObject(dc_, old_);
        DeleteDC(dc_);
        DeleteObject(bmp_);
    }
    HDC dc() const { return dc_; }
    COLORREF At(int x, int y) const {
        // Flushes batched GDI drawing so the bits hold what was painted. The 0x00RRGGBB pixel is
        // then rebuilt into a COLORREF for comparison; x and y must lie inside the canvas.
        GdiFlush();
        uint32_t p = bits_[static_cast<size_t>(y) * w_ + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    // Pixels of that colour inside a rectangle.
    int Count(const RECT& r, COLORREF c) const {
        // Counts exact colour matches over the half-open rectangle, row by row.
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += At(x, y) == c;
        return n;
    }

private:
    int w_, h_;
    HBITMAP bmp_ = nullptr;
    uint32_t* bits_ = nullptr;
    HDC dc_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

LevelLayout Layout(int rows, int width = 200, int rowHeight = 23) {
    LevelLayout lay;
    lay.width = width;
    lay.rowHeight = rowHeight;
    // Every layout in these tests has a one-pixel frame.
    lay.border = 1;
    lay.rows = rows;
    return lay;
}

// RowPaint keeps a pointer to this text, so it must outlive every painted row.
const std::wstring kText = L"Copy";

// Each pair gives whether the row has a submenu and the look to paint it with.
std::vector<RowPaint> Rows(std::initializer_list<std::pair<bool, Look>> rows) {
    std::vector<RowPaint> out;
    for (auto& r : rows) {
        RowPaint p;
        p.text = &kText;
        p.sub = r.first;
        p.look = r.second;
        out.push_back(p);
    }
    return out;
}

int MidY(const LevelLayout& lay, int row) {
    RECT r = lay.RowRect(row);
    // A y two pixels into the row, where the tests read the row's background rather than its text.
    return r.top + 2;
}

// Colours of the test pictures.
const COLORREF kLeft = RGB(200, 30, 30), kMiddle = RGB(30, 160, 30), kRight = RGB(30, 30, 200);
// Indexed by Look in the order Normal, Hover, Pressed, Open, matching pictures[set][look] below.
const COLORREF kPlain[4] = {RGB(10, 10, 10), RGB(40, 40, 140), RGB(90, 20, 90), RGB(20, 90, 90)};
const COLORREF kSub[4] = {RGB(110, 70, 10), RGB(120, 120, 20), RGB(140, 10, 50), RGB(10, 140, 60)};

class PaintTest : public ::testing::Test {
protected:
    void SetUp() override { font_ = CreateMenuFont(); }
    void TearDown() override { DeleteObject(font_); }
    // Writes a single-colour BMP into the temporary directory and returns its path; the default 30
    // by 23 size matches the default row height.
    std::wstring Solid(const std::wstring& name, COLORREF c, int w = 30, int h = 23) {
        std::wstring p = dir_.file(name);
        EXPECT_TRUE(WriteBmp(p, w, h, [c](int, int) { return c; }));
        return p;
    }
    // Eight solid pictures, the normal one of the plain set in three bands.
    void FullSkin(Skin* skin) {
        std::wstring paths[8];
        paths[0] = dir_.file(L"MenuNor.BMP");
        // ASSERT in a void helper returns only from the helper; the test then goes on with an
        // unloaded skin.
        ASSERT_TRUE(WriteBmp(paths[0], 30, 23, [](int x, int) { return x < 10 ? kLeft : x < 20 ? kMiddle : kRight; }));
        for (int i = 1; i < 4; ++i) paths[i] = Solid(L"plain" + std::to_wstring(i) + L".bmp", kPlain[i]);
        for (int i = 0; i < 4; ++i) paths[4 + i] = Solid(L"sub" + std::to_wstring(i) + L".bmp", kSub[i]);
        LoadSkin(paths, skin);
    }
    // Holds the written picture files for the life of the test.
    qxtest::TempDir dir_;
    HFONT font_ = nullptr;
};

}  // namespace

TEST_F(PaintTest, WithoutPicturesRowsAreDrawnInTheMenuColours) {
    Skin none;
    LevelLayout lay = Layout(4);
    Canvas c(lay.width, lay.Height());
    PaintLevel(c.dc(), lay, Rows({{false, Look::Normal}, {false, Look::Hover}, {false, Look::Pressed}, {true, Look::Open}}),
               none, font_);
    // Without pictures, the frame corners take COLOR_BTNSHADOW.
    EXPECT_EQ(c.At(0, 0), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(c.At(lay.width - 1, lay.Height() - 1), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(c.At(4, MidY(lay, 0)), GetSysColor(COLOR_MENU));
    // Hover, Pressed and Open all use the highlight background; only Normal keeps COLOR_MENU.
    for (int row = 1; row < 4; ++row) EXPECT_EQ(c.At(4, MidY(lay, row)), GetSysColor(COLOR_HIGHLIGHT)) << row;
    // The texts in the menu colours, and the arrow of the row with a submenu.
    EXPECT_GT(c.Count(lay.RowRect(0), GetSysColor(COLOR_MENUTEXT)), 10);
    EXPECT_GT(c.Count(lay.RowRect(1), GetSysColor(COLOR_HIGHLIGHTTEXT)), 10);
    RECT arrow = lay.RowRect(3);
    // The arrow sits in the last kArrowRoom pixels of a row that has a submenu; row 1 has none, so
    // no pixel of that colour is expected there.
    arrow.left = arrow.right - kArrowRoom;
    EXPECT_GT(c.Count(arrow, GetSysColor(COLOR_HIGHLIGHTTEXT)), 8);
    RECT noArrow = lay.RowRect(1);
    noArrow.left = noArrow.right - kArrowRoom;
    EXPECT_EQ(c.Count(noArrow, GetSysColor(COLOR_HIGHLIGHTTEXT)), 0);
}

TEST_F(PaintTest, RowsShowThePictureOfTheirLookWithEndsKeptAndTheMiddleStretched) {
    Skin skin;
    FullSkin(&skin);
    for (int set = 0; set < 2; ++set)
        for (int look = 0; look < 4; ++look) ASSERT_TRUE(skin.pictures[set][look].IsLoaded()) << set << look;
    LevelLayout lay = Layout(8);
    Canvas c(lay.width, lay.Height());
    PaintLevel(c.dc(), lay,
               Rows({{false, Look::Normal}, {false, Look::Hover}, {false, Look::Pressed}, {false, Look::Open},
                     {true, Look::Normal}, {true, Look::Hover}, {true, Look::Pressed}, {true, Look::Open}}),
               skin, font_);
    int y = MidY(lay, 0);
    // The frame is drawn in the picture's left-band colour, so the frame and the rows' left edge
    // look the same.
    EXPECT_EQ(c.At(0, 0), kLeft);  // the frame joins the rows' left edge
    EXPECT_EQ(c.At(lay.width - 1, lay.Height() - 1), kLeft);
    EXPECT_EQ(c.At(2, y), kLeft);
    // The row starts at x 1 after the border, so the 10-pixel left band covers x 1 to 10 unscaled
    // and x 12 is already the middle band.
    EXPECT_EQ(c.At(10, y), kLeft);  // the left end keeps its 10 pixels
    EXPECT_EQ(c.At(12, y), kMiddle);
    EXPECT_EQ(c.At(150, y), kMiddle);
    // The right band is likewise kept at full width against the row's right end, which leaves
    // width - 3 inside it.
    EXPECT_EQ(c.At(lay.width - 3, y), kRight);
    // Rows 1 to 3 use the plain set and rows 4 to 7 the submenu set, each in the solid colour of
    // its look.
    for (int look = 1; look < 4; ++look) EXPECT_EQ(c.At(150, MidY(lay, look)), kPlain[look]) << look;
    for (int look = 0; look < 4; ++look) EXPECT_EQ(c.At(150, MidY(lay, 4 + look)), kSub[look]) << look;
    // The submenu pictures carry their own arrow: none is drawn over them.
    RECT arrow = lay.RowRect(4);
    arrow.left = arrow.right - kArrowRoom;
    // Every pixel of the arrow area keeps the submenu picture's colour, so no arrow is drawn over
    // it.
    EXPECT_EQ(c.Count(arrow, kSub[0]), (arrow.right - arrow.left) * (arrow.bottom - arrow.top));
}

TEST_F(PaintTest, TextsTakeTheSkinColourOfTheirLook) {
    Skin skin;
    FullSkin(&skin);
    LevelLayout lay = Layout(4);
    Canvas c(lay.width, lay.Height());
    PaintLevel(c.dc(), lay, Rows({{false, Look::Normal}, {false, Look::Hover}, {false, Look::Pressed}, {true, Look::Open}}),
               skin, font_);
    EXPECT_GT(c.Count(lay.RowRect(0), kTextNormal), 10);
    EXPECT_GT(c.Count(lay.RowRect(1), kTextHover), 10);
    // Pressed and Open rows both use kTextCurrent.
    EXPECT_GT(c.Count(lay.RowRect(2), kTextCurrent), 10);
    EXPECT_GT(c.Count(lay.RowRect(3), kTextCurrent), 10);
    EXPECT_EQ(c.Count(lay.RowRect(0), kTextHover), 0);
}

// 40-pixel rows with 23-pixel pictures: the first and last pixel rows of each row show the
// picture, so it is stretched vertically rather than tiled or centred.
TEST_F(PaintTest, PicturesAreStretchedToTheRowHeight) {
    Skin skin;
    FullSkin(&skin);
    LevelLayout lay = Layout(2, 200, 40);
    Canvas c(lay.width, lay.Height());
    PaintLevel(c.dc(), lay, Rows({{false, Look::Hover}, {false, Look::Hover}}), skin, font_);
    RECT r0 = lay.RowRect(0);
    EXPECT_EQ(c.At(150, r0.top), kPlain[1]);
    EXPECT_EQ(c.At(150, r0.bottom - 1), kPlain[1]);
    EXPECT_EQ(c.At(150, lay.RowRect(1).bottom - 1), kPlain[1]);
}

TEST_F(PaintTest, APngWithTransparencyShowsTheMenuBehindIt) {
    std::wstring paths[8];
    // Only paths[0] is set; the other seven paths stay empty.
    paths[0] = dir_.file(L"half.png");
    // Pixels with x below 15 are fully transparent and the rest fully opaque, so the left end
    // shows the menu colour painted beneath and the right end shows the picture's red.
    ASSERT_TRUE(WritePng(paths[0], 30, 23, [](int, int) { return RGB(250, 0, 0); },
                         [](int x, int) { return static_cast<BYTE>(x < 15 ? 0 : 255); }));
    Skin skin;
    LoadSkin(paths, &skin);
    ASSERT_TRUE(skin.pictures[0][0].IsLoaded());
    LevelLayout lay = Layout(1);
    Canvas c(lay.width, lay.Height());
    PaintLevel(c.dc(), lay, Rows({{false, Look::Normal}}), skin, font_);
    EXPECT_EQ(c.At(3, MidY(lay, 0)), GetSysColor(COLOR_MENU));
    EXPECT_EQ(c.At(lay.width - 3, MidY(lay, 0)), RGB(250, 0, 0));
}

TEST_F(PaintTest, ARowWithASubmenuFallsBackToThePlainPictureAndGetsAnArrow) {
    std::wstring paths[8];
    // paths[5], the submenu Hover picture, names a file that is never written. The row falls back
    // to plain Hover (paths[1]) and gets a drawn arrow in kTextHover.
    paths[1] = Solid(L"over.bmp", kPlain[1]);
    paths[5] = dir_.file(L"missing.bmp");
    Skin skin;
    LoadSkin(paths, &skin);
    LevelLayout lay = Layout(1);
    Canvas c(lay.width, lay.Height());
    PaintLevel(c.dc(), lay, Rows({{true, Look::Hover}}), skin, font_);
    EXPECT_EQ(c.At(150, MidY(lay, 0)), kPlain[1]);
    RECT arrow = lay.RowRect(0);
    arrow.left = arrow.right - kArrowRoom;
    EXPECT_GT(c.Count(arrow, kTextHover), 8);
}

// Files that are no usable picture leave their rows plainly drawn.
struct BadFile {
    const char* name;
    std::string bytes;  // empty name below: no file at all
    // When false, nothing is written and the path names no file.
    bool exists;
};

class UnusablePicture : public ::testing::TestWithParam<BadFile> {};

TEST_P(UnusablePicture, IsNotLoadedAndTheRowIsDrawnPlain) {
    const BadFile& b = GetParam();
    qxtest::TempDir dir;
    std::wstring path = dir.file(L"MenuNor.BMP");
    if (b.exists) dir.write(L"MenuNor.BMP", b.bytes);
    // All eight slots point at the same bad file, so no picture can load and both rows must fall
    // back to the system colours.
    std::wstring paths[8] = {path, path, path, path, path, path, path, path};
    Skin skin;
    LoadSkin(paths, &skin);
    EXPECT_FALSE(skin.pictures[0][0].IsLoaded());
    HFONT font = CreateMenuFont();
    LevelLayout lay = Layout(2);
    Canvas c(lay.width, lay.Height());
    PaintLevel(c.dc(), lay, Rows({{false, Look::Normal}, {true, Look::Hover}}), skin, font);
    DeleteObject(font);
    EXPECT_EQ(c.At(4, MidY(lay, 0)), GetSysColor(COLOR_MENU));
    EXPECT_EQ(c.At(4, MidY(lay, 1)), GetSysColor(COLOR_HIGHLIGHT));
}

// Builds only the 14-byte file header and the 40-byte info header. Size and pixel offset are both
// 54, then come header size 40, width, height, one plane and 24 bits per pixel; no pixel data
// follows.
std::string BmpHeaderOnly(int32_t w, int32_t h) {
    // A BMP whose header promises a picture that the file does not hold.
    std::string s(54, '\0');
    s[0] = 'B';
    s[1] = 'M';
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put32(2, 54);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(w));
    put32(22, static_cast<uint32_t>(h));
    s[26] = 1;
    s[28] = 24;
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Files, UnusablePicture,
    ::testing::Values(BadFile{"missing", "", false}, BadFile{"empty", "", true},
                      BadFile{"text", "this is no picture at all", true},
                      BadFile{"truncated_header", std::string("BM\x10\0\0\0", 6), true},
                      BadFile{"header_without_pixels", BmpHeaderOnly(30, 23), true},
                      BadFile{"huge", BmpHeaderOnly(100000, 100000), true}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

TEST(Picture, OversizedOrEmptyPixelsAreRefused) {
    uint32_t px = 0xFF112233;
    Picture p;
    // A width of 0 and a width above kMaxPictureSide are both refused.
    EXPECT_FALSE(p.Assign(0, 1, &px));
    EXPECT_FALSE(p.Assign(kMaxPictureSide + 1, 1, &px));
    EXPECT_TRUE(p.Assign(1, 1, &px));
    // 0xFF112233 reads back as RGB(0x11, 0x22, 0x33); the top byte plays no part in the colour.
    EXPECT_EQ(p.PixelAt(0, 0), RGB(0x11, 0x22, 0x33));
    // A coordinate outside the 1 by 1 picture reads as 0.
    EXPECT_EQ(p.PixelAt(1, 0), 0u);
}

TEST(MeasureLevelWidth, FitsTheWidestTextWithinItsBounds) {
    HFONT font = CreateMenuFont();
    HDC dc = CreateCompatibleDC(nullptr);
    std::vector<Row> shortRows(1), midRows(1), longRows(1);
    shortRows[0].text = L"Cut";
    midRows[0].text = L"Switch between the open windows quickly";
    longRows[0].text = std::wstring(49, L'W');
    int s = MeasureLevelWidth(dc, font, shortRows, 1);
    int m = MeasureLevelWidth(dc, font, midRows, 1);
    int l = MeasureLevelWidth(dc, font, longRows, 1);
    DeleteDC(dc);
    DeleteObject(font);
    // A short text is widened to kMinWidth and a 49-character text is cut back to kMaxWidth; a
    // medium text lands strictly between them.
    EXPECT_EQ(s, kMinWidth);
    EXPECT_GT(m, kMinWidth);
    EXPECT_LT(m, kMaxWidth);
    EXPECT_EQ(l, kMaxWidth);
}
