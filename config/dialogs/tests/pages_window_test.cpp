// The mouse and keyboard pages as windows, in a stand-in for the main window
// that places them as the main window does (48, 118, 621 x 220), over the
// sample models and skins of the stage folder: caption boxes and marks at the
// layout's rectangles, the page's look read back from the screen (the marks
// light up exactly at their rectangles), real clicks opening the function
// menu, every kind of choice written into the working copy and nowhere else,
// a model switch while a dialog is open, the left-click warning, the filters
// sent again when applied records are reset, restoring the defaults and
// model switches that hide, show and create keys. Screenshots of both pages
// of each sample model go to build/screenshots/.
#include <dialogs/DlgKeyBoard.h>
#include <dialogs/DlgMouse.h>
#include <dialogs/FunctionMenu.h>
#include <dialogs/pagehost.h>

#include <app/Tevra24G_Config.h>
#include <controls/picture.h>
#include <devlink/driverlink.h>
#include <devlink/driverport.h>
#include <devlink/filters.h>
#include <fakedriver.h>
#include <settings/devicelist.h>
#include <settings/language.h>
#include <settings/libslots.h>
#include <settings/regstore.h>
#include <settings/stores.h>

#include <gtest/gtest.h>
#include <qxtest/qxtest.h>
#include <qxtest/wait.h>

#include "popfold_binding.h"

#include "menu_windows.h"
#include "picture_files.h"

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// This test program's application object: the program's folder is the
// stage folder, where the skins and the language file are.
CTevra24G_ConfigApp theApp;
BOOL CTevra24G_ConfigApp::InitInstance() { return FALSE; }
int CTevra24G_ConfigApp::ExitInstance() { return CWinAppEx::ExitInstance(); }

namespace {

using pagemodel::PageKind;

std::wstring StageDir() { return std::wstring(QX_STAGE_DIR_WLIT) + L"\\"; }

std::wstring ScreenshotPath(const std::wstring& name) {
    std::wstring p = QX_SCREENSHOT_DIR_WLIT;
    p += L"\\" + name;
#ifdef _WIN64
    p += L"_x64";
#endif
    return p + L".png";
}

// --- input ------------------------------------------------------------------

using qxtest::SendMouse;

// Everything injected so far has been handled by this thread, and what
// its handlers posted too.
void Settle() {
    qxtest::InputMarker marker;
    marker.Flush();
}

// Everything posted to this thread so far has been handled.
void Posted() {
    qxtest::QueueMarker marker;
    marker.PumpFlush();
}

void MoveTo(POINT screen) {
    EXPECT_TRUE(qxtest::MovePointerTo(screen, 0)) << "the pointer reaches " << screen.x << "," << screen.y;
    Settle();
}

POINT CentreOnScreen(HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void ClickAt(POINT screen) {
    MoveTo(screen);
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    SendMouse(MOUSEEVENTF_LEFTUP);
    Settle();
}

// Counts how often this thread takes one timer's tick out of its queue.
class TimerTicks {
public:
    TimerTicks(HWND hwnd, UINT_PTR id) {
        s_hwnd = hwnd;
        s_id = id;
        s_ticks = 0;
        hook_ = SetWindowsHookExW(WH_GETMESSAGE, Hook, nullptr, GetCurrentThreadId());
    }
    ~TimerTicks() {
        UnhookWindowsHookEx(hook_);
        s_hwnd = nullptr;
    }
    // Pumps until n more ticks have been handled (their handler returned).
    bool WaitHandled(int n) {
        const int want = s_ticks + n;
        bool ok = qxtest::PumpUntil([&] { return s_ticks >= want; }, qxtest::kPatienceMs);
        Posted();
        EXPECT_TRUE(ok) << "the timer did not tick " << n << " times";
        return ok;
    }

private:
    static LRESULT CALLBACK Hook(int code, WPARAM w, LPARAM l) {
        const MSG* m = reinterpret_cast<const MSG*>(l);
        if (code == HC_ACTION && w == PM_REMOVE && m->message == WM_TIMER && m->hwnd == s_hwnd && m->wParam == s_id)
            ++s_ticks;
        return CallNextHookEx(nullptr, code, w, l);
    }
    static HWND s_hwnd;
    static UINT_PTR s_id;
    static int s_ticks;
    HHOOK hook_ = nullptr;
};
HWND TimerTicks::s_hwnd = nullptr;
UINT_PTR TimerTicks::s_id = 0;
int TimerTicks::s_ticks = 0;

// Whether the window's timer runs, found without stopping it for good: a
// timer that runs is killed and set again at once (its period starts anew).
bool TimerRuns(HWND hwnd, UINT_PTR id, UINT period) {
    if (!::KillTimer(hwnd, id)) return false;
    ::SetTimer(hwnd, id, period, nullptr);
    return true;
}

// Waits until the window's timer has stopped: once it runs no more, or after
// the next tick it had when asked (which is when it decides), it must be gone.
bool TimerStops(HWND hwnd, UINT_PTR id, UINT period) {
    if (!TimerRuns(hwnd, id, period)) return true;
    TimerTicks ticks(hwnd, id);
    ticks.WaitHandled(1);
    return !::KillTimer(hwnd, id);
}

// --- the registry ---------------------------------------------------------------

typedef std::map<std::wstring, std::vector<BYTE>> RegistryImage;

void ReadTree(HKEY root, const std::wstring& path, RegistryImage& image) {
    HKEY key;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    image[path + L"\\"] = {};
    for (DWORD i = 0;; ++i) {
        WCHAR name[256];
        DWORD nameLen = 256, type = 0, size = 0;
        if (RegEnumValueW(key, i, name, &nameLen, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
        std::vector<BYTE> data(size + 1);
        nameLen = 256;
        RegEnumValueW(key, i, name, &nameLen, nullptr, &type, data.data(), &size);
        data.resize(size);
        data.push_back(static_cast<BYTE>(type));
        image[path + L"\\" + name] = data;
    }
    for (DWORD i = 0;; ++i) {
        WCHAR name[256];
        DWORD nameLen = 256;
        if (RegEnumKeyExW(key, i, name, &nameLen, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        ReadTree(root, path + L"\\" + name, image);
    }
    RegCloseKey(key);
}

// The settings as stored (where the store keeps them now) and the program's
// own place for them.
RegistryImage SettingsRegistry() {
    RegistryImage image;
    ReadTree(GetSettingsRegistryRoot(), GetSettingsRegistryPath(), image);
    ReadTree(HKEY_LOCAL_MACHINE, L"Software\\Tevra", image);
    return image;
}

// --- pictures -----------------------------------------------------------------------

// A model's page picture as 32-bit pixels.
struct Picture {
    int width = 0, height = 0;
    std::vector<COLORREF> px;
    COLORREF at(int x, int y) const { return px[static_cast<size_t>(y) * width + x]; }
};

Picture LoadPagePicture(const wchar_t* model, const wchar_t* file) {
    Picture p;
    CBitmap bmp;
    SIZE size = {};
    LoadPictureFile((StageDir() + L"skins\\" + model + L"\\" + file).c_str(), bmp, size);
    if (size.cx <= 0) return p;
    qxtest::DibCanvas canvas(size.cx, size.cy);
    HDC mem = CreateCompatibleDC(canvas.dc());
    HGDIOBJ old = SelectObject(mem, static_cast<HBITMAP>(bmp.GetSafeHandle()));
    BitBlt(canvas.dc(), 0, 0, size.cx, size.cy, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    p.width = size.cx;
    p.height = size.cy;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) p.px.push_back(canvas.pixel(x, y));
    return p;
}

// The window's client area as the screen shows it.
std::unique_ptr<qxtest::DibCanvas> CaptureClient(HWND h) {
    RECT rc;
    GetClientRect(h, &rc);
    POINT origin = {0, 0};
    ClientToScreen(h, &origin);
    auto canvas = std::make_unique<qxtest::DibCanvas>(rc.right, rc.bottom);
    HDC screen = GetDC(nullptr);
    BitBlt(canvas->dc(), 0, 0, rc.right, rc.bottom, screen, origin.x, origin.y, SRCCOPY);
    ReleaseDC(nullptr, screen);
    return canvas;
}

BOOL CALLBACK AnyChildUpdate(HWND h, LPARAM p) {
    if (GetUpdateRect(h, nullptr, FALSE)) *reinterpret_cast<bool*>(p) = true;
    return TRUE;
}

// The client area once the window and its children have painted and the
// pixels have reached the screen (two looks in a row agree).
std::unique_ptr<qxtest::DibCanvas> SettledCapture(HWND h) {
    EXPECT_TRUE(qxtest::PumpUntil(
        [&] {
            bool any = GetUpdateRect(h, nullptr, FALSE) != FALSE;
            EnumChildWindows(h, AnyChildUpdate, reinterpret_cast<LPARAM>(&any));
            return !any;
        },
        qxtest::kPatienceMs))
        << "the window paints";
    auto shot = CaptureClient(h);
    const DWORD start = GetTickCount();
    for (;;) {
        qxtest::Pump(20);
        auto again = CaptureClient(h);
        bool same = true;
        for (int y = 0; same && y < shot->height(); ++y)
            for (int x = 0; same && x < shot->width(); ++x) same = shot->pixel(x, y) == again->pixel(x, y);
        if (same) return again;
        shot = std::move(again);
        if (GetTickCount() - start > qxtest::kPatienceMs) {
            ADD_FAILURE() << "the window's pixels do not settle";
            return shot;
        }
    }
}

// Pixels of r on the canvas that differ from the picture.
int Differences(const qxtest::DibCanvas& canvas, const Picture& picture, const RECT& r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (canvas.pixel(x, y) != picture.at(x, y)) ++n;
    return n;
}

std::string Describe(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// The warning's message box as a timer finds it: its caption and text, then
// its OK button pressed.
CString g_warningText, g_warningCaption;
bool g_warningSeen = false;

void CALLBACK AnswerWarning(HWND, UINT, UINT_PTR, DWORD) {
    HWND box = qxtest::FindOwnWindow(QX_PAGE_WARNING_CAPTION);
    if (box == nullptr || !::IsWindowVisible(box) || g_warningSeen) return;
    g_warningSeen = true;
    WCHAR buf[512] = {};
    ::GetWindowTextW(box, buf, 512);
    g_warningCaption = buf;
    for (HWND child = ::GetWindow(box, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        WCHAR cls[32] = {};
        ::GetClassNameW(child, cls, 32);
        if (lstrcmpiW(cls, L"Static") == 0) {
            ::GetWindowTextW(child, buf, 512);
            if (buf[0]) g_warningText = buf;
        }
    }
    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
}

// --- the stand-ins around the pages ------------------------------------------------

// What the pages ask of the program, recorded; the function menu and the
// warning can be the real ones.
class CTestHost final : public CPageHost {
public:
    struct MenuOpen {
        CWnd* page;
        BOOL keyboard;
    };
    std::vector<MenuOpen> menus;
    int closedFunctionMenus = 0, closedDeviceMenus = 0, filtersSent = 0;
    std::vector<CString> warnings;
    bool realMenu = false, realWarning = false, realFilters = false;
    std::function<bool(uint8_t&, uint8_t&, uint8_t&)> combo;
    std::function<bool(const CString&, CString&)> program;
    std::function<bool(int, int&)> macro;

    void OpenFunctionMenu(CWnd* pPage, BOOL bKeyboard) override {
        menus.push_back({pPage, bKeyboard});
        if (realMenu) ::OpenFunctionMenu(pPage, bKeyboard, StageDir().c_str());
    }
    void CloseFunctionMenu() override {
        ++closedFunctionMenus;
        CPageHost::CloseFunctionMenu();
    }
    void CloseDeviceMenu() override { ++closedDeviceMenus; }
    bool RunKeyCombo(CWnd*, uint8_t& m, uint8_t& k1, uint8_t& k2) override { return combo && combo(m, k1, k2); }
    bool RunProgramChoice(CWnd*, const CString& current, CString& chosen) override {
        return program && program(current, chosen);
    }
    bool RunMacroEditor(CWnd*, int current, int& chosen) override { return macro && macro(current, chosen); }
    void ShowWarning(CWnd* pPage, const CString& text) override {
        warnings.push_back(text);
        if (realWarning) CPageHost::ShowWarning(pPage, text);
    }
    void SendFilters() override {
        ++filtersSent;
        if (realFilters) CPageHost::SendFilters();
    }
};

#define WM_TEST_RUN (WM_APP + 40)

// The main window's stand-in: a borderless window with the main window's
// background picture, in front; it runs what the test posts it.
class CMainStandIn : public CWnd {
public:
    std::function<void()> posted;
    CBitmap background;

    BOOL Open() {
        background.Attach(LoadBitmapW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDB_MAIN_NORMAL)));
        if (!CreateEx(0, AfxRegisterWndClass(0, LoadCursorW(nullptr, IDC_ARROW), nullptr), L"pages main",
                      WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 60, 60, 721, 441, nullptr, nullptr))
            return FALSE;
        BringToFront();
        return TRUE;
    }
    void BringToFront() {
        ::SetForegroundWindow(m_hWnd);
        ::SetActiveWindow(m_hWnd);
        qxtest::PumpUntil([&] { return ::GetForegroundWindow() == m_hWnd; }, qxtest::kPatienceMs);
    }

protected:
    afx_msg void OnPaint() {
        CPaintDC dc(this);
        HDC mem = CreateCompatibleDC(dc.GetSafeHdc());
        HGDIOBJ old = SelectObject(mem, static_cast<HBITMAP>(background.GetSafeHandle()));
        BitBlt(dc.GetSafeHdc(), 0, 0, 721, 441, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
    }
    afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
    afx_msg LRESULT OnRun(WPARAM, LPARAM) {
        if (posted) posted();
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CMainStandIn, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_MESSAGE(WM_TEST_RUN, &CMainStandIn::OnRun)
END_MESSAGE_MAP()

// One page of one model, with what the tests expect of it.
struct PageCase {
    const wchar_t* model;
    PageKind kind;
    std::vector<const wchar_t*> captions;
};

const std::vector<PageCase>& SamplePages() {
    static const std::vector<PageCase> cases = {
        {L"Tevra M3", PageKind::Mouse,
         {L"Left click", L"Right click", L"Middle click", L"Scroll up", L"Scroll down", L"Scroll left",
          L"Scroll right"}},
        {L"Tevra K20", PageKind::Keyboard,
         {L"Play/Pause", L"Stop", L"Previous track", L"Next track", L"Mute", L"Volume up", L"Volume down",
          L"Media player", L"E-mail", L"Calculator", L"Explorer", L"Search", L"Home page", L"Back", L"Forward",
          L"Stop loading", L"Refresh", L"Favorites", L"Zoom in", L"Zoom out"}},
        {L"Tevra MK12", PageKind::Mouse,
         {L"Left click", L"Right click", L"Middle click", L"Back", L"Forward", L"Scroll up", L"Scroll down"}},
        {L"Tevra MK12", PageKind::Keyboard,
         {L"Play/Pause", L"Stop", L"Previous track", L"Next track", L"Mute", L"Volume up", L"Volume down",
          L"E-mail", L"Calculator", L"Home page", L"Search", L"Favorites"}},
    };
    return cases;
}

std::string Name(const PageCase& c) {
    return qxtest::Narrow(c.model) + (c.kind == PageKind::Mouse ? " mouse page" : " keyboard page");
}

const wchar_t* PictureName(PageKind kind, const wchar_t* look) {
    static std::wstring s;
    s = std::wstring(kind == PageKind::Mouse ? L"Mouse_" : L"Keyboard_") + look + L".bmp";
    return s.c_str();
}

// A page of either kind behind one interface for the tables.
class PageUnderTest {
public:
    virtual ~PageUnderTest() = default;
    virtual CDialog& Wnd() = 0;
    virtual int Count() = 0;
    virtual int& Selected() = 0;
    virtual CButton& Caption(int i) = 0;
    virtual CString CaptionText(int i) = 0;
    virtual CString TooltipText(int i) = 0;
    virtual COLORREF CaptionHover(int i) = 0;
    virtual CGDIBitmapBtn& Mark(int i) = 0;
    virtual RECT CaptionRect(int i) = 0;
    virtual RECT MarkRect(int i) = 0;
    virtual void ShowButtonData(tagTEVRA24G_DATA_* p) = 0;
    virtual void RestoreDefaults() = 0;
    virtual void ReloadSkinBitmaps(CBitmap* n, CBitmap* h, CBitmap* p, RECT rc) = 0;
    virtual void ApplySkinLayout() = 0;
    virtual void UpdateHover() = 0;
    virtual BOOL PreTranslate(MSG* m) = 0;
};

CString ToolText(CWnd& button, CToolTipCtrl& tip) {
    // The tooltip window is made when the pointer first comes to the button.
    MSG move = {button.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2), 0, {0, 0}};
    button.PreTranslateMessage(&move);
    if (tip.m_hWnd == nullptr) return L"<no tooltip>";
    WCHAR buf[300] = {};
    TOOLINFOW ti = {};
    ti.cbSize = sizeof ti;
    ti.hwnd = button.m_hWnd;
    ti.uId = 1;
    ti.lpszText = buf;
    ::SendMessageW(tip.m_hWnd, TTM_GETTEXTW, 300, reinterpret_cast<LPARAM>(&ti));
    return CString(buf);
}

template <class Page>
class PageOf final : public PageUnderTest {
public:
    explicit PageOf(Page* p) : page(p) {}
    ~PageOf() override {
        if (page->GetSafeHwnd()) page->DestroyWindow();
        delete page;
    }
    CDialog& Wnd() override { return *page; }
    int Count() override { return page->ItemCountRef(); }
    int& Selected() override { return page->m_nSelected; }
    CButton& Caption(int i) override { return page->CaptionBox(i); }
    CString CaptionText(int i) override { return page->CaptionBox(i).m_strCaption; }
    CString TooltipText(int i) override { return ToolText(page->CaptionBox(i), page->CaptionBox(i).m_ToolTip); }
    COLORREF CaptionHover(int i) override { return page->CaptionBox(i).m_crHover; }
    CGDIBitmapBtn& Mark(int i) override { return page->m_Marks[i]; }
    RECT CaptionRect(int i) override { return page->CaptionRects()[i]; }
    RECT MarkRect(int i) override { return page->m_MarkRects[i]; }
    void ShowButtonData(tagTEVRA24G_DATA_* p) override { page->ShowButtonData(p); }
    void RestoreDefaults() override { page->RestoreDefaults(); }
    void ReloadSkinBitmaps(CBitmap* n, CBitmap* h, CBitmap* p, RECT rc) override {
        page->ReloadSkinBitmaps(n, h, p, rc);
    }
    void ApplySkinLayout() override { page->ApplySkinLayout(); }
    void UpdateHover() override { page->UpdateHover(); }
    BOOL PreTranslate(MSG* m) override { return page->PreTranslateMessage(m); }

    Page* page;
};

class PagesWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        CoInitialize(nullptr);
        wcscpy(theApp.m_szModuleDir, StageDir().c_str());
        g_DeviceUiArray.RemoveAll();
        LoadDeviceListFromFolder(StageDir().c_str());
        LoadLanguageTexts((StageDir() + L"language.xml").c_str());
        popfoldtest::Bind(qxtest::BesideProgram(QX_POPFOLD_DLL));
    }
    static void TearDownTestSuite() {
        popfoldtest::Unbind();
        g_DeviceUiArray.RemoveAll();
        CoUninitialize();
    }

    void SetUp() override {
        QX_REQUIRE_DISPLAY();
        ASSERT_EQ(3, g_DeviceUiArray.GetSize()) << "the three sample models are staged";
        ASSERT_NE(g_pfnCreatePopfold, nullptr) << "Popfold.dll beside the test";
        ZeroRecord(g_MacroData);
        if (main_ == nullptr) {
            main_ = new CMainStandIn;  // one main window for the whole run
            ASSERT_TRUE(main_->Open());
        }
        main_->posted = nullptr;
        main_->BringToFront();
        MoveTo(POINT{5, 5});
    }
    void TearDown() override {
        if (g_pfnDestroyPopfold) g_pfnDestroyPopfold();
        page_.reset();
        qxtest::Pump(20);
    }

    static const tagTEVRA24G_UI_INFORMATION& Model(const wchar_t* name) {
        for (INT_PTR i = 0; i < g_DeviceUiArray.GetSize(); ++i)
            if (wcscmp(g_DeviceUiArray[i].Name, name) == 0) return g_DeviceUiArray[i];
        ADD_FAILURE() << "no model " << qxtest::Narrow(name);
        static tagTEVRA24G_UI_INFORMATION none = {};
        return none;
    }
    static tagTEVRA24G_DATA_ Defaults(const tagTEVRA24G_UI_INFORMATION& layout) {
        tagTEVRA24G_DATA_ d;
        ZeroRecord(d);
        BuildDefaultsFromLayout(layout, &d);
        return d;
    }
    // Makes a model current as the main window does: its settings applied
    // and copied into the working copy, its layout current.
    static void MakeCurrent(const tagTEVRA24G_UI_INFORMATION& layout) {
        g_CurDeviceData = Defaults(layout);
        g_EditDeviceData = g_CurDeviceData;
        g_CurUiInfo = layout;
    }

    // Creates the page of the current model in the main window's place.
    PageUnderTest& Open(PageKind kind) {
        page_.reset();
        if (kind == PageKind::Mouse) {
            auto* p = new CDlgMouse(main_);
            p->SetHost(&host_);
            page_ = std::make_unique<PageOf<CDlgMouse>>(p);
            EXPECT_TRUE(p->Create(IDD_DLG_MOUSE, main_));
        } else {
            auto* p = new CDlgKeyBoard(main_);
            p->SetHost(&host_);
            page_ = std::make_unique<PageOf<CDlgKeyBoard>>(p);
            EXPECT_TRUE(p->Create(IDD_DLG_KEYBOARD, main_));
        }
        CDialog& w = page_->Wnd();
        w.SetWindowPos(nullptr, 48, 118, 621, 220, SWP_NOZORDER | SWP_NOACTIVATE);
        w.ShowWindow(SW_SHOW);
        w.UpdateWindow();
        Posted();
        return *page_;
    }
    PageUnderTest& OpenModel(const wchar_t* model, PageKind kind) {
        MakeCurrent(Model(model));
        return Open(kind);
    }
    // Sends a choice as Popfold posts it and lets the page handle it.
    void Choose(WPARAM w, LPARAM l) {
        page_->Wnd().PostMessage(WM_MENUITEM_CHOSEN, w, l);
        Posted();
    }
    // The main window's model switch: the new model's settings and layout,
    // its pictures, the layout applied and its settings shown.
    void SwitchTo(const wchar_t* model, PageKind kind) {
        MakeCurrent(Model(model));
        CBitmap n, h, p;
        SIZE size = {};
        std::wstring folder = StageDir() + L"skins\\" + model + L"\\";
        LoadPictureFile((folder + PictureName(kind, L"Normal")).c_str(), n, size);
        LoadPictureFile((folder + PictureName(kind, L"Over")).c_str(), h, size);
        LoadPictureFile((folder + PictureName(kind, L"Down")).c_str(), p, size);
        RECT rc = {0, 0, size.cx, size.cy};
        page_->ReloadSkinBitmaps(&n, &h, &p, rc);
        page_->ApplySkinLayout();
        page_->ShowButtonData(&g_CurDeviceData);
        Posted();
    }
    void ExpectCaptions(const PageCase& c) {
        ASSERT_EQ(static_cast<int>(c.captions.size()), page_->Count());
        for (int i = 0; i < page_->Count(); ++i)
            EXPECT_EQ(CString(c.captions[static_cast<size_t>(i)]), page_->CaptionText(i)) << "item " << i;
    }
    // Where the page's client point lies on the screen.
    POINT OnScreen(int x, int y) {
        POINT p = {x, y};
        ::ClientToScreen(page_->Wnd().m_hWnd, &p);
        return p;
    }

    static CMainStandIn* main_;
    CTestHost host_;
    std::unique_ptr<PageUnderTest> page_;
};

CMainStandIn* PagesWindowTest::main_ = nullptr;

}  // namespace

TEST_F(PagesWindowTest, EachSamplePageShowsItsCaptionBoxesAndMarksAtTheLayoutsRectangles) {
    for (const PageCase& c : SamplePages()) {
        SCOPED_TRACE(Name(c));
        PageUnderTest& page = OpenModel(c.model, c.kind);
        ExpectCaptions(c);
        const tagTEVRA24G_UI_INFORMATION& layout = Model(c.model);
        const tagBUTTON_UI_INFO* items = pagemodel::LayoutItems(layout, c.kind);
        const RECT* marks = pagemodel::LayoutMarks(layout, c.kind);
        for (int i = 0; i < page.Count(); ++i) {
            SCOPED_TRACE("item " + std::to_string(i));
            for (CWnd* w : {static_cast<CWnd*>(&page.Caption(i)), static_cast<CWnd*>(&page.Mark(i))}) {
                ASSERT_NE(nullptr, w->GetSafeHwnd());
                EXPECT_TRUE(w->IsWindowVisible());
                EXPECT_EQ(page.Wnd().m_hWnd, ::GetParent(w->m_hWnd));
                EXPECT_EQ(0, ::GetDlgCtrlID(w->m_hWnd));
                EXPECT_EQ(static_cast<DWORD>(WS_CHILD | WS_VISIBLE | BS_OWNERDRAW),
                          w->GetStyle() & (WS_CHILD | WS_VISIBLE | BS_OWNERDRAW | WS_TABSTOP | WS_BORDER));
            }
            RECT rc;
            ::GetWindowRect(page.Caption(i).m_hWnd, &rc);
            ::MapWindowPoints(nullptr, page.Wnd().m_hWnd, reinterpret_cast<POINT*>(&rc), 2);
            EXPECT_TRUE(EqualRect(&rc, &items[i].Pos)) << Describe(rc);
            ::GetWindowRect(page.Mark(i).m_hWnd, &rc);
            ::MapWindowPoints(nullptr, page.Wnd().m_hWnd, reinterpret_cast<POINT*>(&rc), 2);
            EXPECT_TRUE(EqualRect(&rc, &marks[i])) << Describe(rc);
            // The tooltip: empty for short captions, the caption for long ones,
            // on the caption box's own class (the keyboard's five-picture one).
            CString caption = page.CaptionText(i);
            EXPECT_EQ(caption.GetLength() > 6 ? caption : CString(), page.TooltipText(i));
            EXPECT_EQ(c.kind == PageKind::Mouse ? 0xFFFFFFu : 0xBEAA96u, page.CaptionHover(i));
        }
        if (page.Count() < pagemodel::Capacity(c.kind)) {
            EXPECT_EQ(nullptr, page.Caption(page.Count()).GetSafeHwnd()) << "no box past the count";
        }
    }
}

TEST_F(PagesWindowTest, MarksLightUpExactlyAtTheLayoutsRectanglesWhileThePointerIsOverTheirCaption) {
    for (const PageCase& c : SamplePages()) {
        SCOPED_TRACE(Name(c));
        PageUnderTest& page = OpenModel(c.model, c.kind);
        Picture normal = LoadPagePicture(c.model, PictureName(c.kind, L"Normal"));
        Picture pressed = LoadPagePicture(c.model, PictureName(c.kind, L"Down"));
        ASSERT_EQ(621, normal.width);
        ASSERT_EQ(621, pressed.width);
        auto shot = SettledCapture(page.Wnd().m_hWnd);
        // Outside the caption boxes the page is its normal picture, marks included.
        RECT all = {0, 0, 621, 220};
        int differ = Differences(*shot, normal, all);
        int inCaptions = 0;
        for (int i = 0; i < page.Count(); ++i) {
            RECT r = page.CaptionRect(i);
            inCaptions += Differences(*shot, normal, r);
        }
        EXPECT_EQ(differ, inCaptions) << "only captions differ from the normal picture";
        EXPECT_GT(inCaptions, 0) << "the captions are written";

        for (int i : {0, page.Count() - 1}) {
            SCOPED_TRACE("item " + std::to_string(i));
            RECT box = page.CaptionRect(i);
            MoveTo(OnScreen(box.left + 3, (box.top + box.bottom) / 2));
            page.UpdateHover();
            ASSERT_TRUE(page.Mark(i).m_bHighlight);
            shot = SettledCapture(page.Wnd().m_hWnd);
            RECT mark = page.MarkRect(i);
            EXPECT_EQ(0, Differences(*shot, pressed, mark)) << "the lit mark is the pressed picture";
            EXPECT_GT(Differences(*shot, normal, mark), 0);
            for (int j = 0; j < page.Count(); ++j) {
                if (j == i) continue;
                RECT other = page.MarkRect(j);
                EXPECT_FALSE(page.Mark(j).m_bHighlight);
                EXPECT_EQ(0, Differences(*shot, normal, other)) << "mark " << j << " stays unlit";
            }
        }
        // Away from every caption box the marks go out.
        MoveTo(POINT{5, 5});
        page.UpdateHover();
        shot = SettledCapture(page.Wnd().m_hWnd);
        for (int j = 0; j < page.Count(); ++j) {
            EXPECT_FALSE(page.Mark(j).m_bHighlight);
            RECT other = page.MarkRect(j);
            EXPECT_EQ(0, Differences(*shot, normal, other)) << "mark " << j;
        }
    }
}

TEST_F(PagesWindowTest, TheHoverTimerLightsTheMarkOnlyWhileTheMainWindowIsInFront) {
    PageUnderTest& page = OpenModel(L"Tevra M3", PageKind::Mouse);
    RECT box = page.CaptionRect(2);
    MoveTo(OnScreen(box.left + 3, box.top + 3));
    EXPECT_TRUE(qxtest::PumpUntil([&] { return page.Mark(2).m_bHighlight != FALSE; }, qxtest::kPatienceMs));
    MoveTo(POINT{5, 5});
    EXPECT_TRUE(qxtest::PumpUntil([&] { return page.Mark(2).m_bHighlight == FALSE; }, qxtest::kPatienceMs));
    // Another window in front: the pointer over the box lights nothing.
    CWnd other;
    ASSERT_TRUE(other.CreateEx(0, AfxRegisterWndClass(0), L"pages other", WS_POPUP | WS_VISIBLE, 900, 700, 50, 50,
                               nullptr, nullptr));
    ::SetForegroundWindow(other.m_hWnd);
    ASSERT_TRUE(qxtest::PumpUntil([&] { return ::GetForegroundWindow() == other.m_hWnd; }, qxtest::kPatienceMs));
    {
        // The pointer over the box starts the timer; two of its ticks
        // handled since, the mark would be lit by now.
        TimerTicks ticks(page.Wnd().m_hWnd, CDlgMouse::kHoverTimer);
        MoveTo(OnScreen(box.left + 3, box.top + 3));
        ticks.WaitHandled(2);
    }
    EXPECT_FALSE(page.Mark(2).m_bHighlight);
    other.DestroyWindow();
    main_->BringToFront();
}

// Nothing to watch, no wake-ups: the hover timer stops once the pointer is
// away and every mark is out, and the pointer coming back over a caption
// box starts it again. Hidden, the page lights nothing.
TEST_F(PagesWindowTest, TheHoverTimerStopsWhileThereIsNothingToWatch) {
    PageUnderTest& page = OpenModel(L"Tevra M3", PageKind::Mouse);
    HWND h = page.Wnd().m_hWnd;
    RECT box = page.CaptionRect(2);
    MoveTo(POINT{5, 5});
    EXPECT_TRUE(TimerStops(h, CDlgMouse::kHoverTimer, QX_PAGE_HOVER_MS)) << "the timer still runs with the pointer away";
    MoveTo(OnScreen(box.left + 3, box.top + 3));
    EXPECT_TRUE(qxtest::PumpUntil([&] { return page.Mark(2).m_bHighlight != FALSE; }, qxtest::kPatienceMs));
    // Hidden with the mark lit: the mark goes out and the timer stops.
    page.Wnd().ShowWindow(SW_HIDE);
    EXPECT_TRUE(qxtest::PumpUntil([&] { return page.Mark(2).m_bHighlight == FALSE; }, qxtest::kPatienceMs));
    EXPECT_TRUE(TimerStops(h, CDlgMouse::kHoverTimer, QX_PAGE_HOVER_MS)) << "the timer still runs on a hidden page";
    page.Wnd().ShowWindow(SW_SHOW);
    MoveTo(POINT{5, 5});
    MoveTo(OnScreen(box.left + 4, box.top + 4));
    EXPECT_TRUE(qxtest::PumpUntil([&] { return page.Mark(2).m_bHighlight != FALSE; }, qxtest::kPatienceMs));
    MoveTo(POINT{5, 5});
}

TEST_F(PagesWindowTest, AClickOnACaptionBoxOpensTheMenuOfItsPageAndNothingElseDoes) {
    for (const PageCase& c : SamplePages()) {
        SCOPED_TRACE(Name(c));
        PageUnderTest& page = OpenModel(c.model, c.kind);
        for (int i : {0, page.Count() / 2, page.Count() - 1}) {
            SCOPED_TRACE("item " + std::to_string(i));
            host_.menus.clear();
            int closedBefore = host_.closedDeviceMenus;
            ClickAt(CentreOnScreen(page.Caption(i).m_hWnd));
            ASSERT_EQ(1u, host_.menus.size());
            EXPECT_EQ(&page.Wnd(), host_.menus[0].page);
            EXPECT_EQ(c.kind == PageKind::Keyboard ? TRUE : FALSE, host_.menus[0].keyboard);
            EXPECT_EQ(i, page.Selected());
            EXPECT_GT(host_.closedDeviceMenus, closedBefore) << "the device menu is closed first";
        }
        // A mark and the background close the menus and open none.
        host_.menus.clear();
        int closed = host_.closedFunctionMenus;
        ClickAt(CentreOnScreen(page.Mark(0).m_hWnd));
        RECT box = page.CaptionRect(0);
        ClickAt(OnScreen(box.left - 12 > 0 ? box.left - 12 : 2, 2));
        EXPECT_TRUE(host_.menus.empty());
        EXPECT_GE(host_.closedFunctionMenus, closed + 2);
    }
}

TEST_F(PagesWindowTest, AChoiceOfEachKindGoesIntoTheWorkingCopyAndTheRegistryStaysUntouched) {
    qxtest::RegSandbox sandbox;
    SetSettingsRegistryBase(sandbox.root(), sandbox.path().c_str());
    for (INT_PTR m = 0; m < g_DeviceUiArray.GetSize(); ++m)
        ASSERT_TRUE(WriteButtonSetting(g_DeviceUiArray[m].Name, Defaults(g_DeviceUiArray[m])));
    const RegistryImage stored = SettingsRegistry();
    // One macro in the library.
    g_MacroData.MacroCount = 1;
    wcscpy(g_MacroData.Macros[0].Name, L"Greeting");
    host_.combo = [](uint8_t& m, uint8_t& k1, uint8_t& k2) {
        m = MOD_BIT_CTRL;
        k1 = 'C';
        k2 = 0;
        return true;
    };
    host_.program = [](const CString&, CString& chosen) {
        chosen = L"C:\\Tools\\notes.exe";
        return true;
    };
    host_.macro = [](int, int& chosen) {
        chosen = 0;
        return true;
    };
    struct ChoiceCase {
        const char* what;
        WPARAM w;
        LPARAM l;
        BUTTON_FUNCTION function;
        const wchar_t* caption;
    };
    const ChoiceCase choices[] = {
        {"plain function", FUNC_FLIP_3D, FUNC_FLIP_3D, FUNC_FLIP_3D, L"Flip 3D"},
        {"group item", FUNC_PASTE, FUNC_GROUP_BASIC, FUNC_PASTE, L"Paste"},
        {"key combination", FUNC_KEY_COMBO, FUNC_KEY_COMBO, FUNC_KEY_COMBO, L"Ctrl+C"},
        {"macro", FUNC_MACRO, FUNC_MACRO, FUNC_MACRO, L"Greeting"},
        {"program", FUNC_RUN_PROGRAM, FUNC_RUN_PROGRAM, FUNC_RUN_PROGRAM, L"notes.exe"},
        {"button off", FUNC_DISABLED, FUNC_DISABLED, FUNC_DISABLED, L"Disabled"},
    };
    for (const PageCase& c : SamplePages()) {
        PageUnderTest& page = OpenModel(c.model, c.kind);
        const tagTEVRA24G_DATA_ applied = g_CurDeviceData;
        int item = 1;
        for (const ChoiceCase& ch : choices) {
            SCOPED_TRACE(Name(c) + ": " + ch.what);
            ClickAt(CentreOnScreen(page.Caption(item).m_hWnd));
            ASSERT_EQ(item, page.Selected());
            int closed = host_.closedFunctionMenus;
            Choose(ch.w, ch.l);
            EXPECT_GT(host_.closedFunctionMenus, closed) << "the menu is closed on the choice";
            const tagBUTTONSETTING& r = pagemodel::Records(g_EditDeviceData, c.kind)[item];
            EXPECT_EQ(ch.function, r.Function);
            EXPECT_EQ(CString(ch.caption), page.CaptionText(item));
            EXPECT_EQ(-1, page.Selected()) << "the choice is applied";
            EXPECT_EQ(0, memcmp(&applied, &g_CurDeviceData, sizeof applied)) << "the applied settings stay";
            item = item % (page.Count() - 1) + 1;
        }
        // The main window's Cancel shows the applied settings again.
        page.Wnd().PostMessage(WM_REFRESH_BUTTONS, 0, 0);
        Posted();
        ExpectCaptions(c);
    }
    EXPECT_EQ(0, host_.filtersSent);
    EXPECT_TRUE(stored == SettingsRegistry()) << "nothing is written before Apply";
    SetSettingsRegistryBase(nullptr, nullptr);
}

TEST_F(PagesWindowTest, AProgramPathTooLongOrAMacroNotInTheLibraryKeepsTheButtonsFunction) {
    g_MacroData.MacroCount = 2;
    wcscpy(g_MacroData.Macros[0].Name, L"One");
    wcscpy(g_MacroData.Macros[1].Name, L"Two");
    host_.program = [](const CString&, CString& chosen) {
        chosen = L"C:\\" + CString(L'd', 291) + L"\\a.exe";  // 300 characters
        return true;
    };
    host_.macro = [](int, int& chosen) {
        chosen = 2;  // past the two macros
        return true;
    };
    for (PageKind kind : {PageKind::Mouse, PageKind::Keyboard}) {
        PageUnderTest& page = OpenModel(L"Tevra MK12", kind);
        const tagTEVRA24G_DATA_ before = g_EditDeviceData;
        CString caption = page.CaptionText(3);
        for (BUTTON_FUNCTION code : {FUNC_RUN_PROGRAM, FUNC_MACRO}) {
            SCOPED_TRACE(int(code));
            ClickAt(CentreOnScreen(page.Caption(3).m_hWnd));
            Choose(code, code);
            EXPECT_EQ(0, memcmp(&before, &g_EditDeviceData, sizeof before));
            EXPECT_EQ(caption, page.CaptionText(3));
        }
    }
}

TEST_F(PagesWindowTest, AModelSwitchWhileADialogIsOpenDropsTheDialogsResult) {
    PageUnderTest& page = OpenModel(L"Tevra K20", PageKind::Keyboard);
    bool switched = false;
    // While the combination dialog runs, the tray menu switches the model: the
    // main window's message loop runs the switch.
    host_.combo = [&](uint8_t& m, uint8_t& k1, uint8_t& k2) {
        main_->posted = [&] {
            SwitchTo(L"Tevra MK12", PageKind::Keyboard);
            switched = true;
        };
        main_->PostMessage(WM_TEST_RUN, 0, 0);
        qxtest::PumpUntil([&] { return switched; }, qxtest::kPatienceMs);
        m = MOD_BIT_ALT;
        k1 = VK_TAB;
        k2 = 0;
        return true;
    };
    ClickAt(CentreOnScreen(page.Caption(15).m_hWnd));
    ASSERT_EQ(15, page.Selected());
    Choose(FUNC_KEY_COMBO, FUNC_KEY_COMBO);
    ASSERT_TRUE(switched);
    tagTEVRA24G_DATA_ expected = Defaults(Model(L"Tevra MK12"));
    EXPECT_EQ(0, memcmp(&expected, &g_EditDeviceData, sizeof expected)) << "nothing of the old dialog is written";
    EXPECT_EQ(0, memcmp(&expected, &g_CurDeviceData, sizeof expected));
    EXPECT_EQ(12, page.Count());
    ExpectCaptions(SamplePages()[3]);
    // Keys 12 to 19 of the old model are hidden with their marks.
    for (int i = 12; i < 20; ++i) {
        EXPECT_FALSE(page.Caption(i).IsWindowVisible()) << "key " << i;
        EXPECT_FALSE(page.Mark(i).IsWindowVisible()) << "mark " << i;
    }

    // The same on the mouse page with the program dialog.
    PageUnderTest& mouse = OpenModel(L"Tevra M3", PageKind::Mouse);
    switched = false;
    host_.program = [&](const CString&, CString& chosen) {
        main_->posted = [&] {
            SwitchTo(L"Tevra MK12", PageKind::Mouse);
            switched = true;
        };
        main_->PostMessage(WM_TEST_RUN, 0, 0);
        qxtest::PumpUntil([&] { return switched; }, qxtest::kPatienceMs);
        chosen = L"C:\\x.exe";
        return true;
    };
    ClickAt(CentreOnScreen(mouse.Caption(3).m_hWnd));
    Choose(FUNC_RUN_PROGRAM, FUNC_RUN_PROGRAM);
    ASSERT_TRUE(switched);
    EXPECT_EQ(0, memcmp(&expected, &g_EditDeviceData, sizeof expected));
    ExpectCaptions(SamplePages()[2]);
}

TEST_F(PagesWindowTest, TakingTheLastLeftClickShowsTheWarningAndKeepsIt) {
    PageUnderTest& page = OpenModel(L"Tevra M3", PageKind::Mouse);
    host_.realWarning = true;
    // The warning is a modal message box: read it and press its OK button.
    g_warningText.Empty();
    g_warningCaption.Empty();
    g_warningSeen = false;
    UINT_PTR timer = ::SetTimer(nullptr, 0, 100, &AnswerWarning);
    ClickAt(CentreOnScreen(page.Caption(0).m_hWnd));
    Choose(FUNC_COPY, FUNC_GROUP_BASIC);
    qxtest::PumpUntil([] { return g_warningSeen; }, qxtest::kPatienceMs);
    Posted();
    ::KillTimer(nullptr, timer);
    ASSERT_TRUE(g_warningSeen) << "a message box came up";
    EXPECT_EQ(CString(L"Warning"), g_warningCaption);
    EXPECT_EQ(g_LanguageTexts.Get(L"tc_msg1"), g_warningText);
    ASSERT_EQ(1u, host_.warnings.size());
    EXPECT_EQ(FUNC_LEFT_CLICK, g_EditDeviceData.MouseButtons[0].Function);
    EXPECT_EQ(CString(L"Left click"), page.CaptionText(0));
    EXPECT_EQ(0, page.Selected()) << "a refusal keeps the selection";
    // Choosing the left click again is taken.
    Choose(FUNC_LEFT_CLICK, FUNC_GROUP_MOUSE);
    EXPECT_EQ(1u, host_.warnings.size());
    EXPECT_EQ(-1, page.Selected());
}

TEST_F(PagesWindowTest, ResettingRecordsOfTheAppliedSettingsSendsTheFiltersAgain) {
    CFakeDriver fake;
    SetDriverPort(&fake);
    g_hEventSemaphore = CreateSemaphoreW(nullptr, 0, QX_EVENT_SEMAPHORE_MAX, nullptr);
    ASSERT_TRUE(OpenDriverLink());
    host_.realFilters = true;

    // Applied settings whose right button has a function without any text:
    // the driver swallows the button and nothing would carry it out.
    const tagTEVRA24G_UI_INFORMATION& m3 = Model(L"Tevra M3");
    MakeCurrent(m3);
    g_CurDeviceData.MouseButtons[1].Function = FUNC_DELETE;
    g_EditDeviceData = g_CurDeviceData;
    ASSERT_TRUE(UpdateDriverFiltersFor(DEVICE_TYPE_MOUSE, 0));
    EXPECT_NE(0u, fake.MsFilter() & MouseFilterBitForType(FUNC_RIGHT_CLICK));
    fake.ClearRequests();

    PageUnderTest& page = Open(PageKind::Mouse);  // shows the applied settings
    EXPECT_EQ(FUNC_RIGHT_CLICK, g_CurDeviceData.MouseButtons[1].Function);
    EXPECT_EQ(CString(L"Right click"), page.CaptionText(1));
    EXPECT_EQ(1, host_.filtersSent);
    EXPECT_EQ(0u, fake.MsFilter() & MouseFilterBitForType(FUNC_RIGHT_CLICK)) << "the button is let through again";
    EXPECT_GE(fake.CountOf(IOCTL_SET_MSFILTER), 1u);

    // A reset in the working copy leaves the driver alone.
    fake.ClearRequests();
    g_EditDeviceData.MouseButtons[2].Function = FUNC_DELETE;
    page.ShowButtonData(&g_EditDeviceData);
    EXPECT_EQ(FUNC_MIDDLE_CLICK, g_EditDeviceData.MouseButtons[2].Function);
    EXPECT_EQ(1, host_.filtersSent);
    EXPECT_EQ(0u, fake.Requests().size());
    // Records with texts send nothing either.
    page.ShowButtonData(&g_CurDeviceData);
    EXPECT_EQ(1, host_.filtersSent);

    CloseDriverLink();
    CloseHandle(g_hEventSemaphore);
    g_hEventSemaphore = nullptr;
    SetDriverPort(nullptr);
}

TEST_F(PagesWindowTest, RestoringTheDefaultsShowsThemAndKeepsTheKeyCount) {
    for (const PageCase& c : SamplePages()) {
        SCOPED_TRACE(Name(c));
        const tagTEVRA24G_UI_INFORMATION& layout = Model(c.model);
        PageUnderTest& page = OpenModel(c.model, c.kind);
        // Some edits, then the main window's restore: it clears the applied
        // record and sets the model's id and type before the page restores.
        host_.combo = [](uint8_t& m, uint8_t& k1, uint8_t& k2) {
            m = MOD_BIT_WIN;
            k1 = 'E';
            k2 = 0;
            return true;
        };
        page.Selected() = 2;
        Choose(FUNC_KEY_COMBO, FUNC_KEY_COMBO);
        ASSERT_EQ(CString(L"Win+E"), page.CaptionText(2));
        ZeroRecord(g_CurDeviceData);
        g_CurDeviceData.DeviceId = layout.DeviceId;
        g_CurDeviceData.DeviceType = static_cast<uint8_t>(layout.DeviceType);
        page.RestoreDefaults();
        ExpectCaptions(c);
        EXPECT_EQ(0, memcmp(&g_CurDeviceData, &g_EditDeviceData, sizeof g_CurDeviceData));
        uint32_t count = c.kind == PageKind::Mouse ? g_CurDeviceData.MouseButtonCount : g_CurDeviceData.KeyCount;
        EXPECT_EQ(c.captions.size(), count);
    }
}

TEST_F(PagesWindowTest, AModelSwitchHidesShowsAndCreatesKeysThatLookAlike) {
    // From 12 keys to 20: keys 12 to 19 are created by the switch.
    PageUnderTest& page = OpenModel(L"Tevra MK12", PageKind::Keyboard);
    EXPECT_EQ(nullptr, page.Caption(15).GetSafeHwnd());
    SwitchTo(L"Tevra K20", PageKind::Keyboard);
    ExpectCaptions(SamplePages()[1]);
    Picture normal = LoadPagePicture(L"Tevra K20", L"Keyboard_Normal.bmp");
    auto shot = SettledCapture(page.Wnd().m_hWnd);
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE("key " + std::to_string(i));
        EXPECT_TRUE(page.Caption(i).IsWindowVisible());
        EXPECT_EQ(0xBEAA96u, page.CaptionHover(i)) << "created keys have the page's colours";
        RECT mark = page.MarkRect(i);
        EXPECT_EQ(0, Differences(*shot, normal, mark)) << "marks show the new picture";
    }
    // Back to 12: 12 to 19 hidden; and to 20 again: shown at their places.
    SwitchTo(L"Tevra MK12", PageKind::Keyboard);
    for (int i = 12; i < 20; ++i) EXPECT_FALSE(page.Caption(i).IsWindowVisible());
    SwitchTo(L"Tevra K20", PageKind::Keyboard);
    for (int i = 0; i < 20; ++i) {
        RECT rc;
        ::GetWindowRect(page.Caption(i).m_hWnd, &rc);
        ::MapWindowPoints(nullptr, page.Wnd().m_hWnd, reinterpret_cast<POINT*>(&rc), 2);
        EXPECT_TRUE(EqualRect(&rc, &Model(L"Tevra K20").Keys[i].Pos)) << "key " << i;
        EXPECT_TRUE(page.Caption(i).IsWindowVisible());
    }
}

TEST_F(PagesWindowTest, LayoutsWithMoreItemsThanAPageHolds) {
    // Sixteen mouse items at creation: fifteen boxes, nothing written past them.
    tagTEVRA24G_UI_INFORMATION wide = Model(L"Tevra M3");
    wide.MouseButtonCount = 16;
    for (int i = 0; i < MAX_MOUSE_BUTTONS; ++i) {
        wide.MouseButtons[i].ButtonType = i == 0 ? FUNC_LEFT_CLICK : FUNC_COPY;
        wide.MouseButtons[i].Pos = RECT{304, 2 + 14 * i, 560, 14 + 14 * i};
        wide.MouseMarkPos[i] = RECT{10 + 6 * i, 200, 14 + 6 * i, 204};
    }
    MakeCurrent(wide);
    PageUnderTest& mouse = Open(PageKind::Mouse);
    EXPECT_EQ(15, mouse.Count());
    for (int i = 0; i < 15; ++i) EXPECT_NE(nullptr, mouse.Caption(i).GetSafeHwnd());
    EXPECT_EQ(CString(L"Copy"), mouse.CaptionText(14));

    // Twenty-one keys on a switch: the page stays as it was.
    PageUnderTest& keys = OpenModel(L"Tevra MK12", PageKind::Keyboard);
    tagTEVRA24G_UI_INFORMATION many = Model(L"Tevra K20");
    many.KeyCount = 21;
    g_CurUiInfo = many;
    keys.ApplySkinLayout();
    EXPECT_EQ(12, keys.Count());
    EXPECT_EQ(nullptr, keys.Caption(12).GetSafeHwnd());
    RECT first = keys.CaptionRect(0);
    EXPECT_TRUE(EqualRect(&first, &Model(L"Tevra MK12").Keys[0].Pos));
    // No keys at all: the same.
    many.KeyCount = 0;
    g_CurUiInfo = many;
    keys.ApplySkinLayout();
    EXPECT_EQ(12, keys.Count());
}

TEST_F(PagesWindowTest, KeysThatWouldCloseOrApplyAreSwallowed) {
    for (PageKind kind : {PageKind::Mouse, PageKind::Keyboard}) {
        PageUnderTest& page = OpenModel(L"Tevra MK12", kind);
        for (UINT message : {WM_KEYDOWN, WM_KEYUP}) {
            for (WPARAM vk : {VK_ESCAPE, VK_SPACE, VK_RETURN, VK_F1}) {
                MSG m = {page.Wnd().m_hWnd, message, vk, 0, 0, {0, 0}};
                EXPECT_TRUE(page.PreTranslate(&m)) << vk;
            }
            // Every other key goes to the dialog's own handling.
            MSG letter = {page.Wnd().m_hWnd, message, 'A', 0, 0, {0, 0}};
            MSG same = letter;
            EXPECT_EQ(page.Wnd().CDialog::PreTranslateMessage(&same), page.PreTranslate(&letter));
        }
        EXPECT_TRUE(page.Wnd().IsWindowVisible()) << "Escape and Enter neither close nor hide the page";
        // WM_HELP does nothing and the background is never erased.
        EXPECT_EQ(TRUE, page.Wnd().SendMessage(WM_HELP, 0, 0));
        EXPECT_EQ(TRUE, page.Wnd().SendMessage(WM_ERASEBKGND, 0, 0));
    }
}

// The program's host runs the real follow-up dialogs modally over the page:
// each dialog appears (found by its window text among this process's
// windows), and closing it gives "cancelled" with the results untouched.
namespace {
const wchar_t* g_closeTitle = nullptr;
bool g_closeFound = false;
void CALLBACK CloseWhenFound(HWND, UINT, UINT_PTR, DWORD) {
    if (g_closeFound || g_closeTitle == nullptr) return;
    HWND h = qxtest::FindOwnWindow(g_closeTitle);
    if (h == nullptr || !IsWindowVisible(h)) return;
    g_closeFound = true;
    PostMessageW(h, WM_CLOSE, 0, 0);
}
}  // namespace

TEST_F(PagesWindowTest, TheProgramsHostRunsTheRealChoiceDialogs) {
    OpenModel(L"Tevra MK12", PageKind::Mouse);
    CPageHost& host = DefaultPageHost();
    CWnd* page = &page_->Wnd();
    struct Case {
        const wchar_t* title;
        std::function<bool()> run;
    };
    uint8_t mods = 0x55, k1 = 0x66, k2 = 0x77;
    CString chosenPath = L"unchanged";
    int chosenMacro = 42;
    const Case cases[] = {
        {L"CDlgCombo", [&] { return host.RunKeyCombo(page, mods, k1, k2); }},
        {L"CDlgAutoStart", [&] { return host.RunProgramChoice(page, CString(L"C:\\a.exe"), chosenPath); }},
        {L"CDlgMacro", [&] { return host.RunMacroEditor(page, 0, chosenMacro); }},
    };
    for (const Case& c : cases) {
        g_closeTitle = c.title;
        g_closeFound = false;
        UINT_PTR timer = SetTimer(nullptr, 0, 25, &CloseWhenFound);
        const bool ok = c.run();
        KillTimer(nullptr, timer);
        EXPECT_TRUE(g_closeFound) << "no window " << qxtest::Narrow(c.title);
        EXPECT_FALSE(ok) << qxtest::Narrow(c.title);
        EXPECT_EQ(qxtest::FindOwnWindow(c.title), nullptr) << qxtest::Narrow(c.title) << " left open";
    }
    g_closeTitle = nullptr;
    EXPECT_EQ(mods, 0x55);
    EXPECT_EQ(k1, 0x66);
    EXPECT_EQ(k2, 0x77);
    EXPECT_EQ(chosenPath, CString(L"unchanged"));
    EXPECT_EQ(chosenMacro, 42);
}

TEST_F(PagesWindowTest, Screenshots) {
    host_.realMenu = true;
    for (const PageCase& c : SamplePages()) {
        SCOPED_TRACE(Name(c));
        PageUnderTest& page = OpenModel(c.model, c.kind);
        std::wstring model = c.model;
        for (auto& ch : model)
            if (ch == L' ') ch = L'_';
        std::wstring base = L"page_" + model + (c.kind == PageKind::Mouse ? L"_mouse" : L"_keyboard");
        RECT win;
        main_->GetWindowRect(&win);
        qxtest::Pump(100);
        HBITMAP shot = popfold_test::CaptureScreen(win);
        EXPECT_TRUE(popfold_test::SavePng(shot, ScreenshotPath(base + L"_normal")));
        DeleteObject(shot);

        // The pointer on the second item's caption box: the box and its mark light up.
        POINT at = CentreOnScreen(page.Caption(1).m_hWnd);
        MoveTo(POINT{at.x - 1, at.y});
        MoveTo(at);
        page.UpdateHover();
        qxtest::Pump(150);
        shot = popfold_test::CaptureScreen(win);
        EXPECT_TRUE(popfold_test::SavePng(shot, ScreenshotPath(base + L"_hover")));
        DeleteObject(shot);

        // A click opens the function menu at the pointer.
        ClickAt(at);
        qxtest::Pump(200);
        RECT all = win;
        std::vector<HWND> menus = popfold_test::ShownMenus();
        EXPECT_EQ(1u, menus.size()) << "the menu is open";
        for (HWND h : menus) {
            RECT r;
            ::GetWindowRect(h, &r);
            UnionRect(&all, &all, &r);
        }
        shot = popfold_test::CaptureScreen(all);
        EXPECT_TRUE(popfold_test::SavePng(shot, ScreenshotPath(base + L"_menu")));
        DeleteObject(shot);
        g_pfnDestroyPopfold();
        MoveTo(POINT{5, 5});
    }
}
