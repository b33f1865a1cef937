// The function menu through the real Popfold.dll, as the pages open it: the
// texts of the language file, the skin pictures of the staged program folder
// (plain rows while they are missing), a submenu opened by keys, the choice
// posted back. Screenshots of both pages' menus go to build/screenshots/.
#include <dialogs/FunctionMenu.h>

#include <app/Tevra24G_Config.h>
#include <settings/language.h>
#include <settings/libslots.h>

#include <classlib/classlib.h>
#include <gtest/gtest.h>
#include <qxtest/qxtest.h>
#include <qxtest/wait.h>

#include "popfold_binding.h"

#include "menu_windows.h"
#include "picture_files.h"

#include <string>
#include <vector>

// This test program's own application object and start-up.
CTevra24G_ConfigApp theApp;
BOOL CTevra24G_ConfigApp::InitInstance() { return FALSE; }
int CTevra24G_ConfigApp::ExitInstance() { return CWinAppEx::ExitInstance(); }

namespace {

class CPage : public CWnd {
public:
    std::vector<std::pair<WPARAM, LPARAM>> chosen;

protected:
    afx_msg LRESULT OnChosen(WPARAM w, LPARAM l) {
        g_pfnDestroyPopfold();  // as the pages do
        chosen.push_back({w, l});
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPage, CWnd)
    ON_MESSAGE(POPFOLD_WM_MENUITEM_CHOSEN, &CPage::OnChosen)
END_MESSAGE_MAP()

void Key(WORD vk) {
    qxtest::SendKey(vk);
    // Handled before the next step (and what its handler posted).
    qxtest::InputMarker marker;
    marker.Flush();
}

std::vector<RECT> VisibleMenuRects() {
    std::vector<RECT> rects;
    for (HWND h : popfold_test::ShownMenus()) {
        RECT r;
        GetWindowRect(h, &r);
        rects.push_back(r);
    }
    return rects;
}

std::wstring ScreenshotPath(const wchar_t* name) {
    std::wstring p = QX_SCREENSHOT_DIR_WLIT;
    p += L"\\";
    p += name;
#ifdef _WIN64
    p += L"_x64";
#endif
    return p + L".png";
}

class FunctionMenuWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        LoadLanguageTexts(QX_SAMPLE_LANGUAGE_WLIT);
        std::wstring stage = std::wstring(QX_STAGE_DIR_WLIT) + L"\\";
        wcsncpy(theApp.m_szModuleDir, stage.c_str(), MAX_PATH - 1);
        popfoldtest::Bind(qxtest::BesideProgram(QX_POPFOLD_DLL));
    }
    static void TearDownTestSuite() {
        popfoldtest::Unbind();
    }
    void SetUp() override {
        QX_REQUIRE_DISPLAY();
        ASSERT_NE(g_pfnCreatePopfold, nullptr);
        ASSERT_NE(g_pfnDestroyPopfold, nullptr);
        // A dark page, as the skinned pages are.
        static HBRUSH dark = CreateSolidBrush(RGB(22, 24, 29));
        ASSERT_TRUE(page_.CreateEx(0, AfxRegisterWndClass(0, nullptr, dark), L"page",
                                   WS_POPUP | WS_VISIBLE, 40, 40, 721, 441, nullptr, nullptr));
        SetForegroundWindow(page_.m_hWnd);
        qxtest::PumpUntil([&] { return GetForegroundWindow() == page_.m_hWnd; }, qxtest::kPatienceMs);
        SetCursorPos(200, 120);
        qxtest::Pump(50);
    }
    // The page in front (a window that another test program shows may have
    // taken the activation, and the menu closes when its owner loses it).
    void Activate() {
        if (GetForegroundWindow() == page_.m_hWnd) return;
        SetForegroundWindow(page_.m_hWnd);
        qxtest::PumpUntil([&] { return GetForegroundWindow() == page_.m_hWnd; }, qxtest::kPatienceMs);
    }
    void TearDown() override {
        if (g_pfnDestroyPopfold) g_pfnDestroyPopfold();
        page_.DestroyWindow();
        qxtest::Pump(20);
    }
    // Opens the page's menu, goes down to top-level row `heading` and into
    // its submenu; returns the two windows' rectangles (top menu first).
    // The pictures are those of the staged program folder, or of another.
    std::vector<RECT> OpenWithSubmenu(BOOL keyboard, int heading, std::wstring folder = std::wstring()) {
        if (folder.empty()) folder = theApp.m_szModuleDir;
        Activate();
        OpenFunctionMenu(&page_, keyboard, folder.c_str());
        qxtest::Pump(50);  // the move that the menu's appearing under the pointer brings
        for (int i = 0; i <= heading; ++i) Key(VK_DOWN);
        Key(VK_RIGHT);
        std::vector<RECT> rects;
        qxtest::PumpUntil([&] { return (rects = VisibleMenuRects()).size() == 2; }, qxtest::kPatienceMs);
        qxtest::Pump(100);
        if (rects.size() == 2 && rects[0].left > rects[1].left) std::swap(rects[0], rects[1]);
        return rects;
    }
    void Screenshot(const std::vector<RECT>& rects, const wchar_t* name) {
        RECT all = rects[0];
        for (const RECT& r : rects) UnionRect(&all, &all, &r);
        InflateRect(&all, 12, 12);
        HBITMAP shot = popfold_test::CaptureScreen(all);
        EXPECT_TRUE(popfold_test::SavePng(shot, ScreenshotPath(name)));
        DeleteObject(shot);
    }
    CPage page_;
};

}  // namespace

TEST_F(FunctionMenuWindowTest, TheMousePageMenuWithTheBasicGroupOpen) {
    std::vector<RECT> rects = OpenWithSubmenu(FALSE, 5);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].bottom - rects[0].top, 10 * 0x17 + 2);  // ten top-level rows
    EXPECT_EQ(rects[1].bottom - rects[1].top, 8 * 0x17 + 2);   // the basic group
    EXPECT_EQ(rects[1].left, rects[0].right);
    Screenshot(rects, L"function_menu_mouse");
    Key(VK_DOWN);
    Key(VK_RETURN);  // Copy
    ASSERT_TRUE(qxtest::PumpUntil([&] { return !page_.chosen.empty(); }, qxtest::kPatienceMs));
    EXPECT_EQ(page_.chosen[0].first, 65u);
    EXPECT_EQ(page_.chosen[0].second, 23);
    EXPECT_TRUE(VisibleMenuRects().empty());
}

TEST_F(FunctionMenuWindowTest, TheKeyboardPageMenuWithTheOfficeGroupOpen) {
    std::vector<RECT> rects = OpenWithSubmenu(TRUE, 10);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].bottom - rects[0].top, 12 * 0x17 + 2);
    EXPECT_EQ(rects[1].bottom - rects[1].top, 3 * 0x17 + 2);
    Screenshot(rects, L"function_menu_keyboard");
    Key(VK_UP);
    Key(VK_RETURN);  // PowerPoint, the last of the group
    ASSERT_TRUE(qxtest::PumpUntil([&] { return !page_.chosen.empty(); }, qxtest::kPatienceMs));
    EXPECT_EQ(page_.chosen[0].first, 58u);
    EXPECT_EQ(page_.chosen[0].second, 27);
}

namespace {

// Row pictures in the manner of the skin: a light row, a dark blue hover
// row, a pale pressed row; the submenu set with an arrow at its right end.
COLORREF Mix(COLORREF a, COLORREF b, int t, int n) {
    return RGB(GetRValue(a) + (GetRValue(b) - GetRValue(a)) * t / n, GetGValue(a) + (GetGValue(b) - GetGValue(a)) * t / n,
               GetBValue(a) + (GetBValue(b) - GetBValue(a)) * t / n);
}

void WriteSampleSkin(const std::wstring& skins) {
    CreateDirectoryW(skins.c_str(), nullptr);
    struct Look {
        const wchar_t* name;
        COLORREF top, bottom, arrow;
    } looks[] = {{L"MenuNor", RGB(252, 252, 250), RGB(236, 238, 240), RGB(0x53, 0x61, 0x67)},
                 {L"MenuOver", RGB(58, 150, 230), RGB(30, 110, 200), RGB(255, 255, 255)},
                 {L"MenuDown", RGB(214, 232, 250), RGB(196, 220, 246), RGB(0xEB, 0x8D, 0x24)}};
    for (const Look& l : looks)
        for (bool sub : {false, true}) {
            std::wstring file = skins + L"\\" + l.name + (sub ? L"HaveSub" : L"") + L".BMP";
            popfold_test::WriteBmp(file, 150, 23, [&](int x, int y) {
                if (y == 22) return Mix(l.bottom, RGB(0, 0, 0), 1, 10);
                if (sub) {
                    int ax = x - 134, ay = y - 11;  // a small solid arrow
                    if (ax >= 0 && ax <= 4 && ay >= ax - 4 && ay <= 4 - ax) return l.arrow;
                }
                return Mix(l.top, l.bottom, y, 22);
            });
        }
}

}  // namespace

TEST_F(FunctionMenuWindowTest, DrawnFromSkinPictures) {
    qxtest::TempDir dir;
    WriteSampleSkin(dir.file(L"skins"));
    std::vector<RECT> rects = OpenWithSubmenu(FALSE, 7, dir.path() + L"\\");
    ASSERT_EQ(rects.size(), 2u);
    // The lit row of the submenu shows the hover picture.
    HBITMAP shot = popfold_test::CaptureScreen(rects[1]);
    EXPECT_EQ(popfold_test::PixelOf(shot, rects[1].right - rects[1].left - 4, 1 + 11),
              Mix(RGB(58, 150, 230), RGB(30, 110, 200), 11, 22));
    DeleteObject(shot);
    Screenshot(rects, L"function_menu_mouse_sample_skin");
}

TEST_F(FunctionMenuWindowTest, ATopLevelChoiceCarriesItsOwnCode) {
    Activate();
    CreateFunctionMenu(&page_, FALSE);
    qxtest::Pump(50);
    Key(VK_DOWN);
    Key(VK_DOWN);  // Flip 3D
    Key(VK_RETURN);
    ASSERT_TRUE(qxtest::PumpUntil([&] { return !page_.chosen.empty(); }, qxtest::kPatienceMs));
    EXPECT_EQ(page_.chosen[0].first, 8u);
    EXPECT_EQ(page_.chosen[0].second, 8);
}
