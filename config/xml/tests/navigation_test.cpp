// Walking a parsed document: positions, data and attributes.
#include <xml/XmlDoc.h>

#include <qxtest/qxtest.h>

#include <string>

namespace {

std::wstring W(const CString& s) { return std::wstring(s.GetString(), s.GetLength()); }

// Assigns the text, clears the result and parses; the parse result is ignored so that tests can
// also walk the repaired trees of malformed text.
void Parse(CXmlDoc& doc, const wchar_t* text) {
    doc.Text() = text;
    doc.ResultText().Empty();
    doc.ParseDocument();
}

std::wstring Name(const CXmlDoc& doc, int32_t pos) { return W(doc.GetElementName(pos)); }

TEST(Navigation, FreshDocumentIsEmpty) {
    CXmlDoc doc;
    // A fresh document reports Empty document, has room for 8 records and holds only record 0,
    // which stands for the document.
    EXPECT_EQ(W(doc.ResultText()), L"Empty document");
    EXPECT_EQ(doc.GetAllocatedRecords(), 8);
    EXPECT_EQ(doc.GetRecordCount(), 1);
    EXPECT_EQ(doc.Flags(), 0u);
    EXPECT_FALSE(doc.FindElement());
    EXPECT_FALSE(doc.FindChildElement(L"x"));
    EXPECT_EQ(W(doc.GetChildText()), L"");
    EXPECT_EQ(W(doc.GetDataAt(0)), L"");
}

TEST(Navigation, LanguagePattern) {
    CXmlDoc doc;
    Parse(doc, L"<r><config><tc_ok>OK</tc_ok></config></r>");
    doc.Rewind();
    // After Rewind nothing is current; the child search first makes the root, record 1, current
    // and then finds config, record 2.
    ASSERT_TRUE(doc.FindChildElement(L"config"));
    EXPECT_EQ(Name(doc, doc.GetCurrentPos()), L"r");
    EXPECT_EQ(Name(doc, doc.GetChildPos()), L"config");
    EXPECT_EQ(doc.GetParentPos(), 0);
    EXPECT_EQ(doc.GetNodeType(), XML_NODE_ELEMENT);
    // Going in shifts the levels: the current element becomes the parent, the child becomes
    // current, and no child is set.
    ASSERT_TRUE(doc.IntoElement());
    EXPECT_EQ(Name(doc, doc.GetParentPos()), L"r");
    EXPECT_EQ(Name(doc, doc.GetCurrentPos()), L"config");
    EXPECT_EQ(doc.GetChildPos(), 0);
    ASSERT_TRUE(doc.FindChildElement(L"tc_ok"));
    EXPECT_EQ(W(doc.GetChildText()), L"OK");
}

TEST(Navigation, RepeatedChildSearchVisitsEachAndStopsOnTheLast) {
    CXmlDoc doc;
    Parse(doc,
          L"<device_type name='M1' value='0x1234'>"
          L"<mouse_button button_num='3'>"
          L"<button pos='1'/><other/><button pos='2'/><button pos='3'/>"
          L"</mouse_button></device_type>");
    doc.Rewind();
    ASSERT_TRUE(doc.FindElement());
    ASSERT_TRUE(doc.FindChildElement(L"mouse_button"));
    EXPECT_EQ(W(doc.GetAttribute(L"button_num")), L"3");
    ASSERT_TRUE(doc.IntoElement());
    std::wstring seen;
    int32_t third = 0;
    // Each call continues after the previous child, so the three calls find pos 1, 2 and 3 and
    // skip the other element.
    for (int k = 0; k < 3; ++k) {
        ASSERT_TRUE(doc.FindChildElement(L"button")) << k;
        seen += W(doc.GetAttribute(L"pos"));
        third = doc.GetChildPos();
    }
    EXPECT_EQ(seen, L"123");
    // A miss leaves the child on the last match.
    EXPECT_FALSE(doc.FindChildElement(L"button"));
    EXPECT_EQ(doc.GetChildPos(), third);
    // Going out makes the parent current again, with the element just left as its child.
    ASSERT_TRUE(doc.OutOfElement());
    EXPECT_EQ(Name(doc, doc.GetCurrentPos()), L"device_type");
    EXPECT_EQ(Name(doc, doc.GetChildPos()), L"mouse_button");
    EXPECT_EQ(doc.GetParentPos(), 0);
    EXPECT_FALSE(doc.OutOfElement());  // already at the top level
    EXPECT_EQ(Name(doc, doc.GetCurrentPos()), L"device_type");
}

TEST(Navigation, AttributesOfTheChild) {
    CXmlDoc doc;
    Parse(doc, L"<root a='root-a'><device_type value=\"0x1234\" name='A &amp; B' flag/></root>");
    doc.Rewind();
    ASSERT_TRUE(doc.FindElement());
    // No child found yet: attributes read nothing, not the current element's.
    EXPECT_EQ(W(doc.GetAttribute(L"a")), L"");
    ASSERT_TRUE(doc.FindChildElement(L"device_type"));
    // Values come from the child found, with references decoded; a valueless attribute reads as
    // its own name, and a missing or null name reads empty.
    EXPECT_EQ(W(doc.GetAttribute(L"value")), L"0x1234");
    EXPECT_EQ(W(doc.GetAttribute(L"name")), L"A & B");
    EXPECT_EQ(W(doc.GetAttribute(L"flag")), L"flag");
    EXPECT_EQ(W(doc.GetAttribute(L"missing")), L"");
    EXPECT_EQ(W(doc.GetAttribute(L"a")), L"");
    EXPECT_EQ(W(doc.GetAttribute(nullptr)), L"");
    // GetAttributeAt reads the attributes of any record, here the root's.
    EXPECT_EQ(W(doc.GetAttributeAt(doc.GetCurrentPos(), L"a")), L"root-a");
    doc.Rewind();  // node type 0: attribute reads give nothing
    EXPECT_EQ(W(doc.GetAttributeAt(1, L"a")), L"");
}

struct DataCase {
    const wchar_t* text;
    const wchar_t* data;  // of the root's first child
};

class ChildData : public ::testing::TestWithParam<DataCase> {};

TEST_P(ChildData, Reads) {
    CXmlDoc doc;
    Parse(doc, GetParam().text);
    doc.Rewind();
    ASSERT_TRUE(doc.FindChildElement());
    EXPECT_EQ(W(doc.GetChildText()), GetParam().data);
}

// The child's text joins its text and CDATA pieces and skips comments and PIs; references decode
// outside CDATA only. Any element among the children makes the text empty, and white space alone
// is kept.
INSTANTIATE_TEST_SUITE_P(Table, ChildData, ::testing::Values(
    DataCase{L"<r><a>x &amp; y</a></r>", L"x & y"},
    DataCase{L"<r><a><![CDATA[<b>]]></a></r>", L"<b>"},
    DataCase{L"<r><a><![CDATA[&amp;]]>&amp;</a></r>", L"&amp;&"},
    DataCase{L"<r><a> <!--c--> x</a></r>", L" x"},
    DataCase{L"<r><a>one<?pi?>two<!--c-->three</a></r>", L"onetwothree"},
    DataCase{L"<r><a><b/></a></r>", L""},
    DataCase{L"<r><a>text<b/>more</a></r>", L""},
    DataCase{L"<r><a/></r>", L""},
    DataCase{L"<r><a></a></r>", L""},
    DataCase{L"<r><a>  </a></r>", L"  "},
    DataCase{L"<r><a>&#x1F600;</a></r>", L"\xD83D\xDE00"},
    DataCase{L"<r><a>a > b</a></r>", L"a > b"}));

// A fixture text and a script of calls, separated by "|":
//   R Rewind, F[:name] FindElement, C[:name] FindChildElement, I IntoElement,
//   O OutOfElement, T GetChildText, A:name GetAttribute.
// The trace holds, per call, the answer and then parent,current,child,node
// type; for T and A the text read in brackets.
struct NavCase {
    const wchar_t* text;
    const wchar_t* script;
    const wchar_t* trace;
};

std::wstring RunScript(CXmlDoc& doc, const std::wstring& script) {
    std::wstring trace;
    size_t from = 0;
    // The condition uses <= so the call after the last bar runs; an empty script or a trailing bar
    // gives an empty call, which fails as unknown.
    while (from <= script.size()) {
        size_t bar = script.find(L'|', from);
        if (bar == std::wstring::npos) bar = script.size();
        const std::wstring op = script.substr(from, bar - from);
        from = bar + 1;
        const wchar_t kind = op.empty() ? L'?' : op[0];
        // A name needs at least one unit after ":"; otherwise the call is unnamed and passes a
        // null name.
        const bool named = op.size() > 2 && op[1] == L':';
        const std::wstring name = named ? op.substr(2) : std::wstring();
        // arg points into name, which lives until the end of this iteration.
        const wchar_t* arg = named ? name.c_str() : nullptr;
        if (!trace.empty()) trace += L" | ";
        bool answer = true;
        switch (kind) {
        case L'R': doc.Rewind(); break;
        case L'F': answer = doc.FindElement(arg); break;
        case L'C': answer = doc.FindChildElement(arg); break;
        case L'I': answer = doc.IntoElement(); break;
        case L'O': answer = doc.OutOfElement(); break;
        // T and A append only the bracketed text: continue skips the answer and the positions.
        case L'T': trace += L"[" + W(doc.GetChildText()) + L"]"; continue;
        case L'A': trace += L"[" + W(doc.GetAttribute(arg)) + L"]"; continue;
        default: ADD_FAILURE() << "unknown call " << qxtest::Narrow(op); return trace;
        }
        trace += std::wstring(answer ? L"1 " : L"0 ") + std::to_wstring(doc.GetParentPos()) + L"," +
                 std::to_wstring(doc.GetCurrentPos()) + L"," + std::to_wstring(doc.GetChildPos()) + L"," +
                 std::to_wstring(doc.GetNodeType());
    }
    return trace;
}

class NavigationTable : public ::testing::TestWithParam<NavCase> {};

TEST_P(NavigationTable, Trace) {
    CXmlDoc doc;
    Parse(doc, GetParam().text);
    EXPECT_EQ(RunScript(doc, GetParam().script), GetParam().trace)
        << qxtest::Narrow(GetParam().text) << "\n" << qxtest::Narrow(GetParam().script);
}

INSTANTIATE_TEST_SUITE_P(Table, NavigationTable, ::testing::Values(
    // The language file's pattern.
    NavCase{L"<r><config><tc_ok>OK</tc_ok></config></r>", L"R|C:config|I|C:tc_ok|T",
            L"1 0,0,0,0 | 1 0,1,2,1 | 1 1,2,0,1 | 1 1,2,3,1 | [OK]"},
    // Repeated child searches visit each match; a miss keeps the last one.
    NavCase{L"<m><button/><x/><button/><button/></m>", L"F|C:button|C:button|C:button|C:button",
            L"1 0,1,0,1 | 1 0,1,2,1 | 1 0,1,4,1 | 1 0,1,5,1 | 0 0,1,5,1"},
    // A child search with no current element first makes the root current,
    // also when it then finds nothing.
    NavCase{L"<r><a/></r>", L"C:zz|C:a", L"0 0,1,0,1 | 1 0,1,2,1"},
    // Into an element with no child found yet, and back out.
    NavCase{L"<r><a/></r>", L"F|I|I|O|O", L"1 0,1,0,1 | 1 1,0,0,0 | 0 1,0,0,0 | 1 0,1,0,1 | 0 0,1,0,1"},
    // Inside an element without children, a child search runs among the
    // top-level elements.
    NavCase{L"<r><a/></r>", L"C:a|I|I|C:x|C:r",
            L"1 0,1,2,1 | 1 1,2,0,1 | 1 2,0,0,0 | 0 2,0,0,0 | 1 0,0,1,0"},
    // FindElement walks the siblings after the current element.
    NavCase{L"<r><a/><b/><a/></r>", L"F:r|C|I|F:a|F|O|C:a",
            L"1 0,1,0,1 | 1 0,1,2,1 | 1 1,2,0,1 | 1 1,4,0,1 | 0 1,4,0,1 | 1 0,1,4,1 | 0 0,1,4,1"},
    NavCase{L"<r/>", L"I|F:x|F|F|O", L"0 0,0,0,0 | 0 0,0,0,0 | 1 0,1,0,1 | 0 0,1,0,1 | 0 0,1,0,1"},
    // Names: exact case, a suffix after a blank is ignored.
    NavCase{L"<r><config/><button/></r>", L"C:Config|C:config|C:button x|C:button",
            L"0 0,1,0,1 | 1 0,1,2,1 | 1 0,1,3,1 | 0 0,1,3,1"},
    // Attributes and data are the child's, never the current element's.
    NavCase{L"<r a='1'>r text<b a='2'>b text</b></r>", L"F|A:a|T|C:b|A:a|T|A:none",
            L"1 0,1,0,1 | [] | [] | 1 0,1,2,1 | [2] | [b text] | []"},
    // A repaired tree: a is left unended, its child b follows it under r.
    NavCase{L"<r><a><b>t</b></r>", L"F|C|I|C|O|C|T",
            L"1 0,1,0,1 | 1 0,1,2,1 | 1 1,2,0,1 | 0 1,2,0,1 | 1 0,1,2,1 | 1 0,1,3,1 | [t]"},
    // Several top-level elements: each is reached in turn.
    NavCase{L"<a/><b><c/></b>", L"F|F|C:c|F", L"1 0,1,0,1 | 1 0,2,0,1 | 1 0,2,3,1 | 0 0,2,3,1"}));

TEST(Navigation, IntoElementWithoutChildAndBack) {
    CXmlDoc doc;
    Parse(doc, L"<r><a/></r>");
    doc.Rewind();
    ASSERT_TRUE(doc.FindElement());
    const int32_t r = doc.GetCurrentPos();
    ASSERT_TRUE(doc.IntoElement());
    EXPECT_EQ(doc.GetCurrentPos(), 0);
    EXPECT_EQ(doc.GetParentPos(), r);
    // Inside an element with no child found there is no current element and node type 0, so a
    // second IntoElement fails.
    EXPECT_EQ(doc.GetNodeType(), 0);
    EXPECT_FALSE(doc.IntoElement());
    // Going out restores r with no child set, since none had been found.
    ASSERT_TRUE(doc.OutOfElement());
    EXPECT_EQ(doc.GetCurrentPos(), r);
    EXPECT_EQ(doc.GetChildPos(), 0);
    EXPECT_EQ(doc.GetNodeType(), XML_NODE_ELEMENT);
}

TEST(Navigation, FindElementWalksSiblings) {
    CXmlDoc doc;
    Parse(doc, L"<r><a/><b/><a/></r>");
    doc.Rewind();
    ASSERT_TRUE(doc.FindElement(L"r"));
    ASSERT_TRUE(doc.FindChildElement(L"b"));
    ASSERT_TRUE(doc.IntoElement());  // b has no children: no current
    ASSERT_TRUE(doc.OutOfElement());
    // Going out made b the child again, so going in makes b current.
    ASSERT_TRUE(doc.IntoElement());
    EXPECT_EQ(Name(doc, doc.GetCurrentPos()), L"b");
    ASSERT_TRUE(doc.FindElement(L"a"));  // the a after b
    // Records are r 1, first a 2, b 3 and second a 4.
    EXPECT_EQ(doc.GetCurrentPos(), 4);
    // No sibling follows the last a: the search fails and the current element stays.
    EXPECT_FALSE(doc.FindElement());
    EXPECT_EQ(doc.GetCurrentPos(), 4);
}

TEST(Navigation, NamesCompareWithCaseAndIgnoreASuffix) {
    CXmlDoc doc;
    Parse(doc, L"<r><config/><button/></r>");
    doc.Rewind();
    EXPECT_FALSE(doc.FindChildElement(L"Config"));
    // The failed search still made the root current.
    EXPECT_EQ(Name(doc, doc.GetCurrentPos()), L"r");
    EXPECT_TRUE(doc.FindChildElement(L"config"));
    EXPECT_TRUE(doc.FindChildElement(L"button x"));
    // FindElementAt takes the parent record, the child to search after (0 for the first) and a
    // name, and returns the matching record or 0; buttons does not match button, and the suffix
    // [1] is ignored.
    EXPECT_EQ(doc.FindElementAt(1, 0, L"buttons"), 0);
    EXPECT_EQ(doc.FindElementAt(1, 0, L"button[1]"), 3);
    // After config, record 2, the next child is button, record 3; after button there is none.
    EXPECT_EQ(doc.FindElementAt(1, 2, nullptr), 3);
    EXPECT_EQ(doc.FindElementAt(1, 3, nullptr), 0);
}

TEST(Navigation, DocumentLevelData) {
    CXmlDoc doc;
    Parse(doc, L"just &lt;text&gt;");
    // Position 0 reads the document's own data, text outside any element, decoded; with a root
    // element it is empty.
    EXPECT_EQ(W(doc.GetDataAt(0)), L"just <text>");
    Parse(doc, L"<r>x</r>");
    EXPECT_EQ(W(doc.GetDataAt(0)), L"");
}

TEST(Navigation, PositionsOutsideTheIndexReadNothing) {
    CXmlDoc doc;
    Parse(doc, L"<r a='1'><b>t</b></r>");
    doc.Rewind();
    ASSERT_TRUE(doc.FindChildElement(L"b"));
    // The index holds records 0 to 2 (document, r, b), so 3 is the first position past it;
    // negative and huge positions also read nothing and find nothing.
    for (int32_t pos : {-1, 3, 4, 7, 1 << 20, 0x7FFFFFFF}) {
        EXPECT_EQ(W(doc.GetDataAt(pos)), L"") << pos;
        EXPECT_EQ(W(doc.GetAttributeAt(pos, L"a")), L"") << pos;
        EXPECT_EQ(doc.FindElementAt(pos, 0, nullptr), 0) << pos;
        EXPECT_EQ(doc.FindElementAt(0, pos, nullptr), 0) << pos;
    }
}

TEST(Navigation, TextChangedBehindTheIndexReadsNothing) {
    CXmlDoc doc;
    Parse(doc, L"<root><child>data</child></root>");
    doc.Rewind();
    ASSERT_TRUE(doc.FindChildElement(L"child"));
    // The text is replaced without parsing; reads through the old index give nothing, and a new
    // walk finds no element.
    doc.Text() = L"<r/>";
    EXPECT_EQ(W(doc.GetChildText()), L"");
    EXPECT_EQ(W(doc.GetAttribute(L"x")), L"");
    doc.Rewind();
    EXPECT_FALSE(doc.FindElement());
}

TEST(Navigation, FailedReloadLeavesAnEmptyDocument) {
    qxtest::TempDir dir;
    std::wstring good = dir.write(L"a.xml", std::string("<root><child>data</child></root>"));
    CXmlDoc doc;
    ASSERT_TRUE(doc.Load(good.c_str()));
    EXPECT_TRUE(doc.IsWellFormed());
    doc.Rewind();
    ASSERT_TRUE(doc.FindChildElement(L"child"));
    EXPECT_EQ(W(doc.GetChildText()), L"data");

    // A failed Load clears the text, the well-formed state and the positions along with the index.
    EXPECT_FALSE(doc.Load(dir.file(L"missing.xml").c_str()));
    EXPECT_EQ(doc.Text().GetLength(), 0);
    EXPECT_FALSE(doc.IsWellFormed());
    EXPECT_EQ(doc.GetCurrentPos(), 0);
    EXPECT_EQ(doc.GetChildPos(), 0);
    EXPECT_EQ(W(doc.GetChildText()), L"");
    EXPECT_FALSE(doc.FindElement());
    EXPECT_EQ(W(doc.GetDataAt(2)), L"");

    // Also when the caller runs the static load itself and does not parse.
    ASSERT_TRUE(doc.Load(good.c_str()));
    // The static load alone, without a parse, also leaves reads by position empty.
    EXPECT_FALSE(CXmlDoc::LoadFileText(dir.file(L"missing.xml").c_str(), doc.Text(), &doc.ResultText(),
                                       &doc.Flags()));
    EXPECT_EQ(W(doc.GetDataAt(2)), L"");
    doc.Rewind();
    EXPECT_FALSE(doc.FindElement());
}

TEST(Navigation, SkinFileFromDisk) {
    qxtest::TempDir dir;
    std::string xml =
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
        "<skin>\r\n"
        "  <device_type name=\"Maus \xE2\x84\xA2\" value=\"0x9060\" type=\"2\">\r\n"
        "    <mouse_button button_num=\"2\">\r\n"
        "      <button mark_pos=\"1,2,3,4\" button_type=\"1\" pos=\"10,20,300,60\" tips=\"Left\"/>\r\n"
        "      <button mark_pos=\"5,6,7,8\" button_type=\"2\" pos=\"1,2,3,4\" tips=\"Right\"/>\r\n"
        "    </mouse_button>\r\n"
        "    <keyboard_button button_num=\"0\"></keyboard_button>\r\n"
        "  </device_type>\r\n"
        "</skin>\r\n";
    std::wstring path = dir.write(L"DeviceSkn.xml", xml);
    CXmlDoc doc;
    // The file begins with a UTF-8 byte-order mark and declares utf-8; the flags hold exactly
    // XML_FILE_UTF8.
    ASSERT_TRUE(CXmlDoc::LoadFileText(path.c_str(), doc.Text(), &doc.ResultText(), &doc.Flags()));
    EXPECT_EQ(doc.Flags(), XML_FILE_UTF8);
    ASSERT_TRUE(doc.ParseDocument()) << W(doc.ResultText());
    doc.Rewind();
    ASSERT_TRUE(doc.FindElement());
    ASSERT_TRUE(doc.FindChildElement(L"device_type"));
    EXPECT_EQ(W(doc.GetAttribute(L"name")), L"Maus \x2122");
    EXPECT_EQ(W(doc.GetAttribute(L"value")), L"0x9060");
    ASSERT_TRUE(doc.IntoElement());
    ASSERT_TRUE(doc.FindChildElement(L"mouse_button"));
    ASSERT_TRUE(doc.IntoElement());
    ASSERT_TRUE(doc.FindChildElement(L"button"));
    EXPECT_EQ(W(doc.GetAttribute(L"tips")), L"Left");
    ASSERT_TRUE(doc.FindChildElement(L"button"));
    EXPECT_EQ(W(doc.GetAttribute(L"pos")), L"1,2,3,4");
    // There are only two buttons, so the third search misses.
    EXPECT_FALSE(doc.FindChildElement(L"button"));
    ASSERT_TRUE(doc.OutOfElement());
    ASSERT_TRUE(doc.FindChildElement(L"keyboard_button"));
    EXPECT_EQ(W(doc.GetAttribute(L"button_num")), L"0");
    ASSERT_TRUE(doc.OutOfElement());
    // Two levels out from the buttons, skin is current again.
    EXPECT_EQ(Name(doc, doc.GetCurrentPos()), L"skin");
}

TEST(Navigation, NotCopyable) {
    // Both checks run at compile time through the type traits.
    EXPECT_FALSE(std::is_copy_constructible<CXmlDoc>::value);
    EXPECT_FALSE(std::is_copy_assignable<CXmlDoc>::value);
}

}  // namespace
