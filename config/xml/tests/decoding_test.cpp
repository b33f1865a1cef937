// Reading files into text: marks, declared encodings, UTF-8 detection,
// conversion, the result text and the flags word.
#include <xml/XmlDoc.h>

#include <qxtest/qxtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Copies the CString with its explicit length, so embedded null characters survive and failed
// comparisons print as std::wstring.
std::wstring W(const CString& s) { return std::wstring(s.GetString(), s.GetLength()); }

// Builds the expected error text on its own: it asks the system for the message of the given code
// and keeps only the part before the first CR or LF. The buffer holds 100 characters, and if
// FormatMessageW fails it returns 0, so the result is empty.
std::wstring SystemMessage(DWORD error) {
    WCHAR buffer[100];
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                             MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer, 100, nullptr);
    std::wstring s(buffer, n);
    size_t cut = s.find_first_of(L"\r\n");
    return cut == std::wstring::npos ? s : s.substr(0, cut);
}

// Converts with the system converter in two calls: the first call, with no output buffer, returns
// the needed length, and the second fills the string. Tests use this for expected text wherever
// the outcome depends on the machine's ANSI page or on how it replaces bad bytes.
std::wstring Convert(UINT cp, const std::string& bytes) {
    int n = MultiByteToWideChar(cp, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring out(n, L'\0');
    MultiByteToWideChar(cp, 0, bytes.data(), static_cast<int>(bytes.size()), &out[0], n);
    return out;
}

// Writes the low byte and then the high byte of each 16-bit wchar_t, so L"<a/>" becomes 8 bytes
// with a zero after each character.
std::string Utf16LE(const std::wstring& s) {
    std::string b;
    for (wchar_t c : s) {
        b += static_cast<char>(c & 0xFF);
        b += static_cast<char>(c >> 8);
    }
    return b;
}

// Same as Utf16LE with the byte order swapped: high byte first.
std::string Utf16BE(const std::wstring& s) {
    std::string b;
    for (wchar_t c : s) {
        b += static_cast<char>(c >> 8);
        b += static_cast<char>(c & 0xFF);
    }
    return b;
}

// Everything one LoadFileText call hands back: the return value, both output strings and the flags
// word after the call.
struct Loaded {
    bool ok;
    std::wstring text;
    std::wstring result;
    uint32_t flags;
};

// Writes the bytes to a fresh temporary file and loads it. text starts as "old text", so each
// expected value also shows the loader replaced the old content rather than appending to it. flags
// goes in as given and is read back.
Loaded LoadBytes(const std::string& bytes, uint32_t flags = 0) {
    qxtest::TempDir dir;
    std::wstring path = dir.write(L"file.xml", bytes);
    CString text = L"old text";
    CString result;
    Loaded l;
    l.ok = CXmlDoc::LoadFileText(path.c_str(), text, &result, &flags);
    l.text = W(text);
    l.result = W(result);
    l.flags = flags;
    return l;
}

// One table row: the file's bytes, plus the text, result description and flags the loader must
// produce from them.
struct FileCase {
    const char* what;
    std::string bytes;
    std::wstring text;
    std::wstring result;
    uint32_t flags;
};

const std::string kBom8 = "\xEF\xBB\xBF";
const std::string kBom16LE = "\xFF\xFE";
const std::string kBom16BE = "\xFE\xFF";

// The result strings name the encoding used and the byte or unit count, then any notes, then the
// wide-character count after conversion. Each ends with a space.
std::vector<FileCase> FileCases() {
    // 9 wide characters. In UTF-8 the body takes 3 + 2 + 3 + 4 = 12 bytes, which gives the "length
    // 12 to 9" row below.
    const std::wstring sample = L"<a>\x00E9\x4E2D</a>";
    std::vector<FileCase> v;
    // An empty file still succeeds. It is reported as ANSI and sets no encoding flag.
    v.push_back({"empty file", "", L"", L"ANSI 0 length ", 0});
    v.push_back({"UTF-8 mark only", kBom8, L"", L"UTF-8 BOM + 0 length ", XML_FILE_UTF8});
    // The length counts only the bytes after the three-byte mark.
    v.push_back({"UTF-8 with mark", kBom8 + "<a>\xC3\xA9\xE4\xB8\xAD</a>", sample,
                 L"UTF-8 BOM + length 12 to 9 wide chars ", XML_FILE_UTF8});
    // UTF-16 rows count 16-bit units and have no "to N wide chars" part.
    v.push_back({"UTF-16LE with mark", kBom16LE + Utf16LE(sample), sample, L"UTF-16LE BOM + length 9 ",
                 XML_FILE_UTF16LE});
    // Big-endian input is reported with an extra "endian swap" note.
    v.push_back({"UTF-16BE with mark", kBom16BE + Utf16BE(sample), sample,
                 L"UTF-16BE BOM + length 9 endian swap ", XML_FILE_UTF16BE});
    v.push_back({"UTF-16LE mark only", kBom16LE, L"", L"UTF-16LE BOM + 0 length ", XML_FILE_UTF16LE});
    // An odd body: the partial last unit is dropped, nothing past the bytes is read.
    v.push_back({"UTF-16LE odd body", kBom16LE + Utf16LE(L"<a/>") + "x", L"<a/>", L"UTF-16LE BOM + length 4 ",
                 XML_FILE_UTF16LE});
    v.push_back({"UTF-16BE odd body", kBom16BE + Utf16BE(L"ab") + "\x00", L"ab",
                 L"UTF-16BE BOM + length 2 endian swap ", XML_FILE_UTF16BE});
    // A single byte after the mark makes no whole unit, so the length is 0 and the text is empty.
    v.push_back({"UTF-16LE one byte", kBom16LE + "<", L"", L"UTF-16LE BOM + length 0 ", XML_FILE_UTF16LE});
    // A UTF-32LE mark reads as the UTF-16LE one; its 0 units go.
    v.push_back({"UTF-32LE mark", std::string("\xFF\xFE\0\0<\0\0\0a\0\0\0", 12), L"<a",
                 L"UTF-16LE BOM + length 5 (3 nulls removed) ", XML_FILE_UTF16LE});
    // A file starting with '<' and no mark is read as UTF-8 without the detection note. The flags
    // stay 0, because XML_FILE_UTF8 is only set by a mark.
    v.push_back({"first byte <", "<a>\xC3\xA9</a>", L"<a>\x00E9</a>", L"UTF-8 length 9 to 8 wide chars ", 0});
    // 8 bytes, of which the 4 zero bytes are removed, leaving 4 ASCII bytes and so 4 wide
    // characters.
    v.push_back({"UTF-16 without mark", Utf16LE(L"<a/>"), L"<a/>",
                 L"UTF-8 length 8 (4 nulls removed) to 4 wide chars ", 0});
    // The string is built with an explicit size of 11 so its two null bytes stay in the file.
    v.push_back({"nulls in a UTF-8 file", std::string("<a>x\0y\0</a>", 11), L"<a>xy</a>",
                 L"UTF-8 length 11 (2 nulls removed) to 9 wide chars ", 0});
    {
        // The declared name GB2312 maps to code page 936 (see EdgeNames), so every byte pair is
        // converted with that page.
        std::string b = "<?xml version=\"1.0\" encoding=\"GB2312\"?><a>\xE9\x46\xB3\x9E\xD6\xD0</a>";
        v.push_back({"GBK bytes declared GB2312", b,
                     L"<?xml version=\"1.0\" encoding=\"GB2312\"?><a>\x9555\x7881\x4E2D</a>",
                     L"GB2312 length " + std::to_wstring(b.size()) + L" to 49 wide chars ", 0});
    }
    {
        // The name is matched without regard to case but is reported exactly as written.
        std::string b = "<?xml version='1.0' encoding='gB2312'?><a>\xD6\xD0</a>";
        v.push_back({"gb2312 in mixed case", b, L"<?xml version='1.0' encoding='gB2312'?><a>\x4E2D</a>",
                     L"gB2312 length " + std::to_wstring(b.size()) + L" to 47 wide chars ", 0});
    }
    {
        // A declared name made of digits is taken as the code page number. The page is
        // single-byte, so 30 bytes give 30 wide characters.
        std::string b = "<?xml encoding='437'?><a>\x82</a>";
        v.push_back({"code page 437", b, L"<?xml encoding='437'?><a>\x00E9</a>",
                     L"437 length 30 to 30 wide chars ", 0});
    }
    {
        // A Content-Type meta tag inside head sets the charset when there is no XML declaration.
        std::string b = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">"
                        "</head><body>\xC0</body></html>";
        std::wstring t = L"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">"
                         L"</head><body>\x0410</body></html>";
        v.push_back({"HTML meta charset", b, t,
                     L"windows-1251 length " + std::to_wstring(b.size()) + L" to " + std::to_wstring(t.size()) +
                         L" wide chars ",
                     0});
    }
    {
        // Tag and attribute names match in any case, values may be unquoted, and spaces around '='
        // after CHARSET are allowed.
        std::string b = "<HTML><HEAD><META HTTP-EQUIV=content-type CONTENT='text/html;CHARSET = koi8-r'></HEAD>\xE1";
        std::wstring t = L"<HTML><HEAD><META HTTP-EQUIV=content-type CONTENT='text/html;CHARSET = koi8-r'></HEAD>\x0410";
        v.push_back({"HTML meta in upper case", b, t,
                     L"koi8-r length " + std::to_wstring(b.size()) + L" to " + std::to_wstring(t.size()) +
                         L" wide chars ",
                     0});
    }
    {
        // After the closing head tag the meta tag is not seen: UTF-8, and
        // the stray byte becomes the replacement character.
        std::string b = "<html><head></head><meta http-equiv='Content-Type' content='charset=windows-1251'>\xC0";
        // The expected text comes from the system UTF-8 converter, so it has the same replacement
        // character the loader produces.
        std::wstring t = Convert(CP_UTF8, b);
        v.push_back({"meta after head", b, t,
                     L"UTF-8 length " + std::to_wstring(b.size()) + L" to " + std::to_wstring(t.size()) +
                         L" wide chars ",
                     0});
    }
    // A declaration counts only when it comes first: here a different instruction comes before it,
    // so the file is read as UTF-8 (40 bytes to 39 wide characters).
    v.push_back({"declaration not first", "<?other?><?xml encoding='437'?><a>\xC3\xA9</a>",
                 L"<?other?><?xml encoding='437'?><a>\x00E9</a>", L"UTF-8 length 40 to 39 wide chars ", 0});
    // A declaration after an element is likewise ignored.
    v.push_back({"declaration after an element", "<a/><?xml encoding='437'?>\xC3\xA9",
                 L"<a/><?xml encoding='437'?>\x00E9", L"UTF-8 length 28 to 27 wide chars ", 0});
    // Text before the first '<' (here a space and CR LF) makes the loader test the bytes for
    // UTF-8, and the result notes that.
    v.push_back({"UTF-8 detected", " \r\n<a>\xC3\xA9</a>", L" \r\n<a>\x00E9</a>",
                 L"UTF-8 length 12 (used UTF-8 detection) to 11 wide chars ", 0});
    {
        // The lone high byte fails the UTF-8 test, so the loader uses ANSI. The expected text is
        // computed with CP_ACP because that page differs between systems.
        std::string b = " <a>\xE9</a>";
        v.push_back({"not UTF-8: ANSI", b, Convert(CP_ACP, b),
                     L"ANSI length 9 (used UTF-8 detection) to " + std::to_wstring(Convert(CP_ACP, b).size()) +
                         L" wide chars ",
                     0});
    }
    {
        // An unknown name also falls back to ANSI, but unlike an unavailable known page it gets no
        // "not available" note.
        std::string b = "<?xml encoding='x-nonsense'?><a>\xE9</a>";
        v.push_back({"unknown name: ANSI", b, Convert(CP_ACP, b),
                     L"x-nonsense length 37 to " + std::to_wstring(Convert(CP_ACP, b).size()) + L" wide chars ", 0});
    }
    {
        // UTF-16 declared in an 8-bit file: read as 16-bit units; the odd
        // last byte is dropped.
        std::string b = "<?xml encoding='utf-16'?>";  // 25 bytes
        // Pairs the 8-bit bytes little-endian, as the loader does: 25 bytes give 12 units, and the
        // last byte is dropped.
        std::wstring t;
        for (size_t i = 0; i + 1 < b.size(); i += 2)
            t += static_cast<wchar_t>(static_cast<unsigned char>(b[i]) | (static_cast<unsigned char>(b[i + 1]) << 8));
        v.push_back({"utf-16 declared without a mark", b, t, L"utf-16 length 25 to 12 wide chars ", 0});
    }
    {
        // UTF-32 declared without a mark: 32-bit units, values beyond
        // Unicode become U+FFFD, the partial last unit is dropped.
        std::string b = "<?xml encoding='UTF-32'?>";  // 25 bytes
        // 25 bytes give 6 four-byte units plus 1 leftover byte. Each unit packs four ASCII bytes
        // into a value of at least 0x20000000, which is beyond 0x10FFFF, so each becomes U+FFFD.
        v.push_back({"UTF-32 declared without a mark", b, std::wstring(6, L'\xFFFD'),
                     L"UTF-32 length 25 to 6 wide chars ", 0});
    }
    return v;
}

// SCOPED_TRACE tags any failure with the row's label. Every row loads with flags 0 and must
// succeed.
TEST(Decoding, FileTable) {
    for (const FileCase& c : FileCases()) {
        SCOPED_TRACE(c.what);
        Loaded l = LoadBytes(c.bytes);
        EXPECT_TRUE(l.ok);
        EXPECT_EQ(l.text, c.text);
        EXPECT_EQ(l.result, c.result);
        EXPECT_EQ(l.flags, c.flags);
    }
}

// About 5000 repetitions make a large file. This checks the whole buffer is converted, and the
// result counts are taken from the built sizes.
TEST(Decoding, LongFileIsConvertedWhole) {
    std::string b = "<?xml version='1.0' encoding='windows-1251'?><r>";
    std::wstring t = L"<?xml version='1.0' encoding='windows-1251'?><r>";
    for (int i = 0; i < 5000; ++i) {
        b += "<t>\xC0\xC1</t>";
        t += L"<t>\x0410\x0411</t>";
    }
    b += "</r>";
    t += L"</r>";
    Loaded l = LoadBytes(b);
    EXPECT_TRUE(l.ok);
    EXPECT_EQ(l.text, t);
    EXPECT_EQ(l.result, L"windows-1251 length " + std::to_wstring(b.size()) + L" to " + std::to_wstring(t.size()) +
                            L" wide chars ");
}

// Bits outside the encoding field are kept. The three file-encoding flags and 0x10, 0x20 and 0x40
// are cleared, then only the detected flag is set. So a UTF-8 mark yields mine | XML_FILE_UTF8,
// while a file with no mark, or an empty file, leaves just mine.
TEST(Decoding, FlagsKeepTheCallersOtherBits) {
    const uint32_t mine = 0x100 | 0x8000;
    Loaded l = LoadBytes(kBom8 + "<a/>", mine | XML_FILE_UTF16LE | XML_FILE_UTF16BE | 0x10 | 0x20 | 0x40);
    EXPECT_EQ(l.flags, mine | XML_FILE_UTF8);
    l = LoadBytes("<a/>", mine | XML_FILE_UTF8);
    EXPECT_EQ(l.flags, mine);
    l = LoadBytes("", mine | XML_FILE_UTF8 | 0x20);
    EXPECT_EQ(l.flags, mine);
}

// On a missing file the loader returns false, empties text, puts the one-line system message in
// result and leaves flags as they were.
TEST(Decoding, MissingFile) {
    qxtest::TempDir dir;
    CString text = L"old";
    CString result = L"old";
    uint32_t flags = 0x1234;
    EXPECT_FALSE(CXmlDoc::LoadFileText(dir.file(L"no such file.xml").c_str(), text, &result, &flags));
    EXPECT_EQ(W(text), L"");
    EXPECT_EQ(W(result), SystemMessage(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(result.IsEmpty());
    EXPECT_EQ(flags, 0x1234u);
    // A missing folder gives the path-not-found message instead of file-not-found.
    EXPECT_FALSE(CXmlDoc::LoadFileText(dir.file(L"no such folder\\x.xml").c_str(), text, &result, &flags));
    EXPECT_EQ(W(result), SystemMessage(ERROR_PATH_NOT_FOUND));
}

// result and flags may be left out. A null path returns false and still empties text.
TEST(Decoding, OptionalOutputs) {
    qxtest::TempDir dir;
    std::wstring path = dir.write(L"a.xml", std::string("<a/>"));
    CString text;
    EXPECT_TRUE(CXmlDoc::LoadFileText(path.c_str(), text));
    EXPECT_EQ(W(text), L"<a/>");
    EXPECT_FALSE(CXmlDoc::LoadFileText(nullptr, text));
    EXPECT_TRUE(text.IsEmpty());
}

// The path holds non-ASCII characters, so the file must be opened through the wide-character path.
TEST(Decoding, UnicodePath) {
    qxtest::TempDir dir;
    std::wstring path = dir.write(L"\x4E2D\x6587 \x00E9.xml", std::string("<a/>"));
    CString text;
    EXPECT_TRUE(CXmlDoc::LoadFileText(path.c_str(), text));
    EXPECT_EQ(W(text), L"<a/>");
}

// Code pages of the table that this system cannot convert (Wine lacks many
// EBCDIC and ISO-2022 pages).
std::vector<std::pair<std::wstring, UINT>> UnconvertiblePages() {
    // Known names and their code pages. A page is kept when converting the single byte "A" returns
    // 0, which means this system cannot convert it.
    const std::pair<const wchar_t*, UINT> candidates[] = {
        {L"x-ebcdic-germany", 20273}, {L"x-ebcdic-koreanextended", 20833}, {L"x-ebcdic-thai", 20838},
        {L"x-ebcdic-japaneseandkana", 50930}, {L"x-ebcdic-simplifiedchinese", 50935}, {L"iso-2022-jp", 50220},
        {L"csiso2022kr", 50225}, {L"x-iscii-de", 57002}, {L"x-europa", 29001}, {L"x-chinese-cns", 20000}};
    std::vector<std::pair<std::wstring, UINT>> out;
    for (const auto& c : candidates)
        if (MultiByteToWideChar(c.second, 0, "A", 1, nullptr, 0) == 0) out.emplace_back(c.first, c.second);
    return out;
}

// For each declared page that cannot be converted here, the loader must use ANSI and add a note
// naming the page number.
TEST(Decoding, UnconvertibleDeclaredPageFallsBackToAnsi) {
    auto pages = UnconvertiblePages();
    if (pages.empty()) GTEST_SKIP() << "every candidate page converts here";
    for (const auto& page : pages) {
        // Copies each wchar_t into a char, which keeps the name intact because every candidate
        // name is ASCII.
        std::string name(page.first.begin(), page.first.end());
        std::string b = "<?xml encoding='" + name + "'?><a>\xE9</a>";
        Loaded l = LoadBytes(b);
        SCOPED_TRACE(name);
        EXPECT_TRUE(l.ok);
        std::wstring t = Convert(CP_ACP, b);
        EXPECT_EQ(l.text, t);
        EXPECT_EQ(l.result, page.first + L" length " + std::to_wstring(b.size()) + L" (code page " +
                                std::to_wstring(page.second) + L" not available, used ANSI) to " +
                                std::to_wstring(t.size()) + L" wide chars ");
    }
}

TEST(Decoding, UnconvertiblePagesExistUnderWine) {
    // Wine is where this matters: make sure the fallback above really ran.
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    // Wine is detected by the wine_get_version export in ntdll. On other systems the test is
    // skipped.
    if (!ntdll || !GetProcAddress(ntdll, "wine_get_version")) GTEST_SKIP() << "not Wine";
    EXPECT_FALSE(UnconvertiblePages().empty());
}

// ---- Declared encoding and UTF-8 test ----------------------------------------

struct DeclCase {
    // Input text and the name FindDeclaredEncoding must return, or empty for none.
    const wchar_t* text;
    const wchar_t* name;
};

class Declared : public ::testing::TestWithParam<DeclCase> {};

// The input text is printed on failure, so a failing row can be found.
TEST_P(Declared, Finds) {
    EXPECT_EQ(W(FindDeclaredEncoding(CString(GetParam().text))), GetParam().name)
        << qxtest::Narrow(GetParam().text);
}

// Rows show the rules: only whitespace and comments may come before the declaration, and quotes
// can be single or double. "xml" and "encoding" match in any case, and the value is returned as
// written. A first declaration without an encoding ends the search. An HTML meta tag counts only
// with http-equiv Content-Type, a content attribute holding "charset=", and no closing head or
// body tag before it.
INSTANTIATE_TEST_SUITE_P(Table, Declared, ::testing::Values(
    DeclCase{L"<?xml version='1.0' encoding='gbk'?><a/>", L"gbk"},
    DeclCase{L"\r\n <!-- c --><?XML ENCODING=\"Big5\"?>", L"Big5"},
    DeclCase{L"<?xml version='1.0'?><?xml encoding='gbk'?>", L""},
    DeclCase{L"<?xml encoding='a&amp;b'?>", L"a&amp;b"},
    DeclCase{L"<?xml-stylesheet href='x'?><?xml encoding='gbk'?>", L""},
    DeclCase{L"<a/><?xml encoding='gbk'?>", L""},
    DeclCase{L"<html><head><meta http-equiv='Content-Type' content='text/html; charset=euc-kr'>", L"euc-kr"},
    DeclCase{L"<html><meta http-equiv='refresh' content='charset=x'><meta http-equiv='Content-Type' content='charset=big5'>", L"big5"},
    DeclCase{L"<html><head><meta http-equiv='Content-Type'></head>", L""},
    DeclCase{L"<html><head><meta http-equiv='Content-Type' content='text/html'>", L""},
    DeclCase{L"<html><head><meta http-equiv='Content-Type' content='charset'>", L""},
    DeclCase{L"<html></head><meta http-equiv='Content-Type' content='charset=big5'>", L""},
    DeclCase{L"<body><meta http-equiv='Content-Type' content='charset=big5'>", L""},
    DeclCase{L"<?xml encoding='gbk'", L""},
    DeclCase{L"< a><?xml encoding='gbk'?>", L""},
    DeclCase{L"", L""}));

struct Utf8Case {
    std::string bytes;
    bool utf8;
};

// Rows show the test checks lead bits and continuation counts: truncated sequences, a lead byte
// followed by a non-continuation byte, and a five-byte lead all fail. Empty input passes.
TEST(Decoding, Utf8Test) {
    const Utf8Case cases[] = {
        {"", true},
        {"plain ascii", true},
        {"\xC3\xA9", true},
        {"\xE4\xB8\xAD", true},
        {"\xF0\x9F\x98\x80", true},
        {"\xC3", false},
        {"\xE4\xB8", false},
        {"\xC3\x41", false},
        {"\xF8\x80\x80\x80\x80", false},
        {"\xE9t\xE9", false},
        {"\x80\x80", true},  // the test looks at lead bits and continuation bytes only
    };
    for (const Utf8Case& c : cases)
        EXPECT_EQ(IsUtf8Text(c.bytes.data(), c.bytes.size()), c.utf8) << c.bytes;
}

// ---- Code pages ----------------------------------------------------------------

struct EncodingRow {
    const wchar_t* name;
    int32_t codePage;
};

// Each row pairs an encoding name with the code page CodePageFromEncoding must return.
const EncodingRow kEncodingRows[] = {
#include "encoding_names.inc"
};

// The table has 254 unique names over 116 code pages. Each name must also match when its ASCII a
// to z letters are raised to capitals by subtracting 32.
TEST(CodePage, EveryNameOfTheTable) {
    ASSERT_EQ(sizeof(kEncodingRows) / sizeof(kEncodingRows[0]), 254u);
    std::set<int32_t> pages;
    std::set<std::wstring> names;
    for (const EncodingRow& row : kEncodingRows) {
        EXPECT_EQ(CXmlDoc::CodePageFromEncoding(row.name), row.codePage) << qxtest::Narrow(row.name);
        std::wstring upper = row.name;
        for (auto& ch : upper)
            if (ch >= L'a' && ch <= L'z') ch = static_cast<wchar_t>(ch - 32);
        EXPECT_EQ(CXmlDoc::CodePageFromEncoding(upper.c_str()), row.codePage) << qxtest::Narrow(upper);
        pages.insert(row.codePage);
        names.insert(row.name);
    }
    EXPECT_EQ(pages.size(), 116u);
    EXPECT_EQ(names.size(), 254u);
}

// Rows show: a null or empty name gives 0, while an unknown name gives -1. Any name that starts
// with "UTF-32" in capitals gives 65005 whatever follows, but lowercase or mixed-case "utf-32"
// does not. Spaces are not trimmed, and names of 99 or 100 characters are rejected.
TEST(CodePage, EdgeNames) {
    const std::wstring long99 = std::wstring(L"x") + std::wstring(98, L'y');
    const std::wstring long100 = std::wstring(100, L'a');
    const std::wstring utf32Long = L"UTF-32" + std::wstring(200, L'z');
    const struct {
        const wchar_t* name;
        int32_t cp;
    } cases[] = {
        {nullptr, 0}, {L"", 0},
        {L"UTF-32", 65005}, {L"UTF-32LE", 65005}, {L"UTF-32BE", 65005}, {utf32Long.c_str(), 65005},
        {L"utf-32", -1}, {L"Utf-32", -1}, {L"UTF-3", -1},
        {L"GB2312", 936}, {L"Gb2312", 936}, {L"gb2312 ", -1}, {L" gb2312", -1},
        {L"iso-ir-6", 1252}, {L"iso-ir-6us", 20127}, {L"cp500", 775}, {L"csiso", 28593}, {L"us", 1252},
        {L"UTF-8", 65001}, {L"utf-16", 1200}, {L"UNICODEFFFE", 1201},
        {L"\x0130so-8859-1", -1},  // only A to Z are lowered
        {long99.c_str(), -1}, {long100.c_str(), -1}, {L"nonsense", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CXmlDoc::CodePageFromEncoding(c.name), c.cp) << (c.name ? qxtest::Narrow(c.name) : "(null)");
}

// GetSystemErrorText formats the current last error as one line with no CR or LF. A code with no
// system message gives an empty string.
TEST(SystemError, OneLineMessage) {
    SetLastError(ERROR_ACCESS_DENIED);
    EXPECT_EQ(W(GetSystemErrorText()), SystemMessage(ERROR_ACCESS_DENIED));
    SetLastError(ERROR_FILE_NOT_FOUND);
    CString t = GetSystemErrorText();
    EXPECT_FALSE(t.IsEmpty());
    EXPECT_EQ(t.Find(L'\r'), -1);
    EXPECT_EQ(t.Find(L'\n'), -1);
    SetLastError(0x2000FFFF);  // no such message
    EXPECT_EQ(W(GetSystemErrorText()), L"");
}

}  // namespace
