// The pictures of every model in the stage folder's skins, read with the
// layouts that ship beside them: the page pictures are there in their size,
// load as the pages load them, and light up exactly at the rectangles the
// layout gives (the caption boxes on hover; the caption boxes and the marks
// in the pressed picture), so the layout and the pictures agree.
#include <windows.h>

#include <gtest/gtest.h>
#include <qxtest/qxtest.h>
#include <settings/devicelist.h>
#include <settings/stores.h>

#include <string>
#include <vector>

#include "picture_io.h"

#ifndef QX_TEST_STAGE_DIR
#error QX_TEST_STAGE_DIR names the stage folder
#endif

namespace {

using namespace pictures;

// Returns the stage folder with a trailing separator, so file names can be appended directly.
std::wstring StageDir() { return std::wstring(QX_TEST_STAGE_DIR) + L"\\"; }

class ModelSkinsTest : public ::testing::Test {
protected:
    // GDI+ and COM are needed for the two ways pictures are read. The global device list is
    // cleared and then loaded from the stage folder, which must hold at least three models.
    void SetUp() override {
        ASSERT_TRUE(gdiplus_.ok());
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        g_DeviceUiArray.RemoveAll();
        ASSERT_GE(LoadDeviceListFromFolder(StageDir().c_str()), 3);
    }
    // Clearing the list again keeps one test's models from leaking into the next.
    void TearDown() override {
        g_DeviceUiArray.RemoveAll();
        CoUninitialize();
    }
    // Constructed before SetUp runs and shut down after TearDown, so it covers every picture read
    // in a test.
    GdiplusSession gdiplus_;
};

std::wstring ModelFile(const tagTEVRA24G_UI_INFORMATION& l, const wchar_t* name) {
    return StageDir() + L"skins\\" + l.Name + L"\\" + name;
}

// A page picture as the pages read it: a 24-bit bitmap file through
// OleLoadPicture.
void LoadPage(const std::wstring& path, Pixels* p) {
    std::string bytes = qxtest::ReadFileBytes(path);
    // The length is checked before the header is read, so a short file fails here instead of being
    // read past its end.
    ASSERT_GE(bytes.size(), sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)) << qxtest::Narrow(path);
    BITMAPINFOHEADER bih;
    memcpy(&bih, bytes.data() + sizeof(BITMAPFILEHEADER), sizeof bih);
    // The depth is read straight from the file, because OleLoadPicture would also accept other
    // depths.
    EXPECT_EQ(24, bih.biBitCount);
    ASSERT_TRUE(LoadWithOlePicture(bytes, p));
    // Every page picture must be 621 by 220 pixels.
    EXPECT_EQ(621, p->width);
    EXPECT_EQ(220, p->height);
}

// Half-open: the right and bottom edges lie outside.
bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// The pixels of `look` that differ from `normal` lie in `rects`, and every
// rectangle has a clearly visible change.
void ExpectChangesExactlyIn(const Pixels& normal, const Pixels& look, const std::vector<RECT>& rects) {
    // Positions can be compared only when both pictures hold the same number of pixels.
    ASSERT_EQ(normal.px.size(), look.px.size());
    std::vector<int> changed(rects.size(), 0);
    int outside = 0;
    for (int y = 0; y < normal.height; ++y) {
        for (int x = 0; x < normal.width; ++x) {
            // Only differing pixels are counted, and a pixel inside overlapping rectangles counts
            // once for each.
            if (normal.at(x, y) == look.at(x, y)) continue;
            bool in = false;
            for (size_t i = 0; i < rects.size(); ++i) {
                if (Inside(rects[i], x, y)) {
                    ++changed[i];
                    in = true;
                }
            }
            // Only the first three stray pixels are reported, but outside still counts them all.
            if (!in && outside++ < 3) ADD_FAILURE() << "pixel (" << x << ", " << y << ") changes";
        }
    }
    EXPECT_EQ(0, outside);
    for (size_t i = 0; i < rects.size(); ++i) {
        const RECT& r = rects[i];
        // A fifth of the area must change. Example: a 20 by 10 rectangle of 200 pixels needs at
        // least 40 changed pixels.
        EXPECT_GE(changed[i] * 5, (r.right - r.left) * (r.bottom - r.top))
            << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ") hardly changes";
    }
}

struct PageKind {
    const char* what;
    const wchar_t *normal, *over, *down;
    bool mouse;
};

TEST_F(ModelSkinsTest, PagesLightUpAtTheLayoutsRectangles) {
    const PageKind kinds[] = {{"mouse", L"Mouse_Normal.bmp", L"Mouse_Over.bmp", L"Mouse_Down.bmp", true},
                              {"keyboard", L"Keyboard_Normal.bmp", L"Keyboard_Over.bmp", L"Keyboard_Down.bmp", false}};
    int pages = 0;
    for (INT_PTR m = 0; m < g_DeviceUiArray.GetSize(); ++m) {
        const tagTEVRA24G_UI_INFORMATION& l = g_DeviceUiArray[m];
        SCOPED_TRACE(qxtest::Narrow(l.Name));
        for (const PageKind& k : kinds) {
            SCOPED_TRACE(k.what);
            const uint32_t count = k.mouse ? l.MouseButtonCount : l.KeyCount;
            const std::wstring normalPath = ModelFile(l, k.normal);
            // A model without buttons or keys of this kind has no page, so its normal picture must
            // not exist.
            if (count == 0) {
                EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(normalPath.c_str())) << "no page, no picture";
                continue;
            }
            ++pages;
            // captions holds the caption boxes. both holds those and then the marks, because the
            // pressed picture also lights the marks.
            std::vector<RECT> captions, both;
            for (uint32_t i = 0; i < count; ++i) {
                captions.push_back(k.mouse ? l.MouseButtons[i].Pos : l.Keys[i].Pos);
                both.push_back(captions.back());
            }
            for (uint32_t i = 0; i < count; ++i) both.push_back(k.mouse ? l.MouseMarkPos[i] : l.KeyMarkPos[i]);
            Pixels normal, over, down;
            LoadPage(normalPath, &normal);
            LoadPage(ModelFile(l, k.over), &over);
            LoadPage(ModelFile(l, k.down), &down);
            // Stops when any picture failed to load, so no comparison runs on empty pixels.
            if (HasFailure()) return;
            {
                SCOPED_TRACE("hover picture");
                ExpectChangesExactlyIn(normal, over, captions);
            }
            {
                SCOPED_TRACE("pressed picture");
                ExpectChangesExactlyIn(normal, down, both);
            }
        }
    }
    // Only pages that exist are counted, over all models and both kinds.
    EXPECT_EQ(4, pages) << "two mouse pages and two keyboard pages among the sample models";
}

// Each model's banner must be a PNG of 287 by 56 pixels with more than 500 pixels that are not
// fully transparent.
TEST_F(ModelSkinsTest, EveryModelHasItsBanner) {
    for (INT_PTR m = 0; m < g_DeviceUiArray.GetSize(); ++m) {
        const tagTEVRA24G_UI_INFORMATION& l = g_DeviceUiArray[m];
        SCOPED_TRACE(qxtest::Narrow(l.Name));
        std::string bytes = qxtest::ReadFileBytes(ModelFile(l, L"Tevra_Device.png"));
        ASSERT_TRUE(IsPng(bytes));
        Pixels p;
        ASSERT_TRUE(DecodeWithGdiplus(bytes, &p));
        EXPECT_EQ(287, p.width);
        EXPECT_EQ(56, p.height);
        int shown = 0;
        // The top byte of each 0xAARRGGBB pixel is its alpha.
        for (uint32_t v : p.px) shown += (v >> 24) != 0;
        EXPECT_GT(shown, 500) << "the banner shows the model";
    }
}

}  // namespace
