// Device contexts and GDI objects: thin owners of GDI handles.
//
// A CGdiObject (CBitmap, CFont, CBrush, CPen) deletes the handle it holds
// when it is destroyed; Detach hands the handle back without deleting it.
// A CDC made by CreateCompatibleDC is deleted with the object; CPaintDC and
// CClientDC end painting / release the DC. FromHandle returns a temporary
// wrapper (see wnd.h) that never deletes the handle.
#pragma once

#include <windows.h>

#include "classlib/cstring.h"
#include "classlib/geometry.h"
#include "classlib/wnd.h"

// Copying is deleted because each copy would delete the same handle when it is destroyed.
// m_hObject holds at most one handle, and Attach, Detach and DeleteObject are the only ways it
// changes.
class CGdiObject : public CObject {
    DECLARE_DYNAMIC(CGdiObject)
public:
    CGdiObject() noexcept = default;
    ~CGdiObject() override { DeleteObject(); }
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    HGDIOBJ m_hObject = nullptr;
    operator HGDIOBJ() const noexcept { return GetSafeHandle(); }
    // Reads the pointer through ClasslibOpaque so that the test of the object's own pointer for
    // null is kept. A null CGdiObject* yields a null handle, so callers can write
    // pObj->GetSafeHandle() without checking pObj first.
    HGDIOBJ GetSafeHandle() const noexcept {
        const CGdiObject* self = ClasslibOpaque(this);
        return self ? self->m_hObject : nullptr;
    }
    static CGdiObject* FromHandle(HGDIOBJ hObject);

    // Takes over a handle (the previous one is deleted first).
    BOOL Attach(HGDIOBJ hObject);
    // Clears m_hObject before returning, so the destructor's DeleteObject finds nothing to delete;
    // from then on the caller owns the handle.
    HGDIOBJ Detach() noexcept {
        HGDIOBJ h = m_hObject;
        m_hObject = nullptr;
        return h;
    }
    BOOL DeleteObject();
    // Fills lpObject with up to nCount bytes describing the handle (a BITMAP, a LOGFONTW ...) and
    // returns the number of bytes written, or 0 on failure.
    int GetObject(int nCount, LPVOID lpObject) const { return ::GetObjectW(m_hObject, nCount, lpObject); }
    BOOL CreateStockObject(int nIndex);
};

class CBitmap : public CGdiObject {
    DECLARE_DYNAMIC(CBitmap)
public:
    static CBitmap* FromHandle(HBITMAP hBitmap);
    // Goes through GetSafeHandle, so a null CBitmap* converts to a null HBITMAP; the same holds
    // for the HFONT, HBRUSH and HPEN conversions below.
    operator HBITMAP() const noexcept { return static_cast<HBITMAP>(GetSafeHandle()); }

    BOOL LoadBitmap(UINT nIDResource);
    BOOL LoadBitmap(LPCWSTR lpszResourceName);
    BOOL CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits);
    BOOL CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight);
    int GetBitmap(BITMAP* pBitMap) const { return GetObject(sizeof(BITMAP), pBitMap); }
    CSize GetBitmapDimension() const;
};

class CFont : public CGdiObject {
    DECLARE_DYNAMIC(CFont)
public:
    static CFont* FromHandle(HFONT hFont);
    operator HFONT() const noexcept { return static_cast<HFONT>(GetSafeHandle()); }

    BOOL CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                    BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                    BYTE nQuality, BYTE nPitchAndFamily, LPCWSTR lpszFacename);
    BOOL CreateFontIndirect(const LOGFONTW* lpLogFont);
    // nPointSize in tenths of a point, for the screen (or pDC).
    BOOL CreatePointFont(int nPointSize, LPCWSTR lpszFaceName, CDC* pDC = nullptr);
    int GetLogFont(LOGFONTW* pLogFont) const { return GetObject(sizeof(LOGFONTW), pLogFont); }
};

class CBrush : public CGdiObject {
    DECLARE_DYNAMIC(CBrush)
public:
    CBrush() noexcept = default;
    // The result of the creation is dropped; test GetSafeHandle for null to learn whether a brush
    // was made.
    explicit CBrush(COLORREF crColor) { CreateSolidBrush(crColor); }
    static CBrush* FromHandle(HBRUSH hBrush);
    operator HBRUSH() const noexcept { return static_cast<HBRUSH>(GetSafeHandle()); }

    // Each Create* hands the new handle to Attach, which deletes the handle held before; a failed
    // creation passes null to Attach.
    BOOL CreateSolidBrush(COLORREF crColor) { return Attach(::CreateSolidBrush(crColor)); }
    BOOL CreateSysColorBrush(int nIndex) { return Attach(::GetSysColorBrush(nIndex)); }
    // pBitmap must point to an object; *pBitmap converts to its HBITMAP through operator HBITMAP.
    BOOL CreatePatternBrush(CBitmap* pBitmap) { return Attach(::CreatePatternBrush(*pBitmap)); }
};

class CPen : public CGdiObject {
    DECLARE_DYNAMIC(CPen)
public:
    CPen() noexcept = default;
    // As with CBrush(COLORREF), a failed CreatePen is not reported; the handle stays null.
    CPen(int nPenStyle, int nWidth, COLORREF crColor) { CreatePen(nPenStyle, nWidth, crColor); }
    static CPen* FromHandle(HPEN hPen);
    operator HPEN() const noexcept { return static_cast<HPEN>(GetSafeHandle()); }

    BOOL CreatePen(int nPenStyle, int nWidth, COLORREF crColor) { return Attach(::CreatePen(nPenStyle, nWidth, crColor)); }
};

// Copying is deleted so that two objects never end (delete or release) the same DC. m_hDC is the
// DC that every drawing call here is made on.
class CDC : public CObject {
    DECLARE_DYNAMIC(CDC)
public:
    CDC() noexcept = default;
    // Deletes a DC that this object created or was given with Attach.
    ~CDC() override;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    HDC m_hDC = nullptr;
    HDC m_hAttribDC = nullptr;
    operator HDC() const noexcept { return GetSafeHdc(); }
    // Same null-tolerant idiom as GetSafeHandle: a null CDC* gives a null HDC, which BitBlt and
    // StretchBlt rely on for their source argument.
    HDC GetSafeHdc() const noexcept {
        const CDC* self = ClasslibOpaque(this);
        return self ? self->m_hDC : nullptr;
    }
    static CDC* FromHandle(HDC hDC);

    BOOL Attach(HDC hDC);
    HDC Detach();
    BOOL DeleteDC();
    BOOL CreateCompatibleDC(CDC* pDC);
    // Returns a level to hand to RestoreDC; a negative level given to RestoreDC counts back from
    // the most recent save (-1 restores the last SaveDC).
    int SaveDC() { return ::SaveDC(m_hDC); }
    BOOL RestoreDC(int nSavedDC) { return ::RestoreDC(m_hDC, nSavedDC); }
    int GetDeviceCaps(int nIndex) const { return ::GetDeviceCaps(m_hDC, nIndex); }

    // SelectObject returns the object that was selected before (a temporary
    // wrapper), to be selected back.
    CGdiObject* SelectObject(CGdiObject* pObject);
    CBitmap* SelectObject(CBitmap* pBitmap);
    CFont* SelectObject(CFont* pFont);
    CBrush* SelectObject(CBrush* pBrush);
    CPen* SelectObject(CPen* pPen);
    // The raw overload returns the previous HGDIOBJ itself, with no temporary wrapper, which suits
    // code that keeps handles rather than objects.
    HGDIOBJ SelectObject(HGDIOBJ hObject) { return ::SelectObject(m_hDC, hObject); }
    CGdiObject* SelectStockObject(int nIndex);

    int SetBkMode(int nBkMode) { return ::SetBkMode(m_hDC, nBkMode); }
    int GetBkMode() const { return ::GetBkMode(m_hDC); }
    COLORREF SetTextColor(COLORREF crColor) { return ::SetTextColor(m_hDC, crColor); }
    COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
    COLORREF SetBkColor(COLORREF crColor) { return ::SetBkColor(m_hDC, crColor); }
    COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
    int SetStretchBltMode(int nStretchMode) { return ::SetStretchBltMode(m_hDC, nStretchMode); }
    UINT SetTextAlign(UINT nFlags) { return ::SetTextAlign(m_hDC, nFlags); }
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
    COLORREF SetPixel(int x, int y, COLORREF crColor) { return ::SetPixel(m_hDC, x, y, crColor); }

    // The source goes through GetSafeHdc, so pSrcDC may be null for raster operations that use no
    // source (PATCOPY, BLACKNESS, WHITENESS).
    BOOL BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop) {
        return ::BitBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC->GetSafeHdc(), xSrc, ySrc, dwRop);
    }
    BOOL StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                    int nSrcHeight, DWORD dwRop) {
        return ::StretchBlt(m_hDC, x, y, nWidth, nHeight, pSrcDC->GetSafeHdc(), xSrc, ySrc, nSrcWidth, nSrcHeight,
                            dwRop);
    }
    void FillSolidRect(LPCRECT lpRect, COLORREF clr);
    void FillSolidRect(int x, int y, int cx, int cy, COLORREF clr);
    // *pBrush converts to HBRUSH, so pBrush must point to an object; FrameRect draws a border one
    // logical unit wide.
    void FillRect(LPCRECT lpRect, CBrush* pBrush) { ::FillRect(m_hDC, lpRect, *pBrush); }
    void FrameRect(LPCRECT lpRect, CBrush* pBrush) { ::FrameRect(m_hDC, lpRect, *pBrush); }
    void Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight);
    BOOL Rectangle(int x1, int y1, int x2, int y2) { return ::Rectangle(m_hDC, x1, y1, x2, y2); }
    // Passes the rectangle's edges as corners; the outline is drawn with the selected pen and the
    // inside filled with the selected brush.
    BOOL Rectangle(LPCRECT lpRect) { return Rectangle(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom); }
    CPoint MoveTo(int x, int y);
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    BOOL DrawIcon(int x, int y, HICON hIcon) { return ::DrawIcon(m_hDC, x, y, hIcon); }
    BOOL DrawFocusRect(LPCRECT lpRect) { return ::DrawFocusRect(m_hDC, lpRect); }

    // nCount of -1 means lpszString ends at its terminator; with DT_CALCRECT, lpRect is updated to
    // the needed size and nothing is drawn.
    int DrawText(LPCWSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat) {
        return ::DrawTextW(m_hDC, lpszString, nCount, lpRect, nFormat);
    }
    // Passes the string's length explicitly, so the text is not scanned for its end.
    int DrawText(const CString& str, LPRECT lpRect, UINT nFormat) {
        return ::DrawTextW(m_hDC, str.GetString(), str.GetLength(), lpRect, nFormat);
    }
    BOOL TextOut(int x, int y, LPCWSTR lpszString, int nCount) { return ::TextOutW(m_hDC, x, y, lpszString, nCount); }
    BOOL TextOut(int x, int y, const CString& str) { return TextOut(x, y, str.GetString(), str.GetLength()); }
    CSize GetTextExtent(LPCWSTR lpszString, int nCount) const;
    CSize GetTextExtent(const CString& str) const { return GetTextExtent(str.GetString(), str.GetLength()); }
    BOOL GetTextMetrics(LPTEXTMETRICW lpMetrics) const { return ::GetTextMetricsW(m_hDC, lpMetrics); }

protected:
    // The destructor decides from this flag whether to delete or release m_hDC; a DC taken from
    // FromHandle is never ended.
    bool m_bOwnsDC = false;  // delete (or release) the DC with the object
};

// BeginPaint/EndPaint for the lifetime of the object.
class CPaintDC : public CDC {
    DECLARE_DYNAMIC(CPaintDC)
public:
    explicit CPaintDC(CWnd* pWnd);
    ~CPaintDC() override;

    // Filled by BeginPaint in the constructor; rcPaint is the area to repaint, and the object
    // hands it back through EndPaint in the destructor.
    PAINTSTRUCT m_ps;

protected:
    // The window that the destructor passes to EndPaint.
    HWND m_hWnd;
};

// GetDC/ReleaseDC of a window's client area.
class CClientDC : public CDC {
    DECLARE_DYNAMIC(CClientDC)
public:
    explicit CClientDC(CWnd* pWnd);
    ~CClientDC() override;

protected:
    // The window that the destructor passes to ReleaseDC.
    HWND m_hWnd;
};

// GetWindowDC/ReleaseDC of a whole window.
class CWindowDC : public CDC {
    DECLARE_DYNAMIC(CWindowDC)
public:
    explicit CWindowDC(CWnd* pWnd);
    ~CWindowDC() override;

protected:
    // The window whose whole-window DC the destructor releases.
    HWND m_hWnd;
};
