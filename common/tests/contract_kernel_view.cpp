// The contract header as the driver compiles it: after the kernel headers.
// The checks below are compile-time; the function lets the test compare the
// kernel view's values with the user-mode view's at run time.
#include <ntddk.h>

#include "qxioctl.h"

// Each check compares the contract's plain number with the kernel header's NTSTATUS, so a drift
// breaks the driver build.
static_assert(QX_STATUS_SUCCESS == static_cast<uint32_t>(STATUS_SUCCESS), "success");
static_assert(QX_STATUS_NO_MEMORY == static_cast<uint32_t>(STATUS_NO_MEMORY), "no memory");
static_assert(QX_STATUS_NOT_SUPPORTED == static_cast<uint32_t>(STATUS_NOT_SUPPORTED), "not supported");
static_assert(QX_STATUS_DELETE_PENDING == static_cast<uint32_t>(STATUS_DELETE_PENDING), "delete pending");
static_assert(QX_STATUS_IO_TIMEOUT == static_cast<uint32_t>(STATUS_IO_TIMEOUT), "io timeout");
static_assert(QX_STATUS_UNSUCCESSFUL == static_cast<uint32_t>(STATUS_UNSUCCESSFUL), "unsuccessful");
static_assert(QX_STATUS_INSUFFICIENT_RESOURCES == static_cast<uint32_t>(STATUS_INSUFFICIENT_RESOURCES), "resources");
static_assert(QX_STATUS_INVALID_PARAMETER == static_cast<uint32_t>(STATUS_INVALID_PARAMETER), "invalid parameter");
static_assert(QX_STATUS_NO_SUCH_DEVICE == static_cast<uint32_t>(STATUS_NO_SUCH_DEVICE), "no such device");
// With the kernel headers first, qxioctl.h keeps the real CTL_CODE; function 0x910 is 0x900 + 16,
// the last code.
static_assert(IOCTL_SET_USEREVENT == CTL_CODE(FILE_DEVICE_UNKNOWN, 0x900, METHOD_BUFFERED, FILE_ANY_ACCESS), "kernel CTL_CODE");
static_assert(IOCTL_GET_COMBOFILTER == CTL_CODE(FILE_DEVICE_UNKNOWN, 0x910, METHOD_BUFFERED, FILE_ANY_ACCESS), "kernel CTL_CODE");
// Data[1] makes the 12-byte header 13 bytes, and uint16_t alignment pads it to 14.
static_assert(sizeof(HID_REQUEST) == 14, "header plus one data byte, padded");
static_assert(QX_HID_REQUEST_HEADER == 12, "12-byte header");
static_assert(sizeof(void*) == 8, "the driver is 64-bit");

// Copies at most n codes into out and always returns the full count, seventeen, so a caller can
// compare it with its buffer size; with n 0 nothing is written.
extern "C" size_t QxKernelViewCodes(uint32_t* out, size_t n) {
    static const uint32_t codes[] = {
        IOCTL_SET_USEREVENT, IOCTL_CLR_USEREVENT, IOCTL_GET_EVENTDATA, IOCTL_SET_MSFILTER,
        IOCTL_SET_KBFILTER, IOCTL_SET_DEBUG, IOCTL_HID_REQUEST, IOCTL_SET_REPORT_BA,
        IOCTL_GET_REPORT_BA, IOCTL_SET_REPORT0, IOCTL_GET_REPORT0, IOCTL_SET_JOYUSEREVENT,
        IOCTL_CLR_JOYUSEREVENT, IOCTL_SET_JOYFILTER0, IOCTL_SET_JOYFILTER1,
        IOCTL_SET_COMBOFILTER, IOCTL_GET_COMBOFILTER};
    size_t count = sizeof codes / sizeof codes[0];
    for (size_t i = 0; i < count && i < n; ++i) out[i] = codes[i];
    return count;
}

// Runs the same table lookup as compiled here, for comparison with the user-mode result.
extern "C" uint32_t QxKernelViewConsumerBit(uint16_t usage) { return QxConsumerUsageBit(usage); }
