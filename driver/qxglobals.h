// Every driver-wide variable and the filter device's extension. The
// variables are defined in qxglobals.cpp; all of them are plain data, zero
// when the image loads (a driver runs no constructors).
#pragma once

#include "qxkernel.h"

// The extension of each filter device.
typedef struct _DEVICE_EXTENSION {
    BOOLEAN Removed;                      // IRP_MN_REMOVE_DEVICE seen: new requests fail
    PDEVICE_OBJECT Self;                  // the filter device itself
    PDEVICE_OBJECT PhysicalDeviceObject;  // given to AddDevice
    PDEVICE_OBJECT NextLowerDriver;       // where every request goes
    ULONG InterType;                      // 1 keyboard, 2 mouse, 3 HID without boot protocol, 0 none
    ULONG InterNo;                        // interface number of the stack
    KEVENT StartEvent;                    // notification: lower drivers finished the start
    KEVENT RemoveEvent;                   // synchronization: OutstandingIO reached 0
    volatile LONG OutstandingIO;          // 1 + requests inside or forwarded and not yet done
} DEVICE_EXTENSION, *PDEVICE_EXTENSION;

#define QX_INTERTYPE_NONE     0u
#define QX_INTERTYPE_KEYBOARD 1u
#define QX_INTERTYPE_MOUSE    2u
#define QX_INTERTYPE_HID      3u

typedef struct _QX_GLOBAL {
    PDEVICE_OBJECT ControlObject;  // the control device "\Device\qxkmdrv"
} QX_GLOBAL;

extern "C" {

extern QX_GLOBAL Global;

// Stack-protector guard, seeded by GsDriverEntry.
extern ULONG_PTR __stack_chk_guard;

// Event ring and everything it guards.
extern KSPIN_LOCK gEventQueueLock;
extern ULONG gEventQueue[QX_RING_SLOTS];
extern ULONG gEventWriteIndex;          // slot of the newest word
extern ULONG gEventReadIndex;           // slot of the word fetched last
extern ULONG gEventCount;               // words waiting, 0 to 80
extern PKSEMAPHORE UserEvent;           // referenced semaphore or NULL
extern PKSEMAPHORE JoyUserEvent;
extern PFILE_OBJECT gUserEventOwner;    // the handle's file object that set UserEvent
extern PFILE_OBJECT gJoyUserEventOwner;
extern PDEVICE_OBJECT gActiveFilterDevice;  // where the HID request codes go

// Read and written as whole 32-bit words, without the lock.
extern volatile ULONG ms_filter_out;
extern volatile ULONG kb_filter_out;
extern volatile ULONG joy_filter0;
extern volatile ULONG joy_filter1;
extern volatile ULONG bDebug;
extern volatile ULONG gFilterKey[QX_FILTERKEY_COUNT];
extern volatile LONG gDeviceStarted;

// Previous-report state, compared and updated under gEventQueueLock.
extern ULONG g_perKey;                  // mask bit of the swallowed consumer key held, 0 for none
extern ULONG g_perUsage;                // its usage, 0 for none
extern ULONG g_passedUsage;             // the consumer key Windows saw go down and holds, 0 for none
extern ULONG preMouseButton;
extern ULONG preB;
extern ULONG preB1;
extern ULONG preHat0;
extern ULONG preHat1;

}  // extern "C"
