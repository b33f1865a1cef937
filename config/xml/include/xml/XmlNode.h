// The lexical layer of the XML reader: a node reader that cuts a UTF-16
// text into nodes, a cursor that reads words, matches names and finds
// attributes inside a tag, and the decoder of character and entity
// references. Nothing here allocates or keeps state between calls; every
// scan stops at the text length given to the cursor (no terminating NUL is
// needed or relied on).
#pragma once

#include <windows.h>
#include <cstdint>

#include <classlib/cstring.h>

// Node types returned by ReadNextNode.
enum : int32_t {
    XML_NODE_END_TAG = 0,
    XML_NODE_ELEMENT = 1,      // start tag or empty-element tag
    XML_NODE_TEXT = 2,         // character data with something besides white space
    XML_NODE_WHITESPACE = 4,   // character data of space, tab, LF and CR only
    XML_NODE_CDATA = 8,
    XML_NODE_PI = 16,
    XML_NODE_COMMENT = 32,
    XML_NODE_DOCTYPE = 64,     // <!DOCTYPE ...>, or a stray <!ELEMENT/<!ATTLIST/<!NOTATION ...>
    XML_NODE_ERROR = -1,       // malformed markup; the message is the node's text
    XML_NODE_END = -2,         // end of the text
};

// Node flag: the start tag ends with "/>".
constexpr uint32_t XML_NODE_FLAG_EMPTY = 0x10000;

// Token flags.
constexpr uint32_t XML_TOKEN_NOCASE = 0x8;     // names compare without ASCII case
constexpr uint32_t XML_TOKEN_QUOTED = 0x8000;  // the last item of FindAttribute was quoted

// What the node reader found.
struct XmlNodeInfo {
    int32_t nType;
    int32_t nStart;       // offset of the node's first unit
    int32_t nLength;      // units the node spans
    uint32_t nFlags;      // XML_NODE_FLAG_EMPTY
    CString strText;      // start-tag or instruction name, or the message of a malformed node
    int32_t nNameLength;  // units of the name of a start tag, end tag or instruction (0 otherwise)

    XmlNodeInfo() : nType(XML_NODE_END), nStart(0), nLength(0), nFlags(0), nNameLength(0) {}
};

// A cursor over a text of known length.
class XmlToken {
public:
    XmlToken(LPCWSTR text, int length, int next = 0, uint32_t flags = 0)
        : m_pText(text), m_nLength(length < 0 ? 0 : length), m_nStart(next), m_nEnd(next - 1),
          m_nNext(next), m_nFlags(flags), m_nSpaceStart(0), m_nSpaceLength(0) {}

    // Skips white space and reads one word; false at the end of the text.
    bool NextWord();
    // Whether the word equals name, where name may carry a suffix after
    // " ", "=", "/", "[" or "]" that the match ignores.
    bool MatchName(LPCWSTR name) const;
    bool MatchName(LPCWSTR name, int nameLength) const;
    // The word's characters (empty when end < start).
    CString WordText() const;
    // Searches the attributes of the tag whose name starts at the next
    // position; on success the word is the attribute's value (or its own
    // name when it has no value).
    bool FindAttribute(LPCWSTR name);

    int WordLength() const { return m_nEnd >= m_nStart ? m_nEnd - m_nStart + 1 : 0; }

    LPCWSTR m_pText;
    int m_nLength;       // units of the text; nothing at or past it is read
    int m_nStart;        // first unit of the last word
    int m_nEnd;          // last unit of the last word (inclusive; < start when empty)
    int m_nNext;         // where scanning continues
    uint32_t m_nFlags;   // XML_TOKEN_NOCASE, XML_TOKEN_QUOTED
    int m_nSpaceStart;   // white space before the name FindAttribute matched
    int m_nSpaceLength;
};

// Reads the node that begins at the token's next position, moves the token
// past it and returns its type. For an end tag the tag's name becomes the
// token's word.
int ReadNextNode(XmlToken& token, XmlNodeInfo& node);
