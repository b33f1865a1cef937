// Shared pieces of the engine's tests: a recorder installed as the desktop,
// a known message extra value, real windows of chosen classes, and records.
#pragma once

#include <engine/desktop_recorder.h>

#include <settings/language.h>
#include <settings/records.h>
#include <settings/stores.h>

#include <gtest/gtest.h>
#include <qxtest/qxtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// The extra value every test thread carries, so mouse events show "x5A".
const LPARAM kExtra = 0x5A;

// A message a test window received.
struct SeenMessage {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// Windows of any class name, recording the messages they get.
class CTestWindows {
public:
    ~CTestWindows() { DestroyAll(); }

    // Creates a window of class cls (registered on first use). Screen
    // coordinates for a top-level window, client ones for a child.
    HWND Create(const wchar_t* cls, DWORD style, int x, int y, int w, int h, HWND parent = nullptr,
                DWORD exStyle = 0, const wchar_t* title = L"") {
        Register(cls);
        HWND hwnd = CreateWindowExW(exStyle, cls, title, style, x, y, w, h, parent, nullptr,
                                    GetModuleHandleW(nullptr), nullptr);
        if (hwnd) {
            made_.push_back(hwnd);
            // Make sure the window is drawn and hit-testable at once.
            if (style & WS_VISIBLE) UpdateWindow(hwnd);
        }
        return hwnd;
    }
    // A child of a built-in class (ScrollBar and so on).
    HWND CreateBuiltin(const wchar_t* cls, DWORD style, int x, int y, int w, int h, HWND parent) {
        HWND hwnd = CreateWindowExW(0, cls, L"", style, x, y, w, h, parent, nullptr,
                                    GetModuleHandleW(nullptr), nullptr);
        if (hwnd) made_.push_back(hwnd);
        return hwnd;
    }
    void DestroyAll() {
        for (auto it = made_.rbegin(); it != made_.rend(); ++it)
            if (IsWindow(*it)) DestroyWindow(*it);
        made_.clear();
        Seen().clear();
    }

    static std::vector<SeenMessage>& Seen() {
        static std::vector<SeenMessage> seen;
        return seen;
    }
    // The recorded messages of one kind.
    static std::vector<SeenMessage> Of(UINT msg) {
        std::vector<SeenMessage> out;
        for (const auto& m : Seen())
            if (m.msg == msg) out.push_back(m);
        return out;
    }
    // Lets posted messages arrive.
    static void Pump() {
        MSG m;
        for (int round = 0; round < 3; ++round) {
            while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&m);
                DispatchMessageW(&m);
            }
            Sleep(5);
        }
    }

    // Messages worth recording; the rest only go to DefWindowProc.
    static bool Recorded(UINT msg) {
        return msg == WM_HSCROLL || msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_SYSCOMMAND ||
               msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP;
    }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (Recorded(msg)) Seen().push_back({hwnd, msg, wParam, lParam});
        if (msg == WM_HSCROLL) return 0;
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    void Register(const wchar_t* cls) {
        WNDCLASSW wc = {};
        if (GetClassInfoW(GetModuleHandleW(nullptr), cls, &wc)) return;
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = cls;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        RegisterClassW(&wc);
    }
    std::vector<HWND> made_;
};

// The recorder as the desktop, a known extra value, an empty macro library.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetMessageExtraInfo(kExtra);
        std::memset(&g_MacroData, 0, sizeof g_MacroData);
        g_LanguageTexts.Clear();
    }
    void TearDown() override { g_LanguageTexts.Clear(); }

    static tagBUTTONSETTING Button(BYTE code) {
        tagBUTTONSETTING b;
        ZeroRecord(b);
        b.Function = code;
        return b;
    }

    CRecordingDesktop desk;
    CScopedDesktop scoped{&desk};
    CTestWindows windows;
};

typedef std::vector<std::string> Lines;

// Lines of the recording desktop at time t: a key of the program's own taps
// (scan code 0, the extended flag), a key with its scan code, and a mouse
// event (its data only when not 0).
inline std::string KeyLine(unsigned t, BYTE vk, bool down) {
    char b[64];
    std::snprintf(b, sizeof b, "@%u key %02X %s sc00 ext", t, vk, down ? "down" : "up");
    return b;
}
inline std::string ScanKeyLine(unsigned t, BYTE vk, BYTE sc, bool down) {
    char b[64];
    std::snprintf(b, sizeof b, "@%u key %02X %s sc%02X", t, vk, down ? "down" : "up", sc);
    return b;
}
// The program's own tap of a key at time 0, alone or with held modifiers.
inline Lines Tap(BYTE vk) { return {KeyLine(0, vk, true), KeyLine(0, vk, false)}; }
inline Lines TapWith(BYTE mod, BYTE vk) {
    return {KeyLine(0, mod, true), KeyLine(0, vk, true), KeyLine(0, vk, false), KeyLine(0, mod, false)};
}
inline Lines TapWith(BYTE mod1, BYTE mod2, BYTE vk) {
    return {KeyLine(0, mod1, true), KeyLine(0, mod2, true), KeyLine(0, vk, true),
            KeyLine(0, vk, false),  KeyLine(0, mod2, false), KeyLine(0, mod1, false)};
}
inline std::string MouseLine(unsigned t, const char* flags, int data = 0) {
    char b[96];
    if (data)
        std::snprintf(b, sizeof b, "@%u mouse %s data=%d x5A", t, flags, data);
    else
        std::snprintf(b, sizeof b, "@%u mouse %s x5A", t, flags);
    return b;
}
