// The resource ids the controls themselves load from the program's
// resources (the program's resource script defines the resources).
#pragma once

#define IDD_BMP_POPFOLD 131      // bitmap popup menu, no controls
#define IDD_DLG_RESTORE 132      // skinned message box, no controls

// Resource type of the whole-dialog pictures.
#define QX_PNG_RESOURCE_TYPE L"PNG"

// The message box, 351 x 141 each: normal look (also the background),
// hover look, pressed look.
#define IDB_RESTORE_NORMAL 151
#define IDB_RESTORE_HOVER 136
#define IDB_RESTORE_PRESSED 150
