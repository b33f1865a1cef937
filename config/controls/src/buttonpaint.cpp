// Painting of the skinned buttons.
#include "controls/buttonpaint.h"

HFONT CreateSkinCaptionFont(int nHeight, int nEscapement, int nWeight) {
    // The escapement is in tenths of a degree, and the caption font uses the MS Shell Dlg face.
    return CreateFontW(nHeight, 0, nEscapement, 0, nWeight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, L"MS Shell Dlg");
}

void PaintBitmapBtn(HDC hdc, const RECT& rcClient, Gdiplus::Bitmap* pPicture, const CString& strCaption,
                    COLORREF crCaption, int nFontHeight, int nTextAngle, BOOL bLeftText) {
    if (hdc == nullptr) return;
    // The picture is stretched over the client rectangle; without one, only the caption is drawn.
    if (pPicture != nullptr) {
        Gdiplus::Graphics graphics(hdc);
        graphics.DrawImage(pPicture, static_cast<INT>(rcClient.left), static_cast<INT>(rcClient.top),
                           static_cast<INT>(rcClient.right - rcClient.left),
                           static_cast<INT>(rcClient.bottom - rcClient.top));
    }
    if (strCaption.IsEmpty()) return;
    int escapement = nTextAngle == 2 ? 900 : nTextAngle == 3 ? 2700 : 0;
    HFONT font = CreateSkinCaptionFont(nFontHeight, escapement);
    if (font == nullptr) return;
    int oldMode = SetBkMode(hdc, TRANSPARENT);
    HGDIOBJ oldFont = SelectObject(hdc, font);
    COLORREF oldColour = SetTextColor(hdc, crCaption);
    RECT rc = rcClient;
    // The caption is inset 3 pixels from the left edge.
    rc.left += 3;
    if (escapement == 0) {
        UINT format = DT_SINGLELINE | DT_VCENTER | DT_WORDBREAK | DT_NOCLIP | DT_END_ELLIPSIS;
        if (!bLeftText) format |= DT_CENTER;
        DrawTextW(hdc, strCaption.GetString(), strCaption.GetLength(), &rc, format);
    } else {
        // A turned caption: measured along its own line, then placed so that
        // it stands centred (or at the left edge) in the rectangle; the
        // text's top faces left at 90 degrees and right at 270.
        HFONT flat = CreateSkinCaptionFont(nFontHeight, 0);
        SIZE extent = {0, 0};
        if (flat != nullptr) {
            HGDIOBJ f = SelectObject(hdc, flat);
            GetTextExtentPoint32W(hdc, strCaption.GetString(), strCaption.GetLength(), &extent);
            SelectObject(hdc, f);
            DeleteObject(flat);
        }
        // For example, with the inset rectangle 3..40 by 0..100 and a text 60 long and 14 high, cx
        // is 21 and cy is 50. At 90 degrees the text starts at (14, 80) and runs up to y 20. At
        // 270 degrees it starts at (28, 20) and runs down.
        int cx = bLeftText ? rc.left + extent.cy / 2 : (rc.left + rc.right) / 2;
        int cy = (rc.top + rc.bottom) / 2;
        // Top-left alignment makes the given point the text's starting corner. The previous
        // alignment is restored afterwards.
        UINT oldAlign = SetTextAlign(hdc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
        if (escapement == 900)
            TextOutW(hdc, cx - extent.cy / 2, cy + extent.cx / 2, strCaption.GetString(), strCaption.GetLength());
        else
            TextOutW(hdc, cx + extent.cy / 2, cy - extent.cx / 2, strCaption.GetString(), strCaption.GetLength());
        SetTextAlign(hdc, oldAlign);
    }
    // Colour, font and mode are restored before the font is deleted, so the DC never keeps a
    // deleted font selected.
    SetTextColor(hdc, oldColour);
    SelectObject(hdc, oldFont);
    SetBkMode(hdc, oldMode);
    DeleteObject(font);
}

void PaintStateBitmapBtn(HDC hdc, const RECT& rcClient, HBITMAP hState, const CString& strCaption,
                         COLORREF crCaption, bool bPressedLook, StateCaptionLayout layout) {
    if (hdc == nullptr) return;
    // The state bitmap is copied one to one from its top-left corner and is not stretched.
    const int width = rcClient.right - rcClient.left, height = rcClient.bottom - rcClient.top;
    if (width <= 0 || height <= 0) return;
    HDC stateDC = CreateCompatibleDC(hdc);
    if (stateDC == nullptr) return;
    HGDIOBJ oldState = hState ? SelectObject(stateDC, hState) : nullptr;
    // Without a caption the state picture is copied straight to the DC, with no off-screen step.
    if (strCaption.IsEmpty()) {
        if (hState) BitBlt(hdc, rcClient.left, rcClient.top, width, height, stateDC, 0, 0, SRCCOPY);
        if (oldState) SelectObject(stateDC, oldState);
        DeleteDC(stateDC);
        return;
    }
    // Off-screen: the state picture (or what the DC shows now), then the
    // caption, then one copy to the DC.
    HDC offDC = CreateCompatibleDC(hdc);
    HBITMAP offBmp = CreateCompatibleBitmap(hdc, width, height);
    HGDIOBJ oldOff = offDC && offBmp ? SelectObject(offDC, offBmp) : nullptr;
    // If the off-screen DC or bitmap cannot be made, everything is drawn directly on hdc at the
    // client rectangle's offset.
    HDC target = oldOff ? offDC : hdc;
    int ox = oldOff ? 0 : rcClient.left, oy = oldOff ? 0 : rcClient.top;
    if (oldOff) {
        // Without a state picture, what hdc already shows is copied in as the background.
        if (hState)
            BitBlt(offDC, 0, 0, width, height, stateDC, 0, 0, SRCCOPY);
        else
            BitBlt(offDC, 0, 0, width, height, hdc, rcClient.left, rcClient.top, SRCCOPY);
    } else if (hState) {
        BitBlt(hdc, rcClient.left, rcClient.top, width, height, stateDC, 0, 0, SRCCOPY);
    }
    SetBkMode(target, TRANSPARENT);
    SetTextColor(target, crCaption);
    HFONT font = CreateSkinCaptionFont();
    HGDIOBJ oldFont = font ? SelectObject(target, font) : nullptr;
    SIZE extent = {0, 0};
    GetTextExtentPoint32W(target, strCaption.GetString(), strCaption.GetLength(), &extent);
    // For example, in an 80 x 24 area a 40 x 14 caption starts at (20, 5).
    const int x = width / 2 - extent.cx / 2;
    const int y = height / 2 - extent.cy / 2;
    const UINT format = DT_CENTER | DT_WORDBREAK | DT_SINGLELINE | DT_NOCLIP | DT_END_ELLIPSIS;
    // The pressed look shifts the caption box one pixel down and one pixel further right than the
    // boxed layout, so the caption appears to sink.
    if (bPressedLook) {
        RECT rc = {ox + 9, oy + y + 1, ox + width - 4, oy + height + 1};
        DrawTextW(target, strCaption.GetString(), strCaption.GetLength(), &rc, format);
    } else if (layout == StateCaptionLayout::Boxed) {
        RECT rc = {ox + 8, oy + y, ox + width - 5, oy + height};
        DrawTextW(target, strCaption.GetString(), strCaption.GetLength(), &rc, format);
    } else {
        TextOutW(target, ox + x, oy + y, strCaption.GetString(), strCaption.GetLength());
    }
    if (oldFont) SelectObject(target, oldFont);
    if (font) DeleteObject(font);
    // One copy to the screen, then the off-screen bitmap is unselected before it is deleted.
    if (oldOff) {
        BitBlt(hdc, rcClient.left, rcClient.top, width, height, offDC, 0, 0, SRCCOPY);
        SelectObject(offDC, oldOff);
    }
    if (offBmp) DeleteObject(offBmp);
    if (offDC) DeleteDC(offDC);
    if (oldState) SelectObject(stateDC, oldState);
    DeleteDC(stateDC);
}
