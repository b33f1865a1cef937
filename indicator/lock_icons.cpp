/*
 * Loads a lock icon at the system's small-icon size as a shared resource.
 */
#include "lock_icons.h"

HICON LoadLockIcon(HINSTANCE module, UINT id) {
    return static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                         GetSystemMetrics(SM_CYSMICON), LR_SHARED));
}
