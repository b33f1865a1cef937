// The node reader, the word cursor, the attribute search and the reference
// decoder.
#include <xml/XmlDoc.h>
#include <xml/XmlNode.h>

#include <qxtest/qxtest.h>

#include <cwchar>
#include <set>
#include <string>

namespace {

// Copies exactly GetLength() units, so embedded NUL units survive the comparison.
std::wstring W(const CString& s) { return std::wstring(s.GetString(), s.GetLength()); }
// Narrowing for failure messages that also accepts a null pointer.
std::string N(const wchar_t* s) { return s ? qxtest::Narrow(s) : std::string("(null)"); }

const wchar_t* TypeName(int t) {
    switch (t) {
    case XML_NODE_END_TAG: return L"END_TAG";
    case XML_NODE_ELEMENT: return L"ELEMENT";
    case XML_NODE_TEXT: return L"TEXT";
    case XML_NODE_WHITESPACE: return L"WS";
    case XML_NODE_CDATA: return L"CDATA";
    case XML_NODE_PI: return L"PI";
    case XML_NODE_COMMENT: return L"COMMENT";
    case XML_NODE_DOCTYPE: return L"DOCTYPE";
    case XML_NODE_ERROR: return L"ERROR";
    case XML_NODE_END: return L"END";
    }
    return L"?";
}

// The node sequence of a text, one entry per node:
//   TYPE start+length [/] [text]   (for end tags the text is the token's word)
std::wstring Nodes(const std::wstring& text) {
    XmlToken token(text.data(), static_cast<int>(text.size()));
    XmlNodeInfo node;
    std::wstring out;
    // The guard turns a reader that never reaches END into a reported failure; every table text
    // needs far fewer than 100 nodes.
    for (int guard = 0; guard < 100; ++guard) {
        int type = ReadNextNode(token, node);
        EXPECT_EQ(type, node.nType);
        if (type == XML_NODE_END) {
            // END carries no length and leaves the cursor at the text's end.
            EXPECT_EQ(node.nLength, 0);
            EXPECT_EQ(token.m_nNext, static_cast<int>(text.size()));
            return out;
        }
        // Every other node is non-empty and ends where the cursor stands.
        EXPECT_EQ(token.m_nNext, node.nStart + node.nLength);
        EXPECT_GT(node.nLength, 0);
        if (!out.empty()) out += L" | ";
        out += TypeName(type);
        out += L" " + std::to_wstring(node.nStart) + L"+" + std::to_wstring(node.nLength);
        if (node.nFlags & XML_NODE_FLAG_EMPTY) out += L" /";
        // End tags report their name through the token's word; for the other kinds strText holds
        // the element name, the PI target or the error message, and the table shows it empty for
        // the rest.
        std::wstring t = type == XML_NODE_END_TAG ? W(token.WordText()) : W(node.strText);
        if (!t.empty()) out += L" " + t;
    }
    ADD_FAILURE() << "the reader does not advance";
    return out;
}

struct NodeCase {
    const wchar_t* text;
    const wchar_t* nodes;
};

class NodeReader : public ::testing::TestWithParam<NodeCase> {};

TEST_P(NodeReader, Sequence) {
    EXPECT_EQ(Nodes(GetParam().text), GetParam().nodes) << "text: " << N(GetParam().text);
}

// Each expected string is what Nodes prints. For example "a > b<x/>" gives TEXT 0+3 for "a >",
// since text also ends right after ">", then TEXT 3+2 for " b", ended by "<", then the empty
// element x at 5 with length 4.
INSTANTIATE_TEST_SUITE_P(Table, NodeReader, ::testing::Values(
    // End of text.
    NodeCase{L"", L""},
    // Character data: white space, text ended by "<" or right after ">".
    NodeCase{L" \t\r\n<a/>", L"WS 0+4 | ELEMENT 4+4 / a"},
    NodeCase{L"a > b<x/>", L"TEXT 0+3 | TEXT 3+2 | ELEMENT 5+4 / x"},
    NodeCase{L">>a", L"TEXT 0+2 | TEXT 2+1"},
    NodeCase{L"  x", L"TEXT 0+3"},
    // Start tags: name characters, the name's end, the empty-element mark.
    NodeCase{L"<A><_x><:y><{z><\x00E9t\x00E9>", L"ELEMENT 0+3 A | ELEMENT 3+4 _x | ELEMENT 7+4 :y | ELEMENT 11+4 {z | ELEMENT 15+5 \x00E9t\x00E9"},
    NodeCase{L"<a\tb='1'>", L"ELEMENT 0+9 a"},
    NodeCase{L"<a/>", L"ELEMENT 0+4 / a"},
    NodeCase{L"<a />", L"ELEMENT 0+5 / a"},
    NodeCase{L"<a b='1'/>", L"ELEMENT 0+10 / a"},
    NodeCase{L"<a b=c'/>", L"ELEMENT 0+9 / a"},
    NodeCase{L"<a b=c/>", L"ELEMENT 0+8 a"},
    NodeCase{L"<a b/>", L"ELEMENT 0+6 a"},
    NodeCase{L"<a / >", L"ELEMENT 0+6 a"},
    NodeCase{L"<a b= />", L"ELEMENT 0+8 / a"},
    NodeCase{L"<a b=/>", L"ELEMENT 0+7 a"},
    // Quotes open only right after "=", and close with the same mark.
    NodeCase{L"<a b='x>y'/>", L"ELEMENT 0+12 / a"},
    NodeCase{L"<a b = \"x>'\" c='y\">'>", L"ELEMENT 0+21 a"},
    NodeCase{L"<a b=='x>'>", L"ELEMENT 0+9 a | TEXT 9+2"},
    NodeCase{L"<a 'x>'>", L"ELEMENT 0+6 a | TEXT 6+2"},
    NodeCase{L"<a b=c'd>", L"ELEMENT 0+9 a"},
    // End tags: the name is the token's word; they end at their first ">".
    NodeCase{L"</a >", L"END_TAG 0+5 a"},
    NodeCase{L"</a <b>", L"END_TAG 0+7 a"},
    NodeCase{L"</a/>", L"END_TAG 0+5 a"},
    // Processing instructions end at "?>", not at the first ">".
    NodeCase{L"<?xml version='1.0'?>", L"PI 0+21 xml"},
    NodeCase{L"<?x > ?>", L"PI 0+8 x"},
    NodeCase{L"<?x?>?>", L"PI 0+5 x? | TEXT 5+2"},
    // Comments.
    NodeCase{L"<!-- a > -- b -->", L"COMMENT 0+17"},
    NodeCase{L"<!---->", L"COMMENT 0+7"},
    NodeCase{L"<!-x>", L"ERROR 0+5 Incorrect comment tag at offset 0"},
    // CDATA sections.
    NodeCase{L"<![CDATA[<b>]]>", L"CDATA 0+15"},
    NodeCase{L"<![CDATA[x]>]]>", L"CDATA 0+15"},
    NodeCase{L"<![cdata[x]]>", L"ERROR 0+13 Incorrect tag at offset 0"},
    // Document-type declarations and the stray declarations.
    NodeCase{L"<!DOCTYPE r [<!ENTITY e '>'><!-- > --><?p > ?>]><r/>", L"DOCTYPE 0+48 | ELEMENT 48+4 / r"},
    NodeCase{L"<!DOCTYPE r 'x>y'>", L"DOCTYPE 0+15 | TEXT 15+3"},
    NodeCase{L"<!DOCTYPE r [<!DOCTYPE x>]>", L"ERROR 0+27 Incorrect ! tag at offset 0"},
    NodeCase{L"<!DOCTYPE r [<![CDATA[x]]>]>", L"ERROR 0+28 Incorrect ! tag at offset 0"},
    NodeCase{L"<!doctype html>", L"ERROR 0+15 Incorrect ! tag at offset 0"},
    NodeCase{L"<!ELEMENT x \"a>b\" 'c>'>", L"DOCTYPE 0+23"},
    NodeCase{L"<!ATTLIST x>", L"DOCTYPE 0+12"},
    NodeCase{L"<!NOTATION x>", L"DOCTYPE 0+13"},
    NodeCase{L"<!x>", L"ERROR 0+4 Incorrect ! tag at offset 0"},
    // Other characters after "<"; malformed markup also ends before a "<".
    NodeCase{L"< a>", L"ERROR 0+4 Incorrect tag name character at offset 0"},
    NodeCase{L"ab<1 c='>'>", L"TEXT 0+2 | ERROR 2+9 Incorrect tag name character at offset 2"},
    NodeCase{L"<1 <a/>", L"ERROR 0+3 Incorrect tag name character at offset 0 | ELEMENT 3+4 / a"},
    NodeCase{L"<>", L"ERROR 0+2 Incorrect tag name character at offset 0"},
    // The text ends inside markup.
    NodeCase{L"<!-- x", L"ERROR 0+6 Comment at offset 0 unterminated"},
    NodeCase{L"x<a b='>", L"TEXT 0+1 | ERROR 1+7 Element tag at offset 1 unterminated"},
    NodeCase{L"<a", L"ERROR 0+2 Element tag at offset 0 unterminated"},
    NodeCase{L"</a", L"ERROR 0+3 Element end tag at offset 0 unterminated"},
    NodeCase{L"<?pi >", L"ERROR 0+6 Processing instruction at offset 0 unterminated"},
    NodeCase{L"<?>", L"ERROR 0+3 Processing instruction at offset 0 unterminated"},
    NodeCase{L"<![CDATA[x]]", L"ERROR 0+12 CDATA Section at offset 0 unterminated"},
    NodeCase{L"<!DOCTYPE x [<!-- ]>", L"ERROR 0+20 Doctype at offset 0 unterminated"},
    NodeCase{L"<!ENTITY x '>", L"ERROR 0+13 Doctype at offset 0 unterminated"},
    NodeCase{L"x<", L"TEXT 0+1 | ERROR 1+1 tag at offset 1 unterminated"},
    NodeCase{L"<!", L"ERROR 0+2 tag at offset 0 unterminated"},
    NodeCase{L"<!-", L"ERROR 0+3 tag at offset 0 unterminated"},
    NodeCase{L"<![", L"ERROR 0+3 tag at offset 0 unterminated"}));

TEST(NodeReader, StopsAtTheGivenLength) {
    // The units after the length are never looked at.
    const wchar_t text[] = L"<a b='x'>tail";
    // With length 7 the reader sees only "<a b='x": the ">" at index 8 is out of reach, so the tag
    // is unterminated and the error spans all 7 units.
    XmlToken token(text, 7);
    XmlNodeInfo node;
    EXPECT_EQ(ReadNextNode(token, node), XML_NODE_ERROR);
    EXPECT_EQ(W(node.strText), L"Element tag at offset 0 unterminated");
    EXPECT_EQ(node.nLength, 7);
    EXPECT_EQ(ReadNextNode(token, node), XML_NODE_END);
}

TEST(NodeReader, NulIsAnOrdinaryUnit) {
    // The explicit length keeps the NUL; the text node 3+3 covers x, NUL and y.
    std::wstring text(L"<a>x\0y</a>", 10);
    EXPECT_EQ(Nodes(text), std::wstring(L"ELEMENT 0+3 a | TEXT 3+3 | END_TAG 6+4 a"));
}

// ---- Word cursor -----------------------------------------------------------

TEST(Token, NextWordSplitsAtItsStopCharacters) {
    // Blanks are skipped; each stop character becomes a one-unit word of its own and splits the
    // letters around it.
    std::wstring text = L"  alpha=beta/gamma?x!y\"z'w;v\\u<t>  ";
    XmlToken token(text.data(), static_cast<int>(text.size()));
    std::wstring words;
    while (token.NextWord()) words += W(token.WordText()) + L"|";
    EXPECT_EQ(words, L"alpha|=|beta|/|gamma|?|x|!|y|\"|z|'|w|;|v|\\|u|<|t|>|");
    EXPECT_EQ(token.m_nNext, static_cast<int>(text.size()));
    // Past the last word the word is empty, shown by an end below the start.
    EXPECT_LT(token.m_nEnd, token.m_nStart);
    EXPECT_EQ(W(token.WordText()), L"");
}

struct MatchCase {
    const wchar_t* word;
    const wchar_t* name;
    uint32_t flags;
    bool match;
};

class TokenMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(TokenMatch, Name) {
    const MatchCase& c = GetParam();
    // Start 0 with the case's flags; NextWord loads the first word before the match.
    XmlToken token(c.word, static_cast<int>(wcslen(c.word)), 0, c.flags);
    token.NextWord();
    EXPECT_EQ(token.MatchName(c.name), c.match) << N(c.word) << " / " << N(c.name);
}

// A name matches when its text up to a blank, "=", "/", "[" or "]" equals the word; a longer or
// shorter name fails, and an empty or null name never matches. XML_TOKEN_NOCASE folds B to b but,
// per the accented row, not the accented capital to its small letter.
INSTANTIATE_TEST_SUITE_P(Table, TokenMatch, ::testing::Values(
    MatchCase{L"button", L"button", 0, true},
    MatchCase{L"button", L"button x", 0, true},
    MatchCase{L"button", L"button=1", 0, true},
    MatchCase{L"button", L"button/x", 0, true},
    MatchCase{L"button", L"button[2]", 0, true},
    MatchCase{L"button", L"button]", 0, true},
    MatchCase{L"button", L"buttons", 0, false},
    MatchCase{L"button", L"butto", 0, false},
    MatchCase{L"button", L"Button", 0, false},
    MatchCase{L"button", L"Button", XML_TOKEN_NOCASE, true},
    MatchCase{L"\x00C9t", L"\x00E9t", XML_TOKEN_NOCASE, false},
    MatchCase{L"button", L"", 0, false},
    MatchCase{L"button", nullptr, 0, false}));

// ---- Attribute search ------------------------------------------------------

struct AttrCase {
    const wchar_t* tag;
    const wchar_t* name;
    bool found;
    // The expected value; empty for rows that expect no match.
    const wchar_t* word;
};

class Attribute : public ::testing::TestWithParam<AttrCase> {};

TEST_P(Attribute, Search) {
    const AttrCase& c = GetParam();
    std::wstring tag = c.tag;
    // The search starts after "<", or after "<?" when the tag is a processing instruction.
    int start = tag[1] == L'?' ? 2 : 1;
    XmlToken token(tag.data(), static_cast<int>(tag.size()), start);
    EXPECT_EQ(token.FindAttribute(c.name), c.found) << N(c.tag);
    if (c.found) {
        EXPECT_EQ(W(token.WordText()), c.word) << N(c.tag);
    }
}

// Names compare whole, so bb is not b, and quoted values are skipped when looking for names. An
// unquoted value runs up to a blank or ">" and may hold "/" or "?"; a name without "=" yields
// itself; an unclosed quote runs to the text's end. The search stops at a "/" where a name would
// stand or at the tag's end, so later markup is never searched.
INSTANTIATE_TEST_SUITE_P(Table, Attribute, ::testing::Values(
    AttrCase{L"<a b='1' c=\"2\">", L"c", true, L"2"},
    AttrCase{L"<a b='1' c=\"2\">", L"b", true, L"1"},
    AttrCase{L"<a b='1' c=\"2\">", L"d", false, L""},
    AttrCase{L"<a b = \"x y\" >", L"b", true, L"x y"},
    AttrCase{L"<a bb='1' b='2'>", L"b", true, L"2"},
    AttrCase{L"<a x='b' b='3'>", L"b", true, L"3"},
    AttrCase{L"<a b='1'>", L"a", false, L""},
    AttrCase{L"<a b=c/>", L"b", true, L"c/"},
    AttrCase{L"<a b=x?y>", L"b", true, L"x?y"},
    AttrCase{L"<a b=/x>", L"b", true, L"/x"},
    AttrCase{L"<option selected>", L"selected", true, L"selected"},
    AttrCase{L"<a b c='1'>", L"b", true, L"b"},
    AttrCase{L"<a b 'q'>", L"b", true, L"b"},
    AttrCase{L"<a b=''>", L"b", true, L""},
    AttrCase{L"<a b=>", L"b", true, L""},
    AttrCase{L"<a b=\"1\"c=2>", L"c", true, L"2"},
    AttrCase{L"<a b='1'>", L"b x", true, L"1"},
    AttrCase{L"<a/ b='1'>", L"b", false, L""},
    AttrCase{L"<a> b='1'", L"b", false, L""},
    AttrCase{L"<a b='unclosed", L"b", true, L"unclosed"},
    AttrCase{L"<a b=", L"b", true, L""},
    AttrCase{L"<?xml version=\"1.0\" encoding='gbk'?>", L"encoding", true, L"gbk"},
    AttrCase{L"<?xml version=\"1.0\"?><a encoding='x'>", L"encoding", false, L""}));

// The blank run before each name is recorded: in this tag the blanks before b sit at 2 and 3,
// giving start 2 and length 2, and those before c at 9 to 11, giving start 9 and length 3.
TEST(Attribute, RemembersQuotingAndTheSpaceBeforeTheName) {
    std::wstring tag = L"<a  b='1'   c=2>";
    XmlToken quoted(tag.data(), static_cast<int>(tag.size()), 1);
    ASSERT_TRUE(quoted.FindAttribute(L"b"));
    // XML_TOKEN_QUOTED is set for a quoted value and clear for a bare one.
    EXPECT_TRUE(quoted.m_nFlags & XML_TOKEN_QUOTED);
    EXPECT_EQ(quoted.m_nSpaceStart, 2);
    EXPECT_EQ(quoted.m_nSpaceLength, 2);
    XmlToken plain(tag.data(), static_cast<int>(tag.size()), 1);
    ASSERT_TRUE(plain.FindAttribute(L"c"));
    EXPECT_FALSE(plain.m_nFlags & XML_TOKEN_QUOTED);
    EXPECT_EQ(plain.m_nSpaceStart, 9);
    EXPECT_EQ(plain.m_nSpaceLength, 3);
}

// ---- References ------------------------------------------------------------

struct RefCase {
    const wchar_t* in;
    const wchar_t* out;
};

class References : public ::testing::TestWithParam<RefCase> {};

TEST_P(References, Decode) {
    std::wstring in = GetParam().in;
    CString out = CXmlDoc::DecodeReferences(in.data(), static_cast<int>(in.size()));
    EXPECT_EQ(W(out), GetParam().out) << N(GetParam().in);
    // Output never outgrows input, because no reference decodes to more units than it is written
    // with.
    EXPECT_LE(out.GetLength(), static_cast<int>(in.size()));
}

// Named references decode in several letter cases, as the rows show. Numbers may be decimal or hex
// with leading zeros, and code points above FFFF become a surrogate pair: "&#x1F600;" gives D83D
// DE00. Non-digits before ";" are dropped, so "&#65abc;" gives A. Zero, unknown names, a missing
// ";", empty or bad digits and numbers past the Unicode range stay as written.
INSTANTIATE_TEST_SUITE_P(Table, References, ::testing::Values(
    RefCase{L"&amp;&lt;&gt;&quot;&apos;", L"&<>\"'"},
    RefCase{L"&#65;&#x41;&#X41;", L"AAA"},
    RefCase{L"&#x1F600;", L"\xD83D\xDE00"},
    RefCase{L"&#1114111;", L"\xDBFF\xDFFF"},
    RefCase{L"&#65abc;", L"A"},
    RefCase{L"&#00000065;", L"A"},
    RefCase{L"&AMP;&Lt;&NBSP;", L"&<\x00A0"},
    RefCase{L"&Agrave;&agrave;&Dagger;&dagger;&lArr;&larr;", L"\x00C0\x00E0\x2021\x2020\x21D0\x2190"},
    RefCase{L"&#0;", L"&#0;"},
    RefCase{L"&;", L"&;"},
    RefCase{L"&nosuch;", L"&nosuch;"},
    RefCase{L"&ampx", L"&ampx"},
    RefCase{L"&amp", L"&amp"},
    RefCase{L"&#;&#x;&#-5;&#xg;", L"&#;&#x;&#-5;&#xg;"},
    RefCase{L"&thetasym2;", L"&thetasym2;"},
    RefCase{L"&#123456789;", L"&#123456789;"},
    RefCase{L"&\x00E9;", L"&\x00E9;"},
    RefCase{L"&&amp;", L"&&"},
    RefCase{L"a&b&amp;c", L"a&b&c"},
    // Beyond Unicode or naming a surrogate: left as written.
    RefCase{L"&#x110000;", L"&#x110000;"},
    RefCase{L"&#xD800;&#xdfff;", L"&#xD800;&#xdfff;"},
    RefCase{L"&#55296;", L"&#55296;"}));

TEST(References, OnlyTheGivenLengthIsRead) {
    const wchar_t text[] = L"x &amp; y";
    // Only length units are read: at 6 the reference lacks its ";" and stays as written, and a
    // null pointer gives empty text whatever the length.
    EXPECT_EQ(W(CXmlDoc::DecodeReferences(text, 6)), L"x &amp");
    EXPECT_EQ(W(CXmlDoc::DecodeReferences(text, 0)), L"");
    EXPECT_EQ(W(CXmlDoc::DecodeReferences(nullptr, 5)), L"");
}

struct EntityRow {
    const wchar_t* name;
    unsigned value;
};

// Each row is an entity name and the unit it must decode to.
const EntityRow kHtmlEntities[] = {
#include "html_entities.inc"
};

TEST(References, EveryEntityOfTheTable) {
    // Fails if the included table gains or loses rows.
    ASSERT_EQ(sizeof(kHtmlEntities) / sizeof(kHtmlEntities[0]), 253u);
    std::set<std::wstring> lowered;
    for (const EntityRow& e : kHtmlEntities) {
        std::wstring ref = std::wstring(L"&") + e.name + L";";
        CString out = CXmlDoc::DecodeReferences(ref.data(), static_cast<int>(ref.size()));
        // Each entity decodes to exactly one unit, equal to its row's value.
        ASSERT_EQ(out.GetLength(), 1) << N(e.name);
        EXPECT_EQ(static_cast<unsigned>(out[0]), e.value) << N(e.name);
        std::wstring low = e.name;
        // Lowering each name collapses pairs such as Agrave and agrave into one set entry.
        for (auto& ch : low) ch = static_cast<wchar_t>(towlower(ch));
        lowered.insert(low);
    }
    // 64 names exist in two letter cases.
    EXPECT_EQ(253u - lowered.size(), 64u);
}

}  // namespace
