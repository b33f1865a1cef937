// The pages' model over the three sample models as they ship (layouts and
// text table of the stage folder): the items each page shows, the captions
// a settings record gives them, the marks the pointer lights, what each kind
// of choice writes into the working copy (the follow-up dialogs stood in
// for), restoring the defaults, and layouts and results that do not fit.
#include <dialogs/pagemodel.h>

#include <settings/devicelist.h>
#include <settings/language.h>
#include <settings/regstore.h>
#include <settings/stores.h>

#include <gtest/gtest.h>
#include <qxtest/qxtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace pagemodel;

namespace {

// Builds the staging folder path with a trailing backslash, so callers can append a file name
// directly, e.g. StageDir() + L"language.xml".
std::wstring StageDir() { return std::wstring(QX_STAGE_DIR_WLIT) + L"\\"; }

// RECT has no equality operator, so the four edges are compared one by one and all must match.
bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Formats a rectangle as "left,top,right,bottom" for failure messages; {304, 15, 560, 37} prints
// as "304,15,560,37".
std::string Describe(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// The fixture works on globals: the device layouts go into g_DeviceUiArray and the captions into
// g_LanguageTexts once for the whole suite, while the macro library g_MacroData is reset before
// every test.
class PagesModelTest : public ::testing::Test {
protected:
    // Runs once before any test of the suite; the array is emptied first so the load starts from
    // nothing, and the language file is loaded after the layouts.
    static void SetUpTestSuite() {
        g_DeviceUiArray.RemoveAll();
        LoadDeviceListFromFolder(StageDir().c_str());
        LoadLanguageTexts((StageDir() + L"language.xml").c_str());
    }
    // Empties both globals again, so suites that run later do not see the sample models or their
    // texts.
    static void TearDownTestSuite() {
        g_DeviceUiArray.RemoveAll();
        g_LanguageTexts.Clear();
    }
    // A failed load stops each test here instead of producing confusing lookups later; resetting
    // g_MacroData keeps macros that AddMacro appended in one test out of the next.
    void SetUp() override {
        ASSERT_EQ(3, g_DeviceUiArray.GetSize()) << "the three sample models are staged";
        ZeroRecord(g_MacroData);
    }
    // Linear search by exact wide-string name; on a miss it records a non-fatal failure and hands
    // back a zero-initialized layout so the calling test can run to its end.
    static const tagTEVRA24G_UI_INFORMATION& Model(const wchar_t* name) {
        for (INT_PTR i = 0; i < g_DeviceUiArray.GetSize(); ++i)
            if (wcscmp(g_DeviceUiArray[i].Name, name) == 0) return g_DeviceUiArray[i];
        ADD_FAILURE() << "no model " << qxtest::Narrow(name);
        // A function-local static outlives the call, so the returned reference stays valid; every
        // miss shares this one object.
        static tagTEVRA24G_UI_INFORMATION none = {};
        return none;
    }
    // The model's default settings, as start-up builds them.
    static tagTEVRA24G_DATA_ Defaults(const tagTEVRA24G_UI_INFORMATION& layout) {
        // Zeroing before building makes every byte predictable, which matters because the tests
        // compare whole records with memcmp.
        tagTEVRA24G_DATA_ d;
        ZeroRecord(d);
        BuildDefaultsFromLayout(layout, &d);
        return d;
    }
};

// One page of one sample model as its layout file and the language file say.
struct PageCase {
    // The model's name as stored in the loaded layout, the key used by Model().
    const wchar_t* model;
    PageKind kind;
    // On both sample mouse pages the two counts add up to the number of captions: 3 + 4 and 5 + 2
    // both give 7.
    int buttons, wheels;  // the mouse page's two counts (0 on the keyboard page)
    // Page coordinates of the first and last items only, as left, top, right, bottom; the items in
    // between are checked by the bounds test.
    RECT firstCaption, firstMark, lastCaption, lastMark;
    // The captions in item order; the vector's size is the item count each page is expected to
    // show.
    std::vector<const wchar_t*> captions;
};

// Built once on first use; one model appears twice, once for each page kind, so the list holds
// four pages from three models.
const std::vector<PageCase>& SamplePages() {
    static const std::vector<PageCase> cases = {
        {L"Tevra M3", PageKind::Mouse, 3, 4, {304, 15, 560, 37}, {98, 28, 135, 95}, {304, 183, 560, 205},
         {166, 45, 179, 59},
         {L"Left click", L"Right click", L"Middle click", L"Scroll up", L"Scroll down", L"Scroll left",
          L"Scroll right"}},
        {L"Tevra K20", PageKind::Keyboard, 0, 0, {30, 115, 124, 137}, {32, 12, 54, 38}, {514, 190, 608, 212},
         {566, 12, 588, 38},
         {L"Play/Pause", L"Stop", L"Previous track", L"Next track", L"Mute", L"Volume up", L"Volume down",
          L"Media player", L"E-mail", L"Calculator", L"Explorer", L"Search", L"Home page", L"Back", L"Forward",
          L"Stop loading", L"Refresh", L"Favorites", L"Zoom in", L"Zoom out"}},
        {L"Tevra MK12", PageKind::Mouse, 5, 2, {304, 15, 560, 37}, {98, 28, 135, 95}, {304, 183, 560, 205},
         {151, 68, 165, 79},
         {L"Left click", L"Right click", L"Middle click", L"Back", L"Forward", L"Scroll up", L"Scroll down"}},
        {L"Tevra MK12", PageKind::Keyboard, 0, 0, {30, 125, 155, 147}, {74, 12, 108, 38}, {486, 181, 611, 203},
         {512, 12, 546, 38},
         {L"Play/Pause", L"Stop", L"Previous track", L"Next track", L"Mute", L"Volume up", L"Volume down",
          L"E-mail", L"Calculator", L"Home page", L"Search", L"Favorites"}},
    };
    return cases;
}

// Trace label made of the model name and the page kind; the kind is needed because one model has
// both pages.
std::string Name(const PageCase& c) {
    return qxtest::Narrow(c.model) + (c.kind == PageKind::Mouse ? " mouse page" : " keyboard page");
}

// The follow-up dialogs as the test wants them to end; `during` runs while
// the dialog is open (as the message loop would run a model switch).
class FakeDialogs final : public ChoiceDialogs {
public:
    // The value every Run method returns; false plays a cancelled dialog.
    bool ok = true;
    // Copied out by RunKeyCombo whether or not ok is set, so tests can see that a cancelled result
    // is not used.
    uint8_t modifiers = 0, key1 = 0, key2 = 0;
    CString path;
    // Copied out by RunMacroEditor; the default -1 means no macro chosen.
    int macro = -1;
    // Called each time a dialog opens, before its results are handed back, to change the page's
    // state as the message loop could while the dialog is up.
    std::function<void()> during;
    int runs = 0;
    CString currentPath;
    // Starts at -2 so that a dialog that never opened can be told apart from any index passed in,
    // including -1.
    int currentMacro = -2;

    // Outputs are written before ok is returned, so a cancel still carries values that ApplyChoice
    // must ignore.
    bool RunKeyCombo(uint8_t& m, uint8_t& k1, uint8_t& k2) override {
        Opened();
        m = modifiers;
        k1 = key1;
        k2 = key2;
        return ok;
    }
    // Keeps the path ApplyChoice passed as the current one, so tests can check what the dialog
    // started from.
    bool RunProgramChoice(const CString& current, CString& chosen) override {
        Opened();
        currentPath = current;
        chosen = path;
        return ok;
    }
    // Keeps the macro index ApplyChoice passed in, for the same check.
    bool RunMacroEditor(int current, int& chosen) override {
        Opened();
        currentMacro = current;
        chosen = macro;
        return ok;
    }

private:
    // The open is counted before the callback runs, so a callback that changes the fixture still
    // counts as one dialog.
    void Opened() {
        ++runs;
        if (during) during();
    }
};

// A page's state for ApplyChoice over records of the test's own.
struct ChoiceFixture {
    // The working copy that ApplyChoice writes into; tests compare it with memcmp before and
    // after.
    tagTEVRA24G_DATA_ edit;
    // A copy rather than a reference, so a callback can swap in another model's layout without
    // touching the loaded sample.
    tagTEVRA24G_UI_INFORMATION layout;
    tagMACROSETTING* macros;
    int count;
    int selected;
    PageKind kind;

    // The count comes from ItemCount of the given layout, the same clamped value a page would use.
    ChoiceFixture(const tagTEVRA24G_UI_INFORMATION& l, PageKind k, const tagTEVRA24G_DATA_& d, int item)
        : edit(d), layout(l), macros(&g_MacroData), count(ItemCount(l, k)), selected(item), kind(k) {}
    // The target carries pointers to the fixture's own members, so changes a dialog callback makes
    // to edit, layout, count or selected are seen through it.
    ChoiceTarget Target() { return ChoiceTarget{kind, &edit, &layout, macros, &count, &selected}; }
    // The record of the selected item in the working copy's array for this page kind; selected
    // must be a valid index when this is called.
    tagBUTTONSETTING& Record() { return Records(edit, kind)[selected]; }
    // A fresh target is built on each call from the fixture's current members.
    ChoiceOutcome Choose(WPARAM w, LPARAM l, FakeDialogs& dialogs) { return ApplyChoice(Target(), w, l, dialogs); }
};

// Appends at MacroCount and then raises the count; the entry is zeroed first and at most
// MACRO_NAME_CHARS - 1 characters are copied, so the last character stays zero and the name stays
// terminated.
void AddMacro(const wchar_t* name) {
    tagMACROINFO& m = g_MacroData.Macros[g_MacroData.MacroCount++];
    ZeroRecord(m);
    wcsncpy(m.Name, name, MACRO_NAME_CHARS - 1);
}

}  // namespace

// For each sample page: the item count, whether the layout fits, the first and last rectangles,
// and for mouse pages the split into buttons and wheels.
TEST_F(PagesModelTest, EachSamplePageShowsTheItemsOfItsLayoutAtTheirRectangles) {
    for (const PageCase& c : SamplePages()) {
        SCOPED_TRACE(Name(c));
        const tagTEVRA24G_UI_INFORMATION& layout = Model(c.model);
        int n = static_cast<int>(c.captions.size());
        EXPECT_EQ(n, ItemCount(layout, c.kind));
        EXPECT_TRUE(LayoutFits(layout, c.kind));
        // Sized for the keyboard capacity, which also covers every mouse page.
        PageItem items[MAX_KEYS];
        ASSERT_EQ(n, PageItems(layout, c.kind, items));
        EXPECT_TRUE(SameRect(c.firstCaption, items[0].caption)) << Describe(items[0].caption);
        EXPECT_TRUE(SameRect(c.firstMark, items[0].mark)) << Describe(items[0].mark);
        EXPECT_TRUE(SameRect(c.lastCaption, items[n - 1].caption)) << Describe(items[n - 1].caption);
        EXPECT_TRUE(SameRect(c.lastMark, items[n - 1].mark)) << Describe(items[n - 1].mark);
        if (c.kind == PageKind::Mouse) {
            int buttons = 0, wheels = 0;
            CountMouseItems(layout, &buttons, &wheels);
            EXPECT_EQ(c.buttons, buttons);
            EXPECT_EQ(c.wheels, wheels);
        }
    }
}

// The size of a staged 24-bit bitmap file, from its header.
SIZE BitmapFileSize(const std::wstring& path) {
    std::string bytes = qxtest::ReadFileBytes(path);
    SIZE size = {0, 0};
    if (bytes.size() < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)) return size;
    BITMAPINFOHEADER bih;
    // Copying out of the byte string avoids reading the header through a misaligned pointer.
    memcpy(&bih, bytes.data() + sizeof(BITMAPFILEHEADER), sizeof bih);
    size.cx = bih.biWidth;
    // A negative height marks a top-down bitmap, so the absolute value is the height in rows.
    size.cy = bih.biHeight < 0 ? -bih.biHeight : bih.biHeight;
    return size;
}

// Each look of each page picture must be 621 by 220 pixels, and every caption and mark rectangle
// must be non-empty and lie inside that size.
TEST_F(PagesModelTest, EverySampleModelsRectanglesLieInsideItsPictures) {
    for (const PageCase& c : SamplePages()) {
        SCOPED_TRACE(Name(c));
        const tagTEVRA24G_UI_INFORMATION& layout = Model(c.model);
        for (const wchar_t* look : {L"Normal", L"Over", L"Down"}) {
            // Picture path: skins\<model>\Mouse_<look>.bmp or Keyboard_<look>.bmp under the stage
            // folder.
            std::wstring file = StageDir() + L"skins\\" + c.model + L"\\" +
                                (c.kind == PageKind::Mouse ? L"Mouse_" : L"Keyboard_") + look + L".bmp";
            SIZE size = BitmapFileSize(file);
            ASSERT_EQ(621, size.cx) << qxtest::Narrow(file);
            ASSERT_EQ(220, size.cy) << qxtest::Narrow(file);
        }
        PageItem items[MAX_KEYS];
        int n = PageItems(layout, c.kind, items);
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE("item " + std::to_string(i));
            for (const RECT& r : {items[i].caption, items[i].mark}) {
                EXPECT_LT(r.left, r.right) << Describe(r);
                EXPECT_LT(r.top, r.bottom) << Describe(r);
                EXPECT_GE(r.left, 0) << Describe(r);
                EXPECT_GE(r.top, 0) << Describe(r);
                // Right and bottom edges are exclusive, so a rectangle may end exactly at 621 or
                // 220.
                EXPECT_LE(r.right, 621) << Describe(r);
                EXPECT_LE(r.bottom, 220) << Describe(r);
            }
        }
    }
}

// CountMouseItems adds to its counters instead of setting them: starting from 10 and 20 on the
// model with 3 buttons and 4 wheels gives 13 and 24.
TEST_F(PagesModelTest, CountingOnlyAddsToTheCountersItIsGiven) {
    int buttons = 10, wheels = 20;
    CountMouseItems(Model(L"Tevra M3"), &buttons, &wheels);
    EXPECT_EQ(13, buttons);
    EXPECT_EQ(24, wheels);
}

// With default settings ShowCaptions repairs nothing (it returns 0), leaves the record byte for
// byte as it was, shows the language caption, and adds a tooltip only past six characters.
TEST_F(PagesModelTest, CaptionsComeFromTheSettingsShownWithTooltipsForLongOnes) {
    for (const PageCase& c : SamplePages()) {
        SCOPED_TRACE(Name(c));
        const tagTEVRA24G_UI_INFORMATION& layout = Model(c.model);
        tagTEVRA24G_DATA_ data = Defaults(layout);
        const tagTEVRA24G_DATA_ before = data;
        CaptionView views[MAX_KEYS];
        int n = static_cast<int>(c.captions.size());
        EXPECT_EQ(0, ShowCaptions(data, layout, c.kind, n, views));
        EXPECT_EQ(0, memcmp(&before, &data, sizeof data)) << "a record with texts is shown as it is";
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(CString(c.captions[static_cast<size_t>(i)]), views[i].text) << "item " << i;
            // "Left click" has 10 characters and gets itself as tooltip; "Stop" has 4 and gets an
            // empty one.
            EXPECT_EQ(views[i].text.GetLength() > 6 ? views[i].text : CString(), views[i].tip) << "item " << i;
        }
    }
}

// How each kind of assignment is captioned: a key combination as modifier names and key joined
// with "+", a macro by its library name, a program by its file name only, a disabled button, and
// an office function.
TEST_F(PagesModelTest, CaptionsFollowTheAssignmentsOfTheRecordShown) {
    const tagTEVRA24G_UI_INFORMATION& layout = Model(L"Tevra MK12");
    tagTEVRA24G_DATA_ data = Defaults(layout);
    AddMacro(L"Greeting");
    data.MouseButtons[1].Function = FUNC_KEY_COMBO;
    data.MouseButtons[1].Modifiers = MOD_BIT_CTRL | MOD_BIT_SHIFT;
    data.MouseButtons[1].Key1 = 'S';
    data.MouseButtons[2].Function = FUNC_MACRO;
    data.MouseButtons[2].MacroIndex = 0;
    data.MouseButtons[3].Function = FUNC_RUN_PROGRAM;
    wcscpy(data.MouseButtons[3].ProgramPath, L"C:\\Tools\\run.exe");
    data.MouseButtons[4].Function = FUNC_DISABLED;
    data.Keys[0].Function = FUNC_OFFICE_WORD;
    CaptionView mouse[MAX_MOUSE_BUTTONS], keys[MAX_KEYS];
    // 7 and 12 are this model's mouse and keyboard item counts from SamplePages.
    EXPECT_EQ(0, ShowCaptions(data, layout, PageKind::Mouse, 7, mouse));
    EXPECT_EQ(0, ShowCaptions(data, layout, PageKind::Keyboard, 12, keys));
    EXPECT_EQ(CString(L"Ctrl+Shift+S"), mouse[1].text);
    EXPECT_EQ(CString(L"Ctrl+Shift+S"), mouse[1].tip);  // 12 characters
    EXPECT_EQ(CString(L"Greeting"), mouse[2].text);
    EXPECT_EQ(CString(L"run.exe"), mouse[3].text);
    EXPECT_EQ(CString(L"run.exe"), mouse[3].tip);       // 7 characters: a tooltip
    EXPECT_EQ(CString(L"Disabled"), mouse[4].text);
    EXPECT_EQ(CString(L"Word"), keys[0].text);
    EXPECT_EQ(CString(), keys[0].tip);
}

// The limit is strict: "Sixsix" with exactly six characters gets no tooltip, "Sevenen" with seven
// does, and an empty caption gets an empty one.
TEST_F(PagesModelTest, ATooltipShowsOnlyForCaptionsLongerThanSixCharacters) {
    EXPECT_EQ(CString(), TooltipFor(CString()));
    EXPECT_EQ(CString(), TooltipFor(CString(L"Sixsix")));
    EXPECT_EQ(CString(L"Sevenen"), TooltipFor(CString(L"Sevenen")));
}

// ShowCaptions returns how many records it had to repair; each such record is cleared whole and
// given back its index and its layout default, so leftovers like Key1 and ProgramPath disappear.
TEST_F(PagesModelTest, ARecordWithoutTextGetsItsItemsDefaultInTheRecordShown) {
    const tagTEVRA24G_UI_INFORMATION& layout = Model(L"Tevra MK12");
    tagTEVRA24G_DATA_ data = Defaults(layout);
    // A code without text, one without any meaning, a macro past the library.
    data.MouseButtons[1].Function = FUNC_DELETE;
    data.MouseButtons[1].Key1 = 0x41;
    wcscpy(data.MouseButtons[1].ProgramPath, L"left over");
    // A function code with no meaning at all.
    data.MouseButtons[4].Function = 6;
    // Macro index 3 while the library is empty, plus a wrong stored index that the repair sets
    // back to 11.
    data.Keys[11].Function = FUNC_MACRO;
    data.Keys[11].MacroIndex = 3;
    data.Keys[11].Index = 99;
    tagTEVRA24G_DATA_ expected = data;
    ZeroRecord(expected.MouseButtons[1]);
    // The repaired record: index 1 and the layout's default function for that item, every other
    // field zero.
    expected.MouseButtons[1] = {1, FUNC_RIGHT_CLICK, 0, 0, 0, 0, {}};
    ZeroRecord(expected.MouseButtons[4]);
    expected.MouseButtons[4].Index = 4;
    expected.MouseButtons[4].Function = FUNC_FORWARD;
    ZeroRecord(expected.Keys[11]);
    expected.Keys[11].Index = 11;
    // The layout's default code for key 11, the one whose caption shows as Favorites.
    expected.Keys[11].Function = 0x64;
    CaptionView views[MAX_KEYS];
    // Two mouse items were repaired (items 1 and 4), then one key (key 11).
    EXPECT_EQ(2, ShowCaptions(data, layout, PageKind::Mouse, 7, views));
    EXPECT_EQ(CString(L"Right click"), views[1].text);
    EXPECT_EQ(CString(L"Forward"), views[4].text);
    EXPECT_EQ(1, ShowCaptions(data, layout, PageKind::Keyboard, 12, views));
    EXPECT_EQ(CString(L"Favorites"), views[11].text);
    // The whole record must equal the expected one, so the items that were left alone did not
    // change either.
    EXPECT_EQ(0, memcmp(&expected, &data, sizeof data));
}

// A mark lights only while the pointer is inside its caption rectangle and the main window is in
// front; the return value counts the marks that changed, and exactly those get a repaint flag.
TEST_F(PagesModelTest, TheMarkUnderThePointerLightsOnlyWhileTheMainWindowIsInFront) {
    const RECT captions[3] = {{100, 100, 200, 120}, {100, 130, 200, 150}, {100, 160, 200, 180}};
    struct Step {
        POINT cursor;
        bool inFront;
        bool lit[3];
        int changed;
    };
    // One pointer path: into box 0, to box 1 with the window behind, back in
    // front, out of every box with the window behind, onto a box edge.
    const Step steps[] = {
        {{150, 110}, true, {true, false, false}, 1},
        {{150, 110}, true, {true, false, false}, 0},
        {{150, 140}, false, {false, false, false}, 1},  // leaving clears, entering behind does not light
        {{150, 140}, true, {false, true, false}, 1},
        {{10, 10}, false, {false, false, false}, 1},
        {{199, 179}, true, {false, false, true}, 1},
        {{200, 180}, true, {false, false, false}, 1},  // right and bottom edges are outside
    };
    // The lit state carries from step to step, as the page's state does between timer ticks.
    bool lit[3] = {false, false, false}, repaint[3];
    for (size_t s = 0; s < sizeof steps / sizeof steps[0]; ++s) {
        SCOPED_TRACE("step " + std::to_string(s));
        const Step& st = steps[s];
        // Kept so the expected repaint flags can be derived: a mark needs a repaint exactly when
        // its state flipped.
        bool before[3] = {lit[0], lit[1], lit[2]};
        EXPECT_EQ(st.changed, UpdateHoverMarks(captions, 3, st.cursor, st.inFront, lit, repaint));
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(st.lit[i], lit[i]) << "mark " << i;
            EXPECT_EQ(before[i] != lit[i], repaint[i]) << "mark " << i;
        }
    }
}

// The hover timer runs only while it has something to watch.
TEST(PagesHoverTimer, RunsOnlyWhileThePageIsShownAndThePointerOrALitMarkNeedsIt) {
    // The timer keeps running only when the page is shown and either the pointer is over it or a
    // mark is still lit; a hidden page stops it whatever else holds.
    const struct {
        bool shown, over, lit, keeps;
    } cases[] = {
        {true, true, false, true},    // pointer over the page
        {true, false, true, true},    // left, a mark still to put out
        {true, false, false, false},  // nothing to watch
        {false, true, true, false},   // page or main window hidden
        {false, false, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.keeps, KeepsHoverTimer(c.shown, c.over, c.lit)) << c.shown << c.over << c.lit;
}

// --- choices ----------------------------------------------------------------

TEST_F(PagesModelTest, EveryKindOfChoiceIsWrittenIntoTheSelectedItemOfTheWorkingCopy) {
    // Two macros, so that index 1 picked by the fake editor is within the library.
    AddMacro(L"One");
    AddMacro(L"Two");
    struct ChoiceCase {
        const char* what;
        WPARAM w;
        LPARAM l;
        BUTTON_FUNCTION function;
    };
    // w is the item picked and l its group, or the same code again for a top-level entry; the
    // expected function is the picked item in every row.
    const ChoiceCase choices[] = {
        {"a plain top-level function", FUNC_FLIP_3D, FUNC_FLIP_3D, FUNC_FLIP_3D},
        {"an item of the basic group", FUNC_COPY, FUNC_GROUP_BASIC, FUNC_COPY},
        {"an item of the media group", FUNC_MUTE, FUNC_GROUP_MEDIA, FUNC_MUTE},
        {"an item of the Windows 8 group", FUNC_WIN8_CHARMS, FUNC_GROUP_WIN8, FUNC_WIN8_CHARMS},
        {"the button off", FUNC_DISABLED, FUNC_DISABLED, FUNC_DISABLED},
        {"a key combination", FUNC_KEY_COMBO, FUNC_KEY_COMBO, FUNC_KEY_COMBO},
        {"a macro", FUNC_MACRO, FUNC_MACRO, FUNC_MACRO},
        {"a program", FUNC_RUN_PROGRAM, FUNC_RUN_PROGRAM, FUNC_RUN_PROGRAM},
    };
    for (const PageCase& c : SamplePages()) {
        const tagTEVRA24G_UI_INFORMATION& layout = Model(c.model);
        // The second item: never the only left click.
        for (const ChoiceCase& ch : choices) {
            SCOPED_TRACE(Name(c) + ": " + ch.what);
            // Item 1 on every page, never item 0, so the rule that keeps the last left click does
            // not refuse the choice.
            ChoiceFixture f(layout, c.kind, Defaults(layout), 1);
            tagTEVRA24G_DATA_ before = f.edit;
            FakeDialogs dialogs;
            // Each dialog kind's value is set, but only the fields of the chosen kind may reach
            // the record.
            dialogs.modifiers = MOD_BIT_ALT;
            dialogs.key1 = VK_F4;
            dialogs.macro = 1;
            dialogs.path = L"C:\\Program Files\\Editor\\edit.exe";
            EXPECT_EQ(ChoiceOutcome::Written, f.Choose(ch.w, ch.l, dialogs));
            tagBUTTONSETTING expected = Records(before, c.kind)[1];
            expected.Function = ch.function;
            if (ch.function == FUNC_KEY_COMBO) {
                expected.Modifiers = MOD_BIT_ALT;
                expected.Key1 = VK_F4;
            } else if (ch.function == FUNC_MACRO) {
                expected.MacroIndex = 1;
            } else if (ch.function == FUNC_RUN_PROGRAM) {
                wcscpy(expected.ProgramPath, L"C:\\Program Files\\Editor\\edit.exe");
            }
            // The whole selected record is compared byte for byte, so stray writes to other fields
            // are caught.
            EXPECT_EQ(0, memcmp(&expected, &f.Record(), sizeof expected));
            // Putting the old item 1 back lets the next comparison prove that nothing outside the
            // selected item changed.
            Records(f.edit, c.kind)[1] = Records(before, c.kind)[1];
            EXPECT_EQ(0, memcmp(&before, &f.edit, sizeof before)) << "nothing else changes";
            bool needsDialog = ch.function == FUNC_KEY_COMBO || ch.function == FUNC_MACRO ||
                               ch.function == FUNC_RUN_PROGRAM;
            // Only key combination, macro and program open a dialog, once each; plain functions
            // are written without one.
            EXPECT_EQ(needsDialog ? 1 : 0, dialogs.runs);
        }
    }
}

// The dialogs are given what the button holds now: the current macro index and the current program
// path.
TEST_F(PagesModelTest, TheDialogsStartFromWhatTheButtonHasNow) {
    AddMacro(L"One");
    AddMacro(L"Two");
    const tagTEVRA24G_UI_INFORMATION& layout = Model(L"Tevra K20");
    tagTEVRA24G_DATA_ d = Defaults(layout);
    d.Keys[2].MacroIndex = 1;
    // A stored path without its terminator is read no further than its field.
    for (int i = 0; i < PROGRAM_PATH_CHARS; ++i) d.Keys[2].ProgramPath[i] = L'p';
    ChoiceFixture f(layout, PageKind::Keyboard, d, 2);
    FakeDialogs dialogs;
    dialogs.ok = false;
    EXPECT_EQ(ChoiceOutcome::Cancelled, f.Choose(FUNC_MACRO, FUNC_MACRO, dialogs));
    EXPECT_EQ(1, dialogs.currentMacro);
    EXPECT_EQ(ChoiceOutcome::Cancelled, f.Choose(FUNC_RUN_PROGRAM, FUNC_RUN_PROGRAM, dialogs));
    EXPECT_EQ(PROGRAM_PATH_CHARS - 1, dialogs.currentPath.GetLength());
}

// Each case opens exactly one dialog and ends Cancelled with the working copy unchanged: a cancel
// even after a choice, an OK without a key, without a path, or with macro -1.
TEST_F(PagesModelTest, CancelledOrEmptyDialogsLeaveTheItemAsItWas) {
    AddMacro(L"One");
    const tagTEVRA24G_UI_INFORMATION& layout = Model(L"Tevra M3");
    struct DialogCase {
        const char* what;
        BUTTON_FUNCTION code;
        std::function<void(FakeDialogs&)> set;
    };
    const DialogCase cases[] = {
        {"combination cancelled", FUNC_KEY_COMBO, [](FakeDialogs& d) { d.ok = false; d.key1 = 'A'; }},
        {"combination OK without a key", FUNC_KEY_COMBO, [](FakeDialogs&) {}},
        {"program cancelled after a choice", FUNC_RUN_PROGRAM,
         [](FakeDialogs& d) { d.ok = false; d.path = L"C:\\a.exe"; }},
        {"program OK without a path", FUNC_RUN_PROGRAM, [](FakeDialogs&) {}},
        {"macro cancelled", FUNC_MACRO, [](FakeDialogs& d) { d.ok = false; d.macro = 0; }},
        {"macro OK with none chosen", FUNC_MACRO, [](FakeDialogs& d) { d.macro = -1; }},
    };
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.what);
        ChoiceFixture f(layout, PageKind::Mouse, Defaults(layout), 2);
        tagTEVRA24G_DATA_ before = f.edit;
        FakeDialogs dialogs;
        c.set(dialogs);
        EXPECT_EQ(ChoiceOutcome::Cancelled, f.Choose(c.code, c.code, dialogs));
        EXPECT_EQ(1, dialogs.runs);
        EXPECT_EQ(0, memcmp(&before, &f.edit, sizeof before));
    }
}

// A program path is kept up to 259 characters (255 + ".exe"); 260 and 300 are rejected. A macro
// index must be from 0 to MacroCount - 1, so with two macros 1 is written and 2, 300 and -7 are
// rejected. Every case runs on both pages at item 3.
TEST_F(PagesModelTest, ResultsTheButtonCannotKeepAreRejected) {
    AddMacro(L"One");
    AddMacro(L"Two");
    const tagTEVRA24G_UI_INFORMATION& layout = Model(L"Tevra MK12");
    struct RejectCase {
        const char* what;
        BUTTON_FUNCTION code;
        std::function<void(FakeDialogs&)> set;
        ChoiceOutcome outcome;
    };
    const RejectCase cases[] = {
        {"a 300-character program path", FUNC_RUN_PROGRAM,
         [](FakeDialogs& d) { d.path = CString(L'x', 296) + L".exe"; }, ChoiceOutcome::Rejected},
        {"a 260-character program path", FUNC_RUN_PROGRAM,
         [](FakeDialogs& d) { d.path = CString(L'x', 256) + L".exe"; }, ChoiceOutcome::Rejected},
        {"a 259-character program path", FUNC_RUN_PROGRAM,
         [](FakeDialogs& d) { d.path = CString(L'x', 255) + L".exe"; }, ChoiceOutcome::Written},
        {"a macro index past the count", FUNC_MACRO, [](FakeDialogs& d) { d.macro = 2; }, ChoiceOutcome::Rejected},
        {"a macro index far past the library", FUNC_MACRO, [](FakeDialogs& d) { d.macro = 300; },
         ChoiceOutcome::Rejected},
        {"a negative macro index", FUNC_MACRO, [](FakeDialogs& d) { d.macro = -7; }, ChoiceOutcome::Rejected},
        {"the last macro", FUNC_MACRO, [](FakeDialogs& d) { d.macro = 1; }, ChoiceOutcome::Written},
    };
    for (PageKind kind : {PageKind::Mouse, PageKind::Keyboard}) {
        for (const RejectCase& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (kind == PageKind::Mouse ? " (mouse)" : " (keyboard)"));
            ChoiceFixture f(layout, kind, Defaults(layout), 3);
            tagTEVRA24G_DATA_ before = f.edit;
            FakeDialogs dialogs;
            c.set(dialogs);
            ASSERT_EQ(c.outcome, f.Choose(c.code, c.code, dialogs));
            if (c.outcome == ChoiceOutcome::Rejected) {
                EXPECT_EQ(0, memcmp(&before, &f.edit, sizeof before)) << "the button keeps its function";
            } else if (c.code == FUNC_RUN_PROGRAM) {
                // The stored path holds all 259 characters and equals the dialog's result.
                EXPECT_EQ(259u, wcslen(f.Record().ProgramPath));
                EXPECT_EQ(dialogs.path, CString(f.Record().ProgramPath));
            } else {
                EXPECT_EQ(1, f.Record().MacroIndex);
            }
        }
    }
}

// On the mouse page the last left click among the shown items cannot get another function; the
// refusal comes before any dialog opens, and choosing left click again is written.
TEST_F(PagesModelTest, TheMousePageKeepsTheLastLeftClick) {
    const tagTEVRA24G_UI_INFORMATION& layout = Model(L"Tevra M3");
    FakeDialogs dialogs;
    {
        // The only left click: another function is refused, the left click again is taken.
        ChoiceFixture f(layout, PageKind::Mouse, Defaults(layout), 0);
        tagTEVRA24G_DATA_ before = f.edit;
        EXPECT_EQ(ChoiceOutcome::Refused, f.Choose(FUNC_RIGHT_CLICK, FUNC_GROUP_MOUSE, dialogs));
        EXPECT_EQ(ChoiceOutcome::Refused, f.Choose(FUNC_KEY_COMBO, FUNC_KEY_COMBO, dialogs));
        EXPECT_EQ(0, dialogs.runs) << "no dialog opens for a refused choice";
        EXPECT_EQ(0, memcmp(&before, &f.edit, sizeof before));
        EXPECT_EQ(ChoiceOutcome::Written, f.Choose(FUNC_LEFT_CLICK, FUNC_GROUP_MOUSE, dialogs));
    }
    {
        // Two left clicks: either may go.
        tagTEVRA24G_DATA_ d = Defaults(layout);
        // Item 5 is within the seven shown items, so it counts as a second left click.
        d.MouseButtons[5].Function = FUNC_LEFT_CLICK;
        ChoiceFixture f(layout, PageKind::Mouse, d, 0);
        EXPECT_EQ(ChoiceOutcome::Written, f.Choose(FUNC_COPY, FUNC_GROUP_BASIC, dialogs));
        f.selected = 5;
        // After item 0 became Copy, item 5 is the only left click left, so the same choice is now
        // refused.
        EXPECT_EQ(ChoiceOutcome::Refused, f.Choose(FUNC_COPY, FUNC_GROUP_BASIC, dialogs));
    }
    {
        // A left click beyond the items shown does not count.
        tagTEVRA24G_DATA_ d = Defaults(layout);
        // Item 9 lies past the seven shown items, so item 0 is still the only left click that
        // counts.
        d.MouseButtons[9].Function = FUNC_LEFT_CLICK;
        ChoiceFixture f(layout, PageKind::Mouse, d, 0);
        EXPECT_EQ(ChoiceOutcome::Refused, f.Choose(FUNC_COPY, FUNC_GROUP_BASIC, dialogs));
    }
}

// The left-click rule holds only on the mouse page: a key holding the only left click may still
// get any function, including an office or social one.
TEST_F(PagesModelTest, AnyKeyMayGetAnyFunction) {
    // A keyboard whose first key is the only left click.
    tagTEVRA24G_UI_INFORMATION layout = Model(L"Tevra K20");
    // The layout is a copy, so changing its first key's default touches only this test.
    layout.Keys[0].ButtonType = FUNC_LEFT_CLICK;
    tagTEVRA24G_DATA_ d;
    ZeroRecord(d);
    BuildDefaultsFromLayout(layout, &d);
    ChoiceFixture f(layout, PageKind::Keyboard, d, 0);
    FakeDialogs dialogs;
    EXPECT_EQ(ChoiceOutcome::Written, f.Choose(FUNC_OFFICE_EXCEL, FUNC_GROUP_OFFICE, dialogs));
    EXPECT_EQ(FUNC_OFFICE_EXCEL, f.Record().Function);
    EXPECT_EQ(ChoiceOutcome::Written, f.Choose(FUNC_SOCIAL_QUICK_MEDIA, FUNC_GROUP_SOCIAL, dialogs));
    EXPECT_EQ(FUNC_SOCIAL_QUICK_MEDIA, f.Record().Function);
}

// Each case returns Ignored without touching the working copy: no selection (-1), an index equal
// to the item count of 7, one past the array capacity, a group heading picked itself, code 0, and
// a group value over 0xFF.
TEST_F(PagesModelTest, ChoicesWithoutAnItemOrAFunctionChangeNothing) {
    const tagTEVRA24G_UI_INFORMATION& layout = Model(L"Tevra MK12");
    struct IgnoreCase {
        const char* what;
        int selected;
        WPARAM w;
        LPARAM l;
    };
    const IgnoreCase cases[] = {
        {"no item selected", -1, FUNC_COPY, FUNC_COPY},
        {"an item past the count", 7, FUNC_COPY, FUNC_COPY},
        {"an item past the capacity", 40, FUNC_COPY, FUNC_COPY},
        {"a group heading itself", FUNC_GROUP_BASIC, FUNC_GROUP_BASIC, FUNC_GROUP_BASIC},
        {"no code", 1, 0, 0},
        {"a code wider than a byte", 1, FUNC_COPY, 0x141},
    };
    for (const IgnoreCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The heading case reuses FUNC_GROUP_BASIC as its marker in the selected field and then
        // selects item 1.
        ChoiceFixture f(layout, PageKind::Mouse, Defaults(layout), c.selected == FUNC_GROUP_BASIC ? 1 : c.selected);
        tagTEVRA24G_DATA_ before = f.edit;
        FakeDialogs dialogs;
        EXPECT_EQ(ChoiceOutcome::Ignored, f.Choose(c.w, c.l, dialogs));
        EXPECT_EQ(0, memcmp(&before, &f.edit, sizeof before));
    }
}

// When l is one of the seven group codes the chosen function is w; otherwise it is l itself, so
// (FUNC_CUT, FUNC_FLIP_3D) gives FUNC_FLIP_3D.
TEST_F(PagesModelTest, TheChosenCodeIsTheGroupItemForTheSevenGroupsAndTheItemOtherwise) {
    for (BUTTON_FUNCTION g : {FUNC_GROUP_ADVANCED, FUNC_GROUP_BASIC, FUNC_GROUP_MEDIA, FUNC_GROUP_MOUSE,
                              FUNC_GROUP_OFFICE, FUNC_GROUP_SOCIAL, FUNC_GROUP_WIN8})
        EXPECT_EQ(FUNC_CUT, ChosenCode(FUNC_CUT, g)) << int(g);
    EXPECT_EQ(FUNC_FLIP_3D, ChosenCode(FUNC_CUT, FUNC_FLIP_3D));
    EXPECT_EQ(FUNC_KEY_COMBO, ChosenCode(FUNC_KEY_COMBO, FUNC_KEY_COMBO));
}

// A dialog's result is dropped when, while it was open, the page changed to another model or
// another item was selected; a fresh working copy of the same model still takes the result.
TEST_F(PagesModelTest, AResultForAnotherModelOrItemIsDropped) {
    const tagTEVRA24G_UI_INFORMATION& k20 = Model(L"Tevra K20");
    const tagTEVRA24G_UI_INFORMATION& mk12 = Model(L"Tevra MK12");
    AddMacro(L"One");
    for (BUTTON_FUNCTION code : {FUNC_KEY_COMBO, FUNC_RUN_PROGRAM, FUNC_MACRO}) {
        SCOPED_TRACE(int(code));
        // The model switches while the dialog is open: the main window makes
        // the other model's layout and settings current.
        ChoiceFixture f(k20, PageKind::Keyboard, Defaults(k20), 4);
        FakeDialogs dialogs;
        dialogs.key1 = 'Q';
        dialogs.path = L"C:\\q.exe";
        dialogs.macro = 0;
        // The callback captures f by reference, so it rewrites the fixture the target points into.
        dialogs.during = [&] {
            f.layout = mk12;
            f.edit = Defaults(mk12);
            f.count = ItemCount(mk12, PageKind::Keyboard);
        };
        EXPECT_EQ(ChoiceOutcome::Dropped, f.Choose(code, code, dialogs));
        tagTEVRA24G_DATA_ expected = Defaults(mk12);
        EXPECT_EQ(0, memcmp(&expected, &f.edit, sizeof expected)) << "the new model's working copy is untouched";

        // Another item was selected meanwhile.
        ChoiceFixture g(k20, PageKind::Keyboard, Defaults(k20), 4);
        // The same dialogs object is reused with a new callback that moves the selection from key
        // 4 to key 5.
        dialogs.during = [&] { g.selected = 5; };
        tagTEVRA24G_DATA_ before = g.edit;
        EXPECT_EQ(ChoiceOutcome::Dropped, g.Choose(code, code, dialogs));
        EXPECT_EQ(0, memcmp(&before, &g.edit, sizeof before));

        // The same model again, re-laid out: the result is taken.
        ChoiceFixture h(k20, PageKind::Keyboard, Defaults(k20), 4);
        // Only the working copy is rebuilt, with the same model and the same selection.
        dialogs.during = [&] { h.edit = Defaults(k20); };
        EXPECT_EQ(ChoiceOutcome::Written, h.Choose(code, code, dialogs));
        EXPECT_EQ(code, h.Record().Function);
    }
}

// --- restoring the defaults -----------------------------------------------------

TEST_F(PagesModelTest, RestoringTheDefaultsGivesEveryItemItsDefaultAndKeepsTheCounts) {
    // RestoreDefaults gives each of the first n items its index and its layout default and sets
    // the count; the result must equal the defaults built at start-up for that part of the record.
    for (const PageCase& c : SamplePages()) {
        SCOPED_TRACE(Name(c));
        const tagTEVRA24G_UI_INFORMATION& layout = Model(c.model);
        int n = ItemCount(layout, c.kind);
        // The main window clears the applied record and sets id and type first.
        tagTEVRA24G_DATA_ applied;
        ZeroRecord(applied);
        applied.DeviceId = layout.DeviceId;
        applied.DeviceType = static_cast<uint8_t>(layout.DeviceType);
        // On the 12-key page key 15 lies past the count and must end up zero; on the 20-key page
        // it is inside the count and gets its default.
        if (c.kind == PageKind::Keyboard) applied.Keys[15].Function = FUNC_COPY;  // stale key past the count
        RestoreDefaults(applied, layout, c.kind, n);
        const tagBUTTONSETTING* r = Records(applied, c.kind);
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(i, r[i].Index);
            EXPECT_EQ(LayoutItems(layout, c.kind)[i].ButtonType, r[i].Function);
        }
        if (c.kind == PageKind::Mouse) {
            EXPECT_EQ(static_cast<uint32_t>(n), applied.MouseButtonCount);
        } else {
            EXPECT_EQ(static_cast<uint32_t>(n), applied.KeyCount) << "the key count stays the model's";
            for (int i = n; i < MAX_KEYS; ++i) EXPECT_EQ(0, r[i].Function) << "key " << i;
        }
        // The same as the defaults start-up builds, for the page's part.
        tagTEVRA24G_DATA_ defaults = Defaults(layout);
        // Only the first n records are compared, the part of the record the page owns.
        EXPECT_EQ(0, memcmp(Records(defaults, c.kind), r, sizeof(tagBUTTONSETTING) * static_cast<size_t>(n)));
    }
}

// --- layouts that do not fit ------------------------------------------------------

TEST_F(PagesModelTest, CountsAreClampedToWhatAPageHolds) {
    struct CountCase {
        PageKind kind;
        uint32_t stored;
        int shown;
        bool fits;
    };
    const CountCase cases[] = {
        {PageKind::Mouse, 0, 0, false},  {PageKind::Mouse, 1, 1, true},    {PageKind::Mouse, 15, 15, true},
        {PageKind::Mouse, 16, 15, false}, {PageKind::Mouse, 0xFFFFFFFF, 15, false},
        {PageKind::Keyboard, 0, 0, false}, {PageKind::Keyboard, 20, 20, true},
        {PageKind::Keyboard, 21, 20, false}, {PageKind::Keyboard, 0x80000000, 20, false},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored) + (c.kind == PageKind::Mouse ? " mouse items" : " keys"));
        tagTEVRA24G_UI_INFORMATION layout = Model(L"Tevra MK12");
        (c.kind == PageKind::Mouse ? layout.MouseButtonCount : layout.KeyCount) = c.stored;
        EXPECT_EQ(c.shown, ItemCount(layout, c.kind));
        EXPECT_EQ(c.fits, LayoutFits(layout, c.kind));
        PageItem items[MAX_KEYS + 1];
        // A marker right after the last entry to be written; it must survive PageItems unchanged.
        items[c.shown].defaultFunction = 0xEE;  // the entry after the last must stay as it is
        EXPECT_EQ(c.shown, PageItems(layout, c.kind, items));
        EXPECT_EQ(0xEE, items[c.shown].defaultFunction);
    }
}

// Sixteen stored mouse items count as fifteen; every mouse default is a left click and the first
// key's default is a scroll, so 15 buttons and 0 wheels show that nothing past the mouse array was
// read.
TEST_F(PagesModelTest, SixteenMouseItemsAreCountedAsFifteenReadingNoKeyRecord) {
    tagTEVRA24G_UI_INFORMATION layout = {};
    layout.MouseButtonCount = 16;
    for (int i = 0; i < MAX_MOUSE_BUTTONS; ++i) layout.MouseButtons[i].ButtonType = FUNC_LEFT_CLICK;
    layout.Keys[0].ButtonType = FUNC_SCROLL_UP;  // where a sixteenth mouse record would be read
    int buttons = 0, wheels = 0;
    CountMouseItems(layout, &buttons, &wheels);
    EXPECT_EQ(15, buttons);
    EXPECT_EQ(0, wheels);

    // Captions and defaults stop at the capacity too.
    tagTEVRA24G_DATA_ data;
    ZeroRecord(data);
    // A value in the first key record that neither ShowCaptions nor RestoreDefaults may touch.
    data.Keys[0].Function = 0xAB;
    CaptionView views[MAX_MOUSE_BUTTONS];
    // All 15 zeroed mouse records need a repair, so 15 is returned and the count of 16 asked for
    // stops at the capacity.
    EXPECT_EQ(15, ShowCaptions(data, layout, PageKind::Mouse, 16, views));
    EXPECT_EQ(0xAB, data.Keys[0].Function);
    RestoreDefaults(data, layout, PageKind::Mouse, 16);
    EXPECT_EQ(15u, data.MouseButtonCount);
    EXPECT_EQ(0xAB, data.Keys[0].Function);
}

