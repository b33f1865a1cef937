// Bounded fuzzing: mutated documents are read, parsed and walked. The
// lexical layer runs over texts that end (and begin) right at an
// inaccessible page, so any read outside the text faults; the index is
// checked for a sound tree whose records all lie inside the text.
#include <xml/XmlDoc.h>
#include <xml/XmlNode.h>

#include <qxtest/qxtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// A text placed in committed pages between two inaccessible ones.
class GuardedText {
public:
    // Rounds the room for maxUnits wide units up to whole pages and reserves one more page on each
    // side, so the layout is lower guard, data, upper guard. With 4096-byte pages, 16384 units are
    // 32768 bytes, exactly 8 pages, and the reservation is 40960 bytes; 16385 units would round up
    // to 36864 data bytes.
    explicit GuardedText(size_t maxUnits) {
        SYSTEM_INFO si;
        GetSystemInfo(&si);
        page_ = si.dwPageSize;
        data_ = ((maxUnits * sizeof(WCHAR) + page_ - 1) / page_) * page_;
        base_ = static_cast<BYTE*>(VirtualAlloc(nullptr, data_ + 2 * page_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old;
        // Only the two outer pages lose access, so a read one unit before the lower placement or
        // one unit past the upper placement faults instead of reaching a neighbour.
        VirtualProtect(base_, page_, PAGE_NOACCESS, &old);
        VirtualProtect(base_ + page_ + data_, page_, PAGE_NOACCESS, &old);
    }
    // MEM_RELEASE takes size 0 and the reservation's base, which frees the guard pages too.
    ~GuardedText() { VirtualFree(base_, 0, MEM_RELEASE); }
    // Copies are deleted so that no two objects release the same reservation.
    GuardedText(const GuardedText&) = delete;
    GuardedText& operator=(const GuardedText&) = delete;

    // Copies the text so that it ends at the upper guard page.
    LPCWSTR AtEnd(const std::wstring& s) {
        // The text's last unit is the last readable unit, so reading index length faults. The text
        // must fit in data_; the test keeps every text at most 8000 units against room for 16384,
        // and writes no terminator.
        WCHAR* p = reinterpret_cast<WCHAR*>(base_ + page_ + data_) - s.size();
        // For an empty text nothing is copied and the pointer is the guard page itself, so any
        // read faults.
        if (!s.empty()) memcpy(p, s.data(), s.size() * sizeof(WCHAR));
        return p;
    }
    // Copies the text so that it begins at the lower guard page.
    LPCWSTR AtStart(const std::wstring& s) {
        // Reading index -1 faults. The units after the text keep whatever earlier copies left, so
        // only the length bounds the text.
        WCHAR* p = reinterpret_cast<WCHAR*>(base_ + page_);
        if (!s.empty()) memcpy(p, s.data(), s.size() * sizeof(WCHAR));
        return p;
    }

private:
    size_t page_ = 0;
    // Bytes of the data region between the guards, a whole number of pages.
    size_t data_ = 0;
    // Start of the reservation, which is the lower guard page.
    BYTE* base_ = nullptr;
};

// The seeds cover a declaration with entity and character references, text with CDATA and a
// comment, a DOCTYPE with an internal subset and unquoted or valueless attributes, unclosed HTML
// tags, and misnested or unterminated markup.
const wchar_t* const kSeeds[] = {
    L"<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<skin>\r\n"
    L"  <device_type name=\"M &amp; K\" value=\"0x9060\" type=\"2\">\r\n"
    L"    <mouse_button button_num=\"2\"><button mark_pos=\"1,2,3,4\" pos='10,20,300,60' tips=\"Left\"/>"
    L"<button pos=\"1,2,3,4\" tips='Right &#x1F600;'/></mouse_button>\r\n"
    L"    <keyboard_button button_num=\"0\"></keyboard_button>\r\n  </device_type>\r\n</skin>\r\n",
    L"<language><config><tc_ok>OK</tc_ok><tc_cancel>Cancel &lt;x&gt;</tc_cancel>"
    L"<tc_mouse_title><![CDATA[Mouse <b>]]> page</tc_mouse_title><!-- note --></config></language>",
    L"<!DOCTYPE r [<!ENTITY e '>'><!-- c --><?p x?>]><r a=b c='d>e' f><x/>text<?pi ?></r>",
    L"<html><head><meta http-equiv='Content-Type' content='text/html; charset=windows-1251'></head>"
    L"<body><p>a &nbsp; b &Agrave;<br></body></html>",
    L"<a><b><c></a></b><d attr=\"unclosed></d>",
};

// wcslen leaves out the terminator, so these edits never write NUL; NUL comes only from the odd
// units.
const wchar_t kInteresting[] = L"<>/=\"'&;!?-[]# x\r\n\t:AD";

std::wstring Mutate(std::mt19937& rng, std::wstring s) {
    // pick(n) gives a uniform index in [0, n-1], and 0 for n == 0, where a distribution from 0 to
    // n-1 would be invalid.
    auto pick = [&](size_t n) { return n ? std::uniform_int_distribution<size_t>(0, n - 1)(rng) : 0; };
    int steps = 1 + static_cast<int>(pick(6));
    for (int k = 0; k < steps; ++k) {
        // Seven outcomes; cases 0 and 1 both overwrite one unit, so overwriting is twice as likely
        // as each other edit.
        switch (pick(7)) {
        case 0:
        case 1:
            if (!s.empty()) s[pick(s.size())] = kInteresting[pick(wcslen(kInteresting))];
            break;
        case 2:
            // The position ranges over size()+1 slots, so a unit may be appended, and the edit
            // also works on an empty text.
            s.insert(s.begin() + static_cast<std::ptrdiff_t>(pick(s.size() + 1)), kInteresting[pick(wcslen(kInteresting))]);
            break;
        case 3:
            // erase clamps the count to what remains, so deleting up to 8 units near the end stays
            // inside the string.
            if (!s.empty()) s.erase(pick(s.size()), 1 + pick(8));
            break;
        case 4:
            s.resize(pick(s.size() + 1));
            break;
        case 5:
            if (!s.empty()) {
                size_t from = pick(s.size());
                // substr clamps the slice at the end; up to 40 units are duplicated at another
                // position.
                std::wstring slice = s.substr(from, 1 + pick(40));
                s.insert(pick(s.size() + 1), slice);
            }
            break;
        case 6: {
            // An arbitrary unit: NUL, a lone surrogate, anything.
            static const wchar_t odd[] = {0, 0xD800, 0xDFFF, 0xFFFF, 0x80, 0x7F, 0x00E9, 0x4E2D};
            if (!s.empty()) s[pick(s.size())] = odd[pick(sizeof(odd) / sizeof(odd[0]))];
            break;
        }
        }
    }
    // Insertions can grow the text; the cap keeps it inside the guarded room.
    if (s.size() > 8000) s.resize(8000);
    return s;
}

// The empty name and the name with a blank exercise the search on degenerate names.
const wchar_t* const kNames[] = {L"a", L"b", L"pos", L"name", L"value", L"f", L"tips", L"http-equiv",
                                 L"encoding", L"", L"x y"};

// Runs the lexical layer over a guarded copy.
void Lex(LPCWSTR text, int length) {
    XmlToken token(text, length);
    XmlNodeInfo node;
    int guard = 0;
    for (;;) {
        // Each node other than END must move the cursor forward from here, which also ends the
        // loop.
        int before = token.m_nNext;
        int type = ReadNextNode(token, node);
        ASSERT_LE(token.m_nNext, length);
        if (type == XML_NODE_END) break;
        ASSERT_GT(token.m_nNext, before);
        // A node ends exactly where the cursor now stands.
        ASSERT_EQ(node.nStart + node.nLength, token.m_nNext);
        if (type == XML_NODE_ELEMENT || type == XML_NODE_PI) {
            for (const wchar_t* name : kNames) {
                // The attribute search starts after "<", or after "<?" for a processing
                // instruction.
                XmlToken attr(text, length, node.nStart + (type == XML_NODE_PI ? 2 : 1));
                if (attr.FindAttribute(name)) {
                    // m_nEnd is the inclusive index of the value's last unit; an empty value has
                    // m_nEnd one below m_nStart.
                    ASSERT_LE(attr.m_nEnd, length - 1);
                    ASSERT_GE(attr.m_nStart, 0);
                    CString value = CXmlDoc::DecodeReferences(text + attr.m_nStart, attr.WordLength());
                    // Decoding must never make the value longer.
                    ASSERT_LE(value.GetLength(), attr.WordLength());
                }
            }
        }
        // Every node consumes at least one unit, so a text of length units yields at most length
        // nodes before END.
        ASSERT_LT(++guard, length + 2);
    }
    // A second pass with the word cursor; the match result is ignored, only the reads matter.
    XmlToken words(text, length);
    while (words.NextWord()) {
        ASSERT_LE(words.m_nNext, length);
        words.MatchName(L"button");
    }
    CString decoded = CXmlDoc::DecodeReferences(text, length);
    ASSERT_LE(decoded.GetLength(), length);
    // The result is ignored; only reads inside the text are checked.
    FindDeclaredEncoding(text, length);
}

// Every record lies inside the text and sits in exactly one sibling chain,
// under its own parent.
void CheckIndex(const CXmlDoc& doc) {
    // Record 0 stands for the document: it starts the walk and is never anyone's child, so 0 also
    // ends each sibling chain.
    const int32_t count = doc.GetRecordCount();
    const int32_t length = doc.Text().GetLength();
    // How often each record is reached as a child; a second visit means a shared child or a cycle,
    // which fails and returns before the loop could run forever.
    std::vector<int> seen(count, 0);
    std::vector<int32_t> todo{0};
    while (!todo.empty()) {
        int32_t p = todo.back();
        todo.pop_back();
        XmlElementRecord r = doc.GetRecord(p);
        int32_t last = 0;
        for (int32_t c = r.nFirstChild; c != 0; c = doc.GetRecord(c).nNext) {
            ASSERT_GT(c, 0);
            ASSERT_LT(c, count);
            ASSERT_EQ(seen[c]++, 0) << "record " << c << " reached twice";
            XmlElementRecord cr = doc.GetRecord(c);
            ASSERT_EQ(cr.nParent, p);
            ASSERT_GE(cr.nStart, 0);
            ASSERT_GE(cr.nLength, static_cast<int32_t>(cr.StartTagLength()));
            ASSERT_LE(cr.nStart + cr.nLength, length);
            ASSERT_LE(cr.StartTagLength() + cr.EndTagLength(), static_cast<uint32_t>(cr.nLength));
            if (last) {
                ASSERT_EQ(cr.nPrev, last);
            }
            last = c;
            todo.push_back(c);
        }
        // The first child's nPrev links back to the last one, closing the chain: with children 2,
        // 4 and 5, record 2 has nPrev 5.
        if (r.nFirstChild) {
            ASSERT_EQ(doc.GetRecord(r.nFirstChild).nPrev, last);
        }
    }
    // Every record past 0 must be reached once, so no record is left out of the tree.
    for (int32_t p = 1; p < count; ++p) ASSERT_EQ(seen[p], 1) << "record " << p << " unreachable";
}

// Walks the whole tree with the navigation calls and reads everything.
void Walk(CXmlDoc& doc) {
    const int length = doc.Text().GetLength();
    // Positions up to two past the index are probed; every read must stay bounded by the text.
    for (int32_t p = 0; p < doc.GetRecordCount() + 2; ++p) {
        ASSERT_LE(doc.GetDataAt(p).GetLength(), length);
        for (const wchar_t* name : kNames) ASSERT_LE(doc.GetAttributeAt(p, name).GetLength(), length);
    }
    doc.Rewind();
    int steps = 0;
    int depth = 0;
    // Bounds the walk so a navigation loop fails instead of hanging.
    const int limit = 4 * doc.GetRecordCount() + 16;
    if (!doc.FindElement()) return;
    for (;;) {
        ASSERT_LT(++steps, limit);
        // Descends into each child found; the unnamed search moves to the child after the last one
        // found.
        if (doc.FindChildElement()) {
            ASSERT_LE(doc.GetChildText().GetLength(), length);
            ASSERT_LE(doc.GetAttribute(L"a").GetLength(), length);
            ASSERT_TRUE(doc.IntoElement());
            ++depth;
            continue;
        }
        // At the top level the walk moves to the next top-level element and ends when none is
        // left.
        if (depth == 0) {
            if (!doc.FindElement()) break;
            continue;
        }
        // Going out restores the element just left as the child, so the next search continues with
        // its next sibling and the walk is depth first.
        ASSERT_TRUE(doc.OutOfElement());
        --depth;
    }
}

TEST(Fuzz, MutatedDocuments) {
    // A fixed seed produces the same 3000 documents each run, so a failure reproduces.
    std::mt19937 rng(20261215);
    GuardedText guarded(16384);
    // One document is reused, so each parse must replace the index left by the previous text.
    CXmlDoc doc;
    int wellFormed = 0;
    for (int i = 0; i < 3000; ++i) {
        std::wstring seed = kSeeds[i % (sizeof(kSeeds) / sizeof(kSeeds[0]))];
        std::wstring text = Mutate(rng, seed);
        SCOPED_TRACE("document " + std::to_string(i) + ": " + qxtest::Narrow(text));
        // The end placement catches reads past the text, the start placement reads before it.
        ASSERT_NO_FATAL_FAILURE(Lex(guarded.AtEnd(text), static_cast<int>(text.size())));
        ASSERT_NO_FATAL_FAILURE(Lex(guarded.AtStart(text), static_cast<int>(text.size())));

        // The explicit length keeps embedded NUL units.
        doc.Text().SetString(text.data(), static_cast<int>(text.size()));
        doc.ResultText().Empty();
        if (doc.ParseDocument()) ++wellFormed;
        // The index and the walk are checked whether or not the parse succeeded.
        ASSERT_NO_FATAL_FAILURE(CheckIndex(doc));
        ASSERT_NO_FATAL_FAILURE(Walk(doc));
    }
    // The mutations are mild enough that some documents stay well formed
    // and most do not.
    EXPECT_GT(wellFormed, 30);
    EXPECT_LT(wellFormed, 2700);
}

TEST(Fuzz, MutatedFiles) {
    std::mt19937 rng(4);
    qxtest::TempDir dir;
    // Each head is a leading byte sequence or a declaration naming an encoding, put before random
    // bytes.
    const std::string heads[] = {"", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF", "<?xml encoding='gbk'?>",
                                 "<?xml encoding='utf-16'?>", "<?xml encoding='UTF-32'?>", "<?xml encoding='x-ebcdic-uk'?>",
                                 "<html><meta http-equiv=Content-Type content='charset=koi8-r'>"};
    for (int i = 0; i < 400; ++i) {
        std::string bytes = heads[i % (sizeof(heads) / sizeof(heads[0]))];
        // Up to 3000 random bytes follow the head.
        size_t n = std::uniform_int_distribution<size_t>(0, 3000)(rng);
        for (size_t k = 0; k < n; ++k) bytes += static_cast<char>(std::uniform_int_distribution<int>(0, 255)(rng));
        // Every third file is cut at a random point, which may fall inside the head.
        if (i % 3 == 0) bytes.resize(std::uniform_int_distribution<size_t>(0, bytes.size())(rng));
        std::wstring path = dir.write(L"f" + std::to_wstring(i) + L".xml", bytes);
        CXmlDoc doc;
        // Load must succeed on any content of an existing file.
        ASSERT_TRUE(doc.Load(path.c_str())) << i;
        // The decoded text may hold at most one unit per byte, plus one.
        EXPECT_LE(doc.Text().GetLength(), static_cast<int>(bytes.size()) + 1) << i;
        ASSERT_NO_FATAL_FAILURE(CheckIndex(doc));
        ASSERT_NO_FATAL_FAILURE(Walk(doc));
    }
}

}  // namespace
