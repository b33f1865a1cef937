// The pages' pictures of the current model.
#include "dialogs/pagepictures.h"

#include <app/Tevra24G_Config.h>
#include <controls/picture.h>
#include <settings/devicelist.h>
#include <settings/stores.h>

// Loads the normal, over and down pictures of the page kind from the current model's skin folder;
// size is only reported for the normal picture, and starts at zero.
void LoadPagePictures(pagemodel::PageKind kind, CBitmap& normal, CBitmap& over, CBitmap& down, SIZE& size) {
    bool keyboard = kind == pagemodel::PageKind::Keyboard;
    const WCHAR* const files[3] = {keyboard ? L"Keyboard_Normal.bmp" : L"Mouse_Normal.bmp",
                                   keyboard ? L"Keyboard_Over.bmp" : L"Mouse_Over.bmp",
                                   keyboard ? L"Keyboard_Down.bmp" : L"Mouse_Down.bmp"};
    CBitmap* const targets[3] = {&normal, &over, &down};
    size = {0, 0};
    for (int i = 0; i < 3; ++i) {
        SIZE s = {0, 0};
        LoadPictureFile(ModelSkinFilePath(theApp.m_szModuleDir, g_CurUiInfo, files[i]), *targets[i], s);
        if (i == 0) size = s;
    }
}
