// CString: a wide, growable string that is exactly one pointer in size.
//
// The object holds a pointer to its characters; the length and capacity
// live in a small header just before them. Copies are deep (no sharing), so
// a CString can be handed to another thread or module without surprises.
// Needs only <windows.h> and standard headers.
//
// Format and AppendFormat take CString arguments as their text (%s). Other
// printf-style functions (swprintf, wsprintfW ...) would get the address of
// a copy instead: pass (LPCWSTR)str or str.GetString() to those.
#pragma once

#include <windows.h>
#include <cstdarg>
#include <cstddef>

class CString {
public:
    CString() noexcept;
    CString(const CString& other);
    CString(CString&& other) noexcept;
    // A string resource id made with MAKEINTRESOURCE loads that string.
    CString(LPCWSTR psz);
    CString(LPCWSTR pch, int nLength);
    explicit CString(WCHAR ch, int nRepeat = 1);
    // Converts from the ANSI code page.
    explicit CString(LPCSTR psz);
    ~CString();

    CString& operator=(const CString& other);
    CString& operator=(CString&& other) noexcept;
    CString& operator=(LPCWSTR psz);
    CString& operator=(WCHAR ch);

    CString& operator+=(const CString& s) { Append(s.m_psz, s.GetLength()); return *this; }
    CString& operator+=(LPCWSTR psz) { Append(psz); return *this; }
    CString& operator+=(WCHAR ch) { AppendChar(ch); return *this; }

    // Access
    int GetLength() const noexcept { return Hdr()->nLength; }
    bool IsEmpty() const noexcept { return GetLength() == 0; }
    void Empty();
    operator LPCWSTR() const noexcept { return m_psz; }
    LPCWSTR GetString() const noexcept { return m_psz; }
    WCHAR GetAt(int i) const;
    WCHAR operator[](int i) const { return GetAt(i); }
    void SetAt(int i, WCHAR ch);

    void SetString(LPCWSTR psz);
    void SetString(LPCWSTR pch, int nLength);
    void Append(LPCWSTR psz);
    void Append(LPCWSTR pch, int nLength);
    void AppendChar(WCHAR ch);

    // printf-style formatting (%s is a wide string, %S a narrow one; a
    // CString argument counts as its text). An invalid format leaves the
    // string empty.
    template <class... Args>
    void Format(LPCWSTR pszFormat, Args... args) {
        FormatArgs(pszFormat, VarArg(args)...);
    }
    void FormatV(LPCWSTR pszFormat, va_list args);
    template <class... Args>
    void AppendFormat(LPCWSTR pszFormat, Args... args) {
        AppendFormatArgs(pszFormat, VarArg(args)...);
    }
    void AppendFormatV(LPCWSTR pszFormat, va_list args);
    // Loads a string resource of the module the library is linked into (or
    // of the module set with CString::SetResourceHandle or
    // AfxSetResourceHandle); false and empty when it is missing.
    BOOL LoadString(UINT nID);
    static void SetResourceHandle(HINSTANCE hInst) noexcept;

    // Comparison (ordinal, by code unit)
    int Compare(LPCWSTR psz) const;
    int CompareNoCase(LPCWSTR psz) const;

    // Extraction: counts and positions are clamped to the string.
    CString Mid(int nFirst) const;
    CString Mid(int nFirst, int nCount) const;
    CString Left(int nCount) const;
    CString Right(int nCount) const;
    CString SpanIncluding(LPCWSTR pszSet) const;
    CString SpanExcluding(LPCWSTR pszSet) const;
    // Next token after iStart, skipping leading delimiters; iStart becomes
    // -1 (and the result empty) when no token is left.
    CString Tokenize(LPCWSTR pszTokens, int& iStart) const;

    // Search: index or -1.
    int Find(WCHAR ch, int nStart = 0) const;
    int Find(LPCWSTR pszSub, int nStart = 0) const;
    int ReverseFind(WCHAR ch) const;
    int FindOneOf(LPCWSTR pszSet) const;

    // Changes in place; these return *this.
    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();
    CString& Trim();
    CString& Trim(WCHAR ch);
    CString& Trim(LPCWSTR pszSet);
    CString& TrimLeft();
    CString& TrimLeft(WCHAR ch);
    CString& TrimLeft(LPCWSTR pszSet);
    CString& TrimRight();
    CString& TrimRight(WCHAR ch);
    CString& TrimRight(LPCWSTR pszSet);
    // These return a count or the new length.
    int Replace(WCHAR chOld, WCHAR chNew);
    int Replace(LPCWSTR pszOld, LPCWSTR pszNew);
    int Remove(WCHAR ch);
    int Insert(int nIndex, WCHAR ch);
    int Insert(int nIndex, LPCWSTR psz);
    int Delete(int nIndex, int nCount = 1);
    void Truncate(int nNewLength);

    // Direct buffer access. GetBuffer returns room for at least nMinLength
    // characters plus the terminator; ReleaseBuffer(-1) takes the length up
    // to the first NUL within that room.
    LPWSTR GetBuffer();
    LPWSTR GetBuffer(int nMinLength);
    LPWSTR GetBufferSetLength(int nLength);
    void ReleaseBuffer(int nNewLength = -1);
    void Preallocate(int nLength);
    void FreeExtra();
    int GetAllocLength() const noexcept { return Hdr()->nAlloc; }

    // A BSTR copy for COM callers (SysFreeString it).
    BSTR AllocSysString() const;

private:
    // What a formatting argument becomes in "...": a CString its characters,
    // everything else itself.
    template <class T>
    static const T& VarArg(const T& v) noexcept { return v; }
    static LPCWSTR VarArg(const CString& s) noexcept { return s.m_psz; }
    void FormatArgs(LPCWSTR pszFormat, ...);
    void AppendFormatArgs(LPCWSTR pszFormat, ...);

    struct Header {
        int nLength;
        int nAlloc;  // characters of room, not counting the terminator
    };
    Header* Hdr() const noexcept { return reinterpret_cast<Header*>(m_psz) - 1; }
    bool IsShared() const noexcept;
    void Reserve(int nLength, bool keep);
    void SetLength(int nLength);

    LPWSTR m_psz;
};

static_assert(sizeof(CString) == sizeof(void*), "CString must stay one pointer in size");

CString operator+(const CString& a, const CString& b);
CString operator+(const CString& a, LPCWSTR b);
CString operator+(LPCWSTR a, const CString& b);
CString operator+(const CString& a, WCHAR b);
CString operator+(WCHAR a, const CString& b);

inline bool operator==(const CString& a, const CString& b) { return a.GetLength() == b.GetLength() && a.Compare(b) == 0; }
inline bool operator==(const CString& a, LPCWSTR b) { return a.Compare(b) == 0; }
inline bool operator==(LPCWSTR a, const CString& b) { return b.Compare(a) == 0; }
inline bool operator!=(const CString& a, const CString& b) { return !(a == b); }
inline bool operator!=(const CString& a, LPCWSTR b) { return !(a == b); }
inline bool operator!=(LPCWSTR a, const CString& b) { return !(a == b); }
inline bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
inline bool operator<(const CString& a, LPCWSTR b) { return a.Compare(b) < 0; }
inline bool operator<(LPCWSTR a, const CString& b) { return b.Compare(a) > 0; }
inline bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
inline bool operator>(const CString& a, LPCWSTR b) { return a.Compare(b) > 0; }
inline bool operator>(LPCWSTR a, const CString& b) { return b.Compare(a) < 0; }
inline bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
inline bool operator<=(const CString& a, LPCWSTR b) { return a.Compare(b) <= 0; }
inline bool operator<=(LPCWSTR a, const CString& b) { return b.Compare(a) >= 0; }
inline bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }
inline bool operator>=(const CString& a, LPCWSTR b) { return a.Compare(b) >= 0; }
inline bool operator>=(LPCWSTR a, const CString& b) { return b.Compare(a) <= 0; }
