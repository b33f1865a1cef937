// Device contexts and GDI objects: ownership of handles, selection and the
// copy of a rectangle out of a bitmap; the tooltip control's tools.
#include "classlib/classlib.h"

#include <gtest/gtest.h>
#include <qxtest/qxtest.h>

namespace {

// A CBitmap deletes its handle when Attach replaces it and when the object is destroyed.
// GetObjectW returning 0 shows the handle is no longer valid. Detach hands the handle out, after
// which the caller must delete it.
TEST(Gdi, BitmapsOwnTheirHandle) {
    CClientDC screen(nullptr);
    HBITMAP first;
    {
        CBitmap bmp;
        ASSERT_TRUE(bmp.CreateCompatibleBitmap(&screen, 30, 10));
        // The handle is kept so it can be checked after the object has let it go.
        first = bmp;
        BITMAP info = {};
        ASSERT_TRUE(bmp.GetBitmap(&info));
        EXPECT_EQ(30, info.bmWidth);
        EXPECT_EQ(10, info.bmHeight);
        // Attaching another handle deletes the first.
        ASSERT_TRUE(bmp.Attach(CreateCompatibleBitmap(screen, 5, 5)));
        EXPECT_EQ(0, GetObjectW(first, sizeof(info), &info));
        // Now tracks the attached 5x5 handle, to check that the destructor deletes it.
        first = bmp;
    }
    BITMAP info = {};
    EXPECT_EQ(0, GetObjectW(first, sizeof(info), &info));  // gone with the object

    CBitmap kept;
    ASSERT_TRUE(kept.CreateCompatibleBitmap(&screen, 4, 4));
    // After Detach the object holds no handle, but the handle itself stays valid until
    // DeleteObject.
    HGDIOBJ h = kept.Detach();
    EXPECT_EQ(nullptr, kept.GetSafeHandle());
    EXPECT_NE(0, GetObjectW(h, sizeof(info), &info));
    DeleteObject(h);
}

// The source is 50x40 blue with one red pixel at (10,20). Copying the 30x10 block that starts
// there, at the same size, puts red at the destination's (0,0). The pixel at (1,0) comes from
// source (11,20), which is blue.
TEST(Gdi, CopyRectangleOutOfABitmap) {
    CClientDC screen(nullptr);
    CBitmap source, dest;
    ASSERT_TRUE(source.CreateCompatibleBitmap(&screen, 50, 40));
    CDC srcDC, dstDC;
    ASSERT_TRUE(srcDC.CreateCompatibleDC(&screen));
    ASSERT_TRUE(dstDC.CreateCompatibleDC(&screen));
    CBitmap* oldSrc = srcDC.SelectObject(&source);
    ASSERT_NE(nullptr, oldSrc);
    srcDC.FillSolidRect(CRect(0, 0, 50, 40), RGB(0, 0, 255));
    srcDC.FillSolidRect(10, 20, 1, 1, RGB(255, 0, 0));
    ASSERT_TRUE(dest.CreateCompatibleBitmap(&screen, 30, 10));
    CBitmap* oldDst = dstDC.SelectObject(&dest);
    ASSERT_TRUE(dstDC.StretchBlt(0, 0, 30, 10, &srcDC, 10, 20, 30, 10, SRCCOPY));
    EXPECT_EQ(RGB(255, 0, 0), dstDC.GetPixel(0, 0));
    EXPECT_EQ(RGB(0, 0, 255), dstDC.GetPixel(1, 0));
    // Puts back the bitmaps each DC held at first, so neither DC is left holding a test bitmap.
    dstDC.SelectObject(oldDst);
    srcDC.SelectObject(oldSrc);
}

TEST(Gdi, TextAndFonts) {
    CClientDC screen(nullptr);
    CFont font;
    ASSERT_TRUE(font.CreateFont(14, 0, 0, 0, FW_MEDIUM, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, L"MS Shell Dlg"));
    CFont* old = screen.SelectObject(&font);
    // With the same font, "WWWW" is wider than "iiii". An empty string measures zero width.
    CSize wide = screen.GetTextExtent(CString(L"WWWW"));
    CSize narrow = screen.GetTextExtent(L"iiii", 4);
    EXPECT_GT(wide.cx, narrow.cx);
    EXPECT_GT(wide.cy, 0);
    EXPECT_EQ(0, screen.GetTextExtent(L"", 0).cx);
    screen.SelectObject(old);
    LOGFONTW lf = {};
    ASSERT_TRUE(font.GetLogFont(&lf));
    // GetLogFont returns the height exactly as it was passed to CreateFont.
    EXPECT_EQ(14, lf.lfHeight);
}

TEST(Controls, ToolTipTools) {
    QX_REQUIRE_DISPLAY();
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), L"tips", WS_POPUP, 0, 0, 100, 50, nullptr, nullptr));
    CButton button;
    ASSERT_TRUE(button.Create(L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(0, 0, 40, 20), &host, 0));
    CToolTipCtrl tip;
    ASSERT_TRUE(tip.Create(&button, TTS_BALLOON | TTS_CLOSE));
    // The wrapper stays mapped to its handle, so a lookup by handle finds this object.
    EXPECT_EQ(&tip, CWnd::FromHandlePermanent(tip.m_hWnd));
    tip.Activate(FALSE);
    EXPECT_EQ(0, tip.GetToolCount());
    CRect rc;
    button.GetClientRect(&rc);
    ASSERT_TRUE(tip.AddTool(&button, L"first", &rc, 1));
    EXPECT_EQ(1, tip.GetToolCount());
    // Updating tool 1's text replaces "first", and GetText reads "second" back.
    tip.UpdateTipText(L"second", &button, 1);
    CString text;
    tip.GetText(text, &button, 1);
    EXPECT_STREQ(L"second", (LPCWSTR)text);
    // One time sets all three delays, as TTDT_AUTOMATIC does.
    tip.SetDelayTime(200);
    // A single time of 200 gives initial 200, autopop ten times that (2000) and reshow one fifth
    // of it (40).
    EXPECT_EQ(200, tip.GetDelayTime(TTDT_INITIAL));
    EXPECT_EQ(2000, tip.GetDelayTime(TTDT_AUTOPOP));
    EXPECT_EQ(40, tip.GetDelayTime(TTDT_RESHOW));
    // Setting one delay changes only that delay, so autopop stays at 2000.
    tip.SetDelayTime(TTDT_INITIAL, 300);
    EXPECT_EQ(300, tip.GetDelayTime(TTDT_INITIAL));
    EXPECT_EQ(2000, tip.GetDelayTime(TTDT_AUTOPOP));
    tip.SetTipTextColor(0x248DEB);
    EXPECT_EQ(static_cast<COLORREF>(0x248DEB), tip.GetTipTextColor());
    // Field order is window, message, wParam, lParam, time and point: a mouse move at (5,5) inside
    // the button.
    MSG msg = {button.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5), GetTickCount(), {5, 5}};
    tip.RelayEvent(&msg);
    tip.Activate(TRUE);
    host.DestroyWindow();
    EXPECT_EQ(nullptr, tip.m_hWnd);  // an owned popup goes with its owner
}

TEST(Controls, ComboBoxItemsAndData) {
    QX_REQUIRE_DISPLAY();
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), L"combo", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr));
    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, CRect(0, 0, 150, 100), &host, 1002));
    combo.ResetContent();
    // Same names twice: each item keeps its own data, in insertion order.
    const wchar_t* names[] = {L"Mouse", L"Keyboard", L"Mouse"};
    for (int i = 0; i < 3; ++i) {
        // Without CBS_SORT, AddString appends, so the i-th string gets index i even when a name
        // repeats. The data 0x9060 + i makes the third item's value 0x9062.
        int at = combo.AddString(names[i]);
        EXPECT_EQ(i, at);
        combo.SetItemData(at, 0x9060 + i);
    }
    EXPECT_EQ(3, combo.GetCount());
    // A new combo box has no selection.
    EXPECT_EQ(CB_ERR, combo.GetCurSel());
    combo.SetCurSel(2);
    EXPECT_EQ(2, combo.GetCurSel());
    EXPECT_EQ(static_cast<DWORD_PTR>(0x9062), combo.GetItemData(2));
    CString text;
    combo.GetLBText(1, text);
    EXPECT_STREQ(L"Keyboard", (LPCWSTR)text);
    // Index 9 is out of range, so the text comes back empty.
    combo.GetLBText(9, text);
    EXPECT_TRUE(text.IsEmpty());

    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(0, 120, 150, 140), &host, 1000));
    edit.SetWindowText(L"abcdef");
    // Selection [1,3) covers "bc". Replacing it with "XY" turns "abcdef" into "aXYdef".
    edit.SetSel(1, 3);
    int from = 0, to = 0;
    edit.GetSel(from, to);
    EXPECT_EQ(1, from);
    EXPECT_EQ(3, to);
    edit.ReplaceSel(L"XY");
    edit.GetWindowText(text);
    EXPECT_STREQ(L"aXYdef", (LPCWSTR)text);
    host.DestroyWindow();
    // Destroying the host takes its child controls with it, so the combo's handle is cleared.
    EXPECT_EQ(nullptr, combo.m_hWnd);
}

}  // namespace
