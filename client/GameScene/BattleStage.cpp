/*
 * Ties a battle type to the objects that play it back. Each message method hands the stage's own
 * record, layer and, where needed, floating text to the battle view, and the start, round and
 * result methods then call the screen's hook if one is set. AddBattleStage builds the nodes and
 * registers the stage, and FindBattleStage looks it up by type.
 */
#include "client/GameScene/BattleStage.h"

#include <utility>

#include "client/GameScene/FlowTextView.h"
#include "client/VisibleRect.h"
#include "engine/Node.h"

namespace {

// Weak references keep this table from prolonging a stage's life; once its owner lets go, lock()
// yields null.
std::array<std::weak_ptr<BattleStage>, BATTLE_TYPE_COUNT> s_stages;

bool IsBattleType(int type) {
    return type >= 0 && type < BATTLE_TYPE_COUNT;
}

}  // namespace

BattleStage::BattleStage(std::shared_ptr<engine::Node> layer,
                         std::unique_ptr<FlowTextView> flowText, BattleStageHooks hooks)
    : layer_(std::move(layer)), flowText_(std::move(flowText)), hooks_(std::move(hooks)) {}

// Defined here because FlowTextView is only declared in the header, and destroying the unique_ptr
// needs the full type.
BattleStage::~BattleStage() = default;

void BattleStage::Start() {
    // Hits still in flight hold weak references to the old record, so they cannot write into the
    // new battle.
    record_ = std::make_shared<BattleRecord>();
    InitBattleField(record_, layer_);
    if (hooks_.onStart) hooks_.onStart();
}

void BattleStage::Skill() {
    DealBattleSkillData(record_, layer_);
}

void BattleStage::Hp() {
    DealBattleHpData(record_, layer_);
}

void BattleStage::Pow() {
    DealBattlePowData(record_, layer_);
}

void BattleStage::Buff() {
    DealBattleBuffData(record_, layer_);
}

void BattleStage::Result() {
    const int result = DealBattleResultData(record_, layer_, *flowText_);
    if (hooks_.onResult) hooks_.onResult(result);
}

void BattleStage::Prize() {
    DealBattlePrizeData(record_, layer_, *flowText_);
}

void BattleStage::Wait() {
    DealBattleWaitData(record_, layer_);
}

void BattleStage::Round() {
    if (hooks_.onRound) hooks_.onRound();
}

std::shared_ptr<BattleStage> AddBattleStage(engine::Node& screen, int type, int layerTag,
                                            BattleStageHooks hooks) {
    auto layer = engine::Node::create();
    layer->setName("battleLayer");
    screen.addChild(layer, BATTLESTAGE_DEPTH_LAYER, layerTag);

    auto flowNode = engine::Node::create();
    flowNode->setName("flowText");
    screen.addChild(flowNode, BATTLESTAGE_DEPTH_FLOWTEXT);
    const engine::Vec2 flowBase =
        VisibleRect::bottom() + engine::Vec2{0.0f, VisibleRect::getSize().height / 2.0f};

    auto stage = std::make_shared<BattleStage>(
        std::move(layer), std::make_unique<FlowTextView>(flowNode, flowBase), std::move(hooks));
    // A later stage of the same type takes over the entry. A type out of range still gets a
    // working stage, but no lookup finds it.
    if (IsBattleType(type)) s_stages[static_cast<std::size_t>(type)] = stage;
    return stage;
}

std::shared_ptr<BattleStage> FindBattleStage(int type) {
    return IsBattleType(type) ? s_stages[static_cast<std::size_t>(type)].lock() : nullptr;
}

void InitBattleStageUnit() {
    s_stages = {};
}
