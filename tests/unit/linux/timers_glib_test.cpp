#include "platform/linux/timers_linux.h"

#include <glib.h>
#include <gtest/gtest.h>

namespace tovo::platform::linux_os {
namespace {

// Runs the default main context until `done` or about two seconds have passed.
template <typename Done>
void RunUntil(Done done) {
    const gint64 end = g_get_monotonic_time() + 2 * G_USEC_PER_SEC;
    while (!done() && g_get_monotonic_time() < end) g_main_context_iteration(nullptr, FALSE);
}

TEST(GlibTimers, FiresRepeatedlyUntilKilledEvenFromItsOwnCallback) {
    GlibTimers timers;
    int fired = 0;
    ASSERT_TRUE(timers.Arm(7, 1, [&] {
        if (++fired == 3) timers.Kill(7);
    }));
    RunUntil([&] { return fired >= 3; });
    EXPECT_EQ(fired, 3);
    // Killed: no further calls, and killing again is no error.
    const gint64 end = g_get_monotonic_time() + 50000;
    while (g_get_monotonic_time() < end) g_main_context_iteration(nullptr, FALSE);
    EXPECT_EQ(fired, 3);
    timers.Kill(7);
}

TEST(GlibTimers, ArmingAnArmedIdReplacesIt) {
    GlibTimers timers;
    int first = 0, second = 0;
    ASSERT_TRUE(timers.Arm(1, 1, [&] { ++first; }));
    ASSERT_TRUE(timers.Arm(1, 1, [&] { ++second; }));
    RunUntil([&] { return second >= 2; });
    EXPECT_EQ(first, 0);
    EXPECT_GE(second, 2);
}

TEST(GlibTimers, DestroyingTheOwnerStopsItsTimers) {
    int fired = 0;
    {
        GlibTimers timers;
        ASSERT_TRUE(timers.Arm(3, 1, [&] { ++fired; }));
    }
    const gint64 end = g_get_monotonic_time() + 50000;
    while (g_get_monotonic_time() < end) g_main_context_iteration(nullptr, FALSE);
    EXPECT_EQ(fired, 0);
}

}  // namespace
}  // namespace tovo::platform::linux_os
