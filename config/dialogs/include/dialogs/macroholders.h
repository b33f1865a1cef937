// Every holder of macro numbers that deleting a macro renumbers: the applied
// and the working settings of the current model, each model's settings in
// memory and each model's stored "ButtonSetting". The macro editor takes
// copies when it opens, renumbers the copies, and gives them back only when
// the user presses OK, together with the library.
#pragma once

#include <windows.h>

#include <vector>

#include <classlib/cstring.h>
#include <settings/records.h>

class CMacroHolders {
public:
    // Copies g_CurDeviceData, g_EditDeviceData, g_DeviceDataArray and the
    // stored record of every model of g_DeviceUiArray that has one.
    void Take();
    // The copies, for the editor's in-use test and renumbering.
    std::vector<tagTEVRA24G_DATA_*> Records();
    // Puts the copies back into the stores and writes every stored record
    // that changed (the others stay byte for byte as they are).
    void Commit();

private:
    struct Stored {
        CString name;
        tagTEVRA24G_DATA_ record;
        tagTEVRA24G_DATA_ original;
    };
    tagTEVRA24G_DATA_ m_applied = {};
    tagTEVRA24G_DATA_ m_working = {};
    std::vector<tagTEVRA24G_DATA_> m_models;
    std::vector<Stored> m_stored;
};
