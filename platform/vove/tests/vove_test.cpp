// Vove's two entry points under Wine: the list of windows, the choice, the
// colours and Escape.
#include <vove/vove.h>
#include <qxtest/qxtest.h>

#include <string>
#include <vector>

namespace {

// Match the __cdecl signatures in vove.h; the library is loaded at run time and its entry points
// are found by name.
typedef int(__cdecl* InitFn)(HWND);
typedef int(__cdecl* ShowFn)(DWORD*, DWORD*, DWORD*, DWORD*, int);

// STATIC gives plain titled top-level windows. visible false leaves one hidden, so the switcher's
// visibility check drops it.
HWND MakeWindow(const wchar_t* title, DWORD exStyle = 0, bool visible = true) {
    HWND w = CreateWindowExW(exStyle, L"STATIC", title, WS_OVERLAPPEDWINDOW, 50, 50, 300, 200, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    if (visible) ShowWindow(w, SW_SHOW);
    return w;
}

class VoveTest : public ::testing::Test {
protected:
    void SetUp() override {
        QX_REQUIRE_DISPLAY();
        // Loaded in every SetUp and freed in TearDown, where the library's unload destroys any
        // switcher still open.
        module_ = LoadLibraryW(qxtest::BesideProgram(L"Vove.dll").c_str());
        ASSERT_NE(module_, nullptr);
        init_ = reinterpret_cast<InitFn>(reinterpret_cast<void*>(GetProcAddress(module_, "InitEnumWindow")));
        show_ = reinterpret_cast<ShowFn>(reinterpret_cast<void*>(GetProcAddress(module_, "ShowSwapWindow")));
        ASSERT_NE(init_, nullptr);
        ASSERT_NE(show_, nullptr);
        // Made once and left to the process's end: Wine without a window
        // manager takes two seconds to unmap a shown window.
        if (!main_) {
            main_ = MakeWindow(L"Vove Main");
            alpha_ = MakeWindow(L"Vove Alpha");
            beta_ = MakeWindow(L"Vove Beta");
            // Only WS_EX_TOOLWINDOW, without WS_EX_APPWINDOW, so the switcher leaves it out.
            tool_ = MakeWindow(L"Vove Tool", WS_EX_TOOLWINDOW);
            hidden_ = MakeWindow(L"Vove Hidden", 0, false);
        }
        // Lets new or reused windows settle before any list is built.
        qxtest::Pump(50);
        // Done in every test, so the left-out window is Main again after a test that passes
        // another one.
        EXPECT_EQ(init_(main_), 1);
    }
    void TearDown() override {
        if (module_) FreeLibrary(module_);
    }
    int Show() {
        // These 0x00BBGGRR values equal the library's starting colours: RGB(1, 6, 12) is
        // 0x000C0601, and so on.
        DWORD c1 = 0x000C0601, c2 = 0x00261E1B, c3 = 0x00221101, c4 = 0x00BCA5A5;
        int r = show_(&c1, &c2, &c3, &c4, 0);
        qxtest::Pump(50);
        return r;
    }
    // A second ShowSwapWindow replaces the first switcher, so the first window of the class is the
    // one shown; the list is its only child.
    HWND Switcher() const { return FindWindowW(VOVE_WINDOW_CLASS, nullptr); }
    HWND List() const { return GetWindow(Switcher(), GW_CHILD); }
    // With LBS_HASSTRINGS, the row texts read from the list box are the window titles.
    std::vector<std::wstring> Rows() const {
        std::vector<std::wstring> rows;
        HWND list = List();
        LRESULT n = SendMessageW(list, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i) {
            WCHAR text[256] = {};
            SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
            rows.push_back(text);
        }
        return rows;
    }
    // Index of the first row whose title matches exactly, or -1 when none does.
    int RowOf(const std::wstring& title) const {
        auto rows = Rows();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i] == title) return static_cast<int>(i);
        return -1;
    }
    bool Listed(const std::wstring& title) const { return RowOf(title) >= 0; }

    HMODULE module_ = nullptr;
    InitFn init_ = nullptr;
    ShowFn show_ = nullptr;
    static HWND main_, alpha_, beta_, tool_, hidden_;
};

HWND VoveTest::main_ = nullptr;
HWND VoveTest::alpha_ = nullptr;
HWND VoveTest::beta_ = nullptr;
HWND VoveTest::tool_ = nullptr;
HWND VoveTest::hidden_ = nullptr;

}  // namespace

TEST_F(VoveTest, ListsTheWindowsOneCanSwitchToButNotTheMainWindow) {
    ASSERT_EQ(Show(), 1);
    ASSERT_NE(Switcher(), nullptr);
    EXPECT_TRUE(IsWindowVisible(Switcher()));
    EXPECT_TRUE(Listed(L"Vove Alpha"));
    EXPECT_TRUE(Listed(L"Vove Beta"));
    EXPECT_FALSE(Listed(L"Vove Main"));
    EXPECT_FALSE(Listed(L"Vove Tool"));
    EXPECT_FALSE(Listed(L"Vove Hidden"));
    // A second call shows one switcher, not two.
    ASSERT_EQ(Show(), 1);
    int count = 0;
    for (HWND w = FindWindowW(VOVE_WINDOW_CLASS, nullptr); w; w = FindWindowExW(nullptr, w, VOVE_WINDOW_CLASS, nullptr))
        ++count;
    EXPECT_EQ(count, 1);
}

TEST_F(VoveTest, EnterBringsTheChosenWindowToTheFrontAndCloses) {
    ASSERT_EQ(Show(), 1);
    int row = RowOf(L"Vove Alpha");
    ASSERT_GE(row, 0);
    // Sent straight to the list, so they go through ListProc with no real keyboard input.
    SendMessageW(List(), LB_SETCURSEL, row, 0);
    SendMessageW(List(), WM_KEYDOWN, VK_RETURN, 0);
    qxtest::Pump(50);
    EXPECT_EQ(Switcher(), nullptr);
    EXPECT_EQ(GetForegroundWindow(), alpha_);
}

TEST_F(VoveTest, AChosenMinimisedWindowIsRestored) {
    ShowWindow(beta_, SW_MINIMIZE);
    qxtest::Pump(50);
    ASSERT_EQ(Show(), 1);
    int row = RowOf(L"Vove Beta");
    ASSERT_GE(row, 0);
    SendMessageW(List(), LB_SETCURSEL, row, 0);
    // This is the notification the list box would send its parent on a double click; the low word
    // is 0 because the list was made without a control id.
    SendMessageW(Switcher(), WM_COMMAND, MAKEWPARAM(0, LBN_DBLCLK), reinterpret_cast<LPARAM>(List()));
    qxtest::Pump(50);
    EXPECT_EQ(Switcher(), nullptr);
    EXPECT_FALSE(IsIconic(beta_));
}

TEST_F(VoveTest, AClickOnARowBringsThatWindowToTheFront) {
    // Beta is put in front so that Alpha is not already the foreground window.
    SetForegroundWindow(beta_);
    qxtest::Pump(50);
    ASSERT_EQ(Show(), 1);
    int row = RowOf(L"Vove Alpha");
    ASSERT_GE(row, 0);
    RECT r = {};
    SendMessageW(List(), LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&r));
    // The centre of Alpha's row in list client coordinates, so LB_ITEMFROMPOINT finds that row on
    // release.
    LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageW(List(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    EXPECT_NE(Switcher(), nullptr);  // the press alone chooses nothing
    SendMessageW(List(), WM_LBUTTONUP, 0, at);
    qxtest::Pump(50);
    EXPECT_EQ(Switcher(), nullptr);
    EXPECT_EQ(GetForegroundWindow(), alpha_);
}

TEST_F(VoveTest, EscapeClosesWithoutSwitching) {
    SetForegroundWindow(beta_);
    qxtest::Pump(50);
    ASSERT_EQ(Show(), 1);
    // With Alpha selected, Enter would switch to it; Escape must close without doing so.
    SendMessageW(List(), LB_SETCURSEL, RowOf(L"Vove Alpha"), 0);
    SendMessageW(List(), WM_KEYDOWN, VK_ESCAPE, 0);
    qxtest::Pump(50);
    EXPECT_EQ(Switcher(), nullptr);
    EXPECT_NE(GetForegroundWindow(), alpha_);
}

TEST_F(VoveTest, RowsAreDrawnInTheGivenColours) {
    ASSERT_EQ(Show(), 1);
    HWND list = List();
    int row = RowOf(L"Vove Alpha");
    SendMessageW(list, LB_SETCURSEL, row, 0);
    RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    qxtest::Pump(50);
    RECT selected = {}, other = {};
    SendMessageW(list, LB_GETITEMRECT, row, reinterpret_cast<LPARAM>(&selected));
    // Any other row gives a background sample; Alpha and Beta both being listed ensures there are
    // two rows.
    SendMessageW(list, LB_GETITEMRECT, row == 0 ? 1 : 0, reinterpret_cast<LPARAM>(&other));
    HDC dc = GetDC(list);
    // Two pixels in from a row's corner lies inside the fill but left of the 10-pixel text indent,
    // so the pixel is brush colour, not text.
    COLORREF sel = GetPixel(dc, selected.left + 2, selected.top + 2);
    COLORREF bg = GetPixel(dc, other.left + 2, other.top + 2);
    ReleaseDC(list, dc);
    EXPECT_EQ(sel, static_cast<COLORREF>(0x00221101));
    EXPECT_EQ(bg, static_cast<COLORREF>(0x00261E1B));
}

TEST_F(VoveTest, TheWindowGivenToInitEnumWindowIsLeftOut) {
    // With Alpha as the left-out window, Main is no longer excluded and shows up.
    EXPECT_EQ(init_(alpha_), 1);
    ASSERT_EQ(Show(), 1);
    EXPECT_FALSE(Listed(L"Vove Alpha"));
    EXPECT_TRUE(Listed(L"Vove Main"));
    // Escape closes this switcher so none is left for the next test.
    SendMessageW(List(), WM_KEYDOWN, VK_ESCAPE, 0);
    qxtest::Pump(50);
    EXPECT_EQ(Switcher(), nullptr);
}
