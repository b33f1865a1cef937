// The real configuration program as it ships, installed badly: each case
// copies the shipped folder into a program folder of its own, takes a file
// away or breaks it and runs QXConfig.exe there. Start-up failures show their
// tips (found by their window, caption and text) and end the program; a
// silent end says why on the debugger output; a part that is missing but not
// needed to start leaves a working program without that part. After every
// run: the process has ended, no window of it is left and its tray icon is
// gone.
#include "e2e_support.h"

#include "indicator_harness.h"

#include <picture_files.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace qxe2e;

namespace {

class QXConfigRun : public Journey {};

}  // namespace

TEST_F(QXConfigRun, StartUpFailuresShowTheirTipAndEnd) {
    const struct {
        const char* what;
        std::function<void(const ProgramFolder&)> prepare;
        const WCHAR* receivers;
        const WCHAR* caption;  // nullptr: no tip
        const WCHAR* text;
        bool runs;  // the main window comes up after the tip
        const char* debug = nullptr;  // what a silent end writes to the debugger output
    } rows[] = {
        {"Perilink missing", [](const ProgramFolder& t) { t.Remove(L"Perilink.dll"); }, L"*", L"Tips",
         L"Loading Perilink.dll failed.", false},
        {"Perilink without its entry points",
         [](const ProgramFolder& t) { CopyFileW(t.file(L"Vove.dll").c_str(), t.file(L"Perilink.dll").c_str(), FALSE); },
         L"*", L"Tips", L"Loading Perilink.dll failed.", false},
        {"Vove missing", [](const ProgramFolder& t) { t.Remove(L"Vove.dll"); }, L"*", L"Tips", L"Loading Tabspin.dll failed.",
         true},
        {"id file missing", [](const ProgramFolder& t) { t.Remove(L"id.dat"); }, L"*", L"Tips", L"Reading id file failed.",
         false},
        {"id file short", [](const ProgramFolder& t) { t.Write(L"id.dat", IdFile(3, 2)); }, L"*", L"Tips",
         L"Reading id file failed.", false},
        {"id file with 21 ids", [](const ProgramFolder& t) { t.Write(L"id.dat", IdFile(21, 21)); }, L"*", L"Tips",
         L"Reading id file failed.", false},
        {"id file with 0 ids", [](const ProgramFolder& t) { t.Write(L"id.dat", IdFile(0, 0)); }, L"*", L"Tips",
         L"No Tevra wireless device connected. Application will close now.", false},
        {"id file with 20 ids", [](const ProgramFolder& t) { t.Write(L"id.dat", IdFile(20, 20)); }, L"VID_2E8A&PID_1013",
         nullptr, nullptr, true},
        {"no receiver", [](const ProgramFolder&) {}, L"", L"Tips",
         L"No Tevra wireless device connected. Application will close now.", false},
        {"Popfold missing", [](const ProgramFolder& t) { t.Remove(L"Popfold.dll"); }, L"*", L"Tips",
         L"Loading Popfold.dll failed.", false},
        {"DeviceNum 0",
         [](const ProgramFolder& t) {
             WritePrivateProfileStringW(L"DEVICE_NUM", L"DeviceNum", L"0", t.file(L"QXType.ini").c_str());
         },
         L"*", nullptr, nullptr, false, "DeviceNum is 0\n"},
        {"DeviceNum missing",
         [](const ProgramFolder& t) {
             WritePrivateProfileStringW(L"DEVICE_NUM", nullptr, nullptr, t.file(L"QXType.ini").c_str());
         },
         L"*", nullptr, nullptr, false, "DeviceNum is 0\n"},
        {"QXType.ini missing", [](const ProgramFolder& t) { t.Remove(L"QXType.ini"); }, L"*", nullptr, nullptr,
         false, "DeviceNum is 0\n"},
        // The start-up tips are fixed texts: they show without the text table.
        {"language.xml missing, no receiver", [](const ProgramFolder& t) { t.Remove(L"language.xml"); }, L"",
         L"Tips", L"No Tevra wireless device connected. Application will close now.", false},
        // What only a later action loads: the program starts without it.
        {"Zipdock missing", [](const ProgramFolder& t) { t.Remove(L"Zipdock.dll"); }, L"*", nullptr, nullptr, true},
        {"Klavix missing", [](const ProgramFolder& t) { t.Remove(L"Klavix.dll"); }, L"*", nullptr, nullptr, true},
        {"help.chm missing", [](const ProgramFolder& t) { t.Remove(L"help.chm"); }, L"*", nullptr, nullptr, true},
        {"the model's layout missing",
         [](const ProgramFolder& t) { t.Remove(L"skins\\Tevra MK12\\DeviceSkn.xml"); }, L"*", nullptr, nullptr,
         true},
        {"CurDevice naming no model", [](const ProgramFolder& t) { t.SetCurDevice(L"0x4242"); }, L"*", nullptr, nullptr,
         true},
    };
    indtest::DebugListener debug;
    ASSERT_TRUE(debug.ok());
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // A folder of its own for each case.
        ProgramFolder caseDir;
        caseDir.SetCurDevice(L"0x3001");
        r.prepare(caseDir);
        Program p(caseDir.dir(), r.receivers);
        ASSERT_TRUE(p.Started()) << "CreateProcess failed with error " << p.StartError();
        if (r.caption != nullptr) {
            WindowInfo tip = p.WaitTip();
            ASSERT_NE(tip.hwnd, nullptr);
            EXPECT_EQ(tip.title, r.caption);
            EXPECT_EQ(tip.text, r.text);
            if (std::string(r.what) == "no receiver") SaveScreenshot(tip.hwnd, L"tip_no_receiver.png");
            PostMessageW(tip.hwnd, WM_CLOSE, 0, 0);
        }
        if (r.runs) {
            HWND main = p.WaitMainWindow();
            ASSERT_NE(main, nullptr);
            EXPECT_FALSE(IsWindowVisible(main));
            ExitAndCheck(p, main);
        } else {
            EXPECT_TRUE(p.WaitExit(15000));
            EXPECT_FALSE(p.AnyWindowLeft());
        }
        if (r.debug != nullptr) {
            std::vector<std::string> texts = debug.WaitFrom(p.pid(), [&](const std::vector<std::string>& seen) {
                for (const auto& t : seen)
                    if (t == r.debug) return true;
                return false;
            });
            EXPECT_NE(std::find(texts.begin(), texts.end(), r.debug), texts.end());
        }
    }
}

TEST_F(QXConfigRun, DevicePickerCancelledEnds) {
    folder_.SetCurDevice(nullptr);
    Program p(folder_.dir(), L"*");
    HWND picker = p.WaitPicker();
    ASSERT_NE(picker, nullptr);
    SaveScreenshot(picker, L"device_picker.png");
    PostMessageW(picker, WM_CLOSE, 0, 0);
    EXPECT_TRUE(p.WaitExit(15000));
    EXPECT_FALSE(p.AnyWindowLeft());
    EXPECT_EQ(folder_.CurDevice(), L"");
}

namespace {

// The pixels of the screen under a window, 32 bits each.
std::vector<DWORD> PixelsUnder(HWND hwnd) {
    RECT r = {};
    GetWindowRect(hwnd, &r);
    std::vector<DWORD> bits;
    HBITMAP b = popfold_test::CaptureScreen(r);
    if (!b) return bits;
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = r.right - r.left;
    bi.bmiHeader.biHeight = -(r.bottom - r.top);
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bits.resize(static_cast<size_t>(r.right - r.left) * static_cast<size_t>(r.bottom - r.top));
    HDC dc = GetDC(nullptr);
    if (!GetDIBits(dc, b, 0, r.bottom - r.top, bits.data(), &bi, DIB_RGB_COLORS)) bits.clear();
    ReleaseDC(nullptr, dc);
    DeleteObject(b);
    return bits;
}

// Starts the program from the folder, opens its window as the tray icon
// does, takes the pixels and ends it.
std::vector<DWORD> ShownWindow(QXConfigRun& t, const ProgramFolder& folder, const WCHAR* shot) {
    Program p(folder.dir(), L"*");
    HWND main = p.WaitMainWindow();
    if (main == nullptr) {
        ADD_FAILURE() << "no main window";
        return {};
    }
    PostMessageW(main, kTrayNotify, 0, WM_LBUTTONDBLCLK);
    EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(main) != FALSE; }));
    // Painted (no update region left), and its pixels have reached the
    // screen: two looks in a row agree.
    EXPECT_TRUE(WaitFor([&] { return !GetUpdateRect(main, nullptr, FALSE); })) << "the window paints";
    std::vector<DWORD> pixels = PixelsUnder(main);
    EXPECT_TRUE(WaitFor([&] {
        Sleep(100);
        std::vector<DWORD> again = PixelsUnder(main);
        bool same = again == pixels;
        pixels.swap(again);
        return same;
    })) << "the window's pixels settle";
    SaveScreenshot(main, shot);
    t.ExitAndCheck(p, main);
    return pixels;
}

}  // namespace

TEST_F(QXConfigRun, WithoutTheTextTableTheProgramRunsUntitled) {
    folder_.Remove(L"language.xml");
    Program p(folder_.dir(), L"*");
    // No tip; the main window, found as the dialog that owns the tray icon,
    // has no title, and a double click on the icon shows it.
    HWND main = p.WaitWindow([](HWND h) { return IsDialog(h) && IconPresent(h); });
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(TitleOf(main), L"");
    EXPECT_EQ(p.WaitTip(0).hwnd, nullptr);
    PostMessageW(main, kTrayNotify, 0, WM_LBUTTONDBLCLK);
    EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(main) != FALSE; }));
    SaveScreenshot(main, L"bad_install_no_language.png");
    // A second start cannot find the untitled window and ends on its own.
    {
        Program second(folder_.dir(), L"*");
        EXPECT_TRUE(second.WaitExit(15000));
        EXPECT_FALSE(second.AnyWindowLeft());
    }
    EXPECT_TRUE(p.Running());
    ExitAndCheck(p, main);
}

TEST_F(QXConfigRun, AMissingSkinPictureLeavesAWorkingWindowWithoutIt) {
    std::vector<DWORD> whole = ShownWindow(*this, folder_, L"bad_install_whole.png");
    ASSERT_FALSE(whole.empty());
    ProgramFolder broken;
    broken.SetCurDevice(L"0x3001");
    broken.Remove(L"skins\\Tevra MK12\\Tevra_Device.png");
    std::vector<DWORD> without = ShownWindow(*this, broken, L"bad_install_no_device_picture.png");
    ASSERT_EQ(without.size(), whole.size());
    size_t differ = 0;
    for (size_t i = 0; i < whole.size(); ++i) differ += (whole[i] & 0xFFFFFF) != (without[i] & 0xFFFFFF);
    // The model's picture is gone from the window, the rest is as it was.
    EXPECT_GT(differ, 1000u);
    EXPECT_LT(differ, whole.size() / 2);
}
