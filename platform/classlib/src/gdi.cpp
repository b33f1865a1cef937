// Device contexts and GDI objects.
#include <windows.h>

#include <cwchar>

#include "classlib/classlib.h"
#include "internal.h"

using namespace classlib_internal;

IMPLEMENT_DYNAMIC(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CDC, CObject)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CClientDC, CDC)
IMPLEMENT_DYNAMIC(CWindowDC, CDC)

namespace {

// Shared by the typed FromHandle functions: null gives null, and any other handle gives the
// per-type temporary wrapper. That wrapper's handle is taken out again before AfxDeleteTempMaps
// frees it.
template <class T, class H>
T* TempGdi(H h) {
    if (h == nullptr) return nullptr;
    return TempFromHandle<T, H>(
        h, [](T* p, H handle) { p->m_hObject = handle; }, [](T* p) { p->Detach(); });
}

}  // namespace

// --- GDI objects --------------------------------------------------------------

CGdiObject* CGdiObject::FromHandle(HGDIOBJ h) { return TempGdi<CGdiObject, HGDIOBJ>(h); }
// Each class has its own key, so the same handle asked for through CGdiObject and through CBitmap
// yields two different wrappers. The pointers are valid only until the temporary maps are cleared.
CBitmap* CBitmap::FromHandle(HBITMAP h) { return TempGdi<CBitmap, HBITMAP>(h); }
CFont* CFont::FromHandle(HFONT h) { return TempGdi<CFont, HFONT>(h); }
CBrush* CBrush::FromHandle(HBRUSH h) { return TempGdi<CBrush, HBRUSH>(h); }
CPen* CPen::FromHandle(HPEN h) { return TempGdi<CPen, HPEN>(h); }

// Null is refused and keeps the current object. A different handle already held is deleted first,
// so a Create or Load call on a loaded object replaces and frees the old one.
BOOL CGdiObject::Attach(HGDIOBJ hObject) {
    if (hObject == nullptr) return FALSE;
    if (m_hObject != nullptr && m_hObject != hObject) ::DeleteObject(m_hObject);
    m_hObject = hObject;
    return TRUE;
}

BOOL CGdiObject::DeleteObject() {
    if (m_hObject == nullptr) return FALSE;
    // Detach empties the member before the handle is deleted; FALSE means nothing was held.
    return ::DeleteObject(Detach());
}

BOOL CGdiObject::CreateStockObject(int nIndex) { return Attach(::GetStockObject(nIndex)); }

BOOL CBitmap::LoadBitmap(UINT nIDResource) { return LoadBitmap(MAKEINTRESOURCEW(nIDResource)); }

BOOL CBitmap::LoadBitmap(LPCWSTR lpszResourceName) {
    HBITMAP h = ::LoadBitmapW(AfxGetResourceHandle(), lpszResourceName);
    // Falls back to the instance module when the resource module lacks the bitmap.
    if (h == nullptr && AfxGetResourceHandle() != AfxGetInstanceHandle())
        h = ::LoadBitmapW(AfxGetInstanceHandle(), lpszResourceName);
    return Attach(h);
}

BOOL CBitmap::CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits) {
    return Attach(::CreateBitmap(nWidth, nHeight, nPlanes, nBitcount, lpBits));
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight) {
    return Attach(::CreateCompatibleBitmap(pDC->GetSafeHdc(), nWidth, nHeight));
}

CSize CBitmap::GetBitmapDimension() const {
    // GetBitmapDimensionEx reports the size set by SetBitmapDimensionEx, not the pixel size, and
    // stays 0,0 if none was set.
    SIZE s = {0, 0};
    ::GetBitmapDimensionEx(static_cast<HBITMAP>(m_hObject), &s);
    return s;
}

BOOL CFont::CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                       BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                       BYTE nQuality, BYTE nPitchAndFamily, LPCWSTR lpszFacename) {
    return Attach(::CreateFontW(nHeight, nWidth, nEscapement, nOrientation, nWeight, bItalic, bUnderline, cStrikeOut,
                                nCharSet, nOutPrecision, nClipPrecision, nQuality, nPitchAndFamily, lpszFacename));
}

BOOL CFont::CreateFontIndirect(const LOGFONTW* lpLogFont) { return Attach(::CreateFontIndirectW(lpLogFont)); }

BOOL CFont::CreatePointFont(int nPointSize, LPCWSTR lpszFaceName, CDC* pDC) {
    LOGFONTW lf = {};
    lf.lfCharSet = DEFAULT_CHARSET;
    // Face names longer than LF_FACESIZE - 1 characters are cut.
    if (lpszFaceName) lstrcpynW(lf.lfFaceName, lpszFaceName, LF_FACESIZE);
    HDC hdc = pDC ? pDC->m_hDC : ::GetDC(nullptr);
    // The size is in tenths of a point. For example, 120 at 96 pixels per inch gives -MulDiv(120,
    // 96, 720) = -16; the negative height asks for character height rather than cell height.
    lf.lfHeight = -MulDiv(nPointSize, ::GetDeviceCaps(hdc, LOGPIXELSY), 720);
    // The screen DC is borrowed only when no DC was given, and it is released here.
    if (!pDC) ::ReleaseDC(nullptr, hdc);
    return CreateFontIndirect(&lf);
}

// --- device contexts ----------------------------------------------------------

CDC::~CDC() {
    // Only DCs taken on through Attach or CreateCompatibleDC are deleted; temporary wrappers and
    // the paint, client and window wrappers are not.
    if (m_hDC != nullptr && m_bOwnsDC) ::DeleteDC(m_hDC);
}

CDC* CDC::FromHandle(HDC hDC) {
    if (hDC == nullptr) return nullptr;
    // The temporary wrapper sets both handles but not ownership, and its clear step detaches
    // before deletion.
    return TempFromHandle<CDC, HDC>(
        hDC, [](CDC* p, HDC h) { p->m_hDC = p->m_hAttribDC = h; }, [](CDC* p) { p->Detach(); });
}

BOOL CDC::Attach(HDC hDC) {
    if (hDC == nullptr) return FALSE;
    // Attach takes ownership, so the handle goes to DeleteDC when the object is destroyed.
    if (m_hDC != nullptr && m_bOwnsDC && m_hDC != hDC) ::DeleteDC(m_hDC);
    m_hDC = m_hAttribDC = hDC;
    m_bOwnsDC = true;
    return TRUE;
}

HDC CDC::Detach() {
    HDC h = m_hDC;
    m_hDC = m_hAttribDC = nullptr;
    m_bOwnsDC = false;
    return h;
}

BOOL CDC::DeleteDC() {
    if (m_hDC == nullptr) return FALSE;
    bool owns = m_bOwnsDC;
    HDC h = Detach();
    // A DC that is not owned is still let go of, but it is not deleted, and FALSE is returned.
    return owns ? ::DeleteDC(h) : FALSE;
}

BOOL CDC::CreateCompatibleDC(CDC* pDC) { return Attach(::CreateCompatibleDC(pDC->GetSafeHdc())); }

CGdiObject* CDC::SelectObject(CGdiObject* pObject) {
    HGDIOBJ old = ::SelectObject(m_hDC, pObject->GetSafeHandle());
    // The previous object comes back as a temporary wrapper. Selecting it again restores the DC,
    // and it must not be kept past the next cleanup of the temporary maps.
    return old ? CGdiObject::FromHandle(old) : nullptr;
}

CBitmap* CDC::SelectObject(CBitmap* pBitmap) {
    HGDIOBJ old = ::SelectObject(m_hDC, pBitmap->GetSafeHandle());
    return old ? CBitmap::FromHandle(static_cast<HBITMAP>(old)) : nullptr;
}

CFont* CDC::SelectObject(CFont* pFont) {
    HGDIOBJ old = ::SelectObject(m_hDC, pFont->GetSafeHandle());
    return old ? CFont::FromHandle(static_cast<HFONT>(old)) : nullptr;
}

CBrush* CDC::SelectObject(CBrush* pBrush) {
    HGDIOBJ old = ::SelectObject(m_hDC, pBrush->GetSafeHandle());
    return old ? CBrush::FromHandle(static_cast<HBRUSH>(old)) : nullptr;
}

CPen* CDC::SelectObject(CPen* pPen) {
    HGDIOBJ old = ::SelectObject(m_hDC, pPen->GetSafeHandle());
    return old ? CPen::FromHandle(static_cast<HPEN>(old)) : nullptr;
}

CGdiObject* CDC::SelectStockObject(int nIndex) {
    HGDIOBJ old = ::SelectObject(m_hDC, ::GetStockObject(nIndex));
    return old ? CGdiObject::FromHandle(old) : nullptr;
}

void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr) {
    // ExtTextOutW with ETO_OPAQUE and no text fills the rectangle with the background colour,
    // which is then restored.
    COLORREF old = ::SetBkColor(m_hDC, clr);
    ::ExtTextOutW(m_hDC, 0, 0, ETO_OPAQUE, lpRect, nullptr, 0, nullptr);
    ::SetBkColor(m_hDC, old);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr) {
    // Example: (10, 20, 30, 5) gives the rectangle from 10,20 to 40,25, with the right and bottom
    // edges exclusive.
    RECT r = {x, y, x + cx, y + cy};
    FillSolidRect(&r, clr);
}

void CDC::Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight) {
    int x = lpRect->left, y = lpRect->top, cx = lpRect->right - x, cy = lpRect->bottom - y;
    FillSolidRect(x, y, cx - 1, 1, clrTopLeft);
    FillSolidRect(x, y, 1, cy - 1, clrTopLeft);
    FillSolidRect(x + cx, y, -1, cy, clrBottomRight);
    FillSolidRect(x, y + cy, cx, -1, clrBottomRight);
}

CPoint CDC::MoveTo(int x, int y) {
    // The previous current position is returned.
    POINT p = {0, 0};
    ::MoveToEx(m_hDC, x, y, &p);
    return p;
}

CSize CDC::GetTextExtent(LPCWSTR lpszString, int nCount) const {
    SIZE s = {0, 0};
    if (lpszString != nullptr) {
        // A negative count measures the whole string; a null string gives 0,0.
        if (nCount < 0) nCount = static_cast<int>(wcslen(lpszString));
        ::GetTextExtentPoint32W(m_hDC, lpszString, nCount, &s);
    }
    return s;
}

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd->GetSafeHwnd()) {
    HDC h = ::BeginPaint(m_hWnd, &m_ps);
    // BeginPaint's DC is not owned, so it never reaches DeleteDC.
    m_hDC = m_hAttribDC = h;
}

CPaintDC::~CPaintDC() {
    ::EndPaint(m_hWnd, &m_ps);
    // Detaching after EndPaint leaves ~CDC, which runs next, with nothing to delete.
    Detach();
}

CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd->GetSafeHwnd()) { m_hDC = m_hAttribDC = ::GetDC(m_hWnd); }

CClientDC::~CClientDC() {
    // Released to the window it came from, then detached for the same reason as in ~CPaintDC.
    if (m_hDC) ::ReleaseDC(m_hWnd, m_hDC);
    Detach();
}

CWindowDC::CWindowDC(CWnd* pWnd) : m_hWnd(pWnd->GetSafeHwnd()) { m_hDC = m_hAttribDC = ::GetWindowDC(m_hWnd); }

CWindowDC::~CWindowDC() {
    if (m_hDC) ::ReleaseDC(m_hWnd, m_hDC);
    Detach();
}
