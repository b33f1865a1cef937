// The main window's executor member hands the engine the window's own handle
// (the macro player never plays into the program's main window) and its
// social-network component.
#include <dialogs/Tevra24G_ConfigDlg.h>

#include "engine_fixture.h"

namespace {

class MemberTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        own = CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        other = CreateWindowExW(0, L"Static", L"Editor", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                nullptr);
        ASSERT_TRUE(own && other);
        ASSERT_TRUE(dlg.Attach(own));
        g_MacroData.MacroCount = 1;
        g_MacroData.Macros[0].EventCount = 2;
        g_MacroData.Macros[0].Events[0] = tagMACROEVENT{'A', 0, {0, 0}, 0};
        g_MacroData.Macros[0].Events[1] = tagMACROEVENT{'A', 1, {0, 0}, 0};
    }
    void TearDown() override {
        dlg.Detach();
        DestroyWindow(own);
        DestroyWindow(other);
        EngineTest::TearDown();
    }
    CTevra24G_ConfigDlg dlg{0x100};
    HWND own = nullptr, other = nullptr;
};

TEST_F(MemberTest, MacroStopsWhileTheMainWindowIsInFront) {
    tagBUTTONSETTING b = Button(20);
    // The window has no title, so only its handle tells it apart.
    desk.foreground = own;
    dlg.ExecuteButtonFunction(b);
    EXPECT_TRUE(desk.Input().empty());
    desk.foreground = other;
    dlg.ExecuteButtonFunction(b);
    EXPECT_EQ(desk.Input().size(), 2u);
}

TEST_F(MemberTest, PagesAndQuickAccessGoThroughTheWindowsComponent) {
    EXPECT_EQ(dlg.m_FaceBook.m_hModule, nullptr);
    dlg.ExecuteButtonFunction(Button(135));  // no Zipdock loaded: nothing
    EXPECT_TRUE(desk.All().empty());
    dlg.ExecuteButtonFunction(Button(137));
    ASSERT_EQ(desk.calls.size(), 1u);
    EXPECT_EQ(desk.calls[0].file, std::wstring(QX_SOCIAL_BASE_URL_W) + L"notes/");
}

}  // namespace
