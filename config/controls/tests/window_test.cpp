// The skinned controls as real windows driven by real input (SendInput):
// hover, capture, pushed state and notifications of the three button
// classes step by step, their tooltips and picture sets; the macro list's
// in-place edit by double clicks and keys; the popup menu's rows and the
// choice a click posts.
#include <controls/controls.h>

#include "fixtures.h"
#include "input.h"

namespace {

using ctltest::CHost;
using ctltest::LeftDown;
using ctltest::LeftUp;
using ctltest::MoveTo;

// Fixture for every test here: it opens a host window whose client area the tests treat as
// starting at screen point 100,100, adds the four private notifications the tests count to the
// host's watch list, and parks the pointer at 700,700 so that no control starts out lit.
class Windows : public ::testing::Test {
protected:
    void SetUp() override {
        // A machine without a display skips the test here, and the derived fixtures check
        // IsSkipped before they build anything on top.
        QX_REQUIRE_DISPLAY();
        // GDI+ must already be running, because every picture the tests make is a Gdiplus::Bitmap.
        ASSERT_TRUE(gdiplus.IsStarted());
        host.watched = {WM_BTN_MOUSE_EVENT, WM_LISTBOX_EDITED, WM_LISTBOX_SELCHANGED, WM_MENUITEM_CHOSEN};
        ASSERT_TRUE(host.Open(100, 100, 420, 300));
        MoveTo(POINT{700, 700});
    }
    // The host may not exist if SetUp stopped early. Pumping after the destroy lets the
    // destruction messages run before the next test opens its own host.
    void TearDown() override {
        if (host.m_hWnd) host.DestroyWindow();
        qxtest::Pump(20);
    }
    // Declared before host, so it is destroyed after it (members go in reverse order). This means
    // the controls and their GDI+ pictures are gone before the GDI+ session ends.
    CGdiplusSession gdiplus;
    CHost host;
};

// One step of a button's table: an input and what the button and its
// parent show afterwards.
// PressAndLeave: the press and a move far off in one go, before the button
// has seen any move after its press.
enum class Do { MoveIn, MoveOut, Press, Release, MoveInside, PressAndLeave, OtherTakesCapture };
// The expected state after one input. The three counts are totals since the table began, because
// the host's log is not cleared between steps.
struct Step {
    Do action;
    bool hover, capture, pushed;
    int downs, ups, clicks;  // WM_BTN_MOUSE_EVENT down / up, BN_CLICKED so far
};

// Runs the table against the given button. For each step it does the input, then checks the hover
// flag, the capture, BST_PUSHED and the running totals. With notify false the down and up totals
// go unchecked, for button classes that send no WM_BTN_MOUSE_EVENT. Afterwards it checks that
// every logged notification names this button and that presses and releases alternate.
template <class Button>
void RunSteps(CHost& host, Button& button, const std::vector<Step>& steps, bool notify) {
    // The rectangle is in screen coordinates, which is what the MoveTo points below are given in.
    CRect rc;
    button.GetWindowRect(&rc);
    // A second child of the host, with its own id 0x77. It exists only so that OtherTakesCapture
    // has a window outside the button to take the capture.
    CWnd other;
    ASSERT_TRUE(other.CreateEx(0, AfxRegisterWndClass(0), L"dragging window", WS_CHILD | WS_VISIBLE,
                               CRect(300, 200, 340, 240), &host, 0x77));
    int i = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(::testing::Message() << "step " << i++);
        switch (s.action) {
        // MoveIn and MoveInside are two different points inside the button, so going from one to
        // the other yields a real move message. MoveOut lands 60 and 40 pixels past the
        // bottom-right corner.
        case Do::MoveIn: MoveTo(POINT{rc.left + 10, rc.top + 8}); break;
        case Do::MoveInside: MoveTo(POINT{rc.left + 20, rc.top + 10}); break;
        case Do::MoveOut: MoveTo(POINT{rc.right + 60, rc.bottom + 40}); break;
        case Do::Press: LeftDown(); break;
        case Do::Release: LeftUp(); break;
        case Do::PressAndLeave:
            // The two events are sent with no settling between them, so both are queued before the
            // button handles the press.
            ctltest::SendMouse(MOUSEEVENTF_LEFTDOWN);
            ctltest::SendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, rc.right + 60, rc.bottom + 40);
            ctltest::Settle();
            break;
        case Do::OtherTakesCapture:
            // Another window of the program starts a drag of its own: the
            // button lets it have the capture (and, the pointer still over
            // it, takes it back for its hover afterwards).
            other.SetCapture();
            ctltest::Settle();
            EXPECT_EQ(other.m_hWnd, ::GetCapture());
            ::ReleaseCapture();
            ctltest::Settle();
            break;
        }
        EXPECT_EQ(s.hover, button.m_bHover != FALSE);
        EXPECT_EQ(s.capture, ::GetCapture() == button.m_hWnd);
        EXPECT_EQ(s.pushed, (button.GetState() & BST_PUSHED) != 0);
        if (notify) {
            EXPECT_EQ(s.downs, host.Count(WM_BTN_MOUSE_EVENT, WM_LBUTTONDOWN));
            EXPECT_EQ(s.ups, host.Count(WM_BTN_MOUSE_EVENT, WM_LBUTTONUP));
        }
        // Every button in these tables is created with id 0, hence the 0 in the BN_CLICKED WPARAM.
        EXPECT_EQ(s.clicks, host.Count(WM_COMMAND, MAKEWPARAM(0, BN_CLICKED)));
    }
    for (const auto& m : host.log) {
        // Only the button may have sent these. The helper window's id 0x77 would show up as a
        // different lParam.
        if (m.message == WM_COMMAND || m.message == WM_BTN_MOUSE_EVENT) {
            EXPECT_EQ(reinterpret_cast<LPARAM>(button.m_hWnd), m.lParam);
        }
    }
    // Every press came with its release, in order.
    int open = 0;
    // open goes up by one per down and down by one per up. Staying at 0 or 1 means no second press
    // before a release and no release before a press.
    for (const auto& m : host.log) {
        if (m.message != WM_BTN_MOUSE_EVENT) continue;
        open += m.wParam == WM_LBUTTONDOWN ? 1 : -1;
        EXPECT_TRUE(open == 0 || open == 1);
    }
}

// All three pictures are the host's size, 420 by 300, with a different blue tag in each. The
// button cuts its own part from them at its place in the host.
TEST_F(Windows, BitmapButtonFollowsTheMouseAndReportsEveryPressAndRelease) {
    Gdiplus::Bitmap* normal = ctltest::PatternPicture(420, 300, 0x10);
    Gdiplus::Bitmap* hover = ctltest::PatternPicture(420, 300, 0x80);
    Gdiplus::Bitmap* pressed = ctltest::PatternPicture(420, 300, 0xF0);
    CBitmapBtn button;
    const CRect rc(40, 50, 120, 80);
    ASSERT_TRUE(button.Create(L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW | WS_TABSTOP, rc, &host, 0));
    // The button drops WS_TABSTOP even though Create was given it.
    EXPECT_FALSE(button.GetStyle() & WS_TABSTOP);
    // The pictures are the normal, hover, pressed and checked ones; the last is the normal one
    // again.
    button.SetImages(rc.left, rc.top, rc.Width(), rc.Height(), normal, hover, pressed, normal);
    button.SetButtonText(CString(L"Apply"), 1);
    // This switches on the WM_BTN_MOUSE_EVENT reports that RunSteps counts when notify is true.
    button.m_bNotifyMouse = TRUE;
    delete normal;  // the button keeps copies
    delete hover;
    delete pressed;
    // The looks on screen: each state picture at the button's place.
    auto tagOnScreen = [&] {
        // The paint must happen before the screen pixel is read. The expected red 42 and green 52
        // are the button's place plus the pixel offset (40+2, 50+2), which shows the picture was
        // cut at the button's own place.
        button.RedrawWindow();
        HDC dc = ::GetDC(button.m_hWnd);
        COLORREF c = ::GetPixel(dc, 2, 2);
        ::ReleaseDC(button.m_hWnd, dc);
        EXPECT_EQ(42, GetRValue(c));
        EXPECT_EQ(52, GetGValue(c));
        return GetBValue(c);
    };
    EXPECT_EQ(0x10, tagOnScreen());

    // From the first move the hover alone holds the capture, before any press.
    RunSteps(host, button,
             {
                 {Do::MoveIn, true, true, false, 0, 0, 0},
                 {Do::Press, true, true, true, 1, 0, 0},
                 // The click; the button class gives the capture back and
                 // the move that follows takes it for the hover again.
                 {Do::Release, true, true, false, 1, 1, 1},
                 {Do::MoveInside, true, true, false, 1, 1, 1},
                 {Do::MoveOut, false, false, false, 1, 1, 1},
                 {Do::MoveIn, true, true, false, 1, 1, 1},
                 // Soon after the first: a double click, which presses too.
                 {Do::Press, true, true, true, 2, 1, 1},
                 // Dragged off while held: unlit, the capture kept, so the
                 // release still reaches the button (no click outside).
                 {Do::MoveOut, false, true, false, 2, 1, 1},
                 {Do::Release, false, false, false, 2, 2, 1},
                 // Pressed and flicked off at once: the press keeps the
                 // capture, the release outside still comes back.
                 {Do::MoveIn, true, true, false, 2, 2, 1},
                 {Do::PressAndLeave, false, true, false, 3, 2, 1},
                 {Do::Release, false, false, false, 3, 3, 1},
                 {Do::MoveIn, true, true, false, 3, 3, 1},
                 {Do::OtherTakesCapture, true, true, false, 3, 3, 1},
             },
             true);

    MoveTo(POINT{700, 700});
    // rc is in host client coordinates. Adding 100 turns it into screen coordinates, and parking
    // first makes this a fresh entry.
    MoveTo(POINT{rc.left + 100 + 10, rc.top + 100 + 8});
    EXPECT_EQ(0x80, tagOnScreen());
    LeftDown();
    // While held, the pressed picture (tag 0xF0) shows.
    EXPECT_EQ(0xF0, tagOnScreen());
    LeftUp();
    // The check is set after the release and the pointer then leaves, so neither hover nor press
    // can pick the picture.
    button.SetCheck(TRUE);
    MoveTo(POINT{700, 700});
    EXPECT_EQ(0x10, tagOnScreen());  // checked: the fourth picture (here the normal one)

    // Without a hover picture the normal one shows while lit.
    Gdiplus::Bitmap* only = ctltest::PatternPicture(420, 300, 0x22);
    // Unchecked again, so that the checked picture cannot be the one shown.
    button.SetCheck(FALSE);
    button.SetImages(rc.left, rc.top, rc.Width(), rc.Height(), only, nullptr, nullptr, nullptr);
    delete only;
    MoveTo(POINT{rc.left + 100 + 10, rc.top + 100 + 8});
    // The button is lit by its flag, yet with no hover picture it paints tag 0x22 from the normal
    // one.
    EXPECT_TRUE(button.m_bHover);
    EXPECT_EQ(0x22, tagOnScreen());
}

// The table shared by both GDI bitmap button classes. Its down and up totals stay 0 and are not
// checked. Unlike CBitmapBtn's table, a release after dragging off still counts as a command.
template <class Button>
void StateButtonTable(CHost& host, Button& button) {
    RunSteps(host, button,
             {
                 {Do::MoveIn, true, true, false, 0, 0, 0},
                 {Do::Press, true, true, true, 0, 0, 0},
                 // One command per release; the hover keeps the capture.
                 {Do::Release, true, true, false, 0, 0, 1},
                 {Do::MoveOut, false, false, false, 0, 0, 1},
                 {Do::MoveIn, true, true, false, 0, 0, 1},
                 {Do::Press, true, true, true, 0, 0, 1},
                 {Do::MoveOut, false, true, false, 0, 0, 1},
                 // Released outside: still one command, the pushed state
                 // and the press's capture gone with it.
                 {Do::Release, false, false, false, 0, 0, 2},
                 {Do::MoveIn, true, true, false, 0, 0, 2},
                 {Do::PressAndLeave, false, true, false, 0, 0, 2},
                 {Do::Release, false, false, false, 0, 0, 3},
                 {Do::MoveIn, true, true, false, 0, 0, 3},
                 {Do::OtherTakesCapture, true, true, false, 0, 0, 3},
             },
             false);
}

TEST_F(Windows, StateBitmapButtonsSendOneCommandPerRelease) {
    // Five pictures of the host's size: normal, hover, pressed, disabled and checked. Only the Ex
    // class takes the fifth.
    CBitmap normal, hover, pressed, disabled, checked;
    ctltest::PatternBitmap(normal, 420, 300, 0x10);
    ctltest::PatternBitmap(hover, 420, 300, 0x80);
    ctltest::PatternBitmap(pressed, 420, 300, 0xF0);
    ctltest::PatternBitmap(disabled, 420, 300, 0x40);
    ctltest::PatternBitmap(checked, 420, 300, 0xC0);
    {
        SCOPED_TRACE("CGDIBitmapBtn");
        CGDIBitmapBtn button;
        ASSERT_TRUE(button.Create(L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW | WS_BORDER, CRect(40, 50, 140, 72), &host, 0));
        button.SetImages(normal, hover, pressed, disabled, CRect(40, 50, 140, 72));
        // The border asked for at Create is stripped from the style.
        EXPECT_FALSE(button.GetStyle() & WS_BORDER);
        StateButtonTable(host, button);
        // The first button is destroyed before the second takes the same place, so pointer moves
        // can reach only the second.
        button.DestroyWindow();
    }
    MoveTo(POINT{700, 700});
    // The second table's totals start at zero again.
    host.log.clear();
    {
        SCOPED_TRACE("CGDIBitmapBtnEx");
        CGDIBitmapBtnEx button;
        ASSERT_TRUE(button.Create(L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(40, 50, 140, 72), &host, 0));
        button.SetImages(normal, hover, pressed, disabled, checked, CRect(40, 50, 140, 72));
        StateButtonTable(host, button);
    }
}

// The main thread waits on ready until the helper thread has written the handle of its window into
// *other.
struct OtherCtx {
    HANDLE ready;
    HWND* other;
};

// Runs on its own thread, and so with its own message queue, as a separate program would. It makes
// a visible top-level window and tries to bring it to the front, reports it, then pumps until
// WM_QUIT. The window is destroyed on the thread that created it.
DWORD WINAPI OtherProgram(LPVOID p) {
    auto* c = static_cast<OtherCtx*>(p);
    HWND w = CreateWindowExW(0, L"STATIC", L"other program", WS_POPUP | WS_VISIBLE, 600, 500, 100, 60, nullptr,
                             nullptr, nullptr, nullptr);
    SetForegroundWindow(w);
    *c->other = w;
    SetEvent(c->ready);
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
    DestroyWindow(w);
    return 0;
}

TEST_F(Windows, ButtonsStayDarkWhileAnotherProgramIsActive) {
    CBitmapBtn button;
    ASSERT_TRUE(button.Create(L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(40, 50, 120, 80), &host, 0));
    // Another thread's window takes the foreground, as another program's.
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HWND other = nullptr;
    DWORD otherThread = 0;
    OtherCtx ctx{ready, &other};
    HANDLE thread = CreateThread(nullptr, 0, &OtherProgram, &ctx, 0, &otherThread);

    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ready, qxtest::kPatienceMs));
    // GetActiveWindow is per-thread, so it turns null here once the foreground belongs to the
    // other thread.
    qxtest::PumpUntil([] { return ::GetActiveWindow() == nullptr; }, qxtest::kPatienceMs);
    ASSERT_EQ(nullptr, ::GetActiveWindow());
    // Two moves are made, so the button gets a move to react to and not just an entry.
    ctltest::MoveTo(button.m_hWnd, 10, 10);
    ctltest::MoveTo(button.m_hWnd, 20, 12);
    EXPECT_FALSE(button.m_bHover);
    EXPECT_NE(button.m_hWnd, ::GetCapture());
    // WM_QUIT ends the helper's loop so that it destroys its window. The wait is limited to 5
    // seconds.
    PostThreadMessageW(otherThread, WM_QUIT, 0, 0);
    WaitForSingleObject(thread, 5000);
    CloseHandle(thread);
    CloseHandle(ready);
    // Back in front: the first move lights it.
    host.Activate();
    ctltest::MoveTo(button.m_hWnd, 10, 10);
    EXPECT_TRUE(button.m_bHover);
}

TEST_F(Windows, ToolTipsOfEachButtonClass) {
    CBitmapBtn plain;
    CGDIBitmapBtn state;
    CGDIBitmapBtnEx label;
    ASSERT_TRUE(plain.Create(L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 60, 30), &host, 0));
    ASSERT_TRUE(state.Create(L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(10, 40, 60, 60), &host, 0));
    ASSERT_TRUE(label.Create(L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(10, 70, 60, 90), &host, 0));
    CString first(L"Close"), second(L"Close the window"), tip(L"Volume up");
    // The tooltip window comes with the first pointer message a button
    // relays; a text set before waits for it, and other messages make none.
    auto relay = [](CButton& b, UINT message) {
        MSG m = {b.m_hWnd, message, 0, MAKELPARAM(5, 5), 0, {0, 0}};
        b.PreTranslateMessage(&m);
    };
    // A null text is accepted. Of the three texts the last one wins, and only one tool is
    // registered.
    plain.SetToolTipText(nullptr);
    plain.SetToolTipText(&first);
    plain.SetToolTipText(&second);
    // WM_PAINT is not a pointer message, so the text keeps waiting.
    relay(plain, WM_PAINT);
    EXPECT_EQ(nullptr, plain.m_ToolTip.m_hWnd);
    relay(plain, WM_MOUSEMOVE);
    ASSERT_NE(nullptr, plain.m_ToolTip.m_hWnd);
    EXPECT_EQ(1, plain.m_ToolTip.GetToolCount());
    CString text;
    // The button registers its tool with id 1.
    plain.m_ToolTip.GetText(text, &plain, 1);
    EXPECT_STREQ(L"Close the window", text);

    state.SetToolTipText(&tip);
    label.SetToolTipText(&tip);
    // A timer message does not create the window either; the mouse move that follows does.
    relay(state, WM_TIMER);
    EXPECT_EQ(nullptr, state.m_ToolTip.m_hWnd);
    relay(state, WM_MOUSEMOVE);
    relay(label, WM_LBUTTONDOWN);
    // Once the window is there, a new text goes straight to it.
    label.SetToolTipText(&second);
    // Both bitmap-button classes share the same tooltip style, text colour and 200 ms initial
    // delay.
    for (CToolTipCtrl* t : {&state.m_ToolTip, &label.m_ToolTip}) {
        ASSERT_NE(nullptr, t->m_hWnd);
        EXPECT_TRUE(t->GetStyle() & TTS_BALLOON);
        EXPECT_TRUE(t->GetStyle() & TTS_CLOSE);
        EXPECT_EQ(1, t->GetToolCount());
        EXPECT_EQ(0x248DEBu, t->GetTipTextColor());
        EXPECT_EQ(200, t->GetDelayTime(TTDT_INITIAL));
    }
    state.m_ToolTip.GetText(text, &state, 1);
    EXPECT_STREQ(L"Volume up", text);
    // The label's tool shows the text set after its window existed, not the one that waited.
    label.m_ToolTip.GetText(text, &label, 1);
    EXPECT_STREQ(L"Close the window", text);
}

// The GDI button keeps two slots per state. SetImages fills the first. Each SwapImages loads into
// the other slot, frees the slot in use and flips m_bFirstSet.
TEST_F(Windows, StateButtonsSwapWholePictureSets) {
    CBitmap a, b, c;
    ctltest::PatternBitmap(a, 200, 100, 0x0A);
    ctltest::PatternBitmap(b, 200, 100, 0x0B);
    ctltest::PatternBitmap(c, 200, 100, 0x0C);
    CGDIBitmapBtn button;
    const CRect rc(30, 20, 90, 40);
    ASSERT_TRUE(button.Create(L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, rc, &host, 0));
    button.SetImages(a, a, a, a, rc);
    EXPECT_TRUE(button.m_bFirstSet);
    button.SwapImages(b, b, b, b, rc);
    EXPECT_FALSE(button.m_bFirstSet);
    // After the first swap the first slot is empty and the second holds b.
    EXPECT_EQ(nullptr, button.m_bmpNormal[0].GetSafeHandle());
    HGDIOBJ fromB = button.m_bmpNormal[1].GetSafeHandle();
    // The second swap goes back into the first slot and frees b's copies.
    button.SwapImages(c, c, c, c, rc);
    EXPECT_TRUE(button.m_bFirstSet);
    EXPECT_EQ(nullptr, button.m_bmpHover[1].GetSafeHandle());
    BITMAP info = {};
    // A freed GDI handle gives GetObjectW nothing to describe, so it returns 0.
    EXPECT_EQ(0, GetObjectW(fromB, sizeof(info), &info)) << "the second call's pictures are freed";
    button.RedrawWindow();
    HDC dc = ::GetDC(button.m_hWnd);
    // Button pixel 5,5 lies at 35,25 in the picture (button place 30,20 plus 5), which shows that
    // the current set c is cut at the button's place.
    EXPECT_EQ(ctltest::PatternAt(30 + 5, 20 + 5, 0x0C), ::GetPixel(dc, 5, 5));
    ::ReleaseDC(button.m_hWnd, dc);

    // A state picture missing: the normal one shows instead.
    CBitmap none;
    CGDIBitmapBtnEx sparse;
    ASSERT_TRUE(sparse.Create(L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(30, 60, 90, 80), &host, 0));
    sparse.SetImages(a, none, none, none, none, CRect(30, 60, 90, 80));
    // The button is checked, but with no checked picture the normal one a is expected at 35,65.
    sparse.m_bChecked = TRUE;
    sparse.RedrawWindow();
    dc = ::GetDC(sparse.m_hWnd);
    EXPECT_EQ(ctltest::PatternAt(30 + 5, 60 + 5, 0x0A), ::GetPixel(dc, 5, 5));
    ::ReleaseDC(sparse.m_hWnd, dc);
}

// --- the macro list -------------------------------------------------------------------

class ListTest : public Windows {
protected:
    // If the base fixture failed or skipped, this stops before building anything on a host that is
    // not there. Otherwise it writes two 16 by 16 tagged pictures into a skins folder under a
    // fresh temporary directory, where the list looks for its row pictures.
    void SetUp() override {
        Windows::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        skins = std::make_unique<qxtest::TempDir>();
        CreateDirectoryW(skins->file(L"skins").c_str(), nullptr);
        for (auto p : {std::make_pair(L"skins\\down_normal.png", 0x31), std::make_pair(L"skins\\down_select.png", 0x32)}) {
            Gdiplus::Bitmap* b = ctltest::PatternPicture(16, 16, static_cast<BYTE>(p.second));
            ASSERT_TRUE(ctltest::SavePicture(b, skins->file(p.first)));
            delete b;
        }
        // The folder is given with a trailing backslash. The picture files themselves sit in its
        // skins subfolder.
        list.m_strFolder = (skins->path() + L"\\").c_str();
        ASSERT_TRUE(list.Create(LISTBOXEX_STYLE, CRect(20, 20, 220, 180), &host, 0x101));
        // Rows are 20 pixels high, which RowPoint relies on.
        EXPECT_EQ(20, list.GetItemHeight(0));
        list.m_bEditEnabled = TRUE;
        // Each AddItem stores its first argument as the row's item data (see GetItemData below).
        // The rows are 0 Macro one/0, 1 A down/3, 2 A up/2, 3 100 ms/4, 4 the long name/1, and the
        // selection follows the last row added.
        list.AddItem(0, CString(L"Macro one"));
        list.AddItem(3, CString(L"A down"));
        list.AddItem(2, CString(L"A up"));
        list.AddItem(4, CString(L"100 ms"));
        list.AddItem(1, CString(L"A name longer than ten"));
        EXPECT_EQ(4, list.GetCurSel());
        // The adds' own messages are dropped, so each test counts only its own.
        host.log.clear();
    }
    // Returns the middle of a row in list client coordinates. For example, row 3 gives 60,70.
    POINT RowPoint(int row) { return POINT{60, row * 20 + 10}; }
    CString Text(int row) {
        CString s;
        list.GetText(row, s);
        return s;
    }
    // Reads at most 63 characters of the field, which is enough for every text used here.
    CString EditText() {
        WCHAR buf[64] = {};
        ::GetWindowTextW(list.m_hEdit, buf, 64);
        return CString(buf);
    }
    std::unique_ptr<qxtest::TempDir> skins;
    CListBoxEx list;
};

TEST_F(ListTest, EnterCommitsOnceEscapeRestores) {
    // A double click on row 1 opens the edit field over that row.
    ctltest::DoubleClick(list.m_hWnd, RowPoint(1).x, RowPoint(1).y);
    ASSERT_TRUE(list.IsEditing());
    EXPECT_EQ(1, list.m_nEditRow);
    // While editing, a global pointer names the list that owns the field, and the field takes the
    // focus.
    EXPECT_EQ(&list, g_pEditList);
    EXPECT_EQ(list.m_hEdit, ::GetFocus());
    CRect field, row;
    ::GetWindowRect(list.m_hEdit, &field);
    list.ScreenToClient(&field);
    list.GetItemRect(1, &row);
    // The field covers the row's rectangle exactly.
    EXPECT_EQ(row, field);
    EXPECT_STREQ(L"A down", EditText());

    // A second double click while the field is open changes nothing.
    HWND open = list.m_hEdit;
    // Row 3 is double-clicked while the field is open.
    ctltest::DoubleClick(list.m_hWnd, RowPoint(3).x, RowPoint(3).y);
    EXPECT_EQ(open, list.m_hEdit);

    ctltest::Type("keyb");  // replaces the selected text
    ctltest::Key(VK_RETURN);
    EXPECT_FALSE(list.IsEditing());
    // Committing destroys the field window, clears the global list pointer and clears the saved
    // field procedure.
    EXPECT_FALSE(::IsWindow(open));
    EXPECT_EQ(nullptr, g_pEditList);
    EXPECT_EQ(nullptr, g_pfnEditProc);
    EXPECT_STREQ(L"keyb", Text(1));
    EXPECT_EQ(0u, list.GetItemData(1)) << "an edited row is plain";
    EXPECT_EQ(1, list.GetCurSel());
    // This pumps the posted messages so that the notification reaches the host's log.
    ctltest::Posted();
    ASSERT_EQ(1, host.Count(WM_LISTBOX_EDITED));
    // wParam is the list's id 0x101 and lParam is the edited row.
    EXPECT_EQ(0x101u, host.log.back().wParam);
    EXPECT_EQ(1, host.log.back().lParam);

    host.log.clear();
    ctltest::DoubleClick(list.m_hWnd, RowPoint(3).x, RowPoint(3).y);
    ASSERT_TRUE(list.IsEditing());
    ctltest::Type("zz");
    // Escape throws away "zz". The row keeps its text, its data 4 and its selection, and no
    // notification is posted.
    ctltest::Key(VK_ESCAPE);
    EXPECT_FALSE(list.IsEditing());
    EXPECT_STREQ(L"100 ms", Text(3));
    EXPECT_EQ(4u, list.GetItemData(3));
    EXPECT_EQ(3, list.GetCurSel());
    ctltest::Posted();
    EXPECT_EQ(0, host.Count(WM_LISTBOX_EDITED));
    EXPECT_EQ(nullptr, g_pEditList);
}

TEST_F(ListTest, TheFieldKeepsTenCharactersAndShowsLongerOnes) {
    // A longer text stays whole in the field, and whole in the row when
    // it is taken back unchanged.
    ctltest::DoubleClick(list.m_hWnd, RowPoint(4).x, RowPoint(4).y);
    ASSERT_TRUE(list.IsEditing());
    // The field holds more than ten characters when the row already had them; the limit applies
    // only to typing.
    EXPECT_STREQ(L"A name longer than ten", EditText());
    ctltest::Key(VK_RETURN);
    EXPECT_STREQ(L"A name longer than ten", Text(4));
    ctltest::DoubleClick(list.m_hWnd, RowPoint(4).x, RowPoint(4).y);
    ASSERT_TRUE(list.IsEditing());
    ctltest::Type("abcdefghijkl");
    // Of the twelve typed characters only the first ten stay.
    EXPECT_STREQ(L"abcdefghij", EditText());
    // Leaving the field (a click on another window) commits it.
    CButton other;
    ASSERT_TRUE(other.Create(L"other", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(260, 20, 340, 50), &host, 0x300));
    // The click moves the focus to the other button, and losing the focus commits the field.
    ctltest::Click(other.m_hWnd, 10, 10);
    EXPECT_FALSE(list.IsEditing());
    EXPECT_STREQ(L"abcdefghij", Text(4));
    ctltest::Posted();
    // Two notifications arrive: the unchanged commit by Return and this one. Even a commit that
    // changes nothing posts.
    EXPECT_EQ(2, host.Count(WM_LISTBOX_EDITED));
}

TEST_F(ListTest, WhatOpensNoFieldAndWhatClosesItSilently) {
    // Empty space below the rows.
    ctltest::DoubleClick(list.m_hWnd, 60, 150);
    EXPECT_FALSE(list.IsEditing());
    // Editing switched off.
    list.m_bEditEnabled = FALSE;
    ctltest::DoubleClick(list.m_hWnd, RowPoint(0).x, RowPoint(0).y);
    EXPECT_FALSE(list.IsEditing());
    list.m_bEditEnabled = TRUE;

    // Adding a row closes the field without its text and selects the row.
    ctltest::DoubleClick(list.m_hWnd, RowPoint(0).x, RowPoint(0).y);
    ASSERT_TRUE(list.IsEditing());
    ctltest::Type("qq");
    // The new row goes to the end as row 5 and becomes the selection, while row 0 keeps its old
    // text instead of the typed one.
    list.AddItem(2, CString(L"B up"));
    EXPECT_FALSE(list.IsEditing());
    EXPECT_STREQ(L"Macro one", Text(0));
    EXPECT_EQ(5, list.GetCurSel());
    EXPECT_EQ(2u, list.GetItemData(5));

    // Closing the list with the field open takes nothing and posts nothing.
    ctltest::DoubleClick(list.m_hWnd, RowPoint(2).x, RowPoint(2).y);
    ASSERT_TRUE(list.IsEditing());
    HWND field = list.m_hEdit;
    // The field goes with the list, its globals are cleared, and nothing is committed or posted.
    list.DestroyWindow();
    EXPECT_FALSE(::IsWindow(field));
    EXPECT_EQ(nullptr, g_pEditList);
    EXPECT_EQ(nullptr, g_pfnEditProc);
    ctltest::Posted();
    EXPECT_EQ(0, host.Count(WM_LISTBOX_EDITED));
}

TEST_F(ListTest, SelectionReachesTheParentAsItsOwnMessageWithThePicture) {
    // Two clicks on different rows give two selection notifications, both as the list's own
    // message.
    ctltest::Click(list.m_hWnd, RowPoint(2).x, RowPoint(2).y);
    EXPECT_EQ(2, list.GetCurSel());
    ctltest::Click(list.m_hWnd, RowPoint(1).x, RowPoint(1).y);
    ctltest::Posted();
    EXPECT_EQ(2, host.Count(WM_LISTBOX_SELCHANGED));
    EXPECT_EQ(0x101u, host.log.back().wParam);
    EXPECT_EQ(0, host.log.back().lParam);
    // The list sends no standard LBN_SELCHANGE or LBN_DBLCLK command to the parent.
    EXPECT_EQ(0, host.Count(WM_COMMAND, MAKEWPARAM(0x101, LBN_SELCHANGE))) << "the list keeps its own";
    EXPECT_EQ(0, host.Count(WM_COMMAND, MAKEWPARAM(0x101, LBN_DBLCLK)));
    // The selected "down" row shows down_select.png, unselected down_normal.png.
    list.RedrawWindow();
    HDC dc = ::GetDC(list.m_hWnd);
    // Row 1 ("A down") is selected, and its picture is drawn at x 5 and at row top 20 plus 1. So
    // list pixel 8,25 is pixel 3,4 of the select picture (tag 0x32).
    EXPECT_EQ(ctltest::PatternAt(3, 4, 0x32), ::GetPixel(dc, 5 + 3, 20 + 1 + 4));
    ::ReleaseDC(list.m_hWnd, dc);
    // Selecting row 0 leaves row 1 unselected, so the same pixel comes from the normal picture
    // (tag 0x31).
    ctltest::Click(list.m_hWnd, RowPoint(0).x, RowPoint(0).y);
    list.RedrawWindow();
    dc = ::GetDC(list.m_hWnd);
    EXPECT_EQ(ctltest::PatternAt(3, 4, 0x31), ::GetPixel(dc, 5 + 3, 20 + 1 + 4));
    ::ReleaseDC(list.m_hWnd, dc);
}

// --- the popup menu ----------------------------------------------------------------------

class MenuTest : public Windows {
protected:
    // The row pictures are 120 wide and 660 high, a strip from which each row cuts its band.
    void SetUp() override {
        Windows::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        normal = ctltest::PatternPicture(120, 660, 0x10);
        hover = ctltest::PatternPicture(120, 660, 0x80);
        pressed = ctltest::PatternPicture(120, 660, 0xF0);
    }
    void TearDown() override {
        delete normal;
        delete hover;
        delete pressed;
        Windows::TearDown();
    }
    // Builds a menu owned by the host over the whole strip, adds the rows, places it at the given
    // screen point and creates it. Pumping posted messages lets its setup finish. The menu is on
    // the heap, and the test must hand it to Close.
    CBmpPopfold* Open(const std::vector<std::pair<const wchar_t*, INT32>>& items, POINT at) {
        auto* menu = new CBmpPopfold(host.m_hWnd, &host);
        menu->SetImages(normal, hover, pressed, nullptr, 0, 0, 120, 660);
        for (const auto& i : items) menu->AddItem(CString(i.first), i.second);
        menu->m_ptPos = at;
        EXPECT_TRUE(menu->Create(IDD_BMP_POPFOLD, &host));
        ctltest::Posted();
        return menu;
    }
    void Close(CBmpPopfold* menu) {
        // The window is destroyed before the object is deleted.
        menu->DestroyWindow();
        delete menu;
    }
    Gdiplus::Bitmap *normal = nullptr, *hover = nullptr, *pressed = nullptr;
};

TEST_F(MenuTest, RowsAtThePointAndTheChoiceOfAClick) {
    CBmpPopfold* menu = Open({{L"Mouse 2400", 0x9001}, {L"Keyboard K9", 0x9060}, {L"Combo", 0x9060}}, POINT{300, 200});
    CRect rc;
    menu->GetWindowRect(&rc);
    // 120 wide and 3 rows of 22 pixels, so it ends at 300+120, 200+66.
    EXPECT_EQ(CRect(300, 200, 420, 266), rc);
    EXPECT_TRUE(menu->IsWindowVisible());
    // The rows are held in a global list while the menu is open; Close empties it again.
    EXPECT_EQ(3, g_BmpMenuItems.GetCount());

    // Every row with the value is checked, so two rows share the check. A value no row has clears
    // them all.
    menu->SetCheckedValue(0x9060);
    EXPECT_FALSE(menu->m_btnRows[0].GetCheck());
    EXPECT_TRUE(menu->m_btnRows[1].GetCheck());
    EXPECT_TRUE(menu->m_btnRows[2].GetCheck());
    menu->SetCheckedValue(0x1234);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(menu->m_btnRows[i].GetCheck());

    // Row 1's picture is cut from row 1 of the row pictures.
    menu->m_btnRows[1].RedrawWindow();
    HDC dc = ::GetDC(menu->m_btnRows[1].m_hWnd);
    // Row 1 starts 22 pixels down the strip, so its pixel 110,20 is the strip's 110,42.
    EXPECT_EQ(ctltest::PatternAt(110, 22 + 20, 0x10), ::GetPixel(dc, 110, 20));
    ::ReleaseDC(menu->m_btnRows[1].m_hWnd, dc);

    // A click on row 1 posts the row's index as wParam and its value as lParam.
    ctltest::Click(menu->m_btnRows[1].m_hWnd, 30, 10);
    ctltest::Posted();
    ASSERT_EQ(1, host.Count(WM_MENUITEM_CHOSEN));
    EXPECT_EQ(1u, host.log.back().wParam);
    EXPECT_EQ(0x9060, host.log.back().lParam);

    Close(menu);
    EXPECT_EQ(0, g_BmpMenuItems.GetCount());
    CBmpPopfold* next = Open({{L"Only", 5}}, POINT{300, 200});
    // A new menu starts with only its own row; the earlier one's three are gone.
    EXPECT_EQ(1, next->m_nCount);
    next->GetWindowRect(&rc);
    EXPECT_EQ(22, rc.Height());
    Close(next);
}

TEST_F(MenuTest, EmptyAndOverfullMenus) {
    CBmpPopfold* empty = Open({}, POINT{300, 200});
    CRect rc;
    empty->GetWindowRect(&rc);
    // With no rows the window has no height.
    EXPECT_EQ(0, rc.Height());
    EXPECT_EQ(0, empty->m_nCount);
    Close(empty);

    std::vector<std::wstring> names;
    for (int i = 0; i < 55; ++i) names.push_back(L"Model " + std::to_wstring(i));
    // Row 3 gets a 300-character name so that the caption limit shows.
    names[3] = std::wstring(300, L'w');
    std::vector<std::pair<const wchar_t*, INT32>> items;
    for (int i = 0; i < 55; ++i) items.push_back({names[i].c_str(), 100 + i});
    CBmpPopfold* full = Open(items, POINT{10, 10});
    // Only 50 rows are kept, the first 50. The last one's value is 100+49 = 149.
    EXPECT_EQ(50, full->m_nCount);
    EXPECT_EQ(50, g_BmpMenuItems.GetCount());
    EXPECT_EQ(149, g_BmpMenuItems.GetTail().Value);
    // The 300-character name is cut to 259 characters.
    EXPECT_EQ(259, full->m_btnRows[3].m_strCaption.GetLength());
    full->GetWindowRect(&rc);
    // 50 rows of 22 pixels make 1100 pixels.
    EXPECT_EQ(50 * 22, rc.Height());
    // Rows past the 660-pixel row pictures have none and still show.
    EXPECT_NE(nullptr, full->m_btnRows[29].m_pNormal);
    EXPECT_EQ(nullptr, full->m_btnRows[30].m_pNormal);
    EXPECT_TRUE(full->m_btnRows[49].IsWindowVisible());
    Close(full);
}

}  // namespace
