// Building the element index: the tree, the repair rules, the messages and
// the paged storage.
#include <xml/XmlDoc.h>

#include <qxtest/qxtest.h>

#include <string>
#include <vector>

namespace {

std::wstring W(const CString& s) { return std::wstring(s.GetString(), s.GetLength()); }

bool Parse(CXmlDoc& doc, const std::wstring& text, const wchar_t* report = L"") {
    doc.Text().SetString(text.data(), static_cast<int>(text.size()));
    doc.ResultText() = report;
    return doc.ParseDocument();
}

// start,length,start tag,end tag,parent,first child,next,previous
std::wstring Fields(const CXmlDoc& doc, int32_t pos) {
    XmlElementRecord r = doc.GetRecord(pos);
    std::wstring s;
    for (long v : {long(r.nStart), long(r.nLength), long(r.StartTagLength()), long(r.EndTagLength()),
                   long(r.nParent), long(r.nFirstChild), long(r.nNext), long(r.nPrev)}) {
        if (!s.empty()) s += L",";
        s += std::to_wstring(v);
    }
    return s;
}

struct ParseCase {
    const wchar_t* text;
    bool wellFormed;
    const wchar_t* message;
    int32_t records;                  // elements + 1
    std::vector<std::wstring> fields;  // of records 1, 2, ...
};

class ParseTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTable, Builds) {
    const ParseCase& c = GetParam();
    CXmlDoc doc;
    EXPECT_EQ(Parse(doc, c.text), c.wellFormed);
    EXPECT_EQ(doc.IsWellFormed(), c.wellFormed);
    EXPECT_EQ(W(doc.ResultText()), c.message);
    EXPECT_EQ(doc.GetRecordCount(), c.records);
    for (size_t i = 0; i < c.fields.size(); ++i)
        EXPECT_EQ(Fields(doc, static_cast<int32_t>(i + 1)), c.fields[i]) << "record " << i + 1;
    XmlElementRecord r0 = doc.GetRecord(0);
    EXPECT_EQ(r0.nStart, 0);
    EXPECT_EQ(r0.nLength, static_cast<int32_t>(wcslen(c.text)));
    if (c.wellFormed) {
        EXPECT_FALSE(r0.nFlags & XML_DOC_NOT_WELL_FORMED);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ParseTable, ::testing::Values(
    ParseCase{L"<a/>", true, L"", 2, {L"0,4,4,0,0,0,0,1"}},
    ParseCase{L"<r><a>x</a><b/></r>", true, L"", 4,
              {L"0,19,3,4,0,2,0,1", L"3,8,3,4,1,0,3,3", L"11,4,4,0,1,0,0,2"}},
    ParseCase{L"<?xml version='1.0'?>\r\n<!-- c --><!DOCTYPE r><r/> <!-- after -->", true, L"", 2,
              {L"45,4,4,0,0,0,0,1"}},
    ParseCase{L"<a><b></a>", false, L"End tag 'a' at offset 7 does not match start tag 'b' at offset 3", 3,
              {L"0,10,3,4,0,2,0,1", L"3,3,3,0,1,0,0,2"}},
    ParseCase{L"<a>", false, L"Element 'a' at offset 0 not ended", 2, {L"0,3,3,0,0,0,0,1"}},
    ParseCase{L"<a/><b/>", false, L"Root element has sibling", 3, {L"0,4,4,0,0,0,2,2", L"4,4,4,0,0,0,0,1"}},
    ParseCase{L"</x><a/>", false, L"No start tag for end tag 'x' at offset 0", 2, {L"4,4,4,0,0,0,0,1"}},
    ParseCase{L"<a></b></a>", false, L"No start tag for end tag 'b' at offset 3", 2, {L"0,11,3,4,0,0,0,1"}},
    ParseCase{L"just text", false, L"No root element", 1, {}},
    ParseCase{L"", false, L"Empty document", 1, {}},
    ParseCase{L"< a>", false, L"No root element", 1, {}},
    // b is left unended; its child c follows it under a.
    ParseCase{L"<a><b><c/></a>", false, L"End tag 'a' at offset 11 does not match start tag 'b' at offset 3", 4,
              {L"0,14,3,4,0,2,0,1", L"3,3,3,0,1,0,3,3", L"6,4,4,0,1,0,0,2"}},
    // Several unended at once: the message names the innermost.
    ParseCase{L"<r><a><b><c>x</r>", false, L"End tag 'r' at offset 14 does not match start tag 'c' at offset 9", 5,
              {L"0,17,3,4,0,2,0,1", L"3,3,3,0,1,0,3,4", L"6,3,3,0,1,0,4,2", L"9,3,3,0,1,0,0,3"}},
    ParseCase{L"<r><a><x/><y/></r>", false, L"End tag 'r' at offset 15 does not match start tag 'a' at offset 3", 5,
              {L"0,18,3,4,0,2,0,1", L"3,3,3,0,1,0,3,4", L"6,4,4,0,1,0,4,2", L"10,4,4,0,1,0,0,3"}},
    ParseCase{L"<r>< a></r>", false, L"Incorrect tag name character at offset 3", 2, {L"0,11,3,4,0,0,0,1"}},
    ParseCase{L"<r><a", false, L"Element tag at offset 3 unterminated", 2, {L"0,3,3,0,0,0,0,1"}},
    ParseCase{L"<r><a></r></a>", false, L"End tag 'r' at offset 7 does not match start tag 'a' at offset 3", 3,
              {L"0,10,3,4,0,2,0,1", L"3,3,3,0,1,0,0,2"}},
    // End-tag names match open names with the name rule (a suffix after "=").
    ParseCase{L"<a=b></a>", true, L"", 2, {L"0,9,5,4,0,0,0,1"}}));

TEST(Parse, LoadReportComesFirst) {
    CXmlDoc doc;
    EXPECT_FALSE(Parse(doc, L"<a>", L"UTF-8 length 3 to 3 wide chars "));
    EXPECT_EQ(W(doc.ResultText()), L"UTF-8 length 3 to 3 wide chars  Element 'a' at offset 0 not ended");
    EXPECT_TRUE(Parse(doc, L"<a/>", L"UTF-8 length 4 to 4 wide chars "));
    EXPECT_EQ(W(doc.ResultText()), L"UTF-8 length 4 to 4 wide chars ");
}

TEST(Parse, ParsingRewindsTheNavigation) {
    CXmlDoc doc;
    Parse(doc, L"<r><a/></r>");
    ASSERT_TRUE(doc.FindChildElement(L"a"));
    Parse(doc, L"<r><a/></r>");
    EXPECT_EQ(doc.GetParentPos(), 0);
    EXPECT_EQ(doc.GetCurrentPos(), 0);
    EXPECT_EQ(doc.GetChildPos(), 0);
    EXPECT_EQ(doc.GetNodeType(), 0);
}

TEST(Parse, PageBoundary) {
    const int children = 140000;
    std::wstring text = L"<r>";
    for (int i = 0; i < children; ++i) text += L"<c/>";
    text += L"</r>";
    CXmlDoc doc;
    ASSERT_TRUE(Parse(doc, text)) << W(doc.ResultText());
    ASSERT_EQ(doc.GetRecordCount(), children + 2);
    EXPECT_GE(doc.GetAllocatedRecords(), children + 2);
    for (int32_t p : {2, 65535, 65536, 65537, 131071, 131072, 131073, children + 1}) {
        XmlElementRecord r = doc.GetRecord(p);
        EXPECT_EQ(r.nStart, 3 + (p - 2) * 4) << p;
        EXPECT_EQ(r.nLength, 4) << p;
        EXPECT_EQ(r.nParent, 1) << p;
        EXPECT_EQ(r.nNext, p == children + 1 ? 0 : p + 1) << p;
        EXPECT_EQ(r.nPrev, p == 2 ? children + 1 : p - 1) << p;
    }
    // Walking the children crosses the pages in order.
    doc.Rewind();
    int count = 0;
    int32_t last = 0;
    while (doc.FindChildElement(L"c")) {
        EXPECT_EQ(doc.GetChildPos(), last == 0 ? 2 : last + 1);
        last = doc.GetChildPos();
        ++count;
    }
    EXPECT_EQ(count, children);
    // A second, smaller parse reuses the pages.
    int32_t allocated = doc.GetAllocatedRecords();
    ASSERT_TRUE(Parse(doc, L"<r><x/></r>"));
    EXPECT_EQ(doc.GetAllocatedRecords(), allocated);
    EXPECT_EQ(Fields(doc, 2), L"3,4,4,0,1,0,0,2");
    EXPECT_EQ(Fields(doc, 65536), L"0,0,0,0,0,0,0,0");  // not in use: reads as zero
}

TEST(Parse, GrowIndexAddsAtMostOnePagePerCall) {
    CXmlDoc doc;
    ASSERT_TRUE(Parse(doc, L"<r><a/><b/></r>"));
    EXPECT_EQ(doc.GetAllocatedRecords(), 8);
    EXPECT_TRUE(doc.GrowIndex(100));
    EXPECT_EQ(doc.GetAllocatedRecords(), 100);
    EXPECT_TRUE(doc.GrowIndex(50));
    EXPECT_EQ(doc.GetAllocatedRecords(), 100);
    EXPECT_TRUE(doc.GrowIndex(300000));
    EXPECT_EQ(doc.GetAllocatedRecords(), 2 * 65536);
    EXPECT_TRUE(doc.GrowIndex(300000));
    EXPECT_EQ(doc.GetAllocatedRecords(), 3 * 65536);
    EXPECT_TRUE(doc.GrowIndex(200000));
    EXPECT_EQ(doc.GetAllocatedRecords(), 200000);
    EXPECT_TRUE(doc.GrowIndex(0));  // half again of the next free position: nothing to do
    EXPECT_EQ(doc.GetAllocatedRecords(), 200000);
    // The records survived every copy.
    EXPECT_EQ(Fields(doc, 1), L"0,15,3,4,0,2,0,1");
    EXPECT_EQ(Fields(doc, 3), L"7,4,4,0,1,0,0,2");
    doc.Rewind();
    EXPECT_TRUE(doc.FindChildElement(L"b"));
}

TEST(Parse, StartTagTooLongForItsField) {
    std::wstring text = L"<a";
    text.append(4194304, L' ');
    text += L"></a>";
    CXmlDoc doc;
    EXPECT_FALSE(Parse(doc, text));
    EXPECT_EQ(W(doc.ResultText()), L"Element tag at offset 0 too long");
    XmlElementRecord r = doc.GetRecord(1);
    EXPECT_EQ(r.nLength, static_cast<int32_t>(text.size()));
    EXPECT_EQ(r.StartTagLength(), XML_MAX_START_TAG);
    EXPECT_EQ(r.EndTagLength(), 4u);
    // Just below the limit it fits.
    text = L"<a";
    text.append(4194304 - 4, L' ');
    text += L"></a>";
    EXPECT_TRUE(Parse(doc, text));
    EXPECT_EQ(doc.GetRecord(1).StartTagLength(), 4194303u);
}

TEST(Parse, EndTagTooLongForItsField) {
    std::wstring text = L"<a>x</a";
    text.append(1024 - 4, L' ');
    text += L">";
    CXmlDoc doc;
    EXPECT_FALSE(Parse(doc, text));
    EXPECT_EQ(W(doc.ResultText()), L"Element end tag at offset 4 too long");
    EXPECT_EQ(doc.GetRecord(1).EndTagLength(), XML_MAX_END_TAG);
    text = L"<a>x</a";
    text.append(1023 - 4, L' ');
    text += L">";
    EXPECT_TRUE(Parse(doc, text));
    EXPECT_EQ(doc.GetRecord(1).EndTagLength(), 1023u);
    doc.Rewind();
    EXPECT_EQ(W(doc.GetDataAt(1)), L"x");
}

// Tags longer than their record fields: the document is not well formed,
// but the element's length and its data stay right.
TEST(Parse, OverlongTagsKeepTheirElementsRight) {
    const std::wstring pad(4194304, L' ');  // makes every start tag below too long
    const std::wstring endPad(2000, L' ');  // and this end tag
    const struct {
        std::wstring text;
        int32_t position;
        int32_t length;
        const wchar_t* data;
        const wchar_t* message;
    } cases[] = {
        {L"<a" + pad + L">x</a>", 1, static_cast<int32_t>(pad.size()) + 8, L"x",
         L"Element tag at offset 0 too long"},
        {L"<r><a" + pad + L"/></r>", 2, static_cast<int32_t>(pad.size()) + 4, L"",
         L"Element tag at offset 3 too long"},
        // Left unended: its length is its whole start tag; its child moves up.
        {L"<r><a" + pad + L"><b>y</b></r>", 2, static_cast<int32_t>(pad.size()) + 3, L"",
         L"Element tag at offset 3 too long"},
        {L"<a>x &amp; y</a" + endPad + L">", 1, static_cast<int32_t>(endPad.size()) + 16, L"x & y",
         L"Element end tag at offset 12 too long"},
        {L"<a></a" + endPad + L">", 1, static_cast<int32_t>(endPad.size()) + 7, L"",
         L"Element end tag at offset 3 too long"},
    };
    CXmlDoc doc;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_FALSE(Parse(doc, c.text));
        EXPECT_EQ(W(doc.ResultText()), c.message);
        EXPECT_EQ(doc.GetRecord(c.position).nLength, c.length);
        EXPECT_EQ(W(doc.GetDataAt(c.position)), c.data);
    }
    // The unended one's child b now follows it under r, and reads its data.
    ASSERT_FALSE(Parse(doc, cases[2].text));
    EXPECT_EQ(doc.GetRecord(3).nParent, 1);
    EXPECT_EQ(doc.GetRecord(2).nNext, 3);
    EXPECT_EQ(W(doc.GetDataAt(3)), L"y");
}

TEST(Parse, DeepNesting) {
    const int depth = 50000;
    std::wstring open, close;
    for (int i = 0; i < depth; ++i) {
        open += L"<p>";
        close += L"</p>";
    }
    CXmlDoc doc;
    ASSERT_TRUE(Parse(doc, open + close));
    EXPECT_EQ(doc.GetRecord(depth).nParent, depth - 1);
    EXPECT_EQ(doc.GetRecord(1).nLength, depth * 7);

    // All unended: each hands its children up, so all end up top-level
    // siblings in document order.
    EXPECT_FALSE(Parse(doc, open));
    EXPECT_EQ(W(doc.ResultText()), L"Root element has sibling");
    for (int32_t p : {1, 2, depth / 2, depth - 1, depth}) {
        XmlElementRecord r = doc.GetRecord(p);
        EXPECT_EQ(r.nParent, 0) << p;
        EXPECT_EQ(r.nFirstChild, 0) << p;
        EXPECT_EQ(r.nLength, 3) << p;
        EXPECT_EQ(r.nNext, p == depth ? 0 : p + 1) << p;
        EXPECT_EQ(r.nPrev, p == 1 ? depth : p - 1) << p;
    }
    EXPECT_TRUE(doc.GetRecord(0).nFlags & XML_DOC_NOT_WELL_FORMED);
}

}  // namespace
