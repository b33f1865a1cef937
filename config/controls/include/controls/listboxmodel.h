// The macro-step list's behaviour apart from any window: how a row looks
// for its kind and state, and the state of the in-place edit.
#pragma once

#include <windows.h>

namespace listex {

// Where a row's text starts (from the row's left edge) and which step
// picture it shows: kind 0 plain, 1 indented, 2 key or button up, 3 down,
// 4 delay; any other kind indented without a picture.
int TextIndent(DWORD_PTR kind);
// The picture file in the skins folder, or null: "up_", "down_",
// "delay_" + "normal.png" or "select.png".
const wchar_t* StepPicture(DWORD_PTR kind, bool selected);

enum class Fill { None, Highlight, Background };
struct RowLook {
    Fill fill;
    // Which text colour: the selected text, the normal text or the
    // system's grey text.
    enum class Text { Selected, Normal, Gray } text;
    bool drawContent;  // false for the row index -1 (an empty list with the focus)
};
// ODS_* state and ODA_* action of a draw-item request for row nRow.
RowLook Look(int nRow, UINT itemState, UINT itemAction);

// The in-place edit: closed (row -1) or open over one row.
struct EditState {
    int row = -1;
    bool open = false;
};

enum class EditEvent {
    DoubleClick,   // on a row (arg: the row, -1 for empty space)
    EnterUp,       // WM_KEYUP VK_RETURN in the field
    EscapeUp,      // WM_KEYUP VK_ESCAPE in the field
    FieldLostFocus,
    ListGotFocusFromField,
    AddItem,       // a row is appended while the field may be open
    ListClosing,   // the list window is being destroyed
};

enum class EditAction {
    None,
    Open,    // open the field over the row
    Commit,  // take the text into the row, close, post WM_LISTBOX_EDITED
    Cancel,  // close, select the row again, post nothing
    Close,   // close without taking the text, select nothing, post nothing
};

// One step: the new state and what to do. bEnabled is the list's editing
// switch; nRow the row of a double click (-1 when it hit no row).
EditAction Step(EditState& state, EditEvent event, bool bEnabled = false, int nRow = -1);

}  // namespace listex
