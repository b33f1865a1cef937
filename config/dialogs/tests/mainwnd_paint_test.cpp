// The main window's painting, by pixels of a memory bitmap.
#include <dialogs/mainwnd_paint.h>

#include <qxtest/qxtest.h>

namespace {

// Fills a DIB canvas with one colour, then copies it into a screen-compatible bitmap. The memory
// DC gets its old object back before it is deleted, so the bitmap is free to be drawn from. The
// caller owns the returned bitmap and must DeleteObject it.
HBITMAP SolidBitmap(int w, int h, COLORREF c) {
    qxtest::DibCanvas canvas(w, h, c);
    HDC screen = GetDC(nullptr);
    HBITMAP b = CreateCompatibleBitmap(screen, w, h);
    ReleaseDC(nullptr, screen);
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, b);
    BitBlt(mem, 0, 0, w, h, canvas.dc(), 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    return b;
}

// Returns a heap GDI+ bitmap cleared to one ARGB colour, and the caller deletes it. The Graphics
// is destroyed on return, so it no longer draws into the bitmap.
Gdiplus::Bitmap* SolidPicture(int w, int h, Gdiplus::ARGB argb) {
    auto* b = new Gdiplus::Bitmap(w, h, PixelFormat32bppARGB);
    Gdiplus::Graphics g(b);
    g.Clear(Gdiplus::Color(argb));
    return b;
}

bool NearText(COLORREF c) {
    // The labels' colour 0x536167 (ARGB) drawn on a white panel: darker pixels.
    return GetRValue(c) < 0xC0 && GetGValue(c) < 0xC0 && GetBValue(c) < 0xC0;
}

class MainPaint : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gdiplus_.IsStarted());
        // The background has the same size as the window canvases, 721 x 441, so it can cover
        // every checked pixel.
        background_ = SolidBitmap(721, 441, RGB(255, 255, 255));
    }
    void TearDown() override { DeleteObject(background_); }
    CGdiplusSession gdiplus_;
    HBITMAP background_ = nullptr;
};

}  // namespace

TEST_F(MainPaint, BackgroundLogoBannerAndLabels) {
    Gdiplus::Bitmap* logo = SolidPicture(110, 24, 0xFF00A000);
    Gdiplus::Bitmap* banner = SolidPicture(287, 56, 0xFFC00000);
    // The canvas starts as RGB(1, 2, 3), so any pixel the paint leaves untouched would fail the
    // white checks.
    qxtest::DibCanvas canvas(721, 441, RGB(1, 2, 3));
    mainwnd::PaintInput in;
    in.background = background_;
    in.logo = logo;
    in.banner = banner;
    in.deviceSel = L"Device";
    in.version = L"Version 1.0";
    mainwnd::PaintMainWindow(canvas.dc(), in);
    EXPECT_EQ(canvas.pixel(5, 5), RGB(255, 255, 255));
    EXPECT_EQ(canvas.pixel(720, 440), RGB(255, 255, 255));
    EXPECT_EQ(canvas.pixel(120, 44), RGB(0, 0xA0, 0));      // logo at (65, 32), 109 x 25
    EXPECT_EQ(canvas.pixel(64, 44), RGB(255, 255, 255));
    EXPECT_EQ(canvas.pixel(500, 90), RGB(0xC0, 0, 0));      // banner at (380, 62), 287 x 56
    EXPECT_EQ(canvas.pixel(379, 90), RGB(255, 255, 255));
    EXPECT_EQ(canvas.pixel(668, 90), RGB(255, 255, 255));
    // The labels are right-aligned: the device label ends near x = 530,
    // the version label near x = 648.
    EXPECT_GT(canvas.countIf({470, 37, 530, 52}, NearText), 10);
    // Zero dark pixels left of x = 440 show that the device label does not start at the left of
    // its row.
    EXPECT_EQ(canvas.countIf({240, 37, 440, 52}, NearText), 0);
    EXPECT_GT(canvas.countIf({560, 388, 648, 402}, NearText), 10);
    EXPECT_EQ(canvas.countIf({428, 388, 540, 402}, NearText), 0);
    delete logo;
    delete banner;
}

TEST_F(MainPaint, OneModelNoDeviceLabelAndAMissingBannerLeavesTheAreaEmpty) {
    // The path does not exist, so this bitmap holds no loaded picture; the paint must skip it
    // rather than draw over the banner area.
    Gdiplus::Bitmap* missing = new Gdiplus::Bitmap(L"Z:\\no\\such\\Tevra_Device.png");
    qxtest::DibCanvas canvas(721, 441);
    mainwnd::PaintInput in;
    in.background = background_;
    in.banner = missing;
    in.singleDevice = true;
    in.deviceSel = L"Device";
    in.version = L"Version 1.0";
    mainwnd::PaintMainWindow(canvas.dc(), in);
    // With singleDevice set, the device label is not drawn, while the version label below still
    // is.
    EXPECT_EQ(canvas.countIf({240, 37, 530, 52}, NearText), 0);
    // The banner rectangle is 287 x 56, which is 16072 pixels, and every one must stay the
    // background's white.
    EXPECT_EQ(canvas.count({380, 62, 667, 118}, RGB(255, 255, 255)), 287 * 56);
    EXPECT_GT(canvas.countIf({560, 388, 648, 402}, NearText), 10);
    delete missing;
}
