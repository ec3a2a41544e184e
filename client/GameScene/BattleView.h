#pragma once
// The battle view: plays back a battle that the server computes, on a battle layer that its
// caller (a battle screen) owns together with a battle record and a floating text view.
//
// Every Deal... function reads the rest of the current packet (the battle type already read)
// through the bridge's typed reads, changes the record and animates the layer. Animations run on
// their own after the call returns; a hit is shown 0.7 s (projectile) or 1 s after its message,
// and the fighter's curHP changes when it is shown. A battle start clears the layer, which also
// drops every animation and every hit still waiting.
//
// While the engine is paused (the app is in the background) every function but InitBattleField
// ignores its message without reading it; DealBattleResultData then returns 0.
//
// Layer contents, found again by tag (BattleViewTag): per occupied position its name label,
// portrait (a sprite; the power glow is its child BATTLEVIEW_TAG_GLOW), hit point bar, hit point
// label and effect labels of slots 1 to 8; the wait countdown label. Short-lived nodes (skill
// texts, projectiles, hit numbers, impact effects, pending hits) carry names: "skillText",
// "projectile", "hitNumber", "impact", "pendingHit".

#include <array>
#include <memory>
#include <string>

#include "engine/Geometry.h"

namespace engine {
class Node;
}
class FlowTextView;

inline constexpr int BATTLE_POSITIONS = 10;
inline constexpr int BATTLE_EFFECT_SLOTS = 8;

struct BattleFighter {
    int id = 0;  // 0 empty, 1..99 hero ID, 100 or more monster ID
    std::string name;
    int icon = 0;    // portrait "head/<icon>.png"
    int effect = 0;  // attack effect 1..5
    int maxHP = 0;
    int curHP = 0;
    int curPow = 0;  // power at the start of the battle; 100 or more is full
};
// Position k at index k.
using BattleRecord = std::array<BattleFighter, BATTLE_POSITIONS>;

// Kinds of element on the battle layer.
inline constexpr int BATTLEVIEW_TAG_NAME = 100;
inline constexpr int BATTLEVIEW_TAG_HEAD = 200;
inline constexpr int BATTLEVIEW_TAG_HPBAR = 300;
inline constexpr int BATTLEVIEW_TAG_HPLABEL = 400;
inline constexpr int BATTLEVIEW_TAG_EFFECT = 1000;  // + position * 10 + slot
inline constexpr int BATTLEVIEW_TAG_WAIT = 2000;
inline constexpr int BATTLEVIEW_TAG_GLOW = 1;  // on the portrait

// The tag of an element of position pos: name, portrait, bar and label kinds.
constexpr int BattleViewTag(int kind, int pos) {
    return kind + pos;
}
// The tag of effect slot 1..8 of position pos.
constexpr int BattleEffectTag(int pos, int slot) {
    return BATTLEVIEW_TAG_EFFECT + pos * 10 + slot;
}

// Animation times and sizes the screens and tests rely on.
inline constexpr double BATTLE_PROJECTILE_TIME = 0.7;
inline constexpr double BATTLE_DIRECT_HIT_DELAY = 1.0;
inline constexpr double BATTLE_SKILL_TEXT_TIME = 1.5;
inline constexpr double BATTLE_HIT_NUMBER_TIME = 2.0;
inline constexpr float BATTLE_PORTRAIT_SIDE = 100.0f;

// The effect name of attack effect 1..5 ("ice" ... "light"); "ice" for any other number.
const char* BattleEffectName(int effect);
// Where position pos's portrait centre stands on the battle layer.
engine::Vec2 BattlePortraitPos(int pos);
// The hit point text: curHP / maxHP x 100 with two decimals and "%" (0 when maxHP <= 0).
std::string BattleHpText(int curHP, int maxHP);

using BattleRecordPtr = std::shared_ptr<BattleRecord>;
using BattleLayerPtr = std::shared_ptr<engine::Node>;

void InitBattleField(const BattleRecordPtr& record, const BattleLayerPtr& layer);
void DealBattleSkillData(const BattleRecordPtr& record, const BattleLayerPtr& layer);
void DealBattleHpData(const BattleRecordPtr& record, const BattleLayerPtr& layer);
void DealBattlePowData(const BattleRecordPtr& record, const BattleLayerPtr& layer);
void DealBattleBuffData(const BattleRecordPtr& record, const BattleLayerPtr& layer);
// Returns the result: 0 lost, 1 won, other: the enemy fled.
int DealBattleResultData(const BattleRecordPtr& record, const BattleLayerPtr& layer,
                         FlowTextView& flowText);
void DealBattlePrizeData(const BattleRecordPtr& record, const BattleLayerPtr& layer,
                         FlowTextView& flowText);
void DealBattleWaitData(const BattleRecordPtr& record, const BattleLayerPtr& layer);
