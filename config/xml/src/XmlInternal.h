// Helpers shared by the reader's source files.
#pragma once

#include <xml/XmlDoc.h>
#include <xml/XmlNode.h>

namespace xmlimpl {

inline bool IsSpace(WCHAR c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r'; }

inline WCHAR LowerAscii(WCHAR c) { return (c >= L'A' && c <= L'Z') ? static_cast<WCHAR>(c + 32) : c; }

// Units that end a word of XmlToken::NextWord.
inline bool IsWordStop(WCHAR c) {
    switch (c) {
    case L' ': case L'\t': case L'\n': case L'\r':
    case L'<': case L'>': case L'=': case L'\\': case L'/': case L'?': case L'!':
    case L'"': case L'\'': case L';':
        return true;
    default:
        return false;
    }
}

// What may follow the matched part of a wanted name.
inline bool IsNameSuffix(WCHAR c) {
    return c == 0 || c == L' ' || c == L'=' || c == L'/' || c == L'[' || c == L']';
}

// ReadNextNode; without copyName the name of a start tag or instruction is
// not copied into the node's text (nNameLength still says how long it is).
int ReadNode(XmlToken& token, XmlNodeInfo& node, bool copyName);

void AppendDecimal(CString& s, int value);

// A hash index over a constant table of names, built at compile time:
// head[b] is the first entry of bucket b and next[i] the entry after i in
// its bucket, in table order; -1 ends a chain.
template <int Buckets, int Count>
struct NameIndex {
    int16_t head[Buckets];
    int16_t next[Count];
};

// bucket(i) is the bucket of entry i.
template <int Buckets, int Count, class BucketOf>
constexpr NameIndex<Buckets, Count> BuildNameIndex(BucketOf bucket) {
    NameIndex<Buckets, Count> x{};
    for (int b = 0; b < Buckets; ++b) x.head[b] = -1;
    for (int i = Count - 1; i >= 0; --i) {
        int b = bucket(i);
        x.next[i] = x.head[b];
        x.head[b] = static_cast<int16_t>(i);
    }
    return x;
}

}  // namespace xmlimpl
