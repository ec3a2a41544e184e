#pragma once
// The executable's start-up for tests that run the whole client (the scenario runner, replays):
// every unit fresh, then the login scene, as main does it.

#include "client/LoginScene/ServerSelLayer.h"
#include "client/main.h"
#include "engine/Director.h"

inline void StartGameForTest() {
    InitGameUnits();
    InitServerSelLayerUnit();
    InitMainUnit();
    engine::Director::instance().runWithScene(CreateLoginScene());
}
