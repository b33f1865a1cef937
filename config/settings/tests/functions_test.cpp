// Function-code vocabulary, display texts, key combinations and key names.
#include <qxtest/qxtest.h>
#include <settings/functions.h>
#include <settings/language.h>
#include <settings/stores.h>

#include <set>
#include <string>

namespace {

// Built from GetString and GetLength, so comparisons use the CString's own length.
std::wstring W(const CString& s) { return std::wstring(s.GetString(), s.GetLength()); }

// Every text of the table is its own key, so a display text names the key
// it came from.
class FunctionTextTest : public ::testing::Test {
protected:
    // Also zeroes the macro image, so MacroCount is 0 and every slot name is empty when each test
    // starts.
    void SetUp() override {
        for (const WCHAR* key : g_LanguageKeys) g_LanguageTexts.Set(key, CString(key));
        ZeroRecord(g_MacroData);
    }
    // Restores empty texts and macros so later tests are not affected.
    void TearDown() override {
        g_LanguageTexts.Clear();
        ZeroRecord(g_MacroData);
    }
    // Formats a zeroed assignment that differs only in its function code.
    static std::wstring TextOf(uint8_t code) {
        tagBUTTONSETTING b;
        ZeroRecord(b);
        b.Function = code;
        return W(GetFunctionText(&b));
    }
};

// The display text key of every code 0 to 255 (empty when none).
const std::pair<int, const wchar_t*> kDisplayKeys[] = {
    {1, L"tc_click"}, {2, L"tc_menu"}, {3, L"tc_middle"}, {4, L"tc_kbmedia_forword"},
    {5, L"tc_kbmedia_back"}, {8, L"tc_flip_3d"}, {9, L"tc_scrollup"}, {10, L"tc_scrolldw"},
    {16, L"tc_scrolllt"}, {17, L"tc_scrollrt"}, {18, L"tc_dbclick"}, {21, L"tc_key_off"},
    {33, L"tc_win8_desktop"}, {34, L"tc_win8_allapp"}, {35, L"tc_win8_zoomin"},
    {36, L"tc_win8_zoomout"}, {37, L"tc_win8_charms"}, {56, L"tc_office_word"},
    {57, L"tc_office_excel"}, {58, L"tc_office_powerpnt"}, {64, L"tc_cut"}, {65, L"tc_copy"},
    {66, L"tc_past"}, {68, L"tc_all"}, {70, L"tc_new"}, {71, L"tc_print"}, {72, L"tc_save"},
    {80, L"tc_swap"}, {81, L"tc_close"}, {82, L"tc_lock"}, {83, L"tc_kbmedia_explore"},
    {84, L"tc_run"}, {85, L"tc_show"}, {86, L"tc_zoomin"}, {87, L"tc_zoomout"},
    {88, L"tc_max_win"}, {89, L"tc_min_win"}, {98, L"tc_kbmedia_stop"}, {99, L"tc_kbmedia_ref"},
    {100, L"tc_kbmedia_fav"}, {101, L"tc_kbmedia_search"}, {102, L"tc_kbmedia_mail"},
    {103, L"tc_kbmedia_main"}, {104, L"tc_kbmedia_sleep"}, {105, L"tc_kbmedia_close"},
    {109, L"tc_kbmedia_cal"}, {110, L"tc_PL"}, {111, L"tc_kbmedia_msel"},
    {112, L"tc_kbmedia_pre"}, {113, L"tc_kbmedia_next"}, {114, L"tc_stop"}, {115, L"tc_mute"},
    {116, L"tc_vol_up"}, {117, L"tc_vol_dw"}, {128, L"tc_facebook_homepage"},
    {129, L"tc_facebook_zoomoutwindow"}, {130, L"tc_facebook_zoominwindow"},
    {131, L"tc_facebook_searchfriend"}, {132, L"tc_facebook_allfriend"},
    {133, L"tc_facebook_sendmessage"}, {134, L"tc_facebook_allmessage"},
    {135, L"tc_facebook_allnotify"}, {136, L"tc_facebook_friendalign"}, {137, L"tc_facebook_sk"},
    {154, L"tc_facebook_skmessage"}, {155, L"tc_facebook_skevent"}, {156, L"tc_facebook_skmedia"},
    {157, L"tc_facebook_skalbum"},
};

// Key-combination, macro and program codes are skipped because their text comes from other fields.
// Every other code must give exactly its kDisplayKeys key, or empty text when it has none.
TEST_F(FunctionTextTest, EveryCodeShowsItsOwnKeyAndNoOther) {
    std::wstring want[256];
    for (const auto& p : kDisplayKeys) want[p.first] = p.second;
    for (int code = 0; code < 256; ++code) {
        if (code == FUNC_KEY_COMBO || code == FUNC_MACRO || code == FUNC_RUN_PROGRAM) continue;
        SCOPED_TRACE(code);
        EXPECT_EQ(want[code], TextOf(uint8_t(code)));
    }
    // Group codes, 0, 6 and 73 have no text.
    for (int code : {0, 6, 22, 23, 24, 26, 27, 28, 32, 73, 158, 255}) EXPECT_EQ(L"", TextOf(uint8_t(code)));
    // A null assignment gives empty text.
    EXPECT_EQ(L"", W(GetFunctionText(nullptr)));
}

TEST_F(FunctionTextTest, MenuTablesHoldEveryItemOnceInMenuOrder) {
    // The single items come first and in this order, with the key-combination item labelled
    // tc_combokey.
    const int singles[] = {19, 8, 20, 25, 21};
    ASSERT_EQ(5, g_FunctionMenuSingleCount);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(singles[i], g_FunctionMenuSingles[i].Code);
    EXPECT_STREQ(L"tc_combokey", g_FunctionMenuSingles[0].MenuTextKey);

    // Groups in menu order with their sizes, 47 items in all. Each code appears once across the
    // groups, and every header and item key must be in the language table.
    const int groups[] = {23, 22, 26, 24, 32, 27, 28};
    const int sizes[] = {8, 10, 9, 7, 5, 3, 5};
    ASSERT_EQ(7, g_FunctionMenuGroupCount);
    std::set<int> seen;
    for (int g = 0; g < 7; ++g) {
        const FUNCTION_MENU_GROUP& grp = g_FunctionMenuGroups[g];
        EXPECT_EQ(groups[g], grp.Code);
        EXPECT_EQ(sizes[g], grp.ItemCount);
        EXPECT_TRUE(IsFunctionGroupCode(grp.Code));
        EXPECT_EQ(&grp, FindFunctionGroup(grp.Code));
        EXPECT_GE(CLanguageTexts::KeyIndex(grp.HeaderTextKey), 0);
        for (int i = 0; i < grp.ItemCount; ++i) {
            EXPECT_TRUE(seen.insert(grp.Items[i].Code).second) << int(grp.Items[i].Code);
            EXPECT_GE(CLanguageTexts::KeyIndex(grp.Items[i].MenuTextKey), 0) << qxtest::Narrow(grp.Items[i].MenuTextKey);
        }
    }
    // Spot checks pin item positions inside the second group.
    EXPECT_EQ(86, g_FunctionMenuGroups[1].Items[8].Code);
    EXPECT_STREQ(L"tc_explor", g_FunctionMenuGroups[1].Items[2].MenuTextKey);
    // 21 is a single item, not a group.
    EXPECT_FALSE(IsFunctionGroupCode(21));
}

TEST_F(FunctionTextTest, AssignmentTexts) {
    tagBUTTONSETTING b;
    ZeroRecord(b);
    b.Function = FUNC_RUN_PROGRAM;
    wcscpy(b.ProgramPath, L"C:\\Tools\\run.exe");
    // A program assignment shows the part after the last backslash, or the whole path when there
    // is none.
    EXPECT_EQ(L"run.exe", W(GetFunctionText(&b)));
    wcscpy(b.ProgramPath, L"notepad.exe");
    EXPECT_EQ(L"notepad.exe", W(GetFunctionText(&b)));
    for (WCHAR& c : b.ProgramPath) c = L'x';  // stored without a terminator
    // A path filling its field without a terminator is cut to 259 characters.
    EXPECT_EQ(std::wstring(259, L'x'), W(GetFunctionText(&b)));

    b.Function = FUNC_KEY_COMBO;
    b.Modifiers = MOD_BIT_CTRL | MOD_BIT_SHIFT;
    b.Key1 = 'S';
    // The modifier bits and key format as a combination text, the same way KeyComboToText does.
    EXPECT_EQ(L"Ctrl+Shift+S", W(GetFunctionText(&b)));

    b.Function = FUNC_MACRO;
    b.MacroIndex = 1;
    wcscpy(g_MacroData.Macros[1].Name, L"Greeting");
    EXPECT_EQ(L"", W(GetFunctionText(&b))) << "slot 1 lies beyond the macro count";
    g_MacroData.MacroCount = 2;
    // With MacroCount 2, slot 1 is in range and its name shows.
    EXPECT_EQ(L"Greeting", W(GetFunctionText(&b)));
    b.MacroIndex = 0;
    EXPECT_EQ(L"", W(GetFunctionText(&b))) << "an empty slot has an empty name";
    g_MacroData.MacroCount = 250;
    b.MacroIndex = 100;
    EXPECT_EQ(L"", W(GetFunctionText(&b))) << "there are only 100 slots";
    b.MacroIndex = 99;
    for (WCHAR& c : g_MacroData.Macros[99].Name) c = L'm';
    // An unterminated macro name is cut to 259 characters, like program paths.
    EXPECT_EQ(std::wstring(259, L'm'), W(GetFunctionText(&b)));
}

TEST_F(FunctionTextTest, TextsFollowTheTable) {
    // The text is looked up when formatting, so a table change shows at once, and Clear makes it
    // empty.
    g_LanguageTexts.Set(L"tc_copy", CString(L"Copy"));
    EXPECT_EQ(L"Copy", TextOf(FUNC_COPY));
    g_LanguageTexts.Clear();
    EXPECT_EQ(L"", TextOf(FUNC_COPY));
}

// Modifiers come out in the order Ctrl, Alt, Shift, Win for bits 0x01, 0x04, 0x02 and 0x08. Higher
// bits are ignored, and each nonzero key follows a plus. A key without a name, such as 0xFF,
// leaves a trailing plus.
TEST(KeyComboText, Table) {
    struct Case {
        uint8_t mods, k1, k2;
        const wchar_t* want;
    } cases[] = {
        {0x0F, 0x41, 0, L"Ctrl+Alt+Shift+Win+A"},
        {0, 0x70, 0x71, L"F1+F2"},
        {0, 0, 0, L""},
        {0x03, 'S', 0, L"Ctrl+Shift+S"},
        {0x05, 0, 0, L"Ctrl+Alt"},
        {0x01, 0xFF, 0, L"Ctrl+"},
        {0xF0, 0, 0, L""},
        {0xF8, 0x2E, 0, L"Win+Delete"},
        {0, 0, 0x0D, L"Enter"},
        {0x08, 0xC1, 0xC3, L"Win+LButton+MButton"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qxtest::Narrow(c.want));
        EXPECT_EQ(c.want, W(KeyComboToText(c.mods, c.k1, c.k2)));
    }
}

// 0x00 and 0xFF give empty text, named keys come from a fixed mapping, and letters and digits go
// through the keyboard layout.
TEST(VirtualKeyText, NamedKeysAndLayoutCharacters) {
    struct Case {
        uint8_t vk;
        const wchar_t* want;
    } cases[] = {
        {0x00, L""}, {0xFF, L""}, {0x08, L"Backspace"}, {0x0D, L"Enter"}, {0x2B, L"Enter"},
        {0x14, L"CapsLock"}, {0x1B, L"Esc"}, {0x20, L"Space"}, {0x2C, L"Snapshot"},
        {0x5D, L"App"}, {0x60, L"(0)"}, {0x69, L"(9)"}, {0x6C, L"\\"}, {0x6F, L"(/)"},
        {0x70, L"F1"}, {0x7B, L"F12"}, {0x90, L"Numlock"}, {0x91, L"Scroll Lock"},
        {0xA5, L"RAlt"}, {0xC1, L"LButton"}, {0xC2, L"RButton"}, {0xC3, L"MButton"},
        // Letters and digits through the (US) layout; letters upper case.
        {0x41, L"A"}, {0x5A, L"Z"}, {0x31, L"1"}, {0x30, L"0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vk);
        EXPECT_EQ(c.want, W(VirtualKeyToText(c.vk)));
    }
    // A key the layout gives no character for still gets a visible name.
    EXPECT_FALSE(VirtualKeyToText(0xAD).IsEmpty());
    // Translating a key leaves no state behind: the same key twice gives the same text.
    EXPECT_EQ(W(VirtualKeyToText(0xBA)), W(VirtualKeyToText(0xBA)));
    // Under the test's layout, 0xBA gives exactly one character.
    EXPECT_EQ(1, VirtualKeyToText(0xBA).GetLength());
}

// The table holds 114 distinct keys, and the listed spellings must stay exactly as written, since
// lookup compares text. Set refuses unknown keys, and reading an unknown or null key gives empty
// text.
TEST(LanguageTable, KeysAreTheProgramsAndUnknownKeysAreEmpty) {
    std::set<std::wstring> keys(std::begin(g_LanguageKeys), std::end(g_LanguageKeys));
    EXPECT_EQ(114u, keys.size());
    for (const wchar_t* k : {L"tc_combo_tittle", L"tc_kbmedia_forword", L"tc_past", L"tc_PL", L"tc_auto_brower"})
        EXPECT_EQ(1u, keys.count(k)) << qxtest::Narrow(k);
    EXPECT_FALSE(g_LanguageTexts.Set(L"tc_nothing", CString(L"x")));
    EXPECT_TRUE(g_LanguageTexts.Get(L"tc_nothing").IsEmpty());
    EXPECT_TRUE(g_LanguageTexts.Get(nullptr).IsEmpty());
    EXPECT_TRUE(g_LanguageTexts.Set(L"tc_ok", CString(L"OK")));
    // Indexing by key returns the text just set, and after Clear it is empty.
    EXPECT_EQ(L"OK", W(g_LanguageTexts[L"tc_ok"]));
    g_LanguageTexts.Clear();
    EXPECT_TRUE(g_LanguageTexts[L"tc_ok"].IsEmpty());
}

}  // namespace
