/*
 * Checks the string class: a pointer-sized object that starts empty, and printf-style formatting
 * where the target may also be an argument. It also covers clamped search and extraction,
 * comparison and self-appending concatenation, independent copies and moves, direct writing
 * through GetBuffer and ReleaseBuffer, editing, tokenizing, and bounds faults on bad indexes. The
 * table tests report the failing case index.
 */
#include "classlib/cstring.h"

#include <gtest/gtest.h>

#include "bounds_fault.h"

#include <string>

namespace {


// The object must be exactly pointer-sized, and a null source pointer must give an empty string.
TEST(CString, IsOnePointerAndStartsEmpty) {
    CString s;
    EXPECT_EQ(sizeof(CString), sizeof(void*));
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(0, s.GetLength());
    EXPECT_STREQ(L"", (LPCWSTR)s);
    CString n(static_cast<LPCWSTR>(nullptr));
    EXPECT_TRUE(n.IsEmpty());
}

struct FormatCase {
    const wchar_t* expect;
    CString (*make)();
};

// A CString passed straight to %s must format as its text. Formatting s into itself must read the
// old value first, as old+old=2 and [self] show.
TEST(CString, FormatTable) {
    const FormatCase cases[] = {
        {L"42", [] { CString s; s.Format(L"%d", 42); return s; }},
        {L"VID_046D&PID_C52B", [] { CString s; s.Format(L"VID_%04X&PID_%04X", 0x46D, 0xC52B); return s; }},
        {L"name=wide", [] { CString s; s.Format(L"name=%s", L"wide"); return s; }},
        {L"ansi", [] { CString s; s.Format(L"%S", "ansi"); return s; }},
        {L"120 ms", [] { CString s; s.Format(L"%d ms", 120); return s; }},
        {L"ERROR: IOCTL_SET_MSFILTER failed, error=1f\n",
         [] { CString s; s.Format(L"ERROR: IOCTL_SET_MSFILTER failed, error=%x\n", 31); return s; }},
        {L"a-1-b", [] { CString s(L"a"); s.AppendFormat(L"-%d-", 1); s.AppendFormat(L"%c", L'b'); return s; }},
        {L"", [] { CString s(L"old"); s.Format(L"%s", L""); return s; }},
        // A CString argument is its text, as the wide string it holds.
        {L"C:\\QX\\skins\\up_normal.png",
         [] { CString dir(L"C:\\QX\\"); CString s; s.Format(L"%sskins\\%s", dir, L"up_normal.png"); return s; }},
        {L"old+old=2", [] { CString s(L"old"); s.AppendFormat(L"+%s=%d", s, 2); return s; }},
        {L"[self]", [] { CString s(L"self"); s.Format(L"[%s]", s); return s; }},
    };
    for (const auto& c : cases) EXPECT_STREQ(c.expect, (LPCWSTR)c.make());
}

// 5000 x characters plus two brackets give a length of 5002, with the closing bracket at index
// 5001.
TEST(CString, FormatLongTextIsNotTruncated) {
    std::wstring big(5000, L'x');
    CString s;
    s.Format(L"<%s>", big.c_str());
    EXPECT_EQ(5002, s.GetLength());
    EXPECT_EQ(L'>', s[5001]);
    // Formatting from our own text is safe.
    s.Format(L"%s%s", (LPCWSTR)CString(L"ab"), L"cd");
    EXPECT_STREQ(L"abcd", (LPCWSTR)s);
}

// Positions count from zero, so the first backslash is at 2 and the next one after 3 is at 16. A
// start past the end gives -1, and an empty needle matches at the start.
TEST(CString, SearchTable) {
    const CString s(L"C:\\Program Files\\QX\\QXConfig.exe");
    struct { int got; int expect; } cases[] = {
        {s.Find(L'\\'), 2},
        {s.Find(L'\\', 3), 16},
        {s.Find(L"QX"), 17},
        {s.Find(L"QX", 18), 20},
        {s.Find(L"nope"), -1},
        {s.Find(L'Q', 100), -1},
        {s.Find(L"", 0), 0},
        {s.ReverseFind(L'\\'), 19},
        {s.ReverseFind(L'#'), -1},
        {s.FindOneOf(L".:"), 1},
        {CString().Find(L'a'), -1},
        {CString().ReverseFind(L'a'), -1},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) EXPECT_EQ(cases[i].expect, cases[i].got) << "case " << i;
}

// Positions are clamped to the text. Mid(-3, 2) starts at 0 and gives ab. A negative count or a
// start past the end gives empty. Counts past the end stop at the end.
TEST(CString, ExtractionClampsTable) {
    const CString s(L"abcdef");
    struct { CString got; const wchar_t* expect; } cases[] = {
        {s.Mid(2), L"cdef"},     {s.Mid(2, 2), L"cd"},  {s.Mid(4, 100), L"ef"}, {s.Mid(-3, 2), L"ab"},
        {s.Mid(9), L""},         {s.Mid(1, -1), L""},   {s.Left(3), L"abc"},    {s.Left(99), L"abcdef"},
        {s.Left(-1), L""},       {s.Right(2), L"ef"},   {s.Right(99), L"abcdef"}, {s.Right(0), L""},
        {s.SpanIncluding(L"cba"), L"abc"}, {s.SpanExcluding(L"d"), L"abc"},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
        EXPECT_STREQ(cases[i].expect, (LPCWSTR)cases[i].got) << "case " << i;
}

TEST(CString, ComparisonAndConcatenation) {
    CString a(L"Apple"), b(L"apple");
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(a == L"Apple");
    EXPECT_TRUE(L"Apple" == a);
    EXPECT_EQ(0, a.CompareNoCase(b));
    EXPECT_LT(a.Compare(b), 0);
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(b >= a);
    // A null pointer compares unequal to Apple but equal to an empty string.
    EXPECT_FALSE(a == static_cast<LPCWSTR>(nullptr));
    EXPECT_TRUE(CString() == static_cast<LPCWSTR>(nullptr));
    // A NUL inside the text counts for equality of two strings.
    EXPECT_FALSE(CString(L"a\0b", 3) == CString(L"a"));

    // c += c and assigning from c.GetString() + 6 both read c's own buffer, so the source must be
    // taken before the buffer is replaced.
    CString c = a + L" " + b + L'!';
    EXPECT_STREQ(L"Apple apple!", (LPCWSTR)c);
    c += c;  // appending itself
    EXPECT_STREQ(L"Apple apple!Apple apple!", (LPCWSTR)c);
    c = c.GetString() + 6;  // assigning from its own buffer
    EXPECT_STREQ(L"apple!Apple apple!", (LPCWSTR)c);
    CString d(L'-', 3);
    EXPECT_STREQ(L"---", (LPCWSTR)d);
    EXPECT_STREQ(L"ansi text", (LPCWSTR)CString("ansi text"));
}

TEST(CString, CopiesAreIndependent) {
    CString a(L"one");
    CString b = a;
    b.SetAt(0, L'O');
    EXPECT_STREQ(L"one", (LPCWSTR)a);
    EXPECT_STREQ(L"One", (LPCWSTR)b);
    CString m = static_cast<CString&&>(b);
    EXPECT_STREQ(L"One", (LPCWSTR)m);
    EXPECT_TRUE(b.IsEmpty());
    m.Empty();
    EXPECT_TRUE(m.IsEmpty());
}

TEST(CString, GetBufferReleaseBuffer) {
    CString s;
    // GetModuleFileNameW writes straight into the buffer. ReleaseBuffer without a length measures
    // up to the first NUL. With a .exe extension, the dot sits at length minus 4.
    LPWSTR p = s.GetBuffer(MAX_PATH);
    ASSERT_NE(nullptr, p);
    EXPECT_GE(s.GetAllocLength(), MAX_PATH);
    DWORD n = GetModuleFileNameW(nullptr, p, MAX_PATH);
    s.ReleaseBuffer();
    EXPECT_EQ(static_cast<int>(n), s.GetLength());
    EXPECT_EQ(s.GetLength() - 4, s.ReverseFind(L'.'));

    // An explicit length wins; a buffer without NUL stops at its room.
    CString t(L"abcdef");
    t.GetBuffer();
    t.ReleaseBuffer(3);
    EXPECT_STREQ(L"abc", (LPCWSTR)t);
    LPWSTR q = t.GetBufferSetLength(4);
    q[3] = L'z';
    t.ReleaseBuffer();
    EXPECT_STREQ(L"abcz", (LPCWSTR)t);
    // Every slot up to and including index GetAllocLength is filled, leaving no NUL, so
    // ReleaseBuffer must stop the length at the room and write a NUL there.
    LPWSTR r = t.GetBuffer(2);
    for (int i = 0; i < t.GetAllocLength() + 1; ++i) r[i] = L'x';
    t.ReleaseBuffer();
    EXPECT_EQ(t.GetAllocLength(), t.GetLength());
    EXPECT_EQ(L'\0', t.GetString()[t.GetLength()]);
    // An explicit length past the room stops at the room: the closing NUL
    // stays inside the allocation.
    CString u(L"abc");
    LPWSTR w = u.GetBuffer(8);
    const int room = u.GetAllocLength();
    for (int i = 0; i < room; ++i) w[i] = L'y';
    u.ReleaseBuffer(room + 1000);
    EXPECT_EQ(room, u.GetLength());
    EXPECT_EQ(L'\0', u.GetString()[room]);
}

// Trim without arguments drops spaces, tab and newline. Insert clamps its index, so 99 appends and
// -1 prepends. Delete clamps its count and ignores a start past the end.
TEST(CString, EditingTable) {
    struct { CString got; const wchar_t* expect; } cases[] = {
        {CString(L"  pad \t\n").Trim(), L"pad"},
        {CString(L"xxaxx").Trim(L'x'), L"a"},
        {CString(L"--a+-").TrimLeft(L"-+"), L"a+-"},
        {CString(L"--a+-").TrimRight(L"-+"), L"--a"},
        {CString(L"MiXeD").MakeUpper(), L"MIXED"},
        {CString(L"MiXeD").MakeLower(), L"mixed"},
        {CString(L"abc").MakeReverse(), L"cba"},
        {[] { CString s(L"a.b.c"); s.Replace(L'.', L'/'); return s; }(), L"a/b/c"},
        {[] { CString s(L"%1 and %1"); s.Replace(L"%1", L"x%1x"); return s; }(), L"x%1x and x%1x"},
        {[] { CString s(L"a,b,,c"); s.Remove(L','); return s; }(), L"abc"},
        {[] { CString s(L"ac"); s.Insert(1, L'b'); s.Insert(99, L"d"); s.Insert(-1, L"_"); return s; }(), L"_abcd"},
        {[] { CString s(L"abcdef"); s.Delete(1, 2); s.Delete(10); s.Delete(2, 99); return s; }(), L"ad"},
        {[] { CString s(L"abc"); s.Truncate(1); return s; }(), L"a"},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
        EXPECT_STREQ(cases[i].expect, (LPCWSTR)cases[i].got) << "case " << i;
    // Replace returns how many replacements it made. An empty old text replaces nothing and
    // returns 0.
    CString s(L"a.b");
    EXPECT_EQ(0, s.Replace(L"", L"x"));
    EXPECT_EQ(1, s.Replace(L".", L""));
    EXPECT_STREQ(L"ab", (LPCWSTR)s);
}

// Tokenize skips empty fields between separators and sets pos to -1 once no token is left, so the
// loop ends without an empty token.
TEST(CString, Tokenize) {
    CString s(L";alpha;;beta;");
    int pos = 0;
    std::wstring seen;
    for (CString t = s.Tokenize(L";", pos); pos != -1; t = s.Tokenize(L";", pos)) seen += std::wstring(t) + L"|";
    EXPECT_EQ(L"alpha|beta|", seen);
}

// Index 2 of ab and index -1 must fault, while writing index 0 must not.
TEST(CString, OutOfRangeIndexRaisesInsteadOfReading) {
    CString s(L"ab");
    EXPECT_EQ(L'b', s.GetAt(1));
    EXPECT_TRUE(RaisesBoundsFault([&] { (void)s.GetAt(2); }));
    EXPECT_TRUE(RaisesBoundsFault([&] { s.SetAt(-1, L'x'); }));
    EXPECT_FALSE(RaisesBoundsFault([&] { s.SetAt(0, L'x'); }));
}

}  // namespace
