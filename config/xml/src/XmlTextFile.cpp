// Reading a text file into the document's UTF-16 text: byte-order marks,
// declared encodings, UTF-8 detection and code-page conversion.
#include "XmlInternal.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>
#include <new>

using namespace xmlimpl;

namespace {

// Encoding names (lower case) and their Windows code pages.
struct EncodingName {
    const wchar_t* name;
    int32_t codePage;
};

// Names are stored in lower case and the lookup lowers ASCII in the input, so matching ignores
// ASCII case. Several names share one code page.
constexpr EncodingName kEncodings[] = {
    {L"ebcdic-cp-us", 37},
    {L"x-ebcdic-arabic", 420},
    {L"437", 437}, {L"codepage437", 437}, {L"cp437", 437}, {L"cspc8", 437}, {L"ibm437", 437},
    {L"asmo-708", 708},
    {L"dos-720", 720},
    {L"ibm737", 737},
    {L"cp500", 775}, {L"ibm775", 775},
    {L"ibm850", 850},
    {L"cp852", 852}, {L"ibm852", 852},
    {L"ibm857", 857},
    {L"ibm861", 861},
    {L"dos-862", 862},
    {L"cp866", 866}, {L"ibm866", 866},
    {L"ibm869", 869},
    {L"cp870", 870},
    {L"dos-874", 874}, {L"iso-8859-11", 874}, {L"tis-620", 874}, {L"windows-874", 874},
    {L"x-ebcdic-greekmodern", 875},
    {L"csshiftjis", 932}, {L"cswindows31j", 932}, {L"ms_kanji", 932}, {L"shift-jis", 932},
    {L"shift_jis", 932}, {L"x-ms-cp932", 932}, {L"x-sjis", 932},
    {L"chinese", 936}, {L"cn-gb", 936}, {L"csgb2312", 936}, {L"csgb231280", 936},
    {L"csiso58gb231280", 936}, {L"gb2312", 936}, {L"gb2312-80", 936}, {L"gb231280", 936},
    {L"gb_2312-80", 936}, {L"gbk", 936}, {L"iso-ir-58", 936},
    {L"csksc56011987", 949}, {L"euc-kr", 949}, {L"iso-ir-149", 949}, {L"korean", 949},
    {L"ks_c_5601", 949}, {L"ks_c_5601-1987", 949}, {L"ks_c_5601-1989", 949},
    {L"ks_c_5601_1987", 949}, {L"ksc5601", 949}, {L"ksc_5601", 949},
    {L"big5", 950}, {L"cn-big5", 950}, {L"csbig5", 950}, {L"x-x-big5", 950},
    {L"cp1026", 1026},
    {L"x-ebcdic-cp-us-euro", 1140},
    {L"x-ebcdic-denmarknorway-euro", 1142},
    {L"x-ebcdic-finlandsweden-euro", 1143}, {L"x-ebcdic-france", 1143},
    {L"x-ebcdic-germany-euro", 1143},
    {L"x-ebcdic-italy-euro", 1144},
    {L"x-ebcdic-spain-euro", 1145},
    {L"x-ebcdic-uk-euro", 1146},
    {L"x-ebcdic-france-euro", 1147},
    {L"x-ebcdic-international-euro", 1148},
    {L"x-ebcdic-icelandic-euro", 1149},
    {L"unicode", 1200}, {L"utf-16", 1200},
    {L"unicodefffe", 1201},
    {L"windows-1250", 1250}, {L"x-cp1250", 1250},
    {L"windows-1251", 1251}, {L"x-cp1251", 1251},
    {L"iso-ir-6", 1252}, {L"us", 1252}, {L"windows-1252", 1252}, {L"x-ansi", 1252},
    {L"windows-1253", 1253},
    {L"windows-1254", 1254},
    {L"iso_8859-8-i", 1255}, {L"windows-1255", 1255},
    {L"cp1256", 1256}, {L"windows-1256", 1256},
    {L"windows-1257", 1257},
    {L"windows-1258", 1258},
    {L"johab", 1361},
    {L"macintosh", 10000},
    {L"x-mac-japanese", 10001},
    {L"x-mac-chinesetrad", 10002},
    {L"x-mac-korean", 10003},
    {L"x-mac-arabic", 10004},
    {L"x-mac-hebrew", 10005},
    {L"x-mac-greek", 10006},
    {L"x-mac-cyrillic", 10007},
    {L"x-mac-chinesesimp", 10008},
    {L"x-mac-ce", 10029},
    {L"x-mac-icelandic", 10079},
    {L"x-mac-turkish", 10081},
    {L"x-chinese-cns", 20000},
    {L"x-chinese-eten", 20002},
    {L"x-ia5", 20105},
    {L"x-ia5-german", 20106},
    {L"x-ia5-swedish", 20107},
    {L"x-ia5-norwegian", 20108},
    {L"ansi_x3.4-1968", 20127}, {L"ansi_x3.4-1986", 20127}, {L"ascii", 20127}, {L"cp367", 20127},
    {L"csascii", 20127}, {L"ibm367", 20127}, {L"iso-ir-6us", 20127}, {L"iso646-us", 20127},
    {L"iso_646.irv:1991", 20127}, {L"us-ascii", 20127},
    {L"x-ebcdic-germany", 20273},
    {L"x-ebcdic-denmarknorway", 20277},
    {L"x-ebcdic-finlandsweden", 20278},
    {L"x-ebcdic-italy", 20280},
    {L"x-ebcdic-spain", 20284},
    {L"x-ebcdic-uk", 20285},
    {L"x-ebcdic-japanesekatakana", 20290},
    {L"x-ebcdic-greek", 20423},
    {L"x-ebcdic-hebrew", 20424},
    {L"x-ebcdic-koreanextended", 20833},
    {L"x-ebcdic-thai", 20838},
    {L"cskoi8r", 20866}, {L"koi", 20866}, {L"koi8", 20866}, {L"koi8-r", 20866}, {L"koi8r", 20866},
    {L"x-ebcdic-icelandic", 20873},
    {L"x-ebcdic-cyrillicrussian", 20880},
    {L"x-ebcdic-turkish", 20905},
    {L"x-ebcdic-cyrillicserbianbulgarian", 21025},
    {L"koi8-ru", 21866}, {L"koi8-u", 21866},
    {L"cp819", 28591}, {L"ibm819", 28591}, {L"iso-8859-1", 28591}, {L"iso-ir-100", 28591},
    {L"iso8859-1", 28591}, {L"iso_8859-1", 28591}, {L"iso_8859-1:1987", 28591}, {L"l1", 28591},
    {L"latin1", 28591},
    {L"csisolatin2", 28592}, {L"iso-8859-2", 28592}, {L"iso-ir-101", 28592}, {L"iso8859-2", 28592},
    {L"iso_8859-2", 28592}, {L"iso_8859-2:1987", 28592}, {L"l2", 28592}, {L"latin2", 28592},
    {L"csiso", 28593}, {L"iso-8859-3", 28593}, {L"iso-ir-109", 28593}, {L"iso_8859-3", 28593},
    {L"iso_8859-3:1988", 28593}, {L"l3", 28593}, {L"latin3", 28593},
    {L"csisolatin4", 28594}, {L"iso-8859-4", 28594}, {L"iso-ir-110", 28594}, {L"iso_8859-4", 28594},
    {L"iso_8859-4:1988", 28594}, {L"l4", 28594}, {L"latin4", 28594},
    {L"csisolatin5", 28595}, {L"csisolatincyrillic", 28595}, {L"cyrillic", 28595},
    {L"iso-8859-5", 28595}, {L"iso-ir-144", 28595}, {L"iso_8859-5", 28595},
    {L"iso_8859-5:1988", 28595}, {L"l5", 28595},
    {L"arabic", 28596}, {L"csisolatinarabic", 28596}, {L"ecma-114", 28596}, {L"iso-8859-6", 28596},
    {L"iso-ir-127", 28596}, {L"iso_8859-6", 28596}, {L"iso_8859-6:1987", 28596},
    {L"csisolatingreek", 28597}, {L"ecma-118", 28597}, {L"elot_928", 28597}, {L"greek", 28597},
    {L"greek8", 28597}, {L"iso-8859-7", 28597}, {L"iso-ir-126", 28597}, {L"iso_8859-7", 28597},
    {L"iso_8859-7:1987", 28597},
    {L"csisolatinhebrew", 28598}, {L"hebrew", 28598}, {L"iso-8859-8", 28598},
    {L"iso-ir-138", 28598}, {L"iso_8859-8", 28598}, {L"iso_8859-8:1988", 28598}, {L"visual", 28598},
    {L"iso-8859-9", 28599}, {L"iso-ir-148", 28599}, {L"iso_8859-9", 28599},
    {L"iso_8859-9:1989", 28599}, {L"latin5", 28599},
    {L"iso-8859-15", 28605}, {L"iso_8859-15", 28605}, {L"l9", 28605}, {L"latin9", 28605},
    {L"x-europa", 29001},
    {L"iso-8859-8-i", 38598}, {L"logical", 38598},
    {L"iso-2022-jp", 50220},
    {L"_iso-2022-jp", 50221}, {L"csiso2022jp", 50221},
    {L"_iso-2022-jp$sio", 50222},
    {L"csiso2022kr", 50225}, {L"iso-2022-kr", 50225},
    {L"x-ebcdic-japaneseandkana", 50930},
    {L"x-ebcdic-japaneseanduscanada", 50933}, {L"x-ebcdic-koreanandkoreanextended", 50933},
    {L"x-ebcdic-simplifiedchinese", 50935},
    {L"x-ebcdic-traditionalchinese", 50937},
    {L"x-ebcdic-japaneseandjapaneselatin", 50939},
    {L"cseucpkdfmtjapanese", 51932}, {L"euc-jp", 51932},
    {L"extended_unix_code_packed_format_for_japanese", 51932}, {L"x-euc", 51932},
    {L"x-euc-jp", 51932},
    {L"euc-cn", 51936}, {L"x-euc-cn", 51936},
    {L"cseuckr", 51949},
    {L"hz-gb-2312", 52936},
    {L"x-iscii-de", 57002},
    {L"x-iscii-be", 57003},
    {L"x-iscii-ta", 57004},
    {L"x-iscii-te", 57005},
    {L"x-iscii-as", 57006},
    {L"x-iscii-or", 57007},
    {L"x-iscii-ka", 57008},
    {L"x-iscii-ma", 57009},
    {L"x-iscii-gu", 57010},
    {L"x-iscii-pa", 57011},
    {L"csunicode11utf7", 65000}, {L"unicode-1-1-utf-7", 65000}, {L"utf-7", 65000},
    {L"x-unicode-2-0-utf-7", 65000},
    {L"unicode-1-1-utf-8", 65001}, {L"unicode-2-0-utf-8", 65001}, {L"utf-8", 65001},
    {L"x-unicode-2-0-utf-8", 65001},
};
constexpr int kEncodingCount = sizeof(kEncodings) / sizeof(kEncodings[0]);
// kEncodingCount sizes the index and length arrays built below. The check makes any change to the
// table's size show up at compile time.
static_assert(kEncodingCount == 254, "254 encoding names");

// A name's bucket is the sum of its units modulo 150. For "utf-8": 117+116+102+45+56 = 436, and
// 436 % 150 = 136.
constexpr int kEncodingBuckets = 150;
constexpr int kMaxEncodingName = 100;  // names this long or longer are unknown
constexpr int32_t kCodePageUtf32 = 65005;

// CodePageFromEncoding sums the lowered input the same way at run time, so the two must stay
// identical.
constexpr int EncodingBucket(const wchar_t* s) {
    int sum = 0;
    for (; *s; ++s) sum += *s;
    return sum % kEncodingBuckets;
}

constexpr int NameLength(const wchar_t* s) {
    int n = 0;
    while (s[n]) ++n;
    return n;
}

// Built at compile time. Each bucket chain lists its entries in table order.
constexpr auto kEncodingIndex =
    BuildNameIndex<kEncodingBuckets, kEncodingCount>([](int i) { return EncodingBucket(kEncodings[i].name); });

// The length of each name, compared before the name itself.
struct EncodingLengths {
    // One byte per name, which holds lengths up to 255. The lookup compares it with the input
    // length before comparing units.
    uint8_t length[kEncodingCount];
};

constexpr EncodingLengths BuildEncodingLengths() {
    EncodingLengths x{};
    for (int i = 0; i < kEncodingCount; ++i) x.length[i] = static_cast<uint8_t>(NameLength(kEncodings[i].name));
    return x;
}

constexpr EncodingLengths kEncodingLengths = BuildEncodingLengths();

// Files this large are refused: every count below stays far from the int range.
constexpr long long kMaxFileBytes = 0x3FFFFFFF;
// The number of bytes read up front to find a byte-order mark and a declared encoding.
constexpr size_t kFirstBlock = 1024;

// One conversion to UTF-16.
class XmlTextConverter {
public:
    // The code page comes from the source encoding name. An unknown name (-1) becomes 0, which is
    // CP_ACP. For single-byte pages the system is asked up front whether the page exists, and if
    // not, ANSI is used.
    XmlTextConverter(LPCWSTR target, LPCWSTR source, const BYTE* bytes, int byteCount)
        : m_strTarget(target), m_strSource(source), m_pSource(bytes), m_nSourceUnits(0),
          m_nOutput(0), m_nCodePage(0), m_bFellBack(false), m_nByteCount(byteCount) {
        int32_t cp = CXmlDoc::CodePageFromEncoding(source);
        m_nCodePage = cp < 0 ? 0 : cp;
        // The source length counts whole units of the encoding; a trailing
        // partial unit is dropped.
        int unit = UnitSize();
        // Seven bytes of UTF-16 give 3 units; the last byte is ignored.
        m_nSourceUnits = byteCount / unit;
        if (unit == 1 && m_nCodePage != CP_ACP && !IsValidCodePage(m_nCodePage)) FallBack();
    }

    // Without a buffer: the number of UTF-16 units needed. With one: fills
    // it (at most capacity units) and returns the same number.
    int Convert(LPWSTR out, int capacity) {
        // Call once with a null buffer to learn the size, then again with a buffer of that size.
        // The UTF-32 and UTF-16 paths convert by hand; every other page goes through
        // MultiByteToWideChar.
        switch (m_nCodePage) {
        case kCodePageUtf32: m_nOutput = FromUtf32(out, capacity); break;
        case 1200: m_nOutput = FromUtf16(out, capacity, false); break;
        case 1201: m_nOutput = FromUtf16(out, capacity, true); break;
        default: {
            // Zero input is handled here, because MultiByteToWideChar would report 0 for it and
            // that would wrongly trigger the fallback.
            if (m_nSourceUnits == 0) {
                m_nOutput = 0;
                break;
            }
            LPCSTR src = reinterpret_cast<LPCSTR>(m_pSource);
            // With no buffer the capacity passed is 0, which makes the call return the size
            // needed.
            int n = MultiByteToWideChar(m_nCodePage, 0, src, m_nSourceUnits, out, out ? capacity : 0);
            if (n == 0 && m_nCodePage != CP_ACP) {
                // The system has no converter for this page after all.
                FallBack();
                n = MultiByteToWideChar(CP_ACP, 0, src, m_nSourceUnits, out, out ? capacity : 0);
            }
            m_nOutput = n;
            break;
        }
        }
        return m_nOutput;
    }

    bool FellBack() const { return m_bFellBack; }
    // Meaningful only after a fallback. It is the code page first asked for.
    int32_t DeclaredCodePage() const { return m_nDeclared; }

private:
    int UnitSize() const {
        if (m_nCodePage == kCodePageUtf32) return 4;
        if (m_nCodePage == 1200 || m_nCodePage == 1201) return 2;
        return 1;
    }
    // Only the first fallback records the page. The unit count is reset to bytes, since ANSI input
    // is read byte by byte.
    void FallBack() {
        if (!m_bFellBack) m_nDeclared = m_nCodePage;
        m_bFellBack = true;
        m_nCodePage = CP_ACP;
        m_nSourceUnits = m_nByteCount;
    }
    // Each 4 bytes is copied into a host uint32_t. Values above 0x10FFFF and surrogate values
    // become U+FFFD. Above 0xFFFF a surrogate pair is written: 0x1F600 minus 0x10000 is 0xF600,
    // giving 0xD83D then 0xDE00.
    int FromUtf32(LPWSTR out, int capacity) {
        int n = 0;
        for (int i = 0; i < m_nSourceUnits; ++i) {
            uint32_t v;
            memcpy(&v, m_pSource + 4 * static_cast<size_t>(i), 4);
            if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) v = 0xFFFD;
            if (v < 0x10000) {
                if (out && n < capacity) out[n] = static_cast<WCHAR>(v);
                ++n;
            } else {
                // A pair is written only when both units fit. The count still grows by 2, so the
                // size query gets the full need.
                if (out && n + 1 < capacity) {
                    out[n] = static_cast<WCHAR>(0xD800 | (((v - 0x10000) >> 10) & 0x3FF));
                    out[n + 1] = static_cast<WCHAR>(0xDC00 | (v & 0x3FF));
                }
                n += 2;
            }
        }
        return n;
    }
    // The units are copied as they are. For 1201 each one then has its two bytes exchanged. The
    // return value is the full unit count even when capacity cut the copy short.
    int FromUtf16(LPWSTR out, int capacity, bool swap) {
        int n = m_nSourceUnits;
        if (out) {
            int m = n < capacity ? n : capacity;
            memcpy(out, m_pSource, static_cast<size_t>(m) * 2);
            if (swap)
                for (int i = 0; i < m; ++i) out[i] = static_cast<WCHAR>((out[i] << 8) | (out[i] >> 8));
        }
        return n;
    }

    CString m_strTarget;
    CString m_strSource;
    const BYTE* m_pSource;
    int m_nSourceUnits;
    // The result of the last Convert call.
    int m_nOutput;
    int32_t m_nCodePage;
    bool m_bFellBack;
    int m_nByteCount;
    int32_t m_nDeclared = 0;
};

// One file being read.
class XmlTextFile {
public:
    explicit XmlTextFile(uint32_t flags) : m_nFlags(flags) {}
    ~XmlTextFile() { Close(); }
    XmlTextFile(const XmlTextFile&) = delete;
    XmlTextFile& operator=(const XmlTextFile&) = delete;

    // The calls go in order: Open, then the caller sets m_nBytesToRead, then ReadText, which calls
    // ReadBytes.
    bool Open(LPCWSTR path);
    bool ReadBytes(void* buffer);
    bool ReadText(CString& text);
    void Close() {
        if (m_fp) {
            fclose(m_fp);
            m_fp = nullptr;
        }
    }

    FILE* m_fp = nullptr;
    uint32_t m_nFlags;
    long long m_nByteLength = 0;  // after any mark
    // Set by the caller after Open. ReadText rounds it down to whole units for UTF-16.
    long long m_nBytesToRead = 0;
    // 2 only after a UTF-16 mark. Open sets it, and ReadBytes divides by it.
    int m_nUnitSize = 1;
    // The units left after ReadBytes drops zero units.
    int m_nUnitsRead = 0;
    // A running log of what was done, such as "UTF-8 length 4 to 4 wide chars ". On failure it
    // holds the system error text.
    CString m_strResult;
    // Comes from a byte-order mark, a declaration in the first block, a leading "<", or UTF-8
    // detection in ReadText.
    CString m_strEncoding;
};

// A failed C-runtime call that left no system error behind gets one.
void EnsureLastError(DWORD fallback) {
    // The callers clear the last error before the C-runtime call, so ERROR_SUCCESS here means the
    // call set none.
    if (GetLastError() == ERROR_SUCCESS) SetLastError(fallback);
}

struct ByteOrderMark {
    BYTE bytes[3];
    int length;
    LPCWSTR name;
    uint32_t flag;
    int unitSize;
};

// Marks are tried in this order against the first block; the three do not overlap. The UTF-8 mark
// keeps a unit size of 1, so that text still goes through the converter.
const ByteOrderMark kMarks[] = {
    {{0xEF, 0xBB, 0xBF}, 3, L"UTF-8", XML_FILE_UTF8, 1},
    {{0xFF, 0xFE, 0}, 2, L"UTF-16LE", XML_FILE_UTF16LE, 2},
    {{0xFE, 0xFF, 0}, 2, L"UTF-16BE", XML_FILE_UTF16BE, 2},
};

bool XmlTextFile::Open(LPCWSTR path) {
    m_strResult.Empty();
    // Cleared so that EnsureLastError can tell whether _wfopen left an error.
    SetLastError(ERROR_SUCCESS);
    m_fp = path ? _wfopen(path, L"rb") : nullptr;
    if (!m_fp) {
        EnsureLastError(path ? ERROR_OPEN_FAILED : ERROR_INVALID_PARAMETER);
        m_strResult = GetSystemErrorText();
        return false;
    }
    long long length = -1;
    // The length is found by seeking to the end. The file position is then put back to the start.
    if (_fseeki64(m_fp, 0, SEEK_END) == 0) length = _ftelli64(m_fp);
    if (length < 0 || _fseeki64(m_fp, 0, SEEK_SET) != 0) {
        EnsureLastError(ERROR_SEEK);
        m_strResult = GetSystemErrorText();
        return false;
    }
    if (length > kMaxFileBytes) {
        SetLastError(ERROR_FILE_TOO_LARGE);
        m_strResult = GetSystemErrorText();
        return false;
    }
    m_nByteLength = length;

    BYTE block[kFirstBlock];
    // The first block is the whole file or kFirstBlock bytes, whichever is smaller.
    size_t blockLength = length < static_cast<long long>(kFirstBlock) ? static_cast<size_t>(length) : kFirstBlock;
    if (blockLength > 0) {
        SetLastError(ERROR_SUCCESS);
        if (fread(block, 1, blockLength, m_fp) != blockLength) {
            EnsureLastError(ERROR_HANDLE_EOF);
            m_strResult = GetSystemErrorText();
            return false;
        }
    }

    // Encoding flags passed in by the caller are dropped. Only a mark found here sets them.
    m_nFlags &= ~(XML_FILE_UTF16LE | XML_FILE_UTF8 | XML_FILE_UTF16BE);
    m_nUnitSize = 1;
    // An empty file opens with no encoding and no result text.
    if (blockLength == 0) return true;

    const ByteOrderMark* mark = nullptr;
    for (const ByteOrderMark& m : kMarks)
        if (blockLength >= static_cast<size_t>(m.length) && memcmp(block, m.bytes, m.length) == 0) {
            mark = &m;
            break;
        }
    if (mark) {
        m_nFlags |= mark->flag;
        m_nByteLength -= mark->length;
        m_nUnitSize = mark->unitSize;
        m_strEncoding = mark->name;
    }
    // Reading resumes just after the mark, or at the start, since the first block was already
    // consumed.
    if (_fseeki64(m_fp, mark ? mark->length : 0, SEEK_SET) != 0) {
        EnsureLastError(ERROR_SEEK);
        m_strResult = GetSystemErrorText();
        return false;
    }

    if (!mark) {
        WCHAR wide[kFirstBlock];
        // UTF-8 never gives more UTF-16 units than bytes, so blockLength units of output is
        // enough. A failed conversion (0) is treated as empty text.
        int n = MultiByteToWideChar(CP_UTF8, 0, reinterpret_cast<LPCSTR>(block), static_cast<int>(blockLength),
                                    wide, static_cast<int>(blockLength));
        m_strEncoding = FindDeclaredEncoding(wide, n > 0 ? n : 0);
    }
    // A file with no mark and no declared encoding that starts with "<" is taken as UTF-8.
    if (m_strEncoding.IsEmpty() && block[0] == '<') m_strEncoding = L"UTF-8";
    // For example "UTF-16LE BOM + " after a mark, or "UTF-8 " otherwise. LoadFileText puts this in
    // front of what ReadText logs.
    if (!m_strEncoding.IsEmpty()) {
        m_strResult = m_strEncoding;
        if (mark) m_strResult += L" BOM +";
        m_strResult += L" ";
    }
    return true;
}

// Reads m_nBytesToRead bytes into buffer, then compacts it by dropping zero units. For big-endian
// UTF-16 it also swaps the bytes of each unit.
bool XmlTextFile::ReadBytes(void* buffer) {
    size_t count = static_cast<size_t>(m_nBytesToRead);
    SetLastError(ERROR_SUCCESS);
    if (count > 0 && fread(buffer, 1, count, m_fp) != count) {
        EnsureLastError(ERROR_HANDLE_EOF);
        return false;
    }
    m_nUnitsRead = static_cast<int>(count / static_cast<size_t>(m_nUnitSize));
    m_strResult.Format(L"length %d ", m_nUnitsRead);

    int removed = 0;
    if (m_nUnitSize == 1) {
        BYTE* b = static_cast<BYTE*>(buffer);
        // Compaction starts at the first zero, with o as the write index. "a\0b\0" becomes "ab",
        // with 2 removed.
        BYTE* zero = static_cast<BYTE*>(memchr(b, 0, m_nUnitsRead));
        if (zero) {
            int o = static_cast<int>(zero - b);
            for (int i = o; i < m_nUnitsRead; ++i)
                if (b[i]) b[o++] = b[i];
            removed = m_nUnitsRead - o;
        }
    } else {
        WCHAR* w = static_cast<WCHAR*>(buffer);
        const WCHAR* zero = wmemchr(w, 0, m_nUnitsRead);
        if (zero) {
            int o = static_cast<int>(zero - w);
            for (int i = o; i < m_nUnitsRead; ++i)
                if (w[i]) w[o++] = w[i];
            removed = m_nUnitsRead - o;
        }
    }
    if (removed) {
        m_strResult.AppendFormat(L"(%d nulls removed) ", removed);
        m_nUnitsRead -= removed;
    }
    // The swap comes after compaction, so it covers only the units that are kept.
    if (m_nUnitSize > 1 && (m_nFlags & XML_FILE_UTF16BE)) {
        WCHAR* w = static_cast<WCHAR*>(buffer);
        for (int i = 0; i < m_nUnitsRead; ++i) w[i] = static_cast<WCHAR>((w[i] << 8) | (w[i] >> 8));
        m_strResult += L"endian swap ";
    }
    return true;
}

bool XmlTextFile::ReadText(CString& text) {
    m_strResult.Empty();
    text.Empty();
    // Nothing to read; the text stays empty and the call succeeds.
    if (m_nBytesToRead == 0) {
        m_strResult = L"0 length ";
        return true;
    }
    if (m_nFlags & (XML_FILE_UTF16LE | XML_FILE_UTF16BE)) {
        // Straight into the text's own buffer; sized from the whole units
        // held, so an odd last byte is neither read nor kept.
        int units = static_cast<int>(m_nBytesToRead / 2);
        m_nBytesToRead = static_cast<long long>(units) * 2;
        // Asks for units + units / 100 units of room. ReleaseBuffer then trims to what was
        // actually kept.
        LPWSTR buffer = text.GetBuffer(units + units / 100);
        if (!ReadBytes(buffer)) {
            m_strResult = GetSystemErrorText();  // before anything else can touch the last error
            text.ReleaseBuffer(0);
            text.Empty();
            return false;
        }
        text.ReleaseBuffer(m_nUnitsRead);
        return true;
    }

    // Any other text is read into a byte buffer first, because it still has to be converted.
    std::unique_ptr<BYTE[]> scratch(new BYTE[static_cast<size_t>(m_nBytesToRead)]);
    if (!ReadBytes(scratch.get())) {
        m_strResult = GetSystemErrorText();
        return false;
    }
    // When nothing named an encoding, valid-looking UTF-8 is used. Otherwise the name stays empty
    // and the converter falls back to code page 0. The note is logged in both cases.
    if (m_strEncoding.IsEmpty()) {
        if (IsUtf8Text(scratch.get(), static_cast<size_t>(m_nUnitsRead))) m_strEncoding = L"UTF-8";
        m_strResult += L"(used UTF-8 detection) ";
    }
    XmlTextConverter converter(L"UTF-16", m_strEncoding, scratch.get(), m_nUnitsRead);
    // Two passes: first learn how many UTF-16 units are needed, then fill a buffer of that size.
    int count = converter.Convert(nullptr, 0);
    LPWSTR buffer = text.GetBuffer(count + count / 100);
    int written = converter.Convert(buffer, count);
    // The smaller of the two counts is kept, so the length never exceeds what was asked for.
    text.ReleaseBuffer(written < count ? written : count);
    scratch.reset();
    if (converter.FellBack())
        m_strResult.AppendFormat(L"(code page %d not available, used ANSI) ", converter.DeclaredCodePage());
    m_strResult.AppendFormat(L"to %d wide chars ", text.GetLength());
    return true;
}

}  // namespace

// Opens the file, reads all text after any mark, and converts it to UTF-16. result receives the
// log, and flags the updated file flags. For "<a/>" with no mark, result is "UTF-8 length 4 to 4
// wide chars ". Allocation failure is caught and reported as ERROR_NOT_ENOUGH_MEMORY.
bool CXmlDoc::LoadFileText(LPCWSTR path, CString& text, CString* result, uint32_t* flags) {
    try {
        XmlTextFile file((flags ? *flags : 0) | XML_FILE_READING);
        bool opened = file.Open(path);
        CString opening = file.m_strResult;
        text.Empty();
        if (!opened) {
            file.Close();
            if (result) *result = opening;
            return false;
        }
        // Reads everything after the mark in one go.
        file.m_nBytesToRead = file.m_nByteLength;
        bool ok = file.ReadText(text);
        file.Close();
        file.m_nFlags &= ~(XML_FILE_READING | XML_FILE_RESERVED);
        if (!ok) text.Empty();
        // Open found no encoding. ReadText may still have chosen UTF-8 by detection; if not, the
        // log says "ANSI ".
        if (opening.IsEmpty()) {
            if (file.m_strEncoding.IsEmpty()) opening = L"ANSI ";
            else opening = file.m_strEncoding + L" ";
        }
        if (result) *result = opening + file.m_strResult;
        if (flags) *flags = file.m_nFlags;
        return ok;
    } catch (const std::bad_alloc&) {
        text.Empty();
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        if (result) *result = GetSystemErrorText();
        return false;
    }
}

// Returns 0 for a null or empty name, the UTF-32 value for names starting with "UTF-32", a table
// code page, or -1. "UTF-8" is lowered to "utf-8", its sum 436 falls in bucket 136, and the chain
// there yields 65001.
int32_t CXmlDoc::CodePageFromEncoding(LPCWSTR name) {
    if (name == nullptr || name[0] == 0) return 0;
    // This prefix test is case-sensitive and takes any suffix, such as "UTF-32LE".
    if (wcsncmp(name, L"UTF-32", 6) == 0) return kCodePageUtf32;
    WCHAR lowered[kMaxEncodingName];
    int n = 0;
    int sum = 0;
    for (; name[n]; ++n) {
        // Stops at 99 units so that lowered never overflows. Names of 100 units or more are
        // unknown.
        if (n >= kMaxEncodingName - 1) return -1;
        lowered[n] = LowerAscii(name[n]);
        sum += lowered[n];
    }
    for (int i = kEncodingIndex.head[sum % kEncodingBuckets]; i >= 0; i = kEncodingIndex.next[i])
        if (kEncodingLengths.length[i] == n && wmemcmp(kEncodings[i].name, lowered, n) == 0)
            return kEncodings[i].codePage;
    return -1;
}

// Accepts ASCII bytes freely. For other bytes it reads the number of following bytes from bits
// 0x20, 0x10 and 0x08 of the lead, and each following byte must be 0x80 or above. "C3 A9" passes.
// A sequence cut off by the end fails, and empty input passes.
bool IsUtf8Text(const void* bytes, size_t count) {
    const BYTE* b = static_cast<const BYTE*>(bytes);
    size_t i = 0;
    while (i < count) {
        BYTE c = b[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t follow;
        if (!(c & 0x20)) follow = 1;
        else if (!(c & 0x10)) follow = 2;
        else if (!(c & 0x08)) follow = 3;
        else return false;
        for (size_t k = 1; k <= follow; ++k)
            if (i + k >= count || b[i + k] < 0x80) return false;
        i += follow + 1;
    }
    return true;
}

CString GetSystemErrorText() {
    DWORD error = GetLastError();
    WCHAR buffer[100];
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                             MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer, 100, nullptr);
    // An empty string comes back when the message cannot be found or does not fit in 100 units.
    if (n == 0 || n > 100) return CString();
    DWORD cut = 0;
    while (cut < n && buffer[cut] != L'\r' && buffer[cut] != L'\n') ++cut;
    return CString(buffer, static_cast<int>(cut));
}

CString FindDeclaredEncoding(const CString& text) { return FindDeclaredEncoding(text, text.GetLength()); }

// Walks the nodes from the start of the text. The first instruction, if it is "xml", gives its
// encoding attribute. Otherwise the first element must be "html", and a later meta with http-equiv
// Content-Type gives the charset from its content. "</head>", a different first element, an error
// or the end all give an empty string.
CString FindDeclaredEncoding(LPCWSTR text, int length) {
    XmlToken token(text, length, 0, XML_TOKEN_NOCASE);
    XmlNodeInfo node;
    bool scanned = false;  // a tag or instruction has been looked at
    bool inHtml = false;
    for (;;) {
        int type = ReadNode(token, node, false);
        switch (type) {
        case XML_NODE_END:
        case XML_NODE_ERROR:
            return CString();
        case XML_NODE_PI: {
            // Only an instruction met before any tag or other instruction is examined. A later one
            // is ignored.
            if (scanned) break;
            scanned = true;
            // Starting after "<?" puts the word on the instruction's name. With XML_TOKEN_NOCASE,
            // "XML" matches too, but "xml-stylesheet" does not, because "-" does not end a word.
            XmlToken word(text, length, node.nStart + 2, XML_TOKEN_NOCASE);
            word.NextWord();
            if (!word.MatchName(L"xml")) break;
            // The attribute scan starts at the name too, so FindAttribute skips "xml" as the tag
            // name.
            XmlToken attr(text, length, node.nStart + 2, XML_TOKEN_NOCASE);
            if (attr.FindAttribute(L"encoding")) return attr.WordText();
            return CString();
        }
        case XML_NODE_END_TAG: {
            scanned = true;
            XmlToken word(text, length, node.nStart + 2, XML_TOKEN_NOCASE);
            word.NextWord();
            if (word.MatchName(L"head")) return CString();
            break;
        }
        case XML_NODE_ELEMENT: {
            scanned = true;
            XmlToken word(text, length, node.nStart + 1, XML_TOKEN_NOCASE);
            word.NextWord();
            // A document whose first element is not html has no meta charset to look for.
            if (!inHtml) {
                if (!word.MatchName(L"html")) return CString();
                inHtml = true;
                break;
            }
            if (!word.MatchName(L"meta")) break;
            XmlToken equiv(text, length, node.nStart + 1, XML_TOKEN_NOCASE);
            // The second MatchName compares the http-equiv value, ignoring ASCII case.
            if (!equiv.FindAttribute(L"http-equiv") || !equiv.MatchName(L"Content-Type")) break;
            XmlToken content(text, length, node.nStart + 1, XML_TOKEN_NOCASE);
            if (!content.FindAttribute(L"content")) return CString();
            // The words of the content value only.
            XmlToken words(text, content.m_nEnd + 1, content.m_nStart, XML_TOKEN_NOCASE);
            while (words.NextWord()) {
                if (!words.MatchName(L"charset")) continue;
                // A copy is used, so when "charset" is not followed by "=", the outer loop resumes
                // at the word after it. For "text/html; charset=utf-8" the words run text, /,
                // html, ;, charset, =, utf-8, and "utf-8" is returned.
                XmlToken look = words;
                if (!look.NextWord()) return CString();
                if (!look.MatchName(L"=")) continue;
                if (look.NextWord()) return look.WordText();
                return CString();
            }
            return CString();
        }
        // Text, white space, comments, CDATA and doctype nodes are passed over.
        default:
            break;
        }
    }
}
