// The device list and the models' layout files, from fixture folders.
#include "settings_fixture.h"

#include <settings/devicelist.h>

#include <climits>
#include <string>

namespace {

// Layout and list text in the fixtures is written as narrow bytes through this helper.
std::string Utf8(const std::wstring& w) { return qxtest::Narrow(w); }

// Builds a program folder inside a temporary directory. It writes QXType.ini with the model list
// and skins\<folder>\DeviceSkn.xml for each model, then loads them through
// LoadDeviceListFromFolder into g_DeviceUiArray.
class DeviceListTest : public SettingsSandbox {
public:
    // The program folder, ending in a backslash.
    std::wstring Dir() const { return dir_.path() + L"\\" + (sub_.empty() ? L"" : sub_ + L"\\"); }
    // Moves to a fresh program folder: the profile functions may keep a
    // rewritten list file of the same age and size cached.
    void NewFolder(const std::wstring& name) {
        // sub_ is set before Dir() is called, so the new folder is created under the temporary
        // directory.
        sub_ = name;
        CreateDirectoryW(Dir().c_str(), nullptr);
    }

    std::wstring sub_;
    void WriteList(const std::vector<std::wstring>& names, int count = INT_MIN) {
        // INT_MIN marks "use names.size()". Any other value, negative ones included, is written
        // verbatim as DeviceNum, so the loader's handling of a wrong count can be tested.
        std::string ini = "[DEVICE_NUM]\r\nDeviceNum=" + std::to_string(count == INT_MIN ? int(names.size()) : count) +
                          "\r\n[DEVICE_NAME]\r\n";
        // Names are written as Name0, Name1 and so on in vector order, the order the loader is
        // expected to keep.
        for (size_t i = 0; i < names.size(); ++i) ini += "Name" + std::to_string(i) + "=" + Utf8(names[i]) + "\r\n";
        dir_.write(Sub() + L"QXType.ini", ini);
    }
    void WriteSkin(const std::wstring& folder, const std::string& xml) {
        // CreateDirectoryW makes one level at a time, so skins is created before the model folder.
        // Failures for folders that already exist are ignored.
        CreateDirectoryW((Dir() + L"skins").c_str(), nullptr);
        CreateDirectoryW((Dir() + L"skins\\" + folder).c_str(), nullptr);
        dir_.write(Sub() + L"skins\\" + folder + L"\\DeviceSkn.xml", xml);
    }
    // A layout with one mouse button whose name and id are given.
    static std::string Simple(const std::string& name, const std::string& value, const std::string& type = "1") {
        // A mouse-only layout with a single type-1 button and fixed rectangles, so tests vary only
        // the name, value and type.
        return "<skin><device_type name=\"" + name + "\" value=\"" + value + "\" type=\"" + type +
               "\"><mouse_button button_num=\"1\"><button button_type=\"1\" tips=\"Left\" pos=\"1,2,3,4\" "
               "mark_pos=\"5,6,7,8\"/></mouse_button></device_type></skin>";
    }
    // Writes a 0x-prefixed hex number, the form button_type is read in.
    static std::string Hex(int v) {
        char buf[16];
        snprintf(buf, sizeof buf, "0x%X", v);
        return buf;
    }
    // Button i gets button_type first+i, tips "b<i>", pos left i and mark_pos top i, so each
    // loaded entry traces back to its element. For example, the third button from Buttons(3) has
    // type 3, pos.left 2 and mark top 2.
    static std::string Buttons(int n, int first = 1) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += "<button button_type=\"" + Hex(first + i) + "\" tips=\"b" + std::to_string(i) +
                 "\" pos=\"" + std::to_string(i) + ",0,10,10\" mark_pos=\"0," + std::to_string(i) + ",5,5\"/>";
        return s;
    }
    // The current folder relative to dir_, for dir_.write, which takes paths relative to the
    // temporary directory.
    std::wstring Sub() const { return sub_.empty() ? L"" : sub_ + L"\\"; }
    // Returns the loader's count of models added.
    int Load() { return LoadDeviceListFromFolder(Dir().c_str()); }
    // Reads the name up to its terminator. The long-name test checks that the loader keeps one.
    std::wstring Name(int i) const { return std::wstring(g_DeviceUiArray[i].Name); }

    qxtest::TempDir dir_;
};

// B has no layout file, D does not parse and E has no device_type. The two good models still sit
// at indices 0 and 1 with nothing between them. "300" loads as 0x300 because value is read as
// hexadecimal, while ReadDeviceNum still reports the list's 5.
TEST_F(DeviceListTest, ModelsLoadInListOrderAndAMissingLayoutLeavesNoGap) {
    WriteSkin(L"A", Simple("Alpha", "0x100"));
    WriteSkin(L"C", Simple("Gamma", "300"));
    WriteSkin(L"D", "<skin><device_type name=\"Delta\" value=\"1\"");  // does not parse
    WriteSkin(L"E", "<skin><other name=\"Eps\" value=\"5\"/></skin>");  // no device_type
    WriteList({L"A", L"B", L"C", L"D", L"E"});
    EXPECT_EQ(2, Load());
    ASSERT_EQ(2, g_DeviceUiArray.GetSize());
    EXPECT_EQ(L"Alpha", Name(0));
    EXPECT_EQ(0x100u, g_DeviceUiArray[0].DeviceId);
    EXPECT_EQ(L"Gamma", Name(1));
    EXPECT_EQ(0x300u, g_DeviceUiArray[1].DeviceId);
    EXPECT_EQ(5, ReadDeviceNum(Dir().c_str()));
}

TEST_F(DeviceListTest, AttributesFillTheLayout) {
    // One file covering hex ids with and without 0x, spaced rectangle text, a missing tips, short
    // and long rectangles, an XML entity in tips, and a second device_type that adds no model.
    WriteSkin(L"M", "<?xml version=\"1.0\"?><skin><device_type name=\"Combo\" value=\"9060\" type=\"103\">"
                    "<mouse_button button_num=\"2\">"
                    "<button button_type=\"0x09\" tips=\"Wheel up\" pos=\"10,20,300,60\" mark_pos=\"5, 6 ,7,8\"/>"
                    "<button button_type=\"1A\" pos=\"1,2,3\"/>"
                    "</mouse_button>"
                    "<keyboard_button button_num=\"1\"><button button_type=\"110\" tips=\"Play &amp; pause\" "
                    "pos=\"\" mark_pos=\"1,2,3,4,5\"/></keyboard_button>"
                    "</device_type><device_type name=\"Second\" value=\"0x77\"/></skin>");
    WriteList({L"M"});
    ASSERT_EQ(1, Load());
    const tagTEVRA24G_UI_INFORMATION& l = g_DeviceUiArray[0];
    EXPECT_EQ(0x9060u, l.DeviceId) << "hexadecimal without 0x";
    EXPECT_EQ(3u, l.DeviceType) << "low 8 bits of 0x103";
    EXPECT_EQ(2u, l.MouseButtonCount);
    EXPECT_EQ(1u, l.KeyCount);
    EXPECT_EQ(0x09, l.MouseButtons[0].ButtonType);
    EXPECT_STREQ(L"Wheel up", l.MouseButtons[0].Tips);
    EXPECT_EQ(10, l.MouseButtons[0].Pos.left);
    EXPECT_EQ(60, l.MouseButtons[0].Pos.bottom);
    EXPECT_EQ(6, l.MouseMarkPos[0].top);
    EXPECT_EQ(0x1A, l.MouseButtons[1].ButtonType);
    EXPECT_STREQ(L"", l.MouseButtons[1].Tips);
    // "1,2,3" gives left 1, top 2, right 0 and bottom 1, matching the RectText table.
    EXPECT_EQ(0, l.MouseButtons[1].Pos.right);
    EXPECT_EQ(1, l.MouseButtons[1].Pos.bottom);
    EXPECT_EQ(0x10, l.Keys[0].ButtonType) << "button_type is hexadecimal: 110 is 0x110, low byte 0x10";
    EXPECT_STREQ(L"Play & pause", l.Keys[0].Tips);
    EXPECT_EQ(4, l.KeyMarkPos[0].bottom);
    // An empty pos gives a zero rectangle.
    EXPECT_EQ(0, l.Keys[0].Pos.left);
}

TEST_F(DeviceListTest, KeyboardBeforeMouseYieldsTheMousePartOnly) {
    // KM has keyboard_button before mouse_button. K has only a keyboard_button after another
    // element. Mo has only a mouse_button under type 3. E has an empty mouse_button before its
    // keyboard_button.
    WriteSkin(L"KM", "<skin><device_type name=\"KM\" value=\"1\" type=\"3\">"
                     "<keyboard_button button_num=\"1\">" + Buttons(1, 110) + "</keyboard_button>"
                     "<mouse_button button_num=\"2\">" + Buttons(2) + "</mouse_button></device_type></skin>");
    WriteSkin(L"K", "<skin><device_type name=\"K\" value=\"2\" type=\"3\"><other/>"
                    "<keyboard_button button_num=\"1\">" + Buttons(1, 110) + "</keyboard_button></device_type></skin>");
    WriteSkin(L"Mo", "<skin><device_type name=\"Mo\" value=\"3\" type=\"3\">"
                     "<mouse_button button_num=\"1\">" + Buttons(1) + "</mouse_button></device_type></skin>");
    WriteSkin(L"E", "<skin><device_type name=\"E\" value=\"4\" type=\"3\"><mouse_button button_num=\"2\"/>"
                    "<keyboard_button button_num=\"1\">" + Buttons(1, 110) + "</keyboard_button></device_type></skin>");
    WriteList({L"KM", L"K", L"Mo", L"E"});
    ASSERT_EQ(4, Load());
    EXPECT_EQ(2u, g_DeviceUiArray[0].MouseButtonCount);
    EXPECT_EQ(0u, g_DeviceUiArray[0].KeyCount);
    // KM's key entries stay zero, because the keyboard_button standing before the mouse_button is
    // not read.
    EXPECT_EQ(0, g_DeviceUiArray[0].Keys[0].ButtonType);
    // Without a mouse_button the keyboard_button is found wherever it stands.
    EXPECT_EQ(0u, g_DeviceUiArray[1].MouseButtonCount);
    EXPECT_EQ(1u, g_DeviceUiArray[1].KeyCount);
    // Buttons(1, 110) writes button_type 0x6E, which is 110 as a byte.
    EXPECT_EQ(110, g_DeviceUiArray[1].Keys[0].ButtonType);
    // Only mouse_button: no keys, whatever the type says.
    EXPECT_EQ(0u, g_DeviceUiArray[2].KeyCount);
    for (const tagBUTTON_UI_INFO& k : g_DeviceUiArray[2].Keys) EXPECT_EQ(0, k.ButtonType);
    // An empty mouse_button still counts, and the keyboard_button after it is found.
    EXPECT_EQ(2u, g_DeviceUiArray[3].MouseButtonCount);
    EXPECT_EQ(0, g_DeviceUiArray[3].MouseButtons[0].ButtonType);
    EXPECT_EQ(1u, g_DeviceUiArray[3].KeyCount);
    EXPECT_EQ(110, g_DeviceUiArray[3].Keys[0].ButtonType);
}

TEST_F(DeviceListTest, CountsComeFromButtonNumAndAreClampedToCapacity) {
    // Each case sets button_num and a number of button elements. The stored count is button_num
    // clamped to 0..15, and empty text counts as 0. Entries are filled from the elements up to the
    // 15 slots, whatever the count says.
    struct Case {
        const char* name;
        std::string num;
        int elements;
        uint32_t wantCount;
        int filled;  // entries with a button element behind them
    } cases[] = {
        {"more elements than the count", "3", 5, 3, 5},
        {"fewer elements than the count", "3", 2, 3, 2},
        {"count above capacity", "40", 3, 15, 3},
        {"more elements than capacity", "2", 17, 2, 15},
        {"negative count", "-4", 1, 0, 1},
        {"no count", "", 2, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the global stores so each case loads into index 0.
        ResetStores();
        WriteSkin(L"C", "<skin><device_type name=\"C\" value=\"1\" type=\"1\"><mouse_button button_num=\"" + c.num +
                            "\">" + Buttons(c.elements) + "</mouse_button></device_type></skin>");
        WriteList({L"C"});
        ASSERT_EQ(1, Load());
        const tagTEVRA24G_UI_INFORMATION& l = g_DeviceUiArray[0];
        EXPECT_EQ(c.wantCount, l.MouseButtonCount);
        for (int k = 0; k < MAX_MOUSE_BUTTONS; ++k) {
            // Filled entries carry button_type k+1 and mark top k from Buttons. Every slot after
            // them stays zero.
            EXPECT_EQ(k < c.filled ? k + 1 : 0, l.MouseButtons[k].ButtonType) << k;
            EXPECT_EQ(k < c.filled ? k : 0, l.MouseMarkPos[k].top) << k;
        }
    }
    // Keys: capacity 20.
    ResetStores();
    // Keys have 20 slots. A count of 99 clamps to 20, and of 25 elements the twentieth, type 0x14,
    // is the last kept. The mouse side stays empty.
    WriteSkin(L"C", "<skin><device_type name=\"C\" value=\"1\" type=\"2\"><keyboard_button button_num=\"99\">" +
                        Buttons(25) + "</keyboard_button></device_type></skin>");
    ASSERT_EQ(1, Load());
    EXPECT_EQ(20u, g_DeviceUiArray[0].KeyCount);
    EXPECT_EQ(20, g_DeviceUiArray[0].Keys[19].ButtonType);
    EXPECT_EQ(0, g_DeviceUiArray[0].MouseButtons[0].ButtonType);
}

TEST_F(DeviceListTest, BadFolderNamesAndIdsAreSkipped) {
    // Only "ok" loads. Refused folder names: empty, ".", "..", nested, trailing slash,
    // drive-relative, and 300 characters. Refused ids: 0, 0x20000000, negative, and beyond 32
    // bits. Refused model names: empty, "..", or containing \, / or :. The largest id accepted
    // here is 0x1FFFFFFF.
    WriteSkin(L"ok", Simple("Fine", "0x1FFFFFFF"));
    WriteSkin(L"zero", Simple("Zero", "0"));
    WriteSkin(L"big", Simple("Big", "0x20000000"));
    WriteSkin(L"neg", Simple("Neg", "-1"));
    WriteSkin(L"huge", Simple("Huge", "0x123456789"));
    WriteSkin(L"noname", Simple("", "0x10"));
    WriteSkin(L"dots", Simple("..", "0x11"));
    WriteSkin(L"slash", Simple("a\\b", "0x12"));
    WriteSkin(L"fwd", Simple("a/b", "0x13"));
    WriteSkin(L"colon", Simple("c:x", "0x14"));
    WriteList({L"ok", L"", L".", L"..", L"ok\\..\\ok", L"ok/", L"C:ok", L"zero", L"big", L"neg", L"huge", L"noname",
               L"dots", L"slash", L"fwd", L"colon", std::wstring(300, L'x')});
    EXPECT_EQ(1, Load());
    ASSERT_EQ(1, g_DeviceUiArray.GetSize());
    EXPECT_EQ(L"Fine", Name(0));
    EXPECT_EQ(0x1FFFFFFFu, g_DeviceUiArray[0].DeviceId);
}

TEST_F(DeviceListTest, LongTextsAreCutWithATerminator) {
    // Both texts are cut to 19 characters plus a terminator, as the expected strings show.
    WriteSkin(L"L", "<skin><device_type name=\"A model name far too long\" value=\"7\" type=\"1\">"
                    "<mouse_button button_num=\"1\"><button button_type=\"1\" tips=\"A tip text that runs on and on\"/>"
                    "</mouse_button></device_type></skin>");
    WriteList({L"L"});
    ASSERT_EQ(1, Load());
    EXPECT_EQ(L"A model name far to", Name(0));
    EXPECT_EQ(std::wstring(L"A tip text that run"), g_DeviceUiArray[0].MouseButtons[0].Tips);
}

TEST_F(DeviceListTest, AFullPathThatWouldNotFitIsSkipped) {
    // Program folder + "skins\" + folder + "\DeviceSkn.xml" must fit in 259 characters.
    const size_t fixed = Dir().size() + wcslen(L"skins\\") + wcslen(L"\\DeviceSkn.xml");
    ASSERT_LT(fixed + 10, size_t(259));
    const std::wstring fits(259 - fixed, L'f');
    const std::wstring tooLong(260 - fixed, L'g');
    WriteSkin(fits, Simple("Fits", "1"));
    WriteSkin(tooLong, Simple("TooLong", "2"));  // may not even be creatable; it must not load either way
    WriteList({fits, tooLong});
    EXPECT_EQ(1, Load());
    ASSERT_EQ(1, g_DeviceUiArray.GetSize());
    EXPECT_EQ(L"Fits", Name(0));
}

TEST_F(DeviceListTest, ListLimitsAndMissingFile) {
    // With no list file, both the load and DeviceNum give 0.
    EXPECT_EQ(0, Load()) << "no QXType.ini";
    EXPECT_EQ(0, ReadDeviceNum(Dir().c_str()));
    struct Case {
        int deviceNum;
        int want;
    } cases[] = {{INT_MIN, MAX_DEVICE_MODELS}, {2, 2}, {-1003, 0}, {0, 0}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deviceNum);
        ResetStores();
        // A fresh folder per case keeps a cached copy of the rewritten list file from being read.
        NewFolder(L"case" + std::to_wstring(n++));
        std::vector<std::wstring> names;
        for (int i = 0; i < 35; ++i) {
            names.push_back(L"m" + std::to_wstring(i));
            WriteSkin(names.back(), Simple("M" + std::to_string(i), std::to_string(i + 1)));
        }
        WriteList(names, c.deviceNum);
        EXPECT_EQ(c.want, Load()) << "DeviceNum counts, not the names present; at most 30 are read";
        if (c.want == MAX_DEVICE_MODELS) {
            // The thirtieth name, M29, is the last one loaded.
            EXPECT_EQ(L"M29", Name(29));
        }
    }
}

TEST_F(DeviceListTest, CurDeviceRoundTripsAsHexText) {
    WriteList({L"A"});
    // A list without a CUR_DEVICE entry reads as 0.
    EXPECT_EQ(0u, ReadCurDevice(Dir().c_str()));
    ASSERT_TRUE(WriteCurDevice(Dir().c_str(), 0x9060));
    // The id is stored as 0x-prefixed hex text.
    EXPECT_NE(std::string::npos, qxtest::ReadFileBytes(dir_.file(L"QXType.ini")).find("CurDevice=0x9060"));
    EXPECT_EQ(0x9060u, ReadCurDevice(Dir().c_str()));
    // 4096 without a prefix reads back as decimal 4096, unlike layout ids, where "300" means
    // 0x300.
    dir_.write(L"QXType.ini", std::string("[CUR_DEVICE]\r\nCurDevice=4096\r\n"));
    EXPECT_EQ(4096u, ReadCurDevice(Dir().c_str()));
}

TEST_F(DeviceListTest, LayoutFilesInUtf16AreRead) {
    std::string xml = Simple("Wide", "0x42");
    // Builds UTF-16LE with a byte-order mark by following each ASCII byte with a zero byte.
    std::string bytes = "\xFF\xFE";
    for (char ch : xml) {
        bytes += ch;
        bytes += '\0';
    }
    WriteSkin(L"W", bytes);
    WriteList({L"W"});
    ASSERT_EQ(1, Load());
    EXPECT_EQ(L"Wide", Name(0));
    EXPECT_EQ(0x42u, g_DeviceUiArray[0].DeviceId);
}

// Covers well-formed, padded, short, long, empty and non-numeric text. Short texts do not fill the
// rectangle left to right, as the expected values show. Non-numbers read as 0, and null gives an
// all-zero rectangle.
TEST(RectText, Table) {
    struct Case {
        const wchar_t* text;
        RECT want;
    } cases[] = {
        {L"10,20,300,60", {10, 20, 300, 60}},
        {L"5, 6 ,7,8", {5, 6, 7, 8}},
        {L"", {0, 0, 0, 0}},
        {L"1,2,3", {1, 2, 0, 1}},
        {L"1,2,3,4,5", {1, 2, 3, 4}},
        {L"7", {0, 0, 0, 7}},
        {L",,,", {0, 0, 0, 0}},
        {L"-1,-2,x,4", {-1, -2, 0, 4}},
        {L"1,2", {1, 0, 1, 2}},  // no second comma: the third search starts again at the text's start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qxtest::Narrow(c.text));
        RECT r = ParseRectText(c.text);
        EXPECT_EQ(c.want.left, r.left);
        EXPECT_EQ(c.want.top, r.top);
        EXPECT_EQ(c.want.right, r.right);
        EXPECT_EQ(c.want.bottom, r.bottom);
    }
    RECT r = ParseRectText(nullptr);
    EXPECT_EQ(0, r.left | r.top | r.right | r.bottom);
}

TEST(SkinPaths, SharedAndModelFilesOfTheSkinFolder) {
    // Zero-initialised, so the name is terminated after wcscpy and the rest of the layout is
    // empty.
    tagTEVRA24G_UI_INFORMATION layout = {};
    wcscpy(layout.Name, L"Tevra MK12");
    EXPECT_EQ(CString(L"C:\\QX\\skins\\Tevra MK12\\Mouse_Over.bmp"),
              ModelSkinFilePath(L"C:\\QX\\", layout, L"Mouse_Over.bmp"));
    // A null model puts the file in the shared skins folder, and a null program folder gives a
    // relative path.
    EXPECT_EQ(CString(L"C:\\QX\\skins\\menu1_n.png"), SkinFilePath(L"C:\\QX\\", nullptr, L"menu1_n.png"));
    EXPECT_EQ(CString(L"skins\\a.png"), SkinFilePath(nullptr, nullptr, L"a.png"));
    // A name that fills its field without a terminator ends there.
    for (int i = 0; i < UI_TEXT_CHARS; ++i) layout.Name[i] = L'n';
    // A name filling all UI_TEXT_CHARS characters yields UI_TEXT_CHARS-1 of them.
    EXPECT_EQ(CString(L'n', UI_TEXT_CHARS - 1), LayoutModelName(layout));
    EXPECT_EQ(CString(L"C:\\skins\\") + CString(L'n', UI_TEXT_CHARS - 1) + L"\\a.bmp",
              ModelSkinFilePath(L"C:\\", layout, L"a.bmp"));
    // 259 characters fit, 260 do not.
    const int fixed = static_cast<int>(wcslen(L"C:\\skins\\"));
    // "C:\skins\" is 9 characters, so 250 more make 259 and fit, and 251 make 260 and give an
    // empty path, with or without a model folder.
    CString fits(L'f', 259 - fixed), tooLong(L'g', 260 - fixed);
    EXPECT_EQ(259, SkinFilePath(L"C:\\", nullptr, fits).GetLength());
    EXPECT_TRUE(SkinFilePath(L"C:\\", nullptr, tooLong).IsEmpty());
    EXPECT_TRUE(SkinFilePath(L"C:\\", L"model", tooLong).IsEmpty());
}

TEST(NumberText, HexAndDecimal) {
    // Hex parsing takes an optional 0x, skips leading blanks, stops at the first non-digit and
    // saturates to the int32 range.
    EXPECT_EQ(0x9060, ParseHexText(L"9060"));
    EXPECT_EQ(0x9060, ParseHexText(L"0x9060"));
    EXPECT_EQ(0x9060, ParseHexText(L"  0X9060zz"));
    // No digit follows the prefix, so parsing reads the 0 and stops at x.
    EXPECT_EQ(0, ParseHexText(L"0x"));
    EXPECT_EQ(0, ParseHexText(L"g1"));
    EXPECT_EQ(-0x10, ParseHexText(L"-10"));
    EXPECT_EQ(INT32_MAX, ParseHexText(L"0x80000000"));
    EXPECT_EQ(INT32_MIN, ParseHexText(L"-0xFFFFFFFFF"));
    EXPECT_EQ(12, ParseDecimalText(L" 12ab"));
    // Decimal parsing reads the 0 and stops at x.
    EXPECT_EQ(0, ParseDecimalText(L"0x12"));
    EXPECT_EQ(0, ParseDecimalText(nullptr));
}

}  // namespace
