// What the end-to-end tests of the shipped programs share: a program folder
// of the test's own (a copy of the shipped folder), the program's settings
// key cleared before and after, the configuration program started from that
// folder and watched from outside (its windows, its tray icon, its end), and
// screenshots of what a user sees.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <qxtest/qxtest.h>
#include <qxtest/wait.h>

#include "shared_port.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qxe2e {

extern const WCHAR kStage[];       // the tree's stage folder: dist/ in the 32-bit tree
extern const WCHAR kTitle[];       // the main window's title
constexpr UINT kTrayNotify = 0x600;  // the tray icon's callback message
constexpr UINT kExitRequest = 0x402;
constexpr UINT kTrayExit = 2;        // the tray menu's Exit command
// The program's settings under HKEY_LOCAL_MACHINE (in the view of a program
// of this test's bitness, which is the one of the program it starts).
extern const WCHAR kSettingsKey[];
extern const WCHAR kMacroKey[];

// An id.dat with that count and that many ids (0x2E8A1000 up).
std::string IdFile(uint32_t count, uint32_t ids);
// Whether the notification area holds the owner's icon of that id: the tray
// answers NIM_MODIFY only for an icon that is present.
bool IconPresent(HWND owner, UINT id = 0);
// Waits for the icon to be present or absent; its last state.
bool WaitIcon(HWND owner, UINT id, bool present, DWORD ms = qxtest::kPatienceMs);
std::wstring TitleOf(HWND h);
std::wstring ClassOf(HWND h);
bool IsDialog(HWND h);
// Waits until pred() holds; its last value.
bool WaitFor(const std::function<bool()>& pred, DWORD ms = qxtest::kPatienceMs);

// The pointer on the centre of the window, then one click or a double click
// of the left button, through the system's input queue as a user's would.
void ClickCentre(HWND hwnd);
void DoubleClickCentre(HWND hwnd);
void RightClickCentre(HWND hwnd);

// The icons of the notification area as windows: under Wine without a
// desktop window, the standalone tray window holds one child per icon, the
// newest on top, and a click on one goes to its owner's callback message.
class TrayIcons {
public:
    TrayIcons();
    size_t size() const { return icons_.size(); }
    // The newest icon that was not there in the earlier snapshot.
    HWND AddedSince(const TrayIcons& earlier) const;

private:
    std::vector<HWND> icons_;  // newest first
};

struct WindowInfo {
    HWND hwnd = nullptr;
    std::wstring title, text;
};

// One run of QXConfig.exe from a program folder, with the receivers that
// Perilink is to find present ("*": every id of id.dat).
class Program {
public:
    Program(const std::wstring& dir, const WCHAR* receivers);
    ~Program();  // ends a program that still runs
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    bool Started() const { return ok_; }
    DWORD StartError() const { return startError_; }  // CreateProcess's error when it failed
    bool Running() const;
    bool WaitExit(DWORD ms) const;
    DWORD pid() const { return pi_.dwProcessId; }

    // A top-level window of the process for which match holds.
    HWND WaitWindow(const std::function<bool(HWND)>& match, DWORD ms = qxtest::kPatienceMs) const;
    // The skinned tip: a visible dialog with the text control 0xFFFF.
    WindowInfo WaitTip(DWORD ms = qxtest::kPatienceMs) const;
    HWND WaitMainWindow(DWORD ms = qxtest::kPatienceMs) const;
    // The device picker: a visible dialog with the model list 1002.
    HWND WaitPicker(DWORD ms = qxtest::kPatienceMs) const;
    bool AnyWindowLeft() const;

private:
    bool ok_ = false;
    DWORD startError_ = 0;
    PROCESS_INFORMATION pi_ = {};
};

// The Windows version Wine reports to QXConfig.exe, for the object's life.
class WineVersion {
public:
    explicit WineVersion(const WCHAR* version);
    ~WineVersion();
    WineVersion(const WineVersion&) = delete;
    WineVersion& operator=(const WineVersion&) = delete;

private:
    HKEY key_ = nullptr;
};

// Writes a picture of the screen under the window to build/screenshots
// (32-bit tree only: the pictures are the shipped program's).
void SaveScreenshot(HWND hwnd, const WCHAR* name);

// A copy of the shipped folder that one journey runs from.
class ProgramFolder {
public:
    ProgramFolder();
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;
    const std::wstring& dir() const { return dir_.path(); }
    std::wstring file(const WCHAR* name) const { return dir_.path() + L"\\" + name; }
    void Remove(const WCHAR* name) const;
    void Write(const WCHAR* name, const std::string& bytes) const;
    // Puts the test build of the program, whose driver port is the fake
    // driver of a SharedPort, in the folder in place of the shipped one.
    void UseFakeDriverBuild() const;
    // [CUR_DEVICE] CurDevice of QXType.ini; nullptr removes the section.
    void SetCurDevice(const WCHAR* text) const;
    std::wstring CurDevice() const;

private:
    qxtest::TempDir dir_;
};

// The driver side of a running test build (ProgramFolder::UseFakeDriverBuild),
// as the test process sees it. Kept open, it outlives the program, so what
// the program did last stays readable after it ended.
class SharedPort {
public:
    // Waits for the program's block to exist.
    explicit SharedPort(DWORD pid, DWORD ms = qxtest::kPatienceMs);
    ~SharedPort();
    SharedPort(const SharedPort&) = delete;
    SharedPort& operator=(const SharedPort&) = delete;
    bool ok() const { return block_ != nullptr; }
    const SharedPortBlock& state() const { return *block_; }
    // Hands driver words to the program's ring; true once they are queued.
    bool Inject(const DWORD* words, LONG count, DWORD ms = qxtest::kPatienceMs);
    bool Inject(DWORD word) { return Inject(&word, 1); }

private:
    HANDLE mapping_ = nullptr, inject_ = nullptr;
    SharedPortBlock* block_ = nullptr;
};

// --- The main window and its menus, worked from outside as a user does.

// The first child (at any depth) for which match holds.
HWND FindChild(HWND parent, const std::function<bool(HWND)>& match);
// A visible child of the window whose rectangle in its parent's client
// coordinates is r (the layouts' and templates' rectangles).
HWND ChildAt(HWND window, const RECT& r);
// The pointer to a screen point, as a move of the mouse; then a left click
// where it is.
void MoveTo(int x, int y);
void ClickHere();
void ClickAt(HWND window, int x, int y);  // a point in the window's client area
// The function menu's windows of the program (class PopfoldMenu), and the
// centre of a row of one of them.
constexpr int kMenuRow = 23, kMenuBorder = 1;
HWND WaitFunctionMenu(const Program& p, HWND other = nullptr, DWORD ms = qxtest::kPatienceMs);
POINT RowCentre(HWND menu, int row);
// In the function menu top: onto "Editing" (the basic group), whose submenu
// opens beside it, then a click on its "Copy". Empty when every step went
// through and the menu closed, else what failed.
std::string ChooseCopyInMenu(const Program& p, HWND top);

// Rectangles of the main window (client coordinates) and of the mouse page
// of the mouse model "Tevra M3" (0x1001), whose item 1 is the right button.
extern const WCHAR kMouseModelId[];
extern const WCHAR kMouseModel[];
extern const RECT kApplyButton;
extern const RECT kRightCaption;

// The settings record of a model as stored, empty when there is none.
std::vector<BYTE> StoredValue(const std::wstring& key, const WCHAR* value);
BYTE StoredMouseFunction(const WCHAR* model, int item);

// A window of another program as the target of what the program carries
// out: a top-level edit control of this process holding a text.
class TargetEdit {
public:
    explicit TargetEdit(const WCHAR* text);
    ~TargetEdit();
    TargetEdit(const TargetEdit&) = delete;
    TargetEdit& operator=(const TargetEdit&) = delete;
    HWND hwnd() const { return wnd_; }
    // Brings it to the front with the keyboard focus; true once it has them.
    bool TakeFocus();
    std::wstring Text() const;

private:
    HWND wnd_ = nullptr;
};

// The fake-driver build started from the folder for the mouse model, its
// link to the driver open, and its main window shown by a double click on
// its tray icon.
class ShownProgram {
public:
    explicit ShownProgram(const ProgramFolder& folder);
    Program& program() { return program_; }
    SharedPort& port() { return *port_; }
    HWND main() const { return main_; }
    // Everything above went through.
    bool ok() const { return ok_; }
    // A click on the right button's caption box; the function menu it opens.
    HWND OpenMenuOnRightButton();
    // A click on the main window's Apply.
    bool ClickApply();
    // The right button pressed and released on the device, as the driver
    // reports it; true once the program has the words in its ring.
    bool PressRightButton();

private:
    TrayIcons before_;
    Program program_;
    HWND main_ = nullptr;
    std::unique_ptr<SharedPort> port_;
    bool ok_ = false;
};

// The program's settings key, removed before and after: each journey starts
// as on a machine the program never ran on and leaves nothing behind.
class SettingsSandbox {
public:
    SettingsSandbox();
    ~SettingsSandbox();
    SettingsSandbox(const SettingsSandbox&) = delete;
    SettingsSandbox& operator=(const SettingsSandbox&) = delete;
    // The size and type of a stored value; false when there is none.
    static bool ValueOf(const std::wstring& key, const WCHAR* value, DWORD* size, DWORD* type);
};

// A journey: a program folder with CurDevice set to the combined model, the
// settings sandbox, and the checks of an orderly end.
class Journey : public ::testing::Test {
public:
    void SetUp() override;
    // Ends a program whose main window runs, the way an outside program
    // would, and checks that nothing of it is left.
    void ExitAndCheck(Program& p, HWND main);
    static void ExpectGone(const Program& p, HWND main);

protected:
    SettingsSandbox settings_;
    ProgramFolder folder_;
};

}  // namespace qxe2e
