// Parses and walks the same generated 1 MB and 10 MB documents with CXmlDoc,
// with the xmllite pull reader and with the MSXML DOM, and prints the
// throughput of each and our ratio to each. Then times loading the sample
// language file and every sample device layout.
//
//   bench_xml [data folder]     (default: the source tree's data folder)
#include <xml/XmlDoc.h>

#include <initguid.h>
#include <ole2.h>
#include <msxml2.h>
#include <xmllite.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// IXMLDOMDocument / IXMLDOMElement, not exported by MinGW's import libraries.
const IID kIID_IXMLDOMDocument = {0x2933BF81, 0x7B36, 0x11d2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
const IID kIID_IXMLDOMElement = {0x2933BF86, 0x7B36, 0x11d2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

// Reads the counter frequency once, on the first call, and returns the counter in seconds; only
// the difference between two calls means anything.
double Now() {
    static LARGE_INTEGER freq = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) / static_cast<double>(freq.QuadPart);
}

// What a walk saw: elements, and characters of attribute values and data.
struct Tally {
    // Only the "id" attribute and the text are counted in every reader, so equal tallies mean the
    // readers saw the same document.
    long long elements = 0;
    long long chars = 0;
    // Both counts must agree; a walk that failed returns a zero tally and so differs from any real
    // one.
    bool operator==(const Tally& o) const { return elements == o.elements && chars == o.chars; }
};

// A document of device-layout and language-file shapes, at least
// targetBytes long in UTF-8 (it is all ASCII apart from a few letters).
std::wstring Generate(size_t targetBytes) {
    // The bytes count follows the UTF-8 size rather than the UTF-16 length; the header is ASCII,
    // so its length in units is its length in bytes.
    std::wstring s = L"<?xml version=\"1.0\"?>\r\n<catalog version=\"2\">\r\n";
    size_t bytes = s.size();
    wchar_t buf[512];
    // The target is tested only between sections, so the document ends on a whole section and may
    // run past the target by up to one section. Each section adds 22 elements: itself, 20 buttons
    // and one mark.
    for (int section = 0; bytes < targetBytes; ++section) {
        int n = swprintf(buf, 512, L"  <section name=\"s%d\" id=\"%d\">\r\n    <!-- section %d -->\r\n", section,
                         section, section);
        s.append(buf, n);
        bytes += n;
        for (int item = 0; item < 20; ++item) {
            n = swprintf(buf, 512,
                         L"    <button id=\"%d\" pos=\"%d,%d,%d,%d\" tips=\"Tip %d &amp; more\" type='%d'>"
                         L"Text of item %d &lt;x&gt; caf\x00E9</button>\r\n",
                         item, item, section, item + 100, section + 20, item, item % 7, item);
            s.append(buf, n);
            bytes += n + 1;  // the e-acute takes two bytes in UTF-8
        }
        n = swprintf(buf, 512, L"    <mark id=\"m%d\" rect=\"1,2,3,4\"/>\r\n  </section>\r\n", section);
        s.append(buf, n);
        bytes += n;
    }
    s += L"</catalog>\r\n";
    return s;
}

std::string ToUtf8(const std::wstring& s) {
    // The first call asks for the needed byte count with no buffer; the second fills a string of
    // exactly that size.
    int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), &out[0], n, nullptr, nullptr);
    return out;
}

// ---- CXmlDoc -------------------------------------------------------------------

// Visits every element with the navigation calls, reading its "id" and its data.
Tally WalkDoc(CXmlDoc& doc) {
    Tally t;
    // The walk starts from the beginning of the parsed document every time, so the same document
    // can be walked again.
    doc.Rewind();
    if (!doc.FindElement()) return t;
    ++t.elements;
    // The root's "id" is read by position, and its text is not counted; every element below it
    // adds its "id" and its child text.
    t.chars += doc.GetAttributeAt(doc.GetCurrentPos(), L"id").GetLength();
    // Counts IntoElement calls not yet matched by OutOfElement, so the loop climbs back no higher
    // than the root and stops when the root has no further child.
    int depth = 0;
    for (;;) {
        if (doc.FindChildElement()) {
            ++t.elements;
            t.chars += doc.GetAttribute(L"id").GetLength();
            t.chars += doc.GetChildText().GetLength();
            doc.IntoElement();
            ++depth;
            continue;
        }
        if (depth == 0) break;
        doc.OutOfElement();
        --depth;
    }
    return t;
}

Tally RunDoc(const std::wstring& text) {
    CXmlDoc doc;
    // The text goes in as UTF-16 units, so no file reading or decoding is part of this timing.
    doc.Text().SetString(text.data(), static_cast<int>(text.size()));
    doc.ResultText().Empty();
    doc.ParseDocument();
    return WalkDoc(doc);
}

Tally RunDocFromFile(const std::wstring& path) {
    CXmlDoc doc;
    // A load that fails gives an empty tally, which the caller then reports as a walk that
    // differs.
    if (!doc.Load(path.c_str())) return Tally();
    return WalkDoc(doc);
}

// ---- xmllite -------------------------------------------------------------------

using CreateXmlReaderFn = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);

CreateXmlReaderFn LoadXmlLite() {
    // Found at run time, so the benchmark still runs where the library or its export is missing;
    // the null result makes the caller print "not available".
    HMODULE lib = LoadLibraryW(L"xmllite.dll");
    return lib ? reinterpret_cast<CreateXmlReaderFn>(reinterpret_cast<void*>(GetProcAddress(lib, "CreateXmlReader")))
               : nullptr;
}

// The same visit with the pull reader, over the document's bytes in memory.
Tally RunXmlLite(CreateXmlReaderFn create, const std::string& bytes, bool* ok) {
    Tally t;
    *ok = false;
    // The stream needs movable global memory, so the bytes are copied in on every run, and that
    // copy is part of the timing; TRUE hands the memory to the stream, to be freed on its last
    // Release.
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!mem) return t;
    memcpy(GlobalLock(mem), bytes.data(), bytes.size());
    GlobalUnlock(mem);
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(mem, TRUE, &stream))) return t;
    IXmlReader* reader = nullptr;
    if (FAILED(create(IID_IXmlReader, reinterpret_cast<void**>(&reader), nullptr))) {
        stream->Release();
        return t;
    }
    reader->SetInput(stream);
    XmlNodeType type;
    HRESULT hr;
    // Read gives S_OK for each node and S_FALSE at the end of the input; anything else stops the
    // loop as a parse error.
    while ((hr = reader->Read(&type)) == S_OK) {
        if (type == XmlNodeType_Element) {
            ++t.elements;
            // An element without "id" returns S_FALSE here and adds nothing; MoveToElement puts
            // the reader back on the element after its attribute was read.
            if (reader->MoveToAttributeByName(L"id", nullptr) == S_OK) {
                UINT len = 0;
                LPCWSTR value;
                reader->GetValue(&value, &len);
                t.chars += len;
                reader->MoveToElement();
            }
        } else if (type == XmlNodeType_Text || type == XmlNodeType_CDATA) {
            UINT len = 0;
            LPCWSTR value = nullptr;
            reader->GetValue(&value, &len);
            // Wine's reader reports the line break after the root as text.
            bool blank = true;
            // A text node counts only when it holds a character other than a space, a tab, CR or
            // LF.
            for (UINT i = 0; i < len && blank; ++i)
                blank = value[i] == L' ' || value[i] == L'\t' || value[i] == L'\r' || value[i] == L'\n';
            if (!blank) t.chars += len;
        }
    }
    *ok = hr == S_FALSE;
    if (!*ok) {
        UINT line = 0, pos = 0;
        // This is printed on every failing call, including the timed reruns.
        reader->GetLineNumber(&line);
        reader->GetLinePosition(&pos);
        std::printf("  xmllite: error 0x%08lX at line %u, position %u\n", static_cast<unsigned long>(hr), line, pos);
    }
    reader->Release();
    stream->Release();
    return t;
}

// ---- MSXML DOM ---------------------------------------------------------------

IXMLDOMDocument* CreateDom() {
    // The newest ProgID is tried first; the first one that both resolves and creates a document is
    // used, and null means the DOM is reported as not available.
    const wchar_t* progIds[] = {L"Msxml2.DOMDocument.6.0", L"Msxml2.DOMDocument.3.0", L"Msxml2.DOMDocument"};
    for (const wchar_t* id : progIds) {
        CLSID clsid;
        if (FAILED(CLSIDFromProgID(id, &clsid))) continue;
        IXMLDOMDocument* doc = nullptr;
        if (SUCCEEDED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, kIID_IXMLDOMDocument,
                                       reinterpret_cast<void**>(&doc))))
            return doc;
    }
    return nullptr;
}

// loadXML, then the same visit over the tree.
Tally RunDom(const std::wstring& text, bool* ok) {
    Tally t;
    *ok = false;
    IXMLDOMDocument* doc = CreateDom();
    if (!doc) return t;
    // With async off, loadXML returns only after the whole string is parsed, so loaded reflects
    // the outcome.
    doc->put_async(VARIANT_FALSE);
    // The length is given explicitly, so the whole text is passed.
    BSTR src = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    VARIANT_BOOL loaded = VARIANT_FALSE;
    doc->loadXML(src, &loaded);
    SysFreeString(src);
    IXMLDOMElement* root = nullptr;
    if (loaded == VARIANT_TRUE && doc->get_documentElement(&root) == S_OK && root) {
        // An explicit stack instead of recursion; each node on it holds one reference, released
        // once the node has been visited.
        std::vector<IXMLDOMNode*> todo;
        todo.push_back(root);
        BSTR idName = SysAllocString(L"id");
        while (!todo.empty()) {
            IXMLDOMNode* node = todo.back();
            todo.pop_back();
            DOMNodeType type;
            node->get_nodeType(&type);
            if (type == NODE_ELEMENT) {
                ++t.elements;
                IXMLDOMElement* element = nullptr;
                if (SUCCEEDED(node->QueryInterface(kIID_IXMLDOMElement, reinterpret_cast<void**>(&element)))) {
                    VARIANT v;
                    VariantInit(&v);
                    // A missing attribute gives S_FALSE and a null variant, so only present ids
                    // add characters.
                    if (element->getAttribute(idName, &v) == S_OK && v.vt == VT_BSTR) t.chars += SysStringLen(v.bstrVal);
                    VariantClear(&v);
                    element->Release();
                }
                // Children in document order: push the last one first.
                std::vector<IXMLDOMNode*> kids;
                IXMLDOMNode* child = nullptr;
                // Each child and sibling comes back with its own reference; those references move
                // onto the stack and are released when popped.
                node->get_firstChild(&child);
                while (child) {
                    kids.push_back(child);
                    IXMLDOMNode* next = nullptr;
                    child->get_nextSibling(&next);
                    child = next;
                }
                for (auto it = kids.rbegin(); it != kids.rend(); ++it) todo.push_back(*it);
            } else if (type == NODE_TEXT || type == NODE_CDATA_SECTION) {
                BSTR value = nullptr;
                if (node->get_text(&value) == S_OK) t.chars += SysStringLen(value);
                SysFreeString(value);
            }
            node->Release();
        }
        SysFreeString(idName);
        *ok = true;
    }
    doc->Release();
    return t;
}

// ---- Measuring -----------------------------------------------------------------

template <class F>
double Best(int runs, F f) {
    // Keeps the fastest of the runs, taken as wall time; the large start value is replaced by the
    // first run.
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        double t0 = Now();
        f();
        double t = Now() - t0;
        if (t < best) best = t;
    }
    return best;
}

void Row(const char* what, double seconds, double mb, const char* note = "") {
    // MB here means 10^6 bytes of the UTF-8 form for every reader, so the MB/s figures compare
    // across rows.
    std::printf("  %-34s %9.2f ms %9.1f MB/s%s\n", what, seconds * 1000.0, mb / seconds, note);
}

void BenchDocument(size_t targetBytes, int runs, CreateXmlReaderFn xmllite, const std::wstring& tempDir) {
    std::wstring text = Generate(targetBytes);
    std::string utf8 = ToUtf8(text);
    // For example, a 1,000,000-byte target gives at least 1.0 MB, the figure that divides every
    // row's time.
    const double mb = static_cast<double>(utf8.size()) / 1e6;

    // The file is named by the target, such as bench_1000000.xml in the temp folder, and removed
    // at the end; if it cannot be written, the file row's walk shows as differing.
    std::wstring path = tempDir + L"\\bench_" + std::to_wstring(targetBytes) + L".xml";
    if (FILE* f = _wfopen(path.c_str(), L"wb")) {
        fwrite(utf8.data(), 1, utf8.size(), f);
        fclose(f);
    }

    // The platform readers run first: Wine's xmllite has been seen to fail
    // on a heap that other code has used before it.
    bool liteOk = false, domOk = false;
    Tally lite, dom;
    double tLite = 0, tDom = 0;
    if (xmllite) {
        // One untimed call gives the tally and shows whether the reader works; only a working
        // reader is timed. Each timed call rewrites the flag, so a later failure still shows.
        lite = RunXmlLite(xmllite, utf8, &liteOk);
        if (liteOk) tLite = Best(runs, [&] { RunXmlLite(xmllite, utf8, &liteOk); });
    }
    dom = RunDom(text, &domOk);
    if (domOk) tDom = Best(runs, [&] { RunDom(text, &domOk); });

    // This untimed walk is the reference that every other reader's tally is compared with.
    Tally ours = RunDoc(text);
    std::printf("document of %.1f MB (%zu bytes as UTF-8, %zu UTF-16 units, %lld elements), best of %d runs:\n", mb,
                utf8.size(), text.size(), ours.elements, runs);
    double tOurs = Best(runs, [&] { RunDoc(text); });
    Row("CXmlDoc parse + walk (UTF-16 text)", tOurs, mb);
    Tally fromFile;
    // The tally kept is the one from the last timed load.
    double tFile = Best(runs, [&] { fromFile = RunDocFromFile(path); });
    Row("CXmlDoc load UTF-8 file + walk", tFile, mb, fromFile == ours ? "" : "   (walk differs!)");

    char note[96];
    if (!xmllite) {
        std::printf("  xmllite pull reader: not available\n");
    } else if (!liteOk) {
        std::printf("  xmllite pull reader: the reader failed\n");
    } else {
        // Above 1 means CXmlDoc is faster: xmllite at 30 ms against CXmlDoc at 20 ms prints 1.50x.
        std::snprintf(note, sizeof(note), "   CXmlDoc is %.2fx as fast", tLite / tOurs);
        Row("xmllite (UTF-8 bytes) + walk", tLite, mb, note);
        // Wine's reader has been seen to return a few characters more than
        // the document holds where its input buffer is refilled.
        if (!(lite == ours))
            std::printf("    (xmllite saw %lld elements and %lld characters, CXmlDoc and the DOM %lld and %lld)\n",
                        lite.elements, lite.chars, ours.elements, ours.chars);
    }
    if (!domOk) {
        std::printf("  MSXML DOM: not available or loadXML failed\n");
    } else {
        std::snprintf(note, sizeof(note), "   CXmlDoc is %.2fx as fast%s", tDom / tOurs,
                      dom == ours ? "" : " (walk differs!)");
        Row("MSXML DOM loadXML + walk", tDom, mb, note);
    }
    DeleteFileW(path.c_str());
}

// Loads one sample file the way the program does; returns seconds, or -1.
double LoadSample(const std::wstring& path, Tally* t) {
    // The timing covers construction, file reading, parsing and the walk.
    double t0 = Now();
    CXmlDoc doc;
    // An unreadable file gives -1, so the caller leaves it out of the total.
    if (!CXmlDoc::LoadFileText(path.c_str(), doc.Text(), &doc.ResultText(), &doc.Flags())) return -1;
    doc.ParseDocument();
    *t = WalkDoc(doc);
    return Now() - t0;
}

void BenchSamples(const std::wstring& dataDir) {
    std::printf("sample data in %ls:\n", dataDir.c_str());
    double total = 0;
    int files = 0;
    Tally t;
    double s = LoadSample(dataDir + L"\\language.xml", &t);
    if (s >= 0) {
        std::printf("  %-34s %9.3f ms  (%lld elements)\n", "language.xml", s * 1000.0, t.elements);
        total += s;
        ++files;
    } else {
        std::printf("  language.xml: cannot be read\n");
    }
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((dataDir + L"\\skins\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            // Plain files, ".", ".." and any folder whose name begins with a dot are skipped; a
            // folder without DeviceSkn.xml is skipped silently, unlike language.xml.
            if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || fd.cFileName[0] == L'.') continue;
            std::wstring name = std::wstring(fd.cFileName) + L"\\DeviceSkn.xml";
            s = LoadSample(dataDir + L"\\skins\\" + name, &t);
            if (s < 0) continue;
            std::printf("  %-34ls %9.3f ms  (%lld elements)\n", name.c_str(), s * 1000.0, t.elements);
            total += s;
            ++files;
        } while (FindNextFileW(h, &fd));
        FindClose(h);
    }
    std::printf("  %-34s %9.3f ms  (%d files)\n", "all sample files", total * 1000.0, files);
}

// The source tree's sample data as Wine's drive Z: shows it.
std::wstring DefaultDataDir() { return QX_SAMPLE_DATA_DIR_WLIT; }

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // CLSIDFromProgID and CoCreateInstance in CreateDom need COM initialised on this thread.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    WCHAR temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    std::wstring tempDir = temp;
    // Paths are built with a backslash of their own, so a trailing one is dropped.
    if (!tempDir.empty() && tempDir.back() == L'\\') tempDir.pop_back();

    CreateXmlReaderFn xmllite = LoadXmlLite();
    // The larger document gets fewer runs: 7 runs at 1 MB, 3 at 10 MB.
    BenchDocument(1000000, 7, xmllite, tempDir);
    BenchDocument(10000000, 3, xmllite, tempDir);
    // A first argument replaces the default data folder.
    BenchSamples(argc > 1 ? std::wstring(argv[1]) : DefaultDataDir());
    CoUninitialize();
    return 0;
}
