// Plain-C view of the driver's state for the tests (see probe.cpp).
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

typedef struct QxProbeExtension {
    int removed;
    unsigned long interType;
    unsigned long interNo;
    long outstandingIo;
    void* self;
    void* pdo;
    void* lower;
} QxProbeExtension;

typedef struct QxProbeState {
    unsigned long writeIndex;
    unsigned long readIndex;
    unsigned long count;
    void* userEvent;
    void* joyUserEvent;
    void* activeFilter;
    long deviceStarted;
    unsigned long msFilter;
    unsigned long kbFilter;
    unsigned long joyFilter0;
    unsigned long joyFilter1;
    unsigned long debug;
    void* controlObject;
} QxProbeState;

// Zeroes every driver-wide variable, as loading the image does.
void QxProbeResetImage(void);
QxProbeExtension QxProbeReadExtension(void* extension);
// Marks a filter device as being removed (or no longer), as the removal
// does before it waits for the device's requests to drain.
void QxProbeSetRemoved(void* extension, int removed);
// Raises (hold) or lowers the outstanding-request count, as a request
// running inside the driver's routines does.
void QxProbeHoldIo(void* extension, int hold);
QxProbeState QxProbeReadState(void);
// Swaps the report filter for a bare pass-through completion routine.
void QxProbeUsePassThroughCompletion(void* driverObject, int passThrough);
void* QxProbeFindFirstInterface(unsigned char* config, unsigned long length);
// A bulk-or-interrupt transfer URB in caller-provided storage of
// QxProbeUrbSize() bytes: device-to-host when `in`, else host-to-device.
unsigned long QxProbeUrbSize(void);
void QxProbeBuildTransfer(void* urb, unsigned char* buffer, unsigned long length, int in);
// A class request to interface 0 (GET_REPORT of input report 0 when `in`).
void QxProbeBuildClassRequest(void* urb, unsigned char* buffer, unsigned long length, int in);

#ifdef __cplusplus
}
#endif
