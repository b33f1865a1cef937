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

}  // namespace xmlimpl
