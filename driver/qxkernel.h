// The kernel headers and the few build-wide definitions every file of the
// driver uses. Include this first, in every driver source file.
#pragma once

// MinGW's wdm.h defines these intrinsics itself unless told they exist.
#ifndef __INTRINSIC_DEFINED_InterlockedBitTestAndSet
#define __INTRINSIC_DEFINED_InterlockedBitTestAndSet
#endif
#ifndef __INTRINSIC_DEFINED_InterlockedBitTestAndReset
#define __INTRINSIC_DEFINED_InterlockedBitTestAndReset
#endif

#include <ntifs.h>

extern "C" {
#include <usb.h>
#include <usbdlib.h>
}

#include "qxioctl.h"

// ---------------------------------------------------------------- sections
// Code that runs only at PASSIVE_LEVEL may be paged out; the entry code is
// discarded after load. Everything reachable at DISPATCH_LEVEL carries no
// attribute and stays in .text.
#define QX_PAGED __attribute__((section("PAGE")))
#define QX_INIT  __attribute__((section("INIT")))

// ---------------------------------------------------------------- debug checks
// A test build of the debug variant runs in user mode, where wdm.h's inline
// KeGetCurrentIrql (a read of CR8) faults: it takes the simulated IRQL.
#if DBG && defined(QX_SIMULATED_KERNEL)
#include "simkernel/irql.h"
#endif

#undef PAGED_CODE
#if DBG
#define PAGED_CODE()                                                              \
    do {                                                                          \
        if (KeGetCurrentIrql() > APC_LEVEL) {                                     \
            DbgPrint("EX: Pageable code called at IRQL %d\n", (int)KeGetCurrentIrql()); \
            ASSERT(FALSE);                                                        \
        }                                                                         \
    } while (0)
#else
#define PAGED_CODE() ((void)0)
#endif

// MinGW declares the exported type pointer with one indirection too many.
#define QX_SEMAPHORE_OBJECT_TYPE ((POBJECT_TYPE)ExSemaphoreObjectType)

// ---------------------------------------------------------------- constants
#ifndef IOCTL_INTERNAL_USB_SUBMIT_URB
// usbioctl.h: FILE_DEVICE_USB is FILE_DEVICE_UNKNOWN, USB_SUBMIT_URB is 0
#define IOCTL_INTERNAL_USB_SUBMIT_URB CTL_CODE(FILE_DEVICE_UNKNOWN, 0, METHOD_NEITHER, FILE_ANY_ACCESS)
#endif
static_assert(IOCTL_INTERNAL_USB_SUBMIT_URB == 0x220003, "submit-URB code");
static_assert(QX_STATUS_NO_MORE_ENTRIES == (uint32_t)STATUS_NO_MORE_ENTRIES, "empty-ring status");
static_assert(QX_STATUS_NO_SUCH_DEVICE == (uint32_t)STATUS_NO_SUCH_DEVICE, "no-device status");
#ifndef DRIVER_OVERRAN_STACK_BUFFER
#define DRIVER_OVERRAN_STACK_BUFFER 0xF7
#endif
#define QX_POOL_TAG 0x756C6156u  // 'V','a','l','u' in memory order
#define QX_RING_SLOTS 80u
#define QX_CONFIG_DESCRIPTOR_BYTES 9u
#define QX_TRANSFER_TIMEOUT_100NS (-30000000LL)  // 3 seconds, relative

// Debug prints, each group behind its bit of bDebug.
#define QX_TRACE(bit, ...)                         \
    do {                                           \
        if (bDebug & (bit)) DbgPrint(__VA_ARGS__); \
    } while (0)
