// The painting of the key-combination, macro and program-choice dialogs
// into memory bitmaps, with the program's own pictures: each text lands in
// its place and nowhere else, the combination in the field, the tip above
// it without touching it, the program's file name centred in its field on
// one line and cut at its edge, and a plain panel where a picture is missing.
#include <dialogs/DlgAutoStart.h>
#include <dialogs/DlgCombo.h>
#include <dialogs/DlgMacro.h>

#include <controls/picture.h>
#include <resource.h>

#include <gtest/gtest.h>
#include <qxtest/qxtest.h>

#include <functional>
#include <memory>

namespace {

// Bounding rectangle and count of the pixels that differ between two paintings. The rectangle
// starts inverted so that the first pixel found sets all four edges.
struct Box {
    RECT r = {LONG_MAX, LONG_MAX, LONG_MIN, LONG_MIN};
    int count = 0;
    bool empty() const { return count == 0; }
    int width() const { return r.right - r.left; }
    int height() const { return r.bottom - r.top; }
};

// The pixels in which two paintings differ.
Box Difference(int w, int h, const std::function<void(HDC)>& a, const std::function<void(HDC)>& b) {
    // Two canvases of the same size, one for each painting, so the comparison is pixel by pixel.
    qxtest::DibCanvas ca(w, h), cb(w, h);
    a(ca.dc());
    b(cb.dc());
    // GDI may batch drawing calls, so they are flushed before the pixels are read.
    GdiFlush();
    Box box;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (ca.pixel(x, y) != cb.pixel(x, y)) {
                // Right and bottom are exclusive. For example, a single differing pixel at 3,7
                // gives 3,7-4,8, which is 1 by 1.
                ++box.count;
                box.r.left = std::min<LONG>(box.r.left, x);
                box.r.top = std::min<LONG>(box.r.top, y);
                box.r.right = std::max<LONG>(box.r.right, x + 1);
                box.r.bottom = std::max<LONG>(box.r.bottom, y + 1);
            }
    return box;
}

// An empty box has inverted edges and so passes this test, which is why callers first assert the
// box is not empty.
bool Inside(const Box& b, const RECT& r) {
    return b.r.left >= r.left && b.r.top >= r.top && b.r.right <= r.right && b.r.bottom <= r.bottom;
}

// Renders a box as "left,top-right,bottom (n px)" for failure messages.
std::string Describe(const Box& b) {
    return std::to_string(b.r.left) + "," + std::to_string(b.r.top) + "-" + std::to_string(b.r.right) + "," +
           std::to_string(b.r.bottom) + " (" + std::to_string(b.count) + " px)";
}

class Painting : public ::testing::Test {
protected:
    // The pictures come from the test program's own resources. A failed ASSERT here stops the test
    // before its body runs.
    void SetUp() override {
        ASSERT_TRUE(gdiplus.IsStarted());
        HMODULE self = GetModuleHandleW(nullptr);
        combo.reset(LoadPngResource(self, IDB_COMBO_NORMAL));
        autostart.reset(LoadPngResource(self, IDB_AUTOSTART_NORMAL));
        macro.reset(LoadPngResource(self, IDB_MACRO_NORMAL));
        ASSERT_TRUE(combo && autostart && macro);
    }
    // The bitmaps are freed here, while the GDI+ session member still exists.
    void TearDown() override {
        combo.reset();
        autostart.reset();
        macro.reset();
    }
    CGdiplusSession gdiplus;
    std::unique_ptr<Gdiplus::Bitmap> combo, autostart, macro;
};

// The panel sizes are the dialogs' own constants, so canvases match what the dialogs paint.
const SIZE kCombo = {combo::kWidth, combo::kHeight};
const SIZE kAuto = {autostart::kWidth, autostart::kHeight};
const SIZE kMacro = {macrodlg::kWidth, macrodlg::kHeight};

TEST_F(Painting, TheCombinationIsDrawnInBlackInsideItsField) {
    auto paint = [&](const wchar_t* text) {
        return [&, text](HDC dc) { combo::PaintPanel(dc, kCombo, combo.get(), L"Key combination", L"Tip", text); };
    };
    // The title and tip stay fixed and only the combination changes, so the difference is the
    // combination's own pixels.
    Box b = Difference(kCombo.cx, kCombo.cy, paint(L""), paint(L"Ctrl+Alt+Shift+Win+F12+F11"));
    ASSERT_FALSE(b.empty());
    EXPECT_TRUE(Inside(b, combo::kTextBand)) << Describe(b);
    EXPECT_LE(b.height(), 14) << Describe(b);  // one line
    // Black on the light field: the darkest pixels are the text's.
    qxtest::DibCanvas canvas(kCombo.cx, kCombo.cy);
    combo::PaintPanel(canvas.dc(), kCombo, combo.get(), L"", L"", L"Ctrl+C");
    // A pixel counts as dark when each channel is below 70. More than 15 such pixels in the band
    // shows the text is drawn dark.
    int dark = canvas.countIf(combo::kTextBand, [](COLORREF c) {
        return GetRValue(c) < 70 && GetGValue(c) < 70 && GetBValue(c) < 70;
    });
    EXPECT_GT(dark, 15);
}

TEST_F(Painting, TheTipTakesTwoLinesAboveTheFieldAndTheTitleItsBand) {
    auto paint = [&](const wchar_t* title, const wchar_t* tip) {
        return [&, title, tip](HDC dc) { combo::PaintPanel(dc, kCombo, combo.get(), title, tip, L""); };
    };
    const wchar_t* tip = L"Press the keys of the combination (at most two keys and modifiers).";
    // An empty tip is compared with a long tip, so the box covers only the tip's pixels.
    Box t = Difference(kCombo.cx, kCombo.cy, paint(L"", L""), paint(L"", tip));
    ASSERT_FALSE(t.empty());
    EXPECT_GE(t.r.top, 30) << Describe(t);
    // The tip must end strictly above the field's top edge.
    EXPECT_LT(t.r.bottom, combo::kTextBand.top) << Describe(t);  // never on the field
    EXPECT_LE(t.r.right, kCombo.cx - 10) << Describe(t);
    EXPECT_GT(t.height(), 16) << Describe(t);  // it wraps onto a second line
    // The title is measured against an empty title in the same way, with the tip empty in both
    // paintings.
    Box title = Difference(kCombo.cx, kCombo.cy, paint(L"", L""), paint(L"Key combination", L""));
    ASSERT_FALSE(title.empty());
    EXPECT_LE(title.r.bottom, 28) << Describe(title);
    EXPECT_GE(title.r.left, 10) << Describe(title);
}

TEST_F(Painting, TheFileNameIsCentredInItsFieldOnOneLine) {
    auto paint = [&](const wchar_t* name) {
        return [&, name](HDC dc) { autostart::PaintPanel(dc, kAuto, autostart.get(), L"Run program", L"", name); };
    };
    Box b = Difference(kAuto.cx, kAuto.cy, paint(L""), paint(L"run.exe"));
    ASSERT_FALSE(b.empty());
    const RECT& f = autostart::kFieldRect;
    EXPECT_TRUE(Inside(b, f)) << Describe(b);
    // The left and right margins may differ by at most 3 px. For example, a field from 100 to 300
    // with text from 180 to 222 gives margins of 80 and 78, a difference of 2.
    EXPECT_LE(std::abs((b.r.left - f.left) - (f.right - b.r.right)), 3) << Describe(b);
    EXPECT_LE(std::abs((b.r.top - f.top) - (f.bottom - b.r.bottom)), 4) << Describe(b);
    // A name longer than the field is cut at its edge: still one line.
    Box longName = Difference(kAuto.cx, kAuto.cy, paint(L""),
                              paint(L"A very long program name that cannot fit into the field at all.exe"));
    EXPECT_TRUE(Inside(longName, f)) << Describe(longName);
    // The text fills all but 12 px of the field's width, so a long name runs to the edge rather
    // than being shortened.
    EXPECT_GT(longName.width(), f.right - f.left - 12) << Describe(longName);
    EXPECT_LE(longName.height(), 16) << Describe(longName);
}

TEST_F(Painting, TheMacroEditorsTitlesSitAboveTheirLists) {
    auto paint = [&](const wchar_t* a, const wchar_t* b, const wchar_t* c) {
        return [&, a, b, c](HDC dc) { macrodlg::PaintPanel(dc, kMacro, macro.get(), a, b, c); };
    };
    // Only the second argument changes, so the difference is the macro list's title. That title
    // must start at or right of the list and end at or above its top.
    Box list = Difference(kMacro.cx, kMacro.cy, paint(L"", L"", L""), paint(L"", L"Macros", L""));
    ASSERT_FALSE(list.empty());
    EXPECT_GE(list.r.left, macrodlg::kMacroListRect.left) << Describe(list);
    EXPECT_LE(list.r.bottom, macrodlg::kMacroListRect.top) << Describe(list);
    Box steps = Difference(kMacro.cx, kMacro.cy, paint(L"", L"", L""), paint(L"", L"", L"Steps"));
    ASSERT_FALSE(steps.empty());
    EXPECT_GE(steps.r.left, macrodlg::kStepListRect.left) << Describe(steps);
    EXPECT_LE(steps.r.bottom, macrodlg::kStepListRect.top) << Describe(steps);
    Box title = Difference(kMacro.cx, kMacro.cy, paint(L"", L"", L""), paint(L"Macro editor", L"", L""));
    ASSERT_FALSE(title.empty());
    EXPECT_LE(title.r.bottom, 26) << Describe(title);
}

TEST_F(Painting, AMissingPictureLeavesAPlainPanel) {
    // The colour every pixel must have when no picture is given.
    const COLORREF plain = RGB(0x26, 0x2A, 0x33);
    qxtest::DibCanvas a(kCombo.cx, kCombo.cy), b(kAuto.cx, kAuto.cy), c(kMacro.cx, kMacro.cy);
    combo::PaintPanel(a.dc(), kCombo, nullptr, L"", L"", L"");
    autostart::PaintPanel(b.dc(), kAuto, nullptr, L"", L"", L"");
    macrodlg::PaintPanel(c.dc(), kMacro, nullptr, L"", L"", L"");
    GdiFlush();
    // A count equal to the whole area means every pixel is the plain colour. Texts are empty, so
    // nothing is drawn over it.
    EXPECT_EQ(a.count({0, 0, kCombo.cx, kCombo.cy}, plain), kCombo.cx * kCombo.cy);
    EXPECT_EQ(a.pixel(5, 5), plain);
    EXPECT_EQ(b.count({0, 0, kAuto.cx, kAuto.cy}, plain), kAuto.cx * kAuto.cy);
    EXPECT_EQ(c.count({0, 0, kMacro.cx, kMacro.cy}, plain), kMacro.cx * kMacro.cy);
    // With the picture, the picture's own pixels.
    qxtest::DibCanvas d(kCombo.cx, kCombo.cy);
    combo::PaintPanel(d.dc(), kCombo, combo.get(), L"", L"", L"");
    GdiFlush();
    Gdiplus::Color px;
    // The bitmap's pixel at 60,80 is compared with the painted pixel there on red, green and blue
    // only. Alpha is ignored.
    combo->GetPixel(60, 80, &px);
    EXPECT_EQ(d.pixel(60, 80), RGB(px.GetR(), px.GetG(), px.GetB()));
}

}  // namespace
