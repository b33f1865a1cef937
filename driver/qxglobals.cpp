// Definitions of the driver-wide variables declared in qxglobals.h.
#include "qxkernel.h"
#include "qxglobals.h"

extern "C" {

QX_GLOBAL Global;

// Replaced by a per-boot value in GsDriverEntry before any protected frame runs.
ULONG_PTR __stack_chk_guard = 0x2B992DDFA232ull;

KSPIN_LOCK gEventQueueLock;
ULONG gEventQueue[QX_RING_SLOTS];
ULONG gEventWriteIndex;
ULONG gEventReadIndex;
ULONG gEventCount;
PKSEMAPHORE UserEvent;
PKSEMAPHORE JoyUserEvent;
PFILE_OBJECT gUserEventOwner;
PFILE_OBJECT gJoyUserEventOwner;
PDEVICE_OBJECT gActiveFilterDevice;

volatile ULONG ms_filter_out;
volatile ULONG kb_filter_out;
volatile ULONG joy_filter0;
volatile ULONG joy_filter1;
volatile ULONG bDebug;
volatile ULONG gFilterKey[QX_FILTERKEY_COUNT];
volatile LONG gDeviceStarted;

ULONG g_perKey;
ULONG g_perUsage;
ULONG g_passedUsage;
ULONG preMouseButton;
ULONG preB;
ULONG preB1;
ULONG preHat0;
ULONG preHat1;

}  // extern "C"
