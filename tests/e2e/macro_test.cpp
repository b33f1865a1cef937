// A macro as a user makes one: the function menu's Macro opens the macro
// editor, a new macro is recorded there with its pauses, OK stores it and
// assigns it to the button, Apply stores the button; then a driver word for
// the button plays the macro into a real edit control of another window,
// with the recorded pauses between its keys. The driver side is the test
// build of the program whose driver port is the fake driver.
#include "e2e_support.h"

#include <qxioctl.h>

#include "indicator_harness.h"

#include <qxtest/wait.h>

#include <cstring>
#include <string>
#include <vector>

using namespace qxe2e;

namespace {

constexpr int kMacroRow = 2;  // "Macro" in the function menu's top level
constexpr BYTE kMacroFunction = 20;
// The macro editor's controls, in its client coordinates.
const POINT kNew = {44, 242}, kRecord = {361, 233}, kRecordDelay = {298, 75}, kOk = {313, 283};
constexpr DWORD kPause = 400;  // between the two keys while recording

// The stored macro library: 100 macros of 2,140 bytes, then the count.
struct StoredStep {
    BYTE key, released;
    DWORD delay;
};
constexpr size_t kMacroBytes = 2140, kEventsAt = 20;
std::vector<StoredStep> StoredMacro(const std::vector<BYTE>& lib, int index) {
    std::vector<StoredStep> steps;
    if (lib.size() != 214004) return steps;
    const BYTE* m = lib.data() + static_cast<size_t>(index) * kMacroBytes;
    uint16_t count = 0;
    std::memcpy(&count, m + 16, 2);
    for (uint16_t i = 0; i < count && i < 200; ++i) {
        const BYTE* e = m + kEventsAt + i * 8u;
        StoredStep s = {e[0], e[1], 0};
        std::memcpy(&s.delay, e + 4, 4);
        steps.push_back(s);
    }
    return steps;
}
uint32_t MacroCount(const std::vector<BYTE>& lib) {
    uint32_t n = 0;
    if (lib.size() == 214004) std::memcpy(&n, lib.data() + 214000, 4);
    return n;
}

void Key(BYTE vk, bool up) { qxtest::SendKeyEvent(vk, up); }

// When each key went down in the target edit control.
struct CharTimes {
    static std::vector<std::pair<WCHAR, DWORD>>& seen() {
        static std::vector<std::pair<WCHAR, DWORD>> s;
        return s;
    }
    static WNDPROC& previous() {
        static WNDPROC p = nullptr;
        return p;
    }
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        // The time of the press as the player sent it (a key message
        // carries the time it entered the input queue), not when this
        // thread came to handle it.
        if (m == WM_KEYDOWN) seen().push_back({static_cast<WCHAR>(w), static_cast<DWORD>(GetMessageTime())});
        return CallWindowProcW(previous(), h, m, w, l);
    }
    static void Watch(HWND edit) {
        seen().clear();
        previous() = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CharTimes::Proc)));
    }
};

class Macro : public Journey {};

}  // namespace

TEST_F(Macro, RecordedAssignedAppliedAndPlayedWithItsPauses) {
    ShownProgram shown(folder_);
    ASSERT_TRUE(shown.ok());
    Program& p = shown.program();
    const SharedPort& port = shown.port();
    HWND main = shown.main();
    EXPECT_EQ(MacroCount(StoredValue(kMacroKey, L"MacroSetting")), 0u);

    // The function menu's Macro opens the editor.
    HWND menu = shown.OpenMenuOnRightButton();
    ASSERT_NE(menu, nullptr);
    POINT macro = RowCentre(menu, kMacroRow);
    MoveTo(macro.x, macro.y);
    Sleep(100);
    ClickHere();
    HWND editor = p.WaitWindow([](HWND h) { return IsWindowVisible(h) && TitleOf(h) == L"CDlgMacro"; }, 10000);
    ASSERT_NE(editor, nullptr) << "the macro editor did not open";
    SetForegroundWindow(editor);
    // The editor has the keyboard hook of the folder's Klavix.dll.
    indtest::SectionView hook(folder_.file(L"Klavix.dll"));
    ASSERT_TRUE(hook.WaitHookFor(editor));
    HWND macros = GetDlgItem(editor, 256), stepList = GetDlgItem(editor, 257);
    ASSERT_NE(macros, nullptr);
    ASSERT_NE(stepList, nullptr);
    auto rows = [](HWND list) { return static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0)); };

    // A new macro, recorded with its pauses: H, a pause, I.
    ClickAt(editor, kNew.x, kNew.y);
    ASSERT_TRUE(WaitFor([&] { return rows(macros) == 1; }, qxtest::kPatienceMs)) << "no new macro";
    ClickAt(editor, kRecord.x, kRecord.y);
    Sleep(300);
    ClickAt(editor, kRecordDelay.x, kRecordDelay.y);
    Sleep(300);
    Key('H', false);
    Sleep(50);
    const DWORD beforeUp = GetTickCount();
    Key('H', true);
    // Once the editor has the release, the pause begins.
    ASSERT_TRUE(WaitFor([&] { return rows(stepList) >= 2; }, qxtest::kPatienceMs)) << "H was not recorded";
    Sleep(kPause);
    Key('I', false);
    Sleep(50);
    Key('I', true);
    // Each key and the pause after it: H, pause, H, pause, I, pause, I.
    ASSERT_TRUE(WaitFor([&] { return rows(stepList) == 7; }, qxtest::kPatienceMs)) << rows(stepList) << " rows recorded";
    // The editor took both keys between these two moments.
    const DWORD bothTaken = GetTickCount() - beforeUp;
    SaveScreenshot(editor, L"journey_macro_recorded.png");
    ClickAt(editor, kRecord.x, kRecord.y);
    Sleep(300);
    ClickAt(editor, kOk.x, kOk.y);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(editor); }, qxtest::kPatienceMs)) << "the editor stays open";

    // OK stored the library; the button is the page's until Apply.
    std::vector<BYTE> lib = StoredValue(kMacroKey, L"MacroSetting");
    ASSERT_EQ(MacroCount(lib), 1u);
    std::vector<StoredStep> steps = StoredMacro(lib, 0);
    ASSERT_EQ(steps.size(), 4u);
    const BYTE keys[] = {'H', 'H', 'I', 'I'};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(steps[i].key, keys[i]) << i;
        EXPECT_EQ(steps[i].released, i % 2) << i;
    }
    // The pause between H's release and I as the editor took them: at least
    // the test's pause, at most the time in which it took both (a tick of
    // leeway each way for the system's 15.6 ms clock).
    EXPECT_GE(steps[1].delay + 16, kPause);
    EXPECT_LE(steps[1].delay, bothTaken + 16);
    EXPECT_EQ(StoredMouseFunction(kMouseModel, 1), 2);

    ASSERT_TRUE(shown.ClickApply());
    EXPECT_TRUE(WaitFor([&] { return StoredMouseFunction(kMouseModel, 1) == kMacroFunction; }));
    EXPECT_TRUE(WaitFor([&] { return (port.state().msFilter & MSFILTER_RIGHT) != 0; }));

    // The right button pressed on the device: the macro types "hi" into the
    // window in front, the recorded pauses between the keys.
    TargetEdit target(L"");
    ASSERT_NE(target.hwnd(), nullptr);
    ASSERT_TRUE(target.TakeFocus());
    CharTimes::Watch(target.hwnd());
    ASSERT_TRUE(shown.PressRightButton());
    EXPECT_TRUE(qxtest::PumpUntil([&] { return target.Text() == L"hi"; }, qxtest::kPatienceMs))
        << "typed: " << qxtest::Narrow(target.Text());
    ASSERT_EQ(CharTimes::seen().size(), 2u);
    DWORD gap = CharTimes::seen()[1].second - CharTimes::seen()[0].second;
    DWORD recorded = steps[0].delay + steps[1].delay;
    EXPECT_GE(gap + 16, recorded) << "played faster than recorded";
    // Slower only by what a busy machine adds, never by a pause of its own.
    EXPECT_LT(gap, recorded + qxtest::kPatienceMs);

    ExitAndCheck(p, main);
    EXPECT_EQ(port.state().open, 0);
}
