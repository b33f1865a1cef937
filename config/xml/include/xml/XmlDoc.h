// CXmlDoc: a read-only XML document. A file is decoded into one UTF-16
// text (LoadFileText), parsed into an index of element records that hold
// only offsets into that text (ParseDocument), and walked with three
// positions: parent, current element and child.
//
//     CXmlDoc doc;
//     if (doc.Load(path)) {              // or LoadFileText + ParseDocument
//         doc.Rewind();
//         doc.FindElement();              // the root
//         while (doc.FindChildElement(L"button"))
//             CString pos = doc.GetAttribute(L"pos");
//     }
//
// Positions are element numbers in document order, from 1; 0 stands for the
// document itself. They stay valid until the next parse.
#pragma once

#include <windows.h>
#include <cstdint>

#include <classlib/cstring.h>
#include <xml/XmlNode.h>

// Bits of the flags word that LoadFileText updates.
constexpr uint32_t XML_FILE_UTF16LE = 0x1;     // the file carried the UTF-16LE mark
constexpr uint32_t XML_FILE_UTF8 = 0x4;        // the file carried the UTF-8 mark
constexpr uint32_t XML_FILE_READING = 0x10;    // set only while a file is open
constexpr uint32_t XML_FILE_RESERVED = 0x60;   // cleared on return
constexpr uint32_t XML_FILE_UTF16BE = 0x80;    // the file carried the UTF-16BE mark

// Record 0's flag: the document is not well formed.
constexpr uint32_t XML_DOC_NOT_WELL_FORMED = 0x800000;

// One element of the index (32 bytes).
struct XmlElementRecord {
    int32_t nStart;        // offset of the "<" of the start tag
    int32_t nLength;       // start tag to end of end tag (start tag only when empty or unended)
    uint32_t nTagLengths;  // low 22 bits: start-tag length; high 10 bits: end-tag length
    uint32_t nFlags;       // record 0: XML_DOC_NOT_WELL_FORMED
    int32_t nParent;
    int32_t nFirstChild;
    int32_t nNext;
    int32_t nPrev;         // in a first child: the last child of the same parent

    uint32_t StartTagLength() const { return nTagLengths & 0x3FFFFF; }
    uint32_t EndTagLength() const { return nTagLengths >> 22; }
};
static_assert(sizeof(XmlElementRecord) == 32, "element records are 32 bytes");

constexpr int XML_INDEX_PAGE_SHIFT = 16;
constexpr int XML_INDEX_PAGE_SIZE = 1 << XML_INDEX_PAGE_SHIFT;  // records per full page
constexpr uint32_t XML_MAX_START_TAG = 0x3FFFFF;
constexpr uint32_t XML_MAX_END_TAG = 0x3FF;

class CXmlDoc {
public:
    CXmlDoc();
    ~CXmlDoc();
    CXmlDoc(const CXmlDoc&) = delete;
    CXmlDoc& operator=(const CXmlDoc&) = delete;

    // ---- Loading -------------------------------------------------------
    // Reads a file into text, recognising a byte-order mark, a declared
    // encoding or UTF-8, and converts it to UTF-16. result (optional) gets
    // a short report, flags (optional) the mark bits. True when the file was
    // opened and all of it read. text is emptied on every path.
    static bool LoadFileText(LPCWSTR path, CString& text, CString* result = nullptr,
                             uint32_t* flags = nullptr);
    // Code page for an encoding name: 0 for an empty name, 65005 for
    // "UTF-32...", -1 for an unknown name (callers treat -1 as 0).
    static int32_t CodePageFromEncoding(LPCWSTR name);
    // Characters with character and entity references replaced.
    static CString DecodeReferences(LPCWSTR chars, int length);

    // Loads the file into this document and parses it. False when the file
    // could not be read; the document is then empty (every search misses).
    // The parse's verdict is IsWellFormed().
    bool Load(LPCWSTR path);

    // Rebuilds the index from the text; true when the document is well
    // formed (one root element, no error).
    bool ParseDocument();
    bool IsWellFormed() const;

    // The document's own text, result text and flags word, for callers that
    // run LoadFileText themselves.
    CString& Text() { return m_strText; }
    const CString& Text() const { return m_strText; }
    CString& ResultText() { return m_strResult; }
    const CString& ResultText() const { return m_strResult; }
    uint32_t& Flags() { return m_nFlags; }
    uint32_t Flags() const { return m_nFlags; }

    // ---- Navigation ----------------------------------------------------
    void Rewind();
    // Next element at the current level (the root after Rewind); an empty
    // or absent name matches every element.
    bool FindElement(LPCWSTR name = nullptr);
    // Next child of the current element with that name.
    bool FindChildElement(LPCWSTR name = nullptr);
    bool IntoElement();
    bool OutOfElement();
    // First child of parent after the after-position with that name; 0 when none.
    int32_t FindElementAt(int32_t parent, int32_t after, LPCWSTR name) const;

    // Decoded character data / attribute value of the child found last.
    CString GetChildText() const;
    CString GetAttribute(LPCWSTR name) const;
    // The same for any element position.
    CString GetDataAt(int32_t position) const;
    CString GetAttributeAt(int32_t position, LPCWSTR name) const;

    int32_t GetParentPos() const { return m_nParent; }
    int32_t GetCurrentPos() const { return m_nCurrent; }
    int32_t GetChildPos() const { return m_nChild; }
    int32_t GetNodeType() const { return m_nNodeType; }
    // Number of records in use (elements + 1 for the document).
    int32_t GetRecordCount() const { return m_nNextFree; }
    // A copy of one record; a zeroed record for a position not in use.
    XmlElementRecord GetRecord(int32_t position) const;
    // The element's name (first word of its start tag); empty for 0.
    CString GetElementName(int32_t position) const;

    // Makes room for at least count records (0: one and a half times the
    // next free position); at most one page more per call.
    bool GrowIndex(int32_t count);
    int32_t GetAllocatedRecords() const { return m_nAllocated; }

private:
    int32_t BuildElementIndex(XmlToken& token);
    void ClearIndex();
    void ResetPositions();
    bool IsLive(int32_t position) const;
    bool MatchElementName(int32_t position, LPCWSTR name) const;
    XmlElementRecord& Rec(int32_t p) { return m_ppPages[p >> XML_INDEX_PAGE_SHIFT][p & (XML_INDEX_PAGE_SIZE - 1)]; }
    const XmlElementRecord& Rec(int32_t p) const { return m_ppPages[p >> XML_INDEX_PAGE_SHIFT][p & (XML_INDEX_PAGE_SIZE - 1)]; }
    void LeaveUnended(int32_t element, int32_t nameLength, const XmlToken* endTag, int32_t endTagStart);

    CString m_strText;
    CString m_strResult;
    int32_t m_nParent;
    int32_t m_nCurrent;
    int32_t m_nChild;
    int32_t m_nNextFree;
    int32_t m_nNodeType;
    uint32_t m_nFlags;
    XmlElementRecord** m_ppPages;
    int32_t m_nAllocated;
    int32_t m_nPageSlots;
    int32_t m_nIndexedLength;  // text length the index was built for
};

// The declared encoding of a text (XML declaration or HTML meta tag), as
// written; empty when none is found.
CString FindDeclaredEncoding(const CString& text);
CString FindDeclaredEncoding(LPCWSTR text, int length);
// Whether bytes pass the reader's UTF-8 test.
bool IsUtf8Text(const void* bytes, size_t count);
// The system's one-line message for the calling thread's last error.
CString GetSystemErrorText();
