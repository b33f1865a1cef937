// What every skinned panel dialog shares (the message box, the
// key-combination, macro and program-choice dialogs): a borderless panel
// painted from its normal picture, sized by it and centred on the screen,
// with buttons cut out of its three pictures and captions from the text
// table. CSkinPanelDlg is their common base; the free functions are its
// parts, for the painters and their tests.
#pragma once

#include <windows.h>

#include <classlib/classlib.h>
#include <classlib/gdiplus.h>

#include "controls/bitmapbtn.h"
#include "controls/publicdata.h"

// Panel colour painted where a panel's picture is missing.
constexpr COLORREF kSkinPlainPanel = RGB(0x26, 0x2A, 0x33);

// A text of the text table, or the fallback when the table has none (a
// language file that is missing or lacks the key).
CString SkinText(const WCHAR* key, const WCHAR* fallback);
// The panel's size from its picture; missing or empty: the fallback.
SIZE SkinPanelSize(Gdiplus::Bitmap* picture, SIZE fallback);
// The top-left corner that centres a panel in the full-screen client area.
POINT SkinCentredOrigin(SIZE panel, SIZE fullScreen);
// Sizes the window to the panel and centres it on the screen.
void PlaceSkinPanel(CWnd& wnd, SIZE panel);
// The picture over the whole panel, or the plain colour without one.
void PaintSkinPanel(HDC hdc, SIZE panel, Gdiplus::Bitmap* picture);
// An owner-drawn child button at rc whose looks are its part of the
// panel's pictures (disabled: the fourth), with an optional caption.
void CreateSkinButton(CBitmapBtn& button, CWnd* parent, const RECT& rc, Gdiplus::Bitmap* normal,
                      Gdiplus::Bitmap* hover, Gdiplus::Bitmap* pressed, Gdiplus::Bitmap* disabled,
                      const CString* caption);

// What a skinned panel is made of: its three pictures (the program's "PNG"
// resources), its size where the normal picture is missing, and the
// rectangles of the OK, Cancel and close buttons every panel has.
struct SkinPanelLayout {
    UINT normal, hover, pressed;
    SIZE size;
    RECT ok, cancel, close;
};

// The base of the skinned panel dialogs. A dialog calls InitPanel when it
// makes its controls, adds its own buttons with MakePanelButton, paints its
// texts in PaintSkin and answers its own buttons in OnPanelButton. Its
// message map binds ON_SKIN_NO_ERASE where it wants it; the panel itself
// moves when dragged and opens no help.
class CSkinPanelDlg : public CDialog {
    DECLARE_DYNAMIC(CSkinPanelDlg)
public:
    ~CSkinPanelDlg() override;

    // The buttons have control id 0 and are told apart by their handle:
    // OnPanelButton, then the base handling.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // Deletes the pictures still present, then destroys the window.
    BOOL DestroyWindow() override;

    Gdiplus::Bitmap* m_pImgNormal = nullptr;
    Gdiplus::Bitmap* m_pImgHover = nullptr;
    Gdiplus::Bitmap* m_pImgPressed = nullptr;
    CBitmapBtn m_btnOK;
    CBitmapBtn m_btnCancel;
    CBitmapBtn m_btnClose;

protected:
    CSkinPanelDlg(UINT nIDTemplate, CWnd* pParent, const SkinPanelLayout& layout);

    // Loads the pictures (anew), sizes the window to the panel and centres
    // it, and makes the OK and Cancel buttons (captions "tc_ok" and
    // "tc_cancel") and the close button.
    void InitPanel();
    // A further button cut out of the panel's pictures; its fourth look
    // (disabled and checked) is the pressed picture when asked, else the
    // normal one.
    void MakePanelButton(CBitmapBtn& button, const RECT& rc, const CString* caption, bool pressedFourth = false);
    // A press of one of the panel's buttons: OK ends the dialog with IDOK,
    // Cancel and the close cross with IDCANCEL.
    virtual void OnPanelButton(HWND from);
    // The panel's picture and the dialog's texts, at the client area's size.
    virtual void PaintSkin(HDC hdc, SIZE size) = 0;

    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    SkinPanelLayout m_layout;
};
