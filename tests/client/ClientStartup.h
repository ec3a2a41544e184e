#pragma once
// The executable's start-up for tests that run the whole client (the scenario runner, replays):
// every unit fresh, then the login scene, as main does it.

#include "client/GameScene/GameLoop.h"
#include "client/GameScene/GameScene.h"
#include "client/LoginScene/CheckUpdateLayer.h"
#include "client/LoginScene/ServerSelLayer.h"
#include "client/VisibleRect.h"
#include "client/loginstrings.h"
#include "client/main.h"
#include "client/maindef.h"
#include "client/popup/ConfirmBox.h"
#include "client/popup/InfoBoxBig.h"
#include "client/popup/ReConnecting.h"
#include "client/scripts.h"
#include "client/strings.h"
#include "engine/Director.h"

inline void StartGameForTest() {
    InitMaindefUnit();
    InitStringsUnit();
    InitScriptsUnit();
    InitConfirmBoxUnit();
    InitReConnectingUnit();
    InitServerSelLayerUnit();
    InitGameLoopUnit();
    InitGameSceneUnit();
    InitLoginstringsUnit();
    InitVisibleRectUnit();
    InitCheckUpdateLayerUnit();
    InitInfoBoxBigUnit();
    InitMainUnit();
    engine::Director::instance().runWithScene(CreateLoginScene());
}
