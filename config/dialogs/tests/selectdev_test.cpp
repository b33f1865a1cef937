// The device picker run modally, driven from inside its loop by a timer:
// the list, choosing a model with the OK button, OK without a choice, Enter
// and Escape.
#include <dialogs/SelectDev.h>

#include <settings/language.h>
#include <settings/stores.h>

#include <gtest/gtest.h>
#include <qxtest/qxtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Runs the steps one per timer tick (every 60 ms), from inside whatever loop
// is running.
class TimerScript : public qxtest::TimerScript {
public:
    // Each step gets one 60 ms tick. A run with two test steps also has the opening step, the 40
    // padding steps and the closing step, so it is forced shut after about 44 ticks, some 2.6 s.
    explicit TimerScript(std::vector<std::function<void()>> steps) : qxtest::TimerScript(std::move(steps), 60) {}
};

// The memset zeroes the whole record, so copying at most UI_TEXT_CHARS - 1 characters always
// leaves a terminating zero, even for a name that is too long.
tagTEVRA24G_UI_INFORMATION Layout(uint32_t id, const wchar_t* name) {
    tagTEVRA24G_UI_INFORMATION l;
    memset(&l, 0, sizeof(l));
    l.DeviceId = id;
    wcsncpy(l.Name, name, UI_TEXT_CHARS - 1);
    return l;
}

void Key(WORD vk) { qxtest::SendKey(vk); }

// pt is in screen pixels, as OkCentre gives it. The move, press and release go in one SendEvents
// call.
void ClickAt(POINT pt) {
    qxtest::SendEvents({qxtest::MouseEvent(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, pt.x, pt.y),
                        qxtest::MouseEvent(MOUSEEVENTF_LEFTDOWN), qxtest::MouseEvent(MOUSEEVENTF_LEFTUP)});
}

// buf starts as zeros, so a null handle or a window without text gives an empty string rather than
// garbage.
std::wstring TextOf(HWND h) {
    WCHAR buf[256] = {};
    GetWindowTextW(h, buf, 256);
    return buf;
}

class SelectDevTest : public ::testing::Test {
protected:
    // The first and third records share a name but differ in id, so a test can tell which list
    // position was chosen from the id alone.
    void SetUp() override {
        QX_REQUIRE_DISPLAY();
        g_DeviceUiArray.RemoveAll();
        g_DeviceUiArray.Add(Layout(0x1201, L"Tevra M3"));
        g_DeviceUiArray.Add(Layout(0x9060, L"Tevra K20"));
        g_DeviceUiArray.Add(Layout(0x1301, L"Tevra M3"));  // same name, other model
        g_LanguageTexts.Clear();
        g_LanguageTexts.Set(L"tc_select_dev_title", CString(L"Select device"));
        g_LanguageTexts.Set(L"tc_select_dev_tips1", CString(L"Choose the device you are using:"));
    }
    // The device array and the language texts are shared stores, so they are emptied to keep one
    // test's entries out of the next.
    void TearDown() override {
        g_DeviceUiArray.RemoveAll();
        g_LanguageTexts.Clear();
    }
    // Runs the dialog with these steps (the first brings it to the front).
    INT_PTR Run(CSelectDev& dlg, std::vector<std::function<void()>> steps) {
        // Inserted at the front so it runs on the first tick. Key presses need the dialog in front
        // with the focus on the list.
        steps.insert(steps.begin(), [&dlg] {
            SetForegroundWindow(dlg.m_hWnd);
            ::SetFocus(::GetDlgItem(dlg.m_hWnd, IDC_DEVICE_COMBO));
        });
        // A last resort so that a failing test cannot hang in the dialog.
        for (int i = 0; i < 40; ++i) steps.push_back([] {});
        // -2 is a result no test expects, so a dialog that never closes makes the test fail
        // instead of blocking. m_hWnd is checked because the dialog has normally ended long
        // before.
        steps.push_back([&dlg] {
            if (dlg.m_hWnd) dlg.EndDialog(-2);
        });
        // The script is local, so it lives through DoModal, which runs the loop its timer ticks
        // in. The steps capture dlg by reference.
        TimerScript script(std::move(steps));
        // Starting from 0 lets the tests see that cancelling leaves the id untouched.
        dlg.m_nDeviceId = 0;
        return dlg.DoModal();
    }
    static HWND List(CSelectDev& dlg) { return ::GetDlgItem(dlg.m_hWnd, IDC_DEVICE_COMBO); }
    // Screen coordinates, from GetWindowRect, to match ClickAt.
    static POINT OkCentre(CSelectDev& dlg) {
        RECT r;
        GetWindowRect(::GetDlgItem(dlg.m_hWnd, IDC_SELECT_OK), &r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
};

}  // namespace

TEST_F(SelectDevTest, ListsTheModelsInOrderWithTheirIdsAndNothingSelected) {
    CSelectDev dlg;
    std::vector<std::wstring> names;
    std::vector<DWORD_PTR> ids;
    LRESULT sel = 0;
    std::wstring title, prompt;
    INT_PTR r = Run(dlg, {[&] {
                              HWND list = List(dlg);
                              LRESULT n = SendMessageW(list, CB_GETCOUNT, 0, 0);
                              for (LRESULT i = 0; i < n; ++i) {
                                  WCHAR buf[64] = {};
                                  SendMessageW(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(buf));
                                  names.push_back(buf);
                                  ids.push_back(SendMessageW(list, CB_GETITEMDATA, i, 0));
                              }
                              sel = SendMessageW(list, CB_GETCURSEL, 0, 0);
                              title = TextOf(dlg.m_hWnd);
                              // The prompt is the static control with id -1.
                              prompt = TextOf(::GetDlgItem(dlg.m_hWnd, -1));
                          },
                          [&] { Key(VK_ESCAPE); }});
    EXPECT_EQ(r, IDCANCEL);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Tevra M3", L"Tevra K20", L"Tevra M3"}));
    EXPECT_EQ(ids, (std::vector<DWORD_PTR>{0x1201, 0x9060, 0x1301}));
    // CB_ERR from CB_GETCURSEL means no item is selected.
    EXPECT_EQ(sel, CB_ERR);
    EXPECT_EQ(title, L"Select device");
    EXPECT_EQ(prompt, L"Choose the device you are using:");
    EXPECT_STREQ(dlg.GetRuntimeClass()->m_lpszClassName, "CSelectDev");
}

TEST_F(SelectDevTest, ChoosingTheSecondModelAndOkGivesItsId) {
    CSelectDev dlg;
    // CB_SETCURSEL sends no selection-change notification to the parent. The id therefore has to
    // come from the list's state when OK is pressed.
    INT_PTR r = Run(dlg, {[&] { SendMessageW(List(dlg), CB_SETCURSEL, 1, 0); }, [&] { ClickAt(OkCentre(dlg)); }});
    EXPECT_EQ(r, IDOK);
    EXPECT_EQ(dlg.m_nDeviceId, 0x9060u);
}

TEST_F(SelectDevTest, TheThirdModelIsToldApartFromTheFirstOfTheSameName) {
    CSelectDev dlg;
    // Item 2 has the same text as item 0. A lookup by name would give 0x1201 instead of 0x1301.
    INT_PTR r = Run(dlg, {[&] { SendMessageW(List(dlg), CB_SETCURSEL, 2, 0); }, [&] { ClickAt(OkCentre(dlg)); }});
    EXPECT_EQ(r, IDOK);
    EXPECT_EQ(dlg.m_nDeviceId, 0x1301u);
}

TEST_F(SelectDevTest, OkWithoutAChoiceEndsWithCancel) {
    CSelectDev dlg;
    // With no selection, OK still ends the dialog, but with IDCANCEL and the id left at the 0 Run
    // set.
    INT_PTR r = Run(dlg, {[&] { ClickAt(OkCentre(dlg)); }});
    EXPECT_EQ(r, IDCANCEL);
    EXPECT_EQ(dlg.m_nDeviceId, 0u);
}

TEST_F(SelectDevTest, EnterActsAsTheOkButton) {
    {
        CSelectDev dlg;
        INT_PTR r = Run(dlg, {[&] { SendMessageW(List(dlg), CB_SETCURSEL, 0, 0); }, [&] { Key(VK_RETURN); }});
        EXPECT_EQ(r, IDOK);
        EXPECT_EQ(dlg.m_nDeviceId, 0x1201u);
    }
    {
        // Never IDOK with model id 0.
        CSelectDev dlg;
        INT_PTR r = Run(dlg, {[&] { Key(VK_RETURN); }});
        EXPECT_EQ(r, IDCANCEL);
        EXPECT_EQ(dlg.m_nDeviceId, 0u);
    }
}

TEST_F(SelectDevTest, EscapeEndsWithCancelAlsoWithAChoiceMade) {
    CSelectDev dlg;
    // The choice made before Escape must not reach m_nDeviceId.
    INT_PTR r = Run(dlg, {[&] { SendMessageW(List(dlg), CB_SETCURSEL, 1, 0); }, [&] { Key(VK_ESCAPE); }});
    EXPECT_EQ(r, IDCANCEL);
    EXPECT_EQ(dlg.m_nDeviceId, 0u);
}

TEST_F(SelectDevTest, WithoutALanguageFileTitleAndPromptAreEmpty) {
    g_LanguageTexts.Clear();
    CSelectDev dlg;
    // The "?" starting values make the test fail if the step never ran.
    std::wstring title = L"?", prompt = L"?";
    INT_PTR r = Run(dlg, {[&] {
                              title = TextOf(dlg.m_hWnd);
                              prompt = TextOf(::GetDlgItem(dlg.m_hWnd, -1));
                          },
                          [&] { dlg.EndDialog(IDCANCEL); }});
    EXPECT_EQ(r, IDCANCEL);
    EXPECT_EQ(title, L"");
    EXPECT_EQ(prompt, L"");
}

TEST_F(SelectDevTest, TheTemplateIsAPlainDialogWithAListAndAButtonThatIsNotTheDefault) {
    CSelectDev dlg;
    DWORD style = 0, listStyle = 0, okStyle = 0;
    // 227 x 47 dialog units; MapDialogRect turns them into pixels for this dialog's font.
    RECT client = {}, units = {0, 0, 227, 47};
    std::wstring okText;
    Run(dlg, {[&] {
                  style = dlg.GetStyle();
                  listStyle = static_cast<DWORD>(GetWindowLongW(List(dlg), GWL_STYLE));
                  HWND ok = ::GetDlgItem(dlg.m_hWnd, IDC_SELECT_OK);
                  okStyle = static_cast<DWORD>(GetWindowLongW(ok, GWL_STYLE));
                  okText = TextOf(ok);
                  GetClientRect(dlg.m_hWnd, &client);
                  MapDialogRect(dlg.m_hWnd, &units);
              },
              [&] { dlg.EndDialog(IDCANCEL); }});
    EXPECT_EQ(style & (WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME), WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME);
    // The low two bits select simple, drop-down or drop-down list. A drop-down list is 3.
    EXPECT_EQ(listStyle & 0x3, static_cast<DWORD>(CBS_DROPDOWNLIST));
    // Unsorted, so the list keeps the order of g_DeviceUiArray, which the first test relies on.
    EXPECT_EQ(listStyle & CBS_SORT, 0u);
    // The low four bits are the button type. BS_PUSHBUTTON is 0, so this also rules out
    // BS_DEFPUSHBUTTON.
    EXPECT_EQ(okStyle & 0xF, static_cast<DWORD>(BS_PUSHBUTTON));
    EXPECT_EQ(okText, L"OK");
    // 227 x 47 dialog units.
    EXPECT_EQ(client.right, units.right);
    EXPECT_EQ(client.bottom, units.bottom);
}
