// The application object and the receiver search that fills it.
#include <app/Tevra24G_Config.h>
#include <devlink/receiver.h>
#include <qxtest/qxtest.h>

// This test program's own application object and start-up (the program's
// are in its own sources).
CTevra24G_ConfigApp theApp;
// InitInstance returns FALSE, so this program's start-up does none of the set-up the tests check,
// and theApp stays as its constructor made it.
BOOL CTevra24G_ConfigApp::InitInstance() { return FALSE; }
int CTevra24G_ConfigApp::ExitInstance() { return CWinAppEx::ExitInstance(); }

namespace {

bool IsOpen(HANDLE h) {
    DWORD flags = 0;
    // GetHandleInformation fails for a handle that has been closed, so this reports whether h is
    // still open; a null handle counts as closed.
    return h && GetHandleInformation(h, &flags);
}

int g_opens = 0;
HANDLE g_previous = nullptr;
// Starts true, so the test fails if OpenSecond is never called.
bool g_previousOpenAtFirstCall = true;
// Used as g_pfnOpenHidDevice. On its first call it notes whether the handle held before the search
// is still open. It opens a fresh event only for the text VID_0ABC&PID_001A and fails every other
// id.
HANDLE __cdecl OpenSecond(DWORD, DWORD, LPCWSTR text, DWORD, DWORD) {
    if (g_opens++ == 0) g_previousOpenAtFirstCall = IsOpen(g_previous);
    return lstrcmpW(text, L"VID_0ABC&PID_001A") == 0 ? CreateEventW(nullptr, FALSE, FALSE, nullptr) : nullptr;
}

}  // namespace

TEST(ApplicationObject, BeforeStartUpEverythingButTheFolderIsEmpty) {
    EXPECT_EQ(theApp.m_hMutex, nullptr);
    EXPECT_EQ(theApp.m_gdiplusToken, 0u);
    EXPECT_EQ(theApp.m_hHidDevice, nullptr);
    EXPECT_EQ(theApp.m_nReceiverPid, 0u);
    for (DWORD id : theApp.m_DeviceIds) EXPECT_EQ(id, 0u);
    EXPECT_EQ(g_hPerilink, nullptr);
    EXPECT_EQ(g_pfnOpenHidDevice, nullptr);
    EXPECT_EQ(g_pfnGetInputReport, nullptr);
    EXPECT_EQ(g_hSwap, nullptr);
    EXPECT_EQ(g_pfnInitEnumWindow, nullptr);
    EXPECT_EQ(g_pfnShowSwapWindow, nullptr);
    EXPECT_EQ(g_hPopfold, nullptr);
    EXPECT_EQ(g_pfnCreatePopfold, nullptr);
    EXPECT_EQ(g_pfnDestroyPopfold, nullptr);
    EXPECT_TRUE(theApp.m_bResourceSmartUpdate);
    EXPECT_EQ(AfxGetApp(), &theApp);
}

TEST(ApplicationObject, DestructorClosesTheReceiverHandleOnlyWhenThereIsOne) {
    HANDLE h = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    {
        CTevra24G_ConfigApp app;
        app.m_hHidDevice = h;
    }
    // The destructor closed the handle the object held.
    EXPECT_FALSE(IsOpen(h));
    { CTevra24G_ConfigApp app; }  // nothing to close
    {
        CTevra24G_ConfigApp app;
        app.m_hHidDevice = INVALID_HANDLE_VALUE;  // not a handle of ours
    }
    // INVALID_HANDLE_VALUE has the same value as the GetCurrentProcess pseudo-handle, so a working
    // process handle shows the destructor did not pass that value to CloseHandle.
    EXPECT_TRUE(IsOpen(GetCurrentProcess()));
}

TEST(ApplicationObject, SearchKeepsTheHandleInTheApplicationObject) {
    // The first id does not open. 0x0ABC001A opens as VID_0ABC&PID_001A, and the search returns
    // its low word, 0x001A. A count of two opens shows no id after it is tried.
    DWORD ids[QX_RECEIVER_IDS] = {0x12340001, 0x0ABC001A};
    g_previous = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    theApp.m_hHidDevice = g_previous;
    g_pfnOpenHidDevice = OpenSecond;
    g_opens = 0;
    EXPECT_EQ(OpenDeviceByIdList(ids), 0x001Au);
    EXPECT_EQ(g_opens, 2);
    // The handle held before was closed before the first id was tried.
    EXPECT_FALSE(g_previousOpenAtFirstCall);
    EXPECT_TRUE(IsOpen(theApp.m_hHidDevice));
    // A search after the receiver left gives up the handle it had.
    HANDLE kept = theApp.m_hHidDevice;
    // Only the id that does not open is listed, so the search must fail, release the handle it
    // found before and leave the field null.
    DWORD none[QX_RECEIVER_IDS] = {0x12340001};
    EXPECT_EQ(OpenDeviceByIdList(none), 0u);
    EXPECT_EQ(theApp.m_hHidDevice, nullptr);
    EXPECT_FALSE(IsOpen(kept));
    g_pfnOpenHidDevice = nullptr;
}

TEST(ApplicationObject, SearchThroughTheRealPerilinkWithADeclaredReceiver) {
    HMODULE perilink = LoadLibraryW(qxtest::BesideProgram(QX_PERILINK_DLL).c_str());
    ASSERT_NE(perilink, nullptr);
    g_pfnOpenHidDevice =
        reinterpret_cast<PFN_OpenHidDevice>(reinterpret_cast<void*>(GetProcAddress(perilink, "OpenHidDevice")));
    g_pfnGetInputReport =
        reinterpret_cast<PFN_GetInputReport>(reinterpret_cast<void*>(GetProcAddress(perilink, "GetInputReport")));
    ASSERT_NE(g_pfnOpenHidDevice, nullptr);
    ASSERT_NE(g_pfnGetInputReport, nullptr);
    // The maker's vendor id goes in the high word and its product id in the low word, the layout
    // the search splits the ids by.
    DWORD ids[QX_RECEIVER_IDS] = {0x12340001, (QX_MAKER_VENDOR_ID << 16) | QX_MAKER_SPECIAL_PID};
    SetEnvironmentVariableW(L"PERILINK_PRESENT", nullptr);
    EXPECT_EQ(OpenDeviceByIdList(ids), 0u);  // nothing under Wine
    SetEnvironmentVariableW(L"PERILINK_PRESENT", L"VID_2E8A&PID_1000");
    EXPECT_EQ(OpenDeviceByIdList(ids), QX_MAKER_SPECIAL_PID);
    EXPECT_TRUE(IsOpen(theApp.m_hHidDevice));
    SetEnvironmentVariableW(L"PERILINK_PRESENT", nullptr);
    // The handle is closed here and the field cleared, so theApp's destructor and later tests find
    // none.
    CloseHandle(theApp.m_hHidDevice);
    theApp.m_hHidDevice = nullptr;
    g_pfnOpenHidDevice = nullptr;
    g_pfnGetInputReport = nullptr;
    FreeLibrary(perilink);
}

TEST(ApplicationObject, MessageMapTakesTheHelpCommandOnly) {
    LRESULT result = 0;
    EXPECT_TRUE(theApp.OnCmdMsg(ID_HELP, 0, ID_HELP, 0, &result));
    // Commands other than ID_HELP are not taken.
    EXPECT_FALSE(theApp.OnCmdMsg(0xE140, 0, 0xE140, 0, &result));
    EXPECT_FALSE(theApp.OnCmdMsg(1, 0, 1, 0, &result));
}
