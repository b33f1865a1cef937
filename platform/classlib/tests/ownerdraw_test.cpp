// Owner drawing: a list box measures its rows while it is being created and
// the question reaches its object; an owner-drawn popup menu with a submenu,
// tracked and driven by a thread timer, has every item measured and drawn
// by the CMenu object of the menu that holds it.
#include "classlib/classlib.h"

#include <gtest/gtest.h>
#include <qxtest/qxtest.h>
#include <qxtest/wait.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Logs the order of PreSubclassWindow and MeasureItem, and notes whether the handle already maps
// permanently to this object when the measure request arrives during creation.
class CRowList : public CListBox {
public:
    std::vector<std::string> m_log;
    bool m_attachedAtMeasure = false;
    int m_nDraw = 0;

    void PreSubclassWindow() override { m_log.push_back("subclass"); }
    void MeasureItem(LPMEASUREITEMSTRUCT mis) override {
        m_log.push_back("measure");
        // The list box is still being created at this point, so this is true only if the object
        // was attached before WM_MEASUREITEM came in.
        m_attachedAtMeasure = m_hWnd != nullptr && CWnd::FromHandlePermanent(m_hWnd) == this;
        // Fixed row height; the test reads it back through GetItemHeight(0) and expects 20.
        mis->itemHeight = 20;
    }
    void DrawItem(LPDRAWITEMSTRUCT dis) override {
        // A draw with itemID -1 carries no row, so only real rows count toward m_nDraw.
        if (dis->itemID != static_cast<UINT>(-1)) ++m_nDraw;
    }
};

class OwnerDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        QX_REQUIRE_DISPLAY();
        ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"owner-draw host", WS_POPUP | WS_VISIBLE, 20, 20, 300,
                                    200, nullptr, nullptr));
    }
    void TearDown() override {
        if (parent.m_hWnd) parent.DestroyWindow();
        qxtest::Pump(20);
    }
    CWnd parent;
};

TEST_F(OwnerDrawTest, ListBoxMeasuresDuringCreationThroughItsObject) {
    CRowList list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS,
                            CRect(0, 0, 200, 150), &parent, 0x100));
    // The subclass hook must run before the first measure request, or the measure could not reach
    // this object.
    ASSERT_GE(list.m_log.size(), 2u);
    EXPECT_EQ("subclass", list.m_log[0]);
    EXPECT_EQ("measure", list.m_log[1]);
    EXPECT_TRUE(list.m_attachedAtMeasure);
    EXPECT_EQ(20, list.GetItemHeight(0));

    list.AddString(L"first");
    list.AddString(L"second");
    list.Invalidate();
    list.UpdateWindow();
    EXPECT_TRUE(qxtest::PumpUntil([&] { return list.m_nDraw >= 2; }, qxtest::kPatienceMs));
    CString text;
    list.GetText(1, text);
    EXPECT_STREQ(L"second", (LPCWSTR)text);
    // Index 7 lies past the two rows, and the test expects text to come back empty rather than
    // keep "second".
    list.GetText(7, text);
    EXPECT_TRUE(text.IsEmpty());
}

struct MenuEvent {
    std::string menu;
    std::string what;
    UINT id;
};
// Shared by both menu objects; each entry names the menu whose object answered, so the test can
// tell which object measured which item.
std::vector<MenuEvent> g_menuLog;

class CLoggingMenu : public CMenu {
public:
    explicit CLoggingMenu(const char* name) : m_name(name) {}
    void MeasureItem(LPMEASUREITEMSTRUCT mis) override {
        g_menuLog.push_back({m_name, "measure", mis->itemID});
        mis->itemWidth = 120;
        mis->itemHeight = 22;
    }
    void DrawItem(LPDRAWITEMSTRUCT dis) override { g_menuLog.push_back({m_name, "draw", dis->itemID}); }

private:
    std::string m_name;
};

// Posts the keys one per timer tick while the menu is tracked.
std::vector<WPARAM> g_keys;
size_t g_nextKey = 0;
HWND g_keyTarget = nullptr;
// A thread timer (null window) still fires inside the modal loop of TrackPopupMenu. Each tick
// posts one key-down/key-up pair. lParam 1 is a repeat count of one, and 0xC0000001 also sets the
// previous-state and transition bits of a key-up.
void CALLBACK KeyTick(HWND, UINT, UINT_PTR, DWORD) {
    if (g_nextKey < g_keys.size()) {
        WPARAM vk = g_keys[g_nextKey++];
        PostMessageW(g_keyTarget, WM_KEYDOWN, vk, 1);
        PostMessageW(g_keyTarget, WM_KEYUP, vk, 0xC0000001);
    }
}

bool Has(const char* menu, const char* what, UINT id) {
    for (const auto& e : g_menuLog)
        if (e.menu == menu && e.what == what && e.id == id) return true;
    return false;
}

TEST_F(OwnerDrawTest, PopupMenuItemsReachTheirMenuObjects) {
    // Tracked through CMenu, and straight through the system (the window then
    // knows the menus only from WM_INITMENUPOPUP).
    for (bool throughCMenu : {true, false}) {
        SCOPED_TRACE(throughCMenu ? "CMenu::TrackPopupMenu" : "::TrackPopupMenu");
        g_menuLog.clear();
        CLoggingMenu root("root"), sub("sub");
        ASSERT_TRUE(root.CreatePopupMenu());
        ASSERT_TRUE(sub.CreatePopupMenu());
        ASSERT_TRUE(sub.AppendMenu(MF_OWNERDRAW, 20, reinterpret_cast<LPCWSTR>(20)));
        ASSERT_TRUE(sub.AppendMenu(MF_OWNERDRAW, 21, reinterpret_cast<LPCWSTR>(21)));
        ASSERT_TRUE(root.AppendMenu(MF_OWNERDRAW, 10, reinterpret_cast<LPCWSTR>(10)));
        ASSERT_TRUE(root.AppendMenu(MF_OWNERDRAW | MF_POPUP, reinterpret_cast<UINT_PTR>(sub.m_hMenu),
                                    reinterpret_cast<LPCWSTR>(11)));
        // The object is permanently bound to its handle as soon as CreatePopupMenu returns.
        EXPECT_EQ(&root, CMenu::FromHandlePermanent(root.m_hMenu));

        parent.SetForegroundWindow();
        // Trace: DOWN selects item 10, DOWN selects the submenu item, RIGHT opens the submenu on
        // item 20, DOWN moves to 21, and RETURN picks it, so chosen should be 21.
        g_keys = {VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN};
        g_nextKey = 0;
        g_keyTarget = parent.m_hWnd;
        // One key per 150 ms tick gives the menu and submenu time to open and paint between keys.
        UINT_PTR timer = SetTimer(nullptr, 0, 150, KeyTick);
        // TPM_RETURNCMD makes both calls return the chosen id instead of posting WM_COMMAND to
        // parent.
        BOOL chosen = throughCMenu ? root.TrackPopupMenu(TPM_LEFTALIGN | TPM_RETURNCMD, 40, 40, &parent)
                                   : ::TrackPopupMenu(root, TPM_LEFTALIGN | TPM_RETURNCMD, 40, 40, 0, parent, nullptr);
        KillTimer(nullptr, timer);

        // For a submenu item, MEASUREITEMSTRUCT carries the submenu handle cut to a UINT as its
        // itemID.
        const UINT subId = static_cast<UINT>(reinterpret_cast<UINT_PTR>(sub.m_hMenu));
        EXPECT_TRUE(Has("root", "measure", 10));
        EXPECT_TRUE(Has("root", "measure", subId));  // the submenu item, by its handle
        EXPECT_TRUE(Has("root", "draw", 10));
        EXPECT_TRUE(Has("sub", "measure", 20));
        EXPECT_TRUE(Has("sub", "measure", 21));
        EXPECT_TRUE(Has("sub", "draw", 21));
        // Each item must be measured only by the object of the menu that holds it, never by the
        // other menu's object.
        EXPECT_FALSE(Has("root", "measure", 20));
        EXPECT_FALSE(Has("sub", "measure", 10));
        EXPECT_EQ(21, chosen);

        sub.Detach();  // destroyed with its parent menu
    }
}

}  // namespace
