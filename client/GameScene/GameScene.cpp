/*
 * Builds the one game scene and decides which of its exclusive screens is shown. CreateGameScene
 * sets up the background, bottom menu, flow text and first screen at once, while the remaining
 * screens wait until the scene first enters the stage. From then on a switch goes through
 * ChangeMainMutexLayer, which finds the target by its tag, swaps visibility and touch, and posts
 * the close and open notifications that ObserveScreenSwitch subscribes to. The scene pointers, the
 * current screen ID and the built flag are shared by these steps, and InitGameSceneUnit clears
 * them together.
 */
#include "client/GameScene/GameScene.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>
#include <string>

#include "client/GameScene/FlowTextView.h"
#include "client/GameScene/GameLoop.h"
#include "client/GameScene/LayerRegistry.h"
#include "client/SceneBaseLayer.h"
#include "client/VisibleRect.h"
#include "client/maindef.h"
#include "engine/Animation.h"
#include "engine/Director.h"
#include "engine/Layer.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "engine/Scene.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/Button.h"

std::shared_ptr<engine::Scene> gameScene;
std::shared_ptr<engine::Layer> gameBaseLayer;
std::shared_ptr<engine::Layer> gameMenuLayer;
std::shared_ptr<FlowTextView> gameFlowText;

// Text is dropped while no scene is built.
void FlowGameText(std::string_view text) {
    if (gameFlowText) gameFlowText->FlowText(text);
}

namespace {

constexpr float kTopBarHeight = 110.0f;
constexpr float kBackgroundDesignHeight = 960.0f;
constexpr float kTopAnimationDrop = 160.0f;
constexpr int kCornerFrameCount = 5;
constexpr double kCornerFrameDelay = 0.2;

// 0 means that no screen has been shown yet.
int s_curMainMutexLayerID = 0;
bool s_mainMutexLayersBuilt = false;
std::shared_ptr<engine::Texture> s_battleEffectTexture;  // kept loaded for the whole run

// Adds a screen hidden and untouchable; ChangeMainMutexLayer shows it.
void AddHidden(const std::shared_ptr<engine::Node>& screen, int id) {
    if (!screen) return;
    screen->setVisible(false);
    screen->setTouchEnabled(false);
    // The screen ID doubles as the child tag, which is how ChangeMainMutexLayer finds the screen
    // later.
    gameScene->addChild(screen, GAMESCENE_DEPTH_SCREEN, id);
}

// The stage handler's screens and overlays, in row order.
void BuildExclusiveScreens() {
    // The FirstScreen row matches neither kind and is passed over, because BuildGameScene has
    // already added that screen.
    for (const LayerRow& row : LayerRows()) {
        if (row.kind == LayerKind::Screen) AddHidden(row.build(), row.id);
        // An overlay comes hidden from its create function and shows itself.
        if (row.kind == LayerKind::Overlay) gameScene->addChild(row.build(), GAMESCENE_DEPTH_POPUP);
    }
}

// The screen shown as soon as the scene is built (the table holds exactly one).
const LayerRow& FirstScreenRow() {
    return *std::ranges::find(LayerRows(), LayerKind::FirstScreen, &LayerRow::kind);
}

// The game scene's stage handler: builds every exclusive screen the first time the scene enters
// the stage.
void OnGameSceneEnter() {
    // The scene can enter the stage more than once; without this check a second entry would add
    // every screen again under the same tags.
    if (s_mainMutexLayersBuilt) return;
    BuildExclusiveScreens();
    engine::SpriteFrameCache::instance().addSpriteFramesWithFile("battleView/effect.plist");
    s_battleEffectTexture = engine::TextureCache::instance().load("battleView/effect.png");
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    s_mainMutexLayersBuilt = true;
}

// Ties the building of the screens to the stage entry, so that creating the scene alone does not
// build them.
class GameSceneRoot : public engine::Scene {
public:
    void onEnter() override {
        engine::Scene::onEnter();
        OnGameSceneEnter();
    }
};

constexpr int kMenuButtonCount = 6;
constexpr engine::Vec2 kFirstMenuButtonOffset{4.0f, 23.0f};  // from the bottom-left corner
constexpr float kMenuButtonStep = 106.0f;

// Button i (1 to 6) opens the exclusive screen with ID i.
void BuildBottomMenu(engine::Node& menu) {
    auto base = engine::Sprite::create("mainlayer/DownBase.png");
    base->setName("DownBase");
    base->setAnchorPoint({0.0f, 0.0f});
    base->setPosition(VisibleRect::leftBottom());
    menu.addChild(base);
    for (int i = 1; i <= kMenuButtonCount; ++i) {
        const std::string stem = "mainlayer/DownBtn" + std::to_string(i);
        auto button = engine::ui::Button::create(stem + "1.png", stem + "2.png");
        button->setName("DownBtn" + std::to_string(i));
        button->setAnchorPoint({0.0f, 0.0f});
        // Button 1 sits 4 units from the left edge, button 2 at 110 and button 6 at 4 + 5 * 106 =
        // 534.
        button->setPosition(VisibleRect::leftBottom() + kFirstMenuButtonOffset +
                            engine::Vec2{kMenuButtonStep * static_cast<float>(i - 1), 0.0f});
        // The number is captured by value, since the click comes long after the loop has ended.
        button->addClickEventListener([i](engine::ui::Widget&) { ChangeMainMutexLayer(i); });
        menu.addChild(button, 0, i);
    }
}

// The bottom menu, built when the layer first enters the stage.
class GameMenuLayer : public engine::Layer {
public:
    void onEnter() override {
        engine::Layer::onEnter();
        // Entering the stage again must not add a second set of buttons; the flag belongs to the
        // layer, so a newly made layer builds its own.
        if (built_) return;
        built_ = true;
        BuildBottomMenu(*this);
    }

private:
    bool built_ = false;
};

void AddBackground(engine::Node& base) {
    auto back = engine::Sprite::create("GameBack.png");
    back->setName("GameBack");
    back->setAnchorPoint({0.0f, 0.0f});
    back->setPosition(VisibleRect::leftBottom() + engine::Vec2{0.0f, BOTTOMMENU_HEIGHT});
    // Only the height is stretched, to fill the band between the bottom menu and the top bar: a
    // band of 480 gives a scale of 480 / 960 = 0.5.
    const float band = VisibleRect::getSize().height - BOTTOMMENU_HEIGHT - kTopBarHeight;
    back->setScaleY(band / kBackgroundDesignHeight);
    base.addChild(back);
}

// Five frames of 0.2 seconds each make one round last a second.
std::shared_ptr<engine::Animation> CornerAnimation() {
    std::vector<std::string> frames;
    for (int i = 1; i <= kCornerFrameCount; ++i) {
        frames.push_back("mainFlash/" + std::to_string(i) + ".png");
    }
    return engine::Animation::create(frames, kCornerFrameDelay);
}

void AddCornerAnimations(engine::Node& base) {
    // The frames have to be registered before the animation and the sprites below ask for them by
    // name.
    engine::SpriteFrameCache::instance().addSpriteFramesWithFile("mainlayer/mainFlash.plist");
    const auto animation = CornerAnimation();
    const float left = VisibleRect::left().x;
    const float right = VisibleRect::right().x;
    const float lowY = VisibleRect::bottom().y + BOTTOMMENU_HEIGHT;
    const float highY = VisibleRect::top().y - kTopAnimationDrop;
    struct Corner {
        const char* name;
        engine::Vec2 position;
        engine::Vec2 anchor;
        bool flipX;
        bool flipY;
    };
    // One picture serves all four corners: it is used as drawn at the top left, flipped in X on
    // the right and in Y at the bottom. Each anchor is the sprite's own outer corner, so the
    // picture extends inward from its position.
    const std::array<Corner, 4> corners{{
        {"FlashLeftBottom", {left, lowY}, {0.0f, 0.0f}, false, true},
        {"FlashRightBottom", {right, lowY}, {1.0f, 0.0f}, true, true},
        {"FlashLeftTop", {left, highY}, {0.0f, 1.0f}, false, false},
        {"FlashRightTop", {right, highY}, {1.0f, 1.0f}, true, false},
    }};
    for (const Corner& corner : corners) {
        auto flash = engine::Sprite::createWithSpriteFrameName("mainFlash/1.png");
        flash->setName(corner.name);
        flash->setAnchorPoint(corner.anchor);
        flash->setPosition(corner.position);
        flash->setFlippedX(corner.flipX);
        flash->setFlippedY(corner.flipY);
        flash->runAction(engine::Animate::createLooping(animation));
        base.addChild(flash);
    }
}

void StartGameLoopOnBase() {
    if (gameBaseLayer) ScheduleGameLoop(*gameBaseLayer);
}

void BuildGameScene() {
    engine::Log("CreateGameScene");
    // Assigned before anything else is built, because AddHidden and ChangeMainMutexLayer reach the
    // scene through this pointer.
    gameScene = engine::Node::make<GameSceneRoot>();
    gameScene->setName("game");

    gameBaseLayer = engine::Node::make<SceneBaseLayer>();
    gameBaseLayer->setName("GameBaseLayer");
    AddBackground(*gameBaseLayer);
    gameBaseLayer->setKeypadEnabled(true);
    AddCornerAnimations(*gameBaseLayer);
    gameScene->addChild(gameBaseLayer, GAMESCENE_DEPTH_SCREEN);

    gameMenuLayer = engine::Node::make<GameMenuLayer>();
    gameMenuLayer->setName("GameMenuLayer");
    gameScene->addChild(gameMenuLayer, GAMESCENE_DEPTH_MENU);

    auto flowNode = engine::Node::create();
    flowNode->setName("FlowText");
    gameScene->addChild(flowNode, GAMESCENE_DEPTH_FLOWTEXT);
    gameFlowText = std::make_shared<FlowTextView>(
        flowNode, VisibleRect::bottom() + engine::Vec2{0.0f, VisibleRect::getSize().height / 4.0f});

    // The first call comes only after the scene is on stage, when every screen exists.
    StartGameLoopOnBase();
    // The screen must be a child of the scene before the switch, which looks it up by tag. Until
    // the scene enters the stage it is the only exclusive screen there, so a switch to another one
    // is just logged.
    const LayerRow& first = FirstScreenRow();
    AddHidden(first.build(), first.id);
    ChangeMainMutexLayer(first.id);
}

}  // namespace

// A later call returns the same scene with its screens as they were and only schedules the game
// loop again.
std::shared_ptr<engine::Scene> CreateGameScene() {
    if (gameScene) {
        StartGameLoopOnBase();
        return gameScene;
    }
    BuildGameScene();
    return gameScene;
}

void RestartGameLoop() {
    StartGameLoopOnBase();
}

void AddPopupAboveScreens(const std::shared_ptr<engine::Node>& popup) {
    // A popup that already has a parent stays where it is, so passing the same one twice adds it
    // once.
    if (gameScene && popup && popup->parent() == nullptr)
        gameScene->addChild(popup, GAMESCENE_DEPTH_POPUP);
}

void ChangeMainMutexLayer(int id) {
    // Asking for the screen already shown does nothing, so its observers get no second open
    // notification.
    if (id == s_curMainMutexLayerID) return;
    const std::shared_ptr<engine::Node> next = gameScene ? gameScene->getChildByTag(id) : nullptr;
    // Checked before the current screen is hidden, so an unknown ID leaves that screen visible and
    // usable.
    if (!next) {
        engine::Log("ChangeMainMutexLayer, layerID=" + std::to_string(id));
        return;
    }
    auto& center = engine::NotificationCenter::instance();
    if (s_curMainMutexLayerID != 0) {
        if (const auto current = gameScene->getChildByTag(s_curMainMutexLayerID)) {
            current->setVisible(false);
            current->setTouchEnabled(false);
            // Observers of the close still get the old ID from GetCurMainMutexLayerID. Going from
            // screen 2 to 5 posts CloseLayer2 here and OpenLayer5 at the end.
            center.postNotification("CloseLayer" + std::to_string(s_curMainMutexLayerID),
                                    current.get());
        }
    }
    next->setVisible(true);
    next->setTouchEnabled(true);
    // Remembered before the open notification, so that an observer that switches again leaves
    // the ID of the screen it showed.
    s_curMainMutexLayerID = id;
    center.postNotification("OpenLayer" + std::to_string(id), next.get());
}

int GetCurMainMutexLayerID() {
    return s_curMainMutexLayerID;
}

// The names must match those ChangeMainMutexLayer posts: screen 3 listens for OpenLayer3. An empty
// onOpen is allowed.
void ObserveScreenSwitch(engine::Node& screen, int screenID, std::function<void()> onOpen) {
    auto& center = engine::NotificationCenter::instance();
    const std::string id = std::to_string(screenID);
    center.addObserver(&screen, "OpenLayer" + id, [onOpen = std::move(onOpen)](const std::any&) {
        if (onOpen) onOpen();
    });
    center.addObserver(&screen, "CloseLayer" + id, [](const std::any&) {});
}

// Still false between CreateGameScene and the first stage entry, although the first screen already
// exists by then.
bool IsMainMutexLayersBuilt() {
    return s_mainMutexLayersBuilt;
}

// Returns to the state before CreateGameScene, so the next call builds a new scene. The ID and the
// flag must be cleared with the pointers: a leftover ID equal to the first screen's would make the
// first switch return early and leave that screen hidden, and a leftover flag would keep the other
// screens from being built.
void InitGameSceneUnit() {
    gameFlowText.reset();
    gameScene.reset();
    gameBaseLayer.reset();
    gameMenuLayer.reset();
    s_curMainMutexLayerID = 0;
    s_mainMutexLayersBuilt = false;
    s_battleEffectTexture.reset();
}
