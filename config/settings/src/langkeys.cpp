/*
 * Holds the fixed table of language keys and the CLanguageTexts lookups built on it. KeyIndex
 * turns a key into its position in g_LanguageKeys with a linear wcscmp scan. Get, Set and Clear
 * then use that position as the slot in m_texts, so each text lives at the same index as its key.
 * A key not in the table is never stored, and reading it gives an empty string.
 */
#include <settings/language.h>

#include <wchar.h>

// A key's position here is its slot in m_texts. Reordering the entries changes which slot holds
// which text, but lookup by key still works because every access goes through KeyIndex.
const WCHAR* const g_LanguageKeys[LANGUAGE_KEY_COUNT] = {
    // Main window, tray, About box, second-instance search.
    L"tc_mouse_title", L"tc_version", L"tc_device_sel", L"tc_config", L"tc_help", L"tc_website",
    L"tc_about", L"tc_exit", L"tc_info", L"tc_reset", L"tc_reinfo", L"tc_apply", L"tc_mouse",
    L"tc_keyboard", L"tc_ok", L"tc_cancel",
    // Device picker.
    L"tc_select_dev_title", L"tc_select_dev_tips1",
    // Function names and the function menu.
    L"tc_combokey", L"tc_flip_3d", L"tc_mac_def", L"tc_auto_start", L"tc_key_off", L"tc_base_fun",
    L"tc_advance", L"tc_mouse_fun", L"tc_media", L"tc_win8", L"tc_office", L"tc_facebook", L"tc_cut",
    L"tc_copy", L"tc_past", L"tc_all", L"tc_kbmedia_search", L"tc_new", L"tc_print", L"tc_save",
    L"tc_swap", L"tc_close", L"tc_explor", L"tc_kbmedia_explore", L"tc_run", L"tc_show", L"tc_lock",
    L"tc_max_win", L"tc_min_win", L"tc_zoomin", L"tc_zoomout", L"tc_click", L"tc_menu", L"tc_middle",
    L"tc_kbmedia_forword", L"tc_kbmedia_back", L"tc_scrollup", L"tc_scrolldw", L"tc_scrolllt",
    L"tc_scrollrt", L"tc_PL", L"tc_stop", L"tc_kbmedia_pre", L"tc_kbmedia_next", L"tc_vol_up",
    L"tc_vol_dw", L"tc_mute", L"tc_win8_desktop", L"tc_win8_allapp", L"tc_win8_charms",
    L"tc_win8_zoomin", L"tc_win8_zoomout", L"tc_office_word", L"tc_office_excel",
    L"tc_office_powerpnt", L"tc_facebook_homepage", L"tc_facebook_sk", L"tc_facebook_skmessage",
    L"tc_facebook_skevent", L"tc_facebook_skmedia", L"tc_dbclick", L"tc_kbmedia_stop",
    L"tc_kbmedia_ref", L"tc_kbmedia_fav", L"tc_kbmedia_mail", L"tc_kbmedia_main", L"tc_kbmedia_sleep",
    L"tc_kbmedia_close", L"tc_kbmedia_cal", L"tc_kbmedia_msel", L"tc_facebook_zoomoutwindow",
    L"tc_facebook_zoominwindow", L"tc_facebook_searchfriend", L"tc_facebook_allfriend",
    L"tc_facebook_sendmessage", L"tc_facebook_allmessage", L"tc_facebook_allnotify",
    L"tc_facebook_friendalign", L"tc_facebook_skalbum",
    // Mouse page.
    L"tc_msg1",
    // Key-combination dialog.
    L"tc_combo_tittle", L"tc_combo_tips",
    // Macro editor and recorder.
    L"tc_macro_editor", L"tc_macro_list", L"tc_macro_panel", L"tc_macro_new", L"tc_macro_del",
    L"tc_macro_start", L"tc_macro_end", L"tc_macro_loop", L"tc_macro_delay", L"tc_macro_modify",
    L"tc_new_macro", L"tc_macro_msg3",
    // Program-choice dialog.
    L"tc_auto_sel", L"tc_auto_brower",
};

namespace {
// A function-local static, so Get can return a reference to an empty string for unknown keys
// without handing back a temporary.
const CString& EmptyText() {
    static const CString empty;
    return empty;
}
}  // namespace

// Returns the first match. Null or unknown keys give -1, which Get and Set treat as having no
// slot. Each lookup scans the whole table in the worst case.
int CLanguageTexts::KeyIndex(const WCHAR* key) {
    if (!key) return -1;
    for (int i = 0; i < LANGUAGE_KEY_COUNT; ++i) {
        if (wcscmp(g_LanguageKeys[i], key) == 0) return i;
    }
    return -1;
}

const CString& CLanguageTexts::Get(const WCHAR* key) const {
    int i = KeyIndex(key);
    // Unknown keys read like known ones, but the reference points at the one shared empty string
    // rather than at a slot.
    return i >= 0 ? m_texts[i] : EmptyText();
}

bool CLanguageTexts::Set(const WCHAR* key, const CString& text) {
    int i = KeyIndex(key);
    // Unknown keys are refused rather than added, so the table only ever holds the fixed key set.
    if (i < 0) return false;
    m_texts[i] = text;
    return true;
}

void CLanguageTexts::Clear() {
    // Empties every slot but keeps the keys, so Get afterwards returns empty text for each key.
    for (CString& t : m_texts) t.Empty();
}
