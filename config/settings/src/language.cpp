#include <settings/language.h>
#include <settings/languagedoc.h>

void LoadLanguageTexts(const WCHAR* path) {
    g_LanguageTexts.Clear();
    // Whatever the parser could index is used, well formed or not.
    if (!path || !g_LanguageXml.Load(path)) return;
    for (const WCHAR* key : g_LanguageKeys) g_LanguageTexts.Set(key, GetLanguageText(L"config", key));
}

CString GetLanguageText(const WCHAR* section, const WCHAR* key) {
    if (!section || !key) return CString();
    CXmlDoc& doc = g_LanguageXml;
    doc.Rewind();
    for (;;) {
        if (doc.GetCurrentPos() == 0) doc.FindElement();
        if (!doc.FindChildElement(section)) return CString();
        doc.IntoElement();
        if (doc.FindChildElement(key)) return doc.GetChildText();
        // Not in this section: go on with a section element nested inside it.
    }
}
