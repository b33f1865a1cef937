// The first start on a machine the program never ran on: the device picker
// lists the models of QXType.ini, the second one is chosen and remembered,
// start-up stores the default settings of every model and the empty macro
// library, the program sits in the tray, and a double click on its icon in
// the notification area shows the main window.
#include "e2e_support.h"

#include <string>
#include <vector>

using namespace qxe2e;

namespace {

class FirstStart : public Journey {};

std::wstring ItemText(HWND combo, int i) {
    LRESULT n = SendMessageW(combo, CB_GETLBTEXTLEN, i, 0);
    if (n < 0) return L"<none>";
    std::wstring t(static_cast<size_t>(n) + 1, L'\0');
    SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(&t[0]));
    t.resize(static_cast<size_t>(n));
    return t;
}

}  // namespace

TEST_F(FirstStart, PickerChoiceDefaultsTrayAndDoubleClick) {
    folder_.SetCurDevice(nullptr);
    TrayIcons before;
    Program p(folder_.dir(), L"*");
    ASSERT_TRUE(p.Started());

    HWND picker = p.WaitPicker();
    ASSERT_NE(picker, nullptr);
    HWND combo = GetDlgItem(picker, 1002);
    ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(ItemText(combo, 0), L"Tevra M3");
    EXPECT_EQ(ItemText(combo, 1), L"Tevra K20");
    EXPECT_EQ(ItemText(combo, 2), L"Tevra MK12");
    // Nothing is stored while the picker waits.
    EXPECT_EQ(folder_.CurDevice(), L"");

    // The second model, then OK, as a user picks it.
    SendMessageW(combo, CB_SETCURSEL, 1, 0);
    SendMessageW(picker, WM_COMMAND, MAKEWPARAM(CBN_SELCHANGE, 1002), reinterpret_cast<LPARAM>(combo));
    ClickCentre(GetDlgItem(picker, 1003));

    HWND main = p.WaitMainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_FALSE(IsWindowVisible(main));  // the program starts in the tray
    EXPECT_FALSE(IsWindow(picker));
    EXPECT_EQ(folder_.CurDevice(), L"0x2001");

    // The defaults of every model and the empty macro library, as stored values
    // of their full sizes.
    for (const WCHAR* model : {L"Tevra M3", L"Tevra K20", L"Tevra MK12"}) {
        SCOPED_TRACE(qxtest::Narrow(model));
        DWORD size = 0, type = 0;
        ASSERT_TRUE(SettingsSandbox::ValueOf(std::wstring(kSettingsKey) + L"\\" + model, L"ButtonSetting", &size, &type));
        EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
        EXPECT_EQ(size, 18436u);
    }
    DWORD size = 0, type = 0;
    ASSERT_TRUE(SettingsSandbox::ValueOf(kMacroKey, L"MacroSetting", &size, &type));
    EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(size, 214004u);

    // The icon is in the notification area; a double click on it there shows
    // the window in front.
    ASSERT_TRUE(WaitIcon(main, 0, true));
    HWND icon = TrayIcons().AddedSince(before);
    ASSERT_NE(icon, nullptr) << "no new icon in the notification area";
    DoubleClickCentre(icon);
    EXPECT_TRUE(WaitFor([&] { return IsWindowVisible(main) != FALSE; }));
    EXPECT_EQ(GetForegroundWindow(), main);
    SaveScreenshot(main, L"first_start_main_window.png");

    ExitAndCheck(p, main);
    EXPECT_EQ(TrayIcons().AddedSince(before), nullptr) << "an icon is left in the notification area";
}

TEST_F(FirstStart, ASecondStartFindsTheStoredChoiceAndSettings) {
    folder_.SetCurDevice(nullptr);
    {
        Program p(folder_.dir(), L"*");
        HWND picker = p.WaitPicker();
        ASSERT_NE(picker, nullptr);
        SendMessageW(GetDlgItem(picker, 1002), CB_SETCURSEL, 1, 0);
        ClickCentre(GetDlgItem(picker, 1003));
        HWND main = p.WaitMainWindow();
        ExitAndCheck(p, main);
    }
    // A stored value that the next start must take as it is: a changed byte
    // of the keyboard model's record survives the start.
    std::wstring key = std::wstring(kSettingsKey) + L"\\Tevra K20";
    HKEY k = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &k), ERROR_SUCCESS);
    std::vector<BYTE> record(18436);
    DWORD size = static_cast<DWORD>(record.size());
    ASSERT_EQ(RegQueryValueExW(k, L"ButtonSetting", nullptr, nullptr, record.data(), &size), ERROR_SUCCESS);
    record[18435] ^= 0x5A;
    ASSERT_EQ(RegSetValueExW(k, L"ButtonSetting", 0, REG_BINARY, record.data(), size), ERROR_SUCCESS);
    {
        Program p(folder_.dir(), L"*");
        // No picker this time: the main window comes up for the stored model.
        HWND main = p.WaitMainWindow();
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(p.WaitPicker(0), nullptr);
        ExitAndCheck(p, main);
    }
    std::vector<BYTE> after(18436);
    size = static_cast<DWORD>(after.size());
    ASSERT_EQ(RegQueryValueExW(k, L"ButtonSetting", nullptr, nullptr, after.data(), &size), ERROR_SUCCESS);
    RegCloseKey(k);
    EXPECT_EQ(after, record);
    EXPECT_EQ(folder_.CurDevice(), L"0x2001");
}
