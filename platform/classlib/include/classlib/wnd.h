// Run-time classes, command targets with message maps, CWnd and the
// application object.
//
// Message maps
// ------------
// A class that handles messages declares DECLARE_MESSAGE_MAP() in its body
// and defines its table in one source file:
//
//     BEGIN_MESSAGE_MAP(CMyWnd, CWnd)
//         ON_WM_CREATE()                        // int OnCreate(LPCREATESTRUCT)
//         ON_MESSAGE(WM_APP + 1, &CMyWnd::OnApp) // LRESULT OnApp(WPARAM, LPARAM)
//         ON_BN_CLICKED(IDC_GO, &CMyWnd::OnGo)  // void OnGo()
//     END_MESSAGE_MAP()
//
// The derived table is searched before the base table, so a derived entry
// overrides the base one. Handlers may be protected. An unhandled message
// goes to DefWindowProc (the window class's own procedure). Handlers call
// Default() or the base class's handler to get the default behaviour.
//
// Notifications from a child control (WM_COMMAND, WM_NOTIFY, WM_DRAWITEM,
// WM_MEASUREITEM, WM_CTLCOLOR*) are first offered to the child's own object
// (OnChildNotify: ON_CONTROL_REFLECT, ON_WM_CTLCOLOR_REFLECT, and the
// DrawItem/MeasureItem virtuals of the controls); a reflected notification
// does not reach the parent's map. Owner-drawn menu items go to the CMenu
// object attached to their menu. A WM_COMMAND with control id 0 is ignored
// by the base OnCommand: parents tell such controls apart by the window
// handle in lParam, in an OnCommand override.
//
// Objects and handles
// -------------------
// A CWnd created with Create/CreateEx (or a CDialog) is attached to its
// window before the window sees its first message (a thread WH_CBT hook),
// so WM_CREATE, WM_MEASUREITEM and WM_INITDIALOG reach the object. The
// object stays attached until WM_NCDESTROY, after which PostNcDestroy runs.
// FromHandle of a window without an object returns a temporary object that
// lives until the thread's message loop next goes idle: don't keep it.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>

#include "classlib/collections.h"
#include "classlib/cstring.h"
#include "classlib/geometry.h"

#ifndef afx_msg
#define afx_msg
#endif

class CObject;
class CCmdTarget;

// Lets a member function test its own object pointer for null (the
// GetSafeHwnd idiom: pParent->GetSafeHwnd() with pParent null).
template <class T>
inline const T* ClasslibOpaque(const T* p) noexcept {
    __asm__("" : "+r"(p));
    return p;
}
class CWnd;
class CDC;
class CMenu;
class CFont;
class CDataExchange;
class CWinApp;

// ---------------------------------------------------------------------------
// Run-time class information (thin): a name, a size and the base class.

struct CRuntimeClass {
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    const CRuntimeClass* m_pBaseClass;
    CObject* (*m_pfnCreateObject)();

    bool IsDerivedFrom(const CRuntimeClass* pBase) const noexcept {
        for (const CRuntimeClass* p = this; p; p = p->m_pBaseClass)
            if (p == pBase) return true;
        return false;
    }
    CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name)                          \
public:                                                      \
    static const CRuntimeClass class##class_name;            \
    const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
    DECLARE_DYNAMIC(class_name)       \
    static CObject* CreateObject();

#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                              \
    const CRuntimeClass class_name::class##class_name = {#class_name, sizeof(class_name),          \
                                                         RUNTIME_CLASS(base_class_name), nullptr}; \
    const CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                                   \
    CObject* class_name::CreateObject() { return new class_name; }                          \
    const CRuntimeClass class_name::class##class_name = {#class_name, sizeof(class_name), \
                                                         RUNTIME_CLASS(base_class_name),  \
                                                         &class_name::CreateObject};       \
    const CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

class CObject {
public:
    static const CRuntimeClass classCObject;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    virtual ~CObject() = default;
    bool IsKindOf(const CRuntimeClass* pClass) const { return GetRuntimeClass()->IsDerivedFrom(pClass); }

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

// Downcast checked against the run-time class; null when it does not fit.
#define DYNAMIC_DOWNCAST(class_name, object) \
    ((object) != nullptr && (object)->IsKindOf(RUNTIME_CLASS(class_name)) ? static_cast<class_name*>(object) : nullptr)

// ---------------------------------------------------------------------------
// Message maps.

// Messages offered to a child control's own map are keyed by
// WM_REFLECT_BASE + the message.
#define WM_REFLECT_BASE 0xBC00
// Every WM_CTLCOLOR* message is looked up under this key, with the control
// type (CTLCOLOR_EDIT ...) handed to the handler.
#ifndef WM_CTLCOLOR
#define WM_CTLCOLOR 0x0019
#endif
#ifndef ID_HELP
#define ID_HELP 0xE146
#endif

typedef BOOL (*AFX_MSG_THUNK)(CCmdTarget* pTarget, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;  // the window message (or lookup key, see above)
    UINT nCode;     // notification code for WM_COMMAND and WM_NOTIFY entries
    UINT nID;       // first control id for WM_COMMAND and WM_NOTIFY entries
    UINT nLastID;   // last control id of a range
    AFX_MSG_THUNK pfn;  // calls the handler; null ends the table
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// Leaves the class body in a protected section.
#define DECLARE_MESSAGE_MAP()                                   \
protected:                                                      \
    static const AFX_MSGMAP* GetThisMessageMap();               \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                        \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                                 \
        typedef theClass ThisClass [[maybe_unused]];                                  \
        typedef baseClass TheBaseClass;                                               \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP()                                                             \
        {0, 0, 0, 0, nullptr}};                                                       \
        static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
        return &messageMap;                                                           \
    }

// Thunk helpers: T is the handler's class, r the result.
#define AFX_THUNK(body)                                                                      \
    [](CCmdTarget* pTarget_, UINT message_, WPARAM wParam, LPARAM lParam, LRESULT* pResult) -> BOOL { \
        (void)message_;                                                                      \
        (void)wParam;                                                                        \
        (void)lParam;                                                                        \
        ThisClass* pThis_ = static_cast<ThisClass*>(pTarget_);                              \
        (void)pThis_;                                                                        \
        body                                                                                 \
    }
#define AFX_MSG_ENTRY(msg, body) {msg, 0, 0, 0, AFX_THUNK(body)},

// Any message: LRESULT fn(WPARAM, LPARAM).
#define ON_MESSAGE(message, memberFxn) \
    AFX_MSG_ENTRY(message, *pResult = (pThis_->*(memberFxn))(wParam, lParam); return TRUE;)

// WM_COMMAND from menus, accelerators and controls: void fn().
#define ON_COMMAND(id, memberFxn) \
    {WM_COMMAND, 0, (UINT)(id), (UINT)(id), AFX_THUNK((pThis_->*(memberFxn))(); *pResult = 0; return TRUE;)},
// void fn(UINT nID) for ids id1..id2.
#define ON_COMMAND_RANGE(id1, id2, memberFxn)                      \
    {WM_COMMAND, 0, (UINT)(id1), (UINT)(id2),                      \
     AFX_THUNK((pThis_->*(memberFxn))(LOWORD(wParam)); *pResult = 0; return TRUE;)},
// A control notification: void fn().
#define ON_CONTROL(code, id, memberFxn) \
    {WM_COMMAND, (UINT)(code), (UINT)(id), (UINT)(id), AFX_THUNK((pThis_->*(memberFxn))(); *pResult = 0; return TRUE;)},
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_DBLCLK(id, memberFxn) ON_CONTROL(CBN_DBLCLK, id, memberFxn)
// WM_NOTIFY: void fn(NMHDR*, LRESULT*).
#define ON_NOTIFY(code, id, memberFxn)                                            \
    {WM_NOTIFY, (UINT)(code), (UINT)(id), (UINT)(id),                             \
     AFX_THUNK(*pResult = 0; (pThis_->*(memberFxn))(reinterpret_cast<NMHDR*>(lParam), pResult); return TRUE;)},

// Reflected to the control itself. ON_CONTROL_REFLECT: void fn(), the parent
// does not see the notification; ON_CONTROL_REFLECT_EX: BOOL fn(), FALSE lets
// the parent handle it too.
#define ON_CONTROL_REFLECT(code, memberFxn)                                     \
    {WM_REFLECT_BASE + WM_COMMAND, (UINT)(code), 0, 0,                          \
     AFX_THUNK((pThis_->*(memberFxn))(); *pResult = 0; return TRUE;)},
#define ON_CONTROL_REFLECT_EX(code, memberFxn)                                  \
    {WM_REFLECT_BASE + WM_COMMAND, (UINT)(code), 0, 0,                          \
     AFX_THUNK(*pResult = 0; return (pThis_->*(memberFxn))();)},
#define ON_NOTIFY_REFLECT(code, memberFxn)                                      \
    {WM_REFLECT_BASE + WM_NOTIFY, (UINT)(code), 0, 0,                           \
     AFX_THUNK(*pResult = 0; (pThis_->*(memberFxn))(reinterpret_cast<NMHDR*>(lParam), pResult); return TRUE;)},
// HBRUSH CtlColor(CDC*, UINT nCtlColor); a null brush lets the parent choose.
#define ON_WM_CTLCOLOR_REFLECT()                                                                   \
    AFX_MSG_ENTRY(WM_REFLECT_BASE + WM_CTLCOLOR,                                                   \
                  HBRUSH b_ = pThis_->CtlColor(CDC::FromHandle(reinterpret_cast<HDC>(wParam)),      \
                                               message_ - WM_CTLCOLORMSGBOX);                       \
                  *pResult = reinterpret_cast<LRESULT>(b_); return b_ != nullptr;)

// Window messages with cracked parameters (handler names as usual).
#define ON_WM_CREATE() \
    AFX_MSG_ENTRY(WM_CREATE, *pResult = pThis_->OnCreate(reinterpret_cast<LPCREATESTRUCT>(lParam)); return TRUE;)
#define ON_WM_DESTROY() AFX_MSG_ENTRY(WM_DESTROY, pThis_->OnDestroy(); *pResult = 0; return TRUE;)
#define ON_WM_NCDESTROY() AFX_MSG_ENTRY(WM_NCDESTROY, pThis_->OnNcDestroy(); *pResult = 0; return TRUE;)
#define ON_WM_CLOSE() AFX_MSG_ENTRY(WM_CLOSE, pThis_->OnClose(); *pResult = 0; return TRUE;)
#define ON_WM_PAINT() AFX_MSG_ENTRY(WM_PAINT, pThis_->OnPaint(); *pResult = 0; return TRUE;)
#define ON_WM_TIMER() AFX_MSG_ENTRY(WM_TIMER, pThis_->OnTimer(static_cast<UINT_PTR>(wParam)); *pResult = 0; return TRUE;)
#define AFX_MOUSE_ENTRY(msg, fn) \
    AFX_MSG_ENTRY(msg, pThis_->fn(static_cast<UINT>(wParam), CPoint(lParam)); *pResult = 0; return TRUE;)
#define ON_WM_LBUTTONDOWN() AFX_MOUSE_ENTRY(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_MOUSE_ENTRY(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_MOUSE_ENTRY(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_MOUSE_ENTRY(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_MOUSE_ENTRY(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_MOUSEMOVE() AFX_MOUSE_ENTRY(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_CAPTURECHANGED() \
    AFX_MSG_ENTRY(WM_CAPTURECHANGED, pThis_->OnCaptureChanged(CWnd::FromHandle(reinterpret_cast<HWND>(lParam))); *pResult = 0; return TRUE;)
#define ON_WM_KILLFOCUS() \
    AFX_MSG_ENTRY(WM_KILLFOCUS, pThis_->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam))); *pResult = 0; return TRUE;)
#define ON_WM_SETFOCUS() \
    AFX_MSG_ENTRY(WM_SETFOCUS, pThis_->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam))); *pResult = 0; return TRUE;)
#define ON_WM_ENABLE() AFX_MSG_ENTRY(WM_ENABLE, pThis_->OnEnable(static_cast<BOOL>(wParam)); *pResult = 0; return TRUE;)
#define ON_WM_ERASEBKGND() \
    AFX_MSG_ENTRY(WM_ERASEBKGND, *pResult = pThis_->OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(wParam))); return TRUE;)
#define ON_WM_HELPINFO() \
    AFX_MSG_ENTRY(WM_HELP, *pResult = pThis_->OnHelpInfo(reinterpret_cast<HELPINFO*>(lParam)); return TRUE;)
#define ON_WM_SYSCOMMAND() \
    AFX_MSG_ENTRY(WM_SYSCOMMAND, pThis_->OnSysCommand(static_cast<UINT>(wParam), lParam); *pResult = 0; return TRUE;)
#define ON_WM_QUERYDRAGICON() \
    AFX_MSG_ENTRY(WM_QUERYDRAGICON, *pResult = reinterpret_cast<LRESULT>(pThis_->OnQueryDragIcon()); return TRUE;)
#define ON_WM_ACTIVATEAPP() \
    AFX_MSG_ENTRY(WM_ACTIVATEAPP, pThis_->OnActivateApp(static_cast<BOOL>(wParam), static_cast<DWORD>(lParam)); *pResult = 0; return TRUE;)
#define ON_WM_ACTIVATE()                                                                               \
    AFX_MSG_ENTRY(WM_ACTIVATE, pThis_->OnActivate(LOWORD(wParam), CWnd::FromHandle(reinterpret_cast<HWND>(lParam)), \
                                                  HIWORD(wParam) != 0); *pResult = 0; return TRUE;)
#define ON_WM_DEVICECHANGE() \
    AFX_MSG_ENTRY(WM_DEVICECHANGE, *pResult = pThis_->OnDeviceChange(static_cast<UINT>(wParam), static_cast<DWORD_PTR>(lParam)); return TRUE;)
#define ON_WM_WINDOWPOSCHANGING() \
    AFX_MSG_ENTRY(WM_WINDOWPOSCHANGING, pThis_->OnWindowPosChanging(reinterpret_cast<WINDOWPOS*>(lParam)); *pResult = 0; return TRUE;)
#define ON_WM_WINDOWPOSCHANGED() \
    AFX_MSG_ENTRY(WM_WINDOWPOSCHANGED, pThis_->OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(lParam)); *pResult = 0; return TRUE;)
#define ON_WM_CTLCOLOR()                                                                             \
    AFX_MSG_ENTRY(WM_CTLCOLOR,                                                                       \
                  *pResult = reinterpret_cast<LRESULT>(pThis_->OnCtlColor(                           \
                      CDC::FromHandle(reinterpret_cast<HDC>(wParam)),                                 \
                      CWnd::FromHandle(reinterpret_cast<HWND>(lParam)), message_ - WM_CTLCOLORMSGBOX)); \
                  return TRUE;)
#define ON_WM_DRAWITEM()                                                                     \
    AFX_MSG_ENTRY(WM_DRAWITEM, pThis_->OnDrawItem(static_cast<int>(wParam),                  \
                                                  reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)); \
                  *pResult = TRUE; return TRUE;)
#define ON_WM_MEASUREITEM()                                                                           \
    AFX_MSG_ENTRY(WM_MEASUREITEM, pThis_->OnMeasureItem(static_cast<int>(wParam),                     \
                                                        reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)); \
                  *pResult = TRUE; return TRUE;)
#define ON_WM_SIZE() \
    AFX_MSG_ENTRY(WM_SIZE, pThis_->OnSize(static_cast<UINT>(wParam), (short)LOWORD(lParam), (short)HIWORD(lParam)); *pResult = 0; return TRUE;)
#define ON_WM_SHOWWINDOW() \
    AFX_MSG_ENTRY(WM_SHOWWINDOW, pThis_->OnShowWindow(static_cast<BOOL>(wParam), static_cast<UINT>(lParam)); *pResult = 0; return TRUE;)
#define ON_WM_SETCURSOR()                                                                                  \
    AFX_MSG_ENTRY(WM_SETCURSOR, *pResult = pThis_->OnSetCursor(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), \
                                                               LOWORD(lParam), HIWORD(lParam)); return TRUE;)
#define AFX_KEY_ENTRY(msg, fn)                                                                       \
    AFX_MSG_ENTRY(msg, pThis_->fn(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); *pResult = 0; return TRUE;)
#define ON_WM_KEYDOWN() AFX_KEY_ENTRY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() AFX_KEY_ENTRY(WM_KEYUP, OnKeyUp)
#define ON_WM_CHAR() AFX_KEY_ENTRY(WM_CHAR, OnChar)
#define ON_WM_INITMENUPOPUP()                                                                               \
    AFX_MSG_ENTRY(WM_INITMENUPOPUP, pThis_->OnInitMenuPopup(CMenu::FromHandle(reinterpret_cast<HMENU>(wParam)), \
                                                            LOWORD(lParam), HIWORD(lParam) != 0); *pResult = 0; return TRUE;)
#define ON_WM_NCHITTEST() AFX_MSG_ENTRY(WM_NCHITTEST, *pResult = pThis_->OnNcHitTest(CPoint(lParam)); return TRUE;)

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;

    // Routes a command or control notification through the message map;
    // TRUE when a handler took it.
    virtual BOOL OnCmdMsg(UINT nID, int nCode, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // Finds and calls the map entry for a message key; TRUE when handled.
    BOOL DispatchMap(UINT nKey, UINT nCode, UINT nID, UINT message, WPARAM wParam, LPARAM lParam,
                     LRESULT* pResult);

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    virtual const AFX_MSGMAP* GetMessageMap() const;
};

// ---------------------------------------------------------------------------
// CWnd

class CWnd : public CCmdTarget {
    DECLARE_DYNAMIC(CWnd)
public:
    CWnd() noexcept;
    ~CWnd() override;

    HWND m_hWnd = nullptr;
    operator HWND() const noexcept { return GetSafeHwnd(); }
    HWND GetSafeHwnd() const noexcept {
        const CWnd* self = ClasslibOpaque(this);
        return self ? self->m_hWnd : nullptr;
    }

    // Window z-order markers for SetWindowPos.
    static const CWnd wndTop;
    static const CWnd wndBottom;
    static const CWnd wndTopMost;
    static const CWnd wndNoTopMost;

    // Handle map
    static CWnd* FromHandle(HWND hWnd);
    static CWnd* FromHandlePermanent(HWND hWnd);
    BOOL Attach(HWND hWnd);
    HWND Detach();
    BOOL SubclassWindow(HWND hWnd);
    BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
    HWND UnsubclassWindow();

    // Creation and destruction. A null class name uses the library's own
    // window class (no cursor, background or icon).
    BOOL CreateEx(DWORD dwExStyle, LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, int x, int y,
                  int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam = nullptr);
    BOOL CreateEx(DWORD dwExStyle, LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, LPVOID lpParam = nullptr);
    virtual BOOL Create(LPCWSTR lpszClassName, LPCWSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                        CWnd* pParentWnd, UINT nID);
    virtual BOOL DestroyWindow();

    // Framework virtuals
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual BOOL PreCreateWindow(CREATESTRUCTW& cs);
    virtual void PreSubclassWindow();
    virtual void PostNcDestroy();
    virtual void DoDataExchange(CDataExchange* pDX);

    // The default handling of the message being handled now.
    LRESULT Default();
    // Offers a notification to the child's own object; TRUE when it took it.
    static BOOL ReflectChildNotify(HWND hChild, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    // Calls PreTranslateMessage from pMsg's window up through its parents,
    // stopping after hWndStop; TRUE when one of them took the message.
    static BOOL WalkPreTranslateTree(HWND hWndStop, MSG* pMsg);

    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    // Common operations
    DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_STYLE)); }
    DWORD GetExStyle() const { return static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_EXSTYLE)); }
    BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
    BOOL ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
    BOOL EnableWindow(BOOL bEnable = TRUE) { return ::EnableWindow(m_hWnd, bEnable); }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    BOOL IsZoomed() const { return ::IsZoomed(m_hWnd); }
    BOOL IsWindow() const { return GetSafeHwnd() && ::IsWindow(m_hWnd); }
    BOOL IsChild(const CWnd* pWnd) const { return ::IsChild(m_hWnd, pWnd->GetSafeHwnd()); }
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE) {
        ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
    }
    void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE) {
        MoveWindow(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, bRepaint);
    }
    BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
        return ::SetWindowPos(m_hWnd, pWndInsertAfter ? pWndInsertAfter->m_hWnd : nullptr, x, y, cx, cy, nFlags);
    }
    void CenterWindow(CWnd* pAlternateOwner = nullptr);
    void GetClientRect(LPRECT lpRect) const { ::GetClientRect(m_hWnd, lpRect); }
    void GetWindowRect(LPRECT lpRect) const { ::GetWindowRect(m_hWnd, lpRect); }
    void ClientToScreen(LPPOINT lpPoint) const { ::ClientToScreen(m_hWnd, lpPoint); }
    void ClientToScreen(LPRECT lpRect) const;
    void ScreenToClient(LPPOINT lpPoint) const { ::ScreenToClient(m_hWnd, lpPoint); }
    void ScreenToClient(LPRECT lpRect) const;
    void Invalidate(BOOL bErase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, bErase); }
    void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE) { ::InvalidateRect(m_hWnd, lpRect, bErase); }
    void ValidateRect(LPCRECT lpRect) { ::ValidateRect(m_hWnd, lpRect); }
    void UpdateWindow() { ::UpdateWindow(m_hWnd); }
    BOOL RedrawWindow(LPCRECT lpRectUpdate = nullptr, HRGN hrgn = nullptr,
                      UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE) {
        return ::RedrawWindow(m_hWnd, lpRectUpdate, hrgn, flags);
    }
    void SetRedraw(BOOL bRedraw = TRUE) { ::SendMessageW(m_hWnd, WM_SETREDRAW, bRedraw, 0); }

    void SetWindowText(LPCWSTR lpszString) { ::SetWindowTextW(m_hWnd, lpszString); }
    int GetWindowText(LPWSTR lpszStringBuf, int nMaxCount) const { return ::GetWindowTextW(m_hWnd, lpszStringBuf, nMaxCount); }
    void GetWindowText(CString& rString) const;
    int GetWindowTextLength() const { return ::GetWindowTextLengthW(m_hWnd); }
    void SetFont(CFont* pFont, BOOL bRedraw = TRUE);
    CFont* GetFont() const;
    HICON SetIcon(HICON hIcon, BOOL bBigIcon) {
        return reinterpret_cast<HICON>(::SendMessageW(m_hWnd, WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL,
                                                      reinterpret_cast<LPARAM>(hIcon)));
    }
    HICON GetIcon(BOOL bBigIcon) const {
        return reinterpret_cast<HICON>(::SendMessageW(m_hWnd, WM_GETICON, bBigIcon ? ICON_BIG : ICON_SMALL, 0));
    }

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return ::SendMessageW(m_hWnd, message, wParam, lParam);
    }
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return ::PostMessageW(m_hWnd, message, wParam, lParam);
    }
    UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer = nullptr) {
        return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
    }
    BOOL KillTimer(UINT_PTR nIDEvent) { return ::KillTimer(m_hWnd, nIDEvent); }

    CDC* GetDC();
    CDC* GetWindowDC();
    int ReleaseDC(CDC* pDC);

    CWnd* SetFocus();
    static CWnd* GetFocus() { return FromHandle(::GetFocus()); }
    CWnd* SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
    static CWnd* GetCapture() { return FromHandle(::GetCapture()); }
    CWnd* SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
    static CWnd* GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
    BOOL SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
    static CWnd* GetForegroundWindow() { return FromHandle(::GetForegroundWindow()); }
    void BringWindowToTop() { ::BringWindowToTop(m_hWnd); }
    static CWnd* GetDesktopWindow() { return FromHandle(::GetDesktopWindow()); }
    static CWnd* WindowFromPoint(POINT point) { return FromHandle(::WindowFromPoint(point)); }
    static CWnd* FindWindow(LPCWSTR lpszClassName, LPCWSTR lpszWindowName) {
        return FromHandle(::FindWindowW(lpszClassName, lpszWindowName));
    }

    // The parent of a child, the owner of a popup (as ::GetParent).
    CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
    CWnd* SetParent(CWnd* pWndNewParent) { return FromHandle(::SetParent(m_hWnd, pWndNewParent->GetSafeHwnd())); }
    CWnd* GetOwner() const;
    void SetOwner(CWnd* pOwnerWnd) { m_hWndOwner = pOwnerWnd->GetSafeHwnd(); }
    CWnd* GetTopLevelParent() const;
    CWnd* GetWindow(UINT nCmd) const { return FromHandle(::GetWindow(m_hWnd, nCmd)); }
    CWnd* GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }
    void GetDlgItem(int nID, HWND* phWnd) const { *phWnd = ::GetDlgItem(m_hWnd, nID); }
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    int SetDlgCtrlID(int nID) { return static_cast<int>(::SetWindowLongPtrW(m_hWnd, GWLP_ID, nID)); }
    void SetDlgItemText(int nID, LPCWSTR lpszString) { ::SetDlgItemTextW(m_hWnd, nID, lpszString); }
    int GetDlgItemText(int nID, CString& rString) const;
    void SetDlgItemInt(int nID, UINT nValue, BOOL bSigned = TRUE) { ::SetDlgItemInt(m_hWnd, nID, nValue, bSigned); }
    UINT GetDlgItemInt(int nID, BOOL* lpTrans = nullptr, BOOL bSigned = TRUE) const {
        return ::GetDlgItemInt(m_hWnd, nID, lpTrans, bSigned);
    }
    void CheckDlgButton(int nIDButton, UINT nCheck) { ::CheckDlgButton(m_hWnd, nIDButton, nCheck); }
    UINT IsDlgButtonChecked(int nIDButton) const { return ::IsDlgButtonChecked(m_hWnd, nIDButton); }
    LRESULT SendDlgItemMessage(int nID, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return ::SendDlgItemMessageW(m_hWnd, nID, message, wParam, lParam);
    }
    CMenu* GetMenu() const;
    BOOL SetMenu(CMenu* pMenu);

    // A message box owned by this window, captioned with the program's name
    // when no caption is given; goes through AfxShowModalBox.
    int MessageBox(LPCWSTR lpszText, LPCWSTR lpszCaption = nullptr, UINT nType = MB_OK);

    // Default handlers: each runs the default handling of its message.
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg void OnNcDestroy();
    afx_msg void OnClose();
    afx_msg void OnPaint();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnCaptureChanged(CWnd* pWnd);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnEnable(BOOL bEnable);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
    afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
    afx_msg HCURSOR OnQueryDragIcon();
    afx_msg void OnActivateApp(BOOL bActive, DWORD dwThreadID);
    afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    afx_msg BOOL OnDeviceChange(UINT nEventType, DWORD_PTR dwData);
    afx_msg void OnWindowPosChanging(WINDOWPOS* lpwndpos);
    afx_msg void OnWindowPosChanged(WINDOWPOS* lpwndpos);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    afx_msg LRESULT OnNcHitTest(CPoint point);
    // These offer the message to the child control (or the menu) first.
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
    afx_msg void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct);

protected:
    // The procedure the window had before it was subclassed (the class's).
    WNDPROC m_pfnSuper = nullptr;
    HWND m_hWndOwner = nullptr;

    DECLARE_MESSAGE_MAP()

private:
    friend LRESULT CALLBACK AfxWndProc(HWND, UINT, WPARAM, LPARAM);
    friend struct ClasslibWndAccess;
    explicit CWnd(HWND hWndMarker) noexcept;
    void FinishNcDestroy();
    LRESULT OnCompareItemMsg(WPARAM wParam, LPARAM lParam);
    LRESULT OnDeleteItemMsg(WPARAM wParam, LPARAM lParam);
};

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// Arms the creation hook: the next window this thread creates is attached to
// pWnd. Every HookWindowCreate is paired with UnhookWindowCreate; the latter
// returns FALSE when no window was attached.
void AfxHookWindowCreate(CWnd* pWnd);
BOOL AfxUnhookWindowCreate();

// ---------------------------------------------------------------------------
// Application object

class CWinApp : public CCmdTarget {
    DECLARE_DYNAMIC(CWinApp)
public:
    // The one application object of the program (a global): the library's
    // wWinMain runs InitInstance, then Run or, when it returns FALSE,
    // ExitInstance.
    explicit CWinApp(LPCWSTR lpszAppName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance();
    virtual int Run();
    virtual int ExitInstance();
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    virtual BOOL OnIdle(LONG lCount);

    HICON LoadIcon(UINT nIDResource) const;
    HICON LoadStandardIcon(LPCWSTR lpszIconName) const { return ::LoadIconW(nullptr, lpszIconName); }
    HCURSOR LoadStandardCursor(LPCWSTR lpszCursorName) const { return ::LoadCursorW(nullptr, lpszCursorName); }

    // The standard Help command: no help engine is bound, so it does nothing.
    afx_msg void OnHelp();

    CWnd* m_pMainWnd = nullptr;
    HINSTANCE m_hInstance = nullptr;
    LPWSTR m_lpCmdLine = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;
    // The program's name: the constructor's argument or else the file name
    // of the program without its extension.
    LPCWSTR m_pszAppName = nullptr;
    MSG m_msgCur = {};

    // Runs the whole program (what wWinMain calls); returns the exit code.
    int RunProgram(HINSTANCE hInstance, LPWSTR lpCmdLine, int nCmdShow);

protected:
    DECLARE_MESSAGE_MAP()

private:
    CString m_strAppName;
};

// The extended application class; the flag is accepted for compatibility.
class CWinAppEx : public CWinApp {
    DECLARE_DYNAMIC(CWinAppEx)
public:
    explicit CWinAppEx(BOOL bResourceSmartUpdate = FALSE);

    BOOL m_bResourceSmartUpdate;
};

// ---------------------------------------------------------------------------
// Global functions

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE hInstResource);
LPCWSTR AfxGetAppName();
// Registers (once) and names a window class whose procedure is the default
// one; the name stays valid for the life of the program.
LPCWSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = nullptr, HBRUSH hbrBackground = nullptr,
                            HICON hIcon = nullptr);
// ActiveX containment is not used by this library's windows; kept so that
// start-up code reads as usual.
inline void AfxEnableControlContainer() {}
// Frees the thread's temporary objects (FromHandle results); the message
// loops call it when they go idle.
void AfxDeleteTempMaps();
// The owner a modal window gets: the given parent's top-level window, or
// the main window's last active popup.
HWND AfxGetSafeOwner(CWnd* pParent, HWND* phWndTop = nullptr);

// ---------------------------------------------------------------------------
// Modal boxes: every message box and file dialog this library shows goes
// through one replaceable function, so tests (and hosts) can answer them.

struct AfxModalBox {
    enum Kind { kMessageBox, kOpenFile, kSaveFile };
    Kind kind;
    HWND hWndOwner;
    LPCWSTR lpszText;     // kMessageBox
    LPCWSTR lpszCaption;  // kMessageBox
    UINT nType;           // kMessageBox: MB_* flags
    OPENFILENAMEW* pOfn;  // kOpenFile and kSaveFile
};
// Returns what the real box would: an IDxxx button for a message box,
// IDOK (with the file in pOfn) or IDCANCEL for a file dialog.
typedef int (*AfxModalBoxHandler)(AfxModalBox& box);
// Installs a handler (null restores the system boxes); returns the old one.
AfxModalBoxHandler AfxSetModalBoxHandler(AfxModalBoxHandler pfn);
int AfxShowModalBox(AfxModalBox& box);

int AfxMessageBox(LPCWSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = (UINT)-1);
