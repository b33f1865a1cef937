// Node reader and word cursor.
#include "XmlInternal.h"

#include <cwchar>

namespace xmlimpl {

namespace {

// The markup that starts at a "<": what kind it is, where it ends and what
// went wrong.
struct Markup {
    // One of the XML_NODE_* kinds. ReadMarkup resets it to XML_NODE_ERROR and keeps that value for
    // markup it cannot classify.
    int type;
    int end;            // index after the markup
    // For a start tag this is s + 1, and for an end tag or instruction it is s + 2. nameLength
    // stays 0 for comments, CDATA and doctypes.
    int nameStart;
    int nameLength;
    // Holds XML_NODE_FLAG_EMPTY only when ScanTag saw a counting "/" right before the closing ">"
    // of a start tag.
    uint32_t flags;
    LPCWSTR incorrect;  // text of "Incorrect <text> at offset", or null
    LPCWSTR unended;    // kind for "<kind> at offset N unterminated", or null
};

// "=" does not end a name, so in "<a=b>" the name is "a=b".
inline bool IsNameStop(WCHAR c) { return IsSpace(c) || c == L'/' || c == L'>'; }

// Returns the index of the first white space, "/" or ">" at or after i, or n if there is none.
int ScanName(LPCWSTR p, int n, int i) {
    while (i < n && !IsNameStop(p[i])) ++i;
    return i;
}

// Scans a start tag or malformed markup from i to its closing ">", outside
// quoted attribute values. Malformed markup also stops right before a "<".
// Returns the index after the markup, or n when the text ends first
// (closed = false).
int ScanTag(LPCWSTR p, int n, int i, bool malformed, bool& closed, bool& empty) {
    // Set by an "=" outside quotes; the next non-space unit is then the first unit of a value.
    bool afterEq = false;
    WCHAR quote = 0;
    // In a malformed scan the first "/" never counts. For a start tag the scan begins right after
    // the name, so "<a/>" is empty at once. "<a b='1'/>" and "<a b />" are empty as well, but "<a
    // b/>" is not, because "b" clears slashCounts.
    bool slashCounts = !malformed;  // the next "/" follows the name, white space or a quote
    bool slashBefore = false;       // the previous unit was such a "/"
    closed = false;
    empty = false;
    for (; i < n; ++i) {
        WCHAR c = p[i];
        if (quote) {
            if (c == quote) {
                quote = 0;
                slashCounts = true;
                slashBefore = false;
            }
            continue;
        }
        // This is reached only outside quotes, so a ">" inside a quoted value does not end the
        // tag.
        if (c == L'>') {
            closed = true;
            empty = slashBefore;
            return i + 1;
        }
        // Stopping before the "<" lets the next ReadNode start at that "<". closed is true, so the
        // caller reports "Incorrect …", not "unterminated".
        if (malformed && c == L'<') {
            closed = true;
            return i;
        }
        if (IsSpace(c)) {
            slashCounts = true;
            slashBefore = false;
            continue;
        }
        if (afterEq) {
            // First unit of a value: a quote opens a quoted one; anything
            // else (another "=" included) starts an unquoted one, in which
            // quotes are ordinary.
            // A "/" there still counts for the empty-element mark when
            // white space came before it (<a b= />).
            afterEq = false;
            slashBefore = c == L'/' && slashCounts;
            slashCounts = false;
            if (c == L'"' || c == L'\'') quote = c;
            continue;
        }
        // An "=" ends any pending "/" mark, so "<a b=/>" followed by nothing else is not empty.
        // Its "/" is the first unit of the value, handled above.
        if (c == L'=') {
            afterEq = true;
            slashCounts = false;
            slashBefore = false;
        } else if (c == L'/') {
            slashBefore = slashCounts;
            slashCounts = false;
        } else if (c == L'"' || c == L'\'') {
            slashCounts = true;
            slashBefore = false;
        } else {
            slashCounts = false;
            slashBefore = false;
        }
    }
    // The text ended inside the tag, or inside a quoted value, before any ">".
    return n;
}

// Finds the ">" that completes the marker m (of length ml, ending in ">")
// at or after from. Returns the index after it, or -1.
int ScanToMarker(LPCWSTR p, int n, int from, const WCHAR* m, int ml) {
    // The scan begins where a whole marker could end at or after from. For a comment, from is s +
    // 4 and "-->" is 3 long, so the first candidate ">" is at s + 6. The dashes of "<!--" are
    // never reused, which means "<!-->" does not close itself.
    for (int i = from + ml - 1; i < n; ++i) {
        if (p[i] != L'>') continue;
        bool ok = true;
        // Compares the ml - 1 units that come before the ">" found.
        for (int k = 0; k < ml - 1; ++k)
            if (p[i - ml + 1 + k] != m[k]) {
                ok = false;
                break;
            }
        if (ok) return i + 1;
    }
    return -1;
}

// Forward declaration, because ReadDoctype and ReadMarkup call each other.
void ReadMarkup(LPCWSTR p, int n, int s, bool nested, Markup& m);

// A document-type declaration from s: runs to the first ">" outside nested
// markup.
void ReadDoctype(LPCWSTR p, int n, int s, Markup& m) {
    // s + 3 skips "<!D". No other part of the keyword is checked.
    int i = s + 3;
    while (i < n) {
        WCHAR c = p[i];
        if (c == L'>') {
            m.end = i + 1;
            return;
        }
        // Inner markup is read with nested = true, so a CDATA section or another "<!D" inside
        // becomes "Incorrect ! tag". Comments, instructions, elements and "<!E"/"<!A"/"<!N"
        // declarations are stepped over whole.
        if (c == L'<') {
            Markup inner;
            ReadMarkup(p, n, i, true, inner);
            // An unterminated inner item makes the whole doctype run to the end of the text. An
            // "incorrect" message already taken is kept instead of the unterminated one.
            if (inner.unended) {
                if (!m.incorrect) m.unended = L"Doctype";
                m.end = n;
                return;
            }
            // Only the first inner "incorrect" text is kept. Scanning then goes on after the inner
            // markup.
            if (inner.incorrect && !m.incorrect) m.incorrect = inner.incorrect;
            i = inner.end;
            continue;
        }
        ++i;
    }
    if (!m.incorrect) m.unended = L"Doctype";
    m.end = n;
}

void ReadMarkup(LPCWSTR p, int n, int s, bool nested, Markup& m) {
    // Every field is reset, because callers test incorrect and unended to decide whether the node
    // is an error.
    m.type = XML_NODE_ERROR;
    m.end = n;
    m.nameStart = s + 1;
    m.nameLength = 0;
    m.flags = 0;
    m.incorrect = nullptr;
    m.unended = nullptr;
    bool closed = false, empty = false;

    // Malformed markup still consumes up to its ">", or up to just before the next "<". The error
    // node then covers the bad text and reading resumes after it.
    auto malformed = [&](LPCWSTR text) {
        m.type = XML_NODE_ERROR;
        m.incorrect = text;
        m.end = ScanTag(p, n, s + 1, true, closed, empty);
    };

    // A "<" that is the last unit of the text.
    if (s + 1 >= n) {
        m.unended = L"tag";
        return;
    }
    WCHAR c = p[s + 1];
    // Any unit above 0x60 opens an element, which includes all non-ASCII units. A digit does not,
    // so "<1a>" at offset 7 gives "Incorrect tag name character at offset 7".
    if ((c >= L'A' && c <= L'Z') || c > 0x60 || c == L'_' || c == L':') {
        m.type = XML_NODE_ELEMENT;
        int nameEnd = ScanName(p, n, s + 1);
        m.nameLength = nameEnd - (s + 1);
        // Attributes are scanned from the end of the name. An empty-element mark only sets the
        // flag when the tag was closed.
        m.end = ScanTag(p, n, nameEnd, false, closed, empty);
        if (!closed) m.unended = L"Element tag";
        else if (empty) m.flags = XML_NODE_FLAG_EMPTY;
        return;
    }
    if (c == L'/') {
        m.type = XML_NODE_END_TAG;
        m.nameStart = s + 2;
        int nameEnd = ScanName(p, n, s + 2);
        m.nameLength = nameEnd - (s + 2);
        // An end tag ends at the first ">" after its name, with no quote handling. The guard skips
        // wmemchr when the name reaches the end of the text.
        const WCHAR* gt = nameEnd < n ? wmemchr(p + nameEnd, L'>', n - nameEnd) : nullptr;
        if (gt) m.end = static_cast<int>(gt - p) + 1;
        else m.unended = L"Element end tag";
        return;
    }
    if (c == L'?') {
        m.type = XML_NODE_PI;
        m.nameStart = s + 2;
        int nameEnd = ScanName(p, n, s + 2);
        m.nameLength = nameEnd - (s + 2);
        // For "<?xml version='1.0'?>" the name is "xml" (length 3), and the node ends after "?>".
        int e = ScanToMarker(p, n, s + 2, L"?>", 2);
        if (e >= 0) m.end = e;
        else m.unended = L"Processing instruction";
        return;
    }
    if (c != L'!') {
        malformed(L"tag name character");
        return;
    }
    // The text ends right after "<!".
    if (s + 2 >= n) {
        m.unended = L"tag";
        return;
    }
    WCHAR c2 = p[s + 2];
    if (c2 == L'-') {
        if (s + 3 >= n) {
            m.unended = L"tag";
            return;
        }
        // For example "<!-x>" gives "Incorrect comment tag".
        if (p[s + 3] != L'-') {
            malformed(L"comment tag");
            return;
        }
        m.type = XML_NODE_COMMENT;
        int e = ScanToMarker(p, n, s + 4, L"-->", 3);
        if (e >= 0) m.end = e;
        else m.unended = L"Comment";
        return;
    }
    // Only the unit right after "<![" is checked for "C" before the section is taken as CDATA
    // running to "]]>".
    if (c2 == L'[') {
        if (nested) {
            malformed(L"! tag");
            return;
        }
        if (s + 3 >= n) {
            m.unended = L"tag";
            return;
        }
        if (p[s + 3] != L'C') {
            malformed(L"tag");
            return;
        }
        m.type = XML_NODE_CDATA;
        int e = ScanToMarker(p, n, s + 4, L"]]>", 3);
        if (e >= 0) m.end = e;
        else m.unended = L"CDATA Section";
        return;
    }
    if (c2 == L'D') {
        if (nested) {
            malformed(L"! tag");
            return;
        }
        m.type = XML_NODE_DOCTYPE;
        ReadDoctype(p, n, s, m);
        return;
    }
    // Declarations starting "<!E", "<!A" or "<!N" are typed as doctype nodes. Each one ends at its
    // first ">" outside single or double quotes.
    if (c2 == L'E' || c2 == L'A' || c2 == L'N') {
        m.type = XML_NODE_DOCTYPE;
        WCHAR quote = 0;
        for (int i = s + 3; i < n; ++i) {
            WCHAR d = p[i];
            if (quote) {
                if (d == quote) quote = 0;
            } else if (d == L'"' || d == L'\'') {
                quote = d;
            } else if (d == L'>') {
                m.end = i + 1;
                return;
            }
        }
        m.unended = L"Doctype";
        return;
    }
    // Any other unit after "<!" is malformed.
    malformed(L"! tag");
}

// Writes the decimal digits of the value read as unsigned. tmp collects them in reverse and buf
// puts them back in order. Sixteen units is enough for the ten digits of any 32-bit value.
void AppendOffset(CString& s, int offset) {
    WCHAR buf[16];
    int len = 0;
    unsigned v = static_cast<unsigned>(offset);
    WCHAR tmp[16];
    // A do-while, so 0 still gives "0".
    do {
        tmp[len++] = static_cast<WCHAR>(L'0' + v % 10);
        v /= 10;
    } while (v);
    for (int k = 0; k < len; ++k) buf[k] = tmp[len - 1 - k];
    s.Append(buf, len);
}

}  // namespace

// Reads one node starting at tok.m_nNext and advances m_nNext past it, so calling it repeatedly
// walks the text. node.nStart and nLength give the node's range in the text.
int ReadNode(XmlToken& tok, XmlNodeInfo& node, bool copyName) {
    LPCWSTR p = tok.m_pText;
    const int n = tok.m_nLength;
    int s = tok.m_nNext;
    if (s < 0) s = 0;
    node.nFlags = 0;
    node.nStart = s;
    node.nNameLength = 0;
    // Cleared because strText carries either the copied name or the error message of the previous
    // node.
    if (!node.strText.IsEmpty()) node.strText.Empty();

    // At the end of the text the node is empty, and its start is clamped to n.
    if (s >= n || p == nullptr) {
        node.nStart = s < n ? s : n;
        node.nLength = 0;
        node.nType = XML_NODE_END;
        return XML_NODE_END;
    }

    // A run outside markup is white space only if nothing but white space comes before a "<" or
    // the end. Otherwise it is text that stops before "<" or just after a ">". For "  ab>c<" the
    // first node is "  ab>" (length 5) and the next is "c".
    if (p[s] != L'<') {
        int i = s;
        int type = XML_NODE_WHITESPACE;
        while (i < n && IsSpace(p[i])) ++i;
        if (i < n && p[i] != L'<') {
            type = XML_NODE_TEXT;
            ++i;
            for (; i < n; ++i) {
                WCHAR c = p[i];
                if (c == L'<') break;
                if (c == L'>') {
                    ++i;
                    break;
                }
            }
        }
        node.nType = type;
        node.nLength = i - s;
        tok.m_nNext = i;
        return type;
    }

    Markup m;
    ReadMarkup(p, n, s, false, m);
    // The node covers whatever the markup consumed, errors included. An unterminated item runs to
    // n, so the following call returns XML_NODE_END.
    node.nLength = m.end - s;
    tok.m_nNext = m.end;
    // For "<!-x>" at offset 12 the text is "Incorrect comment tag at offset 12". For "<!-- a" at
    // offset 0 it is "Comment at offset 0 unterminated".
    if (m.incorrect || m.unended) {
        node.nType = XML_NODE_ERROR;
        if (m.incorrect) {
            node.strText = L"Incorrect ";
            node.strText += m.incorrect;
            node.strText += L" at offset ";
            AppendOffset(node.strText, s);
        } else {
            node.strText = m.unended;
            node.strText += L" at offset ";
            AppendOffset(node.strText, s);
            node.strText += L" unterminated";
        }
        // Only end tags reach this point, as unterminated. Their name is still put into the
        // token's word range, like a complete end tag.
        if (m.type == XML_NODE_END_TAG) {
            tok.m_nStart = m.nameStart;
            // m_nEnd is inclusive, so an empty name leaves m_nEnd one before m_nStart.
            tok.m_nEnd = m.nameStart + m.nameLength - 1;
        }
        return XML_NODE_ERROR;
    }
    node.nType = m.type;
    node.nFlags = m.flags;
    switch (m.type) {
    case XML_NODE_ELEMENT:
    case XML_NODE_PI:
        node.nNameLength = m.nameLength;
        // FindDeclaredEncoding passes copyName = false. It matches names by reading fresh tokens
        // over the text, so nothing is copied.
        if (copyName && m.nameLength > 0) node.strText.SetString(p + m.nameStart, m.nameLength);
        break;
    case XML_NODE_END_TAG:
        node.nNameLength = m.nameLength;
        // The end tag's name becomes the token's current word, so callers can use MatchName or
        // WordText on it.
        tok.m_nStart = m.nameStart;
        tok.m_nEnd = m.nameStart + m.nameLength - 1;
        break;
    default:
        break;
    }
    return m.type;
}

// Negates through unsigned so that INT_MIN works. 0u - 2147483648u is 2147483648u, and
// AppendOffset reads the int back as unsigned, giving "-2147483648".
void AppendDecimal(CString& s, int value) {
    if (value < 0) {
        s += L'-';
        AppendOffset(s, static_cast<int>(0u - static_cast<unsigned>(value)));
    } else {
        AppendOffset(s, value);
    }
}

}  // namespace xmlimpl

using namespace xmlimpl;

// The public form always copies the names of start tags and instructions into the node's text.
int ReadNextNode(XmlToken& token, XmlNodeInfo& node) { return ReadNode(token, node, true); }

// Skips white space. A word is then either a single stop unit or a run of non-stop units, so
// 'a="b"' yields a, =, ", b, ". At the end of the text the word range is empty at m_nLength and
// false is returned.
bool XmlToken::NextWord() {
    int i = m_nNext < 0 ? 0 : m_nNext;
    while (i < m_nLength && IsSpace(m_pText[i])) ++i;
    m_nStart = i;
    if (i >= m_nLength) {
        m_nNext = i;
        m_nEnd = i - 1;
        return false;
    }
    int j = i + 1;
    // A stop unit is a word on its own.
    if (!IsWordStop(m_pText[i]))
        while (j < m_nLength && !IsWordStop(m_pText[j])) ++j;
    m_nEnd = j - 1;
    m_nNext = j;
    return true;
}

// The word must match the start of name. What follows in name must be its end or a suffix unit, so
// the word "a" matches "a" and "a=1" but the word "xm" does not match "xml". With XML_TOKEN_NOCASE
// only ASCII A–Z are folded.
bool XmlToken::MatchName(LPCWSTR name) const {
    if (name == nullptr) name = L"";
    const int n = WordLength();
    const bool nocase = (m_nFlags & XML_TOKEN_NOCASE) != 0;
    for (int k = 0; k < n; ++k) {
        WCHAR b = name[k];
        // A name shorter than the word fails.
        if (b == 0) return false;
        WCHAR a = m_pText[m_nStart + k];
        if (a != b && !(nocase && LowerAscii(a) == LowerAscii(b))) return false;
    }
    return IsNameSuffix(name[n]);
}

// Like the form above, but name need not be terminated. When the word uses up all nameLength
// units, the match is exact and name[n] is not read.
bool XmlToken::MatchName(LPCWSTR name, int nameLength) const {
    const int n = WordLength();
    // A null name or a negative length counts as empty, which only an empty word matches.
    if (name == nullptr || nameLength < 0) nameLength = 0;
    if (nameLength < n) return false;
    const bool nocase = (m_nFlags & XML_TOKEN_NOCASE) != 0;
    for (int k = 0; k < n; ++k) {
        WCHAR a = m_pText[m_nStart + k], b = name[k];
        if (a != b && !(nocase && LowerAscii(a) == LowerAscii(b))) return false;
    }
    return nameLength == n || IsNameSuffix(name[n]);
}

CString XmlToken::WordText() const {
    int n = WordLength();
    // An empty or out-of-range word gives an empty string.
    if (n <= 0 || m_nStart < 0 || m_nStart + n > m_nLength) return CString();
    return CString(m_pText + m_nStart, n);
}

// Walks the items of a tag from m_nNext: quoted strings, lone "=", and bare names or values. The
// first bare item is the tag name and is skipped. On a name match it returns true. If "=" follows,
// the word becomes the value, unquoted from quotes with XML_TOKEN_QUOTED set. With no "=", the
// word stays the name.
bool XmlToken::FindAttribute(LPCWSTR name) {
    const LPCWSTR p = m_pText;
    const int n = m_nLength;
    int i = m_nNext < 0 ? 0 : m_nNext;
    bool seenTagName = false;
    bool wantValue = false;  // the previous item was "="
    bool matched = false;
    m_nFlags &= ~XML_TOKEN_QUOTED;

    for (;;) {
        const int spaceStart = i;
        while (i < n && IsSpace(p[i])) ++i;
        if (i >= n) {
            m_nNext = i;
            // When the text ends after "name=", the value is an empty range at the end. When it
            // ends right after the matched name, the word stays the name.
            if (matched && wantValue) {
                m_nStart = i;
                m_nEnd = i - 1;
            }
            if (!matched) {
                m_nStart = i;
                m_nEnd = i - 1;
            }
            return matched;
        }
        const WCHAR c = p[i];
        int itemStart, itemEnd;  // inclusive end
        bool quoted = false;
        if (c == L'"' || c == L'\'') {
            quoted = true;
            // A quote with no closing partner runs to the end of the text.
            const WCHAR* close = i + 1 < n ? wmemchr(p + i + 1, c, n - i - 1) : nullptr;
            itemStart = i + 1;
            if (close) {
                itemEnd = static_cast<int>(close - p) - 1;
                i = itemEnd + 2;
            } else {
                itemEnd = n - 1;
                i = n;
            }
        } else {
            int j = i + 1;
            // An unquoted value runs to white space or ">", so "/" and "=" inside it are kept. In
            // "b=x/>" the value is "x/".
            if (wantValue) {
                if (c != L'>')
                    while (j < n && !IsSpace(p[j]) && p[j] != L'>') ++j;
            } else if (c != L'=' && c != L'>' && c != L'/' && c != L'?') {
                while (j < n && !IsSpace(p[j]) && p[j] != L'=' && p[j] != L'>' && p[j] != L'/' && p[j] != L'?') ++j;
            }
            itemStart = i;
            itemEnd = j - 1;
            i = j;
        }

        // A lone "=" only marks that the next item is a value.
        if (!quoted && !wantValue && c == L'=' && itemEnd == itemStart) {
            wantValue = true;
            continue;
        }
        // ">" always ends the tag. "/" and "?" end it only where a value is not expected, so in
        // "a=/x" the value is "/x".
        const bool endsTag = !quoted && (c == L'>' || (!wantValue && (c == L'/' || c == L'?')));
        if (matched) {
            if (wantValue) {
                if (endsTag) {
                    m_nStart = itemStart;
                    m_nEnd = itemStart - 1;
                } else {
                    m_nStart = itemStart;
                    m_nEnd = itemEnd;
                    if (quoted) m_nFlags |= XML_TOKEN_QUOTED;
                }
                m_nNext = i;
            } else {
                // The match had no "=". m_nNext is left at the following item so that it can still
                // be read.
                m_nNext = itemStart;
            }
            return true;
        }
        // The flag follows the last item seen, so it is set only when that item was quoted.
        if (quoted) m_nFlags |= XML_TOKEN_QUOTED;
        else m_nFlags &= ~XML_TOKEN_QUOTED;
        // The tag ended before a match: the result is false, with an empty word and m_nNext at the
        // closing item.
        if (endsTag) {
            m_nNext = itemStart;
            m_nStart = itemStart;
            m_nEnd = itemStart - 1;
            return false;
        }
        // Values of attributes that did not match are skipped.
        if (wantValue) {
            wantValue = false;
            continue;
        }
        // A quoted item that does not follow "=" is neither the tag name nor an attribute name.
        if (quoted) continue;
        if (!seenTagName) {
            seenTagName = true;
            continue;
        }
        m_nStart = itemStart;
        m_nEnd = itemEnd;
        if (MatchName(name)) {
            matched = true;
            // Records the white space before the matched name, from the end of the previous item
            // up to the name.
            m_nSpaceStart = spaceStart;
            m_nSpaceLength = itemStart - spaceStart;
        }
    }
}
