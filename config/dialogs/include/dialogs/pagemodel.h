// The mouse and keyboard pages apart from any window: which items a page
// shows for a model's layout, which marks light up under the pointer, the
// captions a settings record gives them, what a choice from the function
// menu (and the dialog some choices need) writes into the working copy, and
// what restoring the defaults writes into the applied settings. The page
// windows feed these the process-wide stores; the tests feed them records of
// their own.
#pragma once

#include <windows.h>

#include <settings/functions.h>
#include <settings/records.h>

#include <classlib/cstring.h>

namespace pagemodel {

enum class PageKind { Mouse, Keyboard };

// Items a page can hold: 15 mouse items, 20 keys.
inline int Capacity(PageKind kind) { return kind == PageKind::Mouse ? MAX_MOUSE_BUTTONS : MAX_KEYS; }

// The page's part of a layout and of a settings record.
const tagBUTTON_UI_INFO* LayoutItems(const tagTEVRA24G_UI_INFORMATION& layout, PageKind kind);
const RECT* LayoutMarks(const tagTEVRA24G_UI_INFORMATION& layout, PageKind kind);
tagBUTTONSETTING* Records(tagTEVRA24G_DATA_& data, PageKind kind);
const tagBUTTONSETTING* Records(const tagTEVRA24G_DATA_& data, PageKind kind);

// The count the layout gives (MouseButtonCount or KeyCount), as stored.
uint32_t LayoutCount(const tagTEVRA24G_UI_INFORMATION& layout, PageKind kind);
// The number of items the page shows: the layout's count, at most the
// page's capacity, so nothing ever reads or writes past the arrays.
int ItemCount(const tagTEVRA24G_UI_INFORMATION& layout, PageKind kind);
// A model switch lays the page out anew only for a layout whose count is
// from 1 to the capacity; otherwise the page stays as it was.
bool LayoutFits(const tagTEVRA24G_UI_INFORMATION& layout, PageKind kind);

// The mouse items of a layout (its first MouseButtonCount records, at most
// 15) by kind: wheel up and down, tilt left and right add one to *wheels,
// every other item one to *buttons. Only adds.
void CountMouseItems(const tagTEVRA24G_UI_INFORMATION& layout, int* buttons, int* wheels);

// One item of a page: its caption box, its mark on the picture, its default
// function (also its identity).
struct PageItem {
    RECT caption;
    RECT mark;
    BUTTON_FUNCTION defaultFunction;
};
// The items the page shows, in layout order; returns how many (at most the
// capacity, the size of items).
int PageItems(const tagTEVRA24G_UI_INFORMATION& layout, PageKind kind, PageItem* items);

// One tick of the hover timer. captions: the caption boxes in screen
// coordinates; lit: each mark's highlight, updated; repaint: set for every
// mark whose highlight changed. A mark lights up while the pointer is over
// its caption box and the main window is in front; it goes out as soon as
// the pointer leaves, whatever window is in front. Returns the number of
// marks that changed.
int UpdateHoverMarks(const RECT* captions, int count, POINT cursor, bool mainInFront, bool* lit, bool* repaint);

// Whether the hover timer keeps running after a tick: only while the page is
// on the screen and the pointer is over it or a mark is still lit. A page
// hidden (or in a hidden main window) or left by the pointer costs no
// wake-ups; the pointer coming back over the page starts the timer again.
bool KeepsHoverTimer(bool pageShown, bool pointerOverPage, bool anyMarkLit);

// A caption and its tooltip (empty for captions of 6 characters or fewer).
struct CaptionView {
    CString text;
    CString tip;
};
CString TooltipFor(const CString& caption);
// The captions of the first count items of a record. A record whose
// function has no text is reset in the record itself: zero-filled, its
// Index the item's position and its Function the item's default. Returns
// the number of records reset.
int ShowCaptions(tagTEVRA24G_DATA_& shown, const tagTEVRA24G_UI_INFORMATION& layout, PageKind kind, int count,
                 CaptionView* views);

// Restoring the defaults into the applied settings (cleared by the main
// window before): items 0 to count - 1 get their position as Index and
// their default as Function, and the record's count of the page's items is
// count. The keyboard page first clears all 20 key records. Other bytes of
// the mouse records stay.
void RestoreDefaults(tagTEVRA24G_DATA_& applied, const tagTEVRA24G_UI_INFORMATION& layout, PageKind kind,
                     int count);

// The function a WM_MENUITEM_CHOSEN names: lParam, unless lParam is one of
// the seven group codes; then wParam.
BUTTON_FUNCTION ChosenCode(WPARAM wParam, LPARAM lParam);
// The mouse page keeps the last left click: true when item selected has the
// left click, no other of the first count items has it, and code is another
// function.
bool TakesLastLeftClick(const tagTEVRA24G_DATA_& edit, int count, int selected, BUTTON_FUNCTION code);

// The longest program path a button keeps (its field holds the terminator).
constexpr int kMaxProgramPath = PROGRAM_PATH_CHARS - 1;
// A program path from the program dialog is taken when it is not empty and
// fits its field; a longer one is refused, never cut.
bool AcceptProgramPath(const CString& path);
// A macro number from the macro editor is taken when a macro stands behind
// it in the library.
bool AcceptMacroIndex(int index, const tagMACROSETTING& library);
// The program path a record holds, read no further than its field.
CString StoredProgramPath(const tagBUTTONSETTING& record);

// The follow-up dialogs a choice may need, run modally; each returns true
// when the user confirmed (OK) and then fills its result.
class ChoiceDialogs {
public:
    virtual bool RunKeyCombo(uint8_t& modifiers, uint8_t& key1, uint8_t& key2) = 0;
    virtual bool RunProgramChoice(const CString& current, CString& chosen) = 0;
    virtual bool RunMacroEditor(int current, int& chosen) = 0;

protected:
    ~ChoiceDialogs() = default;
};

// What the page holds while it applies a choice. The pointers stay valid
// across the dialogs; the layout and the selection are read again when a
// dialog ends.
struct ChoiceTarget {
    PageKind kind;
    tagTEVRA24G_DATA_* edit;                         // the working copy
    const tagTEVRA24G_UI_INFORMATION* layout;        // the current model's layout
    const tagMACROSETTING* macros;                   // the macro library
    const int* count;                                // items the page shows
    const int* selected;                             // the item whose menu was open, -1 none
};

enum class ChoiceOutcome {
    Ignored,    // no item selected, or no function named
    Refused,    // the last left click would go (the page warns)
    Cancelled,  // the dialog was cancelled or gave nothing
    Rejected,   // the dialog gave a result the button cannot keep
    Dropped,    // the model changed (or another item was selected) while the dialog was open
    Written,    // the item's record in the working copy has the new function
};
// Applies one WM_MENUITEM_CHOSEN to the selected item's record of the
// working copy. Only Written changes the record: the function code and, for
// a key combination, a program or a macro, the dialog's result; every
// other byte stays.
ChoiceOutcome ApplyChoice(const ChoiceTarget& target, WPARAM wParam, LPARAM lParam, ChoiceDialogs& dialogs);

}  // namespace pagemodel
