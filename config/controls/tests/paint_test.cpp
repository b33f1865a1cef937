// Painting and pictures, checked by pixels read back from DIB sections: the
// picture and text helpers, each control's painter in each of its looks,
// the tray menu's items and the message box's panel; the GDI objects stay
// the same over a few hundred picture loads and item drawings.
#include <controls/controls.h>

#include <psapi.h>

#include "fixtures.h"
#include "test_resources.h"

namespace {

using ctltest::BoxOf;
using ctltest::BoxOfColour;
using ctltest::Describe;
using ctltest::PatternAt;
using qxtest::DibCanvas;

// One GDI+ session per test; SetUp stops the test if it did not start, so no GDI+ drawing or
// decoding runs without it.
class Paint : public ::testing::Test {
protected:
    CGdiplusSession gdiplus;
    void SetUp() override { ASSERT_TRUE(gdiplus.IsStarted()); }
};

// --- picture helpers -----------------------------------------------------------------

TEST_F(Paint, CutBitmapCopiesTheRectangleOneToOne) {
    // CutBitmap replaces dest with a copy of the source rectangle from (left, top) to (right,
    // bottom). With no source bitmap, an empty width or a negative height, dest must keep the
    // bitmap it already held.
    CClientDC screen(nullptr);
    CBitmap source, dest, empty;
    ctltest::PatternBitmap(source, 50, 40, 0x33);
    struct Row {
        const char* what;
        CBitmap* src;
        RECT rc;
        int width, height;  // 0: the destination keeps what it held
    };
    const Row rows[] = {
        {"the rectangle", &source, {10, 20, 40, 30}, 30, 10},
        {"no source bitmap", &empty, {0, 0, 5, 5}, 0, 0},
        {"empty width", &source, {10, 10, 10, 20}, 0, 0},
        {"negative height", &source, {10, 20, 30, 10}, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // A fresh 7 × 7 bitmap goes into dest before every row, so a bitmap that was left alone
        // shows up by its handle and its width of 7.
        ctltest::PatternBitmap(dest, 7, 7, 0x99);  // held before the cut
        HGDIOBJ before = dest.GetSafeHandle();
        CutBitmap(&screen, dest, *r.src, r.rc.left, r.rc.top, r.rc.right, r.rc.bottom);
        BITMAP info = {};
        ASSERT_TRUE(dest.GetBitmap(&info));
        if (r.width == 0) {
            EXPECT_EQ(before, dest.GetSafeHandle());
            EXPECT_EQ(7, info.bmWidth);
            continue;
        }
        // {10, 20, 40, 30} gives 40 - 10 = 30 by 30 - 20 = 10. Its first pixel must be source (10,
        // 20) and its last pixel source (39, 29), which shows a one-to-one copy with no scaling.
        EXPECT_EQ(r.width, info.bmWidth);
        EXPECT_EQ(r.height, info.bmHeight);
        DibCanvas canvas(r.width, r.height);
        CDC mem;
        mem.CreateCompatibleDC(&screen);
        // dest is selected into a memory DC only for the read-back blit, and the old bitmap is put
        // back so dest is not left selected in a DC.
        CBitmap* old = mem.SelectObject(&dest);
        BitBlt(canvas.dc(), 0, 0, r.width, r.height, mem, 0, 0, SRCCOPY);
        mem.SelectObject(old);
        EXPECT_EQ(PatternAt(10, 20, 0x33), canvas.pixel(0, 0));
        EXPECT_EQ(PatternAt(39, 29, 0x33), canvas.pixel(29, 9));
    }
}

// LoadPictureFile reports the picture's size and always deletes the bitmap already held by its
// target. For a missing, empty, non-picture or oversized file the size is 0 by 0 and the target
// holds no handle.
TEST_F(Paint, LoadPictureFileReadsPicturesAndRefusesTheRest) {
    qxtest::TempDir dir;
    std::wstring good = dir.write(L"skin.bmp", ctltest::PatternBmpFile(721, 441, 0x5A));
    std::wstring empty = dir.write(L"empty.bmp", "");
    // The literal is exactly 30 characters, so the file is plain text ending in CR LF.
    std::wstring text = dir.write(L"notes.bmp", std::string("this is not a picture at all\r\n", 30));
    std::wstring huge = dir.file(L"huge.bmp");
    {
        // A valid header in front of a file larger than any skin picture.
        std::string head = ctltest::PatternBmpFile(8, 8, 1);
        // Only an 8 × 8 header is written; moving the end of the file to QX_MAX_PICTURE_FILE + 1
        // bytes makes the file one byte over the limit without writing that data, so only the size
        // can cause the refusal.
        HANDLE h = CreateFileW(huge.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, h);
        DWORD written = 0;
        WriteFile(h, head.data(), static_cast<DWORD>(head.size()), &written, nullptr);
        LARGE_INTEGER at;
        at.QuadPart = QX_MAX_PICTURE_FILE + 1LL;
        SetFilePointerEx(h, at, nullptr, FILE_BEGIN);
        SetEndOfFile(h);
        CloseHandle(h);
    }
    struct Row {
        const char* what;
        std::wstring path;
        LONG width, height;
    };
    const Row rows[] = {
        {"a skin picture", good, 721, 441},
        {"missing", dir.file(L"absent.bmp"), 0, 0},
        {"empty", empty, 0, 0},
        {"not a picture", text, 0, 0},
        {"too large", huge, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CBitmap bitmap;
        ctltest::PatternBitmap(bitmap, 3, 3, 0);  // an older picture in it
        HGDIOBJ older = bitmap.GetSafeHandle();
        // Starting at -1, -1 shows that the size is written on failure too, not left as it was.
        SIZE size = {-1, -1};
        LoadPictureFile(r.path.c_str(), bitmap, size);
        EXPECT_EQ(r.width, size.cx);
        EXPECT_EQ(r.height, size.cy);
        BITMAP info = {};
        // GetObjectW returns 0 for a handle that no longer names a GDI object, which shows the
        // earlier bitmap was deleted and not leaked.
        EXPECT_EQ(0, GetObjectW(older, sizeof(info), &info)) << "the older picture is deleted";
        if (r.width == 0) {
            EXPECT_EQ(nullptr, bitmap.GetSafeHandle());
            continue;
        }
        ASSERT_TRUE(bitmap.GetBitmap(&info));
        EXPECT_EQ(721, info.bmWidth);
        CClientDC screen(nullptr);
        CDC mem;
        mem.CreateCompatibleDC(&screen);
        CBitmap* old = mem.SelectObject(&bitmap);
        // A pattern pixel far from the origin matching its source value shows the file was decoded
        // at full size and not scaled.
        EXPECT_EQ(PatternAt(300, 200, 0x5A), mem.GetPixel(300, 200));
        mem.SelectObject(old);
    }

    // Another reader holding the file open does not keep it from loading.
    HANDLE reader = CreateFileW(good.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // The reader already has the file open and shares read access, so the load succeeds only if
    // its own open also allows that reader.
    ASSERT_NE(INVALID_HANDLE_VALUE, reader);
    CBitmap shared;
    SIZE size = {};
    LoadPictureFile(good.c_str(), shared, size);
    CloseHandle(reader);
    EXPECT_EQ(721, size.cx);

    // A few hundred loads into one bitmap leave no GDI object behind.
    CBitmap again;
    // A first load before the count means the baseline already includes the bitmap held in again,
    // so each further load must replace it rather than add one.
    LoadPictureFile(good.c_str(), again, size);
    int before = qxtest::GdiObjectCount();
    for (int i = 0; i < 300; ++i) LoadPictureFile(good.c_str(), again, size);
    EXPECT_EQ(before, qxtest::GdiObjectCount());
    EXPECT_EQ(441, size.cy);
}

// Returns PrivateUsage from the extended counters, falling back to PagefileUsage when that field
// is 0.
SIZE_T PrivateBytes() {
    PROCESS_MEMORY_COUNTERS_EX pmc = {};
    pmc.cb = sizeof(pmc);
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&pmc), sizeof(pmc));
    return pmc.PrivateUsage ? pmc.PrivateUsage : pmc.PagefileUsage;
}

// The PNG resource decodes to 351 × 141 and the pixel at (300, 120) keeps its values: red is 300 &
// 0xFF = 44, green is 120 and blue is 0x80. LoadImageFromResource returns 1 on success and 0 for a
// null resource; in the failure case it leaves the out pointer holding the 0x1234 marker, which is
// only compared and never used.
TEST_F(Paint, ResourcePicturesDecodeAndGoWithTheirCopy) {
    HMODULE self = GetModuleHandleW(nullptr);
    HRSRC res = FindResourceW(self, MAKEINTRESOURCEW(IDB_RESTORE_HOVER), L"PNG");
    ASSERT_NE(nullptr, res);
    Gdiplus::Bitmap* picture = nullptr;
    ASSERT_EQ(1, LoadImageFromResource(self, &picture, res));
    ASSERT_NE(nullptr, picture);
    EXPECT_EQ(Gdiplus::Ok, picture->GetLastStatus());
    EXPECT_EQ(351u, picture->GetWidth());
    EXPECT_EQ(141u, picture->GetHeight());
    Gdiplus::Color c;
    ASSERT_EQ(Gdiplus::Ok, picture->GetPixel(300, 120, &c));
    EXPECT_EQ(300 & 0xFF, c.GetR());
    EXPECT_EQ(120, c.GetG());
    EXPECT_EQ(0x80, c.GetB());
    delete picture;

    EXPECT_EQ(nullptr, LoadPngResource(self, 4242));
    Gdiplus::Bitmap* untouched = reinterpret_cast<Gdiplus::Bitmap*>(0x1234);
    EXPECT_EQ(0, LoadImageFromResource(self, &untouched, nullptr));
    EXPECT_EQ(reinterpret_cast<Gdiplus::Bitmap*>(0x1234), untouched);

    // Each load makes a 50 KB copy of the resource; deleting the picture
    // frees it, so a few hundred loads do not add up.
    for (int i = 0; i < 50; ++i) delete LoadPngResource(self, IDB_RESTORE_NORMAL);
    SIZE_T before = PrivateBytes();
    for (int i = 0; i < 400; ++i) {
        Gdiplus::Bitmap* p = LoadPngResource(self, IDB_RESTORE_NORMAL);
        ASSERT_NE(nullptr, p);
        delete p;
    }
    SIZE_T after = PrivateBytes();
    EXPECT_LT(after, before + 8u * 1024 * 1024) << before << " -> " << after;
}

// DrawTextPlus places text inside the layout rectangle by horizontal alignment. The bounds check
// the box of dark pixels: Near stays at the left, Center straddles x = 100, and Far ends between
// 190 and 200. An empty string draws nothing, and the bold variant draws a wider box than the
// regular one for the same text.
TEST_F(Paint, DrawTextPlusAlignsAndDrawsNothingForNoText) {
    const RECT all = {0, 0, 200, 30};
    struct Row {
        Gdiplus::StringAlignment alignment;
        int minLeft, maxLeft, minRight, maxRight;
    };
    const Row rows[] = {
        {Gdiplus::StringAlignmentNear, 0, 8, 20, 120},
        {Gdiplus::StringAlignmentCenter, 50, 100, 100, 150},
        {Gdiplus::StringAlignmentFar, 80, 185, 190, 200},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.alignment));
        DibCanvas canvas(200, 30, RGB(255, 255, 255));
        DrawTextPlus(canvas.dc(), r.alignment, 10.0f, CString(L"Wheel"), 0xFF000000, Gdiplus::RectF(0, 0, 200, 30));
        RECT box = BoxOf(canvas, all, ctltest::Darkish);
        EXPECT_GE(box.left, r.minLeft) << Describe(box);
        EXPECT_LE(box.left, r.maxLeft) << Describe(box);
        EXPECT_GE(box.right, r.minRight) << Describe(box);
        EXPECT_LE(box.right, r.maxRight) << Describe(box);
        EXPECT_LT(box.top, 12) << Describe(box);  // at the top of the layout
    }
    DibCanvas blank(200, 30, RGB(255, 255, 255));
    DrawTextPlus(blank.dc(), Gdiplus::StringAlignmentNear, 10.0f, CString(), 0xFF000000, Gdiplus::RectF(0, 0, 200, 30));
    // 200 × 30 = 6000 pixels, all of which must still be white.
    EXPECT_EQ(200 * 30, blank.count(all, RGB(255, 255, 255)));

    DibCanvas regular(200, 30, RGB(255, 255, 255)), bold(200, 30, RGB(255, 255, 255));
    DrawTextPlus(regular.dc(), Gdiplus::StringAlignmentNear, 10.0f, CString(L"Wheel"), 0xFF000000,
                 Gdiplus::RectF(0, 0, 200, 30));
    DrawTextPlusBold(bold.dc(), Gdiplus::StringAlignmentNear, 10.0f, CString(L"Wheel"), 0xFF000000,
                     Gdiplus::RectF(0, 0, 200, 30));
    // Bold runs wider than regular.
    RECT rb = BoxOf(bold, all, ctltest::Darkish), rr = BoxOf(regular, all, ctltest::Darkish);
    EXPECT_GT(rb.right - rb.left, rr.right - rr.left) << Describe(rb) << " / " << Describe(rr);
}

// --- buttons ---------------------------------------------------------------------------

TEST_F(Paint, BitmapButtonDrawsItsPictureAndCaption) {
    // PaintBitmapBtn draws the picture at its own size from the origin, then the caption in the
    // given colour at size 14. Angle 1 draws it across, 2 and 3 upright, and the last argument
    // aligns it to the left. Without a picture the caption goes over whatever the DC already
    // shows.
    const RECT client = {0, 0, 80, 56};
    Gdiplus::Bitmap* picture = ctltest::PatternPicture(80, 56, 0x44);
    const COLORREF caption = RGB(0x53, 0x61, 0x67);
    struct Row {
        const char* what;
        Gdiplus::Bitmap* picture;
        const wchar_t* text;
        int angle;
        BOOL left;
    };
    const Row rows[] = {
        {"picture only", picture, L"", 1, FALSE},
        {"no picture, caption over what is there", nullptr, L"OK", 1, FALSE},
        {"centred caption", picture, L"OK", 1, FALSE},
        {"left caption", picture, L"OK", 1, TRUE},
        {"caption at 90 degrees", picture, L"Cancel", 2, FALSE},
        {"caption at 270 degrees", picture, L"Cancel", 3, FALSE},
    };
    // This holds the left edge of the last centred caption; the check after the loop, that it is
    // past x = 20, shows centring did not fall back to left alignment.
    int centredLeft = -1;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        DibCanvas canvas(80, 56, RGB(1, 2, 3));
        PaintBitmapBtn(canvas.dc(), client, r.picture, CString(r.text), caption, 14, r.angle, r.left);
        RECT text = BoxOfColour(canvas, client, caption);
        // The corners and (2, 28) match the pattern at the same coordinates, so the picture was
        // drawn at the origin unscaled.
        if (r.picture) {
            // Corners are never under the caption: the picture, unscaled.
            EXPECT_EQ(PatternAt(0, 0, 0x44), canvas.pixel(0, 0));
            EXPECT_EQ(PatternAt(79, 55, 0x44), canvas.pixel(79, 55));
            EXPECT_EQ(PatternAt(2, 28, 0x44), canvas.pixel(2, 28));
        } else {
            EXPECT_EQ(RGB(1, 2, 3), canvas.pixel(0, 0));
        }
        if (*r.text == L'\0') {
            EXPECT_TRUE(IsRectEmpty(&text));
            continue;
        }
        ASSERT_FALSE(IsRectEmpty(&text));
        EXPECT_GE(text.left, 3);
        if (r.angle == 2 || r.angle == 3) {
            // Standing upright and whole inside the button.
            EXPECT_GT(text.bottom - text.top, text.right - text.left) << Describe(text);
            EXPECT_GT(text.top, 0) << Describe(text);
            EXPECT_LT(text.bottom, 56) << Describe(text);
            // Both across and upright captions centre on the span from x 3 to 80, giving a middle
            // of (3 + 80) / 2 = 41 within 2 pixels.
            EXPECT_NEAR((3 + 80) / 2, (text.left + text.right) / 2, 2) << Describe(text);
        } else if (r.left) {
            EXPECT_LE(text.left, 5) << Describe(text);
        } else {
            centredLeft = text.left;
            int middle = (text.left + text.right) / 2;
            EXPECT_NEAR((3 + 80) / 2, middle, 2) << Describe(text);
            EXPECT_NEAR(28, (text.top + text.bottom) / 2, 2) << Describe(text);
        }
    }
    EXPECT_GT(centredLeft, 20);
    delete picture;
}

// PaintStateBitmapBtn draws the state bitmap and then the caption. Pressed moves the caption down
// one pixel. Boxed centres it in the box from 8 to width - 5. A long caption is drawn whole when
// not pressed, but cut with an ellipsis to fit between 9 and width - 4 when pressed.
TEST_F(Paint, StateButtonsComposeTheirCaptionOffScreen) {
    const RECT client = {0, 0, 90, 22};
    CBitmap state;
    ctltest::PatternBitmap(state, 90, 22, 0x21);
    const COLORREF colour = RGB(0xEC, 0x1B, 0x23);
    auto paint = [&](const wchar_t* text, bool pressed, StateCaptionLayout layout, DibCanvas& canvas) {
        PaintStateBitmapBtn(canvas.dc(), client, state, CString(text), colour, pressed, layout);
        return BoxOfColour(canvas, client, colour);
    };
    {
        DibCanvas canvas(90, 22);
        // Empty text: no caption pixels, and the state bitmap is copied pixel for pixel, down to
        // the bottom-right corner (89, 21).
        RECT box = paint(L"", false, StateCaptionLayout::Centred, canvas);
        EXPECT_TRUE(IsRectEmpty(&box));
        EXPECT_EQ(PatternAt(45, 11, 0x21), canvas.pixel(45, 11));
        EXPECT_EQ(PatternAt(89, 21, 0x21), canvas.pixel(89, 21));
    }
    DibCanvas normal(90, 22), pressed(90, 22), boxed(90, 22), longNormal(90, 22), longPressed(90, 22);
    RECT n = paint(L"Back", false, StateCaptionLayout::Centred, normal);
    RECT p = paint(L"Back", true, StateCaptionLayout::Centred, pressed);
    RECT b = paint(L"Back", false, StateCaptionLayout::Boxed, boxed);
    ASSERT_FALSE(IsRectEmpty(&n));
    EXPECT_EQ(n.top + 1, p.top) << Describe(n) << " / " << Describe(p);
    EXPECT_NEAR(45, (n.left + n.right) / 2, 2) << Describe(n);
    // The box (8, y, width - 5) centres on 46.5 instead of 45.
    EXPECT_NEAR(46, (b.left + b.right) / 2, 2) << Describe(b);
    EXPECT_EQ(PatternAt(1, 1, 0x21), normal.pixel(1, 1));
    // A long caption: normal is drawn whole past the edges, pressed ends in
    // an ellipsis inside (9 .. width - 4).
    RECT ln = paint(L"Mute microphone now", false, StateCaptionLayout::Centred, longNormal);
    RECT lp = paint(L"Mute microphone now", true, StateCaptionLayout::Centred, longPressed);
    EXPECT_LT(ln.left, 2) << Describe(ln);
    EXPECT_GE(lp.left, 9) << Describe(lp);
    // 90 - 4 = 86 is the right edge of the pressed caption's space.
    EXPECT_LE(lp.right, 86) << Describe(lp);

    // No state bitmap: the caption over what the DC shows.
    DibCanvas bare(90, 22, RGB(7, 7, 7));
    // A null state bitmap leaves the background (7, 7, 7) alone and still draws the caption, shown
    // by more than 10 pixels in its colour.
    PaintStateBitmapBtn(bare.dc(), client, nullptr, CString(L"Back"), colour, false, StateCaptionLayout::Centred);
    EXPECT_EQ(RGB(7, 7, 7), bare.pixel(0, 0));
    EXPECT_GT(bare.count(client, colour), 10);
}

// --- list rows -------------------------------------------------------------------------

TEST_F(Paint, ListRowsFillIndentAndPicture) {
    // PaintListRow fills the row according to the RowLook and then draws the text at the given
    // indent and any picture. Pixel (150, 1) shows the fill. Selected uses the fill colour, a
    // deselect uses the list's brush or COLOR_WINDOW when there is none, and a whole-row draw
    // leaves the erased background (200, 100, 50).
    const RECT row = {0, 0, 160, 20};
    Gdiplus::Bitmap* step = ctltest::PatternPicture(16, 16, 0xAB);
    HFONT font = CreateFontW(14, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, DEFAULT_QUALITY, FF_SWISS,
                             L"MS Shell Dlg");
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    const COLORREF text = RGB(0x38, 0x45, 0x59), fill = RGB(0x14, 0x14, 0x14);
    struct Row {
        const char* what;
        UINT state, action;
        HBRUSH brush;
        int indent;
        Gdiplus::Image* picture;
        COLORREF background;  // pixel (150, 1)
    };
    const Row rows[] = {
        {"selected", ODS_SELECTED, ODA_SELECT, black, 5, nullptr, fill},
        {"deselected on the list's brush", 0, ODA_SELECT, black, 26, step, RGB(0, 0, 0)},
        {"deselected without a brush", 0, ODA_SELECT, nullptr, 26, nullptr, GetSysColor(COLOR_WINDOW)},
        {"drawn over the erased list", 0, ODA_DRAWENTIRE, black, 5, nullptr, RGB(200, 100, 50)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        DibCanvas canvas(160, 20, RGB(200, 100, 50));
        listex::RowLook look = listex::Look(0, r.state, r.action);
        PaintListRow(canvas.dc(), row, look, fill, r.brush, text, CString(L"Key A down"), r.indent, r.picture, 16, 16,
                     font);
        EXPECT_EQ(r.background, canvas.pixel(150, 1));
        RECT box = BoxOfColour(canvas, row, text);
        ASSERT_FALSE(IsRectEmpty(&box));
        EXPECT_GE(box.left, r.indent);
        EXPECT_LE(box.left, r.indent + 2) << Describe(box);
        // The 16 × 16 picture is drawn unscaled with its corner at (5, 1), so pattern (0, 0) lands
        // on (5, 1) and pattern (15, 15) on (20, 16).
        if (r.picture) {
            EXPECT_EQ(PatternAt(0, 0, 0xAB), canvas.pixel(5, 1));
            EXPECT_EQ(PatternAt(15, 15, 0xAB), canvas.pixel(20, 16));
        }
    }
    // The font and picture belong to the test and are released here, after all rows have been
    // drawn with them.
    DeleteObject(font);
    delete step;
}

// --- tray menu items ------------------------------------------------------------------

TEST_F(Paint, TrayMenuItemsInBothStates) {
    // xpmenu::DrawItem loads the item's bitmap or icon from self by id and draws it with the
    // strip, frame, fill and text. The test bitmaps are solid colours, so each pixel shows which
    // picture landed where.
    HINSTANCE self = GetModuleHandleW(nullptr);
    const RECT R = {0, 0, 120, 22};
    auto item = [](int normal, int hot, int kind, int offset, const wchar_t* text) {
        return tagXPMENUITEM{normal, hot, kind, offset, CString(text)};
    };
    {
        // Unselected: the 25 gradient columns, the background from 25 on,
        // black text right of the strip.
        DibCanvas canvas(120, 22);
        xpmenu::DrawItem(canvas.dc(), self, item(0, 0, 1, 0, L"Device"), R, false);
        // Bottom row 21 is used because no picture or text reaches it in this item, so each of
        // columns 0 to 24 shows only its gradient entry.
        for (int i = 0; i < 25; ++i) EXPECT_EQ(xpmenu::kGradient[i], canvas.pixel(i, 21)) << i;
        EXPECT_EQ(xpmenu::kBackground, canvas.pixel(25, 21));
        EXPECT_EQ(xpmenu::kBackground, canvas.pixel(119, 0));
        RECT text = BoxOfColour(canvas, R, RGB(0, 0, 0));
        EXPECT_GE(text.left, 33) << Describe(text);
    }
    {
        // Selected: a blue frame, the cream fill inside, the hot bitmap one
        // pixel up and left.
        DibCanvas canvas(120, 22);
        xpmenu::DrawItem(canvas.dc(), self, item(IDB_TEST_ITEM_NORMAL, IDB_TEST_ITEM_HOT, 1, 0x303, L"Settings"), R,
                         true);
        EXPECT_EQ(xpmenu::kFrame, canvas.pixel(0, 0));
        EXPECT_EQ(xpmenu::kFrame, canvas.pixel(119, 21));
        EXPECT_EQ(xpmenu::kFrame, canvas.pixel(60, 21));
        EXPECT_EQ(xpmenu::kSelectedFill, canvas.pixel(1, 1));
        EXPECT_EQ(xpmenu::kSelectedFill, canvas.pixel(118, 20));
        // With offset 0x303, the hot bitmap lies from (2, 2) to (17, 17), one pixel up and left of
        // the unselected (3, 3) to (18, 18); (18, 18) is fill again.
        EXPECT_EQ(RGB(0x44, 0x55, 0x66), canvas.pixel(2, 2));
        EXPECT_EQ(RGB(0x44, 0x55, 0x66), canvas.pixel(17, 17));
        EXPECT_EQ(xpmenu::kSelectedFill, canvas.pixel(18, 18));
    }
    {
        DibCanvas canvas(120, 22);
        xpmenu::DrawItem(canvas.dc(), self, item(IDB_TEST_ITEM_NORMAL, IDB_TEST_ITEM_HOT, 1, 0x303, L"Settings"), R,
                         false);
        EXPECT_EQ(RGB(0x11, 0x22, 0x33), canvas.pixel(3, 3));
        EXPECT_EQ(RGB(0x11, 0x22, 0x33), canvas.pixel(18, 18));
        EXPECT_EQ(xpmenu::kGradient[2], canvas.pixel(2, 2));
    }
    {
        // The banner looks the same selected or not.
        const RECT B = {0, 0, 120, 25};
        DibCanvas plain(120, 25), hot(120, 25);
        xpmenu::DrawItem(plain.dc(), self, item(IDB_TEST_BANNER, 0, 2, 0, L""), B, false);
        xpmenu::DrawItem(hot.dc(), self, item(IDB_TEST_BANNER, 0, 2, 0, L""), B, true);
        for (POINT p : {POINT{0, 0}, POINT{60, 12}, POINT{119, 24}}) {
            // Banner pixels follow the test resource's pattern, red 2x and green 10y, which shows
            // the banner is drawn at the item's origin unscaled, whether selected or not.
            EXPECT_EQ(RGB((p.x * 2) & 0xFF, (p.y * 10) & 0xFF, 0x40), plain.pixel(p.x, p.y));
            EXPECT_EQ(plain.pixel(p.x, p.y), hot.pixel(p.x, p.y));
        }
    }
    {
        // The current device's mark, moved by (2, 2) inside the strip.
        DibCanvas canvas(120, 22);
        xpmenu::DrawItem(canvas.dc(), self, item(IDB_TEST_CURRENT, IDB_TEST_CURRENT, 1, 0x202, L"Model"), R, false);
        // With offset 0x202 the mark covers columns 2 to 22 down to row 21; columns 1 and 23 still
        // show the gradient around it.
        EXPECT_EQ(RGB(200, 0, 0), canvas.pixel(2, 2));
        EXPECT_EQ(RGB(200, 200, 190), canvas.pixel(22, 21));
        EXPECT_EQ(xpmenu::kGradient[23], canvas.pixel(23, 21));
        EXPECT_EQ(xpmenu::kGradient[1], canvas.pixel(1, 2));
    }
    {
        // Icons: 16 x 16 at the strip shrunk by 3; selected, the hot one a
        // pixel up and left.
        DibCanvas plain(120, 22), hot(120, 22);
        xpmenu::DrawItem(plain.dc(), self, item(IDI_TEST_NORMAL, IDI_TEST_HOT, 0, 0, L"Exit"), R, false);
        xpmenu::DrawItem(hot.dc(), self, item(IDI_TEST_NORMAL, IDI_TEST_HOT, 0, 0, L"Exit"), R, true);
        // The normal icon covers (3, 3) to (18, 18) and the hot icon (2, 2) to (17, 17), with the
        // gradient or the selected fill outside them.
        EXPECT_EQ(RGB(0xC0, 0x10, 0x10), plain.pixel(3, 3));
        EXPECT_EQ(RGB(0xC0, 0x10, 0x10), plain.pixel(18, 18));
        EXPECT_EQ(xpmenu::kGradient[2], plain.pixel(2, 2));
        EXPECT_EQ(RGB(0x10, 0xC0, 0x10), hot.pixel(2, 2));
        EXPECT_EQ(RGB(0x10, 0xC0, 0x10), hot.pixel(17, 17));
        EXPECT_EQ(xpmenu::kSelectedFill, hot.pixel(18, 18));
    }
    {
        // A text wider than the item ends in an ellipsis at its right edge.
        DibCanvas canvas(160, 22, RGB(255, 255, 255));
        xpmenu::DrawItem(canvas.dc(), self,
                         item(0, 0, 1, 0, L"A very long device name that does not fit"), R, false);
        RECT text = BoxOfColour(canvas, RECT{0, 0, 160, 22}, RGB(0, 0, 0));
        EXPECT_LE(text.right, 120) << Describe(text);
        EXPECT_GE(text.right, 105) << Describe(text);
    }
    // Drawing loads and frees every bitmap, icon and font.
    DibCanvas canvas(120, 22);
    // One draw before the baseline, so the count starts steady. Then 300 rounds of an icon item
    // and a bitmap item, alternating between selected and not, must leave the GDI object count
    // unchanged.
    xpmenu::DrawItem(canvas.dc(), self, item(IDI_TEST_NORMAL, IDI_TEST_HOT, 0, 0, L"Exit"), R, false);
    int before = qxtest::GdiObjectCount();
    for (int i = 0; i < 300; ++i) {
        xpmenu::DrawItem(canvas.dc(), self, item(IDI_TEST_NORMAL, IDI_TEST_HOT, 0, 0, L"Exit"), R, i % 2 == 0);
        xpmenu::DrawItem(canvas.dc(), self, item(IDB_TEST_ITEM_NORMAL, IDB_TEST_ITEM_HOT, 1, 0x303, L"Set"), R,
                         i % 2 == 1);
    }
    EXPECT_EQ(before, qxtest::GdiObjectCount());
}

// --- message box panel ----------------------------------------------------------------

TEST_F(Paint, MessageBoxPanelPictureTitleAndText) {
    // PanelSize takes the picture's size, 351 × 141 for this resource. PaintPanel draws the
    // picture, then the title and message in their areas. Text pixels are found by blue, because
    // the pattern seeded with 0x10 keeps blue at that value.
    Gdiplus::Bitmap* normal = LoadPngResource(GetModuleHandleW(nullptr), IDB_RESTORE_NORMAL);
    ASSERT_NE(nullptr, normal);
    const SIZE panel = restorebox::PanelSize(normal);
    ASSERT_EQ(351, panel.cx);
    ASSERT_EQ(141, panel.cy);
    auto textish = [](COLORREF c) {
        // The text colour (0x53, 0x5C, 0x6B) blended into the pattern
        // changes blue away from the picture's 0x10.
        return GetBValue(c) > 0x20 && GetBValue(c) < 0x80;
    };
    const RECT title = {10, 7, 154, 27}, message = {85, 60, 335, 148};
    {
        DibCanvas canvas(351, 141);
        restorebox::PaintPanel(canvas.dc(), panel, normal, CString(L"Tips"), CString(L"Restore the defaults?"));
        EXPECT_EQ(PatternAt(5, 5, 0x10), canvas.pixel(5, 5));
        EXPECT_EQ(PatternAt(340, 135, 0x10), canvas.pixel(340, 135));
        // More than 20 text pixels in the title area and more than 40 in the message area. The box
        // of all text pixels starts no earlier than (10, 7), the title's corner.
        EXPECT_GT(canvas.countIf(title, textish), 20);
        EXPECT_GT(canvas.countIf(message, textish), 40);
        RECT box = BoxOf(canvas, RECT{0, 0, 351, 141}, textish);
        EXPECT_GE(box.left, 10) << Describe(box);
        EXPECT_GE(box.top, 7) << Describe(box);
    }
    {
        // No message: only the title on the panel.
        DibCanvas canvas(351, 141);
        // An empty message leaves the message area with no text pixels, and the title is still
        // drawn.
        restorebox::PaintPanel(canvas.dc(), panel, normal, CString(L"Tips"), CString());
        EXPECT_EQ(0, canvas.countIf(message, textish));
        EXPECT_GT(canvas.countIf(title, textish), 20);
    }
    {
        // Without the picture the plain panel colour.
        DibCanvas canvas(351, 141);
        // A null picture paints the panel in kPlainPanel, sampled at (300, 130).
        restorebox::PaintPanel(canvas.dc(), restorebox::PanelSize(nullptr), nullptr, CString(L"Tips"), CString());
        EXPECT_EQ(restorebox::kPlainPanel, canvas.pixel(300, 130));
    }
    delete normal;
}

// --- dialog base -------------------------------------------------------------------------

class CProbeDialog : public CDialog, public CPublicData {
public:
    // Each override adds its name to log, so the order of the calls made through the table can be
    // read back.
    void InitData() override { log += "init "; }
    void UpdateHover() override { log += "hover "; }
    std::string log;
};

// Overrides neither function, so calls through CPublicData reach its own bodies.
class CPlainProbe : public CDialog, public CPublicData {};

// Calls the first two slots of the CPublicData table directly and expects InitData, then
// UpdateHover. When __i386__ is defined, the slot type is declared __thiscall, the convention for
// member functions there.
TEST(DialogBase, TwoSlotsInOrderWithEmptyBases) {
    CProbeDialog dlg;
    CPublicData* base = &dlg;
    // The interface's table: InitData first, UpdateHover second.
    typedef void(
#if defined(__i386__)
        __thiscall
#endif
            * Slot)(CPublicData*);
    // Reads the table pointer from the first word of the CPublicData subobject; the static_assert
    // below checks that this word is all the interface holds.
    Slot* table = *reinterpret_cast<Slot**>(base);
    table[0](base);
    table[1](base);
    EXPECT_EQ("init hover ", dlg.log);
    static_assert(sizeof(CPublicData) == sizeof(void*), "no data beyond the table");
    CPlainProbe plain;
    // The base bodies run on an object that overrides nothing; they must return without touching
    // any state.
    static_cast<CPublicData&>(plain).InitData();  // the empty bodies
    static_cast<CPublicData&>(plain).UpdateHover();
}

}  // namespace
