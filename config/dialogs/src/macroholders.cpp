// The holders of macro numbers, taken and given back by the macro editor.
#include "dialogs/macroholders.h"

#include <string.h>

#include <settings/regstore.h>
#include <settings/stores.h>

// Take snapshots the applied and working records, every model record and one stored record per
// distinct model name. It keeps an untouched copy of each stored record so that Commit can tell
// which ones changed. A name whose stored setting cannot be read is left out altogether.
void CMacroHolders::Take() {
    m_applied = g_CurDeviceData;
    m_working = g_EditDeviceData;
    m_models.clear();
    m_stored.clear();
    for (INT_PTR i = 0; i < g_DeviceDataArray.GetSize(); ++i) m_models.push_back(g_DeviceDataArray[i]);
    for (INT_PTR i = 0; i < g_DeviceUiArray.GetSize(); ++i) {
        WCHAR name[UI_TEXT_CHARS];
        CopyBoundedText(name, UI_TEXT_CHARS, g_DeviceUiArray[i].Name, UI_TEXT_CHARS);
        bool seen = false;
        for (const Stored& s : m_stored) seen = seen || s.name == name;
        if (seen) continue;  // two models that share a name share one value
        Stored s;
        s.name = name;
        if (ReadButtonSetting(name, &s.record) != SETTINGS_READ_OK) continue;
        s.original = s.record;
        m_stored.push_back(s);
    }
}

// The pointers come in this order: applied, working, each model, each stored record. They point
// into this object's own copies, so they stay valid only until the next Take clears the vectors.
std::vector<tagTEVRA24G_DATA_*> CMacroHolders::Records() {
    std::vector<tagTEVRA24G_DATA_*> all = {&m_applied, &m_working};
    for (tagTEVRA24G_DATA_& r : m_models) all.push_back(&r);
    for (Stored& s : m_stored) all.push_back(&s.record);
    return all;
}

// Model copies go back only to indexes present in both arrays. A stored record is written only
// when its bytes differ from the copy taken by Take. That copy is updated only after a successful
// write, so a failed write is tried again on the next Commit.
void CMacroHolders::Commit() {
    g_CurDeviceData = m_applied;
    g_EditDeviceData = m_working;
    for (INT_PTR i = 0; i < g_DeviceDataArray.GetSize() && i < static_cast<INT_PTR>(m_models.size()); ++i)
        g_DeviceDataArray[i] = m_models[static_cast<size_t>(i)];
    for (Stored& s : m_stored) {
        if (memcmp(&s.record, &s.original, sizeof(s.record)) == 0) continue;
        if (WriteButtonSetting(s.name, s.record)) s.original = s.record;
    }
}
