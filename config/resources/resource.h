// Resource ids of the configuration program (QXConfig.rc). The numbers are
// fixed: windows, tests and the tray menu refer to them by value.
#ifndef QX_CONFIG_RESOURCE_H
#define QX_CONFIG_RESOURCE_H

// Dialog templates.
#define IDD_TEVRA24G_CONFIG_DIALOG 102  // main window (skinned, starts hidden)
#define IDD_SELECT_DEV 104              // device picker (plain dialog with a title bar)
#define IDD_DLG_MOUSE 129               // mouse page (child, no controls)
#define IDD_DLG_KEYBOARD 130            // keyboard page (child, no controls)
#define IDD_BMP_POPFOLD 131             // bitmap popup menu (device menu)
#define IDD_DLG_RESTORE 132             // skinned message box
#define IDD_DLG_COMBO 133               // key-combination dialog
#define IDD_DLG_AUTOSTART 134           // program-choice dialog
#define IDD_DLG_MACRO 135               // macro editor

// The program icon (window, tray and file icon).
#define IDR_MAINFRAME 128

// Whole-dialog pictures, resource type "PNG": normal, hover and pressed looks.
#define IDB_RESTORE_NORMAL 151   // message box, 351 x 141
#define IDB_RESTORE_HOVER 136
#define IDB_RESTORE_PRESSED 150
#define IDB_AUTOSTART_NORMAL 138 // program choice, 351 x 141
#define IDB_AUTOSTART_HOVER 139
#define IDB_AUTOSTART_PRESSED 137
#define IDB_COMBO_NORMAL 141     // key combination, 268 x 141
#define IDB_COMBO_HOVER 142
#define IDB_COMBO_PRESSED 140
#define IDB_MACRO_NORMAL 144     // macro editor, 450 x 300
#define IDB_MACRO_HOVER 145
#define IDB_MACRO_PRESSED 143
#define IDB_LOGO 149             // logo of the main window, 110 x 24

// Main-window background, BITMAP resources, 721 x 441, 24 bits per pixel.
#define IDB_MAIN_DOWN 146
#define IDB_MAIN_NORMAL 147
#define IDB_MAIN_OVER 148

// Tray-menu pictures, BITMAP resources.
#define IDB_TRAY_ABOUT 152       // 16 x 16
#define IDB_TRAY_CONFIG 153      // 16 x 16
#define IDB_TRAY_DEVICE 154      // 16 x 16
#define IDB_TRAY_EXIT 155        // 16 x 16
#define IDB_TRAY_BANNER 156      // 120 x 25
#define IDB_TRAY_HELP 157        // 16 x 16
#define IDB_TRAY_CURRENT 158     // 21 x 20, marks the current model
#define IDB_TRAY_WEBSITE 159     // 16 x 16

// Tray-menu command ids.
#define ID_TRAY_CONFIG 1
#define ID_TRAY_EXIT 2
#define ID_TRAY_ABOUT 3
#define ID_TRAY_HELP 5
#define ID_TRAY_WEBSITE 6
#define ID_TRAY_BANNER 7

// Controls of the templates.
#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
#define IDC_DEVICE_COMBO 1002    // device picker: the model list
#define IDC_SELECT_OK 1003       // device picker: OK
#define IDC_MACRO_REPEAT 1000    // macro editor: repeat count
#define IDC_MACRO_DELAY 1001     // macro editor: pause length
// The macro editor's two lists, created at run time.
#define IDC_MACRO_LIST 256
#define IDC_MACRO_STEPS 257

#ifndef RC_INVOKED
// Resource type of the whole-dialog pictures and the logo.
#define QX_PNG_RESOURCE_TYPE L"PNG"
#endif

#endif  // QX_CONFIG_RESOURCE_H
