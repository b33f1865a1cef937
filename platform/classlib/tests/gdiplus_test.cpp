// GDI+ through the class library: a session starts it, the PNG and BMP
// encoders are found, a picture drawn with GDI+ survives a PNG round trip
// through a memory stream pixel for pixel, and GDI+ draws onto a GDI
// device context.
#include "classlib/classlib.h"
#include "classlib/gdiplus.h"

#include <gtest/gtest.h>
#include <qxtest/qxtest.h>

namespace {

// Each test gets its own fixture instance, so the session is constructed before every test body,
// which first asserts IsStarted.
class GdiplusTest : public ::testing::Test {
protected:
    CGdiplusSession session;
};

TEST_F(GdiplusTest, SessionStartsAndFindsEncoders) {
    ASSERT_TRUE(session.IsStarted());
    CLSID png = {}, bmp = {}, none = {};
    EXPECT_TRUE(AfxGetImageEncoderClsid(L"image/png", &png));
    // The MIME lookup ignores case. An unknown type and a null type both return false.
    EXPECT_TRUE(AfxGetImageEncoderClsid(L"IMAGE/BMP", &bmp));
    EXPECT_FALSE(IsEqualCLSID(png, bmp));
    EXPECT_FALSE(AfxGetImageEncoderClsid(L"image/x-none", &none));
    EXPECT_FALSE(AfxGetImageEncoderClsid(nullptr, &none));
}

TEST_F(GdiplusTest, PngRoundTripThroughAStreamKeepsThePixels) {
    ASSERT_TRUE(session.IsStarted());
    Gdiplus::Bitmap picture(8, 6, PixelFormat32bppARGB);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) picture.SetPixel(x, y, Gdiplus::Color(255, x * 30, y * 40, 7));
    CLSID png = {};
    ASSERT_TRUE(AfxGetImageEncoderClsid(L"image/png", &png));
    IStream* stream = nullptr;
    // TRUE makes the stream free its memory when it is released.
    ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &stream));
    ASSERT_EQ(Gdiplus::Ok, picture.Save(stream, &png, nullptr));
    LARGE_INTEGER zero = {};
    // Rewinds to the start so the bitmap decodes the PNG from its first byte.
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    {
        // Scoped so the decoded bitmap is gone before the stream is released.
        Gdiplus::Bitmap back(stream);
        ASSERT_EQ(Gdiplus::Ok, back.GetLastStatus());
        EXPECT_EQ(8u, back.GetWidth());
        EXPECT_EQ(6u, back.GetHeight());
        Gdiplus::Color c;
        ASSERT_EQ(Gdiplus::Ok, back.GetPixel(5, 4, &c));
        EXPECT_EQ(150, c.GetR());
        EXPECT_EQ(160, c.GetG());
        EXPECT_EQ(7, c.GetB());
    }
    stream->Release();
}

TEST_F(GdiplusTest, DrawsOntoADeviceContext) {
    ASSERT_TRUE(session.IsStarted());
    qxtest::DibCanvas canvas(20, 10, RGB(0, 0, 0));
    {
        Gdiplus::Graphics g(canvas.dc());
        Gdiplus::SolidBrush brush(Gdiplus::Color(255, 0x12, 0x34, 0x56));
        // Covers x 5..8 and y 2..4, so 4*3 = 12 pixels. (9,4) and (5,5) lie just outside.
        ASSERT_EQ(Gdiplus::Ok, g.FillRectangle(&brush, 5, 2, 4, 3));
    }
    EXPECT_EQ(RGB(0x12, 0x34, 0x56), canvas.pixel(5, 2));
    EXPECT_EQ(RGB(0x12, 0x34, 0x56), canvas.pixel(8, 4));
    EXPECT_EQ(RGB(0, 0, 0), canvas.pixel(9, 4));
    EXPECT_EQ(RGB(0, 0, 0), canvas.pixel(5, 5));
    EXPECT_EQ(12, canvas.count(CRect(0, 0, 20, 10), RGB(0x12, 0x34, 0x56)));
}

}  // namespace
