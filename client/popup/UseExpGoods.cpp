#include "client/popup/UseExpGoods.h"

#include <string>

#include "client/GameScene/HeroLayer.h"
#include "client/HoldRepeat.h"
#include "client/functions.h"
#include "client/maindef.h"
#include "client/popup/PopupSlot.h"
#include "client/requests.h"
#include "client/scripts.h"
#include "engine/Layer.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"

namespace {

constexpr engine::Size kPanelSize{520.0f, 700.0f};
constexpr engine::Vec2 kTypeIconPos{60.0f, 650.0f};
constexpr engine::Vec2 kNamePos{100.0f, 650.0f};
constexpr engine::Vec2 kPortraitPos{40.0f, 500.0f};  // bottom-left
constexpr engine::Vec2 kLevelPos{170.0f, 580.0f};
constexpr engine::Vec2 kBarPos{170.0f, 535.0f};  // left end
constexpr engine::Color3B kBarTrack{40, 40, 40};
constexpr int kFontSize = 24;
constexpr int kColumns = 3;
constexpr float kCellStep = 110.0f;
constexpr engine::Size kListSize{340.0f, 450.0f};
constexpr engine::Vec2 kListPos{90.0f, 25.0f};
constexpr engine::Color3B kDimmed{80, 80, 80};
constexpr int kGoodsCount = USEEXPGOODS_LAST_ID - USEEXPGOODS_FIRST_ID + 1;

class UseExpGoodsLayer : public engine::Layer {
public:
    int heroID = 0;
    std::shared_ptr<engine::ui::Panel> panel;
    std::shared_ptr<engine::ui::ScrollView> list;
};

PopupSlot<UseExpGoodsLayer> s_popup;

void Close() {
    s_popup.close();
}

bool IsExpGoods(int goodsID) {
    return goodsID >= USEEXPGOODS_FIRST_ID && goodsID <= USEEXPGOODS_LAST_ID;
}

int BagCount(int goodsID) {
    const auto held = g_packageData.find(goodsID);
    return held != g_packageData.end() ? held->second : 0;
}

// A count above 1 is shown, above 0 the cell takes touches in colour, 0 dims it.
void DrawGoodsCell(engine::ui::Panel& cell, int goodsID, int count) {
    SetSingleGoodsLayout(cell, goodsID, count);
    const bool held = count > 0;
    const engine::Color3B colour = held ? engine::Color3B::white() : kDimmed;
    cell.setColor(colour);
    if (const auto image = cell.getChildByTag(GOODSCELL_TAG_IMAGE)) image->setColor(colour);
    // Disabling also ends a hold on a goods that has just run out.
    cell.setEnabled(held);
}

void DrawHero(UseExpGoodsLayer& popup) {
    const auto hero = g_heroData.find(popup.heroID);
    if (hero == g_heroData.end()) return;
    popup.panel->getChildByName<engine::ui::Text>("level")->setString(
        "LV:" + std::to_string(hero->second.level));
    const int nextExp = hero->second.nextExp;
    // A hero without a next level shows a full bar.
    const float percent =
        nextExp > 0 ? static_cast<float>(hero->second.exp) * 100.0f / static_cast<float>(nextExp)
                    : 100.0f;
    popup.panel->getChildByName<engine::ui::LoadingBar>("expBar")->setPercent(percent);
}

void AddHeader(engine::ui::Panel& panel, int heroID) {
    const auto info = g_heroInfo.find(heroID);
    const tables::HeroInfo hero = info != g_heroInfo.end() ? info->second : tables::HeroInfo{};
    auto type = engine::ui::ImageView::create(HeroTypeIcon(hero.heroType));
    type->setName("type");
    type->setPosition(kTypeIconPos);
    panel.addChild(type);
    auto name = engine::ui::Text::create(hero.name, kFontSize);
    name->setName("name");
    name->setAnchorPoint({0.0f, 0.5f});
    name->setPosition(kNamePos);
    panel.addChild(name);

    auto portrait = CreateSingleHeroItem();
    portrait->setName("portrait");
    portrait->setTouchEnabled(false);
    portrait->setAnchorPoint({0.0f, 0.0f});
    portrait->setPosition(kPortraitPos);
    SetHeroItemHead(portrait.get(), hero.resID);
    auto stars = engine::Node::create();
    stars->setName("stars");
    portrait->addChild(stars, 2);
    const auto data = g_heroData.find(heroID);
    SetHeroItemStar(stars.get(), data != g_heroData.end() ? data->second.star : 0);
    panel.addChild(portrait);

    auto level = engine::ui::Text::create("", kFontSize);
    level->setName("level");
    level->setAnchorPoint({0.0f, 0.5f});
    level->setPosition(kLevelPos);
    panel.addChild(level);
    auto bar = engine::ui::LoadingBar::create("mainlayer/ExpBar.png");
    bar->setName("expBar");
    bar->setAnchorPoint({0.0f, 0.5f});
    bar->setPosition(kBarPos);
    // The bar runs over a dark track, so that a low percentage still reads as a bar.
    auto track = engine::ui::ImageView::create("empty.png");
    track->setName("expTrack");
    track->setAnchorPoint({0.0f, 0.5f});
    track->setContentSize(bar->contentSize());
    track->setColor(kBarTrack);
    track->setPosition(kBarPos);
    panel.addChild(track);
    panel.addChild(bar);
}

void AddGoodsList(UseExpGoodsLayer& popup) {
    const int heroID = popup.heroID;
    popup.list = engine::ui::ScrollView::create(kListSize);
    popup.list->setName("goodsList");
    popup.list->setTouchPriority(engine::kMenuTouchPriority);
    popup.list->setPosition(kListPos);
    const int rows = (kGoodsCount + kColumns - 1) / kColumns;
    const float height = std::max(kListSize.height, kCellStep * static_cast<float>(rows));
    popup.list->setInnerContainerSize({kListSize.width, height});
    for (int i = 0; i < kGoodsCount; ++i) {
        const int goodsID = USEEXPGOODS_FIRST_ID + i;
        auto cell = CreateSingleGoodsLayout(goodsID, 0);
        cell->setName("goods" + std::to_string(goodsID));
        cell->setAnchorPoint({0.0f, 1.0f});
        cell->setTouchPriority(engine::kMenuTouchPriority);
        cell->setPosition({kCellStep * static_cast<float>(i % kColumns) + 15.0f,
                           height - kCellStep * static_cast<float>(i / kColumns) - 15.0f});
        AttachHoldRepeat(*cell, USEEXPGOODS_REPEAT, [heroID, goodsID](int& count) {
            SendExpGoods(heroID, goodsID, count);
            return true;
        });
        DrawGoodsCell(*cell, goodsID, BagCount(goodsID));
        popup.list->innerContainer()->addChild(cell, 0, goodsID);
    }
    popup.panel->addChild(popup.list, 0, USEEXPGOODS_TAG_LIST);
}

}  // namespace

std::shared_ptr<engine::Layer> CreateUseExpGoodsLayer(int heroID) {
    if (auto shown = s_popup.shown()) return shown;
    auto popup = engine::Node::make<UseExpGoodsLayer>();
    popup->setName("UseExpGoods");
    popup->heroID = heroID;
    AddPopupBackdrop(*popup, Close);
    popup->panel = AddPopupPanel(*popup, kPanelSize, "useExpGoods/base.png");
    AddHeader(*popup->panel, heroID);
    AddGoodsList(*popup);
    DrawHero(*popup);
    s_popup.hold(popup);
    return popup;
}

void OnUseExpGoodsUpdateGoods(int goodsID, int count) {
    if (!IsExpGoods(goodsID)) return;
    const auto popup = s_popup.shown();
    if (!popup) return;
    if (const auto cell = popup->list->innerContainer()->getChildByTag<engine::ui::Panel>(goodsID))
        DrawGoodsCell(*cell, goodsID, count);
}

void OnUseExpGoodsUpdateHero(int heroID) {
    const auto popup = s_popup.shown();
    if (popup && popup->heroID == heroID) DrawHero(*popup);
}

void InitUseExpGoodsUnit() {
    s_popup.forget();
}
