// What the mouse page and the keyboard page share: the main window's
// interface of both (captions from a settings record, restoring the
// defaults, the pictures and layout of another model), the hover timer that
// lights the marks, the function menu on a click, the choice written into
// the working copy, and the keys both swallow.
//
// CSkinPage<Page> is the first base of CDlgMouse and CDlgKeyBoard, which
// keep their own members (count, rectangle lists, picture sets, the caption
// boxes and the marks) and tell the base what differs:
//   Page::kKind                   pagemodel::PageKind of the page
//   Page::kHoverTimer             id of the 200 ms hover timer
//   Page::kCaptionHover           caption colour under the pointer
//   Page::ItemCountRef()          the page's item count (int&)
//   Page::CaptionRects()          CArray<RECT, RECT>& of the caption boxes
//   Page::CaptionBox(i)           caption box i (CGDIBitmapBtn or CGDIBitmapBtnEx)
//   Page::SetCaptionImages(b, normal, hover, pressed, rc)    first picture set
//   Page::SwapCaptionImages(b, normal, hover, pressed, rc)   next picture set
//   Page::CreateControls()        the page's CreateButtons / CreateKeyButtons
// and the members both name alike: m_nSelected, m_nPictureSet,
// m_bmpPageNormal/Hover/Pressed[2], m_MarkRects, m_Marks[].
#pragma once

#include <windows.h>

#include <app/messages.h>
#include <classlib/classlib.h>
#include <controls/gdibitmapbtn.h>
#include <controls/publicdata.h>
#include <settings/records.h>

#include "dialogs/pagehost.h"
#include "dialogs/pagemodel.h"

// The hover timer's period.
#define QX_PAGE_HOVER_MS 200

template <class Page>
class CSkinPage : public CDialog, public CPublicData {
public:
    CSkinPage(UINT nIDTemplate, CWnd* pParent) : CDialog(nIDTemplate, pParent) {}

    // Redraws every caption from a settings record (g_CurDeviceData or
    // g_EditDeviceData). A record whose function has no text gets the
    // item's default function in that record; when that record is the
    // applied one, the driver gets the filters again.
    void ShowButtonData(tagTEVRA24G_DATA_* pData);
    // Gives the page's items of the applied settings their default
    // functions, shows them and copies the applied settings into the
    // working copy.
    void RestoreDefaults();
    // Takes the rectangle rc of a newly selected model's normal, hover and
    // pressed pictures into the picture set not shown and makes it current.
    void ReloadSkinBitmaps(CBitmap* pNormal, CBitmap* pHover, CBitmap* pPressed, RECT rc);
    // Lays the controls out for the current layout (new pictures, places,
    // created or hidden as the layout needs); a layout with no items or more
    // than the page holds leaves the page as it was.
    void ApplySkinLayout();

    // The host the page asks for menus, dialogs and filters (never null).
    void SetHost(CPageHost* pHost) { m_pHost = pHost ? pHost : &DefaultPageHost(); }
    CPageHost& Host() const { return *m_pHost; }

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL DestroyWindow() override;
    void UpdateHover() override;

    // The current picture set's index in the pairs (m_nPictureSet 1: the first).
    int CurrentSet() const { return static_cast<const Page*>(this)->m_nPictureSet ? 0 : 1; }

protected:
    afx_msg void OnPaint();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);

    // The choice of the function menu for the selected item.
    void ApplyFunction(WPARAM wParam, LPARAM lParam);
    // Rebuilds both rectangle lists from the current layout (the page's
    // InitData).
    void RebuildRects();
    // Creates caption box i (its colours and pictures) or mark i with the
    // pictures of set nSet; CreateControlsFrom: every caption box, then
    // every mark.
    void CreateCaption(int i, int nSet);
    void CreateMark(int i, int nSet);
    void CreateControlsFrom(int nSet);
    void CloseMenus();
    // Starts the hover timer unless it runs.
    void StartHoverTimer();

private:
    Page& P() { return *static_cast<Page*>(this); }
    CPageHost* m_pHost = &DefaultPageHost();
    bool m_bHoverTimer = false;
};
