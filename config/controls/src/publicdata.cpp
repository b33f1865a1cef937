// The dialog base interface and the shared handlers of skinned windows.
#include "controls/publicdata.h"

void CPublicData::InitData() {}
void CPublicData::UpdateHover() {}

void SkinBeginDrag(CWnd* pWnd, LPARAM lParamPoint) {
    if (pWnd == nullptr || pWnd->m_hWnd == nullptr) return;
    // WM_NCLBUTTONDOWN carries screen coordinates.
    POINT pt = {static_cast<short>(LOWORD(lParamPoint)), static_cast<short>(HIWORD(lParamPoint))};
    ::ClientToScreen(pWnd->m_hWnd, &pt);
    pWnd->PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(pt.x, pt.y));
}

void SkinDeletePictures(Gdiplus::Bitmap*& pNormal, Gdiplus::Bitmap*& pHover, Gdiplus::Bitmap*& pPressed) {
    delete pNormal;
    delete pHover;
    delete pPressed;
    pNormal = pHover = pPressed = nullptr;
}
