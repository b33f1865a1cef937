// The element index and navigation over it.
#include "XmlInternal.h"

#include <cstring>
#include <cwchar>
#include <memory>
#include <new>
#include <vector>

using namespace xmlimpl;

namespace {

// Builds one part of a message: prefix, the n characters (none when n is not positive), suffix,
// then the offset through AppendDecimal; prefix "Element '", chars "item", suffix "' at offset "
// and offset 40 give "Element 'item' at offset 40".
void AppendQuoted(CString& s, LPCWSTR prefix, LPCWSTR chars, int n, LPCWSTR suffix, int offset) {
    s += prefix;
    if (n > 0) s.Append(chars, n);
    s += suffix;
    AppendDecimal(s, offset);
}

// The start tag's length in units. A record's field at its maximum may
// stand for a longer tag (the parse then marked the document not well
// formed): the node reader measures that tag again.
int StartTagSpan(LPCWSTR text, int length, const XmlElementRecord& r, uint32_t flags) {
    const uint32_t field = r.StartTagLength();
    if (field < XML_MAX_START_TAG) return static_cast<int>(field);
    XmlToken token(text, length, r.nStart, flags);
    XmlNodeInfo node;
    // If rereading at nStart does not give an element, the capped field value is returned as it
    // is.
    if (ReadNode(token, node, false) != XML_NODE_ELEMENT) return static_cast<int>(field);
    return node.nLength;
}

}  // namespace

CXmlDoc::CXmlDoc()
    : m_nParent(0), m_nCurrent(0), m_nChild(0), m_nNextFree(0), m_nNodeType(0), m_nFlags(0),
      m_ppPages(nullptr), m_nAllocated(0), m_nPageSlots(0), m_nIndexedLength(0) {
    // Parsing the empty text builds record 0 and sets the result to "Empty document", so a new
    // document is not well formed and every search misses until text is loaded and parsed.
    ParseDocument();
}

CXmlDoc::~CXmlDoc() {
    if (m_ppPages) {
        // Pages are counted from the records allocated: 65537 records fill page 0 and one record
        // of page 1, so two pages are freed.
        int pages = m_nAllocated > 0 ? ((m_nAllocated - 1) >> XML_INDEX_PAGE_SHIFT) + 1 : 0;
        for (int i = 0; i < pages; ++i) delete[] m_ppPages[i];
        delete[] m_ppPages;
    }
}

// ---- Index ---------------------------------------------------------------

bool CXmlDoc::GrowIndex(int32_t count) {
    // A count of 0 asks for half as much again as the next free position: 100 records in use give
    // 150.
    if (count <= 0) count = m_nNextFree + m_nNextFree / 2;
    if (count < 1) count = 1;
    if (m_nAllocated >= count) return true;
    // last is the page that holds record m_nAllocated - 1; with nothing allocated it is page 0.
    const int last = m_nAllocated > 0 ? (m_nAllocated - 1) >> XML_INDEX_PAGE_SHIFT : 0;
    int newLast = (count - 1) >> XML_INDEX_PAGE_SHIFT;
    // A call adds at most one page. If more is asked, the count becomes the whole next page: 8
    // allocated and 200000 asked give newLast 1 and count 131072.
    if (newLast > last + 1) {
        newLast = last + 1;
        count = (newLast + 1) * XML_INDEX_PAGE_SIZE;
    }
    // The page table is replaced by one with newLast * 2 + 4 slots; the old page pointers are
    // copied and the rest are null.
    if (newLast >= m_nPageSlots) {
        int slots = newLast * 2 + 4;
        XmlElementRecord** table = new XmlElementRecord*[slots];
        for (int i = 0; i < slots; ++i) table[i] = i < m_nPageSlots ? m_ppPages[i] : nullptr;
        delete[] m_ppPages;
        m_ppPages = table;
        m_nPageSlots = slots;
    }
    const int held = m_nAllocated - last * XML_INDEX_PAGE_SIZE;  // records in the last page
    // Rec splits a position into page and offset with full pages, so before a new page is added
    // the old last page must hold 65536 records; a shorter one is replaced by a full page with its
    // held records copied.
    if (newLast > last) {
        if (m_nAllocated == 0) {
            m_ppPages[0] = new XmlElementRecord[XML_INDEX_PAGE_SIZE];
        } else if (held < XML_INDEX_PAGE_SIZE) {
            XmlElementRecord* full = new XmlElementRecord[XML_INDEX_PAGE_SIZE];
            memcpy(full, m_ppPages[last], sizeof(XmlElementRecord) * held);
            delete[] m_ppPages[last];
            m_ppPages[last] = full;
        }
    }
    // The new last page holds only the records the count needs from it: 8 allocated and a count of
    // 150 give a 150-record page 0 with the 8 records copied. A failing new throws std::bad_alloc,
    // which ParseDocument catches.
    XmlElementRecord* page = new XmlElementRecord[count - newLast * XML_INDEX_PAGE_SIZE];
    if (newLast == last && m_nAllocated > 0) {
        memcpy(page, m_ppPages[last], sizeof(XmlElementRecord) * held);
        delete[] m_ppPages[last];
    }
    m_ppPages[newLast] = page;
    m_nAllocated = count;
    return true;
}

void CXmlDoc::ResetPositions() {
    m_nParent = 0;
    m_nCurrent = 0;
    m_nChild = 0;
    m_nNodeType = 0;
}

void CXmlDoc::ClearIndex() {
    ResetPositions();
    // The first call allocates 8 records so that record 0 exists.
    if (m_nAllocated == 0) GrowIndex(8);
    m_nNextFree = 1;
    memset(&Rec(0), 0, sizeof(XmlElementRecord));
    // The index becomes valid for the current text, so searches see a document with no elements
    // rather than a stale index.
    m_nIndexedLength = m_strText.GetLength();
}

bool CXmlDoc::IsWellFormed() const {
    // The messages "No root element" and "Root element has sibling" set no flag; these cases are
    // caught here from the tree itself.
    if (m_nAllocated <= 0 || m_nNextFree <= 0) return false;
    const XmlElementRecord& doc = Rec(0);
    if (doc.nFlags & XML_DOC_NOT_WELL_FORMED) return false;
    if (doc.nFirstChild <= 0 || doc.nFirstChild >= m_nNextFree) return false;
    return Rec(doc.nFirstChild).nNext == 0;
}

bool CXmlDoc::ParseDocument() {
    // The earlier result, such as the report of LoadFileText, is kept so that the parse's message
    // follows it.
    CString copy = m_strResult;
    ResetPositions();
    m_nNextFree = 1;
    CString message;
    try {
        // The first guess is one record per 64 units plus 8: a text of 6400 units gives 108
        // records; BuildElementIndex grows the index as elements arrive.
        GrowIndex(m_strText.GetLength() / 64 + 8);
        memset(&Rec(0), 0, sizeof(XmlElementRecord));
        // IsLive and the searches compare this length with the text's, so changing the text's
        // length after the parse makes every position dead.
        m_nIndexedLength = m_strText.GetLength();
        if (m_strText.IsEmpty()) {
            message = L"Empty document";
        } else {
            // The flags word also serves as the token's flags, so its XML_TOKEN_NOCASE bit makes
            // names compare without ASCII case.
            XmlToken token(m_strText, m_strText.GetLength(), 0, m_nFlags);
            int32_t first = BuildElementIndex(token);
            // BuildElementIndex leaves its first error message in m_strResult; the root checks
            // below replace it.
            message = m_strResult;
            Rec(0).nLength = m_strText.GetLength();
            if (first == 0) {
                message = L"No root element";
            } else {
                Rec(0).nFirstChild = first;
                if (Rec(first).nNext != 0) message = L"Root element has sibling";
            }
        }
    } catch (const std::bad_alloc&) {
        // Whatever was built is dropped: an empty, not well-formed index.
        ClearIndex();
        Rec(0).nFlags |= XML_DOC_NOT_WELL_FORMED;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        message = GetSystemErrorText();
    }
    ResetPositions();
    // An earlier result R and a message "Empty document" give "R Empty document"; with no earlier
    // result the message alone stays.
    if (!copy.IsEmpty()) {
        m_strResult = copy;
        if (!message.IsEmpty()) {
            m_strResult += L" ";
            m_strResult += message;
        }
    } else {
        m_strResult = message;
    }
    return IsWellFormed();
}

// Reads nodes in order and appends one record per start tag to its parent's child list. stack
// keeps the node info of each open start tag, for matching end tags by name and for the tag's true
// length; open keeps the matching record numbers. Errors set the flag on record 0 and only the
// first message is kept. Returns the first element's record, or 0.
int32_t CXmlDoc::BuildElementIndex(XmlToken& token) {
    m_strResult.Empty();
    LPCWSTR text = token.m_pText;
    int32_t parent = 0;
    int32_t first = 0;
    // Slot top is where the next node is read, so an opened element's start tag stays in its slot.
    int capacity = 6;
    int top = 0;
    std::unique_ptr<XmlNodeInfo[]> stack(new XmlNodeInfo[capacity]);
    // Record 0 is reached through Rec(0) every time: growing the index may
    // move the page it lives in.
    std::vector<int32_t> open;  // record of each open element, outermost first
    open.reserve(capacity);

    auto fail = [&](const CString& message) {
        Rec(0).nFlags |= XML_DOC_NOT_WELL_FORMED;
        if (m_strResult.IsEmpty()) m_strResult = message;
    };
    auto tooLong = [&](LPCWSTR kind, int offset) {
        Rec(0).nFlags |= XML_DOC_NOT_WELL_FORMED;
        if (m_strResult.IsEmpty()) {
            m_strResult = kind;
            m_strResult += L" at offset ";
            AppendDecimal(m_strResult, offset);
            m_strResult += L" too long";
        }
    };
    // Leaves the open elements at stack levels from..top-1 unended. The
    // message names the innermost one; the records are rearranged from the
    // outermost inwards, which gives the same tree as one element at a time
    // from the inside out but moves every child only once.
    auto leaveUnended = [&](int from, bool byEndTag, int endTagStart) {
        // Nothing is open at or above level from.
        if (from >= top) return;
        Rec(0).nFlags |= XML_DOC_NOT_WELL_FORMED;
        if (m_strResult.IsEmpty()) {
            const XmlNodeInfo& inner = stack[top - 1];
            const XmlElementRecord& r = Rec(open[top - 1]);
            if (byEndTag) {
                // The end tag's offset is given as one past its start.
                AppendQuoted(m_strResult, L"End tag '", text + token.m_nStart, token.WordLength(), L"' at offset ",
                             endTagStart + 1);
                AppendQuoted(m_strResult, L" does not match start tag '", text + inner.nStart + 1, inner.nNameLength,
                             L"' at offset ", r.nStart);
            } else {
                AppendQuoted(m_strResult, L"Element '", text + inner.nStart + 1, inner.nNameLength, L"' at offset ",
                             r.nStart);
                m_strResult += L" not ended";
            }
        }
        for (int level = from; level < top; ++level) {
            const int32_t e = open[level];
            XmlElementRecord& r = Rec(e);
            // The stack slot holds the start tag's true length, also for a
            // tag too long for the record's field.
            r.nTagLengths = r.StartTagLength();
            // An unended element spans its start tag only.
            r.nLength = stack[level].nLength;
            const int32_t child = r.nFirstChild;
            if (child == 0) continue;
            // e is the last child of its parent: its children follow it there.
            const int32_t up = r.nParent;
            const int32_t lastChild = Rec(child).nPrev;
            for (int32_t c = child; c != 0; c = Rec(c).nNext) Rec(c).nParent = up;
            r.nNext = child;
            Rec(child).nPrev = e;
            Rec(lastChild).nNext = 0;
            Rec(Rec(up).nFirstChild).nPrev = lastChild;
            r.nFirstChild = 0;
        }
        // Read after the splice: the outermost element's own parent link is not changed by it.
        parent = Rec(open[from]).nParent;
        top = from;
        open.resize(from);
    };

    for (;;) {
        // Taken again on every pass, because the stack may have been reallocated.
        XmlNodeInfo& node = stack[top];
        const int type = ReadNode(token, node, false);
        switch (type) {
        case XML_NODE_ELEMENT: {
            // GrowIndex may replace pages, so the record's reference is taken after it.
            if (m_nNextFree == m_nAllocated) GrowIndex(0);
            const int32_t pos = m_nNextFree++;
            XmlElementRecord& r = Rec(pos);
            uint32_t startTag = static_cast<uint32_t>(node.nLength);
            // A start tag longer than the 22-bit field is capped there and the document is
            // flagged; nLength keeps the true length.
            if (startTag > XML_MAX_START_TAG) {
                startTag = XML_MAX_START_TAG;
                tooLong(L"Element tag", node.nStart);
            }
            r.nStart = node.nStart;
            r.nLength = node.nLength;
            r.nTagLengths = startTag;
            r.nFlags = 0;
            r.nParent = parent;
            r.nFirstChild = 0;
            r.nNext = 0;
            XmlElementRecord& up = Rec(parent);
            // The first child's nPrev points to the last child. Children 3 and 5 have Rec(3).nPrev
            // 5; adding 7 sets Rec(5).nNext and Rec(3).nPrev to 7 and Rec(7).nPrev to 5.
            if (up.nFirstChild == 0) {
                up.nFirstChild = pos;
                r.nPrev = pos;
            } else {
                XmlElementRecord& firstSibling = Rec(up.nFirstChild);
                Rec(firstSibling.nPrev).nNext = pos;
                r.nPrev = firstSibling.nPrev;
                firstSibling.nPrev = pos;
            }
            if (first == 0) first = pos;
            // An empty-element tag opens no level.
            if (!(node.nFlags & XML_NODE_FLAG_EMPTY)) {
                open.push_back(pos);
                parent = pos;
                // The stack grows when top reaches its capacity, so slot top exists for the next
                // read: 6, then 18, then 42 slots.
                if (++top == capacity) {
                    int grown = capacity * 2 + 6;
                    std::unique_ptr<XmlNodeInfo[]> bigger(new XmlNodeInfo[grown]);
                    for (int i = 0; i < capacity; ++i) bigger[i] = stack[i];
                    stack = std::move(bigger);
                    capacity = grown;
                }
            }
            break;
        }
        case XML_NODE_END_TAG: {
            int match = -1;
            // Open elements are tried innermost first; MatchName compares the token's word with
            // each start tag's name, which begins one past its "<".
            for (int level = top - 1; level >= 0; --level) {
                const XmlNodeInfo& o = stack[level];
                if (token.MatchName(text + o.nStart + 1, o.nNameLength)) {
                    match = level;
                    break;
                }
            }
            // An end tag that matches no open element closes nothing.
            if (match < 0) {
                CString message;
                AppendQuoted(message, L"No start tag for end tag '", text + token.m_nStart, token.WordLength(),
                             L"' at offset ", node.nStart);
                fail(message);
                break;
            }
            const int endStart = node.nStart, endLength = node.nLength;
            // Elements opened inside the matched one are left unended: in <a><b></a>, b is closed
            // with its start tag only and its children follow it under a.
            leaveUnended(match + 1, true, endStart);
            const int32_t e = open[match];
            XmlElementRecord& r = Rec(e);
            uint32_t endTag = static_cast<uint32_t>(endLength);
            if (endTag > XML_MAX_END_TAG) {
                endTag = XML_MAX_END_TAG;
                tooLong(L"Element end tag", endStart);
            }
            // From the start tag's "<" to the end tag's last unit: a start at 10 and a 4-unit end
            // tag at 30 give 24.
            r.nLength = endStart + endLength - r.nStart;
            r.nTagLengths = r.StartTagLength() | (endTag << 22);
            parent = r.nParent;
            top = match;
            open.resize(match);
            break;
        }
        case XML_NODE_ERROR:
            fail(node.strText);
            break;
        case XML_NODE_END:
            leaveUnended(0, false, 0);
            return first;
        // Other nodes, such as text, comments and instructions, leave the index unchanged.
        default:
            break;
        }
    }
}

// ---- Loading ---------------------------------------------------------------

bool CXmlDoc::Load(LPCWSTR path) {
    if (LoadFileText(path, m_strText, &m_strResult, &m_nFlags)) {
        // Returns true for any readable file; whether it is well formed is left to IsWellFormed.
        ParseDocument();
        return true;
    }
    // The index is emptied for whatever text LoadFileText left.
    ClearIndex();
    return false;
}

// ---- Navigation ------------------------------------------------------------

bool CXmlDoc::IsLive(int32_t position) const {
    if (m_nAllocated <= 0 || m_nIndexedLength != m_strText.GetLength()) return false;
    if (position <= 0 || position >= m_nNextFree || position >= m_nAllocated) return false;
    const XmlElementRecord& r = Rec(position);
    // The record's range must lie in the text: with 100 units, nStart 90 and nLength 20 give 90 >
    // 80, so the position is dead.
    return r.nStart >= 0 && r.nLength > 0 && r.nStart <= m_nIndexedLength - r.nLength;
}

XmlElementRecord CXmlDoc::GetRecord(int32_t position) const {
    XmlElementRecord r;
    memset(&r, 0, sizeof(r));
    // Record 0, the document, can also be copied.
    if (position >= 0 && position < m_nNextFree && position < m_nAllocated) r = Rec(position);
    return r;
}

bool CXmlDoc::MatchElementName(int32_t position, LPCWSTR name) const {
    if (name == nullptr || name[0] == 0) return true;
    // The first word after "<" is the name; MatchName ignores what follows a space, "=", "/", "["
    // or "]" in name. Callers pass only live positions.
    XmlToken token(m_strText, m_strText.GetLength(), Rec(position).nStart + 1, m_nFlags);
    token.NextWord();
    return token.MatchName(name);
}

CString CXmlDoc::GetElementName(int32_t position) const {
    if (!IsLive(position)) return CString();
    XmlToken token(m_strText, m_strText.GetLength(), Rec(position).nStart + 1, m_nFlags);
    token.NextWord();
    return token.WordText();
}

void CXmlDoc::Rewind() { ResetPositions(); }

int32_t CXmlDoc::FindElementAt(int32_t parent, int32_t after, LPCWSTR name) const {
    int32_t candidate;
    // With an after-position, the search continues with its next sibling and parent is not used.
    if (after != 0) {
        if (!IsLive(after)) return 0;
        candidate = Rec(after).nNext;
    } else {
        if (parent != 0 && !IsLive(parent)) return 0;
        if (parent == 0 && (m_nAllocated <= 0 || m_nIndexedLength != m_strText.GetLength())) return 0;
        candidate = Rec(parent).nFirstChild;
    }
    // A dead record in the sibling chain ends the search with 0.
    for (; candidate != 0; candidate = Rec(candidate).nNext) {
        if (!IsLive(candidate)) return 0;
        if (MatchElementName(candidate, name)) return candidate;
    }
    return 0;
}

bool CXmlDoc::FindElement(LPCWSTR name) {
    if (m_nAllocated <= 0) return false;
    // After Rewind, parent and current are 0, so the first element of the document, the root, is
    // found.
    int32_t found = FindElementAt(m_nParent, m_nCurrent, name);
    if (found == 0) return false;
    m_nCurrent = found;
    m_nParent = Rec(found).nParent;
    m_nChild = 0;
    m_nNodeType = XML_NODE_ELEMENT;
    return true;
}

bool CXmlDoc::FindChildElement(LPCWSTR name) {
    // Without a current element, the first element at the current level is selected first.
    if (m_nCurrent == 0) FindElement(nullptr);
    int32_t found = FindElementAt(m_nCurrent, m_nChild, name);
    if (found == 0) return false;
    m_nChild = found;
    m_nCurrent = Rec(found).nParent;
    m_nParent = m_nCurrent != 0 ? Rec(m_nCurrent).nParent : 0;
    // If there is still no current element, the document level was searched: the found element
    // becomes the child with node type 0, under which GetAttribute returns empty.
    m_nNodeType = m_nCurrent != 0 ? XML_NODE_ELEMENT : 0;
    return true;
}

bool CXmlDoc::IntoElement() {
    if (m_nCurrent == 0 || m_nNodeType != XML_NODE_ELEMENT) return false;
    m_nParent = m_nCurrent;
    // The child found last becomes current; when it is 0, FindElement then starts with the first
    // child of the new parent.
    m_nCurrent = m_nChild;
    m_nChild = 0;
    m_nNodeType = m_nCurrent != 0 ? XML_NODE_ELEMENT : 0;
    return true;
}

bool CXmlDoc::OutOfElement() {
    if (m_nParent == 0) return false;
    if (!IsLive(m_nParent)) return false;
    // The element left becomes the child, so FindChildElement continues after it.
    m_nChild = m_nCurrent;
    m_nCurrent = m_nParent;
    m_nParent = Rec(m_nCurrent).nParent;
    m_nNodeType = XML_NODE_ELEMENT;
    return true;
}

CString CXmlDoc::GetChildText() const { return GetDataAt(m_nChild); }

CString CXmlDoc::GetAttribute(LPCWSTR name) const { return GetAttributeAt(m_nChild, name); }

CString CXmlDoc::GetDataAt(int32_t position) const {
    const int length = m_strText.GetLength();
    if (m_nAllocated <= 0 || m_nIndexedLength != length) return CString();
    LPCWSTR text = m_strText;
    int contentStart, contentEnd;
    if (position == 0) {
        // The document's own data is the whole text, and only when it has no element.
        if (Rec(0).nFirstChild != 0) return CString();
        contentStart = 0;
        contentEnd = length;
    } else {
        if (!IsLive(position)) return CString();
        const XmlElementRecord& r = Rec(position);
        const int startTag = StartTagSpan(text, length, r, m_nFlags);
        // An end-tag field at its maximum may stand for a longer tag: the
        // content then ends inside the end tag, which the walk below skips
        // as a node of its own.
        const int endTag = static_cast<int>(r.EndTagLength());
        // An element with children, and one spanning only its start tag, give empty data.
        if (r.nFirstChild != 0 || startTag >= r.nLength) return CString();
        contentStart = r.nStart + startTag;
        contentEnd = r.nStart + r.nLength - endTag;
    }
    if (contentStart < 0 || contentEnd > length || contentStart >= contentEnd) return CString();
    // Content without "<" is decoded as a whole.
    if (!wmemchr(text + contentStart, L'<', contentEnd - contentStart))
        return DecodeReferences(text + contentStart, contentEnd - contentStart);

    CString data;
    XmlToken token(text, length, contentStart, m_nFlags);
    XmlNodeInfo node;
    while (token.m_nNext < contentEnd) {
        const int type = ReadNode(token, node, false);
        if (type == XML_NODE_END) break;
        int from = node.nStart, count = node.nLength;
        // CDATA loses its 9-unit opening and 3-unit closing: "<![CDATA[ab]]>" is 14 units and
        // gives the 2 units "ab", copied without decoding.
        if (type == XML_NODE_CDATA) {
            from += 9;
            count -= 12;
        } else if (type != XML_NODE_TEXT) {
            continue;
        }
        if (from < 0 || count <= 0 || from > length - count) continue;
        if (type == XML_NODE_TEXT) data += DecodeReferences(text + from, count);
        else data.Append(text + from, count);
    }
    return data;
}

CString CXmlDoc::GetAttributeAt(int32_t position, LPCWSTR name) const {
    // The node type check applies to any position, so navigation must have reached an element
    // first.
    if (position == 0 || m_nNodeType != XML_NODE_ELEMENT || name == nullptr) return CString();
    if (!IsLive(position)) return CString();
    XmlToken token(m_strText, m_strText.GetLength(), Rec(position).nStart + 1, m_nFlags);
    if (!token.FindAttribute(name)) return CString();
    const int n = token.WordLength();
    // An empty value gives an empty string; a value-less attribute gives its own name.
    if (n <= 0 || token.m_nStart < 0 || token.m_nStart > m_strText.GetLength() - n) return CString();
    return DecodeReferences(static_cast<LPCWSTR>(m_strText) + token.m_nStart, n);
}
