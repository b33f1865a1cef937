// The message box run modally and the tray menu tracked, both driven by a
// timer from inside their own message loops: real clicks, drags and keys,
// the looks read back from the screen, the results and the commands that
// reach the owner; the GDI objects stay the same over many menu shows.
#include <controls/controls.h>

#include <settings/language.h>

#include <functional>

#include "fixtures.h"
#include "input.h"
#include "test_resources.h"

namespace {

using ctltest::CHost;
using ctltest::MoveTo;

// Steps run one per timer tick inside a modal loop; a script that runs out
// while its window is still open ends it with -2.
struct Script {
    // Each step runs once, in order, on one timer tick.
    std::vector<std::function<void()>> steps;
    // Index of the next step; after the last step it keeps counting ticks toward giveUp.
    size_t next = 0;
    // Ticks skipped before the first step.
    int settle = 3;
    // Called once when the script has run out and the window is still open; cleared afterwards.
    std::function<void()> giveUp;
};
// A timer procedure has no user-data argument, so the running script is reached through this
// global.
Script* g_script = nullptr;

// Fires on a thread timer, so it runs inside whatever message loop is pumping, whether that is
// DoModal or the menu's tracking loop.
void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    Script* s = g_script;
    if (s == nullptr) return;
    // Let the window show and paint before the first step.
    if (s->settle > 0) {
        --s->settle;
        return;
    }
    if (s->next < s->steps.size()) {
        s->steps[s->next++]();
    } else if (s->next++ > s->steps.size() + 20 && s->giveUp) {
        s->giveUp();
        s->giveUp = nullptr;
    }
}

// Reads from the window's DC, so the value is what is on screen at that point and needs the window
// uncovered.
COLORREF ScreenPixel(HWND hWnd, int x, int y) {
    HDC dc = ::GetDC(hWnd);
    COLORREF c = ::GetPixel(dc, x, y);
    ::ReleaseDC(hWnd, dc);
    return c;
}

class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        QX_REQUIRE_DISPLAY();
        ASSERT_TRUE(gdiplus.IsStarted());
        // Clearing the texts makes the buttons fall back to OK and Cancel.
        g_LanguageTexts.Clear();
        // Parks the cursor away from the dialog so no button opens in its hover look.
        MoveTo(POINT{900, 900});
    }
    void TearDown() override { g_script = nullptr; }

    INT_PTR Run(CDlgRestore& dlg, Script& script) {
        script.giveUp = [&dlg] {
            ADD_FAILURE() << "the message box was still open";
            dlg.EndDialog(-2);
        };
        g_script = &script;
        // A thread timer with no window, so Tick is dispatched by the dialog's own modal loop.
        UINT_PTR timer = SetTimer(nullptr, 0, 90, Tick);
        INT_PTR result = dlg.DoModal();
        KillTimer(nullptr, timer);
        g_script = nullptr;
        // DestroyWindow must free and null the pictures before DoModal returns.
        EXPECT_EQ(nullptr, dlg.m_pImgNormal) << "the pictures go with the window";
        EXPECT_EQ(nullptr, dlg.m_pImgHover);
        EXPECT_EQ(nullptr, dlg.m_pImgPressed);
        return result;
    }
    // Steps that click a client point of the dialog.
    static void AddClick(Script& s, CDlgRestore& dlg, POINT at) {
        // The cursor move, press and release each take a tick, so the screen can be read between
        // them.
        s.steps.push_back([&dlg, at] { ctltest::SendMoveTo(dlg.m_hWnd, at.x, at.y); });
        s.steps.push_back([] { ctltest::SendMouse(MOUSEEVENTF_LEFTDOWN); });
        s.steps.push_back([] { ctltest::SendMouse(MOUSEEVENTF_LEFTUP); });
    }
    CGdiplusSession gdiplus;
};

TEST_F(MessageBoxTest, OpensCentredAndEndsByItsButtons) {
    struct Row {
        const char* what;
        // Client coordinates of the dialog.
        POINT click;  // client point; (-1, -1) presses Escape
        INT_PTR result;
    };
    const Row rows[] = {
        {"OK", {200, 110}, IDOK},
        {"Cancel", {280, 110}, IDCANCEL},
        {"close cross", {330, 12}, IDCANCEL},
        {"Escape", {-1, -1}, IDCANCEL},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        MoveTo(POINT{900, 900});
        CDlgRestore dlg;
        dlg.m_strTitle = L"Tips";
        dlg.m_strText = L"Restore the default settings?";
        Script s;
        // First step, after settling: the window is placed and painted.
        s.steps.push_back([&dlg] {
            ASSERT_NE(nullptr, dlg.m_hWnd);
            CRect rc;
            dlg.GetWindowRect(&rc);
            // 351x141 is the panel size the buttons and click points below are laid out against.
            EXPECT_EQ(351, rc.Width());
            EXPECT_EQ(141, rc.Height());
            // The same integer centring as SkinCentredOrigin on the full-screen area.
            EXPECT_EQ((GetSystemMetrics(SM_CXFULLSCREEN) - 351) / 2, rc.left);
            EXPECT_EQ((GetSystemMetrics(SM_CYFULLSCREEN) - 141) / 2, rc.top);
            // No caption or frame, so client and window coordinates coincide.
            EXPECT_FALSE(dlg.GetStyle() & (WS_CAPTION | WS_BORDER | WS_THICKFRAME));
            CRect client;
            dlg.GetClientRect(&client);
            EXPECT_EQ(351, client.Width());
            EXPECT_STREQ(L"OK", dlg.m_btnOK.m_strCaption);
            EXPECT_STREQ(L"Cancel", dlg.m_btnCancel.m_strCaption);
            EXPECT_TRUE(dlg.m_btnClose.m_strCaption.IsEmpty());
            // The panel is the normal picture.
            EXPECT_EQ(ctltest::PatternAt(60, 130, 0x10), ScreenPixel(dlg.m_hWnd, 60, 130));
            EXPECT_EQ(ctltest::PatternAt(190, 102, 0x10), ScreenPixel(dlg.m_hWnd, 190, 102));
        });
        if (r.click.x < 0) {
            s.steps.push_back([&dlg] {
                EXPECT_TRUE(dlg.IsWindowVisible());
                ctltest::SendKey(VK_ESCAPE);
            });
        } else {
            AddClick(s, dlg, r.click);
            // Between the press and the release: the pressed look.
            s.steps.insert(s.steps.end() - 1, [&dlg, r] {
                // A point 6 pixels up and left of the click, inside the same button.
                EXPECT_EQ(ctltest::PatternAt(r.click.x - 6, r.click.y - 6, 0xF0),
                          ScreenPixel(dlg.m_hWnd, r.click.x - 6, r.click.y - 6));
            });
            // Moved onto the button: the hover look.
            s.steps.insert(s.steps.begin() + 2, [&dlg, r] {
                EXPECT_EQ(ctltest::PatternAt(r.click.x - 6, r.click.y - 6, 0x80),
                          ScreenPixel(dlg.m_hWnd, r.click.x - 6, r.click.y - 6));
            });
        }
        // Each row builds a new dialog, since a dialog object runs modally once here.
        EXPECT_EQ(r.result, Run(dlg, s));
    }
}

// Counts every visible window of this thread, so a help window opened in between would raise the
// second count.
BOOL CALLBACK CountWindow(HWND h, LPARAM p) {
    if (::IsWindowVisible(h)) ++*reinterpret_cast<int*>(p);
    return TRUE;
}

TEST_F(MessageBoxTest, DraggedByItsPanelAndDeafToHelp) {
    // Non-default texts show that the captions come from the language table.
    g_LanguageTexts.Set(L"tc_ok", CString(L"Yes"));
    g_LanguageTexts.Set(L"tc_cancel", CString(L"No"));
    CDlgRestore dlg;
    dlg.m_strTitle = L"About";
    CRect before, after;
    int windowsBefore = 0, windowsAfter = 0;
    Script s;
    s.steps.push_back([&] {
        dlg.GetWindowRect(&before);
        EXPECT_STREQ(L"Yes", dlg.m_btnOK.m_strCaption);
        EXPECT_STREQ(L"No", dlg.m_btnCancel.m_strCaption);
        // Client point (40, 80) is panel, not button, so a press there starts a drag.
        ctltest::SendMoveTo(dlg.m_hWnd, 40, 80);
    });
    s.steps.push_back([] { ctltest::SendMouse(MOUSEEVENTF_LEFTDOWN); });
    s.steps.push_back([&] {
        // Absolute screen moves relative to the window's starting corner: 15 by 10, then 30 by 20
        // in all.
        ctltest::SendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, before.left + 40 + 15, before.top + 80 + 10);
    });
    s.steps.push_back([&] {
        ctltest::SendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, before.left + 40 + 30, before.top + 80 + 20);
    });
    s.steps.push_back([] { ctltest::SendMouse(MOUSEEVENTF_LEFTUP); });
    s.steps.push_back([&] {
        dlg.GetWindowRect(&after);
        EnumThreadWindows(GetCurrentThreadId(), CountWindow, reinterpret_cast<LPARAM>(&windowsBefore));
        // A window-type help request aimed at the dialog itself.
        HELPINFO help = {sizeof(help), HELPINFO_WINDOW, 0, dlg.m_hWnd, 0, {0, 0}};
        // TRUE means the dialog handled the request itself.
        EXPECT_EQ(TRUE, dlg.SendMessage(WM_HELP, 0, reinterpret_cast<LPARAM>(&help)));
    });
    s.steps.push_back([&] {
        EnumThreadWindows(GetCurrentThreadId(), CountWindow, reinterpret_cast<LPARAM>(&windowsAfter));
        EXPECT_TRUE(dlg.IsWindowVisible());
    });
    // The close cross ends the dialog once the drag and help checks are done.
    AddClick(s, dlg, POINT{330, 12});
    EXPECT_EQ(IDCANCEL, Run(dlg, s));
    // The window moved by the cursor's full 30 by 20 offset and kept its size.
    EXPECT_EQ(before.left + 30, after.left);
    EXPECT_EQ(before.top + 20, after.top);
    EXPECT_EQ(351, after.Width());
    EXPECT_EQ(windowsBefore, windowsAfter) << "no help window";
}

TEST_F(MessageBoxTest, WithoutItsPicturesKeepsItsSizeAndButtons) {
    // A module without the pictures: used as the resource handle, LoadPngResource finds none.
    HMODULE pictureless = LoadLibraryW(qxtest::BesideProgram(L"controls_nopictures.dll").c_str());
    ASSERT_NE(nullptr, pictureless);
    HINSTANCE saved = AfxGetResourceHandle();
    AfxSetResourceHandle(pictureless);
    CDlgRestore dlg;
    dlg.m_strTitle = L"Tips";
    dlg.m_strText = L"Reading id file failed.";
    Script s;
    s.steps.push_back([&] {
        ASSERT_NE(nullptr, dlg.m_hWnd);
        EXPECT_EQ(nullptr, dlg.m_pImgNormal);
        CRect rc;
        dlg.GetWindowRect(&rc);
        EXPECT_EQ(351, rc.Width());
        EXPECT_EQ(141, rc.Height());
        // With no picture the panel falls back to the plain colour; this point lies outside the
        // buttons.
        EXPECT_EQ(restorebox::kPlainPanel, ScreenPixel(dlg.m_hWnd, 340, 135));
        EXPECT_NE(nullptr, dlg.m_btnOK.m_hWnd);
    });
    AddClick(s, dlg, POINT{200, 110});
    INT_PTR result = Run(dlg, s);
    // The old handle is restored before the library is freed, so the resource handle never names
    // an unloaded module.
    AfxSetResourceHandle(saved);
    FreeLibrary(pictureless);
    EXPECT_EQ(IDOK, result);
}

// --- the tray menu ------------------------------------------------------------------

class TrayMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        QX_REQUIRE_DISPLAY();
        host.watched = {};
        // The host owns the tracked menu and logs what reaches it.
        ASSERT_TRUE(host.Open(50, 50, 200, 100));
        MoveTo(POINT{900, 900});
        ASSERT_TRUE(menu.CreatePopupMenu());
        ASSERT_TRUE(devices.CreatePopupMenu());
        // Owner-drawn items carry the address of a fixture member as item data; these members
        // outlive the menus.
        devices.AppendMenu(MF_OWNERDRAW, 0x20000011, reinterpret_cast<LPCWSTR>(&mouse));
        devices.AppendMenu(MF_OWNERDRAW, 0x20000012, reinterpret_cast<LPCWSTR>(&keyboard));
        // The banner comes first, so it sits at position 0.
        menu.AppendMenu(MF_OWNERDRAW, 7, reinterpret_cast<LPCWSTR>(&banner));
        menu.AppendMenu(MF_OWNERDRAW, 1, reinterpret_cast<LPCWSTR>(&settings));
        menu.AppendMenu(MF_OWNERDRAW | MF_POPUP, reinterpret_cast<UINT_PTR>(devices.m_hMenu),
                        reinterpret_cast<LPCWSTR>(&device));
        menu.AppendMenu(MF_OWNERDRAW, 2, reinterpret_cast<LPCWSTR>(&exit));
    }
    void TearDown() override {
        // Destroying the parent menu also destroys the submenu, so the wrapper lets go of the
        // handle to avoid destroying it twice.
        devices.Detach();  // destroyed with the menu
        if (host.m_hWnd) host.DestroyWindow();
        g_script = nullptr;
    }
    // Tracks the menu at (300, 300) while the script runs.
    void Track(Script& script) {
        // Escape posted to the popup menu window (class #32768) ends tracking if the script
        // stalls.
        script.giveUp = [] {
            ADD_FAILURE() << "the menu was still open";
            HWND m = FindWindowW(L"#32768", nullptr);
            if (m) ::PostMessageW(m, WM_KEYDOWN, VK_ESCAPE, 0);
        };
        g_script = &script;
        // The owner is brought to the foreground before tracking the menu.
        host.SetForegroundWindow();
        // Shorter ticks than the dialog tests, inside TrackPopupMenu's own loop.
        UINT_PTR timer = SetTimer(nullptr, 0, 60, Tick);
        menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, 300, 300, &host);
        KillTimer(nullptr, timer);
        g_script = nullptr;
        // Pumps messages so the command from a chosen item reaches the host before the test reads
        // its log.
        qxtest::Pump(30);
    }
    RECT ItemRect(CMenu& m, int pos) {
        RECT rc = {};
        // A popup menu's own window maps its items to the screen.
        GetMenuItemRect(nullptr, m, pos, &rc);
        return rc;
    }

    CHost host;
    CXPMenu menu, devices;
    tagXPMENUITEM banner{IDB_TEST_BANNER, 0, 2, 0, CString()};
    tagXPMENUITEM settings{IDB_TEST_ITEM_NORMAL, IDB_TEST_ITEM_HOT, 1, 0x303, CString(L"Settings")};
    tagXPMENUITEM device{IDB_TEST_ITEM_NORMAL, IDB_TEST_ITEM_HOT, 1, 0x303, CString(L"Devices")};
    tagXPMENUITEM exit{IDI_TEST_NORMAL, IDI_TEST_HOT, 0, 0, CString(L"Exit")};
    tagXPMENUITEM mouse{0, 0, 1, 0, CString(L"Mouse 2400")};
    tagXPMENUITEM keyboard{IDB_TEST_CURRENT, IDB_TEST_CURRENT, 1, 0x202, CString(L"Keyboard K9")};
};

TEST_F(TrayMenuTest, ItemsMeasuredDrawnAndChosenThroughTheOwner) {
    HWND popup = nullptr;
    // A pixel of an item (screen rectangle) as the menu window shows it.
    auto at = [](const RECT& r, int x, int y) {
        POINT p = {r.left + x, r.top + y};
        // A submenu has its own window, so the pixel is read from whichever window lies under the
        // point.
        HWND w = ::WindowFromPoint(p);
        ::ScreenToClient(w, &p);
        return ScreenPixel(w, p.x, p.y);
    };
    Script s;
    s.steps.push_back([&] {
        popup = FindWindowW(L"#32768", nullptr);
        ASSERT_NE(nullptr, popup);
        // Positions 0, 1 and 3: the banner, Settings and Exit.
        RECT b = ItemRect(menu, 0), i1 = ItemRect(menu, 1), i3 = ItemRect(menu, 3);
        // The banner's height.
        EXPECT_EQ(25, b.bottom - b.top);
        EXPECT_EQ(22, i1.bottom - i1.top);
        // The measured width is at least the 120 pixels checked here.
        EXPECT_GE(i1.right - i1.left, 120);
        // The Kind 2 banner covers its whole item with its bitmap.
        EXPECT_EQ(RGB(20, 100, 0x40), at(b, 10, 10));           // the banner
        // The first and last gradient columns, then the plain background that starts right after
        // the strip.
        EXPECT_EQ(xpmenu::kGradient[0], at(i1, 0, 21));         // the strip
        EXPECT_EQ(xpmenu::kGradient[24], at(i1, 24, 1));
        EXPECT_EQ(xpmenu::kBackground, at(i1, 25, 1));
        // Settings has TextOffset 0x303, so its bitmap starts 3 right and 3 down.
        EXPECT_EQ(RGB(0x11, 0x22, 0x33), at(i1, 3, 3));         // its bitmap
        // Exit is Kind 0, an icon 3 pixels inside the strip.
        EXPECT_EQ(RGB(0xC0, 0x10, 0x10), at(i3, 3, 3));         // the icon
        ::PostMessageW(popup, WM_KEYDOWN, VK_DOWN, 0);
    });
    // The first Down selected the banner; this second one selects Settings.
    s.steps.push_back([&] { ::PostMessageW(popup, WM_KEYDOWN, VK_DOWN, 0); });
    s.steps.push_back([&] {
        RECT i1 = ItemRect(menu, 1);
        EXPECT_EQ(xpmenu::kFrame, at(i1, 0, 0));                 // selected: framed
        EXPECT_EQ(xpmenu::kSelectedFill, at(i1, 110, 10));
        // Hot bitmap at (2, 2): the 0x303 offset less the one-pixel shift of a selected item.
        EXPECT_EQ(RGB(0x44, 0x55, 0x66), at(i1, 2, 2));          // the hot bitmap, up and left
        ::PostMessageW(popup, WM_KEYDOWN, VK_DOWN, 0);
    });
    // The third Down, sent with the previous step, reached Devices; Right opens its submenu.
    s.steps.push_back([&] { ::PostMessageW(popup, WM_KEYDOWN, VK_RIGHT, 0); });
    s.steps.push_back([&] {
        RECT d1 = ItemRect(devices, 1);
        EXPECT_EQ(22, d1.bottom - d1.top);
        // Keyboard has TextOffset 0x202 and is not selected, so its bitmap starts at (2, 2).
        EXPECT_EQ(RGB(200, 0, 0), at(d1, 2, 2));                 // the current model's mark
        // The submenu opened on its first model: one down to the second.
        ::PostMessageW(popup, WM_KEYDOWN, VK_DOWN, 0);
    });
    s.steps.push_back([&] {
        ::PostMessageW(popup, WM_KEYDOWN, VK_RETURN, 0);
    });
    Track(s);
    // One command, the second model's, to the window that tracked the menu.
    ASSERT_EQ(1u, host.log.size());
    EXPECT_EQ(static_cast<UINT>(WM_COMMAND), host.log[0].message);
    // The ID 0x20000012 arrives cut to its low word, 0x12.
    EXPECT_EQ(0x12u, LOWORD(host.log[0].wParam));
}

TEST_F(TrayMenuTest, ShowingTheMenuAgainAndAgainLeavesNoGdiObjects) {
    auto showOnce = [&] {
        Script s;
        // Fewer ticks, since only the menu's windows and handles matter here.
        s.settle = 1;
        s.steps.push_back([] {
            if (HWND m = FindWindowW(L"#32768", nullptr)) {
                ::PostMessageW(m, WM_KEYDOWN, VK_DOWN, 0);
                ::PostMessageW(m, WM_KEYDOWN, VK_DOWN, 0);
            }
        });
        s.steps.push_back([] {
            if (HWND m = FindWindowW(L"#32768", nullptr)) ::PostMessageW(m, WM_KEYDOWN, VK_ESCAPE, 0);
        });
        Track(s);
    };
    // A first show before counting, so objects created once on a first show are not mistaken for
    // leaks.
    showOnce();
    int before = qxtest::GdiObjectCount();
    // Sixty shows, each moving the selection twice and closing with Escape.
    for (int i = 0; i < 60; ++i) showOnce();
    EXPECT_EQ(before, qxtest::GdiObjectCount());
    // Escape chooses nothing, so no command reaches the host.
    EXPECT_EQ(0, host.Count(WM_COMMAND));
}

}  // namespace
