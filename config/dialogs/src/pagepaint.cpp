/*
 * Paints a page's background: the picture at its own size in the top-left corner, then the panel
 * colour over the rest of the client area in two strips, one to the right of the picture and one
 * below it.
 */
#include <dialogs/pagepaint.h>

namespace pagepaint {

namespace {

// An empty or inverted rectangle is skipped; a brush is created and deleted on each call.
void Fill(HDC hdc, int left, int top, int right, int bottom) {
    if (right <= left || bottom <= top) return;
    RECT r = {left, top, right, bottom};
    HBRUSH brush = CreateSolidBrush(kPanel);
    FillRect(hdc, &r, brush);
    DeleteObject(brush);
}

}  // namespace

void PaintPageBackground(HDC hdc, const RECT& rc, HBITMAP hPicture) {
    BITMAP bm = {};
    if (hPicture == nullptr || GetObjectW(hPicture, sizeof bm, &bm) == 0) bm.bmWidth = bm.bmHeight = 0;
    int w = bm.bmWidth, h = bm.bmHeight;
    if (w > 0 && h > 0) {
        HDC mem = CreateCompatibleDC(hdc);
        HGDIOBJ old = SelectObject(mem, hPicture);
        BitBlt(hdc, 0, 0, w, h, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
    } else {
        w = h = 0;
    }
    // Right of the picture, then below it.
    Fill(hdc, w > rc.left ? w : rc.left, rc.top, rc.right, rc.bottom);
    Fill(hdc, rc.left, h > rc.top ? h : rc.top, w < rc.right ? w : rc.right, rc.bottom);
}

}  // namespace pagepaint
