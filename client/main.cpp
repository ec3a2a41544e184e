/*
 * Carries the client from the login scene to the game scene and passes application events on to
 * it. CreateLoginScene shows the update check; MainInit later resets the units, loads the data and
 * puts the server selection into the same scene; OnLoginSuccess then hands the director the game
 * scene. The loginScene pointer links the first two steps, while gameScene decides whether
 * background and foreground events have any effect.
 */
#include "client/main.h"

#include "bridge/AppLifecycle.h"
#include "bridge/Net.h"
#include "client/GameScene/BattleStage.h"
#include "client/GameScene/FlowTextView.h"
#include "client/GameScene/GameLoop.h"
#include "client/GameScene/GameScene.h"
#include "client/GameScene/LayerRegistry.h"
#include "client/LoginScene/CheckUpdateLayer.h"
#include "client/LoginScene/ServerSelLayer.h"
#include "client/SceneBaseLayer.h"
#include "client/VisibleRect.h"
#include "client/functions.h"
#include "client/loginstrings.h"
#include "client/maindef.h"
#include "client/popup/ReConnecting.h"
#include "client/scripts.h"
#include "client/strings.h"
#include "engine/Director.h"
#include "engine/Layer.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/render/Sprite.h"

std::shared_ptr<engine::Scene> loginScene;

namespace {

constexpr float kLogoTopMargin = 35.0f;
constexpr int kLoginDepthBase = 0;
constexpr int kLoginDepthScreen = 2;

}  // namespace

std::shared_ptr<engine::Scene> CreateLoginScene() {
    loginScene = engine::Scene::create();
    loginScene->setName("login");

    auto base = engine::Node::make<SceneBaseLayer>();
    base->setName("LoginBaseLayer");
    auto back = engine::Sprite::create("LoginBack.png");
    back->setName("LoginBack");
    back->setAnchorPoint({0.0f, 0.0f});
    back->setPosition(VisibleRect::leftBottom());
    base->addChild(back);
    auto logo = engine::Sprite::create("login/logo.png");
    logo->setName("logo");
    logo->setAnchorPoint({0.5f, 1.0f});
    // The anchor is the logo's top centre, so the margin is measured to its upper edge: with the
    // visible top at y 1136, that edge stands at 1101.
    logo->setPosition(VisibleRect::top() - engine::Vec2{0.0f, kLogoTopMargin});
    base->addChild(logo);
    base->setKeypadEnabled(true);
    loginScene->addChild(base, kLoginDepthBase);

    loginScene->addChild(CreateCheckUpdateLayer(), kLoginDepthScreen);
    return loginScene;
}

// InitMainUnit is left out on purpose: it would clear loginScene, which OnCheckUpdateDone still
// needs at the end of MainInit.
void InitGameUnits() {
    InitMaindefUnit();
    InitStringsUnit();
    InitScriptsUnit();
    InitFunctionsUnit();
    // This also restores the default update endpoints, undoing an earlier switch to the alternate
    // set.
    InitLoginstringsUnit();
    InitVisibleRectUnit();
    InitCheckUpdateLayerUnit();
    InitFlowTextViewUnit();
    InitBattleStageUnit();
    // Every screen and popup: a unit with a row cannot be left out here.
    ResetLayerUnits();
    InitGameLoopUnit();
    InitGameSceneUnit();
}

void MainInit() {
    InitGameUnits();
    g_mainInited = true;
    InitScripts();
    InitServerList();
    InitLastSelServer();
    OnCheckUpdateDone();
}

void OnCheckUpdateDone() {
    const std::shared_ptr<engine::Layer> screen = CreateServerSelLayer();
    // A screen that already has a parent is left where it is, so a repeated call does not add it
    // twice.
    if (screen && loginScene && screen->parent() == nullptr) {
        loginScene->addChild(screen, kLoginDepthScreen);
    }
}

void OnLoginSuccess() {
    auto& director = engine::Director::instance();
    const std::shared_ptr<engine::Scene> scene = CreateGameScene();
    // With no scene running there is nothing to replace, so the game scene is started directly; if
    // it is already the running one, nothing happens.
    if (director.runningScene() == nullptr) {
        director.runWithScene(scene);
    } else if (director.runningScene() != scene.get()) {
        director.replaceScene(scene);
    }
}

void OnAppEnterBackground() {
    if (!gameScene) return;
    engine::Log("OnAppEnterBackground");
    NetClose();
    // The pump sees the closed link at once: it shows the reconnection popup and stops.
    GameLoop();
}

void OnAppEnterForeground() {
    if (!gameScene) return;
    engine::Log("OnAppEnterForeground");
    OnAppResume();
}

void OnEndGameBack() {
    OnLuaEnd();
    engine::Director::instance().end();
}

// Drops only this reference to the scene. StartGame calls it before CreateLoginScene, since
// afterwards it would leave OnCheckUpdateDone without a scene to fill.
void InitMainUnit() {
    loginScene.reset();
}
