/*
 * Posts notifications through the shared centre and checks who is called, in what order and with
 * which object. An observer is identified by its target's address together with the notification
 * name, so the same target can listen to several names, and adding the same pair again replaces
 * its callback.
 */
#include "engine/NotificationCenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Node.h"
#include "tests/engine/EngineFixture.h"

using engine::NotificationCenter;

class Notifications : public EngineTest {
protected:
    NotificationCenter& center() { return NotificationCenter::instance(); }
    // Only the addresses of these serve, as three distinct targets; their values are not read.
    int a = 0, b = 0, c = 0;
};

TEST_F(Notifications, DeliveredInRegistrationOrderWithTheObject) {
    std::vector<std::string> log;
    // b registers before a, so the expected order can come only from registration, not from the
    // order of the members.
    center().addObserver(&b, "OpenLayer", [&](const std::any& o) {
        log.push_back("b" + std::to_string(std::any_cast<int>(o)));
    });
    center().addObserver(&a, "OpenLayer", [&](const std::any& o) {
        log.push_back("a" + std::to_string(std::any_cast<int>(o)));
    });
    center().addObserver(&a, "CloseLayer", [&](const std::any&) { log.push_back("close"); });
    center().postNotification("OpenLayer", 3);
    EXPECT_EQ(log, (std::vector<std::string>{"b3", "a3"}));

    // Adding again replaces the callback and keeps the place.
    center().addObserver(&b, "OpenLayer", [&](const std::any&) { log.push_back("b-new"); });
    log.clear();
    center().postNotification("OpenLayer", 4);
    EXPECT_EQ(log, (std::vector<std::string>{"b-new", "a4"}));
}

TEST_F(Notifications, RemovalAndAdditionDuringAPostAreSafe) {
    std::vector<std::string> log;
    // While this callback runs it removes an observer still waiting for its turn, then itself, and
    // adds a new one. The removed b must not be called in this post, and the new c only from the
    // next post on.
    center().addObserver(&a, "X", [&](const std::any&) {
        log.push_back("a");
        center().removeObserver(&b, "X");
        center().removeObserver(&a, "X");  // itself
        center().addObserver(&c, "X", [&](const std::any&) { log.push_back("c"); });
    });
    center().addObserver(&b, "X", [&](const std::any&) { log.push_back("b"); });
    center().postNotification("X");
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
    center().postNotification("X");
    EXPECT_EQ(log, (std::vector<std::string>{"a", "c"}));
}

TEST_F(Notifications, ObserversAreDroppedWithTheirNodeAndByTarget) {
    int calls = 0;
    {
        auto node = engine::Node::create();
        // The centre gets a plain pointer, so the node dies at the end of the block and its
        // observer must go with it.
        center().addObserver(node.get(), "X", [&](const std::any&) { ++calls; });
    }
    center().addObserver(&a, "X", [&](const std::any&) { ++calls; });
    center().addObserver(&a, "Y", [&](const std::any&) { ++calls; });
    center().addObserver(&b, "Y", [&](const std::any&) { ++calls; });
    center().removeAllObservers(&a);
    center().postNotification("X");
    center().postNotification("Y");
    // The node's observer and both of a's are gone, which leaves the one of b for "Y".
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(center().isObserving(&b, "Y"));
    EXPECT_FALSE(center().isObserving(&a, "Y"));
}
