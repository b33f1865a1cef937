// Modal dialogs driven from inside their own loop by a thread timer, and a
// modeless child dialog.
#include "classlib/classlib.h"

#include <gtest/gtest.h>
#include <qxtest/qxtest.h>
#include <qxtest/wait.h>

#include <functional>
#include <string>
#include <vector>

#include "test_resources.h"

namespace {

// Shared record of which handlers saw the test's own messages, in order of arrival. SetUp clears
// it, so each test compares only what its own dialog logged.
std::vector<std::string> g_log;
// The key message the tests post themselves (input from elsewhere differs).
const LPARAM kOurKey = 0x00AB0001;

// Runs the steps one per timer tick (every 30 ms), from inside whatever loop
// is running.
class TimerScript : public qxtest::TimerScript {
public:
    // Fixes every script's period at 30 ms. Each test keeps the script as a local next to its
    // dialog, so its ticks fire while DoModal runs further down the same function.
    explicit TimerScript(std::vector<std::function<void()>> steps) : qxtest::TimerScript(std::move(steps), 30) {}
};

// An edit control that logs "edit" when our tagged key passes through its pre-translation. It then
// defers to CEdit, so the message keeps travelling up toward the dialog.
class CLoggingEdit : public CEdit {
public:
    BOOL PreTranslateMessage(MSG* pMsg) override {
        if (pMsg->message == WM_KEYDOWN && pMsg->lParam == kOurKey) g_log.push_back("edit");
        return CEdit::PreTranslateMessage(pMsg);
    }
};

// A test dialog on IDD_PLAIN. It records that init ran, counts DestroyWindow calls with the handle
// alive at that moment, and logs tagged keys and any 0x402. Its members are public so the test
// lambdas can read and set them.
class CPlainDlg : public CDialog {
public:
    CPlainDlg(CWnd* pParent) : CDialog(IDD_PLAIN, pParent) {}
    CLoggingEdit m_edit;
    bool m_bInit = false;
    int m_nDestroyCalls = 0;
    HWND m_hWndAtDestroy = nullptr;

    // For example, EndedBeforeItsLoopOrByQuit sets 9 and expects DoModal to return 9, even though
    // the loop never runs.
    int m_nEndInInit = 0;  // ends the dialog from OnInitDialog with this result

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        m_bInit = true;
        // Ending here happens before DoModal's loop starts, yet the result still has to come back
        // from DoModal and the window must still be destroyed exactly once.
        if (m_nEndInInit != 0) EndDialog(m_nEndInInit);
        return TRUE;
    }
    // Logs "dialog". The expected log {"edit", "dialog"} shows that the edit's pre-translation
    // runs before its parent dialog's.
    BOOL PreTranslateMessage(MSG* pMsg) override {
        if (pMsg->message == WM_KEYDOWN && pMsg->lParam == kOurKey) g_log.push_back("dialog");
        return CDialog::PreTranslateMessage(pMsg);
    }
    // Records the handle before the base call clears it. The tests expect exactly one call per
    // DoModal and a non-null handle, which shows the dialog ends through this virtual while its
    // window still exists.
    BOOL DestroyWindow() override {
        ++m_nDestroyCalls;
        m_hWndAtDestroy = m_hWnd;
        return CDialog::DestroyWindow();
    }

protected:
    // Attaches m_edit to the template's IDC_EDIT. Without this, keys posted to m_edit would skip
    // CLoggingEdit::PreTranslateMessage, and "edit" would be missing from the log.
    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, IDC_EDIT, m_edit); }
    // 0x402 is also a message of the program's own; the dialog code must
    // never send it (as DM_REPOSITION).
    afx_msg LRESULT On0x402(WPARAM, LPARAM) {
        // Any 0x402 that arrives during a modal run lands in g_log and breaks the exact log
        // comparison in ModalLoopWalksPreTranslateAndDisablesTheOwner.
        g_log.push_back("0x402");
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPlainDlg, CDialog)
    ON_MESSAGE(0x402, &CPlainDlg::On0x402)
END_MESSAGE_MAP()

class DialogTest : public ::testing::Test {
protected:
    // Skips without a display. It then creates a hidden popup owner window. Each test checks that
    // DoModal disables this window inside the loop and re-enables it afterwards.
    void SetUp() override {
        QX_REQUIRE_DISPLAY();
        g_log.clear();
        ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), L"owner", WS_POPUP, 10, 10, 100, 100,
                                   nullptr, nullptr));
    }
    void TearDown() override {
        // The owner may already be gone, so it is destroyed only while its handle is still set.
        if (owner.m_hWnd) owner.DestroyWindow();
        qxtest::Pump(20);
    }
    CWnd owner;
};

// The first tick samples the owner's enabled state and the dialog's visibility from inside the
// loop, then posts the tagged key. The second tick posts IDOK to end the dialog.
TEST_F(DialogTest, ModalLoopWalksPreTranslateAndDisablesTheOwner) {
    CPlainDlg dlg(&owner);
    BOOL ownerEnabledInside = TRUE;
    BOOL visibleInside = FALSE;
    TimerScript script({
        [&] {
            ownerEnabledInside = owner.IsWindowEnabled();
            visibleInside = dlg.IsWindowVisible();
            // Posted rather than sent, so the key goes through the modal loop's queue and its
            // pre-translation chain, which is what the log checks.
            dlg.m_edit.PostMessage(WM_KEYDOWN, 'A', kOurKey);
        },
        [&] { dlg.PostMessage(WM_COMMAND, IDOK, 0); },
    });
    INT_PTR r = dlg.DoModal();
    EXPECT_EQ(IDOK, r);
    EXPECT_TRUE(dlg.m_bInit);
    EXPECT_FALSE(ownerEnabledInside);
    EXPECT_TRUE(visibleInside);
    EXPECT_TRUE(owner.IsWindowEnabled());
    // From the message's window up through its parents.
    EXPECT_EQ((std::vector<std::string>{"edit", "dialog"}), g_log);
    // The virtual DestroyWindow ends the dialog, with its window still there.
    EXPECT_EQ(1, dlg.m_nDestroyCalls);
    EXPECT_NE(nullptr, dlg.m_hWndAtDestroy);
    // After DoModal returns, both the dialog's handle and its control's handle are cleared.
    EXPECT_EQ(nullptr, dlg.m_hWnd);
    EXPECT_EQ(nullptr, dlg.m_edit.m_hWnd);  // the control went with it
}

// Each case ends the dialog a different way. Close and the Escape key both map to IDCANCEL, while
// EndDialog(42) comes back unchanged as 42. In every case the owner is enabled again afterwards.
TEST_F(DialogTest, ResultsTable) {
    struct Case {
        const char* what;
        std::function<void(CPlainDlg&)> end;
        INT_PTR expect;
    } cases[] = {
        {"ok command", [](CPlainDlg& d) { d.PostMessage(WM_COMMAND, IDOK, 0); }, IDOK},
        {"cancel command", [](CPlainDlg& d) { d.PostMessage(WM_COMMAND, IDCANCEL, 0); }, IDCANCEL},
        {"close", [](CPlainDlg& d) { d.PostMessage(WM_CLOSE); }, IDCANCEL},
        {"escape key", [](CPlainDlg& d) { d.m_edit.PostMessage(WM_KEYDOWN, VK_ESCAPE, 0); }, IDCANCEL},
        {"end dialog", [](CPlainDlg& d) { d.EndDialog(42); }, 42},
    };
    for (auto& c : cases) {
        // A fresh dialog and script for each case, so no handle or state from an earlier run
        // carries over.
        CPlainDlg dlg(&owner);
        TimerScript script({[&] { c.end(dlg); }});
        EXPECT_EQ(c.expect, dlg.DoModal()) << c.what;
        EXPECT_TRUE(owner.IsWindowEnabled()) << c.what;
    }
}

// Keeps itself hidden until its code allows showing.
class CHiddenDlg : public CDialog {
public:
    // Takes no parent, so DoModal runs without the fixture's owner.
    CHiddenDlg() : CDialog(IDD_HIDDEN) {}
    bool m_bShowAllowed = false;

protected:
    afx_msg void OnWindowPosChanging(WINDOWPOS* pos) {
        // While showing is not allowed, any show request through a window-position change,
        // including the modal loop's own show, is reduced to a plain move or size.
        if (!m_bShowAllowed) pos->flags &= ~SWP_SHOWWINDOW;
        CDialog::OnWindowPosChanging(pos);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CHiddenDlg, CDialog)
    ON_WM_WINDOWPOSCHANGING()
END_MESSAGE_MAP()

TEST_F(DialogTest, HiddenStartStaysHiddenUntilShown) {
    // Two ticks confirm the dialog is still hidden. The third tick allows showing, checks that an
    // explicit ShowWindow now works, then ends the dialog.
    CHiddenDlg dlg;
    bool hiddenAtFirst = false, hiddenLater = false, shown = false;
    TimerScript script({
        [&] { hiddenAtFirst = !dlg.IsWindowVisible(); },
        [&] { hiddenLater = !dlg.IsWindowVisible(); },
        [&] {
            dlg.m_bShowAllowed = true;
            dlg.ShowWindow(SW_SHOW);
            shown = dlg.IsWindowVisible() != FALSE;
            dlg.EndDialog(IDOK);
        },
    });
    EXPECT_EQ(IDOK, dlg.DoModal());
    EXPECT_TRUE(hiddenAtFirst);
    EXPECT_TRUE(hiddenLater);
    EXPECT_TRUE(shown);
}

// Shown and hidden again by its own code before the loop's first idle
// moment (a busy queue can put that moment late): it stays hidden. The
// template is not visible, so only the loop's idle show could show it.
class CShownAndHiddenDlg : public CDialog {
public:
    CShownAndHiddenDlg() : CDialog(IDD_NOT_VISIBLE) {}
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        PostMessage(WM_APP, 0, 0);  // handled before the first idle moment
        return TRUE;
    }

protected:
    // Shows and hides within one handler. It runs before the first idle moment, so the test can
    // check that the loop's idle show leaves the window hidden.
    afx_msg LRESULT OnShowAndHide(WPARAM, LPARAM) {
        ShowWindow(SW_SHOW);
        ShowWindow(SW_HIDE);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CShownAndHiddenDlg, CDialog)
    ON_MESSAGE(WM_APP, &CShownAndHiddenDlg::OnShowAndHide)
END_MESSAGE_MAP()

// Not visible in its template: the loop shows it at the first idle moment.
class CIdleShownDlg : public CDialog {
public:
    CIdleShownDlg() : CDialog(IDD_NOT_VISIBLE) {}
};

TEST_F(DialogTest, TheFirstIdleShowsAnInvisibleTemplateOnce) {
    CIdleShownDlg dlg;
    bool shown = false;
    const DWORD start = GetTickCount();
    TimerScript script({[&] {
        // A tick can come before the first idle moment (a busy machine
        // makes the dialog's creation outlast the tick's period).
        shown = dlg.IsWindowVisible() != FALSE;
        // Retries through script.Again() until the dialog is visible or kPatienceMs has passed.
        // The DWORD subtraction stays correct even when the tick counter wraps.
        if (!shown && GetTickCount() - start < qxtest::kPatienceMs) return script.Again();
        dlg.EndDialog(IDOK);
    }});
    EXPECT_EQ(IDOK, dlg.DoModal());
    EXPECT_TRUE(shown) << "not shown within " << qxtest::kPatienceMs << " ms";
}

// The first tick comes after the idle moment and the second comes later still. Both must find the
// window hidden.
TEST_F(DialogTest, TheFirstIdleShowNeverUndoesTheProgramsOwnHide) {
    CShownAndHiddenDlg dlg;
    bool hiddenAfterIdle = false, hiddenLater = false;
    TimerScript script({
        [&] { hiddenAfterIdle = !dlg.IsWindowVisible(); },
        [&] {
            hiddenLater = !dlg.IsWindowVisible();
            dlg.EndDialog(IDOK);
        },
    });
    EXPECT_EQ(IDOK, dlg.DoModal());
    EXPECT_TRUE(hiddenAfterIdle);
    EXPECT_TRUE(hiddenLater);
}

TEST_F(DialogTest, OwnerIsTheMainWindowWhenNoParentIsGiven) {
    CWinApp app(L"Dialogs");
    app.m_pMainWnd = &owner;
    // With no parent given, the owner is expected to be the app's m_pMainWnd, which here is the
    // fixture's owner window.
    CPlainDlg dlg(nullptr);
    HWND ownerInside = nullptr;
    TimerScript script({[&] {
        ownerInside = ::GetWindow(dlg, GW_OWNER);
        dlg.EndDialog(IDCANCEL);
    }});
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    EXPECT_EQ(owner.m_hWnd, ownerInside);
    // Cleared so the app, destroyed at the end of this scope, no longer refers to the fixture's
    // window.
    app.m_pMainWnd = nullptr;
}

// An application object that counts command 500 and maps ID_HELP to CWinApp::OnHelp, so commands
// the dialog does not handle can be seen reaching it.
class CRoutingApp : public CWinApp {
public:
    CRoutingApp() : CWinApp(L"Routing") {}
    int m_nCommands = 0;

protected:
    afx_msg void OnAppCommand() { ++m_nCommands; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CRoutingApp, CWinApp)
    ON_COMMAND(500, &CRoutingApp::OnAppCommand)
    ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

TEST_F(DialogTest, CommandsNoWindowTakesReachTheApplication) {
    CRoutingApp app;
    CPlainDlg dlg(&owner);
    TimerScript script({[&] {
        // SendMessage is synchronous, so all three commands are handled before EndDialog. 500
        // reaches the app; neither ID_HELP nor 501, which nothing handles, may bump the count, so
        // it must end at 1.
        dlg.SendMessage(WM_COMMAND, 500, 0);
        dlg.SendMessage(WM_COMMAND, ID_HELP, 0);
        dlg.SendMessage(WM_COMMAND, 501, 0);
        dlg.EndDialog(IDOK);
    }});
    EXPECT_EQ(IDOK, dlg.DoModal());
    EXPECT_EQ(1, app.m_nCommands);
}

// Ends itself from its own timer, noting whether its owner was disabled.
class CTimedDlg : public CPlainDlg {
public:
    // A dialog that ends itself, with nResult, from its own timer inside its own modal loop. It
    // records its owner and whether that owner was disabled at that moment.
    CTimedDlg(CWnd* pParent, int nResult) : CPlainDlg(pParent), m_nResult(nResult) {}
    HWND m_hWndOwner = nullptr;
    BOOL m_bOwnerEnabledInside = TRUE;

    BOOL OnInitDialog() override {
        CPlainDlg::OnInitDialog();
        // Timer id 1 at 30 ms. Started in init, so it fires inside this dialog's own modal loop.
        SetTimer(1, 30);
        return TRUE;
    }

protected:
    afx_msg void OnTimer(UINT_PTR) {
        // Killed first, so only one tick ever reaches EndDialog.
        KillTimer(1);
        m_hWndOwner = ::GetWindow(m_hWnd, GW_OWNER);
        m_bOwnerEnabledInside = ::IsWindowEnabled(m_hWndOwner);
        EndDialog(m_nResult);
    }
    DECLARE_MESSAGE_MAP()

private:
    int m_nResult;
};

BEGIN_MESSAGE_MAP(CTimedDlg, CPlainDlg)
    ON_WM_TIMER()
END_MESSAGE_MAP()

TEST_F(DialogTest, NestedModalOwnedByTheTopLevelWindowOfItsParent) {
    CPlainDlg outer(&owner);
    INT_PTR innerResult = 0;
    HWND innerOwner = nullptr;
    BOOL outerEnabledInside = TRUE, outerEnabledAfter = FALSE, ownerEnabledInside = TRUE;
    TimerScript script({[&] {
        // Opened from a control of the outer dialog, as pages open theirs.
        CTimedDlg inner(&outer.m_edit, 7);
        innerResult = inner.DoModal();
        innerOwner = inner.m_hWndOwner;
        outerEnabledInside = inner.m_bOwnerEnabledInside;
        // The outer dialog must be enabled again once the inner one ends. The fixture's owner must
        // stay disabled, because the outer dialog is still modal.
        outerEnabledAfter = outer.IsWindowEnabled();
        ownerEnabledInside = owner.IsWindowEnabled();
        outer.EndDialog(IDCANCEL);
    }});
    EXPECT_EQ(IDCANCEL, outer.DoModal());
    EXPECT_EQ(7, innerResult);
    EXPECT_EQ(outer.m_hWndAtDestroy, innerOwner);
    EXPECT_FALSE(outerEnabledInside);
    EXPECT_TRUE(outerEnabledAfter);
    EXPECT_FALSE(ownerEnabledInside);
    EXPECT_TRUE(owner.IsWindowEnabled());
}

TEST_F(DialogTest, EndedBeforeItsLoopOrByQuit) {
    {
        CPlainDlg dlg(&owner);
        // Ends from OnInitDialog, so DoModal returns 9 without ever entering its loop.
        dlg.m_nEndInInit = 9;
        EXPECT_EQ(9, dlg.DoModal());
        EXPECT_EQ(1, dlg.m_nDestroyCalls);
        EXPECT_TRUE(owner.IsWindowEnabled());
    }
    {
        // A quit request ends the loop and stays queued for the loop outside.
        CPlainDlg dlg(&owner);
        // The quit request ends the loop with -1. PM_REMOVE then takes the still-queued WM_QUIT,
        // carrying exit code 5, out of the queue.
        TimerScript script({[] { ::PostQuitMessage(5); }});
        EXPECT_EQ(-1, dlg.DoModal());
        EXPECT_EQ(1, dlg.m_nDestroyCalls);
        EXPECT_TRUE(owner.IsWindowEnabled());
        MSG msg = {};
        ASSERT_TRUE(::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
        EXPECT_EQ(5u, msg.wParam);
    }
}

// The skinned-dialog pattern: owner-drawn buttons with control id 0, told
// apart by handle in OnCommand.
class CDrawnButton : public CButton {
public:
    int m_nDraw = 0;
    void DrawItem(LPDRAWITEMSTRUCT) override { ++m_nDraw; }
};

// An owner-drawn dialog on IDD_HIDDEN with two buttons that both have id 0. OnCommand tells them
// apart by the handle in lParam and records every sender in m_commands.
class CSkinDlg : public CDialog {
public:
    CSkinDlg(CWnd* pParent) : CDialog(IDD_HIDDEN, pParent) {}
    CDrawnButton m_btnOK, m_btnCancel;
    std::vector<HWND> m_commands;

    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        const DWORD style = WS_CHILD | WS_VISIBLE | BS_OWNERDRAW;
        // Both buttons get id 0, so the id in wParam cannot say which one was clicked.
        m_btnOK.Create(L"", style, CRect(0, 0, 40, 20), this, 0);
        m_btnCancel.Create(L"", style, CRect(50, 0, 90, 20), this, 0);
        return TRUE;
    }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        HWND from = reinterpret_cast<HWND>(lParam);
        m_commands.push_back(from);
        if (from == m_btnOK.m_hWnd) OnOK();
        if (from == m_btnCancel.m_hWnd) OnCancel();
        return CDialog::OnCommand(wParam, lParam);
    }
};

TEST_F(DialogTest, OwnerDrawnIdZeroButtonsInAModalDialog) {
    struct {
        bool ok;
        INT_PTR expect;
    } cases[] = {{true, IDOK}, {false, IDCANCEL}};
    for (const auto& c : cases) {
        CSkinDlg dlg(&owner);
        int drawnInside = 0;
        HWND clicked = nullptr;
        TimerScript script({[&] {
            // UpdateWindow paints at once when an update region exists, so m_nDraw is read after
            // the OK button has been drawn inside the loop.
            dlg.m_btnOK.Invalidate();
            dlg.m_btnOK.UpdateWindow();
            drawnInside = dlg.m_btnOK.m_nDraw;
            CButton& b = c.ok ? dlg.m_btnOK : dlg.m_btnCancel;
            clicked = b.m_hWnd;
            // The click must produce exactly one command from that button's handle, and must end
            // the dialog with IDOK or IDCANCEL.
            b.SendMessage(BM_CLICK);
        }});
        EXPECT_EQ(c.expect, dlg.DoModal());
        EXPECT_GT(drawnInside, 0);
        // One command per click, from the button's handle (the id is 0).
        ASSERT_EQ(1u, dlg.m_commands.size());
        EXPECT_EQ(clicked, dlg.m_commands[0]);
    }
}

TEST_F(DialogTest, MissingTemplateFails) {
    // No template exists for this id, so DoModal must fail with -1 and must still leave the owner
    // enabled.
    CDialog dlg(999, &owner);
    EXPECT_EQ(-1, dlg.DoModal());
    EXPECT_TRUE(owner.IsWindowEnabled());
}

TEST_F(DialogTest, ModelessChildDialog) {
    CDialog page;
    ASSERT_TRUE(page.Create(IDD_PAGE, &owner));
    // A classic template: the first word is the style, not the extended signature.
    const WORD* tmpl = reinterpret_cast<const WORD*>(
        LockResource(LoadResource(nullptr, FindResourceW(nullptr, MAKEINTRESOURCEW(IDD_PAGE), MAKEINTRESOURCEW(5)))));
    ASSERT_NE(nullptr, tmpl);
    EXPECT_NE(0xFFFF, tmpl[1]);
    // A dialog created modelessly with the owner as its parent reports that window as its parent.
    EXPECT_EQ(owner.m_hWnd, ::GetParent(page));
    EXPECT_NE(nullptr, page.GetDlgItem(IDC_EDIT));
    CString text;
    page.SetDlgItemText(IDC_EDIT, L"typed");
    page.GetDlgItemText(IDC_EDIT, text);
    EXPECT_STREQ(L"typed", (LPCWSTR)text);
    // DestroyWindow succeeds and clears m_hWnd.
    EXPECT_TRUE(page.DestroyWindow());
    EXPECT_EQ(nullptr, page.m_hWnd);
}

TEST_F(DialogTest, DataExchangeTable) {
    CDialog page;
    ASSERT_TRUE(page.Create(IDD_PAGE, &owner));
    // Leading and trailing spaces are accepted ( -7 ). An empty string, trailing junk and a value
    // too large for an int all set m_bFail.
    struct { const wchar_t* text; bool ok; int value; } cases[] = {
        {L"12", true, 12}, {L" -7 ", true, -7}, {L"", false, 0}, {L"1x", false, 0}, {L"99999999999", false, 0},
    };
    for (const auto& c : cases) {
        page.SetDlgItemText(IDC_EDIT, c.text);
        int v = 0;
        // A new exchange object for each case, so a failure flag from an earlier case cannot carry
        // over. TRUE reads from the control into v.
        CDataExchange dx(&page, TRUE);
        DDX_Text(&dx, IDC_EDIT, v);
        EXPECT_EQ(c.ok, !dx.m_bFail) << qxtest::Narrow(c.text);
        if (c.ok) {
            EXPECT_EQ(c.value, v);
        }
    }
    page.DestroyWindow();
}

}  // namespace

namespace {

// String 200 loads through LoadString and through the constructor that takes a resource id. Id 201
// does not exist, so LoadString returns false and leaves the string empty.
TEST(Resources, StringsLoadFromTheProgram) {
    CString s;
    EXPECT_TRUE(s.LoadString(200));
    EXPECT_STREQ(L"Loaded text", (LPCWSTR)s);
    CString t(MAKEINTRESOURCEW(200));
    EXPECT_STREQ(L"Loaded text", (LPCWSTR)t);
    EXPECT_FALSE(s.LoadString(201));
    EXPECT_TRUE(s.IsEmpty());
}

}  // namespace
