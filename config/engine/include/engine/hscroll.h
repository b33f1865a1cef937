// Horizontal scrolling of the window under the mouse cursor. The method
// depends on the window's class: scroll-bar messages to the parent of a bar
// found near the cursor, clicks on the bar's arrows, arrow keys for the
// browsers, a script call for web pages, or a plain scroll message.
#pragma once

#include <windows.h>

#include <classlib/wnd.h>

// count > 0 scrolls left count steps, count < 0 right -count steps, 0 only
// searches.
void ScrollHorizontal(int count);

// Scrolls the web page under the cursor by 10 pixels.
void ScrollIEDocument(bool left);
// The same for a given window (the one found under the cursor before).
void ScrollIEDocument(bool left, HWND hwnd);

// The scroll-bar search for one ScrollHorizontal call. A window class of the
// class library that is never created as a window: it only carries the
// cursor position through the search.
class CFindScrollBar : public CWnd {
public:
    explicit CFindScrollBar(POINT ptCursor) : m_ptCursor(ptCursor) {}
    ~CFindScrollBar() override = default;

    HWND FindScrollBarNearCursor(HWND hwnd);
    bool IsScrollBarCandidate(HWND hwnd) const;
    HWND FindScrollBarInChildren(HWND hwnd);
    HWND FindScrollBarAmongSiblings(HWND hwnd);

    // The cursor position in screen coordinates, taken once when the call
    // starts.
    POINT m_ptCursor;

    DECLARE_MESSAGE_MAP()
};

// EnumChildWindows callback over the neighbours of the target; lParam is the
// CFindScrollBar. Returns FALSE to stop.
BOOL CALLBACK EnumScrollBarProc(HWND hwnd, LPARAM lParam);

bool IsScrollTargetWindow(HWND hwnd);
bool HasProgmanAncestor(HWND hwnd);

// Rectangle of the window whose neighbouring bars are enumerated, and the bar
// that enumeration found.
extern RECT g_rcScrollTarget;
extern HWND g_hFoundScrollBar;
