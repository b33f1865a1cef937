// Popfold.dll out of the program: a test window opens the menu and drives
// it with real input (SendInput moves, clicks and keys), and checks what is
// posted back, what closes the menu and that it never takes the activation.
#include <popfold/popfold.h>

#include <classlib/classlib.h>
#include <gtest/gtest.h>
#include <qxtest/qxtest.h>
#include <qxtest/wait.h>

#include "menu_windows.h"
#include "picture_files.h"

#include <cstring>
#include <vector>

namespace {

typedef int(__cdecl* CreateFn)(CWnd*, int, CString&, CString&, CString&, CString&, CString&, CString&, CString&,
                               CString&, const tagFUNCMENUITEM*);
typedef int(__cdecl* DestroyFn)(void);

struct Posted {
    WPARAM w;
    LPARAM l;
};

// The page: records the choices posted to it and the input that reaches it.
class CPage : public CWnd {
public:
    std::vector<Posted> chosen;
    std::vector<UINT> keys;
    int clicks = 0;
    DestroyFn destroyOnChoice = nullptr;

protected:
    afx_msg LRESULT OnChosen(WPARAM w, LPARAM l) {
        chosen.push_back({w, l});
        if (destroyOnChoice) destroyOnChoice();
        return 0;
    }
    afx_msg void OnKeyDown(UINT vk, UINT, UINT) { keys.push_back(vk); }
    afx_msg void OnLButtonDown(UINT, CPoint) { ++clicks; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPage, CWnd)
    ON_MESSAGE(POPFOLD_WM_MENUITEM_CHOSEN, &CPage::OnChosen)
    ON_WM_KEYDOWN()
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

tagFUNCMENUITEM Item(uint16_t id, const wchar_t* text) {
    tagFUNCMENUITEM it;
    memset(&it, 0, sizeof(it));
    it.Id = id;
    wcsncpy(it.Text, text, POPFOLD_TEXT_CHARS - 1);
    return it;
}

// Top level: 0 Key combination (19), 1 Basic (23, heading of 2 items),
// 2 Button off (21), 3 Media (24, heading of 3 items).
std::vector<tagFUNCMENUITEM> SampleTable() {
    std::vector<tagFUNCMENUITEM> t = {Item(0x13FF, L"Key combination"), Item(0x17FF, L"Basic"),
                                      Item(0x15FF, L"Button off"),      Item(0x18FF, L"Media"),
                                      Item(0x4001, L"Cut"),             Item(0x4101, L"Copy"),
                                      Item(0x6E03, L"Play/Pause"),      Item(0x7203, L"Stop"),
                                      Item(0x7003, L"Previous")};
    t.resize(POPFOLD_MAX_ITEMS, Item(0, L""));
    return t;
}

const int kRow = 23;

// Moves the pointer with real input and waits until it is there.
bool MoveTo(POINT pt) { return qxtest::MovePointerTo(pt, 0); }

// Everything injected so far has been handled (and what its handlers posted).
void Handled() {
    qxtest::InputMarker marker;
    marker.Flush();
}

void Click(POINT pt) {
    MoveTo(pt);
    qxtest::SendMouse(MOUSEEVENTF_LEFTDOWN);
    qxtest::SendMouse(MOUSEEVENTF_LEFTUP);
    Handled();
}

void Key(WORD vk) {
    qxtest::SendKey(vk);
    Handled();
}

std::vector<HWND> VisibleMenus() { return popfold_test::ShownMenus(); }

int AllMenuWindows() {
    int n = 0;
    for (HWND h = FindWindowW(POPFOLD_WINDOW_CLASS, nullptr); h; h = FindWindowExW(nullptr, h, POPFOLD_WINDOW_CLASS, nullptr))
        ++n;
    return n;
}

// Pumps until the screen under r shows that colour at (x, y) of r.
bool ScreenShows(const RECT& r, int x, int y, COLORREF colour) {
    return qxtest::PumpUntil(
        [&] {
            HBITMAP shot = popfold_test::CaptureScreen(r);
            bool same = popfold_test::PixelOf(shot, x, y) == colour;
            DeleteObject(shot);
            return same;
        },
        qxtest::kPatienceMs);
}

class PopfoldWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        QX_REQUIRE_DISPLAY();
        module_ = LoadLibraryW(qxtest::BesideProgram(L"Popfold.dll").c_str());
        ASSERT_NE(module_, nullptr);
        create_ = reinterpret_cast<CreateFn>(reinterpret_cast<void*>(GetProcAddress(module_, "CreatePopfold")));
        destroy_ = reinterpret_cast<DestroyFn>(reinterpret_cast<void*>(GetProcAddress(module_, "DestroyPopfold")));
        ASSERT_NE(create_, nullptr);
        ASSERT_NE(destroy_, nullptr);
        if (!root_.m_hWnd) {
            ASSERT_TRUE(root_.CreateEx(0, AfxRegisterWndClass(0, nullptr, (HBRUSH)(COLOR_WINDOW + 1)), L"Popfold owner",
                                       WS_POPUP | WS_VISIBLE, 100, 100, 700, 500, nullptr, nullptr));
            ASSERT_TRUE(other_.CreateEx(0, AfxRegisterWndClass(0), L"Popfold other", WS_POPUP | WS_VISIBLE, 900,
                                        700, 200, 100, nullptr, nullptr));
        }
        page_ = new CPage;
        ASSERT_TRUE(page_->CreateEx(0, AfxRegisterWndClass(0, nullptr, (HBRUSH)(COLOR_WINDOW + 1)), L"page",
                                    WS_CHILD | WS_VISIBLE, CRect(0, 0, 700, 500), &root_, 1));
        SetForegroundWindow(root_.m_hWnd);
        ::SetFocus(page_->m_hWnd);
        qxtest::PumpUntil([&] { return GetForegroundWindow() == root_.m_hWnd; }, qxtest::kPatienceMs);
        table_ = SampleTable();
        for (int i = 0; i < 8; ++i) paths_[i] = dir_.file(L"none.bmp").c_str();
    }
    void TearDown() override {
        if (destroy_) destroy_();
        if (page_ && page_->m_hWnd) page_->DestroyWindow();
        delete page_;
        qxtest::Pump(20);
        if (module_) FreeLibrary(module_);
    }

    // Opens the menu with the pointer at `at` (screen).
    int Open(POINT at, const tagFUNCMENUITEM* table = nullptr, int rowHeight = 0x17) {
        // A window that another test program shows meanwhile may have taken
        // the activation (the menu closes when its owner loses it).
        if (GetForegroundWindow() != root_.m_hWnd) {
            SetForegroundWindow(root_.m_hWnd);
            ::SetFocus(page_->m_hWnd);
            qxtest::PumpUntil([&] { return GetForegroundWindow() == root_.m_hWnd; }, qxtest::kPatienceMs);
        }
        EXPECT_TRUE(MoveTo(at));
        Handled();  // the move's messages reach no menu
        at_ = at;
        int r = create_(page_, rowHeight, paths_[0], paths_[1], paths_[2], paths_[3], paths_[4], paths_[5],
                        paths_[6], paths_[7], table ? table : table_.data());
        // The move that the menu's appearing under the pointer brings comes
        // from the display in its own time: no marker orders it.
        qxtest::Pump(50);
        Handled();
        return r;
    }
    POINT DefaultAt() const { return POINT{300, 250}; }
    HWND Top() const {
        for (HWND h : VisibleMenus()) {
            RECT r;
            GetWindowRect(h, &r);
            if (r.left == at_.x && r.top == at_.y) return h;
        }
        return nullptr;
    }
    HWND Sub() const {
        HWND top = Top();
        for (HWND h : VisibleMenus())
            if (h != top) return h;
        return nullptr;
    }
    // Centre of a row of a menu window, in screen pixels.
    static POINT RowPoint(HWND menu, int row) {
        RECT r;
        GetWindowRect(menu, &r);
        return POINT{r.left + 40, r.top + 1 + row * kRow + kRow / 2};
    }
    bool WaitForSub() {
        return qxtest::PumpUntil([&] { return Sub() != nullptr; }, qxtest::kPatienceMs);
    }
    bool WaitClosed() {
        return qxtest::PumpUntil([&] { return VisibleMenus().empty(); }, qxtest::kPatienceMs);
    }
    bool WaitChosen(size_t n = 1) {
        return qxtest::PumpUntil([&] { return page_->chosen.size() >= n; }, qxtest::kPatienceMs);
    }

    HMODULE module_ = nullptr;
    CreateFn create_ = nullptr;
    DestroyFn destroy_ = nullptr;
    static CWnd root_, other_;
    CPage* page_ = nullptr;
    std::vector<tagFUNCMENUITEM> table_;
    CString paths_[8];
    qxtest::TempDir dir_;
    POINT at_ = {};
};

CWnd PopfoldWindowTest::root_;
CWnd PopfoldWindowTest::other_;

}  // namespace

TEST_F(PopfoldWindowTest, OpensAtTheCursorAndNeverTakesTheActivation) {
    HWND activeBefore = GetActiveWindow();
    ASSERT_EQ(Open(DefaultAt()), 1);
    HWND top = Top();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(GetForegroundWindow(), root_.m_hWnd);
    EXPECT_EQ(GetActiveWindow(), activeBefore);
    EXPECT_EQ(GetFocus(), page_->m_hWnd);
    EXPECT_NE(GetWindowLongW(top, GWL_EXSTYLE) & WS_EX_NOACTIVATE, 0);
    EXPECT_EQ(GetWindow(top, GW_OWNER), root_.m_hWnd);
    RECT r;
    GetWindowRect(top, &r);
    EXPECT_EQ(r.bottom - r.top, 4 * kRow + 2);
    // A click on a row leaves the activation where it was.
    Click(RowPoint(top, 3));
    EXPECT_EQ(GetForegroundWindow(), root_.m_hWnd);
    EXPECT_EQ(GetFocus(), page_->m_hWnd);
}

TEST_F(PopfoldWindowTest, AClickOnATopLevelItemPostsItsCodeTwice) {
    ASSERT_EQ(Open(DefaultAt()), 1);
    HWND top = Top();
    ASSERT_NE(top, nullptr);
    Click(RowPoint(top, 2));
    ASSERT_TRUE(WaitChosen());
    ASSERT_EQ(page_->chosen.size(), 1u);
    EXPECT_EQ(page_->chosen[0].w, 21u);
    EXPECT_EQ(page_->chosen[0].l, 21);
    EXPECT_TRUE(WaitClosed());
}

TEST_F(PopfoldWindowTest, HoverOpensTheSubmenuAndAClickThereCarriesTheHeadingCode) {
    ASSERT_EQ(Open(DefaultAt()), 1);
    HWND top = Top();
    ASSERT_NE(top, nullptr);
    MoveTo(RowPoint(top, 3));
    ASSERT_TRUE(WaitForSub());
    HWND sub = Sub();
    RECT tr, sr;
    GetWindowRect(top, &tr);
    GetWindowRect(sub, &sr);
    EXPECT_EQ(sr.left, tr.right);            // beside the top menu
    EXPECT_EQ(sr.top, tr.top + 3 * kRow);   // first row level with its heading
    EXPECT_EQ(sr.bottom - sr.top, 3 * kRow + 2);
    // Along the heading row into the submenu, then down to its second row.
    MoveTo(POINT{sr.left + 20, RowPoint(top, 3).y});
    Click(RowPoint(sub, 1));
    ASSERT_TRUE(WaitChosen());
    EXPECT_EQ(page_->chosen[0].w, 114u);  // Stop
    EXPECT_EQ(page_->chosen[0].l, 24);    // heading: Media
    EXPECT_TRUE(WaitClosed());
}

TEST_F(PopfoldWindowTest, KeysChooseAGroupItemAndDoNotReachThePage) {
    ASSERT_EQ(Open(DefaultAt()), 1);
    Key(VK_DOWN);
    Key(VK_DOWN);
    Key(VK_RIGHT);
    ASSERT_TRUE(WaitForSub());
    Key(VK_DOWN);
    Key(VK_RETURN);
    ASSERT_TRUE(WaitChosen());
    EXPECT_EQ(page_->chosen[0].w, 65u);  // Copy
    EXPECT_EQ(page_->chosen[0].l, 23);   // heading: Basic
    EXPECT_TRUE(WaitClosed());
    EXPECT_TRUE(page_->keys.empty());
    // With the menu closed, keys reach the page again.
    Key(VK_DOWN);
    EXPECT_EQ(page_->keys, std::vector<UINT>{VK_DOWN});
}

TEST_F(PopfoldWindowTest, LeftAndEscapeCloseTheSubmenuThenTheMenu) {
    ASSERT_EQ(Open(DefaultAt()), 1);
    Key(VK_END);
    Key(VK_RIGHT);
    ASSERT_TRUE(WaitForSub());
    Key(VK_LEFT);
    EXPECT_TRUE(qxtest::PumpUntil([&] { return Sub() == nullptr; }, qxtest::kPatienceMs));
    EXPECT_NE(Top(), nullptr);
    Key(VK_RETURN);  // opens it again
    ASSERT_TRUE(WaitForSub());
    Key(VK_ESCAPE);
    EXPECT_TRUE(qxtest::PumpUntil([&] { return Sub() == nullptr; }, qxtest::kPatienceMs));
    EXPECT_NE(Top(), nullptr);
    Key(VK_ESCAPE);
    EXPECT_TRUE(WaitClosed());
    Handled();
    EXPECT_TRUE(page_->chosen.empty());
    EXPECT_TRUE(page_->keys.empty());
}

TEST_F(PopfoldWindowTest, AClickOutsideClosesTheMenuAndReachesTheWindowClicked) {
    ASSERT_EQ(Open(DefaultAt()), 1);
    ASSERT_NE(Top(), nullptr);
    Click(POINT{650, 550});  // on the page, away from the menu
    EXPECT_TRUE(WaitClosed());
    EXPECT_EQ(page_->clicks, 1);
    EXPECT_TRUE(page_->chosen.empty());
    EXPECT_EQ(AllMenuWindows(), 0);
}

TEST_F(PopfoldWindowTest, TheOwnerLosingTheActivationClosesTheMenu) {
    ASSERT_EQ(Open(DefaultAt()), 1);
    ASSERT_NE(Top(), nullptr);
    SetForegroundWindow(other_.m_hWnd);
    EXPECT_TRUE(WaitClosed());
    EXPECT_TRUE(page_->chosen.empty());
}

TEST_F(PopfoldWindowTest, NothingIsPostedOnceTheOwnerIsDestroyed) {
    ASSERT_EQ(Open(DefaultAt()), 1);
    Key(VK_DOWN);
    HWND page = page_->m_hWnd;
    page_->DestroyWindow();
    // The root window stays; the menu it owns closes with the page.
    EXPECT_TRUE(WaitClosed());
    Key(VK_RETURN);
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, POPFOLD_WM_MENUITEM_CHOSEN, POPFOLD_WM_MENUITEM_CHOSEN, PM_NOREMOVE));
    EXPECT_TRUE(page_->chosen.empty());
    EXPECT_FALSE(IsWindow(page));
}

TEST_F(PopfoldWindowTest, DestroyPopfoldIsSafeBeforeDuringAndAfterAMenu) {
    EXPECT_EQ(destroy_(), 1);  // never opened in this load of the library
    EXPECT_EQ(destroy_(), 1);
    ASSERT_EQ(Open(DefaultAt()), 1);
    HWND top = Top();
    ASSERT_NE(top, nullptr);
    // During: with the button held on a row of the menu.
    MoveTo(RowPoint(top, 0));
    qxtest::SendMouse(MOUSEEVENTF_LEFTDOWN);
    Handled();
    EXPECT_EQ(destroy_(), 1);
    EXPECT_FALSE(IsWindow(top));
    qxtest::SendMouse(MOUSEEVENTF_LEFTUP);
    Handled();
    EXPECT_EQ(destroy_(), 1);  // after
    EXPECT_TRUE(page_->chosen.empty());
    // From the page's own handler of the choice, as the pages do.
    page_->destroyOnChoice = destroy_;
    ASSERT_EQ(Open(DefaultAt()), 1);
    Key(VK_DOWN);
    Key(VK_RETURN);
    ASSERT_TRUE(WaitChosen());
    EXPECT_EQ(page_->chosen[0].w, 19u);
    EXPECT_EQ(AllMenuWindows(), 0);
}

TEST_F(PopfoldWindowTest, ASecondMenuReplacesTheFirst) {
    ASSERT_EQ(Open(DefaultAt()), 1);
    HWND first = Top();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(Open(POINT{400, 300}), 1);
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(VisibleMenus().size(), 1u);
    EXPECT_LE(AllMenuWindows(), 2);  // the top menu and its hidden submenu
}

TEST_F(PopfoldWindowTest, EverythingIsCopiedBeforeTheCallReturns) {
    std::vector<tagFUNCMENUITEM> table = SampleTable();
    ASSERT_EQ(Open(DefaultAt(), table.data()), 1);
    memset(table.data(), 0xEE, table.size() * sizeof(tagFUNCMENUITEM));
    table.clear();
    table.shrink_to_fit();
    for (CString& p : paths_) p = L"";
    Key(VK_DOWN);
    Key(VK_DOWN);
    Key(VK_RETURN);
    Key(VK_RETURN);
    ASSERT_TRUE(WaitChosen());
    EXPECT_EQ(page_->chosen[0].w, 64u);
    EXPECT_EQ(page_->chosen[0].l, 23);
}

TEST_F(PopfoldWindowTest, NothingToShowOrNoUsableOwnerOpensNothing) {
    std::vector<tagFUNCMENUITEM> empty(POPFOLD_MAX_ITEMS, Item(0, L""));
    EXPECT_EQ(Open(DefaultAt(), empty.data()), 0);
    EXPECT_EQ(create_(page_, 0x17, paths_[0], paths_[1], paths_[2], paths_[3], paths_[4], paths_[5], paths_[6],
                      paths_[7], nullptr),
              0);
    EXPECT_EQ(create_(nullptr, 0x17, paths_[0], paths_[1], paths_[2], paths_[3], paths_[4], paths_[5], paths_[6],
                      paths_[7], table_.data()),
              0);
    CWnd gone;  // an object without a window
    EXPECT_EQ(create_(&gone, 0x17, paths_[0], paths_[1], paths_[2], paths_[3], paths_[4], paths_[5], paths_[6],
                      paths_[7], table_.data()),
              0);
    EXPECT_EQ(AllMenuWindows(), 0);
    // An empty table also closes the menu it would replace.
    ASSERT_EQ(Open(DefaultAt()), 1);
    EXPECT_EQ(Open(DefaultAt(), empty.data()), 0);
    EXPECT_EQ(AllMenuWindows(), 0);
}

TEST_F(PopfoldWindowTest, AHostileTableShowsWhatIsValidAndReadsNothingBeyondIt) {
    // 200 records without a terminator right before a page that cannot be
    // read, texts without their zero, group bytes that name nothing.
    const size_t bytes = POPFOLD_MAX_ITEMS * sizeof(tagFUNCMENUITEM);
    qxtest::GuardedBlock block(bytes);
    ASSERT_TRUE(block.ok());
    auto* table = reinterpret_cast<tagFUNCMENUITEM*>(block.endMinus(bytes));
    for (int i = 0; i < POPFOLD_MAX_ITEMS; ++i) {
        table[i].Id = static_cast<uint16_t>(i == 0 ? 0x17FF : i == 1 ? 0x15FF : i < 6 ? 0x4000 + (i << 8) : 0x3001);
        for (int k = 0; k < POPFOLD_TEXT_CHARS; ++k) table[i].Text[k] = L'W';
    }
    table[2].Id = 0x4201;  // names a top-level record: fine
    table[3].Id = 0x43FE;  // past the table
    table[4].Id = 0x4403;  // a group record
    ASSERT_EQ(Open(DefaultAt(), table), 1);
    HWND top = Top();
    ASSERT_NE(top, nullptr);
    RECT r;
    GetWindowRect(top, &r);
    EXPECT_EQ(r.bottom - r.top, 2 * kRow + 2);  // the two top-level records
    Key(VK_DOWN);
    Key(VK_RIGHT);
    ASSERT_TRUE(WaitForSub());
    RECT s;
    GetWindowRect(Sub(), &s);
    EXPECT_EQ(s.bottom - s.top, 1 * kRow + 2);  // record 5 is its only item
    Key(VK_ESCAPE);
    Key(VK_DOWN);
    Key(VK_RIGHT);  // the second row (record 1) heads records 2 and 6 to 199
    ASSERT_TRUE(WaitForSub());
    GetWindowRect(Sub(), &s);
    EXPECT_GE(s.bottom - s.top, 2 * kRow + 2);
    Key(VK_RETURN);
    ASSERT_TRUE(WaitChosen());
    EXPECT_EQ(page_->chosen[0].w, 0x42u);
    EXPECT_EQ(page_->chosen[0].l, 0x15);
}

TEST_F(PopfoldWindowTest, AtTheScreenCornerTheMenuStaysInsideTheWorkArea) {
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    ASSERT_EQ(Open(POINT{work.right - 2, work.bottom - 2}), 1);
    std::vector<HWND> menus = VisibleMenus();
    ASSERT_EQ(menus.size(), 1u);
    RECT r;
    GetWindowRect(menus[0], &r);
    EXPECT_GE(r.left, work.left);
    EXPECT_GE(r.top, work.top);
    EXPECT_LE(r.right, work.right);
    EXPECT_LE(r.bottom, work.bottom);
    // Its submenu opens on the left, inside the area too.
    Key(VK_END);
    Key(VK_RIGHT);
    std::vector<HWND> both;
    ASSERT_TRUE(qxtest::PumpUntil([&] { return (both = VisibleMenus()).size() == 2; }, qxtest::kPatienceMs));
    HWND sub = both[0] == menus[0] ? both[1] : both[0];
    RECT s;
    GetWindowRect(sub, &s);
    EXPECT_EQ(s.right, r.left);
    EXPECT_LE(s.bottom, work.bottom);
}

TEST_F(PopfoldWindowTest, RowsShowThePicturesOrThePlainLookWhenTheyAreMissing) {
    const COLORREF normal = RGB(20, 120, 200), hover = RGB(200, 80, 20);
    std::wstring nor = dir_.file(L"MenuNor.BMP"), over = dir_.file(L"MenuOver.png");
    ASSERT_TRUE(popfold_test::WriteBmp(nor, 150, 23, [&](int, int) { return normal; }));
    ASSERT_TRUE(popfold_test::WritePng(over, 150, 23, [&](int, int) { return hover; }));
    paths_[0] = nor.c_str();
    paths_[1] = over.c_str();
    ASSERT_EQ(Open(DefaultAt()), 1);
    HWND top = Top();
    ASSERT_NE(top, nullptr);
    Key(VK_DOWN);  // row 0 lit
    RECT r;
    GetWindowRect(top, &r);
    int x = r.right - r.left - 5;
    // The lit row is drawn once the menu has painted and its pixels are on the screen.
    EXPECT_TRUE(ScreenShows(r, x, 3, hover)) << "row 0 lit";
    HBITMAP shot = popfold_test::CaptureScreen(r);
    // Row 0 lit: the hover picture; row 2: the normal picture; row 1 opens a
    // submenu whose own pictures are missing: the normal picture again.
    EXPECT_EQ(popfold_test::PixelOf(shot, x, 3), hover);
    EXPECT_EQ(popfold_test::PixelOf(shot, x, 1 + 2 * kRow + 2), normal);
    EXPECT_EQ(popfold_test::PixelOf(shot, 3, 1 + 1 * kRow + 2), normal);
    DeleteObject(shot);

    // No picture at all: a plain menu in the system's menu colours.
    for (CString& p : paths_) p = dir_.file(L"missing.bmp").c_str();
    ASSERT_EQ(Open(DefaultAt()), 1);
    top = Top();
    ASSERT_NE(top, nullptr);
    Key(VK_DOWN);
    GetWindowRect(top, &r);
    EXPECT_EQ(r.bottom - r.top, 4 * kRow + 2);
    EXPECT_TRUE(ScreenShows(r, 3, 3, GetSysColor(COLOR_HIGHLIGHT))) << "row 0 lit";
    shot = popfold_test::CaptureScreen(r);
    EXPECT_EQ(popfold_test::PixelOf(shot, 0, 0), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(popfold_test::PixelOf(shot, 3, 3), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(popfold_test::PixelOf(shot, 3, 1 + 2 * kRow + 2), GetSysColor(COLOR_MENU));
    DeleteObject(shot);
}

TEST_F(PopfoldWindowTest, TheWindowClassGoesWithTheLibrary) {
    ASSERT_EQ(Open(DefaultAt()), 1);
    EXPECT_EQ(destroy_(), 1);
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof(wc);
    ASSERT_TRUE(GetClassInfoExW(module_, POPFOLD_WINDOW_CLASS, &wc));
    // Freed with a menu open: the menu goes, and so does the class.
    ASSERT_EQ(Open(DefaultAt()), 1);
    HMODULE old = module_;
    FreeLibrary(module_);
    module_ = nullptr;
    destroy_ = nullptr;
    EXPECT_EQ(AllMenuWindows(), 0);
    EXPECT_FALSE(GetClassInfoExW(old, POPFOLD_WINDOW_CLASS, &wc));
}
