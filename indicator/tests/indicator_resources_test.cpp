// The shipped GlimraApp.exe's resources: the three lock icons with their 15
// images each, the program's icon and its manifest.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "lock_icons.h"
#include "qxtest/qxtest.h"

namespace {

#pragma pack(push, 2)
// One image entry of an RT_GROUP_ICON resource. Under pack(2) it is 14 bytes, with dwBytesInRes at
// offset 8 and no tail padding, which the size check below relies on. nId names the RT_ICON
// resource that holds the image.
struct GroupIconEntry {
    BYTE bWidth, bHeight, bColorCount, bReserved;
    WORD wPlanes, wBitCount;
    DWORD dwBytesInRes;
    WORD nId;
};
// The 6-byte group header. idType 1 marks icons, and idCount entries follow it directly.
struct GroupIconHeader {
    WORD idReserved, idType, idCount;
};
#pragma pack(pop)

// Width of an icon's image (its colour bitmap, else its mask); -1 when the
// icon cannot be looked into.
int IconWidth(HICON icon) {
    // GetIconInfo hands back its own copies of the bitmaps, which are deleted here. The mask is
    // measured only when a monochrome icon has no colour bitmap; its width equals the image's.
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) return -1;
    BITMAP bm{};
    GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bm, &bm);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    return bm.bmWidth;
}

class Resources : public ::testing::Test {
protected:
    void SetUp() override {
        // As a data file the exe is mapped only for its resources, so none of its code runs.
        module_ = LoadLibraryExW((std::wstring(QX_TEST_DIST_DIR) + L"\\GlimraApp.exe").c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module_, nullptr);
    }
    void TearDown() override {
        if (module_) FreeLibrary(module_);
    }
    // Gives the resource's bytes and size, or {nullptr, 0} when the id is absent. The pointer
    // stays valid only while module_ is loaded.
    std::pair<const BYTE*, DWORD> Resource(LPCWSTR type, UINT id) const {
        HRSRC r = FindResourceW(module_, MAKEINTRESOURCEW(id), type);
        if (!r) return {nullptr, 0};
        HGLOBAL g = LoadResource(module_, r);
        return {static_cast<const BYTE*>(LockResource(g)), SizeofResource(module_, r)};
    }
    HMODULE module_ = nullptr;
};

TEST_F(Resources, EachLockIconHoldsTheFifteenImages) {
    // 4 sizes times 3 depths gives 12 images, and the 1-bit images at 16, 32 and 48 add 3 more,
    // for 15.
    std::set<std::pair<int, int>> want;  // size, bits
    for (int size : {16, 24, 32, 48})
        for (int bits : {4, 8, 32}) want.insert({size, bits});
    for (int size : {16, 32, 48}) want.insert({size, 1});
    ASSERT_EQ(want.size(), 15u);

    for (UINT id : {131u, 30u, 133u}) {
        SCOPED_TRACE(id);
        auto [data, size] = Resource(RT_GROUP_ICON, id);
        ASSERT_NE(data, nullptr);
        ASSERT_GE(size, sizeof(GroupIconHeader));
        auto hdr = reinterpret_cast<const GroupIconHeader*>(data);
        ASSERT_EQ(hdr->idType, 1);
        // The group must be exactly the header plus its entries, with nothing after them. For
        // example, 15 entries give 6 + 15 × 14 = 216 bytes.
        ASSERT_EQ(size, sizeof(GroupIconHeader) + hdr->idCount * sizeof(GroupIconEntry));
        auto entries = reinterpret_cast<const GroupIconEntry*>(hdr + 1);
        std::set<std::pair<int, int>> got;
        for (WORD n = 0; n < hdr->idCount; ++n) {
            got.insert({entries[n].bWidth, entries[n].wBitCount});
            EXPECT_EQ(entries[n].bWidth, entries[n].bHeight);
            // Every image is there and is a DIB of the size it claims.
            auto [img, imgSize] = Resource(RT_ICON, entries[n].nId);
            ASSERT_NE(img, nullptr);
            EXPECT_EQ(imgSize, entries[n].dwBytesInRes);
            auto bih = reinterpret_cast<const BITMAPINFOHEADER*>(img);
            EXPECT_EQ(bih->biWidth, entries[n].bWidth);
            // An icon DIB stacks the colour image and the AND mask, so its header height is twice
            // the width.
            EXPECT_EQ(bih->biHeight, 2 * entries[n].bWidth);
            EXPECT_EQ(bih->biBitCount, entries[n].wBitCount);
        }
        EXPECT_EQ(got, want);
    }
}

TEST_F(Resources, IconsLoadAtEveryStandardSize) {
    for (UINT id : {131u, 30u, 133u}) {
        for (int size : {16, 24, 32, 48}) {
            // With flags 0, LoadImageW picks the group's closest image and scales it if needed.
            // The width check then confirms that the requested size came back.
            HICON icon = static_cast<HICON>(LoadImageW(module_, MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, 0));
            ASSERT_NE(icon, nullptr) << id << " at " << size;
            EXPECT_EQ(IconWidth(icon), size);
            DestroyIcon(icon);
        }
    }
}

// Each lock icon draws as a red tile with a white sign over whatever lies
// beneath it: the corners show the background, and the three signs differ.
TEST_F(Resources, IconsDrawAsARedTileWithAWhiteSign) {
    const COLORREF background = RGB(0, 160, 0);
    for (int size : {16, 32, 48}) {
        std::vector<std::vector<bool>> signs;
        for (UINT id : {131u, 30u, 133u}) {
            SCOPED_TRACE(testing::Message() << id << " at " << size);
            HICON icon = static_cast<HICON>(LoadImageW(module_, MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, 0));
            ASSERT_NE(icon, nullptr);
            BITMAPINFO bi{};
            // The negative height makes the DIB top-down, so px[y * size + x] is row y counted
            // from the top. Its 32-bit BI_RGB pixels read as 0x00RRGGBB, which rgb repacks into a
            // COLORREF.
            bi.bmiHeader = {sizeof(BITMAPINFOHEADER), size, -size, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
            void* bits = nullptr;
            HDC dc = CreateCompatibleDC(nullptr);
            HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
            ASSERT_NE(bmp, nullptr);
            HGDIOBJ old = SelectObject(dc, bmp);
            HBRUSH brush = CreateSolidBrush(background);
            RECT all{0, 0, size, size};
            FillRect(dc, &all, brush);
            // DI_NORMAL applies the mask, so transparent pixels keep the green fill. GdiFlush
            // makes sure drawing is finished before the bits are read directly.
            ASSERT_TRUE(DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL));
            GdiFlush();

            const DWORD* px = static_cast<const DWORD*>(bits);
            auto rgb = [&](int x, int y) {
                DWORD v = px[y * size + x];
                return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
            };
            int red = 0, white = 0;
            std::vector<bool> sign(size * size);
            for (int y = 0; y < size; ++y) {
                for (int x = 0; x < size; ++x) {
                    COLORREF c = rgb(x, y);
                    const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
                    // Thresholds as fractions of the area. At 16 px (256 pixels), more than 85
                    // pixels must be red, and white must be more than 10 and fewer than 85.
                    if (r > 150 && g < 80 && b < 80) ++red;
                    if (r > 200 && g > 200 && b > 200) {
                        ++white;
                        sign[y * size + x] = true;
                    }
                }
            }
            // Corners must be the exact background, so the tile may not cover them.
            for (auto [x, y] : {std::pair{0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}})
                EXPECT_EQ(rgb(x, y), background) << "corner " << x << "," << y;
            EXPECT_GT(red, size * size / 3);
            EXPECT_GT(white, size * size / 25);
            EXPECT_LT(white, size * size / 3);
            signs.push_back(sign);

            SelectObject(dc, old);
            DeleteObject(brush);
            DeleteObject(bmp);
            DeleteDC(dc);
            DestroyIcon(icon);
        }
        // Each pair of white-pixel masks must differ, so no two locks share one drawing.
        EXPECT_NE(signs[0], signs[1]) << size;
        EXPECT_NE(signs[1], signs[2]) << size;
        EXPECT_NE(signs[0], signs[2]) << size;
    }
}

TEST_F(Resources, LockIconsAreSharedSmallIcons) {
    for (UINT id : {131u, 30u, 133u}) {
        SCOPED_TRACE(id);
        // From the running module, as the program loads them.
        HINSTANCE self = GetModuleHandleW(nullptr);
        // GetModuleHandleW(nullptr) is this test program, so the icons must also be built into it.
        HICON icon = LoadLockIcon(self, id);
        ASSERT_NE(icon, nullptr);
        // Following the keys loads the icon again on every change: always
        // the same handle, nothing new allocated.
        for (int n = 0; n < 50; ++n) ASSERT_EQ(LoadLockIcon(self, id), icon);
        // The icon must come back at the system's small-icon width whatever that metric is.
        EXPECT_EQ(IconWidth(icon), GetSystemMetrics(SM_CXSMICON));
    }
    EXPECT_NE(LoadLockIcon(GetModuleHandleW(nullptr), 131), LoadLockIcon(GetModuleHandleW(nullptr), 133));
}

// Stores the first group's numeric id, or 0 if it is named by a string. It returns FALSE to stop
// the enumeration after one name, which makes EnumResourceNamesW report failure; that result is
// ignored.
BOOL CALLBACK FirstName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param) {
    *reinterpret_cast<UINT*>(param) = IS_INTRESOURCE(name) ? LOWORD(reinterpret_cast<UINT_PTR>(name)) : 0;
    return FALSE;
}

TEST_F(Resources, TheProgramIconIsTheNumLockIconAndTheManifestAsksForTheCallersRights) {
    // Explorer shows the first icon group as the program's icon.
    UINT first = 0;
    EnumResourceNamesW(module_, RT_GROUP_ICON, FirstName, reinterpret_cast<LONG_PTR>(&first));
    EXPECT_EQ(first, 30u);

    auto [data, size] = Resource(RT_MANIFEST, 1);
    ASSERT_NE(data, nullptr);
    std::string manifest(reinterpret_cast<const char*>(data), size);
    // A plain text search: the attribute must appear exactly in this form and quoting.
    EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos);
}

}  // namespace
