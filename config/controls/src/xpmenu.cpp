// CXPMenu, the owner-drawn tray menu.
#include "controls/xpmenu.h"

#include "controls/buttonpaint.h"

namespace xpmenu {

// One colour per column of the left strip of an unselected item, painted left to right by
// DrawBackground; the tests read column 0 and column 24 back from the screen.
const COLORREF kGradient[kStripWidth] = {
    0xFBFCFE, 0xFBFBFE, 0xEDF1F3, 0xEDEDEF, 0xEEECED, 0xEDEAE8, 0xEDE7E4, 0xEDE6E2, 0xEDE4DD,
    0xEEE2DB, 0xEEE0D8, 0xEEDED4, 0xEEDCD2, 0xEFDACE, 0xEED7CA, 0xEFD5C7, 0xEFD3C3, 0xF0D1C1,
    0xF0CEBE, 0xEFCDBA, 0xEFCCB7, 0xF0C9B3, 0xF0C8B1, 0xF0C6AE, 0xF0C4AA};

// Decides what DrawItem paints without touching the DC: Kind 2 is a bitmap over the whole item
// with no background or text, Kind 1 a bitmap in the strip, and any other Kind a 16-pixel icon set
// 3 pixels inside the strip.
ItemLayout Layout(const tagXPMENUITEM& item, const RECT& rcItem, bool bSelected) {
    ItemLayout out;
    out.selected = bSelected;
    RECT strip = {rcItem.left, rcItem.top, rcItem.left + kStripWidth, rcItem.bottom};
    // TextOffset packs the strip shift, the low byte to the right and the next byte downward:
    // 0x303 moves the picture 3 right and 3 down, 0x202 by 2 and 2.
    if (item.TextOffset != 0) {
        strip.left += item.TextOffset & 0xFF;
        strip.top += (item.TextOffset >> 8) & 0xFF;
    }
    // Text begins 8 pixels past the strip and runs to the right edge of the item.
    RECT text = {rcItem.left + kStripWidth + 8, rcItem.top, rcItem.right, rcItem.bottom};
    if (item.Kind == 2) {
        out.picture = ItemLayout::Picture::Bitmap;
        out.pictureId = static_cast<UINT>(item.NormalImage);
        out.pictureRect = rcItem;
        return out;
    }
    out.background = true;
    out.text = true;
    out.textRect = text;
    // A selected item takes HotImage, any other NormalImage.
    UINT id = static_cast<UINT>(bSelected ? item.HotImage : item.NormalImage);
    out.pictureId = id;
    if (item.Kind == 1) {
        out.picture = ItemLayout::Picture::Bitmap;
        out.pictureRect = strip;
    } else {
        out.picture = ItemLayout::Picture::Icon;
        out.pictureRect = {strip.left + 3, strip.top + 3, strip.right - 3, strip.bottom - 3};
    }
    // Selected pictures shift one pixel up and left: a strip shifted to (3, 3) draws from (2, 2),
    // where the test reads the hot bitmap.
    if (bSelected) OffsetRect(&out.pictureRect, -1, -1);
    return out;
}

// Only the banner ID gets the taller height; every other item shares one width and height.
SIZE ItemSize(UINT nItemId) { return {kItemWidth, nItemId == kBannerId ? kBannerHeight : kItemHeight}; }

void DrawBackground(HDC hdc, bool bSelected, const RECT& rc) {
    auto fill = [hdc](const RECT& r, COLORREF c) {
        COLORREF old = SetBkColor(hdc, c);
        ExtTextOutW(hdc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
        SetBkColor(hdc, old);
    };
    // Selected: a one-pixel frame drawn with a hollow brush, then its inside filled, with no
    // strip.
    if (bSelected) {
        HPEN pen = CreatePen(PS_SOLID, 1, kFrame);
        HGDIOBJ oldPen = SelectObject(hdc, pen);
        HGDIOBJ oldBrush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
        Rectangle(hdc, rc.left, rc.top, rc.right, rc.bottom);
        SelectObject(hdc, oldBrush);
        SelectObject(hdc, oldPen);
        DeleteObject(pen);
        RECT inner = {rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1};
        fill(inner, kSelectedFill);
        return;
    }
    // Unselected: one column per gradient entry, then the plain background over the rest.
    for (int i = 0; i < kStripWidth; ++i) {
        RECT column = {rc.left + i, rc.top, rc.left + i + 1, rc.bottom};
        fill(column, kGradient[i]);
    }
    RECT rest = {rc.left + kStripWidth, rc.top, rc.right, rc.bottom};
    fill(rest, kBackground);
}

void DrawBitmap(HDC hdc, HINSTANCE hInst, UINT nID, const RECT& rc) {
    // ID 0 draws nothing, as for the test items created with 0 IDs.
    if (nID == 0) return;
    HBITMAP bitmap = LoadBitmapW(hInst, MAKEINTRESOURCEW(nID));
    if (bitmap == nullptr) return;
    HDC mem = CreateCompatibleDC(hdc);
    if (mem != nullptr) {
        HGDIOBJ old = SelectObject(mem, bitmap);
        BitBlt(hdc, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
    }
    // The bitmap is deleted only after the memory DC has given it back and been deleted.
    DeleteObject(bitmap);
}

void DrawIcon(HDC hdc, HINSTANCE hInst, UINT nID, const RECT& rc) {
    if (nID == 0) return;
    // A private copy (not the shared one LoadIcon keeps): destroyed below.
    HICON icon = static_cast<HICON>(LoadImageW(hInst, MAKEINTRESOURCEW(nID), IMAGE_ICON, 16, 16, 0));
    if (icon == nullptr) return;
    DrawIconEx(hdc, rc.left, rc.top, icon, 16, 16, 0, nullptr, DI_NORMAL);
    DestroyIcon(icon);
}

void DrawText(HDC hdc, const CString& strText, const RECT& rcText) {
    // A font is created and deleted on each call; if creation fails, the DC's current font is
    // used.
    HFONT font = CreateSkinCaptionFont();
    HGDIOBJ old = font ? SelectObject(hdc, font) : nullptr;
    COLORREF oldColour = SetTextColor(hdc, kText);
    RECT rc = rcText;
    ::DrawTextW(hdc, strText.GetString(), strText.GetLength(), &rc,
                DT_SINGLELINE | DT_VCENTER | DT_WORDBREAK | DT_NOCLIP | DT_END_ELLIPSIS);
    SetTextColor(hdc, oldColour);
    if (old) SelectObject(hdc, old);
    if (font) DeleteObject(font);
}

void DrawItem(HDC hdc, HINSTANCE hInst, const tagXPMENUITEM& item, const RECT& rcItem, bool bSelected) {
    // Transparent mode keeps the text from painting boxes over the strip and the background.
    int oldMode = SetBkMode(hdc, TRANSPARENT);
    ItemLayout layout = Layout(item, rcItem, bSelected);
    if (layout.background) DrawBackground(hdc, bSelected, rcItem);
    if (layout.picture == ItemLayout::Picture::Bitmap)
        DrawBitmap(hdc, hInst, layout.pictureId, layout.pictureRect);
    else if (layout.picture == ItemLayout::Picture::Icon)
        DrawIcon(hdc, hInst, layout.pictureId, layout.pictureRect);
    if (layout.text) DrawText(hdc, item.Text, layout.textRect);
    SetBkMode(hdc, oldMode);
}

}  // namespace xpmenu

IMPLEMENT_DYNAMIC(CXPMenu, CMenu)

void CXPMenu::MeasureItem(LPMEASUREITEMSTRUCT lpMIS) {
    // The banner ID gets the banner height; the tests expect 25 pixels for it and 22 for the other
    // items.
    SIZE size = xpmenu::ItemSize(lpMIS->itemID);
    lpMIS->itemWidth = static_cast<UINT>(size.cx);
    lpMIS->itemHeight = static_cast<UINT>(size.cy);
}

void CXPMenu::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
    // itemData is the pointer passed to AppendMenu for an owner-drawn item, so the item must
    // outlive the menu; without one, nothing is drawn.
    const auto* item = reinterpret_cast<const tagXPMENUITEM*>(lpDIS->itemData);
    if (item == nullptr) return;
    // ODS_SELECTED picks the framed look and the hot picture.
    xpmenu::DrawItem(lpDIS->hDC, AfxGetResourceHandle(), *item, lpDIS->rcItem, (lpDIS->itemState & ODS_SELECTED) != 0);
}

void CXPMenu::DrawBackground(CDC* pDC, BOOL bSelected, CRect rc) {
    xpmenu::DrawBackground(pDC->GetSafeHdc(), bSelected != FALSE, rc);
}

void CXPMenu::DrawItemBitmap(CDC* pDC, UINT nNormalID, UINT nHotID, BOOL bHot, CRect rc) {
    // The hot look moves up and left one pixel, as Layout does for selected items.
    if (bHot) rc.OffsetRect(-1, -1);
    xpmenu::DrawBitmap(pDC->GetSafeHdc(), AfxGetResourceHandle(), bHot ? nHotID : nNormalID, rc);
}

void CXPMenu::DrawItemText(CDC* pDC, const CString& strText, CRect rc) {
    // The 8 pixels match the gap Layout leaves between strip and text.
    rc.left += 8;
    xpmenu::DrawText(pDC->GetSafeHdc(), strText, rc);
}
