// Picture and text helpers of the skinned windows: whole-window pictures
// from the program's "PNG" resources (GDI+ bitmaps), device pictures from
// the skin folder (GDI bitmaps), rectangles cut out of them, and text drawn
// with GDI+. GDI+ must be running (the application object starts it).
#pragma once

#include <windows.h>

#include <classlib/classlib.h>
#include <classlib/gdiplus.h>

// Largest picture file LoadPictureFile reads; a skin picture is about 1 MB.
#define QX_MAX_PICTURE_FILE (32u * 1024u * 1024u)

// Loads the resource (found beforehand by the caller with FindResourceW)
// as a GDI+ bitmap into *ppPicture, which the caller deletes. The bitmap
// reads from a stream over a private copy of the resource bytes that is
// freed together with the bitmap. Returns 1 when the resource was loaded
// (*ppPicture is then the new bitmap, or null when it could not be
// allocated; a picture GDI+ cannot decode is a bitmap whose status is an
// error), 0 when it could not be loaded (*ppPicture untouched).
int LoadImageFromResource(HMODULE hModule, Gdiplus::Bitmap** ppPicture, HRSRC hResource);

// Finds the "PNG" resource nID of hModule and loads it as above; null when
// there is no such resource or it does not load.
Gdiplus::Bitmap* LoadPngResource(HMODULE hModule, UINT nID);

// A copy of the rectangle (x, y, width, height) of a GDI+ picture, which the
// caller deletes; null for no picture, an empty rectangle, one not wholly
// inside the picture, or a copy that fails.
Gdiplus::Bitmap* ClonePictureArea(Gdiplus::Bitmap* source, int x, int y, int width, int height);

// Replaces the destination's bitmap by a copy of the rectangle (right and
// bottom exclusive) of the source, as a bitmap compatible with pRefDC.
// Does nothing when the source holds no bitmap or the rectangle is empty.
void CutBitmap(CDC* pRefDC, CBitmap& dst, CBitmap& src, int left, int top, int right, int bottom);
// The same for count pairs (dsts[i] from srcs[i]) at one rectangle, with one
// pair of memory DCs for them all.
void CutBitmaps(CDC* pRefDC, CBitmap* const* dsts, CBitmap* const* srcs, int count, int left, int top, int right,
                int bottom);

// Reads a picture file (BMP, JPEG, GIF ...) into the bitmap, replacing the
// one it held, and reports its size. A file that is missing, empty, larger
// than QX_MAX_PICTURE_FILE or no picture leaves the bitmap empty and the
// size 0 x 0. The file is opened for reading with read sharing.
void LoadPictureFile(LPCWSTR lpszPath, CBitmap& bitmap, SIZE& size);

// The family of the skinned windows' GDI+ texts.
constexpr const WCHAR* kSkinTextFamily = L"MS Shell Dlg";

// Draws the text into the layout rectangle with GDI+ in the font family
// named (or, where that family is missing, "MS Shell Dlg", then GDI+'s
// sans-serif family) at fSize points in the GDI+ font style, in the ARGB
// colour, aligned horizontally as given (near, centre, far) and at the top.
// Draws nothing for an empty text or when no font or brush can be made.
void DrawTextInFamily(HDC hdc, const WCHAR* family, INT style, Gdiplus::StringAlignment alignment,
                      Gdiplus::REAL fSize, const CString& strText, Gdiplus::ARGB colour, const Gdiplus::RectF& layout);
// DrawTextInFamily in "MS Shell Dlg", regular or bold.
void DrawTextPlus(HDC hdc, Gdiplus::StringAlignment alignment, Gdiplus::REAL fSize, CString strText,
                  Gdiplus::ARGB colour, Gdiplus::RectF layout);
void DrawTextPlusBold(HDC hdc, Gdiplus::StringAlignment alignment, Gdiplus::REAL fSize, CString strText,
                      Gdiplus::ARGB colour, Gdiplus::RectF layout);
// DrawTextInFamily in "Arial", regular (the key-combination dialog's texts).
void DrawStringGdip(HDC hdc, Gdiplus::StringAlignment alignment, Gdiplus::REAL fSize, CString strText,
                    Gdiplus::ARGB colour, Gdiplus::RectF layout);
