// Picture and text helpers.
#include "controls/picture.h"

#include <olectl.h>

#include <cstring>
#include <cwchar>

namespace {

// A stream over a copy of bytes; the stream owns the memory block.
IStream* StreamOverCopy(const void* data, DWORD size, UINT flags) {
    // At least one byte is allocated so an empty input still gives a block; nothing is copied into
    // it.
    HGLOBAL block = GlobalAlloc(flags, size != 0 ? size : 1);
    if (block == nullptr) return nullptr;
    void* p = GlobalLock(block);
    if (p == nullptr) {
        GlobalFree(block);
        return nullptr;
    }
    if (size != 0) memcpy(p, data, size);
    GlobalUnlock(block);
    IStream* stream = nullptr;
    // With TRUE, the stream frees the block on its final release. Only when creation fails is the
    // block freed here.
    if (CreateStreamOnHGlobal(block, TRUE, &stream) != S_OK) {
        GlobalFree(block);
        return nullptr;
    }
    return stream;
}

}  // namespace

// Returns 0 for a null argument or a resource that fails to load or lock. It returns 1 even when
// the stream cannot be made, with *ppPicture null, so callers must check the pointer.
int LoadImageFromResource(HMODULE hModule, Gdiplus::Bitmap** ppPicture, HRSRC hResource) {
    if (ppPicture == nullptr || hResource == nullptr) return 0;
    DWORD size = SizeofResource(hModule, hResource);
    HGLOBAL loaded = LoadResource(hModule, hResource);
    if (loaded == nullptr) return 0;
    const void* bytes = LockResource(loaded);
    if (bytes == nullptr) return 0;
    // The bitmap keeps reading from its stream; the stream frees the copy
    // when the bitmap lets it go.
    IStream* stream = StreamOverCopy(bytes, size, GMEM_FIXED);
    if (stream == nullptr) {
        *ppPicture = nullptr;
        return 1;
    }
    *ppPicture = new Gdiplus::Bitmap(stream);
    stream->Release();
    return 1;
}

Gdiplus::Bitmap* LoadPngResource(HMODULE hModule, UINT nID) {
    // Looks only for resources of type "PNG"; a missing one gives null.
    HRSRC hRes = FindResourceW(hModule, MAKEINTRESOURCEW(nID), L"PNG");
    if (hRes == nullptr) return nullptr;
    Gdiplus::Bitmap* picture = nullptr;
    if (!LoadImageFromResource(hModule, &picture, hRes)) return nullptr;
    return picture;
}

Gdiplus::Bitmap* ClonePictureArea(Gdiplus::Bitmap* source, int x, int y, int width, int height) {
    if (source == nullptr || width <= 0 || height <= 0) return nullptr;
    // The area must lie inside the source. For example, in a 100-pixel-wide source, x 90 with
    // width 20 reaches 110 and is rejected.
    if (x < 0 || y < 0 || static_cast<UINT>(x + width) > source->GetWidth() ||
        static_cast<UINT>(y + height) > source->GetHeight())
        return nullptr;
    Gdiplus::Bitmap* copy = source->Clone(x, y, width, height, PixelFormatDontCare);
    // A clone that reports an error is deleted and null is returned.
    if (copy != nullptr && copy->GetLastStatus() != Gdiplus::Ok) {
        delete copy;
        copy = nullptr;
    }
    return copy;
}

void CutBitmap(CDC* pRefDC, CBitmap& dst, CBitmap& src, int left, int top, int right, int bottom) {
    CBitmap* dsts[] = {&dst};
    CBitmap* srcs[] = {&src};
    CutBitmaps(pRefDC, dsts, srcs, 1, left, top, right, bottom);
}

void CutBitmaps(CDC* pRefDC, CBitmap* const* dsts, CBitmap* const* srcs, int count, int left, int top, int right,
                int bottom) {
    // right and bottom are exclusive, so 10,0,60,20 gives a 50 by 20 cut. An empty or inverted
    // rectangle cuts nothing.
    int width = right - left, height = bottom - top;
    if (width <= 0 || height <= 0) return;
    // One pair of memory DCs for all the cuts.
    CDC dstDC, srcDC;
    bool dcs = false;
    for (int i = 0; i < count; ++i) {
        CBitmap& src = *srcs[i];
        CBitmap& dst = *dsts[i];
        // Sources without a handle are skipped and their targets left as they were. Otherwise the
        // target is deleted first, so a failed create leaves it empty.
        if (src.GetSafeHandle() == nullptr) continue;
        dst.DeleteObject();
        if (!dst.CreateCompatibleBitmap(pRefDC, width, height)) continue;
        if (!dcs) {
            // The memory DCs are made on the first usable pair. If either fails, the loop stops
            // and no later pairs are cut.
            if (!dstDC.CreateCompatibleDC(pRefDC) || !srcDC.CreateCompatibleDC(pRefDC)) return;
            dcs = true;
        }
        CBitmap* oldDst = dstDC.SelectObject(&dst);
        CBitmap* oldSrc = srcDC.SelectObject(&src);
        // Source and target sizes are equal, so this is a plain copy.
        dstDC.StretchBlt(0, 0, width, height, &srcDC, left, top, width, height, SRCCOPY);
        // Restoring the old selections frees the bitmaps from the DCs so they can be used or
        // deleted elsewhere.
        dstDC.SelectObject(oldDst);
        srcDC.SelectObject(oldSrc);
    }
}

void LoadPictureFile(LPCWSTR lpszPath, CBitmap& bitmap, SIZE& size) {
    // The outputs are cleared first, so any failure leaves an empty bitmap and a zero size.
    size.cx = 0;
    size.cy = 0;
    bitmap.DeleteObject();
    if (lpszPath == nullptr) return;
    HANDLE file = CreateFileW(lpszPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    LARGE_INTEGER length = {};
    // The file must be non-empty and no larger than QX_MAX_PICTURE_FILE.
    bool ok = GetFileSizeEx(file, &length) && length.QuadPart > 0 && length.QuadPart <= QX_MAX_PICTURE_FILE;
    DWORD fileSize = ok ? static_cast<DWORD>(length.QuadPart) : 0;
    HGLOBAL block = ok ? GlobalAlloc(GMEM_MOVEABLE, fileSize) : nullptr;
    if (block != nullptr) {
        void* p = GlobalLock(block);
        DWORD got = 0;
        // A short read counts as a failure.
        ok = p != nullptr && ReadFile(file, p, fileSize, &got, nullptr) && got == fileSize;
        if (p != nullptr) GlobalUnlock(block);
    } else {
        ok = false;
    }
    CloseHandle(file);
    if (!ok) {
        if (block) GlobalFree(block);
        return;
    }
    IStream* stream = nullptr;
    if (CreateStreamOnHGlobal(block, TRUE, &stream) != S_OK) {
        GlobalFree(block);
        return;
    }
    IPicture* picture = nullptr;
    HRESULT hr = OleLoadPicture(stream, static_cast<LONG>(fileSize), FALSE, IID_IPicture,
                                reinterpret_cast<void**>(&picture));
    stream->Release();
    if (FAILED(hr) || picture == nullptr) return;
    // The picture deletes the handle it loaded: keep a copy of our own.
    OLE_HANDLE handle = 0;
    SHORT type = PICTYPE_UNINITIALIZED;
    HBITMAP copy = nullptr;
    // Only bitmap pictures are kept; a picture of any other type yields no copy, and the function
    // returns with empty outputs.
    if (SUCCEEDED(picture->get_Type(&type)) && type == PICTYPE_BITMAP && SUCCEEDED(picture->get_Handle(&handle)) &&
        handle != 0) {
        copy = static_cast<HBITMAP>(
            CopyImage(reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(handle)), IMAGE_BITMAP, 0, 0, 0));
    }
    picture->Release();
    if (copy == nullptr) return;
    BITMAP info = {};
    if (GetObjectW(copy, sizeof(info), &info) == 0) {
        DeleteObject(copy);
        return;
    }
    // Attach gives the copied handle to the CBitmap, which then owns it; the size comes from the
    // copy's own header.
    bitmap.Attach(copy);
    size.cx = info.bmWidth;
    size.cy = info.bmHeight;
}

namespace {

// The first of the family asked for, "MS Shell Dlg" and GDI+'s sans-serif
// family that GDI+ has; null when none. The caller deletes it.
Gdiplus::GpFontFamily* CreateTextFamily(const WCHAR* name) {
    Gdiplus::GpFontFamily* family = nullptr;
    if (name != nullptr && Gdiplus::DllExports::GdipCreateFontFamilyFromName(name, nullptr, &family) == Gdiplus::Ok)
        return family;
    family = nullptr;
    // The fixed family is tried only when it was not the one already asked for, which avoids a
    // repeated lookup.
    if ((name == nullptr || wcscmp(name, kSkinTextFamily) != 0) &&
        Gdiplus::DllExports::GdipCreateFontFamilyFromName(kSkinTextFamily, nullptr, &family) == Gdiplus::Ok)
        return family;
    family = nullptr;
    Gdiplus::GpFontFamily* generic = nullptr;
    // The generic family belongs to GDI+; a clone is ours to delete.
    if (Gdiplus::DllExports::GdipGetGenericFontFamilySansSerif(&generic) != Gdiplus::Ok ||
        Gdiplus::DllExports::GdipCloneFontFamily(generic, &family) != Gdiplus::Ok)
        return nullptr;
    return family;
}

}  // namespace

void DrawTextInFamily(HDC hdc, const WCHAR* familyName, INT style, Gdiplus::StringAlignment alignment,
                      Gdiplus::REAL fSize, const CString& strText, Gdiplus::ARGB colour, const Gdiplus::RectF& layout) {
    // A null DC or empty text draws nothing.
    if (hdc == nullptr || strText.IsEmpty()) return;
    Gdiplus::GpFontFamily* family = CreateTextFamily(familyName);
    if (family == nullptr) return;
    Gdiplus::GpGraphics* graphics = nullptr;
    Gdiplus::GpFont* font = nullptr;
    Gdiplus::GpStringFormat* format = nullptr;
    Gdiplus::GpSolidFill* brush = nullptr;
    // Each object is created only if the previous step succeeded, and drawing happens only when
    // all of them exist. A length of -1 draws up to the terminating null.
    if (Gdiplus::DllExports::GdipCreateFromHDC(hdc, &graphics) == Gdiplus::Ok &&
        Gdiplus::DllExports::GdipCreateFont(family, fSize, style, Gdiplus::UnitPoint, &font) == Gdiplus::Ok &&
        Gdiplus::DllExports::GdipCreateStringFormat(0, LANG_NEUTRAL, &format) == Gdiplus::Ok &&
        Gdiplus::DllExports::GdipSetStringFormatAlign(format, alignment) == Gdiplus::Ok &&
        Gdiplus::DllExports::GdipCreateSolidFill(colour, &brush) == Gdiplus::Ok) {
        Gdiplus::DllExports::GdipDrawString(graphics, strText.GetString(), -1, font, &layout, format, brush);
    }
    // Whatever was created is deleted, whether or not drawing happened, and the family is always
    // deleted last.
    if (brush) Gdiplus::DllExports::GdipDeleteBrush(brush);
    if (format) Gdiplus::DllExports::GdipDeleteStringFormat(format);
    if (font) Gdiplus::DllExports::GdipDeleteFont(font);
    if (graphics) Gdiplus::DllExports::GdipDeleteGraphics(graphics);
    Gdiplus::DllExports::GdipDeleteFontFamily(family);
}

void DrawTextPlus(HDC hdc, Gdiplus::StringAlignment alignment, Gdiplus::REAL fSize, CString strText,
                  Gdiplus::ARGB colour, Gdiplus::RectF layout) {
    // Draws in the skin's text family, regular style; DrawTextPlusBold below differs only in bold.
    DrawTextInFamily(hdc, kSkinTextFamily, Gdiplus::FontStyleRegular, alignment, fSize, strText, colour, layout);
}

void DrawTextPlusBold(HDC hdc, Gdiplus::StringAlignment alignment, Gdiplus::REAL fSize, CString strText,
                      Gdiplus::ARGB colour, Gdiplus::RectF layout) {
    DrawTextInFamily(hdc, kSkinTextFamily, Gdiplus::FontStyleBold, alignment, fSize, strText, colour, layout);
}

void DrawStringGdip(HDC hdc, Gdiplus::StringAlignment alignment, Gdiplus::REAL fSize, CString strText,
                    Gdiplus::ARGB colour, Gdiplus::RectF layout) {
    // Asks for Arial first, falling back as CreateTextFamily does.
    DrawTextInFamily(hdc, L"Arial", Gdiplus::FontStyleRegular, alignment, fSize, strText, colour, layout);
}
