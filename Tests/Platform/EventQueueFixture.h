// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The platform's event queue and key state, empty and all up around each
// test; Next takes the event that must be there.
#include <gtest/gtest.h>

#include "Platform/EventLoop.h"
#include "Platform/VirtualKeys.h"

namespace platformtest {

class EventQueueFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::ClearEvents();
        platform::ReleaseAllKeys();
    }
    void TearDown() override
    {
        platform::ClearEvents();
        platform::ReleaseAllKeys();
    }
    platform::Event Next()
    {
        platform::Event e;
        EXPECT_TRUE(platform::TakeEvent(e));
        return e;
    }
};

} // namespace platformtest
