// The main window's and the pages' pictures of the skin folder.
#include "dialogs/skinpictures.h"

#include <app/Tevra24G_Config.h>
#include <controls/picture.h>
#include <controls/skinpanel.h>
#include <settings/devicelist.h>
#include <settings/stores.h>

namespace {

// An empty path gives nullptr without touching the disk; any other path gives a new bitmap that
// the caller must delete.
Gdiplus::Bitmap* LoadSkinPicture(const CString& path) { return path.IsEmpty() ? nullptr : new Gdiplus::Bitmap(path); }

Gdiplus::Bitmap* LoadSharedPicture(const WCHAR* file) {
    // This passes nullptr where the page pictures pass g_CurUiInfo, so the file is looked up
    // without the current model.
    return LoadSkinPicture(SkinFilePath(theApp.m_szModuleDir, nullptr, file));
}

}  // namespace

// The keyboard page takes the Keyboard_ files and every other page kind takes the Mouse_ files.
// Each of the three states is loaded into its own CBitmap.
void LoadPagePictures(pagemodel::PageKind kind, CBitmap& normal, CBitmap& over, CBitmap& down, SIZE& size) {
    bool keyboard = kind == pagemodel::PageKind::Keyboard;
    const WCHAR* const files[3] = {keyboard ? L"Keyboard_Normal.bmp" : L"Mouse_Normal.bmp",
                                   keyboard ? L"Keyboard_Over.bmp" : L"Mouse_Over.bmp",
                                   keyboard ? L"Keyboard_Down.bmp" : L"Mouse_Down.bmp"};
    CBitmap* const targets[3] = {&normal, &over, &down};
    // This is reset first so that a normal picture reporting no size leaves {0, 0} rather than the
    // caller's old value.
    size = {0, 0};
    for (int i = 0; i < 3; ++i) {
        SIZE s = {0, 0};
        LoadPictureFile(ModelSkinFilePath(theApp.m_szModuleDir, g_CurUiInfo, files[i]), *targets[i], s);
        // Only the normal picture sets the reported size, so the over and down sizes are dropped.
        if (i == 0) size = s;
    }
}

Gdiplus::Bitmap* LoadModelDevicePicture() {
    // The caller owns the returned bitmap, which is nullptr when the composed path is empty.
    return LoadSkinPicture(ModelSkinFilePath(theApp.m_szModuleDir, g_CurUiInfo, L"Tevra_Device.png"));
}

// Members are initialised in their declaration order, not this list's order. The size therefore
// reads a loaded normal only if normal is declared before size.
SharedSkinPictures::SharedSkinPictures(const WCHAR* normalFile, const WCHAR* overFile, const WCHAR* downFile)
    : normal(LoadSharedPicture(normalFile)), over(LoadSharedPicture(overFile)), down(LoadSharedPicture(downFile)),
      size(SkinPanelSize(normal, {0, 0})) {}

// The object owns all three bitmaps. Any that failed to load are nullptr, and deleting them does
// nothing.
SharedSkinPictures::~SharedSkinPictures() {
    delete normal;
    delete over;
    delete down;
}
