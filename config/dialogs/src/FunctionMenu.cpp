/*
 * Builds the item table for the function pop-up menu and hands it, with eight skin picture paths,
 * to the Popfold component's create entry point. The table holds the top-level single functions
 * first, then one heading for each group shown on the page, then each shown group's items. Each
 * item stores its heading's table index as its group byte. The keyboard page gets every group,
 * while the mouse page drops the Office and social-network groups. The table is zeroed before it
 * is filled.
 */
#include <dialogs/FunctionMenu.h>

#include <app/Tevra24G_Config.h>
#include <settings/devicelist.h>
#include <settings/functions.h>
#include <settings/language.h>
#include <settings/libslots.h>

#include <cstring>
#include <vector>

const WCHAR* const g_FunctionMenuPictureNames[FUNC_MENU_PICTURES] = {
    L"MenuNor.BMP",        L"MenuOver.BMP",        L"MenuDown.BMP",        L"MenuNor.BMP",
    L"MenuNorHaveSub.BMP", L"MenuOverHaveSub.BMP", L"MenuDownHaveSub.BMP", L"MenuNorHaveSub.BMP",
};

namespace {

void FillItem(tagFUNCMENUITEM* item, BUTTON_FUNCTION code, uint8_t group, const WCHAR* textKey) {
    // The function code goes in the high byte and the group in the low byte; e.g. code 3 under the
    // heading at index 7 gives 0x0307.
    item->Id = static_cast<uint16_t>(code << 8 | group);
    const CString& text = g_LanguageTexts.Get(textKey);
    int n = text.GetLength();
    // Long texts are cut at FUNC_MENU_TEXT_CHARS characters, and the terminator is written at
    // index n, so Text needs room for one more character.
    if (n > FUNC_MENU_TEXT_CHARS) n = FUNC_MENU_TEXT_CHARS;
    memcpy(item->Text, text.GetString(), static_cast<size_t>(n) * sizeof(WCHAR));
    item->Text[n] = L'\0';
}

// The Office and social-network groups are the keyboard page's only.
bool OnPage(const FUNCTION_MENU_GROUP& g, BOOL bKeyboard) {
    return bKeyboard || (g.Code != FUNC_GROUP_OFFICE && g.Code != FUNC_GROUP_SOCIAL);
}

}  // namespace

int BuildFunctionMenuTable(BOOL bKeyboard, tagFUNCMENUITEM* table) {
    memset(table, 0, FUNC_MENU_TABLE_SIZE * sizeof(tagFUNCMENUITEM));
    int n = 0;
    for (int i = 0; i < g_FunctionMenuSingleCount; ++i) {
        const FUNCTION_MENU_ITEM& it = g_FunctionMenuSingles[i];
        FillItem(&table[n++], it.Code, FUNC_MENU_TOP_LEVEL, it.MenuTextKey);
    }
    // Skipped groups get -1, so headings stays aligned with g_FunctionMenuGroups and the second
    // pass can index it by group number.
    std::vector<int> headings;  // table index of each group's heading
    for (int g = 0; g < g_FunctionMenuGroupCount; ++g) {
        const FUNCTION_MENU_GROUP& group = g_FunctionMenuGroups[g];
        if (!OnPage(group, bKeyboard)) {
            headings.push_back(-1);
            continue;
        }
        headings.push_back(n);
        FillItem(&table[n++], group.Code, FUNC_MENU_TOP_LEVEL, group.HeaderTextKey);
    }
    for (int g = 0; g < g_FunctionMenuGroupCount; ++g) {
        if (headings[g] < 0) continue;
        const FUNCTION_MENU_GROUP& group = g_FunctionMenuGroups[g];
        // Group items stop at FUNC_MENU_TABLE_SIZE - 1, so this loop never writes into the table's
        // last, zeroed slot.
        for (int i = 0; i < group.ItemCount && n < FUNC_MENU_TABLE_SIZE - 1; ++i)
            FillItem(&table[n++], group.Items[i].Code, static_cast<uint8_t>(headings[g]), group.Items[i].MenuTextKey);
    }
    return n;
}

void FormatFunctionMenuPaths(LPCWSTR moduleDir, CString paths[FUNC_MENU_PICTURES]) {
    for (int i = 0; i < FUNC_MENU_PICTURES; ++i) paths[i] = SkinFilePath(moduleDir, nullptr, g_FunctionMenuPictureNames[i]);
}

void OpenFunctionMenu(CWnd* pOwner, BOOL bKeyboard, LPCWSTR programFolder) {
    CString paths[FUNC_MENU_PICTURES];
    FormatFunctionMenuPaths(programFolder, paths);
    std::vector<tagFUNCMENUITEM> table(FUNC_MENU_TABLE_SIZE);
    // The table is built in a vector sized to FUNC_MENU_TABLE_SIZE, and its unused tail stays zero
    // from the memset.
    BuildFunctionMenuTable(bKeyboard, table.data());
    // Start-up does not go on without Popfold's entry points.
    if (g_pfnCreatePopfold)
        g_pfnCreatePopfold(pOwner, FUNC_MENU_ROW_HEIGHT, paths[0], paths[1], paths[2], paths[3], paths[4], paths[5],
                           paths[6], paths[7], table.data());
}

void CreateFunctionMenu(CWnd* pOwner, BOOL bKeyboard) { OpenFunctionMenu(pOwner, bKeyboard, theApp.m_szModuleDir); }
