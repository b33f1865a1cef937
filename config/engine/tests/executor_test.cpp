// The function executor against the recorder: every code on the Windows
// kinds 0, 4, 5, 6 and 7, as the function table gives it.
#include "engine_fixture.h"

#include <engine/FaceBookFunction.h>
#include <engine/executor.h>

#include <cstdio>
#include <map>

namespace {

// The executor's own taps: scan code 0 and the extended flag.
std::string K(unsigned t, BYTE vk, bool down) { return KeyLine(t, vk, down); }
// The players' keys: scan code, no extended flag.
std::string P(unsigned t, BYTE vk, BYTE sc, bool down) { return ScanKeyLine(t, vk, sc, down); }
// A mouse line at time t; the data value appears only when it is not 0.
std::string M(unsigned t, const char* flags, int data = 0) { return MouseLine(t, flags, data); }
// A shell call with a null window, the open verb, null parameters and directory, and show value 1.
Lines Shell(const std::string& file) {
    return {"@0 shell hwnd=00000000 open " + file + " params=<null> dir=<null> show=1"};
}

// Bit i stands for kKinds[i], so 0x1F selects all five kinds.
const unsigned kAll = 0x1F;  // kinds 0, 4, 5, 6, 7
const unsigned kK0 = 0x01, kK4 = 0x02, kK5 = 0x04, kK6 = 0x08, kK7 = 0x10;
const int kKinds[] = {0, 4, 5, 6, 7};

// One expected result: a function code, the kinds it applies to as a bit mask, and the recorded
// lines.
struct Row {
    int code;
    unsigned kinds;
    Lines lines;
};

// Left Alt down and Tab down at 0, then Tab up and Alt up at 100, with Tab sent without the
// extended flag. From Vista on, an extra Alt tap follows at 200.
Lines AltTab(bool vistaOrLater) {
    Lines l = {K(0, VK_LMENU, true), "@0 key 09 down sc00", "@100 key 09 up sc00",
               K(100, VK_LMENU, false)};
    if (vistaOrLater) {
        l.push_back(K(200, VK_LMENU, true));
        l.push_back(K(200, VK_LMENU, false));
    }
    return l;
}
const Lines kFlip3D = {K(0, VK_CONTROL, true), K(0, VK_LWIN, true), K(0, VK_TAB, true),
                       K(0, VK_TAB, false),    K(0, VK_LWIN, false), K(0, VK_CONTROL, false)};
Lines CtrlWheel(int data) {
    return {K(0, VK_CONTROL, true), M(0, "WHEEL", data), K(0, VK_CONTROL, false)};
}

// Written from the function table; a code on no row does nothing.
const std::vector<Row>& Table() {
    // A code may have several rows for disjoint kinds. The test loop takes the last matching row,
    // and a code with no matching row must record nothing.
    static const std::vector<Row> rows = {
        {1, kAll, {M(0, "LEFTDOWN"), M(0, "LEFTUP")}},
        {2, kAll, {M(0, "RIGHTDOWN"), M(0, "RIGHTUP")}},
        {3, kAll, {M(0, "MIDDLEDOWN"), M(0, "MIDDLEUP")}},
        {4, kAll, {M(0, "XDOWN", 2), M(0, "XUP", 2)}},
        {5, kAll, {M(0, "XDOWN", 1), M(0, "XUP", 1)}},
        {8, kK0 | kK4, AltTab(false)},
        {8, kK5 | kK6, kFlip3D},
        {9, kAll, {M(0, "WHEEL", 120)}},
        {10, kAll, {M(0, "WHEEL", -120)}},
        {16, kAll, {"@0 debug ClassName:", "@0 debug QxPlainTarget", "@0 debug No scroll bar found\n"}},
        {17, kAll, {"@0 debug ClassName:", "@0 debug QxPlainTarget", "@0 debug No scroll bar found\n"}},
        {18, kAll, {M(0, "LEFTDOWN"), M(0, "LEFTUP"), M(0, "LEFTDOWN"), M(0, "LEFTUP")}},
        // Ctrl+Shift+C as stored in the row's record (see RecordFor).
        {19, kAll, {P(0, 0x11, 0x1D, true), P(50, 0x10, 0x2A, true), P(100, 0x43, 0x2E, true),
                    P(150, 0x43, 0x2E, false), P(200, 0x11, 0x1D, false), P(250, 0x10, 0x2A, false)}},
        // Macro 0: A down, A up.
        {20, kAll, {P(0, 0x41, 0x1E, true), P(60, 0x41, 0x1E, false)}},
        {25, kAll, Shell("C:\\Tools\\run.exe")},
        {33, kK7, Tap(VK_LWIN)},
        {34, kK7, TapWith(VK_LWIN, 'Q')},
        {35, kK6 | kK7, TapWith(VK_LWIN, VK_ADD)},
        {35, kK0 | kK4 | kK5, CtrlWheel(120)},
        {36, kK6 | kK7, TapWith(VK_LWIN, VK_SUBTRACT)},
        {36, kK0 | kK4 | kK5, CtrlWheel(-120)},
        {37, kK7, TapWith(VK_LWIN, 'C')},
        {56, kAll, Shell("Winword")},
        {57, kAll, Shell("excel")},
        {58, kAll, Shell("POWERPNT")},
        {64, kAll, TapWith(VK_CONTROL, 'X')},
        {65, kAll, TapWith(VK_CONTROL, 'C')},
        {66, kAll, TapWith(VK_CONTROL, 'V')},
        {68, kAll, TapWith(VK_CONTROL, 'A')},
        {70, kAll, TapWith(VK_CONTROL, 'N')},
        {71, kAll, TapWith(VK_CONTROL, 'P')},
        {72, kAll, TapWith(VK_CONTROL, 'S')},
        {73, kAll, Tap(VK_DELETE)},
        // No window switcher is bound here: Alt+Tab.
        {80, kK0 | kK4, AltTab(false)},
        {80, kK5 | kK6 | kK7, AltTab(true)},
        {81, kAll, TapWith(VK_LMENU, VK_F4)},
        {82, kAll, {"@0 lock"}},
        {83, kAll, TapWith(VK_LWIN, 'E')},
        {84, kAll, TapWith(VK_LWIN, 'R')},
        {85, kAll, TapWith(VK_LWIN, 'D')},
        {86, kAll, CtrlWheel(120)},
        {87, kAll, CtrlWheel(-120)},
        // 88 and 89: the window in front has neither box (see the fixture).
        {101, kAll, TapWith(VK_CONTROL, 'F')},
        // No known player runs: the standard media keys.
        {110, kAll, Tap(VK_MEDIA_PLAY_PAUSE)},
        {112, kAll, Tap(VK_MEDIA_PREV_TRACK)},
        {113, kAll, Tap(VK_MEDIA_NEXT_TRACK)},
        {114, kAll, Tap(VK_MEDIA_STOP)},
        {115, kAll, Tap(VK_VOLUME_MUTE)},
        {116, kAll, Tap(VK_VOLUME_UP)},
        {117, kAll, Tap(VK_VOLUME_DOWN)},
        {128, kAll, Shell(std::string(QX_SOCIAL_BASE_URL) + "")},
        {133, kAll, Shell(std::string(QX_SOCIAL_BASE_URL) + "?sk=messages")},
        {137, kAll, Shell(std::string(QX_SOCIAL_BASE_URL) + "notes/")},
        {154, kAll, Shell(std::string(QX_SOCIAL_BASE_URL) + "?sk=messages")},
        {155, kAll, Shell(std::string(QX_SOCIAL_BASE_URL) + "?sk=events&ap=1")},
        {156, kAll, Shell(std::string(QX_SOCIAL_BASE_URL) + "?sk=messages#!/?sk=media")},
        {157, kAll, Shell(std::string(QX_SOCIAL_BASE_URL) + "?sk=media")},
        // 129 to 132 and 134 to 136: no Zipdock here, nothing.
    };
    return rows;
}

class ExecutorTable : public EngineTest {
protected:
    // The display check runs after the base setup so the recorder and extra value are in place.
    void SetUp() override {
        EngineTest::SetUp();
        QX_REQUIRE_DISPLAY();
        // A plain window under the cursor and another program's window in
        // front, without maximise and minimise boxes.
        target = windows.Create(L"QxPlainTarget", WS_POPUP | WS_VISIBLE, 1000, 800, 200, 200, nullptr,
                                WS_EX_TOPMOST, L"Another program");
        ASSERT_TRUE(target);
        // Away from where other programs' windows usually appear.
        SetCursorPos(1100, 900);
        // Stops the test if another window covers the point.
        ASSERT_EQ(WindowFromPoint(POINT{1100, 900}), target);
        // Neither null nor the main window (the executor gets nullptr), and the language texts are
        // cleared, so the macro's foreground check lets it play.
        desk.foreground = target;
        // Macro 0: A down (10 ms), A up.
        g_MacroData.MacroCount = 1;
        tagMACROINFO& m = g_MacroData.Macros[0];
        m.EventCount = 2;
        m.Events[0] = {0x41, 0, {0, 0}, 10};
        m.Events[1] = {0x41, 1, {0, 0}, 0};
    }
    // One record serves every code, so the codes that use modifiers, a key, a macro or a program
    // path all find data. Modifiers 0x03 sets the Ctrl bit 0x01 and the Shift bit 0x02 of
    // PlayKeyCombination's mask.
    static tagBUTTONSETTING RecordFor(int code) {
        tagBUTTONSETTING b = Button(static_cast<BYTE>(code));
        b.Modifiers = 0x03;  // Ctrl and Shift
        b.Key1 = 'C';
        b.MacroIndex = 0;
        wcscpy(b.ProgramPath, L"C:\\Tools\\run.exe");
        return b;
    }
    HWND target = nullptr;
};

// Runs 5 kinds by 256 codes. Clear resets the clock, so every expected line starts at time 0.
TEST_F(ExecutorTable, EveryCodeOnEveryKind) {
    // The scan codes in the P lines hold only for a US layout.
    ASSERT_EQ(MapVirtualKeyW(VK_CONTROL, MAPVK_VK_TO_VSC), 0x1Du) << "tests assume a US layout";
    for (int kindIndex = 0; kindIndex < 5; ++kindIndex) {
        int kind = kKinds[kindIndex];
        for (int code = 0; code < 256; ++code) {
            Lines expected;
            for (const Row& row : Table())
                if (row.code == code && (row.kinds & (1u << kindIndex))) expected = row.lines;
            desk.Clear();
            desk.SetOsKind(kind);
            CFaceBookFunction faceBook;
            ExecuteAssignedFunction(RecordFor(code), faceBook, nullptr);
            // All includes shell, lock and debugger calls, so a code meant to do nothing is caught
            // if it does anything.
            EXPECT_EQ(desk.All(), expected) << "code " << code << " on kind " << kind;
        }
    }
}

// A WM_SYSCOMMAND must reach the front window only when it has the matching box. No window, or the
// desktop window, gets nothing.
TEST_F(ExecutorTable, MaximiseAndMinimiseNeedTheirBoxes) {
    HWND both = windows.Create(L"QxBoxes", WS_OVERLAPPEDWINDOW, 50, 50, 300, 200);
    HWND none = windows.Create(L"QxBoxes", WS_POPUP | WS_CAPTION | WS_SYSMENU, 50, 50, 300, 200);
    ASSERT_TRUE(both && none);
    CFaceBookFunction faceBook;
    const struct { HWND front; int code; WPARAM expected; } cases[] = {
        {both, 88, SC_MAXIMIZE}, {both, 89, SC_MINIMIZE}, {none, 88, 0}, {none, 89, 0},
        {nullptr, 88, 0}, {GetDesktopWindow(), 89, 0}};
    for (const auto& c : cases) {
        // Cleared per case so only this call's messages are counted.
        CTestWindows::Seen().clear();
        desk.foreground = c.front;
        ExecuteAssignedFunction(Button(static_cast<BYTE>(c.code)), faceBook, nullptr);
        std::vector<SeenMessage> got = CTestWindows::Of(WM_SYSCOMMAND);
        if (c.expected) {
            ASSERT_EQ(got.size(), 1u) << "code " << c.code;
            EXPECT_EQ(got[0].hwnd, c.front);
            // The low four bits of a WM_SYSCOMMAND wParam are used by the system, so only the
            // command part is compared.
            EXPECT_EQ(got[0].wParam & 0xFFF0, c.expected);
            EXPECT_EQ(got[0].lParam, 0);
        } else {
            EXPECT_TRUE(got.empty()) << "code " << c.code;
        }
        // The command goes as a window message, so the desktop records nothing.
        EXPECT_TRUE(desk.All().empty());
    }
}

// created is set once the window exists; release lets the thread destroy it and end.
struct HungCtx {
    HANDLE created, release;
    HWND* out;
};
// The window belongs to this thread, which then blocks without pumping, so messages sent to the
// window go unanswered until release is set.
DWORD WINAPI HungThread(LPVOID p) {
    HungCtx* c = static_cast<HungCtx*>(p);
    *c->out = CreateWindowExW(0, L"Static", L"hung", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                              nullptr, GetModuleHandleW(nullptr), nullptr);
    SetEvent(c->created);
    // The 20-second cap ends the thread even if release is never set.
    WaitForSingleObject(c->release, 20000);  // not pumping: hung
    DestroyWindow(*c->out);
    return 0;
}

// A window whose thread does not answer: the executor gives up after its
// time-out instead of waiting for the program.
TEST_F(ExecutorTable, MaximiseDoesNotWaitForAHungWindow) {
    // Manual-reset events, so each stays signalled once set.
    HANDLE created = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HWND hung = nullptr;
    HungCtx ctx = {created, release, &hung};
    HANDLE thread = CreateThread(nullptr, 0, HungThread, &ctx, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(created, 5000), WAIT_OBJECT_0);
    ASSERT_TRUE(hung);
    desk.foreground = hung;
    CFaceBookFunction faceBook;
    DWORD start = GetTickCount();
    ExecuteAssignedFunction(Button(88), faceBook, nullptr);
    // Wall-clock time, not the recorder's virtual clock, since the delay would come from a blocked
    // message.
    DWORD took = GetTickCount() - start;
    // Set before the check so the thread always finishes and the handles can be closed.
    SetEvent(release);
    WaitForSingleObject(thread, 10000);
    CloseHandle(thread);
    CloseHandle(created);
    CloseHandle(release);
    // The window stays unanswering for up to 20 seconds, so a call that waited for it would exceed
    // this limit.
    EXPECT_LT(took, 4000u);
}

// Code 25 starts a program only when its path is terminated inside the field and not empty.
TEST_F(EngineTest, ProgramPathMustBeTerminatedAndNotEmpty) {
    CFaceBookFunction faceBook;
    tagBUTTONSETTING b = Button(25);
    ExecuteAssignedFunction(b, faceBook, nullptr);  // empty
    // Fills every character of the field, leaving no terminator.
    for (int i = 0; i < PROGRAM_PATH_CHARS; ++i) b.ProgramPath[i] = L'a';
    ExecuteAssignedFunction(b, faceBook, nullptr);  // no terminator in the field
    EXPECT_TRUE(desk.All().empty());
    b.ProgramPath[PROGRAM_PATH_CHARS - 1] = 0;      // 259 characters, terminated
    ExecuteAssignedFunction(b, faceBook, nullptr);
    // Exactly one call, the shell call, with the whole path as its file.
    ASSERT_EQ(desk.calls.size(), 1u);
    EXPECT_EQ(desk.calls[0].file, std::wstring(PROGRAM_PATH_CHARS - 1, L'a'));
}

}  // namespace
