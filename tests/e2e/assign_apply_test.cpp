// Assign and apply, as a user does it on the mouse page: a click on a
// button's caption opens the function menu, a basic function is chosen from
// its submenu, Apply stores the record and sends the driver its filters;
// then a driver word for that button makes the program carry the function
// out on a real window of another program. The driver side is the test
// build of the program whose driver port is the fake driver.
#include "e2e_support.h"

#include <qxioctl.h>

#include <string>
#include <vector>

using namespace qxe2e;

namespace {

constexpr BYTE kCopy = 65;

class AssignApply : public Journey {};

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
    ShownProgram shown(folder_);
    ASSERT_TRUE(shown.ok());
    Program& p = shown.program();
    const SharedPort& port = shown.port();
    HWND main = shown.main();
    // The default right button is the right click: the driver lets it through.
    EXPECT_EQ(port.state().msFilter & MSFILTER_RIGHT, 0u);
    EXPECT_EQ(StoredMouseFunction(kMouseModel, 1), 2);

    // A click on the right button's caption box opens the function menu.
    HWND top = shown.OpenMenuOnRightButton();
    ASSERT_NE(top, nullptr) << "the function menu did not open";
    SaveScreenshot(main, L"journey_function_menu_main.png");
    // Onto the basic group: its submenu opens beside it; then its Copy.
    EXPECT_EQ(ChooseCopyInMenu(p, top), "");

    // Nothing is stored or sent before Apply.
    Sleep(200);
    EXPECT_EQ(StoredMouseFunction(kMouseModel, 1), 2);
    EXPECT_EQ(port.state().msFilter & MSFILTER_RIGHT, 0u);
    ASSERT_TRUE(shown.ClickApply());
    EXPECT_TRUE(WaitFor([&] { return StoredMouseFunction(kMouseModel, 1) == kCopy; }));
    EXPECT_TRUE(WaitFor([&] { return (port.state().msFilter & MSFILTER_RIGHT) != 0; }))
        << "the driver is not told to keep the right button";
    EXPECT_TRUE(IsWindowVisible(main));  // Apply keeps the window open

    // A press of the right button, as the driver reports it: the program
    // copies the selected text of the window in front.
    TargetEdit target(L"hello world");
    ASSERT_NE(target.hwnd(), nullptr);
    ASSERT_TRUE(target.TakeFocus());
    SendMessageW(target.hwnd(), EM_SETSEL, 0, -1);
    EmptyTheClipboard();
    ASSERT_EQ(ClipboardText(), L"");
    ASSERT_TRUE(shown.PressRightButton());
    EXPECT_TRUE(qxtest::PumpUntil([&] { return ClipboardText() == L"hello world"; }, qxtest::kPatienceMs))
        << "the text was not copied: " << qxtest::Narrow(ClipboardText());

    ExitAndCheck(p, main);
    EXPECT_EQ(port.state().open, 0);
    EXPECT_EQ(StoredMouseFunction(kMouseModel, 1), kCopy);
}
