// The menu model: reading item tables (also hostile ones), the state of an
// open menu under mouse and key events, placement and row layout.
#include "model.h"

#include <gtest/gtest.h>
#include <qxtest/qxtest.h>

#include <cstring>
#include <vector>

using namespace popfold;

namespace {

// Builds one item record that starts all zero, so unused text characters are zero and a null text
// leaves the text empty; an Id of 0 gives the record the reader treats as the end of the table.
tagFUNCMENUITEM Item(uint16_t id, const wchar_t* text) {
    tagFUNCMENUITEM it;
    memset(&it, 0, sizeof(it));
    it.Id = id;
    if (text) wcsncpy(it.Text, text, POPFOLD_TEXT_CHARS);
    return it;
}

// Pads the listed records to POPFOLD_MAX_ITEMS with all-zero records, so the reader meets an Id-0
// end record right after the listed items and never reads beyond the vector.
std::vector<tagFUNCMENUITEM> Table(std::initializer_list<tagFUNCMENUITEM> items) {
    std::vector<tagFUNCMENUITEM> t(items);
    t.resize(POPFOLD_MAX_ITEMS, Item(0, nullptr));
    return t;
}

// Reduces rows to their texts, so a whole level can be compared in one EXPECT_EQ.
std::vector<std::wstring> Texts(const std::vector<Row>& rows) {
    std::vector<std::wstring> t;
    for (const Row& r : rows) t.push_back(r.text);
    return t;
}

}  // namespace

// The expectations show how an Id is read: the high byte is the row code, a low byte of 0xFF makes
// a top-level row, and any other low byte is the table index of the heading. Here 0x4001 and
// 0x4101 name index 1 (Basic), and 0x5003 names index 3 (Adv). subs is indexed by top-row
// position, not table index, so Adv's group lands in subs[2].
TEST(ReadItemTable, TopLevelRowsInTableOrderAndGroupsUnderTheirHeadings) {
    auto t = Table({Item(0x13FF, L"Combo"), Item(0x17FF, L"Basic"), Item(0x4001, L"Cut"), Item(0x16FF, L"Adv"),
                    Item(0x4101, L"Copy"), Item(0x5003, L"Swap")});
    MenuModel m = ReadItemTable(t.data());
    ASSERT_EQ(m.top.size(), 3u);
    EXPECT_EQ(Texts(m.top), (std::vector<std::wstring>{L"Combo", L"Basic", L"Adv"}));
    EXPECT_EQ(m.top[0].code, 0x13);
    EXPECT_EQ(m.top[1].code, 0x17);
    EXPECT_FALSE(m.HasSub(0));
    ASSERT_TRUE(m.HasSub(1));
    EXPECT_EQ(Texts(m.subs[1]), (std::vector<std::wstring>{L"Cut", L"Copy"}));
    EXPECT_EQ(m.subs[1][1].code, 0x41);
    ASSERT_TRUE(m.HasSub(2));
    EXPECT_EQ(m.subs[2][0].code, 0x50);
}

// A record with an empty text but a nonzero Id still becomes a row; only Id 0 ends the table.
TEST(ReadItemTable, AnEmptyTextIsARowAllTheSame) {
    auto t = Table({Item(0x15FF, L""), Item(0x08FF, L"Flip")});
    MenuModel m = ReadItemTable(t.data());
    ASSERT_EQ(m.top.size(), 2u);
    EXPECT_EQ(m.top[0].text, L"");
}

// Hostile tables: what the menu makes of them.
struct HostileCase {
    // Becomes the gtest parameter name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    std::vector<tagFUNCMENUITEM> table;
    // Expected top-level texts, in order.
    std::vector<std::wstring> top;
    // Expected submenu size for each top row; only rows the model actually has are compared.
    std::vector<size_t> subSizes;
};

class HostileTable : public ::testing::TestWithParam<HostileCase> {};

// Gives n top-level records with Id 0x01FF and no end record; unlike Table, the vector holds
// exactly n records.
std::vector<tagFUNCMENUITEM> AllNonzero(size_t n) {
    std::vector<tagFUNCMENUITEM> t;
    for (size_t i = 0; i < n; ++i) t.push_back(Item(static_cast<uint16_t>(0x01FF), L"r"));
    return t;
}

std::vector<HostileCase> HostileCases() {
    std::vector<HostileCase> cases;
    {
        // 201 records: the 201st, a top-level row of its own, is not read.
        auto t = AllNonzero(201);
        // Gives the 201st record a text of its own, so reading it would show up as a "beyond" row.
        t[200] = Item(0x20FF, L"beyond");
        // ReadItemTable is given the size 201 here, yet only the first 200 records are expected to
        // be read.
        cases.push_back({"records_beyond_200_are_not_read", t, std::vector<std::wstring>(200, L"r"), {}});
    }
    {
        // Fills every text character and leaves no terminating zero; the letters cycle through a
        // to z.
        tagFUNCMENUITEM long50 = Item(0x08FF, nullptr);
        for (int i = 0; i < POPFOLD_TEXT_CHARS; ++i) long50.Text[i] = static_cast<WCHAR>(L'a' + i % 26);
        std::wstring cut;
        // The expected text is the first POPFOLD_TEXT_CHARS - 1 characters, so the reader cuts the
        // text one character short of the full buffer.
        for (int i = 0; i < POPFOLD_TEXT_CHARS - 1; ++i) cut += static_cast<WCHAR>(L'a' + i % 26);
        cases.push_back({"unterminated_text_is_cut_to_49", Table({long50}), {cut}, {0}});
    }
    // Table holds Basic at index 0 and the end record at index 4. 0x4000 names index 0 and is
    // kept; 0x4107 names index 7, behind the end record; 0x42C8 names index 200, one past the
    // padded table. Only the first is expected under Basic.
    cases.push_back({"group_byte_past_the_table_is_left_out",
                     Table({Item(0x17FF, L"Basic"), Item(0x4000, L"ok"), Item(0x4107, L"past end"),
                            Item(0x42C8, L"200")}),
                     {L"Basic"},
                     {1}});
    // 0x4101 names index 1, which is the group record "ok" and not a heading, so it joins no
    // submenu.
    cases.push_back({"group_byte_naming_a_group_record_is_left_out",
                     Table({Item(0x17FF, L"Basic"), Item(0x4000, L"ok"), Item(0x4101, L"names a group record")}),
                     {L"Basic"},
                     {1}});
    // The end record at index 2 stops reading, so index 3 is never a row and the group record that
    // names it is dropped, leaving Basic with an empty submenu.
    cases.push_back({"group_byte_behind_the_terminator_is_left_out",
                     Table({Item(0x17FF, L"Basic"), Item(0x4003, L"names index 3"), Item(0, nullptr),
                            Item(0x18FF, L"after the end")}),
                     {L"Basic"},
                     {0}});
    // A group record may come before its heading; it still lands under Basic.
    cases.push_back({"heading_after_its_group_is_fine",
                     Table({Item(0x4001, L"Cut"), Item(0x17FF, L"Basic")}),
                     {L"Basic"},
                     {1}});
    // An Id-0 first record ends the table at once, even with later records and a text present.
    cases.push_back({"first_record_zero_is_an_empty_menu", Table({Item(0, L"x"), Item(0x13FF, L"y")}), {}, {}});
    return cases;
}

TEST_P(HostileTable, ReadsWhatIsValid) {
    const HostileCase& c = GetParam();
    // Uses the two-argument form, passing the vector's size so the reader knows how many records
    // it may read.
    MenuModel m = ReadItemTable(c.table.data(), c.table.size());
    EXPECT_EQ(Texts(m.top), c.top);
    for (size_t i = 0; i < c.subSizes.size() && i < m.subs.size(); ++i) EXPECT_EQ(m.subs[i].size(), c.subSizes[i]) << i;
}

// The lambda turns each case's name into its test name.
INSTANTIATE_TEST_SUITE_P(Tables, HostileTable, ::testing::ValuesIn(HostileCases()),
                         [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

// GuardedBlock places the table so that its last byte sits just before an unreadable page (as the
// comment below says), so any read past record 200 faults instead of passing unseen. No size is
// passed here.
TEST(ReadItemTable, ATableWithoutTerminatorIsNotReadPastItsTwoHundredRecords) {
    // 200 records that end right before a page that cannot be read.
    const size_t bytes = POPFOLD_MAX_ITEMS * sizeof(tagFUNCMENUITEM);
    qxtest::GuardedBlock block(bytes);
    ASSERT_TRUE(block.ok());
    auto* table = reinterpret_cast<tagFUNCMENUITEM*>(block.endMinus(bytes));
    for (int i = 0; i < POPFOLD_MAX_ITEMS; ++i) {
        // Record 0 is a heading and every other record names index 0; no Id is zero, so the table
        // has no end record.
        table[i].Id = static_cast<uint16_t>(i == 0 ? 0x17FF : 0x4000);
        for (int k = 0; k < POPFOLD_TEXT_CHARS; ++k) table[i].Text[k] = L'x';
    }
    MenuModel m = ReadItemTable(table);
    ASSERT_EQ(m.top.size(), 1u);
    // 200 records minus the one heading leave 199 group rows, each with its 50-character text cut
    // to 49.
    EXPECT_EQ(m.subs[0].size(), 199u);
    EXPECT_EQ(m.subs[0][198].text, std::wstring(49, L'x'));
}

TEST(ReadItemTable, NoTableIsAnEmptyMenu) { EXPECT_TRUE(ReadItemTable(nullptr).top.empty()); }

// ---------------------------------------------------------------------------
// The state of an open menu.

namespace {

// A: leaf 0x01, B: heading 0x02 with B1 0x21, B2 0x22, C: leaf 0x03,
// D: heading 0x04 with D1..D3 0x41..0x43.
MenuModel SampleModel() {
    // Table indices are A 0, B 1, B1 2, B2 3, C 4, D 5, D1 to D3 6 to 8, which is why D's children
    // carry low byte 05 while B's carry 01.
    auto t = Table({Item(0x01FF, L"A"), Item(0x02FF, L"B"), Item(0x2101, L"B1"), Item(0x2201, L"B2"),
                    Item(0x03FF, L"C"), Item(0x04FF, L"D"), Item(0x4105, L"D1"), Item(0x4205, L"D2"),
                    Item(0x4305, L"D3")});
    return ReadItemTable(t.data());
}

struct Ev {
    // Level 0 is the top menu and level 1 the open submenu; row -1 means no row, and a Down with
    // level -1 is a press outside every menu.
    enum Kind { Move, Leave, Hover, Down, Up, Key } kind;
    int level = 0;
    int row = -1;
    UINT vk = 0;
    // For Move only: whether the mouse button is held while moving.
    bool button = false;
};
Ev Move(int level, int row, bool button = false) { return {Ev::Move, level, row, 0, button}; }
Ev Leave(int level) { return {Ev::Leave, level, -1, 0, false}; }
// The hover delay running out; level and row are not used.
Ev HoverDone() { return {Ev::Hover, 0, -1, 0, false}; }
Ev Down(int level, int row) { return {Ev::Down, level, row, 0, false}; }
Ev Up(int level, int row) { return {Ev::Up, level, row, 0, false}; }
Ev K(UINT vk) { return {Ev::Key, 0, -1, vk, false}; }

struct NavCase {
    const char* name;
    std::vector<Ev> events;
    // After the last event:
    int hot0, hot1, open, focus;
    Action::Kind kind;
    // Expected wParam and lParam, checked only when kind is Choose.
    uint8_t w, l;
};

// Routes one scripted event to the matching MenuState method and returns the Action that event
// produced.
Action Feed(MenuState& s, const Ev& e) {
    switch (e.kind) {
        case Ev::Move: return s.MouseMove(Hit{e.level, e.row}, e.button);
        case Ev::Leave: return s.MouseLeave(e.level);
        case Ev::Hover: return s.HoverElapsed();
        case Ev::Down: return s.ButtonDown(Hit{e.level, e.row});
        case Ev::Up: return s.ButtonUp(Hit{e.level, e.row});
        case Ev::Key: return s.Key(e.vk);
    }
    return {};
}

// Short aliases that keep each row of the case table on a line or two.
const Action::Kind N = Action::None, X = Action::Close, C = Action::Choose;

// Each case is fed to a fresh SampleModel menu, whose top menu has four rows A, B, C, D; only the
// state after the last event and that event's action are checked.
std::vector<NavCase> NavCases() {
    // Worked traces. VK_UP with nothing hot selects row 3 of 4. In the "enter in a submenu" case,
    // End lights D (row 3), Right enters its submenu at row 0, two Downs reach D3 (row 2), and
    // Enter chooses with wParam 0x43 (the item) and lParam 0x04 (its heading); a top-level item
    // sends its own code in both. In "a stale delay", moving to A before the delay runs out means
    // the delay opens nothing.
    return {
        {"down_selects_the_first_row", {K(VK_DOWN)}, 0, -1, -1, 0, N, 0, 0},
        {"up_from_nothing_selects_the_last", {K(VK_UP)}, 3, -1, -1, 0, N, 0, 0},
        {"down_wraps_around", {K(VK_DOWN), K(VK_DOWN), K(VK_DOWN), K(VK_DOWN), K(VK_DOWN)}, 0, -1, -1, 0, N, 0, 0},
        {"up_wraps_around", {K(VK_DOWN), K(VK_UP)}, 3, -1, -1, 0, N, 0, 0},
        {"home_and_end", {K(VK_END), K(VK_HOME)}, 0, -1, -1, 0, N, 0, 0},
        {"right_on_a_heading_enters_its_submenu", {K(VK_DOWN), K(VK_DOWN), K(VK_RIGHT)}, 1, 0, 1, 1, N, 0, 0},
        {"right_on_a_leaf_does_nothing", {K(VK_DOWN), K(VK_RIGHT)}, 0, -1, -1, 0, N, 0, 0},
        {"enter_on_a_heading_enters_its_submenu", {K(VK_DOWN), K(VK_DOWN), K(VK_RETURN)}, 1, 0, 1, 1, N, 0, 0},
        {"enter_on_a_top_level_item_chooses_it", {K(VK_DOWN), K(VK_RETURN)}, 0, -1, -1, 0, C, 0x01, 0x01},
        {"enter_on_nothing_does_nothing", {K(VK_RETURN)}, -1, -1, -1, 0, N, 0, 0},
        {"enter_in_a_submenu_chooses_with_the_heading_code",
         {K(VK_END), K(VK_RIGHT), K(VK_DOWN), K(VK_DOWN), K(VK_RETURN)}, 3, 2, 3, 1, C, 0x43, 0x04},
        {"down_in_a_submenu_wraps_inside_it", {K(VK_DOWN), K(VK_DOWN), K(VK_RIGHT), K(VK_DOWN), K(VK_DOWN)},
         1, 0, 1, 1, N, 0, 0},
        {"left_in_a_submenu_closes_it", {K(VK_DOWN), K(VK_DOWN), K(VK_RIGHT), K(VK_LEFT)}, 1, -1, -1, 0, N, 0, 0},
        {"left_at_the_top_does_nothing", {K(VK_DOWN), K(VK_LEFT)}, 0, -1, -1, 0, N, 0, 0},
        {"escape_in_a_submenu_closes_only_it", {K(VK_DOWN), K(VK_DOWN), K(VK_RIGHT), K(VK_ESCAPE)}, 1, -1, -1, 0, N,
         0, 0},
        {"escape_at_the_top_closes_the_menu", {K(VK_DOWN), K(VK_ESCAPE)}, 0, -1, -1, 0, X, 0, 0},
        {"hovering_a_heading_opens_its_submenu_after_the_delay", {Move(0, 1), HoverDone()}, 1, -1, 1, 0, N, 0, 0},
        {"hovering_without_the_delay_opens_nothing", {Move(0, 1)}, 1, -1, -1, 0, N, 0, 0},
        {"a_key_in_the_top_menu_closes_a_hovered_submenu", {Move(0, 1), HoverDone(), K(VK_DOWN)}, 2, -1, -1, 0, N, 0,
         0},
        {"right_after_hovering_enters_the_submenu", {Move(0, 1), HoverDone(), K(VK_RIGHT)}, 1, 0, 1, 1, N, 0, 0},
        {"moving_into_the_submenu_keeps_it_open",
         {Move(0, 1), HoverDone(), Move(0, 2), Leave(0), Move(1, 1), HoverDone()}, 1, 1, 1, 1, N, 0, 0},
        {"hovering_a_leaf_closes_the_other_submenu", {Move(0, 1), HoverDone(), Move(0, 2), HoverDone()}, 2, -1, -1, 0,
         N, 0, 0},
        {"hovering_another_heading_switches_submenus", {Move(0, 1), HoverDone(), Move(0, 3), HoverDone()}, 3, -1, 3,
         0, N, 0, 0},
        {"a_stale_delay_does_nothing", {Move(0, 1), Move(0, 0), HoverDone()}, 0, -1, -1, 0, N, 0, 0},
        {"leaving_the_top_menu_keeps_the_open_heading_lit", {Move(0, 1), HoverDone(), Leave(0)}, 1, -1, 1, 0, N, 0,
         0},
        {"a_press_on_a_heading_opens_at_once", {Down(0, 3)}, 3, -1, 3, 0, N, 0, 0},
        {"releasing_on_a_heading_chooses_nothing", {Down(0, 3), Up(0, 3)}, 3, -1, 3, 0, N, 0, 0},
        {"a_click_on_a_top_level_item_chooses_it", {Move(0, 2), Down(0, 2), Up(0, 2)}, 2, -1, -1, 0, C, 0x03, 0x03},
        {"a_click_on_a_submenu_item_chooses_it",
         {Move(0, 1), HoverDone(), Move(1, 1), Down(1, 1), Up(1, 1)}, 1, 1, 1, 1, C, 0x22, 0x02},
        {"a_release_without_a_press_chooses_nothing", {Move(0, 0), Up(0, 0)}, 0, -1, -1, 0, N, 0, 0},
        {"a_press_dragged_into_the_submenu_chooses_there",
         {Down(0, 1), Leave(0), Move(1, 0, true), Up(1, 0)}, 1, 0, 1, 1, C, 0x21, 0x02},
        {"a_press_released_elsewhere_is_forgotten", {Down(0, 0), Leave(0), Move(0, 0, false), Up(0, 0)}, 0, -1, -1, 0,
         N, 0, 0},
        {"a_press_outside_closes", {Move(0, 0), Down(-1, -1)}, 0, -1, -1, 0, X, 0, 0},
        {"a_press_on_the_frame_does_nothing", {Down(0, -1)}, -1, -1, -1, 0, N, 0, 0},
    };
}

class Navigation : public ::testing::TestWithParam<NavCase> {};

}  // namespace

TEST_P(Navigation, EndsInTheExpectedState) {
    const NavCase& c = GetParam();
    MenuModel m = SampleModel();
    MenuState s(m);
    Action last;
    // Every event's action overwrites the last one, so earlier Close or Choose results are not
    // checked.
    for (const Ev& e : c.events) last = Feed(s, e);
    EXPECT_EQ(s.Hot(0), c.hot0);
    EXPECT_EQ(s.Hot(1), c.hot1);
    EXPECT_EQ(s.OpenRow(), c.open);
    EXPECT_EQ(s.FocusLevel(), c.focus);
    EXPECT_EQ(last.kind, c.kind);
    if (c.kind == Action::Choose) {
        EXPECT_EQ(last.wParam, c.w);
        EXPECT_EQ(last.lParam, c.l);
    }
}

INSTANTIATE_TEST_SUITE_P(Events, Navigation, ::testing::ValuesIn(NavCases()),
                         [](const ::testing::TestParamInfo<NavCase>& info) { return std::string(info.param.name); });

TEST(MenuState, KeysOtherThanTheMenuKeysAreLeftToTheWindow) {
    MenuModel m = SampleModel();
    MenuState s(m);
    // Keys the menu does not handle come back with consumed false, so the window can act on them.
    for (UINT vk : {UINT('A'), UINT(VK_TAB), UINT(VK_SPACE), UINT(VK_F1)}) EXPECT_FALSE(s.Key(vk).consumed) << vk;
    for (UINT vk : {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, VK_RETURN, VK_HOME, VK_END}) EXPECT_TRUE(s.Key(vk).consumed) << vk;
}

// Traces the looks. The pointer on heading B makes it Hover and its hover target. When the delay
// runs out, the submenu opens and the target clears, yet B stays Hover while the pointer rests on
// it. Once the pointer is in the submenu, B shows Open. A press makes the row Pressed, and leaving
// that level returns the row to Normal even with the button still down.
TEST(MenuState, LooksFollowHoverPressAndTheOpenSubmenu) {
    MenuModel m = SampleModel();
    MenuState s(m);
    s.MouseMove(Hit{0, 1});
    EXPECT_EQ(s.LookOf(0, 1), Look::Hover);
    EXPECT_EQ(s.LookOf(0, 0), Look::Normal);
    EXPECT_EQ(s.HoverTarget(), 1);
    s.HoverElapsed();
    EXPECT_EQ(s.HoverTarget(), -1);
    EXPECT_EQ(s.LookOf(0, 1), Look::Hover);  // pointer still on the heading
    s.MouseLeave(0);
    s.MouseMove(Hit{1, 0});
    EXPECT_EQ(s.LookOf(0, 1), Look::Open);  // user inside the submenu
    EXPECT_EQ(s.LookOf(1, 0), Look::Hover);
    s.ButtonDown(Hit{1, 0});
    EXPECT_EQ(s.LookOf(1, 0), Look::Pressed);
    EXPECT_TRUE(s.IsButtonDown());
    s.MouseLeave(1);
    EXPECT_EQ(s.LookOf(1, 0), Look::Normal);
}

// With no headings, hovering sets no hover target and neither Right nor Enter opens a submenu.
TEST(MenuState, AMenuWithoutSubmenusNeverOpensOne) {
    auto t = Table({Item(0x01FF, L"A"), Item(0x02FF, L"B")});
    MenuModel m = ReadItemTable(t.data());
    MenuState s(m);
    s.MouseMove(Hit{0, 1});
    EXPECT_EQ(s.HoverTarget(), -1);
    s.Key(VK_RIGHT);
    s.Key(VK_RETURN);
    EXPECT_EQ(s.OpenRow(), -1);
    // A stray hit on a submenu that is not there is no row.
    EXPECT_EQ(s.ButtonUp(Hit{1, 0}).kind, Action::None);
}

// ---------------------------------------------------------------------------
// Placement and layout.

struct PlaceCase {
    const char* name;
    // Cursor position, menu size and monitor work area fed to PlaceMenu, and the rectangle it must
    // return.
    POINT cursor;
    SIZE size;
    RECT work;
    RECT expected;
};

class Placement : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(Placement, KeepsTheMenuInsideTheWorkArea) {
    const PlaceCase& c = GetParam();
    RECT r = PlaceMenu(c.cursor, c.size, c.work);
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.bottom, c.expected.bottom);
}

// Worked numbers. At x 1200, 1200 + 150 passes 1280, so the menu ends at the cursor (1050 to
// 1200). At y 900, 900 + 200 passes 1024, so it ends at the cursor (700 to 900). A 1100-high menu
// cannot fit and starts at the work-area top. In a 200 by 250 area, flipping gives -50 and -100,
// which are pushed back to 0.
INSTANTIATE_TEST_SUITE_P(
    Menus, Placement,
    ::testing::Values(PlaceCase{"at_the_cursor", {100, 100}, {150, 200}, {0, 0, 1280, 1024}, {100, 100, 250, 300}},
                      PlaceCase{"flipped_left_at_the_right_edge", {1200, 100}, {150, 200}, {0, 0, 1280, 1024},
                                {1050, 100, 1200, 300}},
                      PlaceCase{"flipped_up_at_the_bottom", {100, 900}, {150, 200}, {0, 0, 1280, 1024},
                                {100, 700, 250, 900}},
                      PlaceCase{"both_in_the_corner", {1279, 1023}, {150, 200}, {0, 0, 1280, 1024},
                                {1129, 823, 1279, 1023}},
                      PlaceCase{"below_a_taskbar_at_the_top", {300, 10}, {150, 200}, {0, 40, 1280, 1024},
                                {300, 40, 450, 240}},
                      PlaceCase{"monitor_left_of_the_primary", {-10, 500}, {150, 200}, {-1280, 0, 0, 1024},
                                {-160, 500, -10, 700}},
                      PlaceCase{"taller_than_the_work_area_starts_at_its_top", {100, 500}, {150, 1100},
                                {0, 0, 1280, 1024}, {100, 0, 250, 1100}},
                      PlaceCase{"flipped_past_the_edge_is_kept_inside", {100, 100}, {150, 200},
                                {0, 0, 200, 250}, {0, 0, 150, 200}}),
    [](const ::testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

// The submenu starts at the parent's right edge (250). Its top sits 1 above the heading row (124
// to 123), the value passed as the third argument. Its 160 by 100 size is kept.
TEST(SubmenuPlacement, BesideTheParentLevelWithItsHeading) {
    RECT work = {0, 0, 1280, 1024};
    RECT parent = {100, 100, 250, 300};
    RECT row = {101, 124, 249, 147};
    RECT r = PlaceSubmenu(parent, row, 1, SIZE{160, 100}, work);
    EXPECT_EQ(r.left, 250);
    EXPECT_EQ(r.top, 123);
    EXPECT_EQ(r.right, 410);
    EXPECT_EQ(r.bottom, 223);
}

// 1250 + 160 passes 1280, so the submenu goes left of the parent (1100 - 160 = 940). Its bottom
// would be 999 + 100 = 1099, so it is raised to end at 1024 (top 924).
TEST(SubmenuPlacement, OnTheLeftWhereTheRightHasNoRoomAndRaisedAtTheBottom) {
    RECT work = {0, 0, 1280, 1024};
    RECT parent = {1100, 800, 1250, 1020};
    RECT row = {1101, 1000, 1249, 1019};
    RECT r = PlaceSubmenu(parent, row, 1, SIZE{160, 100}, work);
    EXPECT_EQ(r.left, 940);
    EXPECT_EQ(r.top, 924);
}

// 250 pixels fit neither right of the parent (300 + 250 > 400) nor left (100 - 250 < 0), so only
// staying inside the work area is checked.
TEST(SubmenuPlacement, WiderThanBothSidesStaysInsideTheArea) {
    RECT work = {0, 0, 400, 400};
    RECT parent = {100, 0, 300, 100};
    RECT row = {101, 1, 299, 24};
    RECT r = PlaceSubmenu(parent, row, 1, SIZE{250, 50}, work);
    EXPECT_GE(r.left, 0);
    EXPECT_LE(r.right, 400);
}

TEST(LevelLayout, RowsUnderPoints) {
    LevelLayout lay;
    lay.width = 100;
    lay.rowHeight = 23;
    lay.border = 1;
    lay.rows = 3;
    // Height is the rows plus a border at top and bottom: 3 * 23 + 2 * 1 = 71.
    EXPECT_EQ(lay.Height(), 71);
    struct {
        POINT pt;
        int row;
    } cases[] = {{{0, 0}, -1}, {{1, 1}, 0}, {{50, 23}, 0}, {{50, 24}, 1}, {{50, 69}, 2},
                 {{50, 70}, -1}, {{99, 10}, -1}, {{98, 10}, 0}, {{-5, 10}, -1}};
    for (const auto& c : cases) EXPECT_EQ(lay.RowAt(c.pt), c.row) << c.pt.x << "," << c.pt.y;
    // RowRect(1) spans 1 + 23 = 24 to 47 and leaves the one-pixel border out on both sides.
    RECT r = lay.RowRect(1);
    EXPECT_EQ(r.top, 24);
    EXPECT_EQ(r.bottom, 47);
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.right, 99);
}

TEST(RowHeight, TheSecondArgumentWithinItsRange) {
    struct {
        int in, out;
    } cases[] = {{0x17, 23}, {16, 16}, {64, 64}, {15, 23}, {65, 23}, {0, 23}, {-5, 23}};
    for (const auto& c : cases) EXPECT_EQ(RowHeightFrom(c.in), c.out) << c.in;
}
