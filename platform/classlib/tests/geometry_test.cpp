/*
 * Checks the geometry value types: CRect size, center and corner access, its half-open hit test
 * and empty or null rules, its arithmetic, and CPoint and CSize operators. The table tests build
 * each case's result in place and name the failing case by point or index.
 */
#include "classlib/geometry.h"

#include <gtest/gtest.h>

namespace {

TEST(CRect, SizeAndPoints) {
    CRect r(10, 20, 110, 70);
    EXPECT_EQ(100, r.Width());
    EXPECT_EQ(50, r.Height());
    EXPECT_EQ(CSize(100, 50), r.Size());
    // The center is ((10+110)/2, (20+70)/2) = (60,45).
    EXPECT_EQ(CPoint(60, 45), r.CenterPoint());
    // TopLeft returns a reference, so assigning to it moves left and top while keeping right and
    // bottom.
    r.TopLeft() = CPoint(0, 0);
    EXPECT_EQ(CRect(0, 0, 110, 70), r);
    RECT* raw = r;  // passes to Win32 as is
    EXPECT_EQ(110, raw->right);
}

TEST(CRect, HitTestTable) {
    const CRect r(0, 0, 10, 10);
    struct { POINT p; bool in; } cases[] = {
        {{0, 0}, true}, {{9, 9}, true}, {{10, 5}, false}, {{5, 10}, false}, {{-1, 5}, false},
    };
    // Right and bottom are exclusive, so (9,9) is inside while (10,5) and (5,10) are not.
    for (const auto& c : cases) EXPECT_EQ(c.in, r.PtInRect(c.p)) << c.p.x << "," << c.p.y;
    // Zero width makes the rectangle empty. Only all-zero coordinates make it null.
    EXPECT_TRUE(CRect(5, 5, 5, 9).IsRectEmpty());
    EXPECT_TRUE(CRect().IsRectNull());
    EXPECT_FALSE(CRect(1, 0, 0, 0).IsRectNull());
}

TEST(CRect, ArithmeticTable) {
    struct { CRect got; CRect expect; } cases[] = {
        {[] { CRect r(0, 0, 10, 10); r.OffsetRect(5, -5); return r; }(), CRect(5, -5, 15, 5)},
        {[] { CRect r(0, 0, 10, 10); r.InflateRect(2, 3); return r; }(), CRect(-2, -3, 12, 13)},
        {[] { CRect r(0, 0, 10, 10); r.DeflateRect(1, 2, 3, 4); return r; }(), CRect(1, 2, 7, 6)},
        {[] { CRect r(0, 0, 10, 10); r.MoveToXY(100, 200); return r; }(), CRect(100, 200, 110, 210)},
        {[] { CRect r(10, 10, 0, 0); r.NormalizeRect(); return r; }(), CRect(0, 0, 10, 10)},
        {CRect(0, 0, 10, 10) & CRect(5, 5, 20, 20), CRect(5, 5, 10, 10)},
        {CRect(0, 0, 10, 10) & CRect(20, 20, 30, 30), CRect()},
        {CRect(0, 0, 10, 10) | CRect(5, 5, 20, 20), CRect(0, 0, 20, 20)},
        {CRect(0, 0, 1, 1) + CPoint(3, 4), CRect(3, 4, 4, 5)},
        {CRect(CPoint(1, 2), CSize(3, 4)), CRect(1, 2, 4, 6)},
    };
    // For example, DeflateRect(1,2,3,4) moves the edges to left+1, top+2, right-3 and bottom-4,
    // giving (1,2,7,6). Disjoint rectangles intersect to CRect().
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) EXPECT_EQ(cases[i].expect, cases[i].got) << "case " << i;
}

TEST(CPoint, FromMessageParamIsSigned) {
    // The low word holds -5 as an unsigned WORD. CPoint must read it back signed as -5.
    CPoint p(MAKELPARAM(static_cast<WORD>(-5), 7));
    EXPECT_EQ(-5, p.x);
    EXPECT_EQ(7, p.y);
    EXPECT_EQ(CSize(2, 3), CPoint(5, 7) - CPoint(3, 4));
    EXPECT_EQ(CPoint(6, 8), CPoint(5, 7) + CSize(1, 1));
}

}  // namespace

// GoogleTest prints these when a comparison fails.
void PrintTo(const CRect& r, std::ostream* os) { *os << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}"; }
void PrintTo(const CSize& s, std::ostream* os) { *os << "{" << s.cx << "," << s.cy << "}"; }
void PrintTo(const CPoint& p, std::ostream* os) { *os << "{" << p.x << "," << p.y << "}"; }
