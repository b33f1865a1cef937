// CSize, CPoint and CRect: the Win32 SIZE, POINT and RECT with arithmetic.
// Each derives from its Win32 structure and adds no data, so a pointer to
// one can be handed to any API that takes the structure. Needs only
// <windows.h>.
#pragma once

#include <windows.h>

// Declared ahead so that CSize and CPoint can name each other in their constructors and operators.
class CPoint;
class CRect;

// cx and cy come from SIZE; operators take SIZE, so a plain Win32 SIZE mixes freely with CSize.
class CSize : public SIZE {
public:
    CSize() noexcept { cx = cy = 0; }
    CSize(int x, int y) noexcept { cx = x; cy = y; }
    // Implicit, so any SIZE converts to CSize, while a POINT must be converted explicitly to keep
    // positions and sizes apart.
    CSize(SIZE s) noexcept { cx = s.cx; cy = s.cy; }
    explicit CSize(POINT p) noexcept { cx = p.x; cy = p.y; }
    // Low word cx, high word cy (as in a message's lParam).
    explicit CSize(DWORD dw) noexcept { cx = static_cast<short>(LOWORD(dw)); cy = static_cast<short>(HIWORD(dw)); }

    bool operator==(SIZE s) const noexcept { return cx == s.cx && cy == s.cy; }
    bool operator!=(SIZE s) const noexcept { return !(*this == s); }
    CSize& operator+=(SIZE s) noexcept { cx += s.cx; cy += s.cy; return *this; }
    CSize& operator-=(SIZE s) noexcept { cx -= s.cx; cy -= s.cy; return *this; }
    void SetSize(int x, int y) noexcept { cx = x; cy = y; }
    CSize operator+(SIZE s) const noexcept { return CSize(cx + s.cx, cy + s.cy); }
    CSize operator-(SIZE s) const noexcept { return CSize(cx - s.cx, cy - s.cy); }
    // Negates both parts: CSize(3,-4) becomes CSize(-3,4).
    CSize operator-() const noexcept { return CSize(-cx, -cy); }
};

// x and y come from POINT; an offset can be added as a SIZE or as a POINT.
class CPoint : public POINT {
public:
    CPoint() noexcept { x = y = 0; }
    CPoint(int ix, int iy) noexcept { x = ix; y = iy; }
    CPoint(POINT p) noexcept { x = p.x; y = p.y; }
    explicit CPoint(SIZE s) noexcept { x = s.cx; y = s.cy; }
    // Signed low and high words (as in a mouse message's lParam).
    explicit CPoint(LPARAM lp) noexcept {
        // The cast to short keeps the sign: a low word of 0xFFFB gives x = -5, as for a point left
        // of or above the primary monitor.
        x = static_cast<short>(LOWORD(lp));
        y = static_cast<short>(HIWORD(lp));
    }

    void SetPoint(int ix, int iy) noexcept { x = ix; y = iy; }
    void Offset(int dx, int dy) noexcept { x += dx; y += dy; }
    void Offset(POINT p) noexcept { x += p.x; y += p.y; }
    void Offset(SIZE s) noexcept { x += s.cx; y += s.cy; }
    bool operator==(POINT p) const noexcept { return x == p.x && y == p.y; }
    bool operator!=(POINT p) const noexcept { return !(*this == p); }
    CPoint& operator+=(SIZE s) noexcept { x += s.cx; y += s.cy; return *this; }
    CPoint& operator-=(SIZE s) noexcept { x -= s.cx; y -= s.cy; return *this; }
    CPoint& operator+=(POINT p) noexcept { x += p.x; y += p.y; return *this; }
    CPoint& operator-=(POINT p) noexcept { x -= p.x; y -= p.y; return *this; }
    CPoint operator+(SIZE s) const noexcept { return CPoint(x + s.cx, y + s.cy); }
    CPoint operator-(SIZE s) const noexcept { return CPoint(x - s.cx, y - s.cy); }
    CPoint operator+(POINT p) const noexcept { return CPoint(x + p.x, y + p.y); }
    // Two points give the distance between them as a CSize: (10,20) - (4,5) = CSize(6,15).
    // Subtracting a SIZE instead yields a CPoint.
    CSize operator-(POINT p) const noexcept { return CSize(x - p.x, y - p.y); }
    CPoint operator-() const noexcept { return CPoint(-x, -y); }
};

// Edges come from RECT, with right and bottom lying outside the rectangle; nothing here keeps left
// <= right or top <= bottom.
class CRect : public RECT {
public:
    CRect() noexcept { left = top = right = bottom = 0; }
    CRect(int l, int t, int r, int b) noexcept { left = l; top = t; right = r; bottom = b; }
    CRect(const RECT& r) noexcept { ::CopyRect(this, &r); }
    // A null pointer yields the all-zero rectangle instead of a copy.
    CRect(LPCRECT p) noexcept { if (p) ::CopyRect(this, p); else left = top = right = bottom = 0; }
    // The size is added to the corner: point (10,20) with size (30,40) gives (10,20,40,60).
    CRect(POINT p, SIZE s) noexcept { left = p.x; top = p.y; right = p.x + s.cx; bottom = p.y + s.cy; }
    CRect(POINT tl, POINT br) noexcept { left = tl.x; top = tl.y; right = br.x; bottom = br.y; }

    // Negative when the rectangle is not normalized: (30,0,10,0) has width -20.
    int Width() const noexcept { return right - left; }
    int Height() const noexcept { return bottom - top; }
    CSize Size() const noexcept { return CSize(Width(), Height()); }
    // Reinterprets left/top (or right/bottom) as a CPoint, which the static_assert at the end
    // makes safe in size; writing through the reference moves that corner of the rectangle.
    CPoint& TopLeft() noexcept { return *reinterpret_cast<CPoint*>(&left); }
    CPoint& BottomRight() noexcept { return *reinterpret_cast<CPoint*>(&right); }
    const CPoint& TopLeft() const noexcept { return *reinterpret_cast<const CPoint*>(&left); }
    const CPoint& BottomRight() const noexcept { return *reinterpret_cast<const CPoint*>(&right); }
    // Integer division truncates toward zero: (0,0,5,5) has centre (2,2), and (-5,-5,0,0) has
    // centre (-2,-2).
    CPoint CenterPoint() const noexcept { return CPoint((left + right) / 2, (top + bottom) / 2); }

    // Lets a CRect be passed straight to any API that takes an LPRECT or LPCRECT.
    operator LPRECT() noexcept { return this; }
    operator LPCRECT() const noexcept { return this; }

    // Empty: no area (width or height not positive). Null: all zero.
    bool IsRectEmpty() const noexcept { return ::IsRectEmpty(this) != FALSE; }
    // (5,5,5,5) is empty but not null; only (0,0,0,0) is both.
    bool IsRectNull() const noexcept { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    // Left and top edges inside, right and bottom edges outside.
    bool PtInRect(POINT p) const noexcept { return ::PtInRect(this, p) != FALSE; }

    void SetRect(int l, int t, int r, int b) noexcept { left = l; top = t; right = r; bottom = b; }
    void SetRect(POINT tl, POINT br) noexcept { SetRect(tl.x, tl.y, br.x, br.y); }
    void SetRectEmpty() noexcept { left = top = right = bottom = 0; }
    void CopyRect(LPCRECT p) noexcept { ::CopyRect(this, p); }
    bool EqualRect(LPCRECT p) const noexcept { return ::EqualRect(this, p) != FALSE; }

    // Moves each side outward by the amount: (10,10,20,20) with InflateRect(2,3) becomes
    // (8,7,22,23). Negative amounts shrink the rectangle.
    void InflateRect(int x, int y) noexcept { ::InflateRect(this, x, y); }
    void InflateRect(SIZE s) noexcept { ::InflateRect(this, s.cx, s.cy); }
    // Each edge moves by its own amount, outward when positive, and the result is not normalized.
    void InflateRect(int l, int t, int r, int b) noexcept { left -= l; top -= t; right += r; bottom += b; }
    // Reads p's four fields as amounts for the four edges, not as a rectangle.
    void InflateRect(LPCRECT p) noexcept { InflateRect(p->left, p->top, p->right, p->bottom); }
    void DeflateRect(int x, int y) noexcept { ::InflateRect(this, -x, -y); }
    void DeflateRect(SIZE s) noexcept { ::InflateRect(this, -s.cx, -s.cy); }
    void DeflateRect(int l, int t, int r, int b) noexcept { left += l; top += t; right -= r; bottom -= b; }
    void DeflateRect(LPCRECT p) noexcept { DeflateRect(p->left, p->top, p->right, p->bottom); }
    void OffsetRect(int x, int y) noexcept { ::OffsetRect(this, x, y); }
    void OffsetRect(POINT p) noexcept { ::OffsetRect(this, p.x, p.y); }
    void OffsetRect(SIZE s) noexcept { ::OffsetRect(this, s.cx, s.cy); }
    // right is set from the old width before left changes, which keeps the width: (10,0,30,5) with
    // MoveToX(50) becomes (50,0,70,5).
    void MoveToX(int x) noexcept { right = x + Width(); left = x; }
    void MoveToY(int y) noexcept { bottom = y + Height(); top = y; }
    void MoveToXY(int x, int y) noexcept { MoveToX(x); MoveToY(y); }
    void MoveToXY(POINT p) noexcept { MoveToXY(p.x, p.y); }
    // Swaps reversed edges: (30,40,10,20) becomes (10,20,30,40).
    void NormalizeRect() noexcept {
        if (left > right) { LONG t = left; left = right; right = t; }
        if (top > bottom) { LONG t = top; top = bottom; bottom = t; }
    }
    // The intersection or union of two rectangles; false (and an empty
    // rectangle) when they do not meet.
    bool IntersectRect(LPCRECT a, LPCRECT b) noexcept { return ::IntersectRect(this, a, b) != FALSE; }
    // False when both inputs are empty, since the union is then empty too.
    bool UnionRect(LPCRECT a, LPCRECT b) noexcept { return ::UnionRect(this, a, b) != FALSE; }
    // a shrinks only when b covers it across a full width or height on one side; otherwise the
    // result is a copy of a.
    bool SubtractRect(LPCRECT a, LPCRECT b) noexcept { return ::SubtractRect(this, a, b) != FALSE; }

    // Copies all four edges from any RECT.
    CRect& operator=(const RECT& r) noexcept { ::CopyRect(this, &r); return *this; }
    bool operator==(const RECT& r) const noexcept { return ::EqualRect(this, &r) != FALSE; }
    bool operator!=(const RECT& r) const noexcept { return !(*this == r); }
    CRect& operator+=(POINT p) noexcept { OffsetRect(p); return *this; }
    CRect& operator+=(SIZE s) noexcept { OffsetRect(s); return *this; }
    // Subtraction negates the offset: (10,10,20,20) minus point (3,4) becomes (7,6,17,16).
    CRect& operator-=(POINT p) noexcept { OffsetRect(-p.x, -p.y); return *this; }
    CRect& operator-=(SIZE s) noexcept { OffsetRect(-s.cx, -s.cy); return *this; }
    // Intersects in place; rectangles that do not overlap leave this all zero.
    CRect& operator&=(const RECT& r) noexcept { ::IntersectRect(this, this, &r); return *this; }
    CRect& operator|=(const RECT& r) noexcept { ::UnionRect(this, this, &r); return *this; }
    CRect operator+(POINT p) const noexcept { CRect r(*this); r.OffsetRect(p); return r; }
    CRect operator-(POINT p) const noexcept { CRect r(*this); r.OffsetRect(-p.x, -p.y); return r; }
    CRect operator+(SIZE s) const noexcept { CRect r(*this); r.OffsetRect(s); return r; }
    CRect operator-(SIZE s) const noexcept { CRect r(*this); r.OffsetRect(-s.cx, -s.cy); return r; }
    // Same as &= but into a new rectangle, leaving this one untouched.
    CRect operator&(const RECT& o) const noexcept { CRect r; ::IntersectRect(&r, this, &o); return r; }
    CRect operator|(const RECT& o) const noexcept { CRect r; ::UnionRect(&r, this, &o); return r; }
};

// Guards the layout that TopLeft, BottomRight and the LPRECT conversions depend on.
static_assert(sizeof(CRect) == sizeof(RECT) && sizeof(CPoint) == sizeof(POINT) && sizeof(CSize) == sizeof(SIZE),
              "geometry classes add no data");
