#pragma once
// Every engine test starts from a fresh director: no scene, clock at 0, nothing scheduled.

#include <gtest/gtest.h>

#include <memory>

#include "engine/Director.h"
#include "engine/Scene.h"

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { engine::Director::instance().reset(); }
    void TearDown() override { engine::Director::instance().reset(); }

    engine::Director& director() { return engine::Director::instance(); }

    // A running scene to hang nodes on.
    std::shared_ptr<engine::Scene> runScene() {
        auto scene = engine::Scene::create();
        director().runWithScene(scene);
        return scene;
    }
};
