// Horizontal scrolling against real windows of the classes the scroller
// looks for, placed at known positions with the cursor moved over them.
#include "engine_fixture.h"
#include "fake_htmldoc.h"

#include <engine/hscroll.h>

#include <mshtml.h>
#include <oleacc.h>

#include <cstdio>

namespace {

// Child windows and scroll bars in a parent, for the scrolling and the search tests.
class ScrollWindowsTest : public EngineTest {
protected:
    HWND Child(const wchar_t* cls, HWND parent, int x, int y, int w, int h, DWORD style = 0) {
        // Children are visible so that WindowFromPoint can find them under the cursor.
        return windows.Create(cls, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent);
    }
    HWND Bar(HWND parent, int x, int y, int w, int h, DWORD style = SBS_HORZ) {
        // The built-in ScrollBar control: horizontal by default, vertical with SBS_VERT.
        return windows.CreateBuiltin(L"ScrollBar", WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent);
    }
};

class HScrollTest : public ScrollWindowsTest {
protected:
    void SetUp() override {
        // Base setup first, then a skip without a display; the cursor position is saved so
        // TearDown can put it back.
        EngineTest::SetUp();
        QX_REQUIRE_DISPLAY();
        GetCursorPos(&saved);
    }
    void TearDown() override {
        SetCursorPos(saved.x, saved.y);
        EngineTest::TearDown();
    }
    // Moves the cursor and checks that the window is really under it.
    void CursorOver(HWND hwnd, int x, int y) {
        // The ASSERTs fail the test when the cursor could not be placed or another window lies
        // over hwnd, since every scroll result depends on the window under the cursor.
        SetCursorPos(x, y);
        POINT pt;
        GetCursorPos(&pt);
        ASSERT_EQ(pt.x, x);
        ASSERT_EQ(WindowFromPoint(pt), hwnd);
    }
    HWND Popup(const wchar_t* cls, int x, int y, int w, int h, DWORD style = 0) {
        // Topmost, so no other window on the desktop covers the points the tests move the cursor
        // to.
        return windows.Create(cls, WS_POPUP | WS_VISIBLE | style, x, y, w, h, nullptr, WS_EX_TOPMOST);
    }
    static std::vector<std::string> Scrolls(HWND to) {
        // Pumps pending messages, then renders each WM_HSCROLL sent to `to` as its direction and
        // the bar handle from lParam; a null lParam means the window's own bar.
        CTestWindows::Pump();
        std::vector<std::string> out;
        for (const SeenMessage& m : CTestWindows::Of(WM_HSCROLL)) {
            if (m.hwnd != to) continue;
            char b[64];
            std::snprintf(b, sizeof b, "%s %p", m.wParam == SB_LINELEFT ? "left" : m.wParam == SB_LINERIGHT ? "right" : "?",
                          reinterpret_cast<void*>(m.lParam));
            out.push_back(b);
        }
        return out;
    }
    static std::string Bars(const char* dir, HWND bar) {
        char b[64];
        std::snprintf(b, sizeof b, "%s %p", dir, reinterpret_cast<void*>(bar));
        return b;
    }
    static Lines ClassLines(const char* cls) {
        // The two debugger lines ScrollHorizontal writes on every call, naming the class under the
        // cursor.
        return {"@0 debug ClassName:", std::string("@0 debug ") + cls};
    }
    POINT saved{};
};

TEST_F(HScrollTest, DesktopIconsDoNothing) {
    // Icons in a Progman window: only the class lines are logged and no scroll message is sent.
    HWND progman = Popup(L"Progman", 100, 100, 300, 200);
    HWND icons = Child(L"SysListView32", progman, 0, 0, 300, 200, WS_HSCROLL);
    ASSERT_TRUE(icons);
    CursorOver(icons, 200, 200);
    ScrollHorizontal(3);
    EXPECT_EQ(desk.All(), ClassLines("SysListView32"));
    EXPECT_TRUE(Scrolls(icons).empty());
}

TEST_F(HScrollTest, DesktopWindowDoesNothing) {
    // A corner where no window of this session lies.
    POINT pt = {1275, 5};
    // Skipped rather than failed when another window covers the corner, since the test needs the
    // bare desktop under the cursor.
    if (WindowFromPoint(pt) != GetDesktopWindow()) GTEST_SKIP() << "a window covers the corner";
    SetCursorPos(pt.x, pt.y);
    WCHAR cls[260] = L"";
    GetClassNameW(GetDesktopWindow(), cls, 260);
    ScrollHorizontal(3);
    // A count of 0 still logs the class lines: two calls give exactly two pairs and nothing more.
    ScrollHorizontal(0);
    Lines once = ClassLines(qxtest::Narrow(cls).c_str());
    Lines twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(desk.All(), twice) << "no search, no debugger line about a missing bar";
}

TEST_F(HScrollTest, BrowsersGetArrowKeysWithoutASearch) {
    // Each browser class gets arrow keys straight away; its window is destroyed after each round
    // so the next class is the one under the cursor.
    for (const wchar_t* cls : {L"MozillaWindowClass", L"Chrome_RenderWidgetHostHWND", L"OperaWindowClass"}) {
        HWND w = Popup(cls, 100, 100, 300, 200);
        CursorOver(w, 200, 200);
        ScrollHorizontal(3);
        ScrollHorizontal(-1);
        CTestWindows::Pump();
        std::vector<std::string> keys;
        for (const SeenMessage& m : CTestWindows::Seen()) {
            if (m.hwnd != w || (m.msg != WM_KEYDOWN && m.msg != WM_KEYUP)) continue;
            char b[48];
            std::snprintf(b, sizeof b, "%02X %08lX", (unsigned)m.wParam, (unsigned long)m.lParam);
            keys.push_back(b);
        }
        // +3 gives three left-arrow down/up pairs and -1 one right-arrow pair; each key-up lParam
        // differs from its key-down only in the top two bits, the previous-state and transition
        // bits.
        EXPECT_EQ(keys, (std::vector<std::string>{"25 014B0001", "25 C14B0001", "25 014B0001", "25 C14B0001",
                                                  "25 014B0001", "25 C14B0001", "27 014D0001", "27 C14D0001"}))
            << qxtest::Narrow(cls);
        Lines expected = ClassLines(qxtest::Narrow(cls).c_str());
        Lines twice = expected;
        twice.insert(twice.end(), expected.begin(), expected.end());
        // Only the class lines, twice: browsers log no search and no missing bar.
        EXPECT_EQ(desk.All(), twice);
        desk.Clear();
        windows.DestroyAll();
    }
}

TEST_F(HScrollTest, WordDocumentGetsBarMessagesAtTheBarsParent) {
    // _WwG has no bar of its own; its bar is a sibling, so WM_HSCROLL goes to the bar's parent
    // with the bar in lParam, one per step, positive counts left and negative right.
    HWND frame = Popup(L"QxFrame", 100, 100, 400, 300);
    HWND doc = Child(L"_WwG", frame, 0, 0, 400, 250);
    HWND bar = Bar(frame, 0, 250, 400, 17);
    ASSERT_TRUE(doc && bar);
    CursorOver(doc, 300, 200);
    ScrollHorizontal(3);
    EXPECT_EQ(Scrolls(frame), (std::vector<std::string>{Bars("left", bar), Bars("left", bar), Bars("left", bar)}));
    CTestWindows::Seen().clear();
    ScrollHorizontal(-2);
    EXPECT_EQ(Scrolls(frame), (std::vector<std::string>{Bars("right", bar), Bars("right", bar)}));
    // Messages only: no synthetic input is sent.
    EXPECT_TRUE(desk.Input().empty());
}

TEST_F(HScrollTest, ExcelClicksTheBarsArrowAndPutsTheCursorBack) {
    // EXCEL7 is scrolled by clicking the bar's arrows with absolute mouse input, 5 pixels inside
    // its top-left corner for left and inside its top-right for right.
    HWND frame = Popup(L"QxFrame", 100, 100, 400, 300);
    HWND sheet = Child(L"EXCEL7", frame, 0, 0, 400, 250);
    HWND bar = Bar(frame, 0, 250, 400, 17);
    ASSERT_TRUE(sheet && bar);
    RECT r;
    GetWindowRect(bar, &r);
    CursorOver(sheet, 300, 200);
    // Two steps give two down/up pairs at the left arrow; with the frame at (100, 100) the bar
    // starts at (100, 350), so the click lands at (105, 355).
    ScrollHorizontal(2);
    char left[96], right[96];
    std::snprintf(left, sizeof left, "at=%ld,%ld x0", r.left + 5, r.top + 5);
    std::snprintf(right, sizeof right, "at=%ld,%ld x0", r.right - 5, r.top + 5);
    EXPECT_EQ(desk.Input(), (Lines{std::string("@0 mouse ABSOLUTE+LEFTDOWN ") + left,
                                   std::string("@0 mouse ABSOLUTE+LEFTUP ") + left,
                                   std::string("@0 mouse ABSOLUTE+LEFTDOWN ") + left,
                                   std::string("@0 mouse ABSOLUTE+LEFTUP ") + left}));
    POINT pt;
    GetCursorPos(&pt);
    // The cursor is back where it was before the clicks.
    EXPECT_EQ(pt.x, 300);
    EXPECT_EQ(pt.y, 200);

    // With swapped buttons the right button clicks.
    desk.Clear();
    // The branch checks whether the swap took effect here; when it did the primary button is the
    // right one and the scroller clicks with it.
    SwapMouseButton(TRUE);
    bool swapped = GetSystemMetrics(SM_SWAPBUTTON) != 0;
    ScrollHorizontal(-1);
    // Swapped back at once so later tests and the desktop keep normal buttons.
    SwapMouseButton(FALSE);
    if (swapped)
        EXPECT_EQ(desk.Input(), (Lines{std::string("@0 mouse ABSOLUTE+RIGHTDOWN ") + right,
                                       std::string("@0 mouse ABSOLUTE+RIGHTUP ") + right}));
    else
        EXPECT_EQ(desk.Input(), (Lines{std::string("@0 mouse ABSOLUTE+LEFTDOWN ") + right,
                                       std::string("@0 mouse ABSOLUTE+LEFTUP ") + right}));
}

// The window's own bar was found, but the click point (5 pixels inside its
// top-left corner) lies on the sheet, not on the bar: nothing is clicked.
TEST_F(HScrollTest, ExcelNeverClicksBesideTheBar) {
    HWND sheet = Popup(L"EXCEL7", 100, 100, 400, 300, WS_HSCROLL);
    ASSERT_TRUE(sheet);
    CursorOver(sheet, 300, 200);
    ScrollHorizontal(3);
    EXPECT_TRUE(desk.Input().empty());
    POINT pt;
    GetCursorPos(&pt);
    EXPECT_EQ(pt.x, 300);
    EXPECT_EQ(pt.y, 200);
    CTestWindows::Pump();
    // No click reached the sheet either.
    EXPECT_TRUE(CTestWindows::Of(WM_LBUTTONDOWN).empty());
}

TEST_F(HScrollTest, PlainWindowWithItsOwnBar) {
    // An unknown class with its own bar gets WM_HSCROLL at itself with a null lParam; -3 gives
    // three "right" messages.
    HWND w = Popup(L"QxPlainScroll", 100, 100, 300, 200, WS_HSCROLL);
    CursorOver(w, 200, 150);
    ScrollHorizontal(-3);
    EXPECT_EQ(Scrolls(w), (std::vector<std::string>{Bars("right", nullptr), Bars("right", nullptr),
                                                    Bars("right", nullptr)}));
    CTestWindows::Seen().clear();
    // A count of 0 sends nothing.
    ScrollHorizontal(0);
    EXPECT_TRUE(Scrolls(w).empty());
}

TEST_F(HScrollTest, NoBarNoScroll) {
    HWND w = Popup(L"QxPlain", 100, 100, 300, 200);
    CursorOver(w, 200, 150);
    ScrollHorizontal(3);
    ScrollHorizontal(0);
    Lines expected = ClassLines("QxPlain");
    // When no bar is found a debug line follows the class lines on every call, even for a count of
    // 0.
    expected.push_back("@0 debug No scroll bar found\n");
    Lines twice = expected;
    twice.insert(twice.end(), expected.begin(), expected.end());
    EXPECT_EQ(desk.All(), twice);
    EXPECT_TRUE(Scrolls(w).empty());
}

// Every class of the method table under the cursor, the same neighbours each
// time: a frame holding the window and a horizontal bar below it. The class
// alone decides where the two steps go; names are compared exactly, so a
// class spelled in other case is scrolled like any other window.
TEST_F(HScrollTest, MethodByClassUnderTheCursor) {
    // The four outcomes: WM_HSCROLL to the bar's parent, mouse clicks on the bar, arrow keys to
    // the target, or WM_HSCROLL to the target itself with a null lParam.
    enum Method { kBarMessage, kBarClick, kArrowKeys, kPlain };
    const struct { const wchar_t* cls; Method method; } cases[] = {
        {L"_WwG", kBarMessage}, {L"AVL_AVView", kBarMessage}, {L"paneClassDC", kBarMessage},
        {L"VISIOG", kBarMessage}, {L"PSViewC", kBarMessage}, {L"EditControl", kBarMessage},
        {L"FrontPageEditorDocumentView", kBarMessage}, {L"OGrid", kBarMessage},
        {L"OFormSub", kBarMessage}, {L"OPrtPrevPage", kBarMessage},
        {L"EXCEL7", kBarClick},
        {L"MozillaWindowClass", kArrowKeys}, {L"Chrome_RenderWidgetHostHWND", kArrowKeys},
        {L"OperaWindowClass", kArrowKeys},
        {L"QxPlain", kPlain}, {L"DirectUIHWND", kPlain}, {L"excel7", kPlain}, {L"_wwg", kPlain},
        {L"mozillawindowclass", kPlain}, {L"Chrome_RenderWidgetHost", kPlain}};
    for (const auto& c : cases) {
        const std::string name = qxtest::Narrow(c.cls);
        HWND frame = Popup(L"QxFrame", 100, 100, 400, 300);
        // The target fills the frame above the bar, which runs along the frame's bottom edge.
        HWND target = Child(c.cls, frame, 0, 0, 400, 250);
        HWND bar = Bar(frame, 0, 250, 400, 17);
        ASSERT_TRUE(frame && target && bar) << name;
        CursorOver(target, 300, 200);
        // Logs are cleared after the windows are made, so only the effects of ScrollHorizontal(2)
        // are counted.
        desk.Clear();
        CTestWindows::Seen().clear();
        ScrollHorizontal(2);

        std::vector<std::string> toFrame = Scrolls(frame), toTarget = Scrolls(target);
        std::vector<std::string> keys;
        for (const SeenMessage& m : CTestWindows::Seen())
            if (m.hwnd == target && (m.msg == WM_KEYDOWN || m.msg == WM_KEYUP))
                keys.push_back(m.msg == WM_KEYDOWN ? "down" : "up");
        RECT r;
        GetWindowRect(bar, &r);
        char at[64];
        std::snprintf(at, sizeof at, " at=%ld,%ld x0", r.left + 5, r.top + 5);
        const std::string down = std::string("@0 mouse ABSOLUTE+LEFTDOWN") + at;
        const std::string up = std::string("@0 mouse ABSOLUTE+LEFTUP") + at;

        const std::vector<std::string> none;
        // Two steps of a positive count go left.
        const std::vector<std::string> twiceToBar = {Bars("left", bar), Bars("left", bar)};
        const std::vector<std::string> twiceToNone = {Bars("left", nullptr), Bars("left", nullptr)};
        switch (c.method) {
        case kBarMessage:
            EXPECT_EQ(toFrame, twiceToBar) << name;
            EXPECT_EQ(toTarget, none) << name;
            EXPECT_TRUE(desk.Input().empty()) << name;
            break;
        case kBarClick:
            EXPECT_EQ(desk.Input(), (Lines{down, up, down, up})) << name;
            EXPECT_EQ(toFrame, none) << name;
            EXPECT_EQ(toTarget, none) << name;
            break;
        case kArrowKeys:
            EXPECT_EQ(keys, (std::vector<std::string>{"down", "up", "down", "up"})) << name;
            // Exactly one pair of class lines: browsers log nothing else.
            EXPECT_EQ(desk.All(), ClassLines(name.c_str())) << name;  // no search at all
            EXPECT_EQ(toFrame, none) << name;
            break;
        case kPlain:
            // The target itself receives both messages with a null lParam, and the frame none,
            // though a bar lies below.
            EXPECT_EQ(toTarget, twiceToNone) << name;
            EXPECT_EQ(toFrame, none) << name;
            EXPECT_TRUE(keys.empty()) << name;
            EXPECT_TRUE(desk.Input().empty()) << name;
            break;
        }
        windows.DestroyAll();
        // Window classes match without regard to case: the next spelling
        // must get a class of its own.
        UnregisterClassW(c.cls, GetModuleHandleW(nullptr));
    }
}

// The same wide bar qualifies for a point at x 120 and not at x 500; a vertical bar and a plain
// child do not, while a child with WS_HSCROLL and an "Internet Explorer_Server" child do.
TEST_F(HScrollTest, CandidateTest) {
    HWND frame = Popup(L"QxFrame", 100, 100, 400, 300);
    HWND wide = Bar(frame, 0, 250, 400, 17);
    HWND tall = Bar(frame, 380, 0, 17, 250, SBS_VERT);
    HWND plain = Child(L"QxPlain", frame, 0, 0, 100, 100);
    HWND scrolled = Child(L"QxPlain", frame, 100, 0, 100, 100, WS_HSCROLL);
    HWND ie = Child(L"Internet Explorer_Server", frame, 200, 0, 100, 100);
    CFindScrollBar left(POINT{120, 120});
    CFindScrollBar pastRight(POINT{500, 120});
    EXPECT_TRUE(left.IsScrollBarCandidate(wide));
    EXPECT_FALSE(pastRight.IsScrollBarCandidate(wide));
    EXPECT_FALSE(left.IsScrollBarCandidate(tall));
    EXPECT_FALSE(left.IsScrollBarCandidate(plain));
    EXPECT_TRUE(left.IsScrollBarCandidate(scrolled));
    EXPECT_TRUE(left.IsScrollBarCandidate(ie));
    // IsScrollTargetWindow rejects null and the desktop window and accepts an ordinary child.
    EXPECT_FALSE(IsScrollTargetWindow(nullptr));
    EXPECT_FALSE(IsScrollTargetWindow(GetDesktopWindow()));
    EXPECT_TRUE(IsScrollTargetWindow(plain));
}

// A Visio-like drawing whose bar lies in another branch of the parent: the
// enumeration takes a bar up to 25 pixels outside the target's edges.
TEST_F(HScrollTest, NeighbourBarWithin25Pixels) {
    // The bar's left edge lies `offset` pixels left of the target's (target at x 50, bar at 50 -
    // offset) with both right edges at 350; 25 is accepted, 26 ends in "No scroll bar found".
    for (int offset : {25, 26}) {
        HWND frame = Popup(L"QxFrame", 100, 100, 400, 300);
        HWND target = Child(L"VISIOG", frame, 50, 0, 300, 200);
        HWND holder = Child(L"QxHolder", frame, 0, 200, 400, 50);
        HWND bar = Bar(holder, 50 - offset, 0, 300 + offset, 17);
        ASSERT_TRUE(target && bar);
        CursorOver(target, 200, 150);
        ScrollHorizontal(1);
        if (offset == 25) {
            EXPECT_EQ(Scrolls(holder), (std::vector<std::string>{Bars("left", bar)}));
        } else {
            EXPECT_TRUE(Scrolls(holder).empty());
            ASSERT_FALSE(desk.All().empty());
            EXPECT_EQ(desk.All().back(), "@0 debug No scroll bar found\n");
        }
        desk.Clear();
        windows.DestroyAll();
    }
}

// The web page of an "Internet Explorer_Server" window, reached through the
// document the window hands out.
FakeHtmlLog* g_HtmlLog;
bool g_AnswerDocument = true;
LRESULT CALLBACK IeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // RegisterWindowMessageW gives the same id for the same name everywhere in the session, so the
    // scroller's document request arrives as this id.
    static UINT getObject = RegisterWindowMessageW(L"WM_HTML_GETOBJECT");
    if (msg == getObject && g_HtmlLog) {
        // Answering 0 hands out no document, as NoDocumentNoScroll needs.
        if (!g_AnswerDocument) return 0;
        IUnknown* doc = CreateFakeHtmlDocument(g_HtmlLog);
        // LresultFromObject takes its own reference for the result, so the creator's reference is
        // released right after.
        LRESULT r = LresultFromObject(IID_IHTMLDocument2, wParam, doc);
        doc->Release();
        return r;
    }
    if (msg == WM_HSCROLL) {
        // Recorded in the shared list, so Scrolls sees messages for this window, whose class is
        // registered here rather than through the test windows.
        CTestWindows::Seen().push_back({hwnd, msg, wParam, lParam});
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class IeScrollTest : public HScrollTest {
protected:
    void SetUp() override {
        HScrollTest::SetUp();
        // Nothing below runs when the base setup skipped the test.
        if (IsSkipped()) return;
        CoInitialize(nullptr);
        // Other tests may have registered the class with a plain procedure.
        UnregisterClassW(L"Internet Explorer_Server", GetModuleHandleW(nullptr));
        WNDCLASSW wc = {};
        wc.lpfnWndProc = IeProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"Internet Explorer_Server";
        // Registered with IeProc, so this window answers the document request and records
        // WM_HSCROLL.
        RegisterClassW(&wc);
        ie = CreateWindowExW(WS_EX_TOPMOST, L"Internet Explorer_Server", L"", WS_POPUP | WS_VISIBLE, 100, 100,
                             300, 200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_TRUE(ie);
        UpdateWindow(ie);
        // Set only once the window exists; IeProc ignores the document request while g_HtmlLog is
        // null.
        g_HtmlLog = &log;
        g_AnswerDocument = true;
        CursorOver(ie, 200, 150);
    }
    void TearDown() override {
        g_HtmlLog = nullptr;
        if (ie) DestroyWindow(ie);
        UnregisterClassW(L"Internet Explorer_Server", GetModuleHandleW(nullptr));
        CoUninitialize();
        HScrollTest::TearDown();
    }
    FakeHtmlLog log;
    HWND ie = nullptr;
};

TEST_F(IeScrollTest, ScriptScrollsThePage) {
    // Each of the three steps calls scrollBy once with x -10 and y 0: a positive count scrolls the
    // page 10 pixels left per step.
    ScrollHorizontal(3);
    EXPECT_EQ(log.scrollCalls, 3);
    EXPECT_EQ(log.lastX, -10);
    EXPECT_EQ(log.lastY, 0);
    // The document and window objects made for each step are all released again.
    EXPECT_EQ(log.liveObjects, 0) << "every interface is released";
    ScrollHorizontal(-1);
    EXPECT_EQ(log.scrollCalls, 4);
    EXPECT_EQ(log.lastX, 10);
    // When scrollBy succeeds no fallback message is sent.
    EXPECT_TRUE(Scrolls(ie).empty());
}

TEST_F(IeScrollTest, FailedScriptScrollFallsBackToTheScrollMessage) {
    // When scrollBy fails each step falls back to WM_HSCROLL at the window with a null lParam: two
    // steps give two script calls and two messages.
    log.scrollResult = E_FAIL;
    ScrollHorizontal(2);
    EXPECT_EQ(log.scrollCalls, 2);
    EXPECT_EQ(Scrolls(ie), (std::vector<std::string>{Bars("left", nullptr), Bars("left", nullptr)}));
}

TEST_F(IeScrollTest, NoDocumentNoScroll) {
    // With no document neither a script call nor a message happens.
    g_AnswerDocument = false;
    ScrollHorizontal(3);
    EXPECT_EQ(log.scrollCalls, 0);
    EXPECT_TRUE(Scrolls(ie).empty());
}

}  // namespace

namespace {

// The search itself, over hidden windows (the search does not look at
// visibility): the special classes along the way.
class ScrollBarSearch : public ScrollWindowsTest {
protected:
    // The frame stays hidden: the search takes the point it was given rather than the cursor, and
    // ignores visibility.
    HWND Frame() { return windows.Create(L"QxFrame", WS_POPUP, 100, 100, 400, 300); }
    // Every frame starts at (100, 100), so (150, 150) lies inside each target.
    CFindScrollBar search{POINT{150, 150}};  // inside every target below
};

// In a DirectUIHWND view the bar sits in its second child; the first child, without one, is passed
// over.
TEST_F(ScrollBarSearch, ExplorerViewLooksIntoItsSecondChild) {
    HWND frame = Frame();
    HWND view = Child(L"DirectUIHWND", frame, 0, 0, 400, 300);
    Child(L"QxPlain", view, 300, 0, 100, 20);
    HWND second = Child(L"QxPlain", view, 300, 20, 100, 20);
    HWND bar = Bar(second, 0, 0, 100, 17);
    EXPECT_EQ(search.FindScrollBarNearCursor(view), bar);
}

// An AVL_AVScrollBar wrapper beside the page hands out its bar only when it is horizontal; a
// vertical one gives null.
TEST_F(ScrollBarSearch, AcrobatWrapperHandsOutItsHorizontalBar) {
    for (DWORD style : {static_cast<DWORD>(SBS_HORZ), static_cast<DWORD>(SBS_VERT)}) {
        HWND frame = Frame();
        HWND page = Child(L"AVL_AVView", frame, 0, 0, 400, 250);
        HWND wrapper = Child(L"AVL_AVScrollBar", frame, 0, 250, 400, 20);
        HWND bar = Bar(wrapper, 0, 0, 400, 17, style);
        EXPECT_EQ(search.FindScrollBarNearCursor(page), style == SBS_HORZ ? bar : nullptr) << style;
        windows.DestroyAll();
    }
}

// An AfxWnd pane created before the target still has its bar found.
TEST_F(ScrollBarSearch, OlderMfcPaneBeforeTheTarget) {
    for (const wchar_t* cls : {L"AfxWnd70", L"AfxWnd42"}) {
        HWND frame = Frame();
        HWND pane = Child(cls, frame, 0, 250, 400, 20);
        HWND bar = Bar(pane, 0, 0, 400, 17);
        HWND target = Child(L"OGrid", frame, 0, 0, 400, 250);
        EXPECT_EQ(search.FindScrollBarNearCursor(target), bar) << qxtest::Narrow(cls);
        windows.DestroyAll();
    }
}

// For MozillaWindowClass the search returns the parent frame itself.
TEST_F(ScrollBarSearch, FirefoxContentStandsForItsParent) {
    HWND frame = Frame();
    HWND content = Child(L"MozillaWindowClass", frame, 0, 0, 400, 300);
    EXPECT_EQ(search.FindScrollBarNearCursor(content), frame);
}

TEST_F(ScrollBarSearch, ChildUnderTheCursorIsTheTarget) {
    HWND frame = Frame();
    HWND inner = Child(L"QxPlain", frame, 0, 0, 200, 200, WS_HSCROLL);
    // The second child spans x 300 to 500 on screen and so does not hold the point, though it has
    // a bar too.
    Child(L"QxPlain", frame, 200, 0, 200, 200, WS_HSCROLL);
    // The cursor at (150, 150) lies in the first child: it qualifies itself.
    EXPECT_EQ(search.FindScrollBarNearCursor(frame), inner);
}

}  // namespace

namespace {

// A thread already in the multithreaded apartment: the scroller's own COM
// start fails there and must not end the thread's apartment.
DWORD WINAPI ScrollInMultithreadedApartment(LPVOID result) {
    // hr[0] is this thread's own join of the multithreaded apartment, hr[1] a second join after
    // the scroller ran.
    HRESULT* hr = static_cast<HRESULT*>(result);
    hr[0] = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // The scroller runs here with the thread already in the multithreaded apartment.
    ScrollIEDocument(true, nullptr);
    hr[1] = CoInitializeEx(nullptr, COINIT_MULTITHREADED);  // S_FALSE: still in it
    // Each successful CoInitializeEx is balanced by a CoUninitialize, the later one first.
    if (SUCCEEDED(hr[1])) CoUninitialize();
    if (SUCCEEDED(hr[0])) CoUninitialize();
    return 0;
}

TEST(ScrollIEDocumentCom, LeavesTheThreadsApartmentAlone) {
    HRESULT hr[2] = {E_FAIL, E_FAIL};
    // A fresh thread, so the test thread's own apartment plays no part.
    HANDLE thread = CreateThread(nullptr, 0, ScrollInMultithreadedApartment, hr, 0, nullptr);
    ASSERT_TRUE(thread);
    WaitForSingleObject(thread, 10000);
    CloseHandle(thread);
    // S_OK shows this thread joined the apartment itself; S_FALSE afterwards shows the scroller
    // left it in place.
    ASSERT_EQ(hr[0], S_OK);
    EXPECT_EQ(hr[1], S_FALSE);
}

}  // namespace
