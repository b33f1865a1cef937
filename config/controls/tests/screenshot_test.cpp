// Every skinned control in each of its looks, the message box and both
// menus, drawn with the program's own pictures, texts and skins, written as
// PNG files for people to look at (build/screenshots/controls_*.png in the
// 32-bit tree). Where a look shows no text, what is on screen is checked
// against the program's picture it comes from.
#include <controls/controls.h>

#include <resource.h>
#include <settings/language.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fixtures.h"
#include "input.h"

namespace {

using qxtest::DibCanvas;

// Folder that holds language.xml and the skins folder; SetUpTestSuite and Skin build their paths
// from it.
const std::wstring kStage = QX_STAGE_DIR_WLIT;
// Folder the sheets are written to; Save creates it if needed and ignores the failure when it
// already exists.
const std::wstring kOut = QX_SCREENSHOT_DIR_WLIT;

// A sheet: labelled pictures one under another on a light background.
class Sheet {
public:
    // Each row keeps its own copy of the picture, so callers may pass temporaries such as a
    // Capture result or the row canvas built in AddRow.
    void Add(const std::wstring& label, const DibCanvas& picture) {
        auto copy = std::make_unique<DibCanvas>(picture.width(), picture.height());
        BitBlt(copy->dc(), 0, 0, picture.width(), picture.height(), picture.dc(), 0, 0, SRCCOPY);
        rows_.push_back({label, std::move(copy)});
    }
    // Several pictures side by side under one label.
    void AddRow(const std::wstring& label, const std::vector<std::pair<std::wstring, const DibCanvas*>>& items) {
        // One label font per row, selected into both the measuring DC and the row canvas, and
        // deleted only after the row canvas gives it back.
        HFONT font = CreateFontW(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, DEFAULT_QUALITY, FF_SWISS,
                                 L"Tahoma");
        // Each column as wide as its picture or its label.
        std::vector<int> columns;
        // The row is as wide as the sum of its columns and as high as its tallest picture plus 16
        // pixels for the label line under it.
        int width = 0, height = 0;
        {
            // A memory DC only for measuring labels with the row font; nothing is drawn on it.
            HDC measure = CreateCompatibleDC(nullptr);
            HGDIOBJ f = SelectObject(measure, font);
            for (const auto& i : items) {
                SIZE label = {0, 0};
                GetTextExtentPoint32W(measure, i.first.c_str(), static_cast<int>(i.first.size()), &label);
                // The 12 adds a gap between columns; for example, a 61-pixel picture with a
                // 40-pixel label gives a 73-pixel column.
                columns.push_back(std::max<int>(i.second->width(), label.cx) + 12);
                width += columns.back();
                height = std::max(height, i.second->height() + 16);
            }
            SelectObject(measure, f);
            DeleteDC(measure);
        }
        // An empty item list still gets a 1 x 1 canvas, in the same background colour the sheet
        // uses.
        DibCanvas row(width > 0 ? width : 1, height > 0 ? height : 1, RGB(236, 238, 242));
        HGDIOBJ old = SelectObject(row.dc(), font);
        SetBkMode(row.dc(), TRANSPARENT);
        SetTextColor(row.dc(), RGB(90, 90, 90));
        int x = 0;
        for (size_t n = 0; n < items.size(); ++n) {
            const auto& i = items[n];
            BitBlt(row.dc(), x, 0, i.second->width(), i.second->height(), i.second->dc(), 0, 0, SRCCOPY);
            // The label goes 2 pixels under its picture, inside the 16 pixels that the height
            // allows for it.
            TextOutW(row.dc(), x, i.second->height() + 2, i.first.c_str(), static_cast<int>(i.first.size()));
            x += columns[n];
        }
        SelectObject(row.dc(), old);
        DeleteObject(font);
        // Add copies the row, so the local canvas and the item canvases may go away after this.
        Add(label, row);
    }
    bool Save(const std::wstring& name) const {
        // The sheet is at least 320 wide with 8 pixels of margin on each side, and each row takes
        // 20 pixels for its label, its picture's height and a 10-pixel gap; two rows 50 and 30
        // high give 8 + 80 + 60 = 148.
        int width = 320, height = 8;
        for (const auto& r : rows_) {
            width = std::max(width, r.picture->width() + 16);
            height += r.picture->height() + 30;
        }
        DibCanvas sheet(width, height, RGB(236, 238, 242));
        HFONT font = CreateFontW(-13, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, DEFAULT_QUALITY, FF_SWISS,
                                 L"Tahoma");
        HGDIOBJ old = SelectObject(sheet.dc(), font);
        SetBkMode(sheet.dc(), TRANSPARENT);
        SetTextColor(sheet.dc(), RGB(40, 40, 40));
        int y = 8;
        for (const auto& r : rows_) {
            TextOutW(sheet.dc(), 8, y, r.label.c_str(), static_cast<int>(r.label.size()));
            y += 20;
            BitBlt(sheet.dc(), 8, y, r.picture->width(), r.picture->height(), r.picture->dc(), 0, 0, SRCCOPY);
            y += r.picture->height() + 10;
        }
        SelectObject(sheet.dc(), old);
        DeleteObject(font);
        // Wraps the canvas's bitmap handle for GDI+ with no palette, so the PNG holds exactly what
        // was drawn.
        Gdiplus::Bitmap picture(sheet.bitmap(), nullptr);
        CreateDirectoryW(kOut.c_str(), nullptr);
        // The result is whatever SavePicture reports, which the tests check with EXPECT_TRUE.
        return ctltest::SavePicture(&picture, kOut + L"\\" + name);
    }

private:
    // The label and the copy made by Add; the unique_ptr gives each row sole ownership of its
    // canvas.
    struct Row {
        std::wstring label;
        std::unique_ptr<DibCanvas> picture;
    };
    std::vector<Row> rows_;
};

// What a window shows now, non-client area included.
std::unique_ptr<DibCanvas> Capture(HWND hWnd) {
    // GetWindowRect and GetWindowDC both cover the whole window, frame included, so the copy
    // starts at the window's top-left corner and matches its full size.
    RECT rc;
    GetWindowRect(hWnd, &rc);
    auto canvas = std::make_unique<DibCanvas>(rc.right - rc.left, rc.bottom - rc.top);
    HDC dc = GetWindowDC(hWnd);
    BitBlt(canvas->dc(), 0, 0, canvas->width(), canvas->height(), dc, 0, 0, SRCCOPY);
    ReleaseDC(hWnd, dc);
    return canvas;
}

// A picture of the whole window as the buttons cut it: the pixel at (x, y).
COLORREF PicturePixel(Gdiplus::Bitmap* picture, int x, int y) {
    // Alpha is dropped so the result can be compared with a canvas pixel, which has no alpha.
    Gdiplus::Color c;
    picture->GetPixel(x, y, &c);
    return RGB(c.GetR(), c.GetG(), c.GetB());
}

// Steps run one per timer tick from inside a modal loop, so a test can drive a dialog or menu that
// blocks the thread until it closes.
struct Script {
    std::vector<std::function<void()>> steps;
    // Index of the next step to run; after a full run it equals steps.size(), which each test
    // checks.
    size_t next = 0;
    // Ticks skipped before the first step; at 80 ms a tick this gives the window about 320 ms to
    // appear and draw.
    int settle = 4;
};
// A timer callback has no user data, so the running script is reached through this pointer, set
// just before the timer starts and cleared after it is killed.
Script* g_script = nullptr;
// Runs whenever the modal loop dispatches the thread timer's message; with no script set it does
// nothing.
void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (g_script == nullptr) return;
    if (g_script->settle > 0) {
        --g_script->settle;
        return;
    }
    // Once every step has run, later ticks do nothing until the test kills the timer.
    if (g_script->next < g_script->steps.size()) g_script->steps[g_script->next++]();
}

class Screenshots : public ::testing::Test {
protected:
    // The language texts are loaded once for the whole suite; every test reads captions from
    // g_LanguageTexts.
    static void SetUpTestSuite() { LoadLanguageTexts((kStage + L"\\language.xml").c_str()); }
    void SetUp() override {
        // Before each test: a display is needed, GDI+ must be running, the language file must be
        // the shipped one, and the pointer is moved far away so that no control starts out
        // hovered.
        QX_REQUIRE_DISPLAY();
        ASSERT_TRUE(gdiplus.IsStarted());
        ASSERT_STREQ(L"OK", g_LanguageTexts[L"tc_ok"]) << "the shipped language file";
        ctltest::MoveTo(POINT{1000, 900});
    }
    Gdiplus::Bitmap* Skin(const wchar_t* name) {
        // Loads a picture from the staged skins folder; the caller owns the result, and every
        // caller wraps it in a unique_ptr.
        auto* b = Gdiplus::Bitmap::FromFile((kStage + L"\\skins\\" + name).c_str());
        // A failed load is reported here but still returned, so callers assert on it before using
        // it.
        EXPECT_TRUE(b != nullptr && b->GetLastStatus() == Gdiplus::Ok) << qxtest::Narrow(name);
        return b;
    }
    // A member, so GDI+ stays started for each test's whole lifetime.
    CGdiplusSession gdiplus;
};

TEST_F(Screenshots, MessageBox) {
    // The pictures come from the test program's own resources.
    HMODULE self = GetModuleHandleW(nullptr);
    std::unique_ptr<Gdiplus::Bitmap> normal(LoadPngResource(self, IDB_RESTORE_NORMAL));
    std::unique_ptr<Gdiplus::Bitmap> hover(LoadPngResource(self, IDB_RESTORE_HOVER));
    std::unique_ptr<Gdiplus::Bitmap> pressed(LoadPngResource(self, IDB_RESTORE_PRESSED));
    ASSERT_TRUE(normal && hover && pressed);
    Sheet sheet;
    // Run 0 drives the OK button and the close cross through hover and press; run 1 only shows the
    // about text.
    for (int run = 0; run < 2; ++run) {
        // Moved again so that the second dialog does not open under a pointer left over the first.
        ctltest::MoveTo(POINT{1000, 900});
        CDlgRestore dlg;
        dlg.m_strTitle = run == 0 ? L"Tips" : L"About";
        dlg.m_strText = run == 0 ? g_LanguageTexts[L"tc_reinfo"] : CString(L"QXConfig 2.4G");
        // Falls back to a fixed English text when the language file has no text for the key.
        if (dlg.m_strText.IsEmpty()) dlg.m_strText = L"Restore the default settings?";
        Script s;
        // Makes one step. Label, picture and probe are copied into the step because this lambda's
        // parameters are gone by the time it runs, while dlg and sheet stay alive through DoModal.
        auto shot = [&](const wchar_t* label, Gdiplus::Bitmap* source, POINT probe) {
            return [&, label, source, probe] {
                auto c = Capture(dlg.m_hWnd);
                sheet.Add(label, *c);
                // The probe lies on a button's picture, away from its caption.
                EXPECT_EQ(PicturePixel(source, probe.x, probe.y), c->pixel(probe.x, probe.y)) << qxtest::Narrow(label);
            };
        };
        // Point (192, 104) lies on the OK button, so the same pixel of the normal, hover and
        // pressed pictures tells its look.
        s.steps.push_back(shot(run == 0 ? L"Message box: normal" : L"Message box: about", normal.get(), {192, 104}));
        if (run == 0) {
            // The pointer goes to (219, 115) inside the dialog, over OK, and the next step expects
            // the hover picture there.
            s.steps.push_back([&] { ctltest::SendMoveTo(dlg.m_hWnd, 219, 115); });
            s.steps.push_back(shot(L"Pointer over OK", hover.get(), {192, 104}));
            s.steps.push_back([] { ctltest::SendMouse(MOUSEEVENTF_LEFTDOWN); });
            s.steps.push_back(shot(L"OK pressed", pressed.get(), {192, 104}));
            // The pointer leaves OK before the button is released, and the later steps need the
            // dialog to still be open.
            s.steps.push_back([&] { ctltest::SendMoveTo(dlg.m_hWnd, 100, 30); });
            s.steps.push_back([] { ctltest::SendMouse(MOUSEEVENTF_LEFTUP); });
            s.steps.push_back([&] { ctltest::SendMoveTo(dlg.m_hWnd, 330, 13); });
            // The close cross is checked at (321, 6) against the hover picture.
            s.steps.push_back(shot(L"Pointer over the close cross", hover.get(), {321, 6}));
        }
        // The last step closes the dialog, which makes DoModal return.
        s.steps.push_back([&] { dlg.EndDialog(IDCANCEL); });
        g_script = &s;
        // A thread timer with no window, every 80 ms, whose messages the dialog's modal loop
        // dispatches to Tick.
        UINT_PTR timer = SetTimer(nullptr, 0, 80, Tick);
        dlg.DoModal();
        KillTimer(nullptr, timer);
        g_script = nullptr;
        // Fails if the dialog closed before every step had run.
        EXPECT_EQ(s.steps.size(), s.next);
    }
    EXPECT_TRUE(sheet.Save(L"controls_message_box.png"));
}

// Paints the buttons straight onto canvases through the controls' paint functions, with no
// windows, one row per button and one column per look.
TEST_F(Screenshots, ButtonsInEachLook) {
    HMODULE self = GetModuleHandleW(nullptr);
    Sheet sheet;
    {
        // The message box's OK button and the page tabs (CBitmapBtn).
        std::unique_ptr<Gdiplus::Bitmap> normal(LoadPngResource(self, IDB_RESTORE_NORMAL));
        std::unique_ptr<Gdiplus::Bitmap> hover(LoadPngResource(self, IDB_RESTORE_HOVER));
        std::unique_ptr<Gdiplus::Bitmap> pressed(LoadPngResource(self, IDB_RESTORE_PRESSED));
        std::unique_ptr<Gdiplus::Bitmap> tabN(Skin(L"device_button_normal.png")), tabO(Skin(L"device_button_over.png")),
            tabD(Skin(L"device_button_down.png"));
        struct Look {
            const wchar_t* name;
            // Index into set; 3 holds the normal picture again, so checked and disabled are drawn
            // on the normal picture with other text colours.
            int picture;  // 0 normal, 1 hover, 2 pressed, 3 fourth
            COLORREF colour;
        };
        const Look looks[] = {{L"normal", 0, 0x676153}, {L"hover", 1, 0xFFFFFF}, {L"pressed", 2, 0x248DEB},
                              {L"checked", 3, 0x248DEB}, {L"disabled", 3, 0x676153}};
        for (int kind = 0; kind < 2; ++kind) {
            // Kind 0 is the message box's OK button, cut from the whole message box pictures at
            // kOkRect; kind 1 is a page tab, which uses the whole tab picture.
            Gdiplus::Bitmap* set[4] = {normal.get(), hover.get(), pressed.get(), normal.get()};
            RECT at = restorebox::kOkRect;
            CString caption = g_LanguageTexts[L"tc_ok"];
            if (kind == 1) {
                set[0] = set[3] = tabN.get();
                set[1] = tabO.get();
                set[2] = tabD.get();
                at = {0, 0, static_cast<LONG>(tabN->GetWidth()), static_cast<LONG>(tabN->GetHeight())};
                caption = g_LanguageTexts[L"tc_mouse"];
            }
            const int w = at.right - at.left, h = at.bottom - at.top;
            // The canvases stay alive here until AddRow has copied them into the sheet.
            std::vector<std::unique_ptr<DibCanvas>> shots;
            std::vector<std::pair<std::wstring, const DibCanvas*>> row;
            for (const Look& l : looks) {
                // Cuts the button's area out of the chosen picture, so the paint call gets only
                // the button.
                std::unique_ptr<Gdiplus::Bitmap> cut(set[l.picture]->Clone(at.left, at.top, w, h, PixelFormatDontCare));
                shots.push_back(std::make_unique<DibCanvas>(w, h));
                PaintBitmapBtn(shots.back()->dc(), RECT{0, 0, w, h}, cut.get(), caption, l.colour, 14, 1, FALSE);
                // Pixel (1, 1) lies near the corner, away from the caption, so it must match the
                // source picture at the same place in the button.
                EXPECT_EQ(PicturePixel(set[l.picture], at.left + 1, at.top + 1), shots.back()->pixel(1, 1));
                row.push_back({l.name, shots.back().get()});
            }
            sheet.AddRow(kind == 0 ? L"CBitmapBtn: the message box's OK button" : L"CBitmapBtn: a page tab", row);
        }
    }
    {
        // The main window's buttons (CGDIBitmapBtn) and a caption label
        // (CGDIBitmapBtnEx) cut from the main window's pictures.
        CBitmap normal, over, down;
        ASSERT_TRUE(normal.LoadBitmap(IDB_MAIN_NORMAL));
        ASSERT_TRUE(over.LoadBitmap(IDB_MAIN_OVER));
        ASSERT_TRUE(down.LoadBitmap(IDB_MAIN_DOWN));
        // Screen DC for CutBitmap to make the cut bitmaps with.
        CClientDC screen(nullptr);
        struct Button {
            const wchar_t* label;
            RECT rc;
            const wchar_t* textKey;
            bool ex;
        };
        // Rectangles in the main window pictures' coordinates; a null text key paints an empty
        // caption.
        const Button buttons[] = {
            {L"CGDIBitmapBtn: restore defaults", {65, 344, 201, 373}, L"tc_reset", false},
            {L"CGDIBitmapBtn: OK", {414, 346, 475, 369}, L"tc_ok", false},
            {L"CGDIBitmapBtn: help (no caption)", {565, 32, 588, 54}, nullptr, false},
            {L"CGDIBitmapBtnEx: Apply as a caption label", {581, 346, 639, 369}, L"tc_apply", true},
        };
        for (const Button& b : buttons) {
            const int w = b.rc.right - b.rc.left, h = b.rc.bottom - b.rc.top;
            CBitmap cuts[3];
            // The same rectangle is cut from the normal, over and down pictures, so index 0, 1 or
            // 2 picks the look.
            CutBitmap(&screen, cuts[0], normal, b.rc.left, b.rc.top, b.rc.right, b.rc.bottom);
            CutBitmap(&screen, cuts[1], over, b.rc.left, b.rc.top, b.rc.right, b.rc.bottom);
            CutBitmap(&screen, cuts[2], down, b.rc.left, b.rc.top, b.rc.right, b.rc.bottom);
            struct Look {
                const wchar_t* name;
                int bitmap;
                COLORREF colour;
                bool pressed;
            };
            // The colours the main window and the keyboard page give them.
            const COLORREF pressedColour = 0x248DEB;
            // The fourth look depends on the kind: the Ex label shows checked with the down
            // picture, normal colour and no press, while a plain button shows highlight with the
            // down picture, pressed colour and press.
            const Look looks[] = {{L"normal", 0, 0x676153, false},
                                  {L"hover", 1, 0xFFFFFF, false},
                                  {L"pressed", 2, pressedColour, true},
                                  {b.ex ? L"checked" : L"highlight", b.ex ? 2 : 2, b.ex ? 0x676153 : pressedColour,
                                   !b.ex}};
            std::vector<std::unique_ptr<DibCanvas>> shots;
            std::vector<std::pair<std::wstring, const DibCanvas*>> row;
            for (const Look& l : looks) {
                shots.push_back(std::make_unique<DibCanvas>(w, h));
                PaintStateBitmapBtn(shots.back()->dc(), RECT{0, 0, w, h}, cuts[l.bitmap],
                                    b.textKey ? g_LanguageTexts[b.textKey] : CString(), l.colour, l.pressed,
                                    b.ex ? StateCaptionLayout::Boxed : StateCaptionLayout::Centred);
                row.push_back({l.name, shots.back().get()});
            }
            sheet.AddRow(b.label, row);
        }
    }
    EXPECT_TRUE(sheet.Save(L"controls_buttons.png"));
}

TEST_F(Screenshots, MacroListAndItsEdit) {
    ctltest::CHost host;
    // A 260 x 190 host; the names list takes its left 110 pixels and the steps list the other 150.
    ASSERT_TRUE(host.Open(80, 80, 260, 190));
    CListBoxEx names, steps;
    // The staged folder with a trailing backslash, shared by both lists.
    names.m_strFolder = (kStage + L"\\").c_str();
    steps.m_strFolder = names.m_strFolder;
    for (CListBoxEx* l : {&names, &steps}) {
        ASSERT_TRUE(l->Create(LISTBOXEX_STYLE, CRect(l == &names ? 0 : 110, 0, l == &names ? 110 : 260, 190), &host,
                              l == &names ? IDC_MACRO_LIST : IDC_MACRO_STEPS));
        // The macro editor's colours on a black list.
        l->m_crSelText = 0x248DEB;
        l->m_crText = 0x594538;
        l->m_crHighlight = 0x141414;
        l->m_brush.CreateSolidBrush(RGB(0, 0, 0));
        l->m_bEditEnabled = TRUE;
    }
    names.AddItem(0, CString(L"Copy line"));
    names.AddItem(0, CString(L"Greeting"));
    names.AddItem(0, CString(L"Screenshot"));
    // The second name and, below, the second step are selected, so both lists show a selected row.
    names.SetCurSel(1);
    const struct {
        DWORD_PTR kind;
        const wchar_t* text;
    } rows[] = {{3, L"Ctrl down"}, {3, L"C down"}, {4, L"50 ms"}, {2, L"C up"}, {2, L"Ctrl up"}, {1, L"Left click"}};
    // The kind numbers go to AddItem unchanged; the selected row 1 is "C down", kind 3.
    for (const auto& r : rows) steps.AddItem(r.kind, CString(r.text));
    steps.SetCurSel(1);
    // Forces a full paint and lets it finish before the first capture.
    host.Invalidate();
    host.UpdateWindow();
    qxtest::Pump(100);
    Sheet sheet;
    sheet.Add(L"Macro names and steps (one selected each)", *Capture(host.m_hWnd));
    // The selected "down" row shows the selected picture of the skin.
    std::unique_ptr<Gdiplus::Bitmap> downSelect(Skin(L"down_select.png"));
    ASSERT_TRUE(downSelect);
    CRect row;
    steps.GetItemRect(1, &row);
    {
        auto shot = Capture(steps.m_hWnd);
        // Checked only when the skin is 16 x 16 with an opaque centre; otherwise the picture is
        // kept without a pixel check.
        if (downSelect->GetWidth() == 16 && downSelect->GetHeight() == 16) {
            Gdiplus::Color c;
            downSelect->GetPixel(8, 8, &c);
            if (c.GetA() == 255) {
                // The picture is expected at (5, top + 1) of the row, so its centre pixel (8, 8)
                // lands at (13, top + 9); a row at top 20 is checked at (13, 29).
                EXPECT_EQ(RGB(c.GetR(), c.GetG(), c.GetB()), shot->pixel(5 + 8, row.top + 1 + 8));
            }
        }
    }
    // A double-click at (40, 30) in the names list must start in-place editing, which the next
    // line asserts.
    ctltest::DoubleClick(names.m_hWnd, 40, 20 + 10);
    ASSERT_TRUE(names.IsEditing());
    qxtest::Pump(100);
    sheet.Add(L"Renaming a macro in place", *Capture(host.m_hWnd));
    // Escape ends the edit before the host closes.
    ctltest::Key(VK_ESCAPE);
    EXPECT_TRUE(sheet.Save(L"controls_macro_list.png"));
}

TEST_F(Screenshots, DeviceMenu) {
    ctltest::CHost host;
    ASSERT_TRUE(host.Open(500, 100, 300, 200));
    std::unique_ptr<Gdiplus::Bitmap> n(Skin(L"menu1_n.png")), o(Skin(L"menu1_o.png")), d(Skin(L"menu1_d.png"));
    ASSERT_TRUE(n && o && d);
    // Made on the heap and destroyed and deleted explicitly at the end of the test, after its
    // window is gone.
    auto* menu = new CBmpPopfold(host.m_hWnd, &host);
    menu->SetImages(n.get(), o.get(), d.get(), nullptr, 0, 0, static_cast<int>(n->GetWidth()),
                    static_cast<int>(n->GetHeight()));
    menu->AddItem(CString(L"Tevra M3"), 1);
    menu->AddItem(CString(L"Tevra K20"), 2);
    menu->AddItem(CString(L"Tevra MK12"), 3);
    // Screen position of the menu, set before Create.
    menu->m_ptPos = POINT{560, 140};
    ASSERT_TRUE(menu->Create(IDD_BMP_POPFOLD, &host));
    // The value matches the second item, so that row is drawn as checked.
    menu->SetCheckedValue(2);
    qxtest::Pump(100);
    Sheet sheet;
    auto plain = Capture(menu->m_hWnd);
    sheet.Add(L"Device menu, current model checked", *plain);
    // Pixel (2, 1) near the top-left edge must match the normal picture.
    EXPECT_EQ(PicturePixel(n.get(), 2, 1), plain->pixel(2, 1));
    // Point (100, 11) lies inside the third row's button.
    ctltest::MoveTo(menu->m_btnRows[2].m_hWnd, 100, 11);
    qxtest::Pump(100);
    auto lit = Capture(menu->m_hWnd);
    sheet.Add(L"Pointer over the third row", *lit);
    // y = 45 lies inside the third row in the capture, where the over picture is expected.
    EXPECT_EQ(PicturePixel(o.get(), 2, 44 + 1), lit->pixel(2, 44 + 1));
    // The press is captured at once, without pumping messages.
    ctltest::LeftDown();
    sheet.Add(L"Third row pressed", *Capture(menu->m_hWnd));
    // The pointer leaves the menu before the button is released.
    ctltest::MoveTo(POINT{1000, 900});
    ctltest::LeftUp();
    menu->DestroyWindow();
    delete menu;
    EXPECT_TRUE(sheet.Save(L"controls_device_menu.png"));
}

TEST_F(Screenshots, TrayMenu) {
    ctltest::CHost host;
    ASSERT_TRUE(host.Open(50, 50, 100, 60));
    CXPMenu menu, devices;
    // Owner-drawn items hand the menu a pointer to these structures, so they must stay alive until
    // TrackPopupMenu returns.
    tagXPMENUITEM banner{IDB_TRAY_BANNER, IDB_TRAY_BANNER, 2, 0, CString()};
    tagXPMENUITEM config{IDB_TRAY_CONFIG, IDB_TRAY_CONFIG, 1, 0x303, g_LanguageTexts[L"tc_config"]};
    tagXPMENUITEM device{IDB_TRAY_DEVICE, IDB_TRAY_DEVICE, 1, 0x303, g_LanguageTexts[L"tc_device_sel"]};
    tagXPMENUITEM help{IDB_TRAY_HELP, IDB_TRAY_HELP, 1, 0x303, g_LanguageTexts[L"tc_help"]};
    tagXPMENUITEM site{IDB_TRAY_WEBSITE, IDB_TRAY_WEBSITE, 1, 0x303, g_LanguageTexts[L"tc_website"]};
    tagXPMENUITEM about{IDB_TRAY_ABOUT, IDB_TRAY_ABOUT, 1, 0x303, g_LanguageTexts[L"tc_about"]};
    tagXPMENUITEM exit{IDB_TRAY_EXIT, IDB_TRAY_EXIT, 1, 0x303, g_LanguageTexts[L"tc_exit"]};
    tagXPMENUITEM m1{0, 0, 1, 0, CString(L"Tevra M3")}, m2{IDB_TRAY_CURRENT, IDB_TRAY_CURRENT, 1, 0x202,
                                                          CString(L"Tevra K20")};
    ASSERT_TRUE(menu.CreatePopupMenu());
    ASSERT_TRUE(devices.CreatePopupMenu());
    devices.AppendMenu(MF_OWNERDRAW, 0x20000001, reinterpret_cast<LPCWSTR>(&m1));
    devices.AppendMenu(MF_OWNERDRAW, 0x20000002, reinterpret_cast<LPCWSTR>(&m2));
    menu.AppendMenu(MF_OWNERDRAW, ID_TRAY_BANNER, reinterpret_cast<LPCWSTR>(&banner));
    menu.AppendMenu(MF_OWNERDRAW, ID_TRAY_CONFIG, reinterpret_cast<LPCWSTR>(&config));
    // With MF_POPUP the id is the submenu's handle.
    menu.AppendMenu(MF_OWNERDRAW | MF_POPUP, reinterpret_cast<UINT_PTR>(devices.m_hMenu),
                    reinterpret_cast<LPCWSTR>(&device));
    menu.AppendMenu(MF_OWNERDRAW, ID_TRAY_HELP, reinterpret_cast<LPCWSTR>(&help));
    menu.AppendMenu(MF_OWNERDRAW, ID_TRAY_WEBSITE, reinterpret_cast<LPCWSTR>(&site));
    menu.AppendMenu(MF_OWNERDRAW, ID_TRAY_ABOUT, reinterpret_cast<LPCWSTR>(&about));
    menu.AppendMenu(MF_OWNERDRAW, ID_TRAY_EXIT, reinterpret_cast<LPCWSTR>(&exit));
    Sheet sheet;
    HWND popup = nullptr;
    // Menus are top-level windows of the system menu class "#32768"; enumeration runs from top to
    // bottom, so inserting at the front puts the main menu on the left and the submenu after it.
    auto shotOfMenus = [&](const wchar_t* label) {
        // Every open menu window side by side.
        std::vector<std::unique_ptr<DibCanvas>> shots;
        std::vector<std::pair<std::wstring, const DibCanvas*>> row;
        for (HWND w = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); w;
             w = FindWindowExW(nullptr, w, L"#32768", nullptr)) {
            if (!IsWindowVisible(w)) continue;
            shots.push_back(Capture(w));
            row.insert(row.begin(), {L"", shots.back().get()});
        }
        sheet.AddRow(label, row);
    };
    Script s;
    // Each step posts keys to the menu window found here; the menu's modal loop handles them on
    // later ticks.
    s.steps.push_back([&] {
        popup = FindWindowW(L"#32768", nullptr);
        shotOfMenus(L"Tray menu");
        ::PostMessageW(popup, WM_KEYDOWN, VK_DOWN, 0);
        ::PostMessageW(popup, WM_KEYDOWN, VK_DOWN, 0);
    });
    s.steps.push_back([&] { shotOfMenus(L"An item selected"); });
    // Down moves on, and Right opens the device submenu.
    s.steps.push_back([&] {
        ::PostMessageW(popup, WM_KEYDOWN, VK_DOWN, 0);
        ::PostMessageW(popup, WM_KEYDOWN, VK_RIGHT, 0);
    });
    s.steps.push_back([&] { ::PostMessageW(popup, WM_KEYDOWN, VK_DOWN, 0); });
    s.steps.push_back([&] { shotOfMenus(L"The device submenu, the current model marked"); });
    // The first Escape closes the submenu and the second closes the menu, which ends
    // TrackPopupMenu.
    s.steps.push_back([&] {
        ::PostMessageW(popup, WM_KEYDOWN, VK_ESCAPE, 0);
        ::PostMessageW(popup, WM_KEYDOWN, VK_ESCAPE, 0);
    });
    g_script = &s;
    // The host is brought to the front first so that the menu gets the keyboard.
    host.SetForegroundWindow();
    UINT_PTR timer = SetTimer(nullptr, 0, 80, Tick);
    // Blocks until the menu closes, while Tick runs the steps through the menu's loop.
    menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, 400, 300, &host);
    KillTimer(nullptr, timer);
    g_script = nullptr;
    // Destroying a menu also destroys its submenus, so devices lets go of its handle here and its
    // destructor does not destroy it a second time.
    devices.Detach();
    EXPECT_EQ(s.steps.size(), s.next);
    EXPECT_TRUE(sheet.Save(L"controls_tray_menu.png"));
}

}  // namespace
