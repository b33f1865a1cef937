// Leaves the lock keys as a test program found them. Register it once per
// test program: ::testing::AddGlobalTestEnvironment(new LockKeysEnvironment).
#pragma once

#include <gtest/gtest.h>

#include "indicator_harness.h"

namespace indtest {

class LockKeysEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        SyncLocks();
        for (int i = 0; i < 3; ++i) saved_[i] = LockOn(kVks[i]);
    }
    void TearDown() override {
        for (int i = 0; i < 3; ++i) SetLock(kVks[i], saved_[i]);
    }

private:
    static constexpr BYTE kVks[3] = {VK_CAPITAL, VK_NUMLOCK, VK_SCROLL};
    bool saved_[3] = {};
};

}  // namespace indtest
