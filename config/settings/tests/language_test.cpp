// The text table from language files in different encodings and shapes.
#include <qxtest/qxtest.h>
#include <settings/functions.h>
#include <settings/language.h>
#include <settings/stores.h>

#include <string>

namespace {

// Copies the characters by length rather than up to a terminator, so the comparison sees the whole
// text and gtest can print both sides.
std::wstring W(const CString& s) { return std::wstring(s.GetString(), s.GetLength()); }

// Encodes text as UTF-16 big-endian behind the FE FF byte order mark, high byte first. For
// example, L"A" (0x0041) gives FE FF 00 41. Only the low 16 bits of each character are kept.
std::string Utf16Be(const std::wstring& text) {
    std::string b = "\xFE\xFF";
    for (wchar_t c : text) {
        b += char((c >> 8) & 0xFF);
        b += char(c & 0xFF);
    }
    return b;
}

class LanguageTest : public ::testing::Test {
public:
    // The text table is global, so it is cleared after each test to keep one test's texts out of
    // the next.
    void TearDown() override { g_LanguageTexts.Clear(); }
    // Writes the bytes to language.xml in the temporary folder and loads the table from that path.
    // Each call overwrites the same file, so every load starts from only the bytes given.
    void Load(const std::string& bytes) {
        std::wstring path = dir_.write(L"language.xml", bytes);
        LoadLanguageTexts(path.c_str());
    }
    // A file in which every key's text is the key itself.
    static std::wstring SelfNamed() {
        std::wstring x = L"<?xml version=\"1.0\"?>\r\n<language>\r\n<config>\r\n";
        // Adds one element per known key, named after the key and holding the key as its text, so
        // any text stored under the wrong key shows as a mismatch.
        for (const WCHAR* k : g_LanguageKeys) x += std::wstring(L"<") + k + L">" + k + L"</" + k + L">\r\n";
        return x + L"</config>\r\n</language>\r\n";
    }
    qxtest::TempDir dir_;
};

TEST_F(LanguageTest, Utf8FileFillsEveryKey) {
    // EF BB BF is the UTF-8 byte order mark.
    Load("\xEF\xBB\xBF" + qxtest::Narrow(SelfNamed()));
    for (const WCHAR* k : g_LanguageKeys) EXPECT_EQ(std::wstring(k), W(g_LanguageTexts[k]));
}

TEST_F(LanguageTest, Utf16BigEndianFileFillsEveryKey) {
    std::wstring x = SelfNamed();
    // A non-ASCII text as well.
    x.replace(x.find(L">tc_ok<"), 7, L">\u00D6K \u6a21<");
    Load(Utf16Be(x));
    EXPECT_EQ(L"\u00D6K \u6a21", W(g_LanguageTexts[L"tc_ok"]));
    // These keys are checked as g_LanguageKeys spells them, to show that texts around the replaced
    // one still load.
    EXPECT_EQ(L"tc_combo_tittle", W(g_LanguageTexts[L"tc_combo_tittle"]));
    EXPECT_EQ(L"tc_kbmedia_forword", W(g_LanguageTexts[L"tc_kbmedia_forword"]));
}

TEST_F(LanguageTest, EveryFunctionCodeShowsTheTextOfItsKey) {
    Load(qxtest::Narrow(SelfNamed()));
    int withText = 0;
    for (int code = 0; code < 256; ++code) {
        // These three codes are left out of the sweep and out of the count below.
        if (code == FUNC_KEY_COMBO || code == FUNC_MACRO || code == FUNC_RUN_PROGRAM) continue;
        tagBUTTONSETTING b;
        ZeroRecord(b);
        b.Function = uint8_t(code);
        const WCHAR* key = GetFunctionTextKey(uint8_t(code));
        SCOPED_TRACE(code);
        // A code with no text key must give an empty caption. A code with a key must show that
        // key's text, which in the self-named file is the key itself.
        EXPECT_EQ(key ? std::wstring(key) : std::wstring(), W(GetFunctionText(&b)));
        if (key) {
            ++withText;
            // Every key a function code names must be one of the table's keys.
            EXPECT_GE(CLanguageTexts::KeyIndex(key), 0);
        }
    }
    EXPECT_EQ(68, withText);
}

TEST_F(LanguageTest, ShapesOfTheFile) {
    // Each row loads its XML and reads one key; an empty want means the key must stay empty. The
    // rows expect texts only from elements under an element named exactly config below the root,
    // the first occurrence winning, entities and CDATA decoded, and texts indexed before a parse
    // error kept.
    struct Case {
        const char* name;
        std::string xml;
        const wchar_t* key;
        const wchar_t* want;
    } cases[] = {
        {"root named config", "<config><tc_ok>OK</tc_ok></config>", L"tc_ok", L""},
        {"key under the root", "<r><tc_ok>OK</tc_ok><config/></r>", L"tc_ok", L""},
        {"empty element", "<r><config><tc_ok></tc_ok><tc_cancel/></config></r>", L"tc_ok", L""},
        {"entity", "<r><config><tc_ok>Save &amp; close</tc_ok></config></r>", L"tc_ok", L"Save & close"},
        {"first occurrence", "<r><config><tc_ok>one</tc_ok><tc_ok>two</tc_ok></config></r>", L"tc_ok", L"one"},
        {"other elements and attributes", "<r a=\"1\"><x/><config v=\"2\"><y>z</y><tc_ok q=\"w\">OK</tc_ok></config></r>",
         L"tc_ok", L"OK"},
        {"nested config", "<r><config><tc_cancel>C</tc_cancel><config><tc_ok>inner</tc_ok></config></config></r>",
         L"tc_ok", L"inner"},
        {"names compare with case", "<r><Config><tc_ok>OK</tc_ok></Config></r>", L"tc_ok", L""},
        {"parse errors keep what was indexed", "<r><config><tc_ok>OK</tc_ok></config></r><second/>", L"tc_ok", L"OK"},
        {"CDATA", "<r><config><tc_ok><![CDATA[<OK>]]></tc_ok></config></r>", L"tc_ok", L"<OK>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(c.xml);
        EXPECT_EQ(c.want, W(g_LanguageTexts[c.key]));
    }
}

TEST_F(LanguageTest, MissingFileLeavesEveryTextEmpty) {
    Load("<r><config><tc_ok>OK</tc_ok></config></r>");
    ASSERT_EQ(L"OK", W(g_LanguageTexts[L"tc_ok"]));
    // Loading a file that does not exist must empty the texts loaded before it, not keep them.
    LoadLanguageTexts(dir_.file(L"missing.xml").c_str());
    for (const WCHAR* k : g_LanguageKeys) EXPECT_TRUE(g_LanguageTexts[k].IsEmpty()) << qxtest::Narrow(k);
    EXPECT_TRUE(GetLanguageText(L"config", L"tc_ok").IsEmpty());
    // An empty file also leaves every text empty.
    Load("");
    EXPECT_TRUE(g_LanguageTexts[L"tc_ok"].IsEmpty());
}

TEST_F(LanguageTest, GetLanguageTextReadsAnySection) {
    // GetLanguageText reads a section by name, not only config. An unknown section, an unknown key
    // or a null section gives empty text.
    Load("<r><config><tc_ok>OK</tc_ok></config><other><tc_ok>Other</tc_ok></other></r>");
    EXPECT_EQ(L"Other", W(GetLanguageText(L"other", L"tc_ok")));
    EXPECT_EQ(L"OK", W(GetLanguageText(L"config", L"tc_ok")));
    EXPECT_EQ(L"", W(GetLanguageText(L"config", L"tc_nothing")));
    EXPECT_EQ(L"", W(GetLanguageText(L"none", L"tc_ok")));
    EXPECT_EQ(L"", W(GetLanguageText(nullptr, L"tc_ok")));
}

}  // namespace
