/*
 * Checks that a capture holds only lines logged during its lifetime and that a listener may
 * unregister itself in mid-delivery, with stderr output switched off meanwhile.
 */
#include "engine/Log.h"

#include <gtest/gtest.h>

TEST(Log, CaptureSeesLinesWrittenWhileItLives) {
    engine::SetLogToStderr(false);
    engine::Log("before");
    {
        engine::LogCapture capture;
        engine::Log("GameLoop, unknown msgID, 7");
        EXPECT_TRUE(capture.contains("unknown msgID, 7"));
        EXPECT_FALSE(capture.contains("before"));
        ASSERT_EQ(capture.lines().size(), 1u);
    }
    engine::SetLogToStderr(true);
}

TEST(Log, ListenerMayRemoveItselfWhileALineIsDelivered) {
    engine::SetLogToStderr(false);
    std::size_t handle = 0;
    int calls = 0;
    // Captures handle by reference, because its value is assigned only after the callback has been
    // built.
    handle = engine::AddLogListener([&](std::string_view) {
        ++calls;
        engine::RemoveLogListener(handle);
    });
    engine::Log("one");
    engine::Log("two");
    EXPECT_EQ(calls, 1);
    engine::SetLogToStderr(true);
}
