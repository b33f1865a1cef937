// Reading pictures back in tests: from resources, files and bitmap handles,
// the ways the program's windows load them.
#ifndef QX_RESOURCES_TESTS_PICTURE_IO_H
#define QX_RESOURCES_TESTS_PICTURE_IO_H

#include <windows.h>
#include <objidl.h>
#include <ocidl.h>
#include <olectl.h>
#include <gdiplus.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace pictures {

namespace G = Gdiplus::DllExports;

// ---------------------------------------------------------------------------
// Pixels of a picture, 32 bits per pixel (0xAARRGGBB), rows top down.
struct Pixels {
    // Set by the loaders; px holds width * height values.
    int width = 0, height = 0;
    std::vector<uint32_t> px;
    // Uses a row-major index; the caller keeps x and y within the picture.
    uint32_t at(int x, int y) const { return px[size_t(y) * width + x]; }
};

// Keeps GDI+ started for its lifetime. ok() reports whether startup worked, and shutdown runs only
// when it did.
class GdiplusSession {
public:
    GdiplusSession() {
        Gdiplus::GdiplusStartupInput in;
        ok_ = Gdiplus::GdiplusStartup(&token_, &in, nullptr) == Gdiplus::Ok;
    }
    ~GdiplusSession() {
        if (ok_) Gdiplus::GdiplusShutdown(token_);
    }
    bool ok() const { return ok_; }

private:
    ULONG_PTR token_ = 0;
    bool ok_ = false;
};

// Copies a resource out of the running program's module. An id or type that is not found gives an
// empty string.
inline std::string ResourceBytes(UINT id, LPCWSTR type) {
    HMODULE self = GetModuleHandleW(nullptr);
    HRSRC r = FindResourceW(self, MAKEINTRESOURCEW(id), type);
    if (!r) return {};
    HGLOBAL g = LoadResource(self, r);
    const void* p = g ? LockResource(g) : nullptr;
    if (!p) return {};
    return std::string(static_cast<const char*>(p), SizeofResource(self, r));
}

// Decodes picture bytes with GDI+ from a memory stream, as the skinned
// dialogs load their pictures from the resources.
inline bool DecodeWithGdiplus(const std::string& bytes, Pixels* out) {
    // The bytes are copied into a movable global block because CreateStreamOnHGlobal works over
    // such a block.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!block) return false;
    memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    IStream* stream = nullptr;
    // With TRUE, the stream frees the block when it is released; the block is freed here only when
    // the stream could not be made.
    if (FAILED(CreateStreamOnHGlobal(block, TRUE, &stream))) {
        GlobalFree(block);
        return false;
    }
    Gdiplus::GpBitmap* bmp = nullptr;
    bool ok = G::GdipCreateBitmapFromStream(stream, &bmp) == Gdiplus::Ok && bmp;
    if (ok) {
        UINT w = 0, h = 0;
        G::GdipGetImageWidth(bmp, &w);
        G::GdipGetImageHeight(bmp, &h);
        out->width = int(w);
        out->height = int(h);
        out->px.assign(size_t(w) * h, 0);
        Gdiplus::Rect all(0, 0, int(w), int(h));
        Gdiplus::BitmapData data = {};
        data.Width = w;
        data.Height = h;
        // The caller's buffer is used for the lock with a stride of w * 4 bytes, so GDI+ writes
        // the converted 32-bit pixels straight into out->px, rows top down.
        data.Stride = int(w * 4);
        data.PixelFormat = PixelFormat32bppARGB;
        data.Scan0 = out->px.data();
        ok = G::GdipBitmapLockBits(bmp, &all, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf,
                                   PixelFormat32bppARGB, &data) == Gdiplus::Ok;
        // Unlocking completes the copy into the user buffer.
        if (ok) G::GdipBitmapUnlockBits(bmp, &data);
        G::GdipDisposeImage(bmp);
    }
    // Released on both outcomes; ok stays false when the bitmap could not be made.
    stream->Release();
    return ok;
}

// Reads a bitmap handle's pixels (opaque, 0xFFRRGGBB).
inline bool ReadBitmap(HBITMAP h, Pixels* out) {
    BITMAP bm = {};
    if (!GetObjectW(h, sizeof bm, &bm)) return false;
    out->width = bm.bmWidth;
    out->height = bm.bmHeight;
    out->px.assign(size_t(bm.bmWidth) * bm.bmHeight, 0);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = bm.bmWidth;
    // A negative height asks GetDIBits for rows top down, matching Pixels.
    bi.bmiHeader.biHeight = -bm.bmHeight;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    HDC dc = GetDC(nullptr);
    int rows = GetDIBits(dc, h, 0, bm.bmHeight, out->px.data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    // 32-bit BI_RGB output leaves the top byte unset, so every pixel is made opaque here.
    for (uint32_t& p : out->px) p |= 0xFF000000u;
    // True only when all rows were copied.
    return rows == bm.bmHeight;
}

inline bool LoadBitmapResource(UINT id, Pixels* out) {
    // LR_CREATEDIBSECTION keeps the resource's pixels instead of converting them to the screen's
    // format; the handle is deleted once read.
    HBITMAP h = static_cast<HBITMAP>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (!h) return false;
    bool ok = ReadBitmap(h, out);
    DeleteObject(h);
    return ok;
}

// Checks the eight-byte signature, and requires more than 24 bytes so the width and height fields
// at offsets 16 and 20 can be read.
inline bool IsPng(const std::string& b) { return b.size() > 24 && b.compare(0, 8, "\x89PNG\r\n\x1a\n", 8) == 0; }

// Reads four bytes, most significant first. Example: bytes 00 00 01 5F give 351.
inline uint32_t BigEndian(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8 |
           uint8_t(b[at + 3]);
}

// Loads a bitmap file as the skinned pages do: the whole file into memory,
// then OleLoadPicture over a stream.
inline bool LoadWithOlePicture(const std::string& bytes, Pixels* out) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(block, TRUE, &stream))) return false;
    IPicture* pic = nullptr;
    // The picture is decoded from the stream, which is released at once; the IPicture then holds
    // the bitmap.
    HRESULT hr = OleLoadPicture(stream, LONG(bytes.size()), FALSE, IID_IPicture, reinterpret_cast<void**>(&pic));
    stream->Release();
    if (FAILED(hr) || !pic) return false;
    OLE_HANDLE handle = 0;
    // The handle belongs to the picture, so its pixels are read before pic->Release().
    bool ok = SUCCEEDED(pic->get_Handle(&handle)) && ReadBitmap(reinterpret_cast<HBITMAP>(uintptr_t(handle)), out);
    pic->Release();
    return ok;
}

}  // namespace pictures

#endif  // QX_RESOURCES_TESTS_PICTURE_IO_H
