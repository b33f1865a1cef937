// Assign and apply, as a user does it on the mouse page: a click on a
// button's caption opens the function menu, a basic function is chosen from
// its submenu, Apply stores the record and sends the driver its filters;
// then a driver word for that button makes the program carry the function
// out on a real window of another program. The driver side is the test
// build of the program whose driver port is the fake driver.
#include "e2e_support.h"

#include <qxioctl.h>
#include <settings/records.h>

#include <string>
#include <vector>

using namespace qxe2e;

namespace {

const WCHAR kM3[] = L"0x1001";  // the mouse model: its right button is item 1
const RECT kRightCaption = {304, 43, 560, 65};  // item 1's caption box on the page (the model's layout)
const RECT kApplyButton = {581, 346, 639, 369};  // on the main window
constexpr int kMenuRow = 23, kMenuBorder = 1;     // the function menu's rows
constexpr int kBasicRow = 5, kCopyRow = 1;        // "Basic functions", and its "Copy"
constexpr BYTE kCopy = 65;

class AssignApply : public Journey {};

struct ChildSearch {
    std::function<bool(HWND)> match;
    HWND found = nullptr;
};
BOOL CALLBACK ChildProc(HWND h, LPARAM p) {
    auto* s = reinterpret_cast<ChildSearch*>(p);
    if (s->match(h)) {
        s->found = h;
        return FALSE;
    }
    return TRUE;
}
HWND FindChild(HWND parent, const std::function<bool(HWND)>& match) {
    ChildSearch s{match, nullptr};
    EnumChildWindows(parent, ChildProc, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

// The rectangle of a child window in its parent's client coordinates.
RECT InParent(HWND h) {
    RECT r = {};
    GetWindowRect(h, &r);
    MapWindowPoints(nullptr, GetParent(h), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The pointer to a screen point, as a move of the mouse.
void MoveTo(int x, int y) {
    INPUT in = {};
    in.type = INPUT_MOUSE;
    int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    in.mi.dx = (x * 65536 + w - 1) / w;
    in.mi.dy = (y * 65536 + h - 1) / h;
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &in, sizeof in);
    WaitFor([&] {
        POINT p;
        return GetCursorPos(&p) && p.x == x && p.y == y;
    }, 2000);
}

void ClickHere() {
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, in, sizeof(INPUT));
}

POINT RowCentre(HWND menu, int row) {
    RECT r = {};
    GetWindowRect(menu, &r);
    return {(r.left + r.right) / 2, r.top + kMenuBorder + row * kMenuRow + kMenuRow / 2};
}

std::vector<BYTE> StoredRecord(const WCHAR* model) {
    std::vector<BYTE> bytes(sizeof(tagTEVRA24G_DATA_));
    HKEY k = nullptr;
    std::wstring key = std::wstring(kSettingsKey) + L"\\" + model;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS) return {};
    DWORD size = static_cast<DWORD>(bytes.size());
    LONG rc = RegQueryValueExW(k, L"ButtonSetting", nullptr, nullptr, bytes.data(), &size);
    RegCloseKey(k);
    if (rc != ERROR_SUCCESS || size != bytes.size()) return {};
    return bytes;
}
BYTE StoredFunction(const WCHAR* model, int item) {
    std::vector<BYTE> r = StoredRecord(model);
    return r.empty() ? 0 : reinterpret_cast<const tagTEVRA24G_DATA_*>(r.data())->MouseButtons[item].Function;
}

// Another program's window as the target: a top-level window of this
// process with an edit control holding a text.
class TargetWindow {
public:
    TargetWindow() {
        wnd_ = CreateWindowExW(WS_EX_TOPMOST, L"EDIT", L"hello world", WS_POPUP | WS_VISIBLE | WS_BORDER, 40, 600,
                               300, 40, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    ~TargetWindow() {
        if (wnd_) DestroyWindow(wnd_);
    }
    HWND hwnd() const { return wnd_; }
    // Brings it to the front with the keyboard focus, the text selected.
    bool TakeFocus() {
        auto inFront = [&] { return GetForegroundWindow() == wnd_ && GetFocus() == wnd_; };
        ClickCentre(wnd_);
        if (!qxtest::PumpUntil(inFront, 2000)) {
            // A click does not always take the activation from the tray
            // window that had the last click.
            SetForegroundWindow(wnd_);
            SetFocus(wnd_);
        }
        SendMessageW(wnd_, EM_SETSEL, 0, -1);
        return qxtest::PumpUntil(inFront, 3000);
    }

private:
    HWND wnd_ = nullptr;
};

// The clipboard's text, empty when it holds none.
std::wstring ClipboardText() {
    std::wstring text;
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* p = static_cast<const WCHAR*>(GlobalLock(h))) {
            text = p;
            GlobalUnlock(h);
        }
    }
    CloseClipboard();
    return text;
}
void EmptyTheClipboard() {
    if (!OpenClipboard(nullptr)) return;
    EmptyClipboard();
    CloseClipboard();
}

}  // namespace

TEST_F(AssignApply, ABasicFunctionFromTheMenuAppliedAndCarriedOut) {
    folder_.UseFakeDriverBuild();
    folder_.SetCurDevice(kM3);
    TrayIcons before;
    Program p(folder_.dir(), L"*");
    HWND main = p.WaitMainWindow();
    ASSERT_NE(main, nullptr);
    SharedPort port(p.pid());
    ASSERT_TRUE(port.ok());
    ASSERT_TRUE(WaitFor([&] { return port.state().open == 1 && port.state().holdsSemaphore == 1; }));
    // The default right button is the right click: the driver lets it through.
    EXPECT_EQ(port.state().msFilter & MSFILTER_RIGHT, 0u);
    EXPECT_EQ(StoredFunction(L"Tevra M3", 1), 2);

    ASSERT_TRUE(WaitIcon(main, 0, true));
    HWND icon = TrayIcons().AddedSince(before);
    ASSERT_NE(icon, nullptr);
    DoubleClickCentre(icon);
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(main) != FALSE; }));
    Sleep(300);

    // The right button's caption box on the mouse page.
    HWND caption = FindChild(main, [](HWND h) {
        RECT r = InParent(h);
        return IsWindowVisible(h) && EqualRect(&r, &kRightCaption);
    });
    ASSERT_NE(caption, nullptr);
    ClickCentre(caption);
    auto visibleMenus = [&](size_t n) {
        std::vector<HWND> menus;
        p.WaitWindow([&](HWND h) {
            if (ClassOf(h) == L"PopfoldMenu" && IsWindowVisible(h)) menus.push_back(h);
            return menus.size() >= n;
        }, 5000);
        return menus;
    };
    std::vector<HWND> menus = visibleMenus(1);
    ASSERT_EQ(menus.size(), 1u) << "the function menu did not open";
    HWND top = menus[0];
    SaveScreenshot(main, L"journey_function_menu_main.png");
    // Onto "Basic functions": its submenu opens beside it.
    POINT basic = RowCentre(top, kBasicRow);
    MoveTo(basic.x, basic.y);
    HWND sub = p.WaitWindow([&](HWND h) { return h != top && ClassOf(h) == L"PopfoldMenu" && IsWindowVisible(h); },
                            5000);
    ASSERT_NE(sub, nullptr) << "the basic group did not open";
    RECT subRect = {};
    GetWindowRect(sub, &subRect);
    POINT all = RowCentre(sub, kCopyRow);
    MoveTo(all.x, all.y);
    Sleep(100);
    ClickHere();
    EXPECT_TRUE(WaitFor([&] { return !IsWindowVisible(top); }, 5000)) << "the menu stays open";

    // Nothing is stored or sent before Apply.
    Sleep(200);
    EXPECT_EQ(StoredFunction(L"Tevra M3", 1), 2);
    EXPECT_EQ(port.state().msFilter & MSFILTER_RIGHT, 0u);
    HWND apply = FindChild(main, [&](HWND h) {
        RECT r = InParent(h);
        return GetParent(h) == main && IsWindowVisible(h) && EqualRect(&r, &kApplyButton);
    });
    ASSERT_NE(apply, nullptr);
    ClickCentre(apply);
    EXPECT_TRUE(WaitFor([&] { return StoredFunction(L"Tevra M3", 1) == kCopy; }));
    EXPECT_TRUE(WaitFor([&] { return (port.state().msFilter & MSFILTER_RIGHT) != 0; }))
        << "the driver is not told to keep the right button";
    EXPECT_TRUE(IsWindowVisible(main));  // Apply keeps the window open

    // A press of the right button, as the driver reports it: the program
    // copies the selected text of the window in front.
    TargetWindow target;
    ASSERT_NE(target.hwnd(), nullptr);
    ASSERT_TRUE(target.TakeFocus());
    EmptyTheClipboard();
    ASSERT_EQ(ClipboardText(), L"");
    const DWORD press[] = {MSFILTER_RIGHT, 0};
    ASSERT_TRUE(port.Inject(press, 2));
    EXPECT_TRUE(qxtest::PumpUntil([&] { return ClipboardText() == L"hello world"; }, 5000))
        << "the text was not copied: " << qxtest::Narrow(ClipboardText());

    ExitAndCheck(p, main);
    EXPECT_EQ(port.state().open, 0);
    EXPECT_EQ(StoredFunction(L"Tevra M3", 1), kCopy);
}
