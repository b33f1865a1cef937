// The user-interface text table: one text per text key, filled once at
// start-up from "language.xml" and read by every window by its key.
#pragma once

#include <windows.h>
#include <classlib/cstring.h>

enum { LANGUAGE_KEY_COUNT = 114 };

// Every text key the program uses, spelled as the language file spells them.
extern const WCHAR* const g_LanguageKeys[LANGUAGE_KEY_COUNT];

class CLanguageTexts {
public:
    // The text of a key; the empty text for a key that was not loaded or is
    // not a text key.
    const CString& Get(const WCHAR* key) const;
    const CString& operator[](const WCHAR* key) const { return Get(key); }
    // Sets the text of a key; false for a name that is no text key.
    bool Set(const WCHAR* key, const CString& text);
    // Empties every text.
    void Clear();
    // Position of a key in g_LanguageKeys, or -1.
    static int KeyIndex(const WCHAR* key);

private:
    CString m_texts[LANGUAGE_KEY_COUNT];
};

extern CLanguageTexts g_LanguageTexts;

// Start-up: reads and parses the file into g_LanguageXml and fills every
// text of g_LanguageTexts from its "config" element. A missing or unreadable
// file leaves every text empty.
void LoadLanguageTexts(const WCHAR* path);

// The text of one key inside the section element below the document's root
// (searching nested section elements further down), or the empty text.
CString GetLanguageText(const WCHAR* section, const WCHAR* key);
