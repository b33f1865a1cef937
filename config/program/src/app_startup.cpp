// The configuration program's start-up and exit: InitInstance runs the whole
// start-up and the main window as a modal dialog, and returns FALSE so that
// the class library goes straight on to ExitInstance.
#include <app/Tevra24G_Config.h>
#include <app/startmarks.h>

#include <devlink/receiver.h>
#include <dialogs/SelectDev.h>
#include <dialogs/Tevra24G_ConfigDlg.h>
#include <program/startup.h>
#include <settings/devicelist.h>
#include <settings/language.h>
#include <settings/libslots.h>
#include <settings/regstore.h>
#include <settings/stores.h>

#include <commctrl.h>

#include <cstdio>
#include <cwchar>

#include <classlib/gdiplus.h>

using namespace startup;

BOOL CTevra24G_ConfigApp::InitInstance() {
    StartupMark("start-up begins");
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    CWinAppEx::InitInstance();
    AfxEnableControlContainer();

    Gdiplus::GdiplusStartupInput gdiplus;  // version 1, no debug callback, own thread, external codecs
    Gdiplus::GdiplusStartup(&m_gdiplusToken, &gdiplus, nullptr);

    // Libraries are found only by their full paths in the program's folder.
    SetDllDirectoryW(L"");
    WCHAR path[MAX_PATH] = {};
    DWORD copied = GetModuleFileNameW(nullptr, path, MAX_PATH);
    ModuleFolderFromPath(path, copied, MAX_PATH, m_szModuleDir);

    if (m_szModuleDir[0] != 0) {
        WCHAR language[MAX_PATH];
        int n = _snwprintf(language, MAX_PATH, L"%slanguage.xml", m_szModuleDir);
        if (n > 0 && n < MAX_PATH) LoadLanguageTexts(language);
    }

    if (!BindPerilink(m_szModuleDir)) {
        ShowTip(kPerilinkTip);
        return FALSE;
    }
    if (!BindVove(m_szModuleDir)) ShowTip(kVoveTip);

    WCHAR idFile[MAX_PATH] = {};
    int n = _snwprintf(idFile, MAX_PATH, L"%sid.dat", m_szModuleDir);
    if (m_szModuleDir[0] == 0 || n < 0 || n >= MAX_PATH ||
        ReadIdFile(idFile, m_DeviceIds) != IdFileResult::Ok) {
        ShowTip(kIdFileTip);
        return FALSE;
    }

    m_nReceiverPid = OpenDeviceByIdList(m_DeviceIds);
    if (m_nReceiverPid == 0) {
        ShowTip(NoReceiverTip(GetSystemDefaultLangID()));
        return FALSE;
    }

    if (!BindPopfold(m_szModuleDir)) {
        ShowTip(kPopfoldTip);
        return FALSE;
    }

    LoadDeviceListFromFolder(m_szModuleDir);
    LoadAllDeviceSettings();

    m_hMutex = CreateMutexW(nullptr, FALSE, L"TEVRA24G_CONFIG_MUTEX");
    if (m_hMutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
        if (HWND first = FindRunningInstance(g_LanguageTexts[L"tc_mouse_title"]))
            ::PostMessageW(first, WM_TRAY_NOTIFY, 0, WM_LBUTTONDBLCLK);
        return FALSE;
    }

    int deviceNum = ReadDeviceNum(m_szModuleDir);
    if (deviceNum == 0) {
        OutputDebugStringW(L"DeviceNum is 0\n");
        return FALSE;
    }
    g_bSingleDevice = deviceNum == 1;

    UINT current = ReadCurDevice(m_szModuleDir);
    if (current == 0) {
        CSelectDev picker;
        picker.m_nDeviceId = 0;
        if (picker.DoModal() != IDOK) return FALSE;
        current = picker.m_nDeviceId;
        WriteCurDevice(m_szModuleDir, current);
    }

    StartupMark("settings loaded");
    CTevra24G_ConfigDlg dlg(current, nullptr);
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}

int CTevra24G_ConfigApp::ExitInstance() {
    if (m_hMutex != nullptr) {
        ReleaseMutex(m_hMutex);
        CloseHandle(m_hMutex);
        m_hMutex = nullptr;
    }
    // A function menu still open is closed while GDI+, which draws it, still
    // runs; the libraries are freed after GDI+ in the usual order.
    if (g_hPopfold != nullptr && g_pfnDestroyPopfold != nullptr) g_pfnDestroyPopfold();
    if (m_gdiplusToken != 0) Gdiplus::GdiplusShutdown(m_gdiplusToken);
    m_gdiplusToken = 0;
    FreeOutsideLibraries();
    g_DeviceUiArray.RemoveAll();
    g_DeviceDataArray.RemoveAll();
    return CWinAppEx::ExitInstance();
}
