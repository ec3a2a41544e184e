/*
 * Plays back a battle from server messages: it reads each message's fields with GetRecvLong,
 * checks the positions they name and turns them into nodes and actions on the battle layer.
 * InitBattleField must run first, since it fills the record and creates the tagged portraits, bars
 * and labels that later messages look up by kind and position. Hits are shown late, after a
 * projectile lands or a short delay, and only then change the HP in the record. Nodes for passing
 * effects remove themselves when their actions end, and a new battle start clears the whole layer.
 */
#include "client/GameScene/BattleView.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <vector>

#include "bridge/Net.h"
#include "client/GameScene/FlowTextView.h"
#include "client/VisibleRect.h"
#include "client/maindef.h"
#include "client/scripts.h"
#include "client/strings.h"
#include "engine/ActionEase.h"
#include "engine/ActionInstant.h"
#include "engine/ActionInterval.h"
#include "engine/Animation.h"
#include "engine/ColorContrast.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/render/Sprite.h"
#include "engine/text/Label.h"
#include "engine/text/LabelAtlas.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LoadingBar.h"

namespace {

constexpr int kColumns = 5;
constexpr float kColumnStep = 120.0f;
constexpr float kFirstColumnLeft = 30.0f;
constexpr float kColumnCentre = 50.0f;
constexpr float kBottomBaseBelowCentre = 232.0f;
constexpr float kTopBaseAboveCentre = 235.0f;
// These three distances run from a row's base line towards the centre, so both rows have the name
// outermost, then the portrait, then the HP bar nearest the middle.
constexpr float kNameIn = 7.0f;
constexpr float kPortraitIn = 87.0f;
constexpr float kBarIn = 147.0f;
constexpr int kNameFontSize = 20;
constexpr int kHpFontSize = 16;

constexpr engine::Color3B kFallenColor{127, 127, 127};
constexpr std::uint8_t kFallenOpacity = 127;
constexpr int kFullPower = 100;

constexpr double kAnimFrameDelay = 0.066;
constexpr int kGlowFrames = 12;
constexpr int kMoveFrames = 4;
constexpr int kHitFrames = 6;
constexpr double kHitFrameDelay = 0.05;

constexpr int kSkillFontSize = 20;
constexpr engine::Color3B kSkillColor{230, 230, 120};
constexpr std::uint8_t kSkillBoxOpacity = 160;
constexpr float kSkillTextBelowPortrait = 35.0f;
constexpr float kSkillGrowFactor = 1.2f;
constexpr double kSkillGrowTime = 0.3;
constexpr double kSkillShrinkTime = 0.15;
// Marks the skill pulse on a portrait, so that a newer pulse or the death animation can stop it
// without touching other actions.
constexpr int kSkillScaleActionTag = 11;

constexpr float kHitNumberRise = 100.0f;
constexpr const char* kGreenDigits = "battleView/greenNumber.png";
constexpr const char* kRedDigits = "battleView/redNumber.png";
constexpr int kDigitWidth = 24;
constexpr int kDigitHeight = 32;
constexpr int kSignFontSize = 30;
constexpr engine::Color3B kHealColor{50, 230, 50};
constexpr engine::Color3B kDamageColor{240, 40, 40};
constexpr float kCriticalScale = 2.0f;
constexpr const char* kMissImage = "battleView/miss.png";

constexpr double kDeathSpinTime = 1.0;
constexpr float kDeathSpinDegrees = 720.0f;
constexpr double kDeathSpinEaseRate = 0.8;
constexpr double kDeathUprightTime = 0.05;
constexpr double kDeathTintTime = 1.0;
constexpr double kDeathFadeTime = 1.0;

constexpr float kEffectRowFromPortrait = 80.0f;
constexpr float kEffectSecondRowStep = 25.0f;
constexpr float kEffectLeftOfPortrait = 50.0f;
constexpr float kEffectSlotStep = 25.0f;
constexpr int kEffectFontSize = 20;

constexpr int kWaitFontSize = 24;
constexpr engine::Color3B kWaitColor{30, 200, 30};
constexpr const char* kWaitTimerKey = "battleWait";

constexpr engine::Color3B kLoseColor{50, 50, 240};
constexpr engine::Color3B kWinColor{240, 240, 0};
constexpr engine::Color3B kEscapeColor{50, 20, 230};
constexpr engine::Color3B kMoneyColor{240, 240, 10};
constexpr engine::Color3B kExpColor{189, 151, 58};
constexpr engine::Color3B kGoodsColor{127, 255, 0};

constexpr const char* kHpBarImage = "battleView/hpBar.png";

// Built on first use and then shared. An effect that is not listed here keeps the label's default
// colour.
const std::map<int, engine::Color3B>& EffectColors() {
    static const std::map<int, engine::Color3B> colors{
        {100, {160, 160, 160}}, {101, {240, 220, 160}}, {102, {250, 250, 250}},
        {103, {87, 87, 87}},    {104, {255, 87, 87}},   {105, {100, 230, 230}},
        {26, {24, 120, 240}},   {28, {250, 30, 30}},    {32, {240, 230, 37}},
        {33, {200, 37, 187}},   {36, {250, 120, 250}},  {39, {200, 120, 120}},
        {46, {200, 200, 250}},
    };
    return colors;
}

// The battle's coloured texts stand over the battle ground and the portraits, which have every
// shade: an outline of black or white keeps each colour readable.
void OutlineForContrast(engine::Label& label) {
    // Reads the label's present colour, so call it after setColor; a colour set later would keep
    // the outline chosen for the old one.
    label.setOutline(engine::ContrastingBacking(label.color()));
}

bool Paused() {
    return engine::Director::instance().isPaused();
}

engine::Vec2 CentrePos() {
    // A centre that has been set wins; otherwise it is worked out from the visible area on each
    // call and not stored.
    if (IDLEBATTLE_CENTERPOS) return *IDLEBATTLE_CENTERPOS;
    const engine::Size size = VisibleRect::getSize();
    return ComputeIdleBattleCenterPos(VisibleRect::leftBottom(), size.width, size.height);
}

bool IsBottomRow(int pos) {
    // Even positions stand in the bottom row and odd ones in the top row, so 0 and 1 face each
    // other in the first column, and 8 and 9 in the last.
    return pos % 2 == 0;
}

// The point `in` units from position pos's base line towards the centre.
engine::Vec2 RowPoint(int pos, float in) {
    const engine::Vec2 centre = CentrePos();
    const float left = centre.x - engine::Director::kDesignWidth / 2.0f;
    // Position 7 has column 7 / 2 = 3, so it lies 30 + 3 * 120 + 50 = 440 units from the left edge
    // of the design area.
    const float x = left + kFirstColumnLeft + kColumnStep * static_cast<float>(pos / 2 % kColumns) +
                    kColumnCentre;
    // For a portrait (in = 87), the bottom row ends up 232 - 87 = 145 below the centre and the top
    // row 235 - 87 = 148 above it.
    const float y = IsBottomRow(pos) ? centre.y - kBottomBaseBelowCentre + in
                                     : centre.y + kTopBaseAboveCentre - in;
    return {x, y};
}

float HpPercent(int curHP, int maxHP) {
    // A fighter without maximum HP shows an empty bar instead of dividing by zero.
    if (maxHP <= 0) return 0.0f;
    return static_cast<float>(100.0 * static_cast<double>(curHP) / static_cast<double>(maxHP));
}

std::shared_ptr<engine::Animation> FrameAnimation(const std::string& stem, int count,
                                                  double delay) {
    std::vector<std::string> frames;
    // Frame numbers start at 1: the stem "hit/fire/" with a count of 6 gives "hit/fire/1.png" to
    // "hit/fire/6.png".
    for (int i = 1; i <= count; ++i)
        frames.push_back(stem + std::to_string(i) + ".png");
    return engine::Animation::create(frames, delay);
}

std::shared_ptr<engine::Node> Element(const BattleLayerPtr& layer, int kind, int pos) {
    return layer->getChildByTag(BattleViewTag(kind, pos));
}

// A position that a message may act on: 0 to 9 and occupied.
bool IsFighter(const BattleRecord& record, int pos) {
    // FighterAt indexes without a check, so a position taken from a message must pass this test
    // first. The range is tested before the record is read.
    return pos >= 0 && pos < BATTLE_POSITIONS && record[static_cast<std::size_t>(pos)].id > 0;
}

BattleFighter& FighterAt(BattleRecord& record, int pos) {
    return record[static_cast<std::size_t>(pos)];
}

// ---------------------------------------------------------------------------------------------
// Battle start

void FillHero(BattleFighter& fighter, int id) {
    const auto it = g_heroInfo.find(id);
    if (it == g_heroInfo.end()) {
        fighter.name = "ID" + std::to_string(id);
        fighter.icon = 1;
        fighter.effect = 1;
        return;
    }
    fighter.name = it->second.name;
    if (fighter.name.empty()) engine::Log("heroname=nil, id=" + std::to_string(id));
    // The icon number becomes part of the portrait's file name, so a missing or negative one falls
    // back to 1.
    fighter.icon = it->second.resID > 0 ? it->second.resID : 1;
    fighter.effect = it->second.effectID;
}

void FillMonster(BattleFighter& fighter, int id, int battleEffect) {
    // Monsters take the effect drawn for the whole battle instead of one from their table, so it
    // is set before the lookup can return early.
    fighter.effect = battleEffect;
    const auto it = g_monsterInfo.find(id);
    if (it == g_monsterInfo.end()) {
        fighter.name = "ID" + std::to_string(id);
        fighter.icon = 1;
        return;
    }
    fighter.name = it->second.name;
    if (fighter.name.empty()) engine::Log("monstername=nil, id=" + std::to_string(id));
    fighter.icon = it->second.resID > 0 ? it->second.resID : 1;
}

void AddGlow(engine::Node& portrait) {
    // A portrait carries at most one glow; repeated messages at full power leave the running
    // animation alone instead of restarting it.
    if (portrait.getChildByTag(BATTLEVIEW_TAG_GLOW)) return;
    auto glow = engine::Sprite::createWithSpriteFrameName("overheat/1.png");
    glow->setName("glow");
    const engine::Size size = portrait.contentSize();
    glow->setAnchorPoint({0.5f, 0.5f});
    glow->setPosition(size.width / 2.0f, size.height / 2.0f);
    // The glow owns the action and the action owns the callback, so a strong pointer here would
    // form a cycle that keeps the sprite alive.
    std::weak_ptr<engine::Sprite> weak = glow;
    const auto loop = FrameAnimation("overheatloop/", kGlowFrames, kAnimFrameDelay);
    // The opening frames play once, then the callback starts the endless loop on the same sprite.
    glow->runAction(engine::Sequence::create(
        engine::Animate::create(FrameAnimation("overheat/", kGlowFrames, kAnimFrameDelay)),
        engine::CallFunc::create([weak, loop] {
            if (auto g = weak.lock()) g->runAction(engine::Animate::createLooping(loop));
        })));
    // As a child of the portrait, the glow follows its scale and rotation and disappears along
    // with it.
    portrait.addChild(glow, 1, BATTLEVIEW_TAG_GLOW);
}

void RemoveGlow(engine::Node& portrait) {
    portrait.removeChildByTag(BATTLEVIEW_TAG_GLOW);
}

float PortraitBaseScale(const engine::Node& portrait) {
    // Worked out from the image size and not from the current scale, so the result stays the same
    // while a pulse is running. An image without width keeps scale 1.
    const float width = portrait.contentSize().width;
    return width > 0.0f ? BATTLE_PORTRAIT_SIDE / width : 1.0f;
}

// The tags given here are the only link between a position and its nodes; the message handlers
// find the portrait, bar and HP label again through the same kind and position.
void LayOutFighter(const BattleLayerPtr& layer, int pos, const BattleFighter& fighter) {
    auto name = engine::Label::create(fighter.name, kNameFontSize);
    name->setAnchorPoint({0.5f, 0.5f});
    name->setPosition(RowPoint(pos, kNameIn));
    layer->addChild(name, 1, BattleViewTag(BATTLEVIEW_TAG_NAME, pos));

    auto portrait = engine::Sprite::create("head/" + std::to_string(fighter.icon) + ".png");
    portrait->setAnchorPoint({0.5f, 0.5f});
    portrait->setPosition(RowPoint(pos, kPortraitIn));
    portrait->setScale(PortraitBaseScale(*portrait));
    layer->addChild(portrait, 1, BattleViewTag(BATTLEVIEW_TAG_HEAD, pos));

    auto bar = engine::ui::LoadingBar::create(kHpBarImage, HpPercent(fighter.curHP, fighter.maxHP));
    bar->setAnchorPoint({0.5f, 0.5f});
    bar->setPosition(RowPoint(pos, kBarIn));
    layer->addChild(bar, 1, BattleViewTag(BATTLEVIEW_TAG_HPBAR, pos));

    auto hp = engine::Label::create(BattleHpText(fighter.curHP, fighter.maxHP), kHpFontSize);
    hp->setAnchorPoint({0.5f, 0.5f});
    hp->setPosition(RowPoint(pos, kBarIn));
    // Depth 2 keeps the HP text above its bar. Higher depths follow for projectiles (3), impacts
    // (4), hit numbers (5), effect labels (6), skill texts (7) and the countdown (8).
    layer->addChild(hp, 2, BattleViewTag(BATTLEVIEW_TAG_HPLABEL, pos));

    // A fighter that enters with no HP gets at once the look that PlayDeath ends with.
    if (fighter.curHP <= 0) {
        portrait->setColor(kFallenColor);
        portrait->setOpacity(kFallenOpacity);
    }
    if (fighter.curPow >= kFullPower) AddGlow(*portrait);
}

// ---------------------------------------------------------------------------------------------
// Hits

struct Hit {
    int target = 0;
    int change = 0;
    // The HP left after the hit as the server states it, not a difference; change serves only for
    // the number shown.
    int newHP = 0;
    bool critical = false;
    bool missed = false;
    int sourceEffect = 0;  // the source's effect for the impact, 0 without a projectile
};

std::shared_ptr<engine::Node> HitNumber(const Hit& hit) {
    // A miss shows its picture alone, whatever change says.
    if (hit.missed) {
        auto miss = engine::Sprite::create(kMissImage);
        miss->setAnchorPoint({0.5f, 0.5f});
        return miss;
    }
    const bool heal = hit.change > 0;
    auto holder = engine::Node::create();
    // A change of 0 is drawn as a red 0 without a sign.
    auto sign = engine::Label::create(heal ? "+" : (hit.change < 0 ? "-" : ""), kSignFontSize);
    sign->setName("sign");
    sign->setColor(heal ? kHealColor : kDamageColor);
    OutlineForContrast(*sign);
    // Widened before taking the absolute value, because the lowest int has no positive counterpart
    // of its own type.
    const long long magnitude = std::llabs(static_cast<long long>(hit.change));
    auto digits = engine::LabelAtlas::create(
        std::to_string(magnitude), heal ? kGreenDigits : kRedDigits, kDigitWidth, kDigitHeight);
    digits->setName("digits");
    const float signWidth = sign->contentSize().width;
    // Sign and digits are centred as one block: with a sign 18 wide and digits 72 wide, the sign
    // starts at -45 and the digits at -27.
    const float width = signWidth + digits->contentSize().width;
    sign->setAnchorPoint({0.0f, 0.5f});
    sign->setPosition(-width / 2.0f, 0.0f);
    digits->setAnchorPoint({0.0f, 0.5f});
    digits->setPosition(-width / 2.0f + signWidth, 0.0f);
    holder->addChild(sign);
    holder->addChild(digits);
    // Only damage is enlarged; a critical heal keeps its normal size.
    if (!heal && hit.critical) holder->setScale(kCriticalScale);
    return holder;
}

void PlayDeath(engine::Node& portrait) {
    RemoveGlow(portrait);
    portrait.stopActionByTag(kSkillScaleActionTag);
    // The steps run one after another, about 3 seconds in all: two full turns, upright again, then
    // grey, then half transparent.
    portrait.runAction(engine::Sequence::create(
        engine::EaseIn::create(engine::RotateBy::create(kDeathSpinTime, kDeathSpinDegrees),
                               kDeathSpinEaseRate),
        engine::RotateTo::create(kDeathUprightTime, 0.0f),
        engine::TintTo::create(kDeathTintTime, kFallenColor),
        engine::FadeTo::create(kDeathFadeTime, kFallenOpacity)));
}

void ShowHit(const std::weak_ptr<BattleRecord>& weakRecord,
             const std::weak_ptr<engine::Node>& weakLayer, const Hit& hit) {
    const auto record = weakRecord.lock();
    const auto layer = weakLayer.lock();
    // The stage or its battle may have ended while the hit was under way; the weak references then
    // fail to lock and nothing is drawn.
    if (!record || !layer) return;
    const engine::Vec2 at = BattlePortraitPos(hit.target);

    auto number = HitNumber(hit);
    number->setName("hitNumber");
    number->setPosition(at);
    number->runAction(engine::Sequence::create(
        engine::MoveBy::create(BATTLE_HIT_NUMBER_TIME, {0.0f, kHitNumberRise}),
        engine::RemoveSelf::create()));
    layer->addChild(number, 5);

    BattleFighter& fighter = FighterAt(*record, hit.target);
    // The record and the bar change at the moment of impact, not when the message arrives, so the
    // bar drops together with the number.
    if (fighter.maxHP > 0) {
        fighter.curHP = hit.newHP;
        if (auto bar = std::dynamic_pointer_cast<engine::ui::LoadingBar>(
                Element(layer, BATTLEVIEW_TAG_HPBAR, hit.target)))
            bar->setPercent(HpPercent(fighter.curHP, fighter.maxHP));
        if (auto label = std::dynamic_pointer_cast<engine::Label>(
                Element(layer, BATTLEVIEW_TAG_HPLABEL, hit.target)))
            label->setString(BattleHpText(fighter.curHP, fighter.maxHP));
    }

    // The impact needs a source effect, which only projectile hits carry, and a target that
    // survives; a fatal hit plays the death animation instead.
    if (hit.newHP > 0 && hit.sourceEffect > 0) {
        const std::string stem = std::string("hit/") + BattleEffectName(hit.sourceEffect) + "/";
        auto impact = engine::Sprite::createWithSpriteFrameName(stem + "1.png");
        impact->setName("impact");
        impact->setAnchorPoint({0.5f, 0.5f});
        impact->setPosition(at);
        impact->runAction(engine::Sequence::create(
            engine::Animate::create(FrameAnimation(stem, kHitFrames, kHitFrameDelay)),
            engine::RemoveSelf::create()));
        layer->addChild(impact, 4);
    }
    if (hit.newHP <= 0) {
        if (auto portrait = Element(layer, BATTLEVIEW_TAG_HEAD, hit.target)) PlayDeath(*portrait);
    }
}

void LaunchProjectile(const BattleRecordPtr& record, const BattleLayerPtr& layer, int source,
                      const Hit& hit) {
    const engine::Vec2 from = BattlePortraitPos(source);
    const engine::Vec2 to = BattlePortraitPos(hit.target);
    const double dy = from.y - to.y;
    const double dx = from.x - to.x;
    const std::string stem = std::string("move/") + BattleEffectName(hit.sourceEffect) + "/";
    auto projectile = engine::Sprite::createWithSpriteFrameName(stem + "1.png");
    projectile->setName("projectile");
    projectile->setAnchorPoint({0.5f, 0.5f});
    projectile->setPosition(from);
    // A projectile picture without rotation points up. From position 0 to 1, dx is 0 and dy
    // negative, so atan2 gives about -1.57 and the angle is about 0; from 1 to 0 it comes to about
    // -180.
    projectile->setRotation(static_cast<float>((-1.57 - std::atan2(dy, dx)) * 180.0 / 3.14));
    projectile->runAction(
        engine::Animate::createLooping(FrameAnimation(stem, kMoveFrames, kAnimFrameDelay)));
    // The flight holds neither record nor layer alive, so a stage can be destroyed while
    // projectiles are still moving.
    std::weak_ptr<BattleRecord> weakRecord = record;
    std::weak_ptr<engine::Node> weakLayer = layer;
    // The hit is shown on arrival, before the projectile removes itself. This sequence runs
    // alongside the endless frame animation started above.
    projectile->runAction(engine::Sequence::create(
        engine::EaseExponentialIn::create(engine::MoveTo::create(BATTLE_PROJECTILE_TIME, to)),
        engine::CallFunc::create(
            [weakRecord, weakLayer, hit] { ShowHit(weakRecord, weakLayer, hit); }),
        engine::RemoveSelf::create()));
    layer->addChild(projectile, 3);
}

// A hit without projectile waits on a node of its own, so that the next battle start drops it.
void ShowHitLater(const BattleRecordPtr& record, const BattleLayerPtr& layer, const Hit& hit) {
    auto pending = engine::Node::create();
    pending->setName("pendingHit");
    std::weak_ptr<BattleRecord> weakRecord = record;
    std::weak_ptr<engine::Node> weakLayer = layer;
    pending->runAction(
        engine::Sequence::create(engine::DelayTime::create(BATTLE_DIRECT_HIT_DELAY),
                                 engine::CallFunc::create([weakRecord, weakLayer, hit] {
                                     ShowHit(weakRecord, weakLayer, hit);
                                 }),
                                 engine::RemoveSelf::create()));
    layer->addChild(pending);
}

// ---------------------------------------------------------------------------------------------
// Effect labels

engine::Vec2 EffectSlotPos(int pos, int slot) {
    const engine::Vec2 portrait = BattlePortraitPos(pos);
    // Slots 1 to 4 form the first row, 80 from the portrait towards the centre, and later slots go
    // 25 further. Slot 6 thus sits 105 away and, as (6 - 1) % 4 = 1, 25 left of the portrait's
    // middle.
    const float away = kEffectRowFromPortrait + (slot > 4 ? kEffectSecondRowStep : 0.0f);
    const float y = IsBottomRow(pos) ? portrait.y + away : portrait.y - away;
    const float x =
        portrait.x - kEffectLeftOfPortrait + kEffectSlotStep * static_cast<float>((slot - 1) % 4);
    return {x, y};
}

void SetEffectSlot(const BattleLayerPtr& layer, int pos, int slot, int effectID) {
    const int tag = BattleEffectTag(pos, slot);
    // An ID of 0 or less means the slot is empty, so its label goes; removing by tag needs no
    // check for whether one was there.
    if (effectID <= 0) {
        layer->removeChildByTag(tag);
        return;
    }
    if (layer->getChildByTag(tag)) return;
    const auto text = SkillBuffName.find(effectID);
    auto label =
        engine::Label::create(text != SkillBuffName.end() ? text->second : "", kEffectFontSize);
    const auto color = EffectColors().find(effectID);
    if (color != EffectColors().end()) label->setColor(color->second);
    OutlineForContrast(*label);
    label->setAnchorPoint({0.0f, 0.5f});
    label->setPosition(EffectSlotPos(pos, slot));
    layer->addChild(label, 6, tag);
}

}  // namespace

const char* BattleEffectName(int effect) {
    // These words go into sprite frame names as they stand, so their spelling must match the art.
    // Effect 1 gives "ice" and 5 gives "light"; a number outside that range gives "ice".
    static constexpr std::array<const char*, 5> kNames{"ice", "fire", "poison", "tunder", "light"};
    if (effect < 1 || effect > 5) return kNames[0];
    return kNames[static_cast<std::size_t>(effect - 1)];
}

engine::Vec2 BattlePortraitPos(int pos) {
    return RowPoint(pos, kPortraitIn);
}

std::string BattleHpText(int curHP, int maxHP) {
    // Two decimals and a percent sign: 1 of 3 HP gives "33.33%". Even the largest int over a
    // maximum of 1 takes fewer than 20 characters, so the buffer is wide enough.
    char text[32];
    std::snprintf(text, sizeof text, "%.2f%%", static_cast<double>(HpPercent(curHP, maxHP)));
    return text;
}

void InitBattleField(const BattleRecordPtr& record, const BattleLayerPtr& layer) {
    *record = BattleRecord{};
    // Drawn once per battle, from 1 to 5, so that all monsters of this battle throw the same kind
    // of projectile.
    const int battleEffect = std::rand() % 5 + 1;
    for (int pos = 0; pos < BATTLE_POSITIONS; ++pos) {
        BattleFighter& fighter = FighterAt(*record, pos);
        fighter.id = GetRecvLong();
        // The ID alone tells the two kinds apart: 100 and above are monsters, 1 to 99 are heroes.
        if (fighter.id >= 100) {
            FillMonster(fighter, fighter.id, battleEffect);
        } else if (fighter.id > 0) {
            FillHero(fighter, fighter.id);
        } else {
            fighter.id = 0;  // a negative ID is an empty place too
        }
    }
    // The message sends whole columns: ten IDs, then ten maximum HP, ten current HP and ten power
    // values, with entries for empty places too. Skipping one or reordering the loops would shift
    // all later values.
    for (BattleFighter& fighter : *record)
        fighter.maxHP = GetRecvLong();
    for (BattleFighter& fighter : *record)
        fighter.curHP = GetRecvLong();
    for (BattleFighter& fighter : *record)
        fighter.curPow = GetRecvLong();

    // Drops the old fighters along with numbers, projectiles and any countdown still on the layer.
    // The layout follows only now because it needs HP and power, which arrive after the IDs.
    layer->removeAllChildren();
    for (int pos = 0; pos < BATTLE_POSITIONS; ++pos) {
        const BattleFighter& fighter = FighterAt(*record, pos);
        if (fighter.id > 0) LayOutFighter(layer, pos, fighter);
    }
}

void DealBattleSkillData(const BattleRecordPtr& record, const BattleLayerPtr& layer) {
    // While the game is paused, the message is dropped and not kept for later. InitBattleField has
    // no such test, so a new battle is laid out even during a pause.
    if (Paused()) return;
    const int pos = GetRecvLong();
    const int skillID = GetRecvLong();
    if (!IsFighter(*record, pos)) {
        engine::Log("DealBattleSkill, locIndex=" + std::to_string(pos));
        return;
    }
    // Stays the text for skill ID 0 and also for an ID missing from the skill table.
    std::string text = strNormalAttack;
    if (skillID > 0) {
        if (const auto it = g_skillInfo.find(skillID); it != g_skillInfo.end())
            text = it->second.name;
    }
    auto label = engine::Label::create(text, kSkillFontSize);
    label->setColor(kSkillColor);
    const engine::Size size = label->contentSize();
    auto holder = engine::Node::create();
    holder->setName("skillText");
    holder->setPosition(BattlePortraitPos(pos) - engine::Vec2{0.0f, kSkillTextBelowPortrait});
    auto box = engine::ui::ImageView::create("empty.png");
    // The box takes the size of the finished text and is added before the label, so it forms a
    // dark backing behind it.
    box->setContentSize(size);
    box->setColor(engine::Color3B::black());
    box->setOpacity(kSkillBoxOpacity);
    box->setAnchorPoint({0.5f, 0.5f});
    label->setAnchorPoint({0.5f, 0.5f});
    holder->addChild(box);
    holder->addChild(label);
    holder->runAction(engine::Sequence::create(engine::DelayTime::create(BATTLE_SKILL_TEXT_TIME),
                                               engine::RemoveSelf::create()));
    layer->addChild(holder, 7);

    if (auto portrait = Element(layer, BATTLEVIEW_TAG_HEAD, pos)) {
        const float base = PortraitBaseScale(*portrait);
        // Stops a pulse still running and returns to the base size first, so that skills in quick
        // succession do not overlap. A base of 0.5 grows to 0.6 and shrinks back.
        portrait->stopActionByTag(kSkillScaleActionTag);
        portrait->setScale(base);
        auto pulse = engine::Sequence::create(
            engine::ScaleTo::create(kSkillGrowTime, base * kSkillGrowFactor),
            engine::ScaleTo::create(kSkillShrinkTime, base));
        pulse->setTag(kSkillScaleActionTag);
        portrait->runAction(pulse);
    }
}

void DealBattleHpData(const BattleRecordPtr& record, const BattleLayerPtr& layer) {
    if (Paused()) return;
    Hit hit;
    // Six fields in fixed order: target, change, new HP, critical, missed, source. All are read
    // before the first check, so a rejected hit leaves none of them behind.
    hit.target = GetRecvLong();
    hit.change = GetRecvLong();
    hit.newHP = GetRecvLong();
    hit.critical = GetRecvLong() > 0;
    hit.missed = GetRecvLong() > 0;
    const int source = GetRecvLong();
    if (!IsFighter(*record, hit.target)) {
        engine::Log("DealBattleHpData, locIndex=" + std::to_string(hit.target));
        return;
    }
    // A negative source, or one equal to the target, means that nobody threw anything; the hit
    // then appears after a short delay and without an impact.
    const bool withProjectile = source >= 0 && source != hit.target;
    if (withProjectile && !IsFighter(*record, source)) {
        engine::Log("DealBattleHpData, locIndex=" + std::to_string(source));
        return;
    }
    if (withProjectile) {
        hit.sourceEffect = FighterAt(*record, source).effect;
        // ShowHit takes 0 as "no projectile", so an effect out of range becomes 1 here and the hit
        // keeps its impact animation.
        if (hit.sourceEffect < 1 || hit.sourceEffect > 5) hit.sourceEffect = 1;
        LaunchProjectile(record, layer, source, hit);
    } else {
        ShowHitLater(record, layer, hit);
    }
}

void DealBattlePowData(const BattleRecordPtr& record, const BattleLayerPtr& layer) {
    if (Paused()) return;
    const int pos = GetRecvLong();
    const int power = GetRecvLong();
    if (!IsFighter(*record, pos)) {
        engine::Log("DealBattlePowData, locIndex=" + std::to_string(pos));
        return;
    }
    const auto portrait = Element(layer, BATTLEVIEW_TAG_HEAD, pos);
    if (!portrait) return;
    // The glow marks full power: 99 removes it and 100 adds it. Both calls may be repeated without
    // harm to a portrait already in that state.
    if (power < kFullPower) {
        RemoveGlow(*portrait);
    } else {
        AddGlow(*portrait);
    }
}

void DealBattleBuffData(const BattleRecordPtr& record, const BattleLayerPtr& layer) {
    if (Paused()) return;
    const int pos = GetRecvLong();
    // The message lists all slots of the fighter, not just the changed ones, so a slot sent as 0
    // clears its label.
    std::array<int, BATTLE_EFFECT_SLOTS> effects{};
    for (int& effect : effects)
        effect = GetRecvLong();
    if (!IsFighter(*record, pos)) {
        engine::Log("DealBattleBuffData, locIndex=" + std::to_string(pos));
        return;
    }
    // Slots count from 1 in tags and positions but from 0 in the array, hence the shift by one.
    for (int slot = 1; slot <= BATTLE_EFFECT_SLOTS; ++slot)
        SetEffectSlot(layer, pos, slot, effects[static_cast<std::size_t>(slot - 1)]);
}

int DealBattleResultData(const BattleRecordPtr& /*record*/, const BattleLayerPtr& /*layer*/,
                         FlowTextView& flowText) {
    if (Paused()) return 0;
    const int result = GetRecvLong();
    // 0 is a defeat and 1 a victory; any other value is shown as an escape. The number is returned
    // unchanged for the stage's result hook.
    if (result == 0) {
        flowText.FlowText(strBattleLoseFloat, kLoseColor);
    } else if (result == 1) {
        flowText.FlowText(strBattleWinFloat, kWinColor);
    } else {
        flowText.FlowText(strBattleEscapeFloat, kEscapeColor);
    }
    return result;
}

void DealBattlePrizeData(const BattleRecordPtr& /*record*/, const BattleLayerPtr& /*layer*/,
                         FlowTextView& flowText) {
    if (Paused()) return;
    const int kind = GetRecvLong();
    const int value = GetRecvLong();
    // The kind decides what the value means: an amount of money for 0, an amount of experience for
    // 1, and otherwise a goods ID whose name is looked up.
    if (kind == 0) {
        flowText.FlowText(strPrizeMoney + std::to_string(value), kMoneyColor);
    } else if (kind == 1) {
        flowText.FlowText(strPrizeExp + std::to_string(value), kExpColor);
    } else {
        const auto it = g_goodsInfo.find(value);
        flowText.FlowText(
            strPrizeGoods + (it != g_goodsInfo.end() ? it->second.name : strGoodsUnknown),
            kGoodsColor);
    }
}

void DealBattleWaitData(const BattleRecordPtr& /*record*/, const BattleLayerPtr& layer) {
    if (Paused()) return;
    const int seconds = GetRecvLong();
    if (seconds <= 0) return;
    // Only one countdown exists at a time; a new one replaces the old label together with its
    // timer.
    layer->removeChildByTag(BATTLEVIEW_TAG_WAIT);
    auto label = engine::Label::create(std::to_string(seconds) + strWaitBattle, kWaitFontSize);
    label->setColor(kWaitColor);
    OutlineForContrast(*label);
    label->setAnchorPoint({0.5f, 0.5f});
    label->setPosition(CentrePos());
    // The label owns its timer callback, so the callback refers back weakly. The counter is
    // shared, so it lives as long as the callback does.
    std::weak_ptr<engine::Label> weak = label;
    auto left = std::make_shared<int>(seconds);
    label->schedule(
        kWaitTimerKey,
        [weak, left](double) {
            const auto self = weak.lock();
            if (!self) return;
            // The 0 stays visible for one tick: starting from 3, the ticks show 2, 1 and 0, and
            // the fourth removes the label.
            if (*left <= 0) {
                self->removeFromParent();
                return;
            }
            --*left;
            self->setString(std::to_string(*left) + strWaitBattle);
        },
        1.0);
    layer->addChild(label, 8, BATTLEVIEW_TAG_WAIT);
}
