#include "controls/skinpanel.h"

#include <settings/language.h>

CString SkinText(const WCHAR* key, const WCHAR* fallback) {
    const CString& text = g_LanguageTexts[key];
    return text.IsEmpty() ? CString(fallback) : text;
}

SIZE SkinPanelSize(Gdiplus::Bitmap* picture, SIZE fallback) {
    if (picture != nullptr && picture->GetLastStatus() == Gdiplus::Ok && picture->GetWidth() > 0 &&
        picture->GetHeight() > 0)
        return {static_cast<LONG>(picture->GetWidth()), static_cast<LONG>(picture->GetHeight())};
    return fallback;
}

POINT SkinCentredOrigin(SIZE panel, SIZE fullScreen) {
    return {(fullScreen.cx - panel.cx) / 2, (fullScreen.cy - panel.cy) / 2};
}

void PlaceSkinPanel(CWnd& wnd, SIZE panel) {
    POINT origin =
        SkinCentredOrigin(panel, {GetSystemMetrics(SM_CXFULLSCREEN), GetSystemMetrics(SM_CYFULLSCREEN)});
    wnd.MoveWindow(origin.x, origin.y, panel.cx, panel.cy, TRUE);
}

void PaintSkinPanel(HDC hdc, SIZE panel, Gdiplus::Bitmap* picture) {
    bool drawn = false;
    if (picture != nullptr && picture->GetLastStatus() == Gdiplus::Ok) {
        Gdiplus::Graphics graphics(hdc);
        drawn = graphics.DrawImage(picture, Gdiplus::Rect(0, 0, panel.cx, panel.cy), 0, 0, panel.cx, panel.cy,
                                   Gdiplus::UnitPixel) == Gdiplus::Ok;
    }
    if (!drawn) {
        RECT rc = {0, 0, panel.cx, panel.cy};
        COLORREF old = SetBkColor(hdc, kSkinPlainPanel);
        ExtTextOutW(hdc, 0, 0, ETO_OPAQUE, &rc, nullptr, 0, nullptr);
        SetBkColor(hdc, old);
    }
}

void CreateSkinButton(CBitmapBtn& button, CWnd* parent, const RECT& rc, Gdiplus::Bitmap* normal,
                      Gdiplus::Bitmap* hover, Gdiplus::Bitmap* pressed, Gdiplus::Bitmap* disabled,
                      const CString* caption) {
    if (!button.Create(L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, rc, parent, 0)) return;
    button.SetImages(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, normal, hover, pressed, disabled);
    if (caption != nullptr) button.SetButtonText(*caption, 1);
}
