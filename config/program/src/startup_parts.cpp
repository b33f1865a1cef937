// The parts of the start-up: id file, program folder, outside libraries,
// tips and the hand-over to a running instance.
#include <program/startup.h>

#include <controls/dlgrestore.h>
#include <settings/libslots.h>

#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>

namespace startup {

// Every slot is zeroed first, so a Short or TooMany result leaves an empty list, and on Ok the ids
// are followed by zeros up to MAX_RECEIVER_IDS. The first four bytes are the count in the
// machine's byte order. The count is checked against the limit before the length check, so 4 *
// count stays small and cannot wrap. Example: 11 bytes holding count 2 need 4 + 8 = 12, so the
// result is Short and nothing is copied.
IdFileResult ParseIdFile(const void* data, size_t size, DWORD ids[MAX_RECEIVER_IDS]) {
    memset(ids, 0, sizeof(DWORD) * MAX_RECEIVER_IDS);
    if (data == nullptr || size < 4) return IdFileResult::Short;
    uint32_t count;
    memcpy(&count, data, 4);
    if (count > MAX_RECEIVER_IDS) return IdFileResult::TooMany;
    if (size < 4 + 4 * static_cast<size_t>(count)) return IdFileResult::Short;
    memcpy(ids, static_cast<const BYTE*>(data) + 4, 4 * static_cast<size_t>(count));
    return IdFileResult::Ok;
}

// The list is zeroed before the file is opened, so CannotOpen also leaves it empty. After that,
// only ParseIdFile judges the bytes read.
IdFileResult ReadIdFile(const WCHAR* path, DWORD ids[MAX_RECEIVER_IDS]) {
    memset(ids, 0, sizeof(DWORD) * MAX_RECEIVER_IDS);
    HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return IdFileResult::CannotOpen;
    // The count and at most 20 ids; bytes after the last id are not read.
    BYTE bytes[4 + 4 * MAX_RECEIVER_IDS];
    DWORD got = 0, total = 0;
    // Reads until the buffer is full, ReadFile fails, or it reports 0 bytes at end of file. A
    // short file therefore reaches ParseIdFile with its true length and is reported Short there.
    while (total < sizeof(bytes) && ReadFile(h, bytes + total, sizeof(bytes) - total, &got, nullptr) && got > 0)
        total += got;
    CloseHandle(h);
    return ParseIdFile(bytes, total, ids);
}

// Takes the folder of a path buffer that holds copied characters out of bufferChars, keeping the
// last separator. A copied value equal to bufferChars is how a cut path shows, so it is refused,
// as are zero and lengths that would not fit dir with its terminator. Example: "C:\Program
// Files\QX\QXConfig.exe" gives "C:\Program Files\QX\". dir is emptied first, so it is empty on
// every false return.
bool ModuleFolderFromPath(const WCHAR* path, DWORD copied, DWORD bufferChars, WCHAR (&dir)[MAX_PATH]) {
    dir[0] = 0;
    if (path == nullptr || copied == 0 || copied >= bufferChars || copied >= MAX_PATH) return false;
    const WCHAR* slash = nullptr;
    // Either separator counts, and only the last one is kept.
    for (const WCHAR* p = path; p < path + copied; ++p)
        if (*p == L'\\' || *p == L'/') slash = p;
    if (slash == nullptr) return false;
    // n counts the separator itself. Since copied < MAX_PATH, n is at most MAX_PATH - 1, so dir[n]
    // stays inside dir.
    size_t n = static_cast<size_t>(slash - path) + 1;
    memcpy(dir, path, n * sizeof(WCHAR));
    dir[n] = 0;
    return true;
}

// Loads only by full path. An empty folder returns nullptr instead of letting the loader search
// for the bare file name.
HMODULE LoadProgramLibrary(const WCHAR* dir, const WCHAR* fileName) {
    if (dir == nullptr || dir[0] == 0) return nullptr;
    WCHAR path[MAX_PATH];
    int n = _snwprintf(path, MAX_PATH, L"%s%s", dir, fileName);
    // A negative result, or one of MAX_PATH or more, means the joined path did not fit with its
    // terminator, so nothing is loaded.
    if (n < 0 || n >= MAX_PATH) return nullptr;
    // With LOAD_WITH_ALTERED_SEARCH_PATH and a full path, the library's own dependencies are
    // searched for starting in its folder.
    return LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

namespace {

// Looks up an exported entry point and casts it to F through a plain function-pointer type. A null
// module gives nullptr without calling GetProcAddress.
template <class F>
F Entry(HMODULE module, const char* name) {
    return module ? reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name))) : nullptr;
}

}  // namespace

// Stores the handle and both entry points in the globals even when one is missing, so a partial
// bind stays loaded until FreeOutsideLibraries. Returns true only when all three are set.
bool BindPerilink(const WCHAR* dir) {
    g_hPerilink = LoadProgramLibrary(dir, QX_PERILINK_DLL);
    g_pfnOpenHidDevice = Entry<PFN_OpenHidDevice>(g_hPerilink, "OpenHidDevice");
    g_pfnGetInputReport = Entry<PFN_GetInputReport>(g_hPerilink, "GetInputReport");
    return g_hPerilink && g_pfnOpenHidDevice && g_pfnGetInputReport;
}

// Follows the same pattern as BindPerilink for the library QX_VOVE_DLL names, with the handle kept
// in g_hSwap.
bool BindVove(const WCHAR* dir) {
    g_hSwap = LoadProgramLibrary(dir, QX_VOVE_DLL);
    g_pfnInitEnumWindow = Entry<PFN_InitEnumWindow>(g_hSwap, "InitEnumWindow");
    g_pfnShowSwapWindow = Entry<PFN_ShowSwapWindow>(g_hSwap, "ShowSwapWindow");
    return g_hSwap && g_pfnInitEnumWindow && g_pfnShowSwapWindow;
}

// Follows the same pattern again. The destroy entry point is the one FreeOutsideLibraries calls
// before unloading.
bool BindPopfold(const WCHAR* dir) {
    g_hPopfold = LoadProgramLibrary(dir, QX_POPFOLD_DLL);
    g_pfnCreatePopfold = Entry<PFN_CreatePopfold>(g_hPopfold, "CreatePopfold");
    g_pfnDestroyPopfold = Entry<PFN_DestroyPopfold>(g_hPopfold, "DestroyPopfold");
    return g_hPopfold && g_pfnCreatePopfold && g_pfnDestroyPopfold;
}

// Unloads the three libraries and clears every handle and entry point, so a second call does
// nothing and a later bind starts from nulls.
void FreeOutsideLibraries() {
    if (g_hPopfold != nullptr) {
        // Called before FreeLibrary, while the code it points into is still loaded.
        if (g_pfnDestroyPopfold != nullptr) g_pfnDestroyPopfold();
        FreeLibrary(g_hPopfold);
    }
    g_hPopfold = nullptr;
    g_pfnCreatePopfold = nullptr;
    g_pfnDestroyPopfold = nullptr;
    if (g_hPerilink != nullptr) FreeLibrary(g_hPerilink);
    g_hPerilink = nullptr;
    g_pfnOpenHidDevice = nullptr;
    g_pfnGetInputReport = nullptr;
    if (g_hSwap != nullptr) FreeLibrary(g_hSwap);
    g_hSwap = nullptr;
    g_pfnInitEnumWindow = nullptr;
    g_pfnShowSwapWindow = nullptr;
}

const Tip kPerilinkTip = {L"Tips", L"Loading Perilink.dll failed."};
const Tip kVoveTip = {L"Tips", L"Loading Tabspin.dll failed."};
const Tip kIdFileTip = {L"Tips", L"Reading id file failed."};
const Tip kPopfoldTip = {L"Tips", L"Loading Popfold.dll failed."};

// Only the language id 0x0804 gets the other caption and text; every other id, 0x0404 included,
// gets the English tip.
Tip NoReceiverTip(LANGID systemDefaultLanguage) {
    if (systemDefaultLanguage == 0x0804)
        return {L"\x63D0\x793A", L"\x672A\x53D1\x73B0\x6CF0\x6C83\x63A5\x6536\x5668\x8BBE\x5907."};
    return {L"Tips", L"No Tevra wireless device connected. Application will close now."};
}

namespace {

// The skinned box with the caption as its window title and the text in a
// hidden static control, where tools that read message boxes find them.
class CTipDialog : public CDlgRestore {
public:
    CTipDialog() : CDlgRestore(nullptr) {}
    BOOL OnInitDialog() override {
        // The base runs first, and the title and hidden text are set after it.
        CDlgRestore::OnInitDialog();
        SetWindowText(m_strTitle);
        // Created without WS_VISIBLE and with an empty rectangle, so the text exists in the dialog
        // but is never drawn.
        m_text.Create(m_strText, WS_CHILD | SS_NOPREFIX, CRect(0, 0, 0, 0), this, kTipTextId);
        return TRUE;
    }

private:
    CStatic m_text;
};

}  // namespace

// Blocks until the box is closed; the result of DoModal is not used.
void ShowTipDialog(const CString& caption, const CString& text) {
    CTipDialog box;
    box.m_strTitle = caption;
    box.m_strText = text;
    box.DoModal();
}

namespace {

// The file name of a process's program, upper-cased; empty when unknown.
std::wstring ProgramFileName(DWORD pid) {
    std::wstring name;
    // Limited query rights are enough for QueryFullProcessImageNameW. A process that cannot be
    // opened gives an empty name.
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (process == nullptr) return name;
    WCHAR path[MAX_PATH * 2];
    // n goes in as the buffer size in characters and comes back as the path length.
    DWORD n = ARRAYSIZE(path);
    if (QueryFullProcessImageNameW(process, 0, path, &n)) {
        const WCHAR* base = path;
        for (const WCHAR* p = path; *p; ++p)
            if (*p == L'\\' || *p == L'/') base = p + 1;
        name = base;
    }
    CloseHandle(process);
    // Upper-casing makes the later comparison of two names ignore case. Example:
    // "C:\QX\QXConfig.exe" becomes "QXCONFIG.EXE".
    for (auto& c : name) c = static_cast<WCHAR>(towupper(c));
    return name;
}

// Carries the search's input and output through the LPARAM of EnumWindows; found stays nullptr
// when nothing matches.
struct InstanceSearch {
    const WCHAR* title;
    std::wstring ownName;
    HWND found = nullptr;
};

// Returning TRUE moves on to the next top-level window; returning FALSE stops the walk at the
// first match.
BOOL CALLBACK FindInstance(HWND hWnd, LPARAM lParam) {
    auto* s = reinterpret_cast<InstanceSearch*>(lParam);
    WCHAR cls[16] = {}, title[256] = {};
    GetClassNameW(hWnd, cls, 16);
    // "#32770" is the standard dialog window class. Class names longer than the buffer are cut and
    // so never equal it.
    if (wcscmp(cls, L"#32770") != 0) return TRUE;
    // Titles compare without case, and an untitled window is skipped.
    if (GetWindowTextW(hWnd, title, 256) == 0 || lstrcmpiW(title, s->title) != 0) return TRUE;
    DWORD pid = 0;
    GetWindowThreadProcessId(hWnd, &pid);
    // This process's own dialogs never count as another instance.
    if (pid == GetCurrentProcessId()) return TRUE;
    if (ProgramFileName(pid) != s->ownName) return TRUE;
    s->found = hWnd;
    return FALSE;
}

}  // namespace

// Finds a top-level dialog with the given title in another process whose program has the same file
// name as this one.
HWND FindRunningInstance(const WCHAR* title) {
    if (title == nullptr || title[0] == 0) return nullptr;
    InstanceSearch search;
    search.title = title;
    search.ownName = ProgramFileName(GetCurrentProcessId());
    // Without its own name, the search could only match other empty names, so it returns nullptr.
    if (search.ownName.empty()) return nullptr;
    EnumWindows(FindInstance, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace startup
