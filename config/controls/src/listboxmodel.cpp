// The macro-step list's row looks and in-place edit states.
#include "controls/listboxmodel.h"

namespace listex {

// Kind 0 gets a 5 px indent; every other kind gets 26 px, leaving room for the icon drawn at 5 px.
int TextIndent(DWORD_PTR kind) { return kind == 0 ? 5 : 26; }

// Only kinds 2, 3 and 4 have pictures, in a selected and a normal version. Every other kind gets
// null.
const wchar_t* StepPicture(DWORD_PTR kind, bool selected) {
    switch (kind) {
    case 2: return selected ? L"up_select.png" : L"up_normal.png";
    case 3: return selected ? L"down_select.png" : L"down_normal.png";
    case 4: return selected ? L"delay_select.png" : L"delay_normal.png";
    default: return nullptr;
    }
}

// A selected row is highlighted. A row whose selection just changed but is not selected gets its
// background repainted. Any other action, such as a focus change, gets no fill.
RowLook Look(int nRow, UINT itemState, UINT itemAction) {
    RowLook look;
    bool selected = (itemState & ODS_SELECTED) != 0;
    if (selected)
        look.fill = Fill::Highlight;
    else if (itemAction & ODA_SELECT)
        look.fill = Fill::Background;
    else
        look.fill = Fill::None;
    if (itemState & ODS_DISABLED)
        look.text = RowLook::Text::Gray;
    else
        look.text = selected ? RowLook::Text::Selected : RowLook::Text::Normal;
    // Negative rows, drawn when the list is empty, get no content.
    look.drawContent = nRow >= 0;
    return look;
}

// DoubleClick opens only when editing is enabled, no field is open and the row is valid. Enter,
// field focus loss and list focus from the field commit only an open field with a row. Escape
// cancels, and adding or closing the list closes without committing.
EditAction Step(EditState& state, EditEvent event, bool bEnabled, int nRow) {
    switch (event) {
    case EditEvent::DoubleClick:
        if (!bEnabled || state.open || nRow < 0) return EditAction::None;
        state.open = true;
        state.row = nRow;
        return EditAction::Open;
    case EditEvent::EnterUp:
    case EditEvent::FieldLostFocus:
    case EditEvent::ListGotFocusFromField:
        if (!state.open || state.row < 0) return EditAction::None;
        state.open = false;
        state.row = -1;
        return EditAction::Commit;
    case EditEvent::EscapeUp:
        if (!state.open) return EditAction::None;
        state.open = false;
        state.row = -1;
        return EditAction::Cancel;
    case EditEvent::AddItem:
    case EditEvent::ListClosing:
        if (!state.open) return EditAction::None;
        state.open = false;
        state.row = -1;
        return EditAction::Close;
    }
    // Reached only for event values outside the enumeration.
    return EditAction::None;
}

}  // namespace listex
