// Shared pieces of the controls' tests: pictures whose every pixel tells
// its position and look, a BMP file writer, and the box around the pixels
// of a DIB canvas that pass a test.
#pragma once

#include <windows.h>

#include <classlib/classlib.h>
#include <classlib/gdiplus.h>
#include <gtest/gtest.h>
#include <qxtest/qxtest.h>

#include <string>

namespace ctltest {

// The colour of a pattern picture at (x, y): red x, green y (each & 0xFF),
// blue the look's tag.
inline COLORREF PatternAt(int x, int y, BYTE tag) { return RGB(x & 0xFF, y & 0xFF, tag); }

// A GDI+ picture of the pattern (the caller deletes it).
inline Gdiplus::Bitmap* PatternPicture(int width, int height, BYTE tag) {
    auto* b = new Gdiplus::Bitmap(width, height, PixelFormat32bppARGB);
    Gdiplus::BitmapData data;
    Gdiplus::Rect all(0, 0, width, height);
    if (b->LockBits(&all, Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &data) == Gdiplus::Ok) {
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(data.Scan0) + y * data.Stride);
            for (int x = 0; x < width; ++x)
                row[x] = 0xFF000000u | (static_cast<DWORD>(x & 0xFF) << 16) | (static_cast<DWORD>(y & 0xFF) << 8) | tag;
        }
        b->UnlockBits(&data);
    }
    return b;
}

// A GDI bitmap of the pattern, compatible with the screen.
inline void PatternBitmap(CBitmap& bitmap, int width, int height, BYTE tag) {
    CClientDC screen(nullptr);
    bitmap.DeleteObject();
    bitmap.CreateCompatibleBitmap(&screen, width, height);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    std::basic_string<DWORD> bits(static_cast<size_t>(width) * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bits[static_cast<size_t>(y) * width + x] =
                (static_cast<DWORD>(x & 0xFF) << 16) | (static_cast<DWORD>(y & 0xFF) << 8) | tag;
    SetDIBits(screen, bitmap, 0, height, bits.data(), &bi, DIB_RGB_COLORS);
}

// The bytes of a 24-bit BMP file of the pattern.
inline std::string PatternBmpFile(int width, int height, BYTE tag) {
    int stride = (width * 3 + 3) & ~3;
    std::string pixels(static_cast<size_t>(stride) * height, '\0');
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            size_t at = static_cast<size_t>(height - 1 - y) * stride + x * 3;
            pixels[at] = static_cast<char>(tag);
            pixels[at + 1] = static_cast<char>(y & 0xFF);
            pixels[at + 2] = static_cast<char>(x & 0xFF);
        }
    BITMAPFILEHEADER fh = {};
    BITMAPINFOHEADER ih = {};
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof(fh) + sizeof(ih);
    fh.bfSize = static_cast<DWORD>(fh.bfOffBits + pixels.size());
    ih.biSize = sizeof(ih);
    ih.biWidth = width;
    ih.biHeight = height;
    ih.biPlanes = 1;
    ih.biBitCount = 24;
    ih.biSizeImage = static_cast<DWORD>(pixels.size());
    std::string file(reinterpret_cast<const char*>(&fh), sizeof(fh));
    file.append(reinterpret_cast<const char*>(&ih), sizeof(ih));
    return file + pixels;
}

// Writes a picture as a PNG (or BMP with the other MIME type) file.
inline bool SavePicture(Gdiplus::Bitmap* picture, const std::wstring& path, LPCWSTR mime = L"image/png") {
    CLSID encoder;
    return AfxGetImageEncoderClsid(mime, &encoder) && picture->Save(path.c_str(), &encoder, nullptr) == Gdiplus::Ok;
}

// The smallest rectangle around the canvas pixels inside r that pass
// pred; empty when none does.
template <class Pred>
RECT BoxOf(const qxtest::DibCanvas& canvas, const RECT& r, Pred pred) {
    RECT box = {LONG_MAX, LONG_MAX, LONG_MIN, LONG_MIN};
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (pred(canvas.pixel(x, y))) {
                if (x < box.left) box.left = x;
                if (y < box.top) box.top = y;
                if (x + 1 > box.right) box.right = x + 1;
                if (y + 1 > box.bottom) box.bottom = y + 1;
            }
    if (box.left == LONG_MAX) return RECT{0, 0, 0, 0};
    return box;
}

inline RECT BoxOfColour(const qxtest::DibCanvas& canvas, const RECT& r, COLORREF colour) {
    return BoxOf(canvas, r, [colour](COLORREF c) { return c == colour; });
}

// Dark enough to be antialiased black text on a light canvas.
inline bool Darkish(COLORREF c) { return GetRValue(c) < 160 && GetGValue(c) < 160 && GetBValue(c) < 160; }

inline std::string Describe(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

}  // namespace ctltest
