// Button to action: one driver event word through the real program to the
// key combination arriving at a target window, beside the round trip of a
// low-level keyboard hook measured in the same run.
//
// The seam: QXConfig_bench.exe, a test build of the program's own sources
// that differs from the shipped QXConfig.exe only in its driver port, which
// is the fake driver (config/devlink/testing) fed by a thread of its own
// (bench_driver_port.cpp). Everything after the driver is the program as it
// ships: its event thread wakes on the released semaphore and fetches the
// word, posts it to the main window, whose message loop dispatches it and
// whose executor plays the assignment.
//
// The benchmark runs the test build in a program folder of its own (model
// 0x3001, every receiver declared present), lets it write its default
// settings, assigns the key combination Ctrl+K to the model's mouse buttons
// in the registry record (as Apply stores it; the values are put back
// afterwards) and starts it again. For each sample it sends the Back
// button's press word (0x08), waits for the K of Ctrl+K to reach its own
// focused target window, and sends the release word (0x00):
//  - road: from just before the fake driver releases the semaphore to the
//    target window's window procedure taking the combination's first event
//    (Ctrl's WM_KEYDOWN) and its key (K's WM_KEYDOWN, which the key player
//    sends 50 ms after the Ctrl by design);
//  - beside it, in blocks between the program's samples, a low-level
//    keyboard hook in this process: keybd_event of F24 to the hook
//    procedure (swallowed there). No hook is installed while the program's
//    road is measured.
//   bench_action [samples]   (default 300; 20 gives a quick check)
#include "benchkit.h"
#include "feed.h"

#include <settings/records.h>
#include <settings/functions.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

const WCHAR kStage[] = QX_STAGE_DIR_WLIT;
const WCHAR kTitle[] = L"Tevra 2.4G Wireless Configuration";
const WCHAR kSettings[] = L"Software\\Tevra\\VO24D";
constexpr DWORD kBackPressed = 0x08;  // EVT_MOUSE_BUTTONS with the Back button's bit
constexpr DWORD kAllReleased = 0x00;
constexpr BYTE kKey = 'K';

LONGLONG g_keyAt = 0;
LONGLONG g_ctrlAt = 0;
LONGLONG g_hookAt = 0;
bool g_ctrlUp = false;

LRESULT CALLBACK TargetProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_KEYDOWN && w == kKey && g_keyAt == 0) g_keyAt = bench::Now();
    if (m == WM_KEYDOWN && w == VK_CONTROL && g_ctrlAt == 0) g_ctrlAt = bench::Now();
    if (m == WM_KEYUP && w == VK_CONTROL) g_ctrlUp = true;
    return DefWindowProcW(h, m, w, l);
}

LRESULT CALLBACK KeyboardHook(int code, WPARAM w, LPARAM l) {
    if (code == HC_ACTION) {
        auto* k = reinterpret_cast<KBDLLHOOKSTRUCT*>(l);
        if (k->vkCode == VK_F24) {
            if (w == WM_KEYDOWN && g_hookAt == 0) g_hookAt = bench::Now();
            return 1;
        }
    }
    return CallNextHookEx(nullptr, code, w, l);
}

void Pump(const std::function<bool()>& done, DWORD ms) {
    DWORD start = GetTickCount();
    while (!done() && GetTickCount() - start < ms) {
        MSG msg;
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        } else {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        }
    }
}

// The registry records of every model, kept to be put back.
class SettingsBackup {
public:
    SettingsBackup() {
        HKEY key;
        existed_ = RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettings, 0, KEY_READ, &key) == ERROR_SUCCESS;
        if (!existed_) return;
        ForEachModel(key, [&](HKEY model, const std::wstring& name) {
            std::vector<BYTE> bytes;
            if (Read(model, bytes)) saved_[name] = bytes;
        });
        RegCloseKey(key);
    }
    ~SettingsBackup() {
        if (!existed_) {
            RegDeleteTreeW(HKEY_LOCAL_MACHINE, kSettings);
            return;
        }
        for (const auto& s : saved_) {
            HKEY model;
            if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, (std::wstring(kSettings) + L"\\" + s.first).c_str(), 0,
                              KEY_SET_VALUE, &model) != ERROR_SUCCESS)
                continue;
            RegSetValueExW(model, L"ButtonSetting", 0, REG_BINARY, s.second.data(),
                           static_cast<DWORD>(s.second.size()));
            RegCloseKey(model);
        }
    }
    // Assigns Ctrl+K to every mouse button of every stored model; the number
    // of models changed.
    static int AssignKeyCombination() {
        HKEY key;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettings, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
        int changed = 0;
        ForEachModel(key, [&](HKEY model, const std::wstring&) {
            std::vector<BYTE> bytes;
            if (!Read(model, bytes) || bytes.size() != sizeof(tagTEVRA24G_DATA_)) return;
            tagTEVRA24G_DATA_ record;
            std::memcpy(&record, bytes.data(), sizeof record);
            for (uint32_t i = 0; i < record.MouseButtonCount && i < MAX_MOUSE_BUTTONS; ++i) {
                record.MouseButtons[i].Function = FUNC_KEY_COMBO;
                record.MouseButtons[i].Modifiers = MOD_BIT_CTRL;
                record.MouseButtons[i].Key1 = kKey;
                record.MouseButtons[i].Key2 = 0;
            }
            if (RegSetValueExW(model, L"ButtonSetting", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&record),
                               sizeof record) == ERROR_SUCCESS)
                ++changed;
        });
        RegCloseKey(key);
        return changed;
    }

private:
    static void ForEachModel(HKEY key, const std::function<void(HKEY, const std::wstring&)>& f) {
        WCHAR name[256];
        for (DWORD i = 0;; ++i) {
            DWORD n = 256;
            if (RegEnumKeyExW(key, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
            HKEY model;
            if (RegOpenKeyExW(key, name, 0, KEY_READ | KEY_SET_VALUE, &model) != ERROR_SUCCESS) continue;
            f(model, name);
            RegCloseKey(model);
        }
    }
    static bool Read(HKEY model, std::vector<BYTE>& bytes) {
        DWORD size = 0;
        if (RegQueryValueExW(model, L"ButtonSetting", nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS) return false;
        bytes.resize(size);
        return RegQueryValueExW(model, L"ButtonSetting", nullptr, nullptr, bytes.data(), &size) == ERROR_SUCCESS;
    }
    bool existed_ = false;
    std::map<std::wstring, std::vector<BYTE>> saved_;
};

HWND WaitMain(const bench::Child& c) {
    HWND main = c.Wait([](HWND h) { return bench::IsDialogWindow(h) && bench::TrayIconPresent(h); }, 30000);
    DWORD start = GetTickCount();
    while (main && bench::TitleOf(main) != kTitle && GetTickCount() - start < 10000) Sleep(5);
    return main;
}

struct Feeder {
    HANDLE section = nullptr, word = nullptr, done = nullptr;
    QxBenchFeed* feed = nullptr;
    bool Open(DWORD pid) {
        WCHAR name[64];
        DWORD start = GetTickCount();
        while (GetTickCount() - start < 10000) {
            QxBenchFeedName(name, L"done", pid);
            done = OpenEventW(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, name);
            if (done) break;
            Sleep(10);
        }
        QxBenchFeedName(name, L"word", pid);
        word = OpenEventW(EVENT_MODIFY_STATE, FALSE, name);
        QxBenchFeedName(name, L"section", pid);
        section = OpenFileMappingW(FILE_MAP_WRITE | FILE_MAP_READ, FALSE, name);
        if (section) feed = static_cast<QxBenchFeed*>(MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, 0));
        return done && word && feed;
    }
    ~Feeder() {
        if (feed) UnmapViewOfFile(feed);
        for (HANDLE h : {section, word, done})
            if (h) CloseHandle(h);
    }
    // Sends one word; false when the driver side did not take it.
    bool Send(DWORD w) {
        feed->word = static_cast<LONG>(w);
        SetEvent(word);
        return WaitForSingleObject(done, 5000) == WAIT_OBJECT_0 && feed->served;
    }
};

}  // namespace

int main(int argc, char** argv) {
    int samples = argc > 1 ? std::atoi(argv[1]) : 300;
    if (samples < 5) samples = 5;
    const int warmup = samples >= 100 ? 50 : 2;

    bench::SettingsSandbox sandbox;
    bench::TempFolder folder;
    bench::CopyTree(kStage, folder.path());
    CopyFileW((bench::OwnFolder() + L"\\QXConfig_bench.exe").c_str(), (folder.path() + L"\\QXConfig_bench.exe").c_str(),
              FALSE);
    WritePrivateProfileStringW(L"CUR_DEVICE", L"CurDevice", L"0x3001", (folder.path() + L"\\QXType.ini").c_str());
    SettingsBackup backup;
    {
        // The first start writes every model's default record.
        bench::Child first(folder.path(), L"QXConfig_bench.exe");
        HWND main = WaitMain(first);
        if (main == nullptr || !first.EndThrough(main, bench::kExitRequest, 15000)) {
            std::printf("bench_action: the test build did not come up and end\n");
            return 1;
        }
    }
    if (SettingsBackup::AssignKeyCombination() == 0) {
        std::printf("bench_action: no stored model record to assign the key combination to\n");
        return 1;
    }

    // The target: a focused window of this process.
    WNDCLASSW wc = {};
    wc.lpfnWndProc = TargetProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QXBenchTarget";
    wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
    RegisterClassW(&wc);
    HWND target = CreateWindowExW(0, wc.lpszClassName, L"Button to action target", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                  50, 50, 320, 120, nullptr, nullptr, wc.hInstance, nullptr);

    bench::Child program(folder.path(), L"QXConfig_bench.exe");
    HWND main = WaitMain(program);
    Feeder feeder;
    if (main == nullptr || !feeder.Open(program.pid())) {
        std::printf("bench_action: the test build's driver side did not open\n");
        DestroyWindow(target);
        return 1;
    }
    // The link to the fake driver is up once it holds the semaphore.
    Sleep(500);

    std::vector<double> road, first, hook;
    int lost = 0;
    for (int i = 0; i < samples + warmup; ++i) {
        SetForegroundWindow(target);
        SetFocus(target);
        g_keyAt = g_ctrlAt = 0;
        g_ctrlUp = false;
        if (!feeder.Send(kBackPressed)) {
            ++lost;
            Sleep(100);
            continue;
        }
        LONGLONG releasedAt = feeder.feed->releasedAt;
        Pump([] { return g_keyAt != 0 && g_ctrlUp; }, 2000);
        if (i >= warmup) {
            if (g_keyAt != 0 && g_ctrlAt != 0) {
                road.push_back(bench::Micro(g_keyAt - releasedAt));
                first.push_back(bench::Micro(g_ctrlAt - releasedAt));
            } else {
                ++lost;
            }
        }
        feeder.Send(kAllReleased);
        // The player pauses 50 ms after the combination's last event: the
        // next word comes once the program waits again.
        Pump([] { return false; }, 100);

        // The hook's round trip, in blocks of ten between the program's samples.
        if (i % 10 == 9) {
            HHOOK hk = SetWindowsHookExW(WH_KEYBOARD_LL, KeyboardHook, GetModuleHandleW(nullptr), 0);
            for (int k = 0; hk && k < 10; ++k) {
                g_hookAt = 0;
                LONGLONG h0 = bench::Now();
                keybd_event(VK_F24, 0, 0, 0);
                Pump([] { return g_hookAt != 0; }, 2000);
                keybd_event(VK_F24, 0, KEYEVENTF_KEYUP, 0);
                Pump([] { return false; }, 1);
                if (i >= warmup && g_hookAt) hook.push_back(bench::Micro(g_hookAt - h0));
            }
            if (hk) UnhookWindowsHookEx(hk);
        }
    }

    bool ended = program.EndThrough(main, bench::kExitRequest, 15000);
    bool iconGone = !bench::TrayIconPresent(main);
    DestroyWindow(target);

    std::printf("button to action (test build QXConfig_bench.exe: the shipped sources, the fake driver port)\n");
    bench::Figures r = bench::Summarise(road), f = bench::Summarise(first), k = bench::Summarise(hook);
    bench::Print("driver word -> Ctrl+K's Ctrl at the target", f, "us");
    bench::Print("driver word -> Ctrl+K's K at the target", r, "us");
    std::printf("  (the player pauses 50 ms after each key event by design: Ctrl, 50 ms, K)\n");
    bench::Print("low-level keyboard hook round trip", k, "us");
    if (lost) std::printf("  %d words brought no key within 2 s\n", lost);
    if (!ended || !iconGone) std::printf("  the test build did not end cleanly\n");
    return r.count > 0 && ended && iconGone ? 0 : 1;
}
