/*
 * Model logic of the two pages without any windows: each helper picks the mouse or keyboard arrays
 * of a layout or a data record by PageKind, with every kind other than Mouse read as keyboard.
 * Counts from the layout are capped at the page's capacity before being used as array bounds.
 * Captions, hover marks and defaults are worked out on arrays the caller provides. ApplyChoice
 * checks a function chosen from the menu, runs any follow-up dialog through ChoiceDialogs, and
 * writes the edit record only when the same model and item are still selected after that dialog.
 */
#include <dialogs/pagemodel.h>

#include <cstring>

namespace pagemodel {

const tagBUTTON_UI_INFO* LayoutItems(const tagTEVRA24G_UI_INFORMATION& layout, PageKind kind) {
    return kind == PageKind::Mouse ? layout.MouseButtons : layout.Keys;
}

const RECT* LayoutMarks(const tagTEVRA24G_UI_INFORMATION& layout, PageKind kind) {
    return kind == PageKind::Mouse ? layout.MouseMarkPos : layout.KeyMarkPos;
}

tagBUTTONSETTING* Records(tagTEVRA24G_DATA_& data, PageKind kind) {
    return kind == PageKind::Mouse ? data.MouseButtons : data.Keys;
}

const tagBUTTONSETTING* Records(const tagTEVRA24G_DATA_& data, PageKind kind) {
    return kind == PageKind::Mouse ? data.MouseButtons : data.Keys;
}

uint32_t LayoutCount(const tagTEVRA24G_UI_INFORMATION& layout, PageKind kind) {
    return kind == PageKind::Mouse ? layout.MouseButtonCount : layout.KeyCount;
}

// The layout's count is capped at the page's capacity, so it can be used to index the page's fixed
// arrays.
int ItemCount(const tagTEVRA24G_UI_INFORMATION& layout, PageKind kind) {
    return static_cast<int>(CapCount(LayoutCount(layout, kind), static_cast<uint32_t>(Capacity(kind))));
}

// Unlike ItemCount this does not cap: an empty layout or one larger than the page holds is
// refused.
bool LayoutFits(const tagTEVRA24G_UI_INFORMATION& layout, PageKind kind) {
    uint32_t n = LayoutCount(layout, kind);
    return n >= 1 && n <= static_cast<uint32_t>(Capacity(kind));
}

// Counters are only added to, never reset, so the caller must start them at zero; the four scroll
// functions count as wheels, and every other type counts as a button.
void CountMouseItems(const tagTEVRA24G_UI_INFORMATION& layout, int* buttons, int* wheels) {
    uint32_t n = UsedMouseButtons(layout);
    for (uint32_t i = 0; i < n; ++i) {
        switch (layout.MouseButtons[i].ButtonType) {
        case FUNC_SCROLL_UP:
        case FUNC_SCROLL_DOWN:
        case FUNC_SCROLL_LEFT:
        case FUNC_SCROLL_RIGHT:
            ++*wheels;
            break;
        default:
            ++*buttons;
            break;
        }
    }
}

// items must hold at least ItemCount entries; the count filled is returned.
int PageItems(const tagTEVRA24G_UI_INFORMATION& layout, PageKind kind, PageItem* items) {
    int n = ItemCount(layout, kind);
    const tagBUTTON_UI_INFO* info = LayoutItems(layout, kind);
    const RECT* marks = LayoutMarks(layout, kind);
    for (int i = 0; i < n; ++i) items[i] = PageItem{info[i].Pos, marks[i], info[i].ButtonType};
    return n;
}

// The timer runs on while a mark is lit even after the pointer leaves, so that mark can still be
// turned off.
bool KeepsHoverTimer(bool pageShown, bool pointerOverPage, bool anyMarkLit) {
    return pageShown && (pointerOverPage || anyMarkLit);
}

// A mark lights only while the main window is in front, but goes out whenever the pointer leaves
// it; for example, leaving a lit caption sets lit false, repaint true, and returns 1.
int UpdateHoverMarks(const RECT* captions, int count, POINT cursor, bool mainInFront, bool* lit, bool* repaint) {
    int changed = 0;
    for (int i = 0; i < count; ++i) {
        repaint[i] = false;
        bool over = PtInRect(&captions[i], cursor) != FALSE;
        if (over && mainInFront && !lit[i]) {
            lit[i] = true;
            repaint[i] = true;
        } else if (!over && lit[i]) {
            lit[i] = false;
            repaint[i] = true;
        }
        if (repaint[i]) ++changed;
    }
    return changed;
}

// Only captions longer than six characters get a tooltip: "Back" gets none, "Left click" gets one.
CString TooltipFor(const CString& caption) { return caption.GetLength() > 6 ? caption : CString(); }

// Changes the record it shows: an item whose function gives no text is reset to the layout's
// default for that item; returns how many items were reset.
int ShowCaptions(tagTEVRA24G_DATA_& shown, const tagTEVRA24G_UI_INFORMATION& layout, PageKind kind, int count,
                 CaptionView* views) {
    if (count > Capacity(kind)) count = Capacity(kind);
    tagBUTTONSETTING* records = Records(shown, kind);
    const tagBUTTON_UI_INFO* info = LayoutItems(layout, kind);
    int reset = 0;
    for (int i = 0; i < count; ++i) {
        CString text = GetFunctionText(&records[i]);
        if (text.IsEmpty()) {
            ZeroRecord(records[i]);
            records[i].Index = static_cast<uint8_t>(i);
            records[i].Function = info[i].ButtonType;
            text = GetFunctionText(&records[i]);
            ++reset;
        }
        views[i].tip = TooltipFor(text);
        views[i].text = text;
    }
    return reset;
}

void RestoreDefaults(tagTEVRA24G_DATA_& applied, const tagTEVRA24G_UI_INFORMATION& layout, PageKind kind,
                     int count) {
    if (count < 0) count = 0;
    if (count > Capacity(kind)) count = Capacity(kind);
    tagBUTTONSETTING* records = Records(applied, kind);
    const tagBUTTON_UI_INFO* info = LayoutItems(layout, kind);
    // A keyboard record is cleared entirely, while a mouse record keeps every field except index
    // and function.
    if (kind == PageKind::Keyboard) {
        for (int i = 0; i < MAX_KEYS; ++i) ZeroRecord(records[i]);
        applied.KeyCount = static_cast<uint32_t>(count);
    } else {
        applied.MouseButtonCount = static_cast<uint32_t>(count);
    }
    for (int i = 0; i < count; ++i) {
        records[i].Index = static_cast<uint8_t>(i);
        records[i].Function = info[i].ButtonType;
    }
}

// For example, lParam 0x105 gives FUNC_NONE; a group code in lParam means the function is taken
// from wParam, checked the same way.
BUTTON_FUNCTION ChosenCode(WPARAM wParam, LPARAM lParam) {
    // Function codes are one byte; anything wider names no function.
    if (static_cast<ULONG_PTR>(lParam) > 0xFF) return FUNC_NONE;
    BUTTON_FUNCTION code = static_cast<BUTTON_FUNCTION>(lParam);
    if (!IsFunctionGroupCode(code)) return code;
    if (wParam > 0xFF) return FUNC_NONE;
    return static_cast<BUTTON_FUNCTION>(wParam);
}

// True only when the item to change holds the last left click and the new function is something
// else, so the mouse would keep no left click.
bool TakesLastLeftClick(const tagTEVRA24G_DATA_& edit, int count, int selected, BUTTON_FUNCTION code) {
    if (count > MAX_MOUSE_BUTTONS) count = MAX_MOUSE_BUTTONS;
    if (selected < 0 || selected >= count) return false;
    if (edit.MouseButtons[selected].Function != FUNC_LEFT_CLICK || code == FUNC_LEFT_CLICK) return false;
    for (int i = 0; i < count; ++i)
        if (i != selected && edit.MouseButtons[i].Function == FUNC_LEFT_CLICK) return false;
    return true;
}

bool AcceptProgramPath(const CString& path) { return !path.IsEmpty() && path.GetLength() <= kMaxProgramPath; }

bool AcceptMacroIndex(int index, const tagMACROSETTING& library) {
    return index >= 0 && FindMacroSlot(library, static_cast<uint32_t>(index)) != nullptr;
}

// The length is bounded by the buffer, so a path with no terminator is read only up to its full
// size.
CString StoredProgramPath(const tagBUTTONSETTING& record) {
    return CString(record.ProgramPath, static_cast<int>(BoundedTextLength(record.ProgramPath, PROGRAM_PATH_CHARS)));
}

namespace {

// What a dialog's result is checked against when it ends: the model and
// the item it was opened for.
struct DialogTicket {
    uint32_t deviceId;
    int selected;
};

// The follow-up dialogs are modal, so the model, the selection or the item count may change while
// one is open; the result is kept only if all three still match.
bool StillCurrent(const ChoiceTarget& t, const DialogTicket& ticket) {
    return t.layout->DeviceId == ticket.deviceId && *t.selected == ticket.selected && ticket.selected < *t.count;
}

}  // namespace

ChoiceOutcome ApplyChoice(const ChoiceTarget& t, WPARAM wParam, LPARAM lParam, ChoiceDialogs& dialogs) {
    const int selected = *t.selected;
    int count = *t.count;
    if (count > Capacity(t.kind)) count = Capacity(t.kind);
    if (selected < 0 || selected >= count) return ChoiceOutcome::Ignored;
    BUTTON_FUNCTION code = ChosenCode(wParam, lParam);
    // Group codes open submenus and name no function of their own.
    if (code == FUNC_NONE || IsFunctionGroupCode(code)) return ChoiceOutcome::Ignored;
    if (t.kind == PageKind::Mouse && TakesLastLeftClick(*t.edit, count, selected, code)) return ChoiceOutcome::Refused;

    const DialogTicket ticket{t.layout->DeviceId, selected};
    tagBUTTONSETTING* r = &Records(*t.edit, t.kind)[selected];
    switch (code) {
    case FUNC_KEY_COMBO: {
        uint8_t modifiers = 0, key1 = 0, key2 = 0;
        bool ok = dialogs.RunKeyCombo(modifiers, key1, key2);
        if (!StillCurrent(t, ticket)) return ChoiceOutcome::Dropped;
        // A combination with no modifier and no key counts as cancelled.
        if (!ok || (modifiers == 0 && key1 == 0 && key2 == 0)) return ChoiceOutcome::Cancelled;
        r->Modifiers = modifiers;
        r->Key1 = key1;
        r->Key2 = key2;
        break;
    }
    case FUNC_RUN_PROGRAM: {
        CString chosen;
        bool ok = dialogs.RunProgramChoice(StoredProgramPath(*r), chosen);
        if (!StillCurrent(t, ticket)) return ChoiceOutcome::Dropped;
        if (!ok || chosen.IsEmpty()) return ChoiceOutcome::Cancelled;
        if (!AcceptProgramPath(chosen)) return ChoiceOutcome::Rejected;
        // The old path is cleared first, so a shorter path leaves none of its tail behind; the
        // copy itself adds no terminator.
        memset(r->ProgramPath, 0, sizeof(r->ProgramPath));
        memcpy(r->ProgramPath, chosen.GetString(), static_cast<size_t>(chosen.GetLength()) * sizeof(WCHAR));
        break;
    }
    case FUNC_MACRO: {
        int chosen = -1;
        bool ok = dialogs.RunMacroEditor(r->MacroIndex, chosen);
        if (!StillCurrent(t, ticket)) return ChoiceOutcome::Dropped;
        if (!ok || chosen == -1) return ChoiceOutcome::Cancelled;
        if (!AcceptMacroIndex(chosen, *t.macros)) return ChoiceOutcome::Rejected;
        r->MacroIndex = static_cast<uint8_t>(chosen);
        break;
    }
    default:
        break;
    }
    // The function is written last, for the codes with a dialog and for plain ones alike.
    r->Function = code;
    return ChoiceOutcome::Written;
}

}  // namespace pagemodel
