// CXPMenu: the owner-drawn items of the notification-area icon's context
// menu. Each item shows a small picture on a near-white to light-blue
// gradient in a 25-pixel strip at its left and its text on a light
// background to the right; the item under the pointer gets a blue frame
// with a cream fill and its picture's hot variant, moved one pixel up and
// left. A picture-only item (the banner, id 7) fills the whole item.
//
// Items are appended with MF_OWNERDRAW and the address of a tagXPMENUITEM
// as their data (the caller keeps the records alive while the menu shows);
// the owner window routes WM_MEASUREITEM and WM_DRAWITEM of menu items to
// the CXPMenu attached to the menu (the class library does so by default).
// Pictures are the program's BITMAP (Kind 1 and 2) or ICON resources;
// everything is loaded and released per drawing.
#pragma once

#include <windows.h>

#include <classlib/classlib.h>

// One owner-drawn item.
struct tagXPMENUITEM {
    INT32 NormalImage;  // resource id drawn while not selected; 0 draws nothing
    INT32 HotImage;     // resource id drawn while selected
    INT32 Kind;         // 1 bitmap in the strip and text; 2 bitmap over the whole item; else 16 x 16 icon and text
    INT32 TextOffset;   // picture offset in the strip: bits 0-7 x, bits 8-15 y
    CString Text;
};

namespace xpmenu {

constexpr int kStripWidth = 25;
constexpr UINT kBannerId = 7;
constexpr int kItemWidth = 120;
constexpr int kBannerHeight = 25;
constexpr int kItemHeight = 22;
constexpr COLORREF kFrame = 0xC26832;
constexpr COLORREF kSelectedFill = 0xBFECFE;
constexpr COLORREF kBackground = 0xEEF3F4;
constexpr COLORREF kText = 0x000000;
// The strip's 25 one-pixel columns, left to right.
extern const COLORREF kGradient[kStripWidth];

// How one item is drawn, worked out from its record, rectangle and state.
struct ItemLayout {
    enum class Picture { None, Bitmap, Icon } picture = Picture::None;
    bool background = false;   // the selection background (not for Kind 2)
    bool selected = false;
    bool text = false;
    UINT pictureId = 0;        // resource id of the picture (0: none)
    RECT pictureRect = {};     // where the picture's top-left corner goes (and, for bitmaps, its clip)
    RECT textRect = {};        // the text rectangle (left edge already moved 8 pixels in)
};
ItemLayout Layout(const tagXPMENUITEM& item, const RECT& rcItem, bool bSelected);

// Item size: 120 wide, 25 high for the banner (id 7), else 22.
SIZE ItemSize(UINT nItemId);

// The drawing steps, on the item's device context.
void DrawBackground(HDC hdc, bool bSelected, const RECT& rc);
// Draws the program's bitmap nID (0 or one that does not load: nothing)
// unscaled at the rectangle's top-left, clipped to it.
void DrawBitmap(HDC hdc, HINSTANCE hInst, UINT nID, const RECT& rc);
// Draws the program's icon nID at 16 x 16 and destroys it again.
void DrawIcon(HDC hdc, HINSTANCE hInst, UINT nID, const RECT& rc);
void DrawText(HDC hdc, const CString& strText, const RECT& rcText);
// The whole item.
void DrawItem(HDC hdc, HINSTANCE hInst, const tagXPMENUITEM& item, const RECT& rcItem, bool bSelected);

}  // namespace xpmenu

class CXPMenu : public CMenu {
    DECLARE_DYNAMIC(CXPMenu)
public:
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;

    void DrawBackground(CDC* pDC, BOOL bSelected, CRect rc);
    void DrawItemBitmap(CDC* pDC, UINT nNormalID, UINT nHotID, BOOL bHot, CRect rc);
    void DrawItemText(CDC* pDC, const CString& strText, CRect rc);
};
