// GDI+ for the class library's users: Wine's (or Windows') gdiplus.dll
// through MinGW-w64's C++ wrappers, a session object that starts and stops
// it, and the look-up of an image encoder.
//
// The program's application object starts GDI+ once before its first
// window and shuts it down after the last one; tools and tests that have no
// application object hold a CGdiplusSession for as long as they draw.
// Objects made with the wrappers (Gdiplus::Bitmap ...) are allocated with
// GDI+'s own allocator and must be deleted before the session ends.
#pragma once

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

class CGdiplusSession {
public:
    CGdiplusSession();
    ~CGdiplusSession();
    CGdiplusSession(const CGdiplusSession&) = delete;
    CGdiplusSession& operator=(const CGdiplusSession&) = delete;

    // TRUE when GdiplusStartup succeeded.
    BOOL IsStarted() const noexcept { return m_token != 0; }
    ULONG_PTR GetToken() const noexcept { return m_token; }

private:
    ULONG_PTR m_token = 0;
};

// The class id of the installed encoder for a MIME type such as
// L"image/png" or L"image/bmp"; FALSE (and *pClsid untouched) when GDI+ has
// none.
BOOL AfxGetImageEncoderClsid(LPCWSTR lpszMimeType, CLSID* pClsid);
