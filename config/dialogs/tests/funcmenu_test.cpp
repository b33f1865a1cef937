// The function menu's item tables of both pages, record by record and byte
// by byte; the picture paths; the one call of CreatePopfold it makes.
#include <dialogs/FunctionMenu.h>

#include <app/Tevra24G_Config.h>
#include <settings/language.h>
#include <settings/libslots.h>

#include <classlib/classlib.h>

#include <gtest/gtest.h>
#include <qxtest/qxtest.h>

#include <cstring>
#include <string>
#include <vector>

// This test program's own application object and start-up.
CTevra24G_ConfigApp theApp;
// InitInstance returns FALSE and does no start-up work. The tests use theApp only for its members,
// such as m_szModuleDir, which is set before CreateFunctionMenu is called.
BOOL CTevra24G_ConfigApp::InitInstance() { return FALSE; }
int CTevra24G_ConfigApp::ExitInstance() { return CWinAppEx::ExitInstance(); }

namespace {

// One expected record: index is the record's slot in the table, id is the 16-bit item id, and key
// is the language key whose text the record must carry.
struct Expected {
    int index;
    uint16_t id;
    const wchar_t* key;
};

// The menus as the pages must show them: index, item id, text key.
// 49 records.
const Expected kMousePage[] = {
    {0, 0x13FF, L"tc_combokey"},
    {1, 0x08FF, L"tc_flip_3d"},
    {2, 0x14FF, L"tc_mac_def"},
    {3, 0x19FF, L"tc_auto_start"},
    {4, 0x15FF, L"tc_key_off"},
    {5, 0x17FF, L"tc_base_fun"},
    {6, 0x16FF, L"tc_advance"},
    {7, 0x1AFF, L"tc_mouse_fun"},
    {8, 0x18FF, L"tc_media"},
    {9, 0x20FF, L"tc_win8"},
    {10, 0x4005, L"tc_cut"},
    {11, 0x4105, L"tc_copy"},
    {12, 0x4205, L"tc_past"},
    {13, 0x4405, L"tc_all"},
    {14, 0x6505, L"tc_kbmedia_search"},
    {15, 0x4605, L"tc_new"},
    {16, 0x4705, L"tc_print"},
    {17, 0x4805, L"tc_save"},
    {18, 0x5006, L"tc_swap"},
    {19, 0x5106, L"tc_close"},
    {20, 0x5306, L"tc_explor"},
    {21, 0x5406, L"tc_run"},
    {22, 0x5506, L"tc_show"},
    {23, 0x5206, L"tc_lock"},
    {24, 0x5806, L"tc_max_win"},
    {25, 0x5906, L"tc_min_win"},
    {26, 0x5606, L"tc_zoomin"},
    {27, 0x5706, L"tc_zoomout"},
    {28, 0x0107, L"tc_click"},
    {29, 0x0207, L"tc_menu"},
    {30, 0x0307, L"tc_middle"},
    {31, 0x0407, L"tc_kbmedia_forword"},
    {32, 0x0507, L"tc_kbmedia_back"},
    {33, 0x0907, L"tc_scrollup"},
    {34, 0x0A07, L"tc_scrolldw"},
    {35, 0x1007, L"tc_scrolllt"},
    {36, 0x1107, L"tc_scrollrt"},
    {37, 0x6E08, L"tc_PL"},
    {38, 0x7208, L"tc_stop"},
    {39, 0x7008, L"tc_kbmedia_pre"},
    {40, 0x7108, L"tc_kbmedia_next"},
    {41, 0x7408, L"tc_vol_up"},
    {42, 0x7508, L"tc_vol_dw"},
    {43, 0x7308, L"tc_mute"},
    {44, 0x2109, L"tc_win8_desktop"},
    {45, 0x2209, L"tc_win8_allapp"},
    {46, 0x2509, L"tc_win8_charms"},
    {47, 0x2309, L"tc_win8_zoomin"},
    {48, 0x2409, L"tc_win8_zoomout"},
};

// 59 records.
const Expected kKeyboardPage[] = {
    {0, 0x13FF, L"tc_combokey"},
    {1, 0x08FF, L"tc_flip_3d"},
    {2, 0x14FF, L"tc_mac_def"},
    {3, 0x19FF, L"tc_auto_start"},
    {4, 0x15FF, L"tc_key_off"},
    {5, 0x17FF, L"tc_base_fun"},
    {6, 0x16FF, L"tc_advance"},
    {7, 0x1AFF, L"tc_mouse_fun"},
    {8, 0x18FF, L"tc_media"},
    {9, 0x20FF, L"tc_win8"},
    {10, 0x1BFF, L"tc_office"},
    {11, 0x1CFF, L"tc_facebook"},
    {12, 0x4005, L"tc_cut"},
    {13, 0x4105, L"tc_copy"},
    {14, 0x4205, L"tc_past"},
    {15, 0x4405, L"tc_all"},
    {16, 0x6505, L"tc_kbmedia_search"},
    {17, 0x4605, L"tc_new"},
    {18, 0x4705, L"tc_print"},
    {19, 0x4805, L"tc_save"},
    {20, 0x5006, L"tc_swap"},
    {21, 0x5106, L"tc_close"},
    {22, 0x5306, L"tc_explor"},
    {23, 0x5406, L"tc_run"},
    {24, 0x5506, L"tc_show"},
    {25, 0x5206, L"tc_lock"},
    {26, 0x5806, L"tc_max_win"},
    {27, 0x5906, L"tc_min_win"},
    {28, 0x5606, L"tc_zoomin"},
    {29, 0x5706, L"tc_zoomout"},
    {30, 0x0107, L"tc_click"},
    {31, 0x0207, L"tc_menu"},
    {32, 0x0307, L"tc_middle"},
    {33, 0x0407, L"tc_kbmedia_forword"},
    {34, 0x0507, L"tc_kbmedia_back"},
    {35, 0x0907, L"tc_scrollup"},
    {36, 0x0A07, L"tc_scrolldw"},
    {37, 0x1007, L"tc_scrolllt"},
    {38, 0x1107, L"tc_scrollrt"},
    {39, 0x6E08, L"tc_PL"},
    {40, 0x7208, L"tc_stop"},
    {41, 0x7008, L"tc_kbmedia_pre"},
    {42, 0x7108, L"tc_kbmedia_next"},
    {43, 0x7408, L"tc_vol_up"},
    {44, 0x7508, L"tc_vol_dw"},
    {45, 0x7308, L"tc_mute"},
    {46, 0x2109, L"tc_win8_desktop"},
    {47, 0x2209, L"tc_win8_allapp"},
    {48, 0x2509, L"tc_win8_charms"},
    {49, 0x2309, L"tc_win8_zoomin"},
    {50, 0x2409, L"tc_win8_zoomout"},
    {51, 0x380A, L"tc_office_word"},
    {52, 0x390A, L"tc_office_excel"},
    {53, 0x3A0A, L"tc_office_powerpnt"},
    {54, 0x800B, L"tc_facebook_homepage"},
    {55, 0x890B, L"tc_facebook_sk"},
    {56, 0x9A0B, L"tc_facebook_skmessage"},
    {57, 0x9B0B, L"tc_facebook_skevent"},
    {58, 0x9C0B, L"tc_facebook_skmedia"},
};
// Every text distinct: the key's own name behind a prefix.
std::wstring TextOf(const wchar_t* key) { return std::wstring(L"T.") + key; }

// SetUp maps every language key to "T." plus the key itself, so any text found in a table names
// the key it came from. TearDown empties the texts again so that no later test inherits them.
class FunctionMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The texts are cleared before they are filled, so a text set by an earlier test (a long
        // one, or "Explorer") cannot survive into this test.
        g_LanguageTexts.Clear();
        for (int i = 0; i < LANGUAGE_KEY_COUNT; ++i)
            g_LanguageTexts.Set(g_LanguageKeys[i], CString(TextOf(g_LanguageKeys[i]).c_str()));
    }
    void TearDown() override { g_LanguageTexts.Clear(); }

    // Builds the exact bytes a built table must have. The whole table starts as zeros. Each row
    // gets its id little-endian in bytes 0–1 and its text as UTF-16 units from byte 2, with no
    // terminator written, because the zeros already supply one. For example, id 0x4105 becomes
    // bytes 05 41, and "T.tc_copy" fills bytes 2–19 while bytes 20–21 stay zero.
    template <size_t N>
    static std::vector<tagFUNCMENUITEM> Image(const Expected (&rows)[N]) {
        std::vector<tagFUNCMENUITEM> t(FUNC_MENU_TABLE_SIZE);
        // The zeros matter because the later memcmp also covers the unused tail of every text and
        // all records past the last row.
        memset(t.data(), 0, t.size() * sizeof(tagFUNCMENUITEM));
        for (const Expected& e : rows) {
            BYTE* rec = reinterpret_cast<BYTE*>(&t[e.index]);
            rec[0] = static_cast<BYTE>(e.id & 0xFF);  // little-endian
            rec[1] = static_cast<BYTE>(e.id >> 8);
            std::wstring text = TextOf(e.key);
            // The longest text here, "T.tc_facebook_skmessage", is 23 units, well inside the 50
            // units that a 102-byte record leaves after its id.
            for (size_t i = 0; i < text.size(); ++i) {
                rec[2 + 2 * i] = static_cast<BYTE>(text[i] & 0xFF);
                rec[3 + 2 * i] = static_cast<BYTE>(text[i] >> 8);
            }
        }
        return t;
    }

    // The table is filled with 0xCC first, so any byte the builder leaves unwritten differs from
    // the image. The builder must therefore zero the text tails and the records after the last
    // row, not only write the rows.
    template <size_t N>
    void CheckPage(BOOL keyboard, const Expected (&rows)[N]) {
        std::vector<tagFUNCMENUITEM> table(FUNC_MENU_TABLE_SIZE);
        memset(table.data(), 0xCC, table.size() * sizeof(tagFUNCMENUITEM));
        // The returned count is the number of records written: 49 for the mouse page and 59 for
        // the keyboard page.
        EXPECT_EQ(BuildFunctionMenuTable(keyboard, table.data()), static_cast<int>(N));
        for (const Expected& e : rows) {
            EXPECT_EQ(table[e.index].Id, e.id) << "index " << e.index;
            EXPECT_EQ(std::wstring(table[e.index].Text), TextOf(e.key)) << "index " << e.index;
        }
        // The record just past the last row must have id 0, marking the end of the list.
        EXPECT_EQ(table[N].Id, 0);
        std::vector<tagFUNCMENUITEM> image = Image(rows);
        // The comparison covers all FUNC_MENU_TABLE_SIZE records, which is 20400 bytes as the
        // layout test fixes.
        EXPECT_EQ(memcmp(table.data(), image.data(), image.size() * sizeof(tagFUNCMENUITEM)), 0)
            << "the table differs from the expected bytes";
    }
};

}  // namespace

// Indices 0–9, whose ids all end in 0xFF, are the ten top-level items the test name counts. The
// rest follow in the order of kMousePage.
TEST_F(FunctionMenuTest, TheMousePageHasTenTopLevelItemsAndFortyNineRecords) { CheckPage(FALSE, kMousePage); }

// The keyboard page inserts 0x1BFF and 0x1CFF at indices 10–11, which pushes every later
// mouse-page row down by two, and appends eight rows at indices 51–58.
TEST_F(FunctionMenuTest, TheKeyboardPageAddsTheOfficeAndSocialNetworkGroups) { CheckPage(TRUE, kKeyboardPage); }

// A record is 2 bytes of id followed by 50 two-byte text units (2 + 100 = 102). At 20400 bytes,
// the table holds 200 such records.
TEST_F(FunctionMenuTest, TheRecordIsOneHundredAndTwoBytesWithTheTextAtTwo) {
    EXPECT_EQ(sizeof(tagFUNCMENUITEM), 102u);
    EXPECT_EQ(offsetof(tagFUNCMENUITEM, Id), 0u);
    EXPECT_EQ(offsetof(tagFUNCMENUITEM, Text), 2u);
    EXPECT_EQ(sizeof(tagFUNCMENUITEM) * FUNC_MENU_TABLE_SIZE, 20400u);
}

// Texts of 49, 50 and 300 units must all show as 49 units followed by a terminator, and a 48-unit
// text stays whole. The id of each record is checked as well, so the cut must not spill into it.
TEST_F(FunctionMenuTest, LongTextsAreCutToFortyNineCharactersAndLeaveTheIdAlone) {
    struct {
        const wchar_t* key;
        size_t length;
        int index;   // on the mouse page
        uint16_t id;
    } cases[] = {{L"tc_cut", 49, 10, 0x4005}, {L"tc_copy", 50, 11, 0x4105}, {L"tc_past", 300, 12, 0x4205},
                 {L"tc_combokey", 48, 0, 0x13FF}};
    for (const auto& c : cases) {
        std::wstring text;
        // The letters repeat A to Z, so no unit inside the text is zero, and the measured length
        // is the real length.
        for (size_t i = 0; i < c.length; ++i) text += static_cast<wchar_t>(L'A' + i % 26);
        g_LanguageTexts.Set(c.key, CString(text.c_str()));
    }
    std::vector<tagFUNCMENUITEM> table(FUNC_MENU_TABLE_SIZE);
    BuildFunctionMenuTable(FALSE, table.data());
    for (const auto& c : cases) {
        const tagFUNCMENUITEM& rec = table[c.index];
        EXPECT_EQ(rec.Id, c.id) << c.key;
        // The expected length is the smaller of the length and 49: 50 gives 49, 300 gives 49, and
        // 48 gives 48.
        size_t shown = c.length < 49 ? c.length : 49;
        // The count is bounded to 50 units, so a record with no terminator cannot make the check
        // read past the record.
        EXPECT_EQ(wcsnlen(rec.Text, 50), shown) << c.key;
        EXPECT_EQ(rec.Text[shown], L'\0') << c.key;
        // Every unit after the terminator, up to unit 49, must be zero, so a cut text leaves no
        // stray characters behind it.
        for (size_t i = shown + 1; i < 50; ++i) EXPECT_EQ(rec.Text[i], L'\0') << c.key << " unit " << i;
    }
}

// With every text removed, all 59 keyboard records are still produced. Each has its id and an
// empty text, so a missing key does not shorten or shift the list.
TEST_F(FunctionMenuTest, AKeyWithoutTextGivesAnEmptyItemThatIsListedAllTheSame) {
    g_LanguageTexts.Clear();
    std::vector<tagFUNCMENUITEM> table(FUNC_MENU_TABLE_SIZE);
    EXPECT_EQ(BuildFunctionMenuTable(TRUE, table.data()), 59);
    for (int i = 0; i < 59; ++i) {
        EXPECT_EQ(kKeyboardPage[i].id, table[i].Id) << i;
        EXPECT_EQ(table[i].Text[0], L'\0') << i;
    }
}

// The builder reads the language texts at each call. After "tc_explor" is given a new text, a
// second build shows it in record 20, so nothing is cached between calls.
TEST_F(FunctionMenuTest, TheTextsAreThoseOfTheTableAtTheTimeOfTheCall) {
    std::vector<tagFUNCMENUITEM> table(FUNC_MENU_TABLE_SIZE);
    BuildFunctionMenuTable(FALSE, table.data());
    EXPECT_EQ(std::wstring(table[20].Text), L"T.tc_explor");  // the menu caption, not the button text
    g_LanguageTexts.Set(L"tc_explor", CString(L"Explorer"));
    BuildFunctionMenuTable(FALSE, table.data());
    EXPECT_EQ(std::wstring(table[20].Text), L"Explorer");
}

// Each path is the folder, which already ends in a backslash, plus "skins\" and a picture name.
// Entry 3 repeats entry 0, and entry 7 repeats entry 4.
TEST(FunctionMenuPaths, EightSkinPicturesBelowTheProgramFolder) {
    CString paths[FUNC_MENU_PICTURES];
    FormatFunctionMenuPaths(L"C:\\Program Files\\Tevra\\", paths);
    const wchar_t* expected[] = {
        L"C:\\Program Files\\Tevra\\skins\\MenuNor.BMP",        L"C:\\Program Files\\Tevra\\skins\\MenuOver.BMP",
        L"C:\\Program Files\\Tevra\\skins\\MenuDown.BMP",       L"C:\\Program Files\\Tevra\\skins\\MenuNor.BMP",
        L"C:\\Program Files\\Tevra\\skins\\MenuNorHaveSub.BMP", L"C:\\Program Files\\Tevra\\skins\\MenuOverHaveSub.BMP",
        L"C:\\Program Files\\Tevra\\skins\\MenuDownHaveSub.BMP", L"C:\\Program Files\\Tevra\\skins\\MenuNorHaveSub.BMP"};
    for (int i = 0; i < FUNC_MENU_PICTURES; ++i) EXPECT_EQ(std::wstring(paths[i]), expected[i]) << i;
}

// ---------------------------------------------------------------------------
// The call of CreatePopfold, through the program's slot.

namespace {

// One recorded call of the slot. The paths and the table are copied, so the checks made after the
// call do not depend on the caller's objects.
struct Call {
    CWnd* owner;
    int style;
    std::vector<std::wstring> paths;
    std::vector<tagFUNCMENUITEM> table;
};
// The calls are kept in a global because RecordCreate is a plain function pointer with no context
// of its own.
std::vector<Call> g_calls;

// Stands in for the library entry point with the same parameters. It copies FUNC_MENU_TABLE_SIZE
// records from items, so the caller must pass a full-size table, and it returns 1.
int __cdecl RecordCreate(CWnd* owner, int style, CString& a, CString& b, CString& c, CString& d, CString& e,
                         CString& f, CString& g, CString& h, const tagFUNCMENUITEM* items) {
    Call call{owner, style, {}, {}};
    for (CString* s : {&a, &b, &c, &d, &e, &f, &g, &h}) call.paths.push_back(std::wstring(*s));
    call.table.assign(items, items + FUNC_MENU_TABLE_SIZE);
    g_calls.push_back(call);
    return 1;
}

}  // namespace

// Puts RecordCreate into g_pfnCreatePopfold and restores the saved pointer at the end, so other
// tests see the slot unchanged.
TEST_F(FunctionMenuTest, MakesOneCallOfCreatePopfoldWithTheOwnerTheRowValueThePathsAndTheTable) {
    PFN_CreatePopfold saved = g_pfnCreatePopfold;
    g_pfnCreatePopfold = &RecordCreate;
    g_calls.clear();
    CWnd owner;
    // For both pages, exactly one call must be made, passing the owner, the value 0x17, eight
    // paths built from the given folder, and a table byte-equal to the page's image.
    for (BOOL keyboard : {FALSE, TRUE}) {
        g_calls.clear();
        OpenFunctionMenu(&owner, keyboard, L"Z:\\qx\\");
        ASSERT_EQ(g_calls.size(), 1u);
        const Call& call = g_calls[0];
        EXPECT_EQ(call.owner, &owner);
        EXPECT_EQ(call.style, 0x17);
        ASSERT_EQ(call.paths.size(), 8u);
        EXPECT_EQ(call.paths[0], L"Z:\\qx\\skins\\MenuNor.BMP");
        EXPECT_EQ(call.paths[5], L"Z:\\qx\\skins\\MenuOverHaveSub.BMP");
        std::vector<tagFUNCMENUITEM> image =
            keyboard ? Image(kKeyboardPage) : Image(kMousePage);
        EXPECT_EQ(memcmp(call.table.data(), image.data(), image.size() * sizeof(tagFUNCMENUITEM)), 0) << keyboard;
    }
    // CreateFunctionMenu takes the pictures from the program's folder.
    wcscpy(theApp.m_szModuleDir, L"C:\\Tevra\\");
    g_calls.clear();
    // With no folder argument, the pictures come from theApp.m_szModuleDir, so the last path is
    // "C:\Tevra\skins\MenuNorHaveSub.BMP".
    CreateFunctionMenu(&owner, TRUE);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].paths[7], L"C:\\Tevra\\skins\\MenuNorHaveSub.BMP");
    // 20400 bytes is the whole table, 200 records of 102 bytes.
    EXPECT_EQ(memcmp(g_calls[0].table.data(), Image(kKeyboardPage).data(), 20400), 0);
    // Without the entry point nothing is called (start-up never gets here).
    g_pfnCreatePopfold = nullptr;
    g_calls.clear();
    // With the slot null, CreateFunctionMenu must return without making any call.
    CreateFunctionMenu(&owner, FALSE);
    EXPECT_TRUE(g_calls.empty());
    // Restores the slot for the tests that follow.
    g_pfnCreatePopfold = saved;
}
