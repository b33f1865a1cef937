// CString: storage, formatting, search and editing.
#include "classlib/cstring.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <new>

// The base of the module this file is linked into. LoadString falls back to it when no handle is
// set.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

// The layout copies a buffer's prefix: two ints, then the text, as the static_assert below checks.
// The shared empty string therefore answers length and room queries with 0 and 0, like a real
// buffer.
struct EmptyData {
    int nLength;
    int nAlloc;
    WCHAR ch;
};
// The one shared empty string of this module; read-only.
const EmptyData g_empty = {0, 0, L'\0'};
// The const_cast only fits the type. Writers go through Reserve or SetLength, which leave the
// empty string alone.
LPWSTR EmptyText() noexcept { return const_cast<LPWSTR>(&g_empty.ch); }

// This is a copy separate from afx.cpp's handle; AfxSetResourceHandle sets both.
HINSTANCE g_hResource = nullptr;

int SafeLen(LPCWSTR psz) {
    // Null, or a resource id in place of a text: nothing to copy.
    if (psz == nullptr || IS_INTRESOURCE(psz)) return 0;
    size_t n = wcslen(psz);
    // The same cap as Reserve. It keeps later length sums inside int and throws bad_alloc beyond
    // it.
    if (n > static_cast<size_t>(INT_MAX / 2 - 16)) throw std::bad_alloc();
    return static_cast<int>(n);
}

bool InSet(WCHAR ch, LPCWSTR set) {
    // A null set matches nothing. SpanIncluding then gives an empty string, and SpanExcluding the
    // whole string.
    if (set == nullptr) return false;
    for (; *set; ++set)
        if (*set == ch) return true;
    return false;
}

bool IsSpace(WCHAR ch) { return iswspace(ch) != 0; }

}  // namespace

static_assert(offsetof(EmptyData, ch) == 2 * sizeof(int), "empty string layout");

CString::CString() noexcept : m_psz(EmptyText()) {}

CString::CString(const CString& other) : m_psz(EmptyText()) {
    // The text is copied, not shared, so each CString owns its own buffer.
    SetString(other.m_psz, other.GetLength());
}

// The source's buffer is taken and the source is left empty. Nothing is allocated, hence noexcept.
CString::CString(CString&& other) noexcept : m_psz(other.m_psz) {
    other.m_psz = EmptyText();
}

CString::CString(LPCWSTR psz) : m_psz(EmptyText()) {
    // A pointer that is really a MAKEINTRESOURCE id loads that string resource.
    if (psz != nullptr && IS_INTRESOURCE(psz))
        LoadString(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(psz)));
    else
        SetString(psz);
}

CString::CString(LPCWSTR pch, int nLength) : m_psz(EmptyText()) {
    SetString(pch, nLength);
}

CString::CString(WCHAR ch, int nRepeat) : m_psz(EmptyText()) {
    // A count of zero or less gives an empty string.
    if (nRepeat > 0) {
        Reserve(nRepeat, false);
        for (int i = 0; i < nRepeat; ++i) m_psz[i] = ch;
        SetLength(nRepeat);
    }
}

CString::CString(LPCSTR psz) : m_psz(EmptyText()) {
    if (psz == nullptr || *psz == '\0') return;
    // The first call counts the characters including the terminator, so n - 1 are kept. For
    // example, "abc" gives n = 4, so 3 characters.
    int n = MultiByteToWideChar(CP_ACP, 0, psz, -1, nullptr, 0);
    if (n <= 1) return;
    Reserve(n - 1, false);
    MultiByteToWideChar(CP_ACP, 0, psz, -1, m_psz, n);
    SetLength(n - 1);
}

CString::~CString() {
    // The shared empty string is never freed.
    if (!IsShared()) ::operator delete(Hdr());
}

CString& CString::operator=(const CString& other) {
    if (this != &other) SetString(other.m_psz, other.GetLength());
    return *this;
}

CString& CString::operator=(CString&& other) noexcept {
    if (this != &other) {
        if (!IsShared()) ::operator delete(Hdr());
        m_psz = other.m_psz;
        other.m_psz = EmptyText();
    }
    return *this;
}

CString& CString::operator=(LPCWSTR psz) {
    SetString(psz);
    return *this;
}

CString& CString::operator=(WCHAR ch) {
    // Passing an explicit length of 1 means ch needs no terminator.
    SetString(&ch, 1);
    return *this;
}

// The empty string is told by its zero room, not by its address: each
// module that links this library has its own empty string, and a CString
// handed across (to the Popfold library) may hold the other module's one.
// Every buffer of our own has room for at least one character.
bool CString::IsShared() const noexcept { return Hdr()->nAlloc == 0; }

// Makes room for nLength characters (plus the terminator). With keep the
// current text survives; the old buffer is freed only after the new one
// exists, so a source that points into it stays valid until then.
void CString::Reserve(int nLength, bool keep) {
    // Negative sizes are refused the same way as oversized ones.
    if (nLength < 0 || nLength > INT_MAX / 2 - 16) throw std::bad_alloc();
    Header* old = Hdr();
    // With enough room nothing happens, even when keep is false, so the text stays as it is.
    if (nLength <= old->nAlloc) return;
    int alloc = nLength;
    if (old->nAlloc > 0) {
        // Room grows by half when that is larger than the request. With room 10, asking for 11
        // gives 15, and asking for 20 gives 20. Seven is the least room.
        int grown = old->nAlloc + old->nAlloc / 2;
        if (grown > alloc && grown <= INT_MAX / 2 - 16) alloc = grown;
    }
    if (alloc < 7) alloc = 7;
    // The alloc + 1 slots leave space for the terminator after the header.
    Header* h = static_cast<Header*>(::operator new(sizeof(Header) + (alloc + 1) * sizeof(WCHAR)));
    h->nAlloc = alloc;
    h->nLength = 0;
    LPWSTR p = reinterpret_cast<LPWSTR>(h + 1);
    if (keep) {
        h->nLength = old->nLength;
        memcpy(p, m_psz, (old->nLength + 1) * sizeof(WCHAR));
    } else {
        p[0] = L'\0';
    }
    m_psz = p;
    // The old buffer is freed only if it was not the shared empty string.
    if (old->nAlloc != 0) ::operator delete(old);
}

void CString::SetLength(int nLength) {
    if (IsShared()) return;  // only ever 0 here
    Hdr()->nLength = nLength;
    m_psz[nLength] = L'\0';
}

void CString::Empty() {
    if (!IsShared()) {
        ::operator delete(Hdr());
        m_psz = EmptyText();
    }
}

WCHAR CString::GetAt(int i) const {
    // RaiseException throws a structured exception, not a C++ one. Because it is non-continuable,
    // a handler cannot resume past it.
    if (i < 0 || i >= GetLength())
        RaiseException(EXCEPTION_ARRAY_BOUNDS_EXCEEDED, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    return m_psz[i];
}

void CString::SetAt(int i, WCHAR ch) {
    if (i < 0 || i >= GetLength())
        RaiseException(EXCEPTION_ARRAY_BOUNDS_EXCEEDED, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    m_psz[i] = ch;
}

void CString::SetString(LPCWSTR psz) { SetString(psz, SafeLen(psz)); }

void CString::SetString(LPCWSTR pch, int nLength) {
    // Null or a length of zero or less clears the text but keeps the room.
    if (pch == nullptr || nLength <= 0) {
        if (!IsShared()) SetLength(0);
        return;
    }
    // This path allocates exactly nLength, without the growth that Reserve and Append add.
    if (nLength > Hdr()->nAlloc) {
        // The source may lie inside our own buffer: copy before freeing.
        Header* h = static_cast<Header*>(::operator new(sizeof(Header) + (nLength + 1) * sizeof(WCHAR)));
        h->nAlloc = nLength;
        h->nLength = nLength;
        LPWSTR p = reinterpret_cast<LPWSTR>(h + 1);
        memcpy(p, pch, nLength * sizeof(WCHAR));
        p[nLength] = L'\0';
        if (!IsShared()) ::operator delete(Hdr());
        m_psz = p;
        return;
    }
    // memmove handles a source inside this buffer, as in s.SetString(s.GetString() + 2).
    memmove(m_psz, pch, nLength * sizeof(WCHAR));
    SetLength(nLength);
}

void CString::Append(LPCWSTR psz) { Append(psz, SafeLen(psz)); }

void CString::Append(LPCWSTR pch, int nLength) {
    if (pch == nullptr || nLength <= 0) return;
    int len = GetLength();
    // The check is written as a subtraction, so len + nLength is never formed when it would
    // overflow.
    if (nLength > INT_MAX / 2 - 16 - len) throw std::bad_alloc();
    if (len + nLength > Hdr()->nAlloc) {
        // Keep the source alive across the reallocation (it may be ours).
        Header* old = Hdr();
        // IsShared reads through m_psz, so it is captured before m_psz moves to the new buffer.
        bool shared = IsShared();
        int alloc = len + nLength;
        int grown = old->nAlloc + old->nAlloc / 2;
        if (grown > alloc && grown <= INT_MAX / 2 - 16) alloc = grown;
        if (alloc < 7) alloc = 7;
        Header* h = static_cast<Header*>(::operator new(sizeof(Header) + (alloc + 1) * sizeof(WCHAR)));
        h->nAlloc = alloc;
        LPWSTR p = reinterpret_cast<LPWSTR>(h + 1);
        memcpy(p, m_psz, len * sizeof(WCHAR));
        memcpy(p + len, pch, nLength * sizeof(WCHAR));
        h->nLength = len + nLength;
        p[len + nLength] = L'\0';
        m_psz = p;
        if (!shared) ::operator delete(old);
        return;
    }
    // memmove again, since the source may lie in this buffer.
    memmove(m_psz + len, pch, nLength * sizeof(WCHAR));
    SetLength(len + nLength);
}

void CString::AppendChar(WCHAR ch) { Append(&ch, 1); }

void CString::FormatArgs(LPCWSTR pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    FormatV(pszFormat, args);
    va_end(args);
}

void CString::FormatV(LPCWSTR pszFormat, va_list args) {
    Empty();
    AppendFormatV(pszFormat, args);
}

void CString::AppendFormatArgs(LPCWSTR pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    AppendFormatV(pszFormat, args);
    va_end(args);
}

void CString::AppendFormatV(LPCWSTR pszFormat, va_list args) {
    if (pszFormat == nullptr) return;
    va_list count;
    va_copy(count, args);
    // The runtime's own wide printf: %s is wide there, as Windows code expects.
    int n = _vscwprintf(pszFormat, count);
    // A va_list can be read only once, so the counting pass and the writing pass each use their
    // own copy.
    va_end(count);
    // A format error (-1) or empty output leaves the text as it was.
    if (n <= 0) return;
    int len = GetLength();
    // Room for len + n characters lets _vsnwprintf write n characters plus the terminator in n + 1
    // slots.
    Reserve(len + n, true);
    va_list out;
    va_copy(out, args);
    int written = _vsnwprintf(m_psz + len, n + 1, pszFormat, out);
    va_end(out);
    // An unexpected result drops what was written and keeps the old text.
    if (written < 0 || written > n) written = 0;
    SetLength(len + written);
}

void CString::SetResourceHandle(HINSTANCE hInst) noexcept { g_hResource = hInst; }

BOOL CString::LoadString(UINT nID) {
    // Without a resource handle: the module this code is linked into.
    HINSTANCE h = g_hResource ? g_hResource : reinterpret_cast<HINSTANCE>(&__ImageBase);
    LPCWSTR p = nullptr;
    // With a zero buffer size LoadStringW hands out a read-only pointer to
    // the resource text (not NUL-terminated) and returns its length.
    int n = ::LoadStringW(h, nID, reinterpret_cast<LPWSTR>(&p), 0);
    // A missing or empty string empties the text and returns FALSE.
    if (n <= 0 || p == nullptr) {
        Empty();
        return FALSE;
    }
    // SetString copies exactly n characters, since the resource text has no terminator.
    SetString(p, n);
    return TRUE;
}

// Null counts as the empty string. The order is wcscmp's, by code unit.
int CString::Compare(LPCWSTR psz) const { return wcscmp(m_psz, psz ? psz : L""); }

int CString::CompareNoCase(LPCWSTR psz) const { return _wcsicmp(m_psz, psz ? psz : L""); }

CString CString::Mid(int nFirst) const { return Mid(nFirst, INT_MAX); }

// Both arguments are clamped. On "hello", Mid(2, 10) gives "llo", and a start past the end gives
// an empty string.
CString CString::Mid(int nFirst, int nCount) const {
    int len = GetLength();
    if (nFirst < 0) nFirst = 0;
    if (nFirst > len) nFirst = len;
    if (nCount < 0) nCount = 0;
    if (nCount > len - nFirst) nCount = len - nFirst;
    return CString(m_psz + nFirst, nCount);
}

CString CString::Left(int nCount) const { return Mid(0, nCount); }

// A count larger than the length gives the whole string; on "abc", Right(10) gives "abc".
CString CString::Right(int nCount) const {
    int len = GetLength();
    if (nCount < 0) nCount = 0;
    if (nCount > len) nCount = len;
    return CString(m_psz + len - nCount, nCount);
}

CString CString::SpanIncluding(LPCWSTR pszSet) const {
    int i = 0;
    while (i < GetLength() && InSet(m_psz[i], pszSet)) ++i;
    return Left(i);
}

CString CString::SpanExcluding(LPCWSTR pszSet) const {
    int i = 0;
    while (i < GetLength() && !InSet(m_psz[i], pszSet)) ++i;
    return Left(i);
}

// Delimiters from iStart on are skipped, the run up to the next delimiter is returned, and iStart
// moves past it. With "a,,b" and ",": the first call gives "a" and iStart 2. The second skips the
// comma at 2 and gives "b" with iStart 4. The third finds iStart at the length and returns empty
// with iStart -1, the end signal.
CString CString::Tokenize(LPCWSTR pszTokens, int& iStart) const {
    int len = GetLength();
    if (iStart < 0 || iStart >= len) {
        iStart = -1;
        return CString();
    }
    int i = iStart;
    while (i < len && InSet(m_psz[i], pszTokens)) ++i;
    if (i >= len) {
        iStart = -1;
        return CString();
    }
    int j = i;
    while (j < len && !InSet(m_psz[j], pszTokens)) ++j;
    iStart = j < len ? j + 1 : j;
    return CString(m_psz + i, j - i);
}

int CString::Find(WCHAR ch, int nStart) const {
    int len = GetLength();
    if (nStart < 0) nStart = 0;
    for (int i = nStart; i < len; ++i)
        if (m_psz[i] == ch) return i;
    return -1;
}

// A start past the end gives -1. An empty pszSub is found at nStart, since wcsstr matches an empty
// needle at once.
int CString::Find(LPCWSTR pszSub, int nStart) const {
    if (pszSub == nullptr) return -1;
    int len = GetLength();
    if (nStart < 0) nStart = 0;
    if (nStart > len) return -1;
    const wchar_t* p = wcsstr(m_psz + nStart, pszSub);
    return p ? static_cast<int>(p - m_psz) : -1;
}

int CString::ReverseFind(WCHAR ch) const {
    for (int i = GetLength() - 1; i >= 0; --i)
        if (m_psz[i] == ch) return i;
    return -1;
}

int CString::FindOneOf(LPCWSTR pszSet) const {
    for (int i = 0; i < GetLength(); ++i)
        if (InSet(m_psz[i], pszSet)) return i;
    return -1;
}

CString& CString::MakeUpper() {
    // The case is changed in place with the system's case mapping, bounded by the length.
    if (!IsEmpty()) CharUpperBuffW(m_psz, GetLength());
    return *this;
}

CString& CString::MakeLower() {
    if (!IsEmpty()) CharLowerBuffW(m_psz, GetLength());
    return *this;
}

CString& CString::MakeReverse() {
    for (int i = 0, j = GetLength() - 1; i < j; ++i, --j) {
        WCHAR t = m_psz[i];
        m_psz[i] = m_psz[j];
        m_psz[j] = t;
    }
    return *this;
}

// Trimming the right first makes the left Delete move fewer characters.
CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(WCHAR ch) { return TrimRight(ch).TrimLeft(ch); }
CString& CString::Trim(LPCWSTR pszSet) { return TrimRight(pszSet).TrimLeft(pszSet); }

CString& CString::TrimLeft() {
    int i = 0;
    while (i < GetLength() && IsSpace(m_psz[i])) ++i;
    if (i > 0) Delete(0, i);
    return *this;
}

CString& CString::TrimLeft(WCHAR ch) {
    int i = 0;
    while (i < GetLength() && m_psz[i] == ch) ++i;
    if (i > 0) Delete(0, i);
    return *this;
}

CString& CString::TrimLeft(LPCWSTR pszSet) {
    int i = 0;
    while (i < GetLength() && InSet(m_psz[i], pszSet)) ++i;
    if (i > 0) Delete(0, i);
    return *this;
}

CString& CString::TrimRight() {
    int n = GetLength();
    while (n > 0 && IsSpace(m_psz[n - 1])) --n;
    Truncate(n);
    return *this;
}

CString& CString::TrimRight(WCHAR ch) {
    int n = GetLength();
    while (n > 0 && m_psz[n - 1] == ch) --n;
    Truncate(n);
    return *this;
}

CString& CString::TrimRight(LPCWSTR pszSet) {
    int n = GetLength();
    while (n > 0 && InSet(m_psz[n - 1], pszSet)) --n;
    Truncate(n);
    return *this;
}

int CString::Replace(WCHAR chOld, WCHAR chNew) {
    int count = 0;
    for (int i = 0; i < GetLength(); ++i)
        if (m_psz[i] == chOld) {
            m_psz[i] = chNew;
            ++count;
        }
    return count;
}

// The result is built in a new string, so the search runs over the unchanged text and inserted
// text is never searched again. For example, "aaa" with "a" to "aa" gives "aaaaaa" and a count of
// 3. An empty pszOld replaces nothing, and a null pszNew deletes the matches.
int CString::Replace(LPCWSTR pszOld, LPCWSTR pszNew) {
    int oldLen = SafeLen(pszOld);
    if (oldLen == 0) return 0;
    int newLen = SafeLen(pszNew);
    CString out;
    int count = 0;
    int pos = 0;
    for (;;) {
        int hit = Find(pszOld, pos);
        if (hit < 0) break;
        out.Append(m_psz + pos, hit - pos);
        out.Append(pszNew, newLen);
        pos = hit + oldLen;
        ++count;
    }
    // Without a match, the buffer is left untouched.
    if (count == 0) return 0;
    out.Append(m_psz + pos, GetLength() - pos);
    *this = static_cast<CString&&>(out);
    return count;
}

int CString::Remove(WCHAR ch) {
    int len = GetLength();
    int j = 0;
    // The kept characters are compacted in place; the return is the number removed.
    for (int i = 0; i < len; ++i)
        if (m_psz[i] != ch) m_psz[j++] = m_psz[i];
    Truncate(j);
    return len - j;
}

int CString::Insert(int nIndex, WCHAR ch) { return Insert(nIndex, CString(ch).GetString()); }

int CString::Insert(int nIndex, LPCWSTR psz) {
    int len = GetLength();
    // The index is clamped to 0..length, and a null psz inserts nothing. The return is the new
    // length.
    if (nIndex < 0) nIndex = 0;
    if (nIndex > len) nIndex = len;
    CString out(m_psz, nIndex);
    out.Append(psz);
    out.Append(m_psz + nIndex, len - nIndex);
    *this = static_cast<CString&&>(out);
    return GetLength();
}

int CString::Delete(int nIndex, int nCount) {
    int len = GetLength();
    if (nIndex < 0) nIndex = 0;
    // An index past the end or a count of zero or less changes nothing and returns the current
    // length.
    if (nIndex >= len || nCount <= 0) return len;
    if (nCount > len - nIndex) nCount = len - nIndex;
    memmove(m_psz + nIndex, m_psz + nIndex + nCount, (len - nIndex - nCount) * sizeof(WCHAR));
    SetLength(len - nCount);
    return len - nCount;
}

void CString::Truncate(int nNewLength) {
    // Truncate only shortens; a larger or negative length is ignored.
    if (nNewLength >= 0 && nNewLength < GetLength()) SetLength(nNewLength);
}

LPWSTR CString::GetBuffer() { return GetBuffer(0); }

LPWSTR CString::GetBuffer(int nMinLength) {
    // The buffer is never smaller than the current text, and the text is kept.
    if (nMinLength < GetLength()) nMinLength = GetLength();
    // Always hand out a private buffer, never the shared empty one.
    Reserve(nMinLength > 0 ? nMinLength : 1, true);
    return m_psz;
}

LPWSTR CString::GetBufferSetLength(int nLength) {
    if (nLength < 0) nLength = 0;
    // Characters past the old text are not set until the caller writes them.
    GetBuffer(nLength);
    SetLength(nLength);
    return m_psz;
}

void CString::ReleaseBuffer(int nNewLength) {
    if (IsShared()) return;
    int room = Hdr()->nAlloc;
    // A negative length is measured up to the first NUL within the room.
    if (nNewLength < 0) {
        nNewLength = 0;
        while (nNewLength < room && m_psz[nNewLength] != L'\0') ++nNewLength;
    }
    // Any length is capped at the room, so the terminator stays inside the buffer.
    if (nNewLength > room) nNewLength = room;
    SetLength(nNewLength);
}

void CString::Preallocate(int nLength) { Reserve(nLength, true); }

void CString::FreeExtra() {
    // Nothing is done when the string is shared or the room already fits the text.
    if (IsShared() || Hdr()->nAlloc == GetLength()) return;
    if (IsEmpty()) {
        Empty();
        return;
    }
    // The copy allocates exactly the length through SetString, and the move then frees the larger
    // buffer.
    CString copy(m_psz, GetLength());
    *this = static_cast<CString&&>(copy);
}

// SysAllocStringLen copies GetLength characters, embedded NULs included. The caller frees the
// result with SysFreeString.
BSTR CString::AllocSysString() const { return SysAllocStringLen(m_psz, GetLength()); }

CString operator+(const CString& a, const CString& b) {
    CString r;
    // Reserving the full size up front means the two appends need one allocation.
    r.Preallocate(a.GetLength() + b.GetLength());
    r.Append(a.GetString(), a.GetLength());
    r.Append(b.GetString(), b.GetLength());
    return r;
}

CString operator+(const CString& a, LPCWSTR b) {
    CString r(a);
    r.Append(b);
    return r;
}

CString operator+(LPCWSTR a, const CString& b) {
    CString r(a);
    r.Append(b.GetString(), b.GetLength());
    return r;
}

CString operator+(const CString& a, WCHAR b) {
    CString r(a);
    r.AppendChar(b);
    return r;
}

CString operator+(WCHAR a, const CString& b) {
    CString r(a);
    r.Append(b.GetString(), b.GetLength());
    return r;
}
