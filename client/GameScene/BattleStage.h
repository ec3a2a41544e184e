#pragma once
// A battle stage: what a battle screen owns to play back the battles of its type (its battle
// record, its battle layer and its floating text view) and the screen's own reactions to the
// start, the round count and the result of a battle. The battle router (GameLoopBattle.cpp)
// reads the battle type T of every battle message and hands the rest of the message to the
// stage registered for T; each stage passes it on to the battle view (BattleView.h).
//
// A battle screen adds its stage with AddBattleStage when it is built; a screen of the family of
// challenge battles is then a set of hooks, not a copy of the idle battle screen.

#include <array>
#include <functional>
#include <memory>

#include "client/GameScene/BattleView.h"

namespace engine {
class Node;
}
class FlowTextView;

// Battle types, the first field of every battle message.
inline constexpr int BATTLE_TYPE_IDLE = 0;
inline constexpr int BATTLE_TYPE_BOSS = 1;
inline constexpr int BATTLE_TYPE_ARENA = 2;
inline constexpr int BATTLE_TYPE_BATTLEFIELD = 3;
inline constexpr int BATTLE_TYPE_CLAN = 4;
inline constexpr int BATTLE_TYPE_COUNT = 5;

// Depths of a stage's nodes on its screen: above the screen's background, below its popups.
inline constexpr int BATTLESTAGE_DEPTH_LAYER = 5;
inline constexpr int BATTLESTAGE_DEPTH_FLOWTEXT = 10;

// What the screen does beyond the battle view; an empty hook does nothing.
struct BattleStageHooks {
    std::function<void()> onStart;             // after the new battle is laid out
    std::function<void()> onRound;             // after the mode's round counter changed
    std::function<void(int result)> onResult;  // after the result is shown: 0 lost, 1 won
};

class BattleStage {
public:
    BattleStage(std::shared_ptr<engine::Node> layer, std::unique_ptr<FlowTextView> flowText,
                BattleStageHooks hooks);
    ~BattleStage();
    BattleStage(const BattleStage&) = delete;
    BattleStage& operator=(const BattleStage&) = delete;

    const BattleRecordPtr& record() const { return record_; }
    const BattleLayerPtr& layer() const { return layer_; }
    FlowTextView& flowText() { return *flowText_; }

    // The battle messages, their battle type already read; each reads the rest of the packet.
    // A start replaces the record by a new, empty one before the battle view fills it.
    void Start();
    void Skill();
    void Hp();
    void Pow();
    void Buff();
    void Result();
    void Prize();
    void Wait();
    // The round counter of the stage's mode has changed (the router stores it).
    void Round();

private:
    BattleRecordPtr record_ = std::make_shared<BattleRecord>();
    BattleLayerPtr layer_;
    std::unique_ptr<FlowTextView> flowText_;
    BattleStageHooks hooks_;
};

// Adds a stage to screen: its battle layer (node "battleLayer", tagged layerTag) and its floating
// text (node "flowText", messages from the middle of the visible area, half its height up), and
// registers it for battles of the given type. The screen keeps the returned stage; the router
// only refers to it, so a stage that is gone receives nothing.
std::shared_ptr<BattleStage> AddBattleStage(engine::Node& screen, int type, int layerTag,
                                            BattleStageHooks hooks = {});

// The stage registered for a battle type; null when none is (or it is gone, or the type is
// outside 0 to 4).
std::shared_ptr<BattleStage> FindBattleStage(int type);

// Forgets every registration. Creates no widget.
void InitBattleStageUnit();
