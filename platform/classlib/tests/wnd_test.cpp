// Windows with message maps: creation attaches the object, derived entries
// override base ones, notifications are reflected to the child's object,
// commands with control id 0 are ignored by the base OnCommand.
#include "classlib/classlib.h"

#include <gtest/gtest.h>
#include <qxtest/qxtest.h>

#include <string>
#include <vector>

namespace {

// Handler calls of every window in this file, in call order. It is cleared in SetUp and again
// before each checked section.
std::vector<std::string> g_log;

class CBaseWnd : public CWnd {
public:
    HWND m_hWndAtCreate = nullptr;
    int m_nPostNcDestroy = 0;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT cs) {
        // m_hWnd must already be set while WM_CREATE is handled; CreationAttachesBeforeWmCreate
        // compares this copy with the final handle.
        m_hWndAtCreate = m_hWnd;
        g_log.push_back("create");
        return CWnd::OnCreate(cs);
    }
    afx_msg LRESULT OnApp1(WPARAM, LPARAM) { g_log.push_back("base app1"); return 1; }
    // Adds wParam to 2, so SendMessage(WM_APP + 2, 3) returns 5.
    afx_msg LRESULT OnApp2(WPARAM w, LPARAM) { g_log.push_back("base app2"); return 2 + static_cast<LRESULT>(w); }
    afx_msg void OnCmd100() { g_log.push_back("base cmd100"); }
    // Only counts calls. wnd is a fixture member, so nothing here deletes the object.
    void PostNcDestroy() override { ++m_nPostNcDestroy; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CBaseWnd, CWnd)
    ON_WM_CREATE()
    ON_MESSAGE(WM_APP + 1, &CBaseWnd::OnApp1)
    ON_MESSAGE(WM_APP + 2, &CBaseWnd::OnApp2)
    ON_COMMAND(100, &CBaseWnd::OnCmd100)
END_MESSAGE_MAP()

class CDerivedWnd : public CBaseWnd {
public:
    std::vector<HWND> m_commandsSeen;  // lParam of every WM_COMMAND

protected:
    afx_msg LRESULT OnApp1Derived(WPARAM, LPARAM) { g_log.push_back("derived app1"); return 11; }
    afx_msg void OnCmd100Derived() { g_log.push_back("derived cmd100"); }
    afx_msg void OnClicked200() { g_log.push_back("parent clicked 200"); }
    afx_msg void OnClicked300() { g_log.push_back("parent clicked 300"); }
    afx_msg void OnClicked0() { g_log.push_back("parent clicked 0"); }
    afx_msg LRESULT OnScrollBarColour(WPARAM, LPARAM) { return 77; }
    // Records lParam before routing through the base. This is how the test sees the id-0 click,
    // whose OnClicked0 entry never runs.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        m_commandsSeen.push_back(reinterpret_cast<HWND>(lParam));
        return CBaseWnd::OnCommand(wParam, lParam);
    }
    DECLARE_MESSAGE_MAP()
};

// WM_APP + 1 and command 100 here take precedence over the base entries. WM_APP + 2 has no entry
// here and falls through to CBaseWnd.
BEGIN_MESSAGE_MAP(CDerivedWnd, CBaseWnd)
    ON_MESSAGE(WM_APP + 1, &CDerivedWnd::OnApp1Derived)
    ON_COMMAND(100, &CDerivedWnd::OnCmd100Derived)
    ON_BN_CLICKED(200, &CDerivedWnd::OnClicked200)
    ON_BN_CLICKED(300, &CDerivedWnd::OnClicked300)
    ON_BN_CLICKED(0, &CDerivedWnd::OnClicked0)
    ON_MESSAGE(WM_CTLCOLORSCROLLBAR, &CDerivedWnd::OnScrollBarColour)
END_MESSAGE_MAP()

// Takes its own clicks and colours; draws itself.
class CReflectButton : public CButton {
public:
    // The test compares this brush's handle with the parent's answer to WM_CTLCOLORBTN.
    CBrush m_brush{RGB(1, 2, 3)};
    int m_nDraw = 0;
    void DrawItem(LPDRAWITEMSTRUCT) override { ++m_nDraw; }

protected:
    afx_msg void OnReflectedClick() { g_log.push_back("child clicked"); }
    afx_msg HBRUSH CtlColor(CDC*, UINT) { return m_brush; }
    DECLARE_MESSAGE_MAP()
};

// Reflection hands the child's BN_CLICKED and colour requests back to this object instead of the
// parent's map.
BEGIN_MESSAGE_MAP(CReflectButton, CButton)
    ON_CONTROL_REFLECT(BN_CLICKED, &CReflectButton::OnReflectedClick)
    ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

class WndTest : public ::testing::Test {
protected:
    void SetUp() override {
        QX_REQUIRE_DISPLAY();
        g_log.clear();
        ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), L"classlib test", WS_POPUP, 0, 0, 200, 100, nullptr,
                                 nullptr));
    }
    void TearDown() override {
        if (wnd.m_hWnd) wnd.DestroyWindow();
    }
    CDerivedWnd wnd;
};

TEST_F(WndTest, CreationAttachesBeforeWmCreate) {
    EXPECT_EQ(wnd.m_hWnd, wnd.m_hWndAtCreate);
    // Creation may log nothing but "create".
    EXPECT_EQ(std::vector<std::string>{"create"}, g_log);
    EXPECT_EQ(&wnd, CWnd::FromHandlePermanent(wnd.m_hWnd));
    EXPECT_EQ(&wnd, CWnd::FromHandle(wnd.m_hWnd));
    EXPECT_TRUE(wnd.IsKindOf(RUNTIME_CLASS(CWnd)));
}

TEST_F(WndTest, DerivedEntriesOverrideBaseOnes) {
    g_log.clear();
    EXPECT_EQ(11, wnd.SendMessage(WM_APP + 1));
    EXPECT_EQ(5, wnd.SendMessage(WM_APP + 2, 3));
    // WM_APP + 3 has no entry in either map, so the default procedure answers it with 0.
    EXPECT_EQ(0, wnd.SendMessage(WM_APP + 3));  // not in any map: default handling
    // One colour message by itself, over the base's entry for every kind.
    EXPECT_EQ(77, wnd.SendMessage(WM_CTLCOLORSCROLLBAR));
    // A posted message runs only when Pump dispatches it, after the sends, so "derived app1" comes
    // last in the log.
    wnd.PostMessage(WM_APP + 1);
    wnd.SendMessage(WM_COMMAND, 100, 0);
    qxtest::Pump(50);
    std::vector<std::string> expect = {"derived app1", "base app2", "derived cmd100", "derived app1"};
    EXPECT_EQ(expect, g_log);
}

TEST_F(WndTest, NotificationsAreReflectedToTheChild) {
    CReflectButton reflecting;
    CButton plain, idZero;
    ASSERT_TRUE(reflecting.Create(L"r", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(0, 0, 50, 20), &wnd, 300));
    ASSERT_TRUE(plain.Create(L"p", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(50, 0, 100, 20), &wnd, 200));
    ASSERT_TRUE(idZero.Create(L"", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(100, 0, 150, 20), &wnd, 0));
    g_log.clear();

    // BM_CLICK makes each button send WM_COMMAND with BN_CLICKED to wnd.
    reflecting.SendMessage(BM_CLICK);
    plain.SendMessage(BM_CLICK);
    idZero.SendMessage(BM_CLICK);
    qxtest::Pump(50);
    // The reflected click stays with the child; id 0 reaches OnCommand only.
    std::vector<std::string> expect = {"child clicked", "parent clicked 200"};
    // "parent clicked 300" is absent because the child took its own click, and "parent clicked 0"
    // is absent because id 0 is ignored.
    EXPECT_EQ(expect, g_log);
    // All three clicks still pass through OnCommand, in order, so index 2 is idZero, whose lParam
    // is its handle.
    ASSERT_EQ(3u, wnd.m_commandsSeen.size());
    EXPECT_EQ(idZero.m_hWnd, wnd.m_commandsSeen[2]);

    // Colours: the child's brush is the parent's answer.
    HDC dc = ::GetDC(wnd);
    // The colour request goes to the parent with the child's handle in lParam, and it is answered
    // by the child's CtlColor.
    LRESULT brush = wnd.SendMessage(WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(reflecting.m_hWnd));
    ::ReleaseDC(wnd, dc);
    EXPECT_EQ(reinterpret_cast<LRESULT>(static_cast<HBRUSH>(reflecting.m_brush)), brush);

    // Owner drawing reaches the child's DrawItem.
    DRAWITEMSTRUCT dis = {};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = 300;
    dis.hwndItem = reflecting.m_hWnd;
    // WM_DRAWITEM sent to the parent with CtlID 300 must reach the child's DrawItem exactly once.
    wnd.SendMessage(WM_DRAWITEM, 300, reinterpret_cast<LPARAM>(&dis));
    EXPECT_EQ(1, reflecting.m_nDraw);
}

TEST_F(WndTest, DestructionDetachesAndCallsPostNcDestroy) {
    HWND h = wnd.m_hWnd;
    EXPECT_TRUE(wnd.DestroyWindow());
    // After destruction the handle is cleared, the permanent map entry is gone, and PostNcDestroy
    // has run once. A second DestroyWindow then fails.
    EXPECT_EQ(nullptr, wnd.m_hWnd);
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(h));
    EXPECT_EQ(1, wnd.m_nPostNcDestroy);
    EXPECT_FALSE(wnd.DestroyWindow());
}

TEST_F(WndTest, SubclassingAnExistingWindow) {
    HWND h = CreateWindowExW(0, L"STATIC", L"x", WS_CHILD, 0, 0, 10, 10, wnd, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, h);
    // A handle no object owns gets a temporary wrapper, not a permanent one. AfxDeleteTempMaps
    // discards it, so temp must not be used after that call.
    CWnd* temp = CWnd::FromHandle(h);
    EXPECT_NE(nullptr, temp);
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(h));
    AfxDeleteTempMaps();

    CDerivedWnd sub;
    // After subclassing, messages to h go through sub's map, so WM_APP + 1 returns 11 from
    // OnApp1Derived.
    ASSERT_TRUE(sub.SubclassWindow(h));
    g_log.clear();
    EXPECT_EQ(11, ::SendMessageW(h, WM_APP + 1, 0, 0));
    CString text;
    sub.GetWindowText(text);  // the class's own procedure still answers
    EXPECT_STREQ(L"x", (LPCWSTR)text);
    EXPECT_EQ(h, sub.UnsubclassWindow());
    // Once the window is unsubclassed, the STATIC class's own procedure answers WM_APP + 1 with 0.
    EXPECT_EQ(0, ::SendMessageW(h, WM_APP + 1, 0, 0));
    ::DestroyWindow(h);
}

TEST_F(WndTest, MainWindowEndsTheMessageLoop) {
    CWinApp app(L"Probe");
    EXPECT_EQ(&app, AfxGetApp());
    app.m_pMainWnd = &wnd;
    EXPECT_EQ(&wnd, AfxGetMainWnd());
    wnd.DestroyWindow();
    // Destroying the main window clears m_pMainWnd and posts WM_QUIT, which the PeekMessage loop
    // below must find.
    EXPECT_EQ(nullptr, app.m_pMainWnd);
    MSG msg;
    bool quit = false;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        if (msg.message == WM_QUIT) quit = true;
    EXPECT_TRUE(quit);
}

struct BoxLog {
    AfxModalBox::Kind kind;
    std::wstring text, caption;
    UINT type;
};
std::vector<BoxLog> g_boxes;

TEST(ModalBoxes, MessageBoxesGoThroughTheHandler) {
    CWinApp app(L"Probe App");
    g_boxes.clear();
    // Every box goes to this handler, which logs it and answers IDYES without showing anything.
    // The old handler is restored before the checks.
    AfxModalBoxHandler old = AfxSetModalBoxHandler([](AfxModalBox& box) -> int {
        g_boxes.push_back({box.kind, box.lpszText, box.lpszCaption, box.nType});
        return IDYES;
    });
    EXPECT_EQ(IDYES, AfxMessageBox(L"Really?", MB_YESNO));
    CWnd none;
    // A CWnd with no handle still routes its MessageBox through the handler.
    EXPECT_EQ(IDYES, none.MessageBox(L"text", L"Tips", MB_OK));
    AfxSetModalBoxHandler(old);
    ASSERT_EQ(2u, g_boxes.size());
    EXPECT_EQ(L"Probe App", g_boxes[0].caption);
    EXPECT_EQ(L"Really?", g_boxes[0].text);
    // AfxMessageBox uses the app name as the caption and adds MB_ICONQUESTION to MB_YESNO.
    EXPECT_EQ(static_cast<UINT>(MB_YESNO | MB_ICONQUESTION), g_boxes[0].type);
    EXPECT_EQ(L"Tips", g_boxes[1].caption);
}

TEST(ModalBoxes, FileDialogGoesThroughTheHandler) {
    // Static so the captureless handler lambda can write them.
    static std::wstring s_filter;
    static std::wstring s_defext;
    AfxModalBoxHandler old = AfxSetModalBoxHandler([](AfxModalBox& box) -> int {
        EXPECT_EQ(AfxModalBox::kOpenFile, box.kind);
        const WCHAR* f = box.pOfn->lpstrFilter;
        // 17 characters: "exe(*.exe)" (10), NUL, "*.exe" (5), NUL. Each '|' of the filter arrives
        // as a NUL.
        s_filter.assign(f, f + 17);
        // The default extension was given as ".exe" and must arrive without the dot.
        s_defext = box.pOfn->lpstrDefExt;
        // The handler plays the user's choice by writing the path into lpstrFile, capped at
        // nMaxFile.
        lstrcpynW(box.pOfn->lpstrFile, L"C:\\Tools\\app.exe", box.pOfn->nMaxFile);
        return IDOK;
    });
    CFileDialog dlg(TRUE, L".exe", L"*.exe", OFN_HIDEREADONLY, L"exe(*.exe)|*.exe|");
    EXPECT_EQ(IDOK, dlg.DoModal());
    AfxSetModalBoxHandler(old);
    EXPECT_EQ(std::wstring(L"exe(*.exe)\0*.exe\0", 17), s_filter);
    EXPECT_EQ(L"exe", s_defext);
    // From "C:\Tools\app.exe" the dialog derives the name "app.exe", the extension "exe" and the
    // title "app".
    EXPECT_STREQ(L"C:\\Tools\\app.exe", (LPCWSTR)dlg.GetPathName());
    EXPECT_STREQ(L"app.exe", (LPCWSTR)dlg.GetFileName());
    EXPECT_STREQ(L"exe", (LPCWSTR)dlg.GetFileExt());
    EXPECT_STREQ(L"app", (LPCWSTR)dlg.GetFileTitle());

    // A handler that answers IDCANCEL makes DoModal return IDCANCEL.
    AfxSetModalBoxHandler([](AfxModalBox&) -> int { return IDCANCEL; });
    CFileDialog cancelled(TRUE);
    EXPECT_EQ(IDCANCEL, cancelled.DoModal());
    AfxSetModalBoxHandler(old);
}

}  // namespace
