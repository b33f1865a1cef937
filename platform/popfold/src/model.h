// The menu's model: the rows read from an item table, the state of an open
// menu (hover, press, open submenu, keyboard focus) driven by input events,
// and where the menu's windows go on the screen. No window, no drawing.
#pragma once

#include <popfold/popfold.h>

#include <string>
#include <vector>

namespace popfold {

struct Row {
    uint8_t code = 0;
    std::wstring text;
};

// Top-level rows in table order, and per top-level row the rows of its
// submenu (empty: the row opens none).
struct MenuModel {
    std::vector<Row> top;
    std::vector<std::vector<Row>> subs;

    bool HasSub(int topRow) const {
        return topRow >= 0 && topRow < static_cast<int>(subs.size()) && !subs[topRow].empty();
    }
    int RowCount(int level, int openRow) const;
    const Row* RowAt(int level, int openRow, int row) const;
};

// Reads at most maxRecords records, up to the first Id 0. Each text ends at
// its first zero and has at most 49 characters. A record whose low byte is
// not 0xFF joins the submenu of the top-level record at that table index;
// one that names no top-level record of the table is left out.
MenuModel ReadItemTable(const tagFUNCMENUITEM* items, size_t maxRecords = POPFOLD_MAX_ITEMS);

enum class Look { Normal = 0, Hover = 1, Pressed = 2, Open = 3 };

// Where the pointer is: level 0 (the top menu) or 1 (the submenu) and a row
// of it (-1: inside the window but on no row). level -1: outside the menu.
struct Hit {
    int level = -1;
    int row = -1;
};

struct Action {
    enum Kind { None, Close, Choose } kind = None;
    uint8_t wParam = 0;  // chosen item's code
    uint8_t lParam = 0;  // its heading's code, or its own for a top-level item
    bool consumed = true;  // keys: the menu used the key
};

class MenuState {
public:
    explicit MenuState(const MenuModel& model) : model_(&model) {}

    int Hot(int level) const { return level == 0 ? hot_[0] : hot_[1]; }
    // Top-level row whose submenu is shown, -1 when none is.
    int OpenRow() const { return open_; }
    // The level the keys act on.
    int FocusLevel() const { return focus_; }
    // Top-level row that the hover delay will act for, -1 when none.
    int HoverTarget() const { return hoverTarget_; }
    // A press that began on the menu is going on.
    bool IsButtonDown() const { return pressBegan_; }
    Look LookOf(int level, int row) const;

    // buttonDown: the left button is held during the move.
    Action MouseMove(Hit hit, bool buttonDown = false);
    Action MouseLeave(int level);
    // The hover delay after a move onto a top-level row has passed.
    Action HoverElapsed();
    Action ButtonDown(Hit hit);
    Action ButtonUp(Hit hit);
    Action Key(UINT vk);

private:
    int Count(int level) const { return model_->RowCount(level, open_); }
    bool IsRow(Hit hit) const;
    Action ChooseRow(int level, int row) const;
    void OpenSub(int row, bool enter);
    void CloseSub();

    const MenuModel* model_;
    int hot_[2] = {-1, -1};
    int open_ = -1;
    int focus_ = 0;
    int hoverTarget_ = -1;
    Hit pressed_;  // row drawn pressed
    bool pressBegan_ = false;
};

// The top menu at the cursor: right of and below it, flipped to the other
// side where it would leave the work area, and kept inside it.
RECT PlaceMenu(POINT cursor, SIZE size, const RECT& work);
// A submenu beside its parent menu, its first row level with the heading
// row; on the left of the parent where the right side has no room; kept
// inside the work area.
RECT PlaceSubmenu(const RECT& parent, const RECT& headingRow, int border, SIZE size, const RECT& work);

// Rows of a level stacked inside a border.
struct LevelLayout {
    int width = 0;
    int rowHeight = 23;
    int border = 1;
    int rows = 0;

    int Height() const { return rows * rowHeight + 2 * border; }
    RECT RowRect(int row) const;
    // Row under a client point, -1 for none.
    int RowAt(POINT client) const;
};

// The row height the caller asked for, or 23 when it is outside 16 to 64.
int RowHeightFrom(int requested);

}  // namespace popfold
