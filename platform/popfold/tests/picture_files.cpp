/*
 * Writes test pictures pixel by pixel, as 24-bit BMP files through plain file calls or as 32-bit
 * PNG files through GDI+, and captures a screen rectangle into a bitmap that can be saved as PNG
 * or read one pixel at a time. A caller-supplied function gives each pixel's colour. Each PNG
 * function starts GDI+ for its own duration and looks up the PNG encoder before encoding anything.
 */
#include "picture_files.h"

#include <gdiplus.h>
#include <shlobj.h>
#include <vector>

namespace popfold_test {

namespace {

// Shuts GDI+ down only if startup succeeded; GDI+ bitmaps must be gone before it is destroyed,
// which holds because they are created after it.
class GdiplusScope {
public:
    GdiplusScope() {
        Gdiplus::GdiplusStartupInput in;
        ok_ = Gdiplus::GdiplusStartup(&token_, &in, nullptr) == Gdiplus::Ok;
    }
    ~GdiplusScope() {
        if (ok_) Gdiplus::GdiplusShutdown(token_);
    }
    bool ok() const { return ok_; }

private:
    ULONG_PTR token_ = 0;
    bool ok_ = false;
};

bool PngEncoder(CLSID* clsid) {
    UINT n = 0, size = 0;
    // The reported size covers the codec array plus the strings it points to, so the buffer is
    // sized in bytes rather than by count.
    if (Gdiplus::GetImageEncodersSize(&n, &size) != Gdiplus::Ok || size == 0) return false;
    std::vector<BYTE> buf(size);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buf.data());
    if (Gdiplus::GetImageEncoders(n, size, codecs) != Gdiplus::Ok) return false;
    for (UINT i = 0; i < n; ++i) {
        if (wcscmp(codecs[i].MimeType, L"image/png") == 0) {
            *clsid = codecs[i].Clsid;
            return true;
        }
    }
    return false;
}

void MakeFolders(const std::wstring& path) {
    // Only the part before the last slash or backslash is created, so a bare file name makes
    // nothing; the result of creating it is ignored.
    size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return;
    std::wstring dir = path.substr(0, slash);
    for (WCHAR& c : dir)
        if (c == L'/') c = L'\\';
    SHCreateDirectoryExW(nullptr, dir.c_str(), nullptr);
}

}  // namespace

bool WriteBmp(const std::wstring& path, int width, int height, const PixelFn& pixel) {
    // Rows are padded to a multiple of 4 bytes: width 5 needs 15 bytes, stored as 16.
    int stride = (width * 3 + 3) & ~3;
    BITMAPFILEHEADER fh = {};
    BITMAPINFOHEADER ih = {};
    ih.biSize = sizeof(ih);
    ih.biWidth = width;
    ih.biHeight = height;
    ih.biPlanes = 1;
    ih.biBitCount = 24;
    ih.biCompression = BI_RGB;
    ih.biSizeImage = static_cast<DWORD>(stride * height);
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof(fh) + sizeof(ih);
    fh.bfSize = fh.bfOffBits + ih.biSizeImage;
    std::vector<BYTE> data(ih.biSizeImage);
    for (int y = 0; y < height; ++y) {
        // A positive height stores rows bottom-up, so with height 23 pixel row 0 is the last
        // stored row.
        BYTE* row = &data[static_cast<size_t>(height - 1 - y) * stride];
        for (int x = 0; x < width; ++x) {
            COLORREF c = pixel(x, y);
            // Pixels are stored blue, green, red.
            row[x * 3] = GetBValue(c);
            row[x * 3 + 1] = GetGValue(c);
            row[x * 3 + 2] = GetRValue(c);
        }
    }
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    DWORD done = 0;
    // The writes stop at the first failure, and the handle is closed either way.
    bool ok = WriteFile(f, &fh, sizeof(fh), &done, nullptr) && WriteFile(f, &ih, sizeof(ih), &done, nullptr) &&
              WriteFile(f, data.data(), static_cast<DWORD>(data.size()), &done, nullptr);
    CloseHandle(f);
    return ok;
}

bool WritePng(const std::wstring& path, int width, int height, const PixelFn& pixel,
              const std::function<BYTE(int x, int y)>& alpha) {
    GdiplusScope gdiplus;
    CLSID png;
    if (!gdiplus.ok() || !PngEncoder(&png)) return false;
    Gdiplus::Bitmap bmp(width, height, PixelFormat32bppARGB);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            COLORREF c = pixel(x, y);
            // Without an alpha function every pixel is fully opaque.
            BYTE a = alpha ? alpha(x, y) : 255;
            bmp.SetPixel(x, y, Gdiplus::Color(a, GetRValue(c), GetGValue(c), GetBValue(c)));
        }
    return bmp.Save(path.c_str(), &png, nullptr) == Gdiplus::Ok;
}

// The caller owns the returned bitmap and must delete it; the old object is selected back first so
// the bitmap is not left inside the deleted DC.
HBITMAP CaptureScreen(const RECT& r) {
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, r.right - r.left, r.bottom - r.top);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, r.right - r.left, r.bottom - r.top, screen, r.left, r.top, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return bmp;
}

bool SavePng(HBITMAP bitmap, const std::wstring& path) {
    GdiplusScope gdiplus;
    CLSID png;
    if (!gdiplus.ok() || !PngEncoder(&png)) return false;
    MakeFolders(path);
    Gdiplus::Bitmap* bmp = Gdiplus::Bitmap::FromHBITMAP(bitmap, nullptr);
    if (bmp == nullptr) return false;
    bool ok = bmp->Save(path.c_str(), &png, nullptr) == Gdiplus::Ok;
    delete bmp;
    return ok;
}

COLORREF PixelOf(HBITMAP bitmap, int x, int y) {
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, bitmap);
    // Outside the bitmap GetPixel returns CLR_INVALID.
    COLORREF c = GetPixel(mem, x, y);
    SelectObject(mem, old);
    DeleteDC(mem);
    return c;
}

}  // namespace popfold_test
