// The controls' states apart from any window, as tables: the looks of the
// three button classes, hover through moves, capture changes and focus,
// the macro list's row looks and in-place edit, the popup menu's rows and
// items, the tray menu's item layout and the message box's panel.
#include <controls/controls.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using skinbtn::Caption;
using skinbtn::Look;
using skinbtn::LookState;
using skinbtn::Picture;

// Builds a LookState from five flags in the fixed order checked, selected, hover, disabled,
// highlight; the table rows pass 0 and 1, which turn into false and true.
LookState S(bool checked, bool selected, bool hover, bool disabled, bool highlight) {
    LookState s;
    s.checked = checked;
    s.selected = selected;
    s.hover = hover;
    s.disabled = disabled;
    s.highlight = highlight;
    return s;
}

// Each row gives one state and the look that each of the three button classes must show for it, so
// a single row can show the classes disagreeing. A checked CBitmapBtn keeps CheckedFourth through
// pressed, hover and disabled. CGDIBitmapBtn lets highlight turn even a disabled state into
// Pressed. The Ex class shows ExChecked only for a checked state with no other flag set.
TEST(ButtonLooks, FirstRuleThatAppliesWins) {
    struct Row {
        const char* what;
        LookState state;
        Look bitmapBtn, gdiBtn, gdiBtnEx;
    };
    // D keeps the Normal caption under the Disabled picture, and CheckedFourth pairs the same
    // Disabled picture with the Pressed caption; these two pairings tell the checked and disabled
    // looks apart.
    const Look N{Picture::Normal, Caption::Normal}, H{Picture::Hover, Caption::Hover},
        P{Picture::Pressed, Caption::Pressed}, D{Picture::Disabled, Caption::Normal},
        CheckedFourth{Picture::Disabled, Caption::Pressed}, ExChecked{Picture::Checked, Caption::Normal};
    const Row rows[] = {
        {"normal", S(0, 0, 0, 0, 0), N, N, N},
        {"hover", S(0, 0, 1, 0, 0), H, H, H},
        {"pressed", S(0, 1, 1, 0, 0), P, P, P},
        {"disabled", S(0, 0, 0, 1, 0), D, D, D},
        // A checked CBitmapBtn keeps its checked look while pressed; the Ex
        // twin shows checked only when nothing else applies.
        {"checked", S(1, 0, 0, 0, 0), CheckedFourth, N, ExChecked},
        {"checked pressed", S(1, 1, 1, 0, 0), CheckedFourth, P, P},
        {"checked hover", S(1, 0, 1, 0, 0), CheckedFourth, H, H},
        {"checked disabled", S(1, 0, 0, 1, 0), CheckedFourth, D, D},
        // The owner's highlight shows pressed even when disabled (only
        // CGDIBitmapBtn has one).
        {"highlight disabled", S(0, 0, 0, 1, 1), D, P, D},
        {"highlight hover", S(0, 0, 1, 0, 1), H, P, H},
    };
    // SCOPED_TRACE adds the row's name to any failure, so a broken row can be found without
    // counting entries.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_TRUE(skinbtn::BitmapBtnLook(r.state) == r.bitmapBtn);
        EXPECT_TRUE(skinbtn::GdiBitmapBtnLook(r.state) == r.gdiBtn);
        EXPECT_TRUE(skinbtn::GdiBitmapBtnExLook(r.state) == r.gdiBtnEx);
    }
    // Two spot checks of PresentPicture: a Hover picture with the flag true comes back unchanged,
    // and a Pressed picture with the flag false falls back to Normal.
    EXPECT_EQ(Picture::Hover, skinbtn::PresentPicture(Picture::Hover, true));
    EXPECT_EQ(Picture::Normal, skinbtn::PresentPicture(Picture::Pressed, false));
}

// OnMouseMove, OnCaptureChanged and OnKillFocus update the hover flag through the reference passed
// to them and return a bit set of k-actions for the caller to carry out; the tables check both the
// bits and the flag afterwards.
TEST(ButtonHover, MovesCapturesAndFocus) {
    using namespace skinbtn;
    struct Row {
        const char* what;
        bool hoverBefore;
        MoveInput in;
        bool everyMove;
        unsigned actions;
        bool hoverAfter;
    };
    // Builds a MoveInput from the four flags in order: left button held, capture held, application
    // active, pointer over the button. ownerExists is set to true in every row.
    auto In = [](bool left, bool capture, bool active, bool over) {
        MoveInput m;
        m.leftHeld = left;
        m.holdsCapture = capture;
        m.appActive = active;
        m.ownerExists = true;
        m.pointerOverSelf = over;
        return m;
    };
    // Worked example, "leaving ends hover and the capture": hover true, capture held, pointer gone
    // gives kRepaint | kReleaseCapture and hover false. With the left button also held, only
    // kRepaint comes back, so a press dragged off the button keeps its capture.
    const Row rows[] = {
        {"first move over it lights it", false, In(0, 0, 1, 1), false, kTakeCapture | kRepaint, true},
        {"...also for the state buttons", false, In(0, 0, 1, 1), true, kTakeCapture | kRepaint, true},
        {"another program is active", false, In(0, 0, 0, 1), false, kNothing, false},
        {"dragged in with the button held", false, In(1, 0, 1, 1), false, kNothing, false},
        {"moving over itself", true, In(0, 1, 1, 1), false, kNothing, true},
        {"...the state buttons repaint", true, In(0, 1, 1, 1), true, kRepaint, true},
        {"leaving ends hover and the capture", true, In(0, 1, 1, 0), false, kRepaint | kReleaseCapture, false},
        {"leaving with the button held keeps the capture", true, In(1, 1, 1, 0), false, kRepaint, false},
        {"leaving without holding the capture releases none", true, In(0, 0, 0, 0), false, kRepaint, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // This is a copy of the row's starting value, because OnMouseMove writes the new hover
        // state back into it.
        bool hover = r.hoverBefore;
        EXPECT_EQ(r.actions, OnMouseMove(hover, r.in, r.everyMove));
        EXPECT_EQ(r.hoverAfter, hover);
    }

    struct Capture {
        const char* what;
        bool hoverBefore, toSelf, overSelf;
        unsigned actions;
        bool hoverAfter;
    };
    // The arguments are hover before, whether the capture moved to the button itself, and whether
    // the pointer is over it. Every loss to another window includes kRunDefault. kRepaint is added
    // only when the button was lit, and hover stays on only while the pointer remains over it.
    const Capture captures[] = {
        // The button class's own press takes the capture the hover holds:
        // no change at all, nothing released, the press goes on.
        {"taken by itself", true, true, true, kNothing, true},
        {"lost while lit, pointer still on it", true, false, true, kRepaint | kRunDefault, true},
        {"lost while lit, pointer gone", true, false, false, kRepaint | kRunDefault, false},
        {"lost while unlit", false, false, false, kRunDefault, false},
    };
    for (const Capture& c : captures) {
        SCOPED_TRACE(c.what);
        bool hover = c.hoverBefore;
        EXPECT_EQ(c.actions, OnCaptureChanged(hover, c.toSelf, c.overSelf));
        EXPECT_EQ(c.hoverAfter, hover);
    }

    // A focus loss clears hover and asks for a repaint.
    bool hover = true;
    EXPECT_EQ(kRepaint, OnKillFocus(hover));
    EXPECT_FALSE(hover);

    // OnStateButtonUp asks to release the capture only when its first argument is false and its
    // second is true; the other two cases return only kRepaint.
    EXPECT_EQ(kRepaint, OnStateButtonUp(true, true));                     // hover keeps the capture
    EXPECT_EQ(kRepaint | kReleaseCapture, OnStateButtonUp(false, true));  // released outside
    EXPECT_EQ(kRepaint, OnStateButtonUp(false, false));
}

// listex::Look turns a row index, the ODS_ state bits and the ODA_ action into a fill, a text
// colour and a flag for drawing the content. Row -1 (a focus change on an empty list) draws no
// content.
TEST(ListRows, LookIndentAndPicture) {
    using listex::Fill;
    using Text = listex::RowLook::Text;
    struct Row {
        const char* what;
        int row;
        UINT state, action;
        Fill fill;
        Text text;
        bool content;
    };
    // ODS_SELECTED alone decides Highlight. A deselect (ODA_SELECT without it) paints Background,
    // while ODA_DRAWENTIRE paints no fill at all. ODS_DISABLED makes the text Gray even on a
    // selected row.
    const Row rows[] = {
        {"selected", 0, ODS_SELECTED, ODA_SELECT, Fill::Highlight, Text::Selected, true},
        {"selected, focus change", 1, ODS_SELECTED | ODS_FOCUS, ODA_FOCUS, Fill::Highlight, Text::Selected, true},
        {"deselected", 2, 0, ODA_SELECT, Fill::Background, Text::Normal, true},
        {"plain drawing", 3, 0, ODA_DRAWENTIRE, Fill::None, Text::Normal, true},
        {"disabled", 4, ODS_DISABLED, ODA_DRAWENTIRE, Fill::None, Text::Gray, true},
        {"disabled selected", 5, ODS_DISABLED | ODS_SELECTED, ODA_DRAWENTIRE, Fill::Highlight, Text::Gray, true},
        {"empty list with the focus", -1, ODS_FOCUS, ODA_FOCUS, Fill::None, Text::Normal, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        listex::RowLook look = listex::Look(r.row, r.state, r.action);
        EXPECT_EQ(r.fill, look.fill);
        EXPECT_EQ(r.text, look.text);
        EXPECT_EQ(r.content, look.drawContent);
    }
    // Kind 0 indents text by 5 and every other kind by 26, including the unknown kind 9. Only
    // kinds 2, 3 and 4 have step pictures, one for each selection state; the rest return null.
    struct Kind {
        DWORD_PTR kind;
        int indent;
        const wchar_t* normal;
        const wchar_t* selected;
    };
    const Kind kinds[] = {
        {0, 5, nullptr, nullptr},
        {1, 26, nullptr, nullptr},
        {2, 26, L"up_normal.png", L"up_select.png"},
        {3, 26, L"down_normal.png", L"down_select.png"},
        {4, 26, L"delay_normal.png", L"delay_select.png"},
        {9, 26, nullptr, nullptr},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.kind);
        EXPECT_EQ(k.indent, listex::TextIndent(k.kind));
        // A null expectation and a null result are both turned into an empty wstring, so a null
        // return compares equal to an expected null without dereferencing it.
        EXPECT_EQ(std::wstring(k.normal ? k.normal : L""),
                  std::wstring(listex::StepPicture(k.kind, false) ? listex::StepPicture(k.kind, false) : L""));
        EXPECT_EQ(std::wstring(k.selected ? k.selected : L""),
                  std::wstring(listex::StepPicture(k.kind, true) ? listex::StepPicture(k.kind, true) : L""));
    }
}

// listex::Step moves an EditState through one event and returns what the list must do. After each
// step the test checks the returned action and the row being edited, and checks that open is true
// exactly when that row is 0 or above.
TEST(ListEdit, StatesThroughOneEditEach) {
    using listex::EditAction;
    using listex::EditEvent;
    struct Step {
        EditEvent event;
        bool enabled;
        int row;
        EditAction action;
        int rowAfter;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    // A second double-click while a field is open returns None and keeps row 2. After Enter
    // commits, the field's focus loss and the list's regained focus return None, so a commit
    // happens only once. A second AddItem after the close likewise does nothing.
    const Case cases[] = {
        {"editing disabled", {{EditEvent::DoubleClick, false, 2, EditAction::None, -1}}},
        {"empty space", {{EditEvent::DoubleClick, true, -1, EditAction::None, -1}}},
        {"enter commits once, the focus loss after it nothing",
         {{EditEvent::DoubleClick, true, 2, EditAction::Open, 2},
          {EditEvent::DoubleClick, true, 0, EditAction::None, 2},
          {EditEvent::EnterUp, true, -1, EditAction::Commit, -1},
          {EditEvent::FieldLostFocus, true, -1, EditAction::None, -1},
          {EditEvent::ListGotFocusFromField, true, -1, EditAction::None, -1}}},
        {"escape cancels",
         {{EditEvent::DoubleClick, true, 1, EditAction::Open, 1},
          {EditEvent::EscapeUp, true, -1, EditAction::Cancel, -1},
          {EditEvent::FieldLostFocus, true, -1, EditAction::None, -1}}},
        {"leaving the field commits",
         {{EditEvent::DoubleClick, true, 0, EditAction::Open, 0},
          {EditEvent::FieldLostFocus, true, -1, EditAction::Commit, -1}}},
        {"adding a row closes silently",
         {{EditEvent::DoubleClick, true, 3, EditAction::Open, 3},
          {EditEvent::AddItem, true, -1, EditAction::Close, -1},
          {EditEvent::AddItem, true, -1, EditAction::None, -1}}},
        {"closing the list cancels",
         {{EditEvent::DoubleClick, true, 3, EditAction::Open, 3},
          {EditEvent::ListClosing, true, -1, EditAction::Close, -1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh EditState, so a field left open by one case cannot affect
        // the next.
        listex::EditState state;
        for (const Step& s : c.steps) {
            EXPECT_EQ(s.action, listex::Step(state, s.event, s.enabled, s.row));
            EXPECT_EQ(s.rowAfter, state.row);
            EXPECT_EQ(s.rowAfter >= 0, state.open);
        }
    }
}

// Rows are 22 high and 120 wide: RowRect(1) spans y 22..44, and MenuSize(3) is 3 × 22 = 66 high.
// No rows give a height of 0.
TEST(PopupMenu, RowsSizesAndItems) {
    RECT r = popmenu::RowRect(1);
    EXPECT_EQ(0, r.left);
    EXPECT_EQ(22, r.top);
    EXPECT_EQ(120, r.right);
    EXPECT_EQ(44, r.bottom);
    EXPECT_EQ(66, popmenu::MenuSize(3).cy);
    EXPECT_EQ(120, popmenu::MenuSize(3).cx);
    EXPECT_EQ(0, popmenu::MenuSize(0).cy);

    struct Row {
        int length;
        int kept;
    };
    // MakeItem keeps at most 259 characters and always ends Text with a null at index 259. Lengths
    // 260 and 1000 are both cut to 259, while 0, 5 and 259 are kept whole; Value is passed through
    // unchanged as -7.
    for (Row t : {Row{0, 0}, Row{5, 5}, Row{259, 259}, Row{260, 259}, Row{1000, 259}}) {
        SCOPED_TRACE(t.length);
        CString text(L'x', t.length);
        // The leading 'A' shows that the copy starts from the first character and does not keep a
        // tail of the string.
        if (t.length > 0) text.SetAt(0, L'A');
        tagBMPMENUINFOEX item = popmenu::MakeItem(text, -7);
        EXPECT_EQ(static_cast<size_t>(t.kept), wcsnlen(item.Text, 260));
        EXPECT_EQ(L'\0', item.Text[259]);
        EXPECT_EQ(-7, item.Value);
        if (t.length > 0) {
            EXPECT_EQ(L'A', item.Text[0]);
        }
    }
}

// xpmenu::Layout places an item's picture and text inside R = {10, 40, 130, 62}. The item fields
// are normal id, hot id, kind and offset. Kind 2 (the banner) fills all of R with neither
// background nor text, whether selected or not. Kind 1 draws a bitmap and kind 0 an icon.
TEST(TrayMenu, ItemLayouts) {
    using P = xpmenu::ItemLayout::Picture;
    const RECT R = {10, 40, 130, 62};
    struct Row {
        const char* what;
        tagXPMENUITEM item;
        bool selected;
        P picture;
        UINT id;
        RECT pictureRect;
        bool background, text;
    };
    auto Item = [](int normal, int hot, int kind, int offset) {
        tagXPMENUITEM i{normal, hot, kind, offset, CString(L"text")};
        return i;
    };
    // With offset 0x303 the unselected bitmap starts at (10 + 3, 40 + 3) and ends at the strip's
    // edge x = 10 + 25 = 35. Selected, the hot id is used and the whole rectangle moves one pixel
    // up and left, to {12, 42, 34, 61}. Offset 0x202 starts at (12, 42), offset 0 at (10, 40), and
    // an id of 0 still reports Bitmap.
    const Row rows[] = {
        {"banner", Item(156, 0, 2, 0), false, P::Bitmap, 156, R, false, false},
        {"banner selected", Item(156, 0, 2, 0), true, P::Bitmap, 156, R, false, false},
        {"bitmap item", Item(153, 154, 1, 0x303), false, P::Bitmap, 153, {13, 43, 35, 62}, true, true},
        {"bitmap item selected", Item(153, 154, 1, 0x303), true, P::Bitmap, 154, {12, 42, 34, 61}, true, true},
        {"current device", Item(158, 158, 1, 0x202), false, P::Bitmap, 158, {12, 42, 35, 62}, true, true},
        {"device without picture", Item(0, 0, 1, 0), false, P::Bitmap, 0, {10, 40, 35, 62}, true, true},
        {"icon item", Item(910, 911, 0, 0), false, P::Icon, 910, {13, 43, 32, 59}, true, true},
        {"icon item selected", Item(910, 911, 0, 0), true, P::Icon, 911, {12, 42, 31, 58}, true, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        xpmenu::ItemLayout l = xpmenu::Layout(r.item, R, r.selected);
        EXPECT_EQ(r.picture, l.picture);
        EXPECT_EQ(r.id, l.pictureId);
        EXPECT_TRUE(EqualRect(&r.pictureRect, &l.pictureRect))
            << l.pictureRect.left << "," << l.pictureRect.top << "," << l.pictureRect.right << ","
            << l.pictureRect.bottom;
        EXPECT_EQ(r.background, l.background);
        EXPECT_EQ(r.text, l.text);
        if (r.text) {
            // The text starts 8 pixels past the 25-pixel strip (10 + 25 + 8 = 43) and runs to R's
            // right edge.
            EXPECT_EQ(R.left + 25 + 8, l.textRect.left);
            EXPECT_EQ(R.right, l.textRect.right);
        }
    }
    // ItemSize gives height 25 for the argument 7 and 22 for 1, and width 120 for 2, the same
    // width as the popup menu's rows.
    EXPECT_EQ(25, xpmenu::ItemSize(7).cy);
    EXPECT_EQ(22, xpmenu::ItemSize(1).cy);
    EXPECT_EQ(120, xpmenu::ItemSize(2).cx);
}

// Without a picture the panel is 351 × 141. The origin uses integer halves: (1280 - 351) / 2 =
// 464.5 becomes 464, and (1004 - 141) / 2 = 431.5 becomes 431.
TEST(MessageBoxPanel, SizeAndPlace) {
    EXPECT_EQ(351, restorebox::PanelSize(nullptr).cx);
    EXPECT_EQ(141, restorebox::PanelSize(nullptr).cy);
    POINT p = restorebox::CentredOrigin({351, 141}, {1280, 1004});
    EXPECT_EQ(464, p.x);
    EXPECT_EQ(431, p.y);
}

}  // namespace
