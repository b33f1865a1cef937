// The key-combination and macro players against the recorder: exact events,
// scan codes and pauses, the loop and repeat rules, and the early stop.
#include "engine_fixture.h"

#include <engine/players.h>

#include <cstdio>
#include <cstring>
#include <random>

namespace {

std::string P(unsigned t, BYTE vk, BYTE sc, bool down) { return ScanKeyLine(t, vk, sc, down); }
std::string M(unsigned t, const char* flags) { return MouseLine(t, flags); }

const BYTE kScCtrl = 0x1D, kScShift = 0x2A, kScAlt = 0x38, kScC = 0x2E, kScA = 0x1E, kScB = 0x30;

class PlayerTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_EQ(MapVirtualKeyW('C', MAPVK_VK_TO_VSC), kScC) << "tests assume a US layout";
        lwinScan = static_cast<BYTE>(MapVirtualKeyW(VK_LWIN, MAPVK_VK_TO_VSC));
        other = CreateWindowExW(0, L"Static", L"Some editor", WS_POPUP, 0, 0, 10, 10, nullptr,
                                nullptr, nullptr, nullptr);
        own = CreateWindowExW(0, L"Static", L"Tevra Mouse", WS_POPUP, 0, 0, 10, 10, nullptr,
                              nullptr, nullptr, nullptr);
        ASSERT_TRUE(other && own);
        desk.foreground = other;
    }
    void TearDown() override {
        DestroyWindow(other);
        DestroyWindow(own);
        EngineTest::TearDown();
    }
    tagMACROINFO& Macro(int slot, std::initializer_list<tagMACROEVENT> steps) {
        if (g_MacroData.MacroCount <= static_cast<uint32_t>(slot)) g_MacroData.MacroCount = slot + 1;
        tagMACROINFO& m = g_MacroData.Macros[slot];
        m.EventCount = 0;
        for (const tagMACROEVENT& e : steps) m.Events[m.EventCount++] = e;
        return m;
    }
    static tagMACROEVENT Step(BYTE key, BYTE released, DWORD delay) {
        return tagMACROEVENT{key, released, {0, 0}, delay};
    }
    BYTE lwinScan = 0;
    HWND other = nullptr, own = nullptr;
};

TEST_F(PlayerTest, CtrlCTakesFourEventsAnd200Ms) {
    const BYTE keys[3] = {0x01, 0x43, 0};
    PlayKeyCombination(keys);
    EXPECT_EQ(desk.Input(), (Lines{P(0, 0x11, kScCtrl, true), P(50, 0x43, kScC, true),
                                   P(100, 0x43, kScC, false), P(150, 0x11, kScCtrl, false)}));
    EXPECT_EQ(desk.now, 200u);
}

TEST_F(PlayerTest, CombinationCases) {
    struct Case {
        BYTE keys[3];
        Lines expected;
    };
    const Case cases[] = {
        // Left and right Ctrl give one Ctrl.
        {{0x11, 0x43, 0}, {P(0, 0x11, kScCtrl, true), P(50, 0x43, kScC, true),
                           P(100, 0x43, kScC, false), P(150, 0x11, kScCtrl, false)}},
        // All four modifiers, pressed and released in the same order.
        {{0xF0, 0x41, 0}, {P(0, 0x11, kScCtrl, true), P(50, 0x10, kScShift, true),
                           P(100, 0x12, kScAlt, true), P(150, 0x5B, lwinScan, true),
                           P(200, 0x41, kScA, true), P(250, 0x41, kScA, false),
                           P(300, 0x11, kScCtrl, false), P(350, 0x10, kScShift, false),
                           P(400, 0x12, kScAlt, false), P(450, 0x5B, lwinScan, false)}},
        // Two keys, one after the other, never held together.
        {{0x04, 0x41, 0x42}, {P(0, 0x12, kScAlt, true), P(50, 0x41, kScA, true),
                              P(100, 0x41, kScA, false), P(150, 0x42, kScB, true),
                              P(200, 0x42, kScB, false), P(250, 0x12, kScAlt, false)}},
        // A mouse button between the modifiers: no pause after it.
        {{0x01, 0xC1, 0}, {P(0, 0x11, kScCtrl, true), M(50, "LEFTDOWN"), M(50, "LEFTUP"),
                           P(50, 0x11, kScCtrl, false)}},
        {{0x02, 0xC2, 0xC3}, {P(0, 0x10, kScShift, true), M(50, "RIGHTDOWN"), M(50, "RIGHTUP"),
                              M(50, "MIDDLEDOWN"), M(50, "MIDDLEUP"), P(50, 0x10, kScShift, false)}},
        // Left and right modifier codes as keys are sent as the plain ones.
        {{0, 0xA3, 0xA0}, {P(0, 0x11, kScCtrl, true), P(50, 0x11, kScCtrl, false),
                           P(100, 0x10, kScShift, true), P(150, 0x10, kScShift, false)}},
        // Nothing at all.
        {{0, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        desk.Clear();
        PlayKeyCombination(c.keys);
        EXPECT_EQ(desk.Input(), c.expected)
            << "modifiers " << int(c.keys[0]) << " keys " << int(c.keys[1]) << "," << int(c.keys[2]);
    }
}

TEST_F(PlayerTest, InputStepFoldsAndMapsMouseCodes) {
    PlayInputStep(0xA5, 0);
    PlayInputStep(0xA5, 1);
    PlayInputStep(0xC3, 0);
    PlayInputStep(0xC3, 1);
    EXPECT_EQ(desk.Input(), (Lines{P(0, 0x12, kScAlt, true), P(50, 0x12, kScAlt, false),
                                   M(100, "MIDDLEDOWN"), M(100, "MIDDLEUP")}));
}

TEST_F(PlayerTest, MacroStepsAndDelays) {
    Macro(0, {Step(0xA3, 0, 100), Step(0xC1, 0, 20), Step(0xC1, 1, 0), Step(0xA3, 1, 5)});
    PlayMacro(0);
    // A keyboard step waits 50 ms plus its delay, a mouse step its delay.
    EXPECT_EQ(desk.Input(), (Lines{P(0, 0x11, kScCtrl, true), M(150, "LEFTDOWN"), M(170, "LEFTUP"),
                                   P(170, 0x11, kScCtrl, false)}));
    EXPECT_EQ(desk.now, 225u);
}

TEST_F(PlayerTest, LoopAndRepeatCount) {
    struct Case {
        uint32_t loop;
        int32_t repeat;
        size_t plays;
    };
    const Case cases[] = {{1, 3, 3}, {0, 3, 1}, {0, 0, 1}, {1, 0, 0}, {1, -2, 0}, {1, 1, 1}};
    for (const Case& c : cases) {
        desk.Clear();
        tagMACROINFO& m = Macro(0, {Step('A', 0, 0), Step('A', 1, 0)});
        m.Loop = c.loop;
        m.RepeatCount = c.repeat;
        PlayMacro(0);
        EXPECT_EQ(desk.Input().size(), 2 * c.plays) << "loop " << c.loop << " repeat " << c.repeat;
    }
}

TEST_F(PlayerTest, MacroSlotsOutsideTheLibraryPlayNothing) {
    Macro(0, {Step('A', 0, 0)});
    Macro(1, {Step('B', 0, 0)});
    // A slot past the count, or past the library, holds nothing to play even
    // when the bytes there are not zero.
    g_MacroData.Macros[5].EventCount = 1;
    g_MacroData.Macros[5].Events[0] = Step('C', 0, 0);
    for (int index : {2, 5, 99, 100, 255, -1}) PlayMacro(index);
    g_MacroData.MacroCount = 5000;  // a broken stored count
    PlayMacro(100);
    EXPECT_TRUE(desk.Input().empty());
    PlayMacro(1);
    EXPECT_EQ(desk.Input(), (Lines{P(0, 'B', kScB, true)}));
}

// A damaged library (every byte 0xFF, or random bytes) plays as the macro
// editor could have written it: no pause past the delay field's longest, no
// more passes than the repeat field's two digits.
TEST_F(PlayerTest, ADamagedLibraryPlaysWithinTheEditorsBounds) {
    struct Case {
        const char* name;
        void (*fill)(tagMACROSETTING&);
        int64_t wantNow;  // the virtual clock after slot 0, -1: not checked
    } cases[] = {
        // Loop and RepeatCount -1: a looping macro of no passes.
        {"0xFF", [](tagMACROSETTING& lib) { std::memset(&lib, 0xFF, sizeof lib); }, 0},
        // Played once: 200 keyboard steps of 50 ms and the longest pause.
        {"0xFF, once",
         [](tagMACROSETTING& lib) {
             std::memset(&lib, 0xFF, sizeof lib);
             lib.Macros[0].Loop = 0;
         },
         200 * (50 + int64_t(MAX_MACRO_DELAY_MS))},
        {"random",
         [](tagMACROSETTING& lib) {
             std::mt19937 gen(24);
             auto* bytes = reinterpret_cast<uint8_t*>(&lib);
             for (size_t i = 0; i < sizeof lib; ++i) bytes[i] = static_cast<uint8_t>(gen());
         },
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.fill(g_MacroData);
        for (int slot : {0, 1, 2, 3, 98, 99}) {
            SCOPED_TRACE(slot);
            desk.Clear();
            desk.now = 0;
            desk.foreground = other;
            // The most steps a typed macro plays; one more brings the
            // program's own window to the front, which stops the player.
            const size_t most = size_t(MAX_MACRO_REPEAT) * MAX_MACRO_EVENTS;
            size_t steps = 0, longest = 0, tooLong = 0;
            desk.onCall = [&](const DesktopCall& call) {
                if (call.kind == DesktopCall::Sleep) {
                    if (call.ms > MAX_MACRO_DELAY_MS) ++tooLong;
                    if (call.ms == MAX_MACRO_DELAY_MS) ++longest;
                } else if (++steps > most) {
                    desk.foreground = own;
                }
            };
            PlayMacro(slot, own);
            desk.onCall = nullptr;
            EXPECT_EQ(tooLong, 0u) << "pauses past the longest";
            EXPECT_LE(steps, most);
            const tagMACROINFO& m = g_MacroData.Macros[slot];
            if (MacroPasses(m) > 0 && UsedMacroEvents(m) > 0) {
                // The bytes' pauses are nearly all beyond the longest.
                EXPECT_GT(longest, 0u);
            }
            if (slot == 0 && c.wantNow >= 0) {
                EXPECT_EQ(int64_t(desk.now), c.wantNow);
            }
        }
    }
    // Some random macro loops the most passes: the bound is reached, not
    // merely never passed.
    bool most = false;
    for (int slot = 0; slot < MAX_USED_MACROS; ++slot) most |= MacroPasses(g_MacroData.Macros[slot]) == MAX_MACRO_REPEAT;
    EXPECT_TRUE(most);
}

TEST_F(PlayerTest, StepsAreCappedAt200) {
    tagMACROINFO& m = Macro(0, {});
    for (int i = 0; i < MAX_MACRO_EVENTS; ++i) m.Events[i] = Step('A', static_cast<BYTE>(i & 1), 0);
    m.EventCount = 60000;
    PlayMacro(0);
    EXPECT_EQ(desk.Input().size(), 200u);
}

TEST_F(PlayerTest, EmptyMacroPlaysNothing) {
    Macro(0, {});
    PlayMacro(0);
    EXPECT_TRUE(desk.calls.empty());
}

// The program's main window coming to the front stops the macro before its
// next step; what its steps left down is released, last pressed first.
TEST_F(PlayerTest, OwnWindowInFrontStopsAndReleasesHeldKeys) {
    Macro(0, {Step(0xA2, 0, 0), Step(0xA0, 0, 0), Step(0xC1, 0, 0), Step('A', 0, 30), Step('A', 1, 0),
              Step('B', 0, 0)});
    desk.onCall = [&](const DesktopCall& c) {
        if (c.kind == DesktopCall::Sleep && c.ms == 30) desk.foreground = own;
    };
    PlayMacro(0, own);
    EXPECT_EQ(desk.Input(), (Lines{P(0, 0x11, kScCtrl, true), P(50, 0x10, kScShift, true),
                                   M(100, "LEFTDOWN"), P(100, 'A', kScA, true),
                                   // stopped before 'A' up: A, the button, Shift, Ctrl
                                   P(180, 'A', kScA, false), M(230, "LEFTUP"),
                                   P(230, 0x10, kScShift, false), P(280, 0x11, kScCtrl, false)}));
}

// Each way the guard can fire, in the second of three passes: the pass and
// the passes after it are dropped, and what the macro holds is released.
TEST_F(PlayerTest, GuardInALaterPassStopsEveryPass) {
    g_LanguageTexts.Set(L"tc_mouse_title", CString(L"Tevra Mouse"));
    HWND titled = CreateWindowExW(0, L"Static", L"Tevra Mouse", WS_POPUP, 0, 0, 10, 10, nullptr,
                                  nullptr, nullptr, nullptr);
    HWND mainWindow = CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                      nullptr, nullptr);
    ASSERT_TRUE(titled && mainWindow);
    const struct { const char* why; HWND front; } cases[] = {
        {"main window by handle", mainWindow}, {"main window by title", titled}, {"nothing in front", nullptr}};
    for (const auto& c : cases) {
        desk.Clear();
        desk.foreground = other;
        tagMACROINFO& m = Macro(0, {Step(0xA2, 0, 0), Step('A', 0, 0), Step(0xA2, 1, 0), Step('A', 1, 0)});
        m.Loop = 1;
        m.RepeatCount = 3;
        int keys = 0;
        desk.onCall = [&](const DesktopCall& call) {
            if (call.kind == DesktopCall::Key && ++keys == 6) desk.foreground = c.front;
        };
        PlayMacro(0, mainWindow);
        // Stopped after "A down" of the second pass: A goes up before Ctrl,
        // the reverse of the order the macro itself would use.
        EXPECT_EQ(desk.Input(), (Lines{P(0, 0x11, kScCtrl, true), P(50, 'A', kScA, true),
                                       P(100, 0x11, kScCtrl, false), P(150, 'A', kScA, false),
                                       P(200, 0x11, kScCtrl, true), P(250, 'A', kScA, true),
                                       P(300, 'A', kScA, false), P(350, 0x11, kScCtrl, false)}))
            << c.why;
        desk.onCall = nullptr;
    }
    DestroyWindow(titled);
    DestroyWindow(mainWindow);
}

TEST_F(PlayerTest, TitleGuard) {
    g_LanguageTexts.Set(L"tc_mouse_title", CString(L"Tevra Mouse"));
    Macro(0, {Step('A', 0, 0), Step('A', 1, 0)});
    // A window titled like the main window is in front: nothing plays.
    desk.foreground = own;
    PlayMacro(0);
    EXPECT_TRUE(desk.Input().empty());
    // No window in front: nothing either.
    desk.foreground = nullptr;
    PlayMacro(0);
    EXPECT_TRUE(desk.Input().empty());
    // Another window: the macro plays.
    desk.foreground = other;
    PlayMacro(0);
    EXPECT_EQ(desk.Input().size(), 2u);
}

TEST_F(PlayerTest, EmptyTitleMatchesNoWindow) {
    HWND untitled = CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                    nullptr, nullptr);
    Macro(0, {Step('A', 0, 0), Step('A', 1, 0)});
    desk.foreground = untitled;
    PlayMacro(0);
    EXPECT_EQ(desk.Input().size(), 2u);
    DestroyWindow(untitled);
}

TEST_F(PlayerTest, NormalEndLeavesKeysDown) {
    Macro(0, {Step(0xA2, 0, 0), Step('A', 0, 0)});
    PlayMacro(0, own);
    EXPECT_EQ(desk.Input(), (Lines{P(0, 0x11, kScCtrl, true), P(50, 'A', kScA, true)}));
}

}  // namespace
