/*
 * Turns the caller's item table into top-level rows and per-row submenus, and keeps the menu's
 * interactive state in MenuState. Mouse, timer and key events each change that state and return an
 * Action: nothing, close, or choose with the two codes to post. The rest computes where the two
 * levels go on screen and which row a client point falls on. MenuState keeps a pointer to the
 * MenuModel, so the model must stay at one address for as long as the state is used.
 */
#include "model.h"

namespace popfold {

// Level 1 counts the rows of openRow's submenu, and counts 0 when that row opens none or openRow
// is -1.
int MenuModel::RowCount(int level, int openRow) const {
    if (level == 0) return static_cast<int>(top.size());
    return HasSub(openRow) ? static_cast<int>(subs[openRow].size()) : 0;
}

// Bounds are checked against RowCount, so a level-1 request with no open submenu gives nullptr.
// Any level other than 0 is treated as the submenu.
const Row* MenuModel::RowAt(int level, int openRow, int row) const {
    if (row < 0 || row >= RowCount(level, openRow)) return nullptr;
    return level == 0 ? &top[row] : &subs[openRow][row];
}

namespace {

// The code is the Id's high byte; for example, Id 0x0305 gives code 3. The text stops at its first
// zero or after 49 characters, so an unterminated Text is never read past index 48.
Row RowOf(const tagFUNCMENUITEM& item) {
    Row r;
    r.code = static_cast<uint8_t>(item.Id >> 8);
    size_t len = 0;
    while (len < POPFOLD_TEXT_CHARS - 1 && item.Text[len] != 0) ++len;
    r.text.assign(item.Text, len);
    return r;
}

}  // namespace

// Works in two passes because a heading is named by its table index, so a submenu record may come
// before its heading. For example, Ids 0x01FF, 0x0200, 0x03FF, 0x0402 give top-level codes 1 and 3
// (topOf[0]=0, topOf[2]=1), subs[0]={2} and subs[1]={4}.
MenuModel ReadItemTable(const tagFUNCMENUITEM* items, size_t maxRecords) {
    MenuModel m;
    if (items == nullptr) return m;
    if (maxRecords > POPFOLD_MAX_ITEMS) maxRecords = POPFOLD_MAX_ITEMS;
    size_t n = 0;
    while (n < maxRecords && items[n].Id != 0) ++n;

    // Position among the top-level rows of each record, -1 for group records.
    std::vector<int> topOf(n, -1);
    for (size_t k = 0; k < n; ++k) {
        if ((items[k].Id & 0xFF) != POPFOLD_TOP_LEVEL) continue;
        topOf[k] = static_cast<int>(m.top.size());
        m.top.push_back(RowOf(items[k]));
    }
    m.subs.resize(m.top.size());
    for (size_t k = 0; k < n; ++k) {
        size_t heading = items[k].Id & 0xFF;
        // This skips indexes at or past the terminator and records that name a submenu record, so
        // only one level of nesting is built.
        if (heading == POPFOLD_TOP_LEVEL || heading >= n || topOf[heading] < 0) continue;
        m.subs[topOf[heading]].push_back(RowOf(items[k]));
    }
    return m;
}

// Submenu rows count as rows only while a submenu is open; Count uses open_.
bool MenuState::IsRow(Hit hit) const {
    if (hit.level == 1 && open_ < 0) return false;
    return (hit.level == 0 || hit.level == 1) && hit.row >= 0 && hit.row < Count(hit.level);
}

// Pressed beats Open, which beats Hover. The open heading shows Open only while focus is in the
// submenu; otherwise OpenSub's hot_[0] makes it show Hover.
Look MenuState::LookOf(int level, int row) const {
    if (row < 0) return Look::Normal;
    if (pressed_.level == level && pressed_.row == row) return Look::Pressed;
    if (level == 0 && row == open_ && focus_ == 1) return Look::Open;
    return hot_[level == 0 ? 0 : 1] == row ? Look::Hover : Look::Normal;
}

// When enter is true (the keyboard case), focus moves to the submenu's first row. The pointer case
// leaves the submenu with no hot row. Either way any pending hover is dropped, so the timer cannot
// undo this.
void MenuState::OpenSub(int row, bool enter) {
    open_ = row;
    hot_[0] = row;
    hot_[1] = enter ? 0 : -1;
    focus_ = enter ? 1 : 0;
    hoverTarget_ = -1;
}

// hot_[0] stays, so the heading remains highlighted after its submenu closes.
void MenuState::CloseSub() {
    open_ = -1;
    hot_[1] = -1;
    focus_ = 0;
}

// A heading with a submenu or a missing row yields Kind None. For example, choosing code 4 under
// heading code 3 gives wParam 4 and lParam 3.
Action MenuState::ChooseRow(int level, int row) const {
    Action a;
    const Row* r = model_->RowAt(level, open_, row);
    if (r == nullptr || (level == 0 && model_->HasSub(row))) return a;
    a.kind = Action::Choose;
    a.wParam = r->code;
    a.lParam = level == 0 ? r->code : model_->top[open_].code;
    return a;
}

// A move without the button held ends any press, which covers a button released outside the menu.
// While a press goes on, the pressed look follows the pointer so that releasing on another row
// chooses that row.
Action MenuState::MouseMove(Hit hit, bool buttonDown) {
    if (!buttonDown) {
        // A press that was released outside the menu.
        pressBegan_ = false;
        pressed_ = Hit{};
    }
    // Being inside a level but on no row is handled like leaving that level; a point outside both
    // levels changes nothing.
    if (!IsRow(hit)) return hit.level >= 0 ? MouseLeave(hit.level) : Action{};
    if (pressBegan_) pressed_ = hit;
    // Entering the submenu keeps its heading hot and cancels a pending hover, so crossing other
    // top rows on the way does not close it.
    if (hit.level == 1) {
        hot_[1] = hit.row;
        hot_[0] = open_;
        focus_ = 1;
        hoverTarget_ = -1;
        return {};
    }
    hot_[0] = hit.row;
    focus_ = 0;
    // Coming back to the open heading clears the submenu's hot row and cancels any pending switch.
    if (hit.row == open_) {
        hot_[1] = -1;
        hoverTarget_ = -1;
    } else if (model_->HasSub(hit.row) || open_ >= 0) {
        // Opens this row's submenu, or closes the other one, after the
        // delay, so that the pointer can cross rows on its way.
        hoverTarget_ = hit.row;
    } else {
        // This is a plain row while no submenu is open, so there is nothing for the delay to do.
        hoverTarget_ = -1;
    }
    return {};
}

// Leaving the top level puts the highlight back on the open heading (or -1) and drops the pending
// hover. A press is cleared only on the level that was left.
Action MenuState::MouseLeave(int level) {
    if (pressed_.level == level) pressed_ = Hit{};
    if (level == 0) {
        hot_[0] = open_;
        hoverTarget_ = -1;
    } else if (level == 1) {
        hot_[1] = -1;
    }
    return {};
}

Action MenuState::HoverElapsed() {
    int target = hoverTarget_;
    hoverTarget_ = -1;
    // The delay acts only if the pointer still rests on the same row and that row is not already
    // open; a plain target closes the open submenu.
    if (target < 0 || target != hot_[0] || target == open_) return {};
    if (model_->HasSub(target))
        OpenSub(target, false);
    else
        CloseSub();
    return {};
}

Action MenuState::ButtonDown(Hit hit) {
    // A press outside the menu closes it and counts as handled.
    if (hit.level < 0) return {Action::Close, 0, 0, true};
    if (!IsRow(hit)) return {};
    pressed_ = hit;
    pressBegan_ = true;
    hot_[hit.level] = hit.row;
    // A press on a heading opens its submenu at once, without the hover delay; pressing the
    // heading that is already open leaves it as it is.
    if (hit.level == 0 && model_->HasSub(hit.row) && open_ != hit.row) OpenSub(hit.row, false);
    return {};
}

Action MenuState::ButtonUp(Hit hit) {
    bool wasDown = pressBegan_;
    pressed_ = Hit{};
    pressBegan_ = false;
    // Only a press that began on the menu chooses: the release of the click
    // that opened the menu does not.
    if (!wasDown || !IsRow(hit)) return {};
    // The release may be on a different row from the press; MouseMove has already moved the
    // pressed look there.
    return ChooseRow(hit.level, hit.row);
}

Action MenuState::Key(UINT vk) {
    int level = focus_;
    int n = Count(level);
    // hot is bound to the focused level's entry, so the moves below write straight into hot_.
    int& hot = hot_[level];
    switch (vk) {
        case VK_DOWN:
        case VK_UP:
        case VK_HOME:
        case VK_END:
            if (n == 0) return {};
            if (vk == VK_HOME || (vk == VK_DOWN && hot < 0))
                hot = 0;
            else if (vk == VK_END || (vk == VK_UP && hot < 0))
                hot = n - 1;
            else
                hot = (hot + (vk == VK_DOWN ? 1 : n - 1)) % n;
            // Moving off the open heading closes its submenu.
            if (level == 0 && open_ >= 0 && hot != open_) CloseSub();
            hoverTarget_ = -1;
            return {};
        case VK_RIGHT:
            if (level == 0 && model_->HasSub(hot)) OpenSub(hot, true);
            return {};
        case VK_LEFT:
            if (level == 1) CloseSub();
            return {};
        // Enter on a heading opens its submenu with focus inside it. Elsewhere it chooses, and
        // with no hot row (-1) ChooseRow returns None.
        case VK_RETURN:
            if (level == 0 && model_->HasSub(hot)) {
                OpenSub(hot, true);
                return {};
            }
            return ChooseRow(level, hot);
        // Escape first leaves the submenu, and only a second Escape closes the menu.
        case VK_ESCAPE:
            if (level == 1) {
                CloseSub();
                return {};
            }
            return {Action::Close, 0, 0, true};
        default: {
            Action a;
            // An unused key is marked not consumed, so it reaches the caller's window.
            a.consumed = false;
            return a;
        }
    }
}

// Each axis is flipped to the other side of the cursor, then clamped to the far edge, then to the
// near edge, so the top-left stays visible when the menu is larger than the work area. For
// example, with work.right 1920, cursor.x 1800 and width 200, 2000 > 1920 moves x to 1600.
RECT PlaceMenu(POINT cursor, SIZE size, const RECT& work) {
    LONG x = cursor.x, y = cursor.y;
    if (x + size.cx > work.right) x = cursor.x - size.cx;
    if (y + size.cy > work.bottom) y = cursor.y - size.cy;
    if (x + size.cx > work.right) x = work.right - size.cx;
    if (y + size.cy > work.bottom) y = work.bottom - size.cy;
    if (x < work.left) x = work.left;
    if (y < work.top) y = work.top;
    return RECT{x, y, x + size.cx, y + size.cy};
}

RECT PlaceSubmenu(const RECT& parent, const RECT& headingRow, int border, SIZE size, const RECT& work) {
    LONG x = parent.right;
    if (x + size.cx > work.right) x = parent.left - size.cx;
    if (x < work.left) x = work.left;
    if (x + size.cx > work.right) x = work.right - size.cx;
    if (x < work.left) x = work.left;
    // Subtracting the border aligns the submenu's first row with the heading; for example, a
    // heading top of 300 with border 1 gives y 299 and a first row at 300.
    LONG y = headingRow.top - border;
    if (y + size.cy > work.bottom) y = work.bottom - size.cy;
    if (y < work.top) y = work.top;
    return RECT{x, y, x + size.cx, y + size.cy};
}

RECT LevelLayout::RowRect(int row) const {
    // Coordinates are client coordinates, and rows stack right under the top border with no gap.
    int top = border + row * rowHeight;
    return RECT{border, top, width - border, top + rowHeight};
}

int LevelLayout::RowAt(POINT client) const {
    // Points in the border, or below the last row (including the bottom border), give -1. For
    // example, with rowHeight 23 and border 1, y 47 gives (47-1)/23 = row 2.
    if (client.x < border || client.x >= width - border || client.y < border) return -1;
    int row = (client.y - border) / rowHeight;
    return row < rows ? row : -1;
}

// 16 and 64 are both accepted; 15 or 0 give 23.
int RowHeightFrom(int requested) { return requested >= 16 && requested <= 64 ? requested : 23; }

}  // namespace popfold
