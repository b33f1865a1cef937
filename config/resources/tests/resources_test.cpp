// The program's resources and the shared skin pictures: every picture is
// there in its size and format and loads the way the windows load it, the
// three looks of each skinned window differ only where its buttons are, and
// every dialog template is what the windows are built from.
#include <windows.h>

#include <gtest/gtest.h>
#include <qxtest/qxtest.h>
#include <resource.h>

#include "picture_io.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#ifndef QX_TEST_STAGE_DIR
#error QX_TEST_STAGE_DIR names the stage folder
#endif

namespace {

using namespace pictures;

// ---------------------------------------------------------------------------
class ResourcesTest : public ::testing::Test {
protected:
    // One GDI+ session serves the whole suite: it starts before the first test and shuts down
    // after the last.
    static void SetUpTestSuite() { gdiplus_ = new GdiplusSession; }
    static void TearDownTestSuite() {
        delete gdiplus_;
        gdiplus_ = nullptr;
    }
    // Every test needs GDI+, so a failed startup stops each one.
    void SetUp() override { ASSERT_TRUE(gdiplus_->ok()); }
    static GdiplusSession* gdiplus_;
};
GdiplusSession* ResourcesTest::gdiplus_ = nullptr;

// How a picture resource is stored: PNG under the QX_PNG_RESOURCE_TYPE type, or a 24-bit bitmap
// under RT_BITMAP.
enum Kind { PNG, BMP24 };
// One picture resource: its id, its storage and its size in pixels.
struct PictureCase {
    UINT id;
    Kind kind;
    int width, height;
};

// Every picture resource: its type, format and size.
const PictureCase kPictures[] = {
    {IDB_MAIN_DOWN, BMP24, 721, 441},      {IDB_MAIN_NORMAL, BMP24, 721, 441},
    {IDB_MAIN_OVER, BMP24, 721, 441},      {IDB_LOGO, PNG, 110, 24},
    {IDB_RESTORE_NORMAL, PNG, 351, 141},   {IDB_RESTORE_HOVER, PNG, 351, 141},
    {IDB_RESTORE_PRESSED, PNG, 351, 141},  {IDB_AUTOSTART_NORMAL, PNG, 351, 141},
    {IDB_AUTOSTART_HOVER, PNG, 351, 141},  {IDB_AUTOSTART_PRESSED, PNG, 351, 141},
    {IDB_COMBO_NORMAL, PNG, 268, 141},     {IDB_COMBO_HOVER, PNG, 268, 141},
    {IDB_COMBO_PRESSED, PNG, 268, 141},    {IDB_MACRO_NORMAL, PNG, 450, 300},
    {IDB_MACRO_HOVER, PNG, 450, 300},      {IDB_MACRO_PRESSED, PNG, 450, 300},
    {IDB_TRAY_ABOUT, BMP24, 16, 16},       {IDB_TRAY_CONFIG, BMP24, 16, 16},
    {IDB_TRAY_DEVICE, BMP24, 16, 16},      {IDB_TRAY_EXIT, BMP24, 16, 16},
    {IDB_TRAY_BANNER, BMP24, 120, 25},     {IDB_TRAY_HELP, BMP24, 16, 16},
    {IDB_TRAY_CURRENT, BMP24, 21, 20},     {IDB_TRAY_WEBSITE, BMP24, 16, 16},
};

// PNGs are checked twice, once by the size in their IHDR header and once by the size GDI+ decodes.
// Bitmaps are checked by their header and by the size LoadBitmapW gives.
TEST_F(ResourcesTest, EveryPictureLoadsInItsSizeAndFormat) {
    for (const PictureCase& c : kPictures) {
        SCOPED_TRACE(c.id);
        if (c.kind == PNG) {
            std::string bytes = ResourceBytes(c.id, QX_PNG_RESOURCE_TYPE);
            ASSERT_TRUE(IsPng(bytes));
            // The IHDR width and height are big-endian values at offsets 16 and 20.
            EXPECT_EQ(uint32_t(c.width), BigEndian(bytes, 16));
            EXPECT_EQ(uint32_t(c.height), BigEndian(bytes, 20));
            Pixels p;
            ASSERT_TRUE(DecodeWithGdiplus(bytes, &p));
            EXPECT_EQ(c.width, p.width);
            EXPECT_EQ(c.height, p.height);
        } else {
            // An RT_BITMAP resource starts at the BITMAPINFOHEADER, with no file header before it.
            std::string bytes = ResourceBytes(c.id, RT_BITMAP);
            ASSERT_GE(bytes.size(), sizeof(BITMAPINFOHEADER));
            BITMAPINFOHEADER bih;
            memcpy(&bih, bytes.data(), sizeof bih);
            EXPECT_EQ(c.width, bih.biWidth);
            // A negative height only means rows top down, so only its size is compared.
            EXPECT_EQ(c.height, std::abs(bih.biHeight));
            EXPECT_EQ(24, bih.biBitCount);
            EXPECT_EQ(DWORD(BI_RGB), bih.biCompression);
            // As the tray menu loads them, and as the main window does.
            HBITMAP h = LoadBitmapW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(c.id));
            ASSERT_NE(nullptr, h);
            BITMAP bm = {};
            GetObjectW(h, sizeof bm, &bm);
            EXPECT_EQ(c.width, bm.bmWidth);
            EXPECT_EQ(c.height, bm.bmHeight);
            DeleteObject(h);
        }
    }
}

// The icon group must list sizes 16, 24, 32, 48 and 256 in that order, all 32 bits deep, each
// backed by its icon resource. The system must also load exact 16, 32 and 48 pixel icons from it.
TEST_F(ResourcesTest, ProgramIconHoldsEverySize) {
#pragma pack(push, 2)
    // One 14-byte entry of the icon group. Packing to 2 keeps the DWORD directly after the two
    // WORDs, as stored.
    struct GroupEntry {
        BYTE width, height, colours, reserved;
        WORD planes, bits;
        DWORD bytes;
        WORD id;
    };
#pragma pack(pop)
    std::string group = ResourceBytes(IDR_MAINFRAME, RT_GROUP_ICON);
    ASSERT_GE(group.size(), 6u);
    WORD count = 0;
    // The group header is three WORDs: reserved, type, and the entry count at offset 4.
    memcpy(&count, group.data() + 4, 2);
    // The group must be exactly the header plus its entries. Example: five entries need 6 + 5 * 14
    // = 76 bytes.
    ASSERT_EQ(group.size(), 6u + count * sizeof(GroupEntry));
    std::vector<int> sizes;
    for (WORD i = 0; i < count; ++i) {
        GroupEntry e;
        memcpy(&e, group.data() + 6 + i * sizeof e, sizeof e);
        // A width byte of 0 stands for 256.
        sizes.push_back(e.width ? e.width : 256);
        EXPECT_EQ(32, e.bits);
        // The entry's id names the RT_ICON resource that holds that image.
        EXPECT_FALSE(ResourceBytes(e.id, RT_ICON).empty());
    }
    EXPECT_EQ((std::vector<int>{16, 24, 32, 48, 256}), sizes);
    for (int s : {16, 32, 48}) {
        SCOPED_TRACE(s);
        HICON icon = static_cast<HICON>(
            LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON, s, s, 0));
        ASSERT_NE(nullptr, icon);
        ICONINFO info = {};
        // GetIconInfo hands back colour and mask bitmaps that the caller deletes, as done below
        // along with the icon.
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP bm = {};
        GetObjectW(info.hbmColor, sizeof bm, &bm);
        EXPECT_EQ(s, bm.bmWidth);
        EXPECT_EQ(s, bm.bmHeight);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }
}

// ---------------------------------------------------------------------------
// The three looks of each skinned window. A button shows the rectangle of
// these pictures that it covers, so hover and pressed differ from normal in
// every button rectangle and nowhere else; labels never change.
struct LooksCase {
    const char* window;
    UINT normal, hover, pressed;
    Kind kind;
    // Rectangles in picture pixels, half-open, where the hover and pressed pictures may change.
    std::vector<RECT> buttons;
    // Rectangles whose pixels must stay unchanged in both other looks.
    std::vector<RECT> labels;
};

// Each window's three pictures with its button rectangles. Only the macro editor lists labels.
const LooksCase kLooks[] = {
    {"main window", IDB_MAIN_NORMAL, IDB_MAIN_OVER, IDB_MAIN_DOWN, BMP24,
     {{593, 32, 617, 54}, {625, 32, 647, 54}, {565, 32, 588, 54}, {532, 32, 558, 54}, {65, 344, 201, 373},
      {414, 346, 475, 369}, {493, 346, 556, 369}, {581, 346, 639, 369}},
     {}},
    {"message box", IDB_RESTORE_NORMAL, IDB_RESTORE_HOVER, IDB_RESTORE_PRESSED, PNG,
     {{188, 100, 250, 130}, {266, 100, 322, 130}, {320, 5, 340, 22}},
     {}},
    {"program choice", IDB_AUTOSTART_NORMAL, IDB_AUTOSTART_HOVER, IDB_AUTOSTART_PRESSED, PNG,
     {{188, 100, 250, 130}, {266, 100, 322, 130}, {320, 5, 340, 22}, {224, 63, 325, 88}},
     {}},
    {"key combination", IDB_COMBO_NORMAL, IDB_COMBO_HOVER, IDB_COMBO_PRESSED, PNG,
     {{118, 103, 190, 131}, {191, 103, 263, 131}, {237, 5, 258, 22}},
     {}},
    {"macro editor", IDB_MACRO_NORMAL, IDB_MACRO_HOVER, IDB_MACRO_PRESSED, PNG,
     {{283, 270, 343, 296}, {363, 270, 421, 296}, {415, 0, 441, 26}, {17, 232, 72, 252}, {73, 232, 127, 252},
      {291, 220, 431, 246}, {292, 47, 304, 59}, {292, 69, 304, 81}, {292, 89, 359, 110}, {322, 150, 353, 203},
      {374, 150, 405, 203}, {354, 150, 373, 203}},
     {{308, 47, 362, 61}, {308, 69, 437, 84}}},
};

// BMP24 looks are read as a bitmap resource; the others are decoded from PNG bytes with GDI+.
bool LoadLook(UINT id, Kind kind, Pixels* p) {
    if (kind == BMP24) return LoadBitmapResource(id, p);
    return DecodeWithGdiplus(ResourceBytes(id, QX_PNG_RESOURCE_TYPE), p);
}

// Half-open, as in the model skins test.
bool Inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// For each window, both the hover and the pressed picture are compared with the normal one.
TEST_F(ResourcesTest, LooksDifferOnlyInsideTheButtons) {
    for (const LooksCase& c : kLooks) {
        SCOPED_TRACE(c.window);
        Pixels normal;
        ASSERT_TRUE(LoadLook(c.normal, c.kind, &normal));
        for (UINT other : {c.hover, c.pressed}) {
            SCOPED_TRACE(other);
            Pixels look;
            ASSERT_TRUE(LoadLook(other, c.kind, &look));
            ASSERT_EQ(normal.width, look.width);
            ASSERT_EQ(normal.height, look.height);
            std::vector<int> changed(c.buttons.size(), 0);
            int outside = 0, onLabels = 0;
            for (int y = 0; y < normal.height; ++y) {
                for (int x = 0; x < normal.width; ++x) {
                    // Identical pixels are skipped; a changed pixel counts for every button that
                    // contains it.
                    if (normal.at(x, y) == look.at(x, y)) continue;
                    bool in = false;
                    for (size_t i = 0; i < c.buttons.size(); ++i) {
                        if (Inside(c.buttons[i], x, y)) {
                            ++changed[i];
                            in = true;
                        }
                    }
                    // A changed label pixel is counted here whether or not it also lies inside a
                    // button.
                    for (const RECT& l : c.labels) onLabels += Inside(l, x, y);
                    // Only three stray pixels are reported, but outside still counts them all.
                    if (!in && outside++ < 3) ADD_FAILURE() << "pixel (" << x << ", " << y << ") changes";
                }
            }
            EXPECT_EQ(0, outside) << "pixels that change outside every button";
            EXPECT_EQ(0, onLabels) << "pixels that change on the labels";
            for (size_t i = 0; i < c.buttons.size(); ++i) {
                const RECT& r = c.buttons[i];
                // A clearly visible change: at least a tenth of the button.
                const int area = (r.right - r.left) * (r.bottom - r.top);
                // Example: button (188, 100, 250, 130) is 62 by 30, or 1860 pixels, so at least
                // 186 of them must change.
                EXPECT_GE(changed[i] * 10, area) << "button (" << r.left << ", " << r.top << ", " << r.right << ", "
                                                 << r.bottom << ") hardly changes";
            }
        }
    }
}

// Hover and pressed of one button differ from each other as well.
TEST_F(ResourcesTest, HoverAndPressedLooksAreApart) {
    for (const LooksCase& c : kLooks) {
        SCOPED_TRACE(c.window);
        Pixels hover, pressed;
        ASSERT_TRUE(LoadLook(c.hover, c.kind, &hover));
        ASSERT_TRUE(LoadLook(c.pressed, c.kind, &pressed));
        // At least one pixel in each button must differ between the hover and pressed pictures.
        for (const RECT& r : c.buttons) {
            int differ = 0;
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x) differ += hover.at(x, y) != pressed.at(x, y);
            EXPECT_GT(differ, 0) << r.left << ", " << r.top;
        }
    }
}

// ---------------------------------------------------------------------------
// Dialog templates.
#pragma pack(push, 1)
struct DlgTemplateEx {
    // dlgVer 1 with signature 0xFFFF marks the extended template form. With packing 1 the fixed
    // header is 26 bytes, and the menu field starts right after it.
    WORD dlgVer, signature;
    DWORD helpID, exStyle, style;
    WORD cDlgItems;
    short x, y, cx, cy;
};
#pragma pack(pop)

// One expected control: its id, class, style, and position and size in dialog units.
struct ControlSpec {
    int id;
    WORD atom;  // predefined class: 0x80 button, 0x81 edit, 0x82 static, 0x85 combo box
    DWORD style;
    short x, y, cx, cy;
};

// One expected template: its style bits, extended style, size and controls in order.
struct TemplateCase {
    UINT id;
    DWORD style, exStyle;
    short cx, cy;
    std::vector<ControlSpec> controls;
};

// Only the picker and the macro editor have controls. The two pages are child windows, and the
// rest are top-level.
const TemplateCase kTemplates[] = {
    {IDD_TEVRA24G_CONFIG_DIALOG, 0x90080048, WS_EX_APPWINDOW, 320, 200, {}},
    {IDD_SELECT_DEV,
     0x80C800C8,
     0,
     227,
     47,
     {{IDC_DEVICE_COMBO, 0x85, WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST, 9, 20, 150, 30},
      {IDC_SELECT_OK, 0x80, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 167, 20, 50, 14},
      {IDC_STATIC, 0x82, WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT, 11, 7, 147, 8}}},
    {IDD_DLG_MOUSE, WS_CHILD | DS_SETFONT | DS_FIXEDSYS, 0, 414, 135, {}},
    {IDD_DLG_KEYBOARD, WS_CHILD | DS_SETFONT | DS_FIXEDSYS, 0, 414, 135, {}},
    {IDD_BMP_POPFOLD, 0x80080048, 0, 133, 237, {}},
    {IDD_DLG_RESTORE, 0x80080048, 0, 184, 202, {}},
    {IDD_DLG_COMBO, 0x80080048, 0, 316, 180, {}},
    {IDD_DLG_AUTOSTART, 0x80080048, 0, 316, 180, {}},
    {IDD_DLG_MACRO,
     0x80080048,
     0,
     229,
     180,
     {{IDC_MACRO_REPEAT, 0x81, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ES_NUMBER, 243, 26,
       34, 11},
      {IDC_MACRO_DELAY, 0x81, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ES_NUMBER, 243, 55,
       33, 12}}},
};

// Walks a DLGTEMPLATEEX: the header, the menu, class and title, the font,
// then the items.
class TemplateReader {
public:
    explicit TemplateReader(const std::string& b) : b_(b) {}
    // The fixed header sits at the start of the bytes; the caller checks that there are enough of
    // them.
    const DlgTemplateEx& header() const { return *reinterpret_cast<const DlgTemplateEx*>(b_.data()); }
    // Reads at the cursor and moves it on, taking the stored bytes in the machine's little-endian
    // order.
    WORD word() {
        WORD w = 0;
        memcpy(&w, b_.data() + at_, 2);
        at_ += 2;
        return w;
    }
    DWORD dword() {
        DWORD d = 0;
        memcpy(&d, b_.data() + at_, 4);
        at_ += 4;
        return d;
    }
    // A name or ordinal: returns the ordinal, or 0 and the text.
    WORD sz_or_ord(std::wstring* text) {
        // 0xFFFF means an ordinal follows. Example: FFFF 0080 returns 0x80, the button class.
        // Otherwise, characters are collected up to the 0 word.
        WORD w = word();
        if (w == 0xFFFF) return word();
        while (w) {
            if (text) *text += wchar_t(w);
            w = word();
        }
        return 0;
    }
    // Rounds the cursor up to a multiple of n. Example: 30 with n = 4 becomes 32.
    void align(size_t n) { at_ = (at_ + n - 1) / n * n; }
    void skip(size_t n) { at_ += n; }
    size_t at() const { return at_; }
    void seek(size_t n) { at_ = n; }

private:
    // Holds only a reference, so the bytes must outlive the reader.
    const std::string& b_;
    size_t at_ = 0;
};

// Reads each dialog template from the resources and checks its header, its menu, class, title and
// font, then every control in order.
TEST_F(ResourcesTest, DialogTemplatesAreAsTheWindowsNeedThem) {
    for (const TemplateCase& c : kTemplates) {
        SCOPED_TRACE(c.id);
        std::string bytes = ResourceBytes(c.id, RT_DIALOG);
        ASSERT_GE(bytes.size(), sizeof(DlgTemplateEx));
        TemplateReader r(bytes);
        const DlgTemplateEx& h = r.header();
        ASSERT_EQ(1, h.dlgVer);
        ASSERT_EQ(0xFFFF, h.signature);
        EXPECT_EQ(c.style, h.style) << std::hex << h.style;
        EXPECT_EQ(c.exStyle, h.exStyle) << std::hex << h.exStyle;
        EXPECT_EQ(c.cx, h.cx);
        EXPECT_EQ(c.cy, h.cy);
        ASSERT_EQ(c.controls.size(), size_t(h.cDlgItems));
        // The menu field starts right after the 26-byte fixed header.
        r.seek(sizeof(DlgTemplateEx));
        std::wstring menu, cls, title, face;
        r.sz_or_ord(&menu);
        r.sz_or_ord(&cls);
        r.sz_or_ord(&title);
        EXPECT_TRUE(menu.empty());
        EXPECT_TRUE(cls.empty());
        // Only the picker has a title; the other templates have an empty one.
        EXPECT_EQ(c.id == IDD_SELECT_DEV ? std::wstring(L"Dialog") : std::wstring(), title);
        // The font fields that follow exist only when DS_SETFONT is set.
        ASSERT_TRUE(h.style & DS_SETFONT);
        EXPECT_EQ(8, r.word());  // points
        r.word();                // weight
        r.skip(1);               // italic
        BYTE charset = 0;
        charset = BYTE(bytes[r.at()]);
        r.skip(1);
        // 1 is DEFAULT_CHARSET.
        EXPECT_EQ(1, charset);
        r.sz_or_ord(&face);
        EXPECT_EQ(std::wstring(L"MS Shell Dlg"), face);
        for (const ControlSpec& s : c.controls) {
            SCOPED_TRACE(s.id);
            // Each item begins on a DWORD boundary after the previous one.
            r.align(4);
            r.dword();  // help id
            DWORD ex = r.dword();
            DWORD style = r.dword();
            short xywh[4];
            for (short& v : xywh) v = short(r.word());
            // The extended item's id is a DWORD, read signed so that IDC_STATIC compares as -1.
            int id = int(int32_t(r.dword()));
            std::wstring text;
            WORD atom = r.sz_or_ord(nullptr);
            r.sz_or_ord(&text);
            // The creation-data count comes first, and that many bytes follow; they are skipped
            // here.
            WORD extra = r.word();
            r.skip(extra);
            EXPECT_EQ(s.id, id);
            EXPECT_EQ(s.atom, atom);
            EXPECT_EQ(s.style, style) << std::hex << style;
            // Any extended style other than these two fails.
            EXPECT_EQ(0u, ex & ~DWORD(WS_EX_CLIENTEDGE | WS_EX_NOPARENTNOTIFY));
            EXPECT_EQ(s.x, xywh[0]);
            EXPECT_EQ(s.y, xywh[1]);
            EXPECT_EQ(s.cx, xywh[2]);
            EXPECT_EQ(s.cy, xywh[3]);
            if (s.id == IDC_SELECT_OK) {
                EXPECT_EQ(std::wstring(L"OK"), text);
            }
            if (s.id == IDC_STATIC) {
                EXPECT_EQ(std::wstring(L"Static"), text);
            }
        }
    }
}

// Returns TRUE only for WM_INITDIALOG, which lets the system set the focus; every other message
// gets default handling.
INT_PTR CALLBACK QuietDialogProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

// Every template makes a window with its controls (the pages as children of
// a window, as they are of the main window).
TEST_F(ResourcesTest, EveryTemplateMakesItsWindow) {
    // A plain popup window stands in for the main window as the pages' parent.
    HWND parent = CreateWindowExW(0, L"STATIC", L"pages", WS_POPUP, 0, 0, 700, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, parent);
    for (const TemplateCase& c : kTemplates) {
        SCOPED_TRACE(c.id);
        // Pages are children and need the parent; the other templates are created top-level.
        const bool child = (c.style & WS_CHILD) != 0;
        HWND dlg = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(c.id), child ? parent : nullptr,
                                      QuietDialogProc, 0);
        ASSERT_NE(nullptr, dlg) << GetLastError();
        EXPECT_EQ(child, (GetWindowLongW(dlg, GWL_STYLE) & WS_CHILD) != 0);
        EXPECT_FALSE(child && IsWindowVisible(dlg)) << "the pages are created hidden";
        for (const ControlSpec& s : c.controls) {
            // IDC_STATIC is not a unique id, so it is not looked up.
            if (s.id == IDC_STATIC) continue;
            EXPECT_NE(nullptr, GetDlgItem(dlg, s.id)) << s.id;
        }
        // The skinned windows have no caption and no border; the picker has both.
        const LONG style = GetWindowLongW(dlg, GWL_STYLE);
        // WS_CAPTION combines the border and dialog-frame bits, so both must be set to count as a
        // caption.
        EXPECT_EQ(c.id == IDD_SELECT_DEV, (style & WS_CAPTION) == WS_CAPTION);
        DestroyWindow(dlg);
    }
    DestroyWindow(parent);
}

// ---------------------------------------------------------------------------
// The shared skin pictures in the skins folder beside the program.
enum FileKind { FILE_PNG, FILE_BMP24 };
// One shared skin file. With alpha set, it must have some clear and some opaque pixels; otherwise
// every pixel must be opaque.
struct SkinCase {
    const wchar_t* name;
    FileKind kind;
    int width, height;
    bool alpha;  // PNG with transparency
};

const SkinCase kSkins[] = {
    {L"device_button_normal.png", FILE_PNG, 111, 28, false},
    {L"device_button_over.png", FILE_PNG, 111, 28, false},
    {L"device_button_down.png", FILE_PNG, 111, 28, false},
    {L"menu1_n.png", FILE_PNG, 120, 660, false},
    {L"menu1_o.png", FILE_PNG, 120, 660, false},
    {L"menu1_d.png", FILE_PNG, 120, 660, false},
    {L"MenuNor.BMP", FILE_BMP24, 160, 23, false},
    {L"MenuOver.BMP", FILE_BMP24, 160, 23, false},
    {L"MenuDown.BMP", FILE_BMP24, 160, 23, false},
    {L"MenuNorHaveSub.BMP", FILE_BMP24, 160, 23, false},
    {L"MenuOverHaveSub.BMP", FILE_BMP24, 160, 23, false},
    {L"MenuDownHaveSub.BMP", FILE_BMP24, 160, 23, false},
    {L"up_normal.png", FILE_PNG, 16, 16, true},
    {L"up_select.png", FILE_PNG, 16, 16, true},
    {L"down_normal.png", FILE_PNG, 16, 16, true},
    {L"down_select.png", FILE_PNG, 16, 16, true},
    {L"delay_normal.png", FILE_PNG, 16, 16, true},
    {L"delay_select.png", FILE_PNG, 16, 16, true},
};

// The files sit in skins under the stage folder.
std::wstring SkinPath(const std::wstring& name) { return std::wstring(QX_TEST_STAGE_DIR) + L"\\skins\\" + name; }

TEST_F(ResourcesTest, SkinPicturesAreThereInTheirSizes) {
    // OleLoadPicture below needs COM on this thread.
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    for (const SkinCase& c : kSkins) {
        SCOPED_TRACE(qxtest::Narrow(c.name));
        std::string bytes = qxtest::ReadFileBytes(SkinPath(c.name));
        ASSERT_FALSE(bytes.empty()) << "missing";
        Pixels gdip;
        // GDI+ decodes both formats, so every file gets this size check.
        ASSERT_TRUE(DecodeWithGdiplus(bytes, &gdip));
        EXPECT_EQ(c.width, gdip.width);
        EXPECT_EQ(c.height, gdip.height);
        if (c.kind == FILE_PNG) {
            ASSERT_TRUE(IsPng(bytes));
            EXPECT_EQ(uint32_t(c.width), BigEndian(bytes, 16));
            EXPECT_EQ(uint32_t(c.height), BigEndian(bytes, 20));
            int clear = 0, opaque = 0;
            for (uint32_t p : gdip.px) {
                clear += (p >> 24) == 0;
                opaque += (p >> 24) == 0xFF;
            }
            if (c.alpha) {
                EXPECT_GT(clear, 0) << "the icon shows the row behind it";
                EXPECT_GT(opaque, 0);
            } else {
                EXPECT_EQ(int(gdip.px.size()), opaque) << "opaque: the button erases nothing behind it";
            }
        } else {
            ASSERT_GE(bytes.size(), sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER));
            // A bitmap file starts with "BM", then the file header, then the info header.
            EXPECT_EQ(0, bytes.compare(0, 2, "BM"));
            BITMAPINFOHEADER bih;
            memcpy(&bih, bytes.data() + sizeof(BITMAPFILEHEADER), sizeof bih);
            EXPECT_EQ(c.width, bih.biWidth);
            EXPECT_EQ(c.height, std::abs(bih.biHeight));
            EXPECT_EQ(24, bih.biBitCount);
            Pixels ole;
            // The bitmaps are also read the way the skinned pages read them.
            ASSERT_TRUE(LoadWithOlePicture(bytes, &ole));
            EXPECT_EQ(c.width, ole.width);
            EXPECT_EQ(c.height, ole.height);
        }
    }
    CoUninitialize();
}

// Each set of state pictures shows its states apart.
TEST_F(ResourcesTest, SkinStatePicturesDiffer) {
    // The pictures within a set must differ pairwise. The last sets also keep the normal and
    // has-sub rows, and the three row icons, apart.
    const std::vector<std::vector<const wchar_t*>> sets = {
        {L"device_button_normal.png", L"device_button_over.png", L"device_button_down.png"},
        {L"menu1_n.png", L"menu1_o.png", L"menu1_d.png"},
        {L"MenuNor.BMP", L"MenuOver.BMP", L"MenuDown.BMP"},
        {L"MenuNorHaveSub.BMP", L"MenuOverHaveSub.BMP", L"MenuDownHaveSub.BMP"},
        {L"MenuNor.BMP", L"MenuNorHaveSub.BMP"},
        {L"up_normal.png", L"up_select.png"},
        {L"down_normal.png", L"down_select.png"},
        {L"delay_normal.png", L"delay_select.png"},
        {L"up_normal.png", L"down_normal.png", L"delay_normal.png"},
    };
    for (const auto& set : sets) {
        std::vector<Pixels> pics(set.size());
        for (size_t i = 0; i < set.size(); ++i)
            ASSERT_TRUE(DecodeWithGdiplus(qxtest::ReadFileBytes(SkinPath(set[i])), &pics[i]));
        // Comparing whole vectors also tells apart pictures of different sizes.
        for (size_t i = 0; i < set.size(); ++i)
            for (size_t j = i + 1; j < set.size(); ++j)
                EXPECT_NE(pics[i].px, pics[j].px) << qxtest::Narrow(set[i]) << " and " << qxtest::Narrow(set[j]);
    }
}

// The device menu cuts its rows 22 pixels apart: every row of a row picture
// is the same.
TEST_F(ResourcesTest, DeviceMenuRowsRepeatEvery22Pixels) {
    // Each menu1 picture holds 660 rows, which is 30 bands of 22.
    for (const wchar_t* name : {L"menu1_n.png", L"menu1_o.png", L"menu1_d.png"}) {
        SCOPED_TRACE(qxtest::Narrow(name));
        Pixels p;
        ASSERT_TRUE(DecodeWithGdiplus(qxtest::ReadFileBytes(SkinPath(name)), &p));
        ASSERT_EQ(660, p.height);
        // Each row must equal its row in the first band. Example: y = 45 is compared with y = 1.
        for (int y = 22; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) ASSERT_EQ(p.at(x, y % 22), p.at(x, y)) << x << ", " << y;
    }
}

}  // namespace
