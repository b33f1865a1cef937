// The bodies of CSkinPage<Page>, instantiated once for each page in its own
// source file.
#pragma once

#include <dialogs/skinpage.h>

#include <dialogs/pagepaint.h>

#include <app/startmarks.h>
#include <controls/picture.h>
#include <settings/language.h>
#include <settings/stores.h>

namespace skinpage {

// Style of every control of the pages: an owner-drawn child, shown.
constexpr DWORD kControlStyle = WS_CHILD | WS_VISIBLE | BS_OWNERDRAW;

// The page's follow-up dialogs, as the choice model asks for them.
class HostDialogs final : public pagemodel::ChoiceDialogs {
public:
    // Forwards each follow-up dialog to the host, with the page as the dialog's owner.
    HostDialogs(CPageHost& host, CWnd* pPage) : m_host(host), m_pPage(pPage) {}
    bool RunKeyCombo(uint8_t& modifiers, uint8_t& key1, uint8_t& key2) override {
        return m_host.RunKeyCombo(m_pPage, modifiers, key1, key2);
    }
    bool RunProgramChoice(const CString& current, CString& chosen) override {
        return m_host.RunProgramChoice(m_pPage, current, chosen);
    }
    bool RunMacroEditor(int current, int& chosen) override { return m_host.RunMacroEditor(m_pPage, current, chosen); }

private:
    CPageHost& m_host;
    CWnd* m_pPage;
};

}  // namespace skinpage

template <class Page>
BOOL CSkinPage<Page>::OnInitDialog() {
    // Data is set up before the controls are created, and the captions are filled only once the
    // controls exist.
    CDialog::OnInitDialog();
    static_cast<CPublicData*>(this)->InitData();
    P().CreateControls();
    const bool mouse = Page::kKind == pagemodel::PageKind::Mouse;
    StartupMark(mouse ? "mouse page controls created" : "keyboard page controls created");
    StartHoverTimer();
    ShowButtonData(&g_CurDeviceData);
    StartupMark(mouse ? "mouse page captions and tooltips set" : "keyboard page captions and tooltips set");
    return TRUE;
}

template <class Page>
void CSkinPage<Page>::RebuildRects() {
    Page& p = P();
    pagemodel::PageItem items[MAX_KEYS];
    int n = pagemodel::PageItems(g_CurUiInfo, Page::kKind, items);
    p.ItemCountRef() = n;
    if (n <= 0) return;
    p.CaptionRects().RemoveAll();
    p.m_MarkRects.RemoveAll();
    for (int i = 0; i < n; ++i) {
        p.CaptionRects().Add(items[i].caption);
        p.m_MarkRects.Add(items[i].mark);
    }
}

template <class Page>
void CSkinPage<Page>::CreateCaption(int i, int nSet) {
    Page& p = P();
    RECT rc = p.CaptionRects()[i];
    auto& box = p.CaptionBox(i);
    box.Create(L"", skinpage::kControlStyle, rc, this, 0);
    box.m_crNormal = 0x676153;
    box.m_crHover = Page::kCaptionHover;
    box.m_crPressed = 0x248DEB;
    Page::SetCaptionImages(box, p.m_bmpPageNormal[nSet], p.m_bmpPageHover[nSet], p.m_bmpPagePressed[nSet], rc);
}

template <class Page>
void CSkinPage<Page>::CreateMark(int i, int nSet) {
    Page& p = P();
    RECT mark = p.m_MarkRects[i];
    p.m_Marks[i].Create(L"", skinpage::kControlStyle, mark, this, 0);
    // A mark uses the normal picture for its first two states and the pressed picture for the
    // other two.
    p.m_Marks[i].SetImages(p.m_bmpPageNormal[nSet], p.m_bmpPageNormal[nSet], p.m_bmpPagePressed[nSet],
                           p.m_bmpPagePressed[nSet], mark);
}

template <class Page>
void CSkinPage<Page>::CreateControlsFrom(int nSet) {
    // Every caption is created before any mark.
    int n = P().ItemCountRef();
    for (int i = 0; i < n; ++i) CreateCaption(i, nSet);
    for (int i = 0; i < n; ++i) CreateMark(i, nSet);
}

template <class Page>
void CSkinPage<Page>::ShowButtonData(tagTEVRA24G_DATA_* pData) {
    if (pData == nullptr) return;
    Page& p = P();
    int n = p.ItemCountRef();
    pagemodel::CaptionView views[MAX_KEYS];
    // ShowCaptions may rewrite empty records in pData, and the count is capped only after this
    // call.
    int reset = pagemodel::ShowCaptions(*pData, g_CurUiInfo, Page::kKind, n, views);
    if (n > pagemodel::Capacity(Page::kKind)) n = pagemodel::Capacity(Page::kKind);
    const CString empty;
    for (int i = 0; i < n; ++i) {
        auto& box = p.CaptionBox(i);
        box.SetButtonText(views[i].text);
        // The old tooltip is cleared first, so a caption that becomes short loses it.
        box.SetToolTipText(&empty);
        if (!views[i].tip.IsEmpty()) box.SetToolTipText(&views[i].tip);
    }
    // Filters are sent again only when items of the current record were reset, not when the edit
    // copy was.
    if (reset > 0 && pData == &g_CurDeviceData) m_pHost->SendFilters();
}

template <class Page>
void CSkinPage<Page>::RestoreDefaults() {
    // Defaults go into the current record, and the edit copy is then reset to match.
    pagemodel::RestoreDefaults(g_CurDeviceData, g_CurUiInfo, Page::kKind, P().ItemCountRef());
    ShowButtonData(&g_CurDeviceData);
    g_EditDeviceData = g_CurDeviceData;
}

template <class Page>
void CSkinPage<Page>::ReloadSkinBitmaps(CBitmap* pNormal, CBitmap* pHover, CBitmap* pPressed, RECT rc) {
    Page& p = P();
    // New pictures are cut into the set not in use, and the set in use is then deleted; captions
    // and marks point at the new set only after ApplySkinLayout, which PagesReloadSkins calls
    // afterwards.
    int shown = CurrentSet(), next = 1 - shown;
    CClientDC dc(this);
    if (pNormal) CutBitmap(&dc, p.m_bmpPageNormal[next], *pNormal, rc.left, rc.top, rc.right, rc.bottom);
    if (pHover) CutBitmap(&dc, p.m_bmpPageHover[next], *pHover, rc.left, rc.top, rc.right, rc.bottom);
    if (pPressed) CutBitmap(&dc, p.m_bmpPagePressed[next], *pPressed, rc.left, rc.top, rc.right, rc.bottom);
    p.m_nPictureSet = next == 0 ? 1 : 0;
    p.m_bmpPageNormal[shown].DeleteObject();
    p.m_bmpPageHover[shown].DeleteObject();
    p.m_bmpPagePressed[shown].DeleteObject();
    Invalidate(FALSE);
}

template <class Page>
void CSkinPage<Page>::ApplySkinLayout() {
    // A layout that does not fit leaves the page exactly as it was.
    if (!pagemodel::LayoutFits(g_CurUiInfo, Page::kKind)) return;
    Page& p = P();
    RebuildRects();
    int n = p.ItemCountRef(), set = CurrentSet();
    for (int i = 0; i < n; ++i) {
        auto& box = p.CaptionBox(i);
        // An item beyond the ones created so far gets its caption and mark created now; existing
        // ones are re-skinned and moved.
        if (box.GetSafeHwnd() == nullptr) {
            CreateCaption(i, set);
            CreateMark(i, set);
            continue;
        }
        RECT rc = p.CaptionRects()[i];
        Page::SwapCaptionImages(box, p.m_bmpPageNormal[set], p.m_bmpPageHover[set], p.m_bmpPagePressed[set], rc);
        box.MoveWindow(&rc);
        box.Invalidate();
        box.ShowWindow(SW_SHOW);
        RECT mark = p.m_MarkRects[i];
        CGDIBitmapBtn& m = p.m_Marks[i];
        m.SwapImages(p.m_bmpPageNormal[set], p.m_bmpPageNormal[set], p.m_bmpPagePressed[set],
                     p.m_bmpPagePressed[set], mark);
        m.MoveWindow(&mark);
        m.Invalidate();
        m.ShowWindow(SW_SHOW);
    }
    // Items beyond the layout are hidden but kept, so a larger layout later reuses their windows.
    for (int i = n; i < pagemodel::Capacity(Page::kKind); ++i) {
        if (p.CaptionBox(i).GetSafeHwnd() == nullptr) continue;
        p.CaptionBox(i).ShowWindow(SW_HIDE);
        if (p.m_Marks[i].GetSafeHwnd() != nullptr) p.m_Marks[i].ShowWindow(SW_HIDE);
    }
    Invalidate(FALSE);
}

template <class Page>
void CSkinPage<Page>::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    pagepaint::PaintPageBackground(dc.GetSafeHdc(), rc,
                                   static_cast<HBITMAP>(P().m_bmpPageNormal[CurrentSet()].GetSafeHandle()));
}

template <class Page>
void CSkinPage<Page>::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == Page::kHoverTimer) UpdateHover();
    // The message is passed on to the default handling in every case.
    Default();
}

template <class Page>
void CSkinPage<Page>::StartHoverTimer() {
    // The flag is true only when SetTimer succeeded, so a running timer is never started twice.
    if (m_bHoverTimer || GetSafeHwnd() == nullptr) return;
    m_bHoverTimer = SetTimer(Page::kHoverTimer, QX_PAGE_HOVER_MS) != 0;
}

template <class Page>
void CSkinPage<Page>::UpdateHover() {
    Page& p = P();
    int n = p.ItemCountRef();
    if (n > pagemodel::Capacity(Page::kKind)) n = pagemodel::Capacity(Page::kKind);
    POINT cursor;
    if (!::GetCursorPos(&cursor)) return;
    CWnd* parent = GetParent();
    const bool shown = IsWindowVisible() != FALSE;
    // A page off the screen shows no pointer: every mark goes out.
    bool inFront = shown && parent != nullptr && parent->GetSafeHwnd() == ::GetForegroundWindow();
    // The moved point also lies outside the page's rectangle, so the timer stops as well.
    if (!shown) cursor = POINT{-32768, -32768};
    RECT captions[MAX_KEYS];
    bool lit[MAX_KEYS], repaint[MAX_KEYS];
    for (int i = 0; i < n; ++i) {
        captions[i] = RECT{0, 0, 0, 0};
        auto& box = p.CaptionBox(i);
        // Both rectangles are in screen coordinates, like the cursor; a hidden caption keeps an
        // empty rectangle and is never hovered.
        if (box.GetSafeHwnd() != nullptr && box.IsWindowVisible()) box.GetWindowRect(&captions[i]);
        lit[i] = p.m_Marks[i].m_bHighlight != FALSE;
    }
    if (pagemodel::UpdateHoverMarks(captions, n, cursor, inFront, lit, repaint) != 0) {
        for (int i = 0; i < n; ++i) {
            if (!repaint[i]) continue;
            p.m_Marks[i].m_bHighlight = lit[i] ? TRUE : FALSE;
            if (p.m_Marks[i].GetSafeHwnd() != nullptr) p.m_Marks[i].Invalidate();
        }
    }
    bool anyLit = false;
    for (int i = 0; i < n; ++i) anyLit = anyLit || lit[i];
    RECT page = {};
    GetWindowRect(&page);
    // Once stopped, the timer starts again from WM_SETCURSOR.
    if (m_bHoverTimer && !pagemodel::KeepsHoverTimer(shown, ::PtInRect(&page, cursor) != FALSE, anyLit)) {
        KillTimer(Page::kHoverTimer);
        m_bHoverTimer = false;
    }
}

template <class Page>
void CSkinPage<Page>::CloseMenus() {
    m_pHost->CloseFunctionMenu();
    m_pHost->CloseDeviceMenu();
}

template <class Page>
BOOL CSkinPage<Page>::OnCommand(WPARAM wParam, LPARAM lParam) {
    // Open menus close on every command; a click on a caption then selects it and opens the
    // function menu, and the command still goes on to CDialog.
    CloseMenus();
    Page& p = P();
    int n = p.ItemCountRef();
    if (n > pagemodel::Capacity(Page::kKind)) n = pagemodel::Capacity(Page::kKind);
    HWND from = reinterpret_cast<HWND>(lParam);
    for (int i = 0; i < n; ++i) {
        if (from != nullptr && p.CaptionBox(i).GetSafeHwnd() == from) {
            p.m_nSelected = i;
            m_pHost->OpenFunctionMenu(this, Page::kKind == pagemodel::PageKind::Keyboard);
        }
    }
    return CDialog::OnCommand(wParam, lParam);
}

template <class Page>
void CSkinPage<Page>::OnLButtonDown(UINT, CPoint) {
    CloseMenus();
    Default();
}

template <class Page>
LRESULT CSkinPage<Page>::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The function menu is closed before the choice is applied; all three messages still go on to
    // CDialog.
    if (message == WM_MENUITEM_CHOSEN) {
        m_pHost->CloseFunctionMenu();
        ApplyFunction(wParam, lParam);
    } else if (message == WM_REFRESH_BUTTONS) {
        ShowButtonData(&g_CurDeviceData);
    } else if (message == WM_SETCURSOR) {
        // The pointer moves over the page or one of its controls (their
        // WM_SETCURSOR comes up to the page first): hover is watched again.
        StartHoverTimer();
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

template <class Page>
void CSkinPage<Page>::ApplyFunction(WPARAM wParam, LPARAM lParam) {
    Page& p = P();
    skinpage::HostDialogs dialogs(*m_pHost, this);
    // Choices are written to the edit copy, not to the current record.
    pagemodel::ChoiceTarget target{Page::kKind, &g_EditDeviceData, &g_CurUiInfo, &g_MacroData, &p.ItemCountRef(),
                                   &p.m_nSelected};
    switch (pagemodel::ApplyChoice(target, wParam, lParam, dialogs)) {
    // Every outcome other than Refused or Written leaves the selection and the captions as they
    // were.
    case pagemodel::ChoiceOutcome::Refused:
        m_pHost->ShowWarning(this, g_LanguageTexts.Get(L"tc_msg1"));
        break;
    case pagemodel::ChoiceOutcome::Written:
        ShowButtonData(&g_EditDeviceData);
        p.m_nSelected = -1;
        break;
    default:
        break;
    }
}

template <class Page>
BOOL CSkinPage<Page>::PreTranslateMessage(MSG* pMsg) {
    // These four keys are swallowed on both down and up, so they never reach the dialog's own key
    // handling, where Escape and Enter would end the page.
    if (pMsg->message == WM_KEYDOWN || pMsg->message == WM_KEYUP) {
        switch (pMsg->wParam) {
        case VK_ESCAPE:
        case VK_SPACE:
        case VK_RETURN:
        case VK_F1:
            return TRUE;
        default:
            break;
        }
    }
    return CDialog::PreTranslateMessage(pMsg);
}

template <class Page>
BOOL CSkinPage<Page>::DestroyWindow() {
    Page& p = P();
    // Both picture sets are freed, whichever one is in use.
    for (int s = 0; s < 2; ++s) {
        p.m_bmpPageNormal[s].DeleteObject();
        p.m_bmpPageHover[s].DeleteObject();
        p.m_bmpPagePressed[s].DeleteObject();
    }
    KillTimer(Page::kHoverTimer);
    m_bHoverTimer = false;
    return CDialog::DestroyWindow();
}
