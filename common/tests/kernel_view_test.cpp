// The kernel headers' view of the contract (contract_kernel_view.cpp) agrees
// with the user-mode view.
#include <windows.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include "qxioctl.h"

extern "C" size_t QxKernelViewCodes(uint32_t* out, size_t n);
extern "C" uint32_t QxKernelViewConsumerBit(uint16_t usage);

TEST(KernelView, SameSeventeenCodes) {
    uint32_t codes[32] = {};
    // The kernel view must report exactly QX_IOCTL_COUNT codes before any of them is compared.
    ASSERT_EQ(QxKernelViewCodes(codes, 32), QX_IOCTL_COUNT);
    for (unsigned n = 0; n < QX_IOCTL_COUNT; ++n) {
        // Code n is buffered, any-access, function 0x900 + n; for n = 2, function 0x902.
        EXPECT_EQ(codes[n], static_cast<uint32_t>(CTL_CODE(FILE_DEVICE_UNKNOWN, 0x900 + n, METHOD_BUFFERED,
                                                           FILE_ANY_ACCESS)));
    }
}

TEST(KernelView, SameConsumerTable) {
    // Each usage from 0 through 0x2200 inclusive must give the same bit in both views.
    for (uint32_t u = 0; u <= 0x2200; ++u) {
        EXPECT_EQ(QxKernelViewConsumerBit(static_cast<uint16_t>(u)), QxConsumerUsageBit(static_cast<uint16_t>(u)));
    }
}
