// Resource ids of the lock-key indicator. Each lock's icon resource number is
// also the identifier of its notification-area icon.
#pragma once

#define IDI_NUMLOCK 30      // also the window's and the program's icon
#define IDI_CAPSLOCK 131
#define IDI_SCROLLLOCK 133
