/*
 * Shows one goods with its properties and source, and offers a single button that fits the hero,
 * the slot and the bag. The request is stored in s_popup first, and BuildPopup draws from it.
 * ChooseButton picks the kind, ShowButton stores it along with the matching name and picture, and
 * OnButton acts on the stored kind without deciding again. While the popup is open, a bag change
 * can switch the button through OnGoodsDetailUpdateGoods. A heroID of 0 or less means plain
 * viewing, which has only the OK button.
 */
#include "client/popup/GoodsDetail.h"

#include <string>
#include <utility>

#include "bridge/RichText.h"
#include "client/GameScene/GameScene.h"
#include "client/VisibleRect.h"
#include "client/functions.h"
#include "client/maindef.h"
#include "client/popup/GoodsCombine.h"
#include "client/requests.h"
#include "client/scripts.h"
#include "client/strings.h"
#include "engine/Layer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Text.h"

namespace {

constexpr engine::Size kPanelSize{500, 620};
constexpr float kInnerWidth = 420;
constexpr float kGoodsTop = 30;
constexpr float kNameLeft = 130;  // from the panel's left edge
constexpr float kNameTop = 55;
constexpr float kHaveTop = 92;
constexpr float kPropsTop = 140;
constexpr float kPropsHeight = 240;
constexpr float kSourceTop = 395;
constexpr float kNeedLvTop = 470;
constexpr float kButtonBottom = 55;
constexpr int kPropsFontSize = 20;
constexpr engine::Color3B kTooLowColor{255, 30, 30};

enum class ButtonKind { Ok, Equip, CombinePath };

struct DetailPopup {
    std::shared_ptr<engine::Layer> root;
    int goodsID = 0;
    int heroID = 0;
    int slot = 0;
    // What a click will do. Set it through ShowButton only, so that it agrees with the picture on
    // the button.
    ButtonKind kind = ButtonKind::Ok;
    // Stays null unless the popup was built for a hero's slot that is not worn.
    std::shared_ptr<engine::ui::Text> have;
    std::shared_ptr<engine::ui::Button> button;
};

DetailPopup s_popup;

// Resetting the state also clears the ids, so callers must read what they need from s_popup before
// calling this.
void ClosePopup() {
    const std::shared_ptr<engine::Layer> root = std::move(s_popup.root);
    s_popup = DetailPopup{};
    if (root) root->removeFromParent();
}

// Gives null for ids of 0 or less and for heroes not in the table. The pointer leads into
// g_heroData, so use it at once and do not store it.
const HeroData* HeroOf(int heroID) {
    const auto found = g_heroData.find(heroID);
    return heroID > 0 && found != g_heroData.end() ? &found->second : nullptr;
}

// Tests the id alone. A positive id that is not in the hero table still counts as slot mode, with
// the slot not worn and the hero's level taken as 0.
bool InHeroSlotMode(const DetailPopup& popup) {
    return popup.heroID > 0;
}

// The range 1 to 6 is checked before the slot is turned into an array index; a slot outside it
// counts as not worn.
bool SlotWorn(const DetailPopup& popup) {
    const HeroData* hero = HeroOf(popup.heroID);
    return hero && popup.slot >= 1 && popup.slot <= 6 && hero->hasEquip[SlotIndex(popup.slot)] > 0;
}

// Unknown goods and goods without a needed level pass for everyone. Where level 10 is needed, a
// hero who is not found has level 0 and fails.
bool LevelReached(const DetailPopup& popup, const tables::GoodsInfo* goods) {
    const HeroData* hero = HeroOf(popup.heroID);
    const int level = hero ? hero->level : 0;
    return !goods || !goods->needLv || level >= *goods->needLv;
}

// The tests run from the strongest down: plain viewing or a worn slot gives OK, whatever the bag
// holds. Next, goods not held lead to the combine path if they have a recipe. Held goods can be
// equipped only at the needed level, so 2 held by a level 15 hero with level 20 needed still give
// OK.
ButtonKind ChooseButton(const DetailPopup& popup) {
    if (!InHeroSlotMode(popup) || SlotWorn(popup)) return ButtonKind::Ok;
    const tables::GoodsInfo* goods = FindGoodsInfo(popup.goodsID);
    if (GetPackageGoodsCount(popup.goodsID) <= 0)
        return goods && goods->combineList ? ButtonKind::CombinePath : ButtonKind::Ok;
    return LevelReached(popup, goods) ? ButtonKind::Equip : ButtonKind::Ok;
}

void OnButton() {
    switch (s_popup.kind) {
        case ButtonKind::CombinePath:
            // This popup stays open beneath the combine popup, so goods made there can turn its
            // button into equip.
            AddPopupAboveScreens(CreateGoodsCombineLayer(s_popup.goodsID));
            return;
        case ButtonKind::Equip:
            // Sent before closing, because ClosePopup clears the hero and slot read here.
            SendEquip(s_popup.heroID, static_cast<int>(SlotIndex(s_popup.slot)));
            return ClosePopup();
        case ButtonKind::Ok:
            return ClosePopup();
    }
}

// The node's name changes with the kind, so a lookup by name finds the button only under its
// present one.
void ShowButton(DetailPopup& popup, ButtonKind kind) {
    popup.kind = kind;
    const char* name = kind == ButtonKind::Equip         ? "equip"
                       : kind == ButtonKind::CombinePath ? "combinePath"
                                                         : "ok";
    const std::string image = kind == ButtonKind::Equip         ? "goodsDetail/equipBtn"
                              : kind == ButtonKind::CombinePath ? "goodsDetail/combinePathBtn"
                                                                : "okBtn";
    popup.button->setName(name);
    popup.button->loadTextures(image + "1.png", image + "2.png");
}

std::string HaveLine(int goodsID) {
    return FormatText(strHaveGoodsNum, GetPackageGoodsCount(goodsID));
}

// One line per property: its name, ": ", the base value, and on a worn slot "+" and the bonus of
// the slot's enchant level. Without properties, the description.
void FillProperties(const std::shared_ptr<RichText>& props, const DetailPopup& popup,
                    const tables::GoodsInfo* goods) {
    const engine::Color3B white = engine::Color3B::white();
    if (!goods) return;
    if (!goods->propList) {
        RichTextAddText(props, 0, white, 255, goods->desc, kPropsFontSize);
        return;
    }
    const bool worn = InHeroSlotMode(popup) && SlotWorn(popup);
    int enchantLevel = 0;
    if (worn) {
        // The hero can be dereferenced unchecked: SlotWorn is true only if HeroOf found one.
        const HeroData& hero = *HeroOf(popup.heroID);
        enchantLevel =
            GetEnchantRankByExp(goods->rank.value_or(0), hero.equipExp[SlotIndex(popup.slot)])
                .level;
    }
    for (const tables::PropBonus& prop : *goods->propList) {
        std::string line = (HeroPropName.Has(prop.propID) ? HeroPropName[prop.propID] : "") + ": " +
                           std::to_string(prop.base);
        // At enchant level 3, a base of 20 with 5 per level reads "20+15"; a worn slot at level 0
        // still shows "+0".
        if (worn) line += "+" + std::to_string(enchantLevel * prop.perEnchant);
        RichTextAddText(props, 0, white, 255, line, kPropsFontSize);
        RichTextAddText(props);
    }
}

// top is the distance down from the panel's upper edge, not a screen height.
std::shared_ptr<engine::ui::Text> AddLine(engine::Node& root, const char* name,
                                          const std::string& text, int fontSize, float top,
                                          float height) {
    const engine::Vec2 centre = VisibleRect::center();
    auto line = AddPopupText(root, text, fontSize, {kInnerWidth, height},
                             {centre.x, centre.y + kPanelSize.height / 2 - top});
    line->setName(name);
    return line;
}

void BuildPopup(DetailPopup& popup) {
    auto root = engine::Layer::create();
    root->setName("GoodsDetail");
    popup.root = root;
    AddPopupBackdrop(*root, ClosePopup);
    AddPopupPanel(*root, kPanelSize, "tipBox/confirmBoxBase.png");

    const engine::Vec2 centre = VisibleRect::center();
    const float left = centre.x - kPanelSize.width / 2;
    const float top = centre.y + kPanelSize.height / 2;
    const tables::GoodsInfo* goods = FindGoodsInfo(popup.goodsID);

    auto cell = CreateSingleGoodsLayout(popup.goodsID, 0);
    cell->setTouchEnabled(false);
    cell->setAnchorPoint({0.0f, 1.0f});
    cell->setPosition({left + (kNameLeft - 80) / 2 + 10, top - kGoodsTop});
    root->addChild(cell);

    auto name = engine::ui::Text::create(goods ? goods->name : std::string(strGoodsUnknown), 26);
    name->setName("name");
    name->setAnchorPoint({0.0f, 0.5f});
    name->setPosition({left + kNameLeft, top - kNameTop});
    root->addChild(name);

    // The same condition guards OnGoodsDetailUpdateGoods, which rewrites this line.
    if (InHeroSlotMode(popup) && !SlotWorn(popup)) {
        popup.have = engine::ui::Text::create(HaveLine(popup.goodsID), 20);
        popup.have->setName("have");
        popup.have->setAnchorPoint({0.0f, 0.5f});
        popup.have->setPosition({left + kNameLeft, top - kHaveTop});
        root->addChild(popup.have);
    }

    auto props = CreateRichText();
    props->setName("props");
    SetRichTextSize(props, kInnerWidth, kPropsHeight);
    props->setAnchorPoint({0.5f, 1.0f});
    props->setPosition({centre.x, top - kPropsTop});
    FillProperties(props, popup, goods);
    root->addChild(props);

    AddLine(*root, "source", goods ? goods->sourceDesc : std::string(), 20, kSourceTop, 60);
    if (goods && goods->needLv) {
        auto needLv = AddLine(*root, "needLv", strEquipNeedLv + std::to_string(*goods->needLv), 22,
                              kNeedLvTop, 30);
        // The hero is tested first, as LevelReached takes a missing hero for level 0; without this
        // test, plain viewing would show the needed level in red.
        const bool tooLow = HeroOf(popup.heroID) && !LevelReached(popup, goods);
        needLv->setTextColor(tooLow ? kTooLowColor : engine::Color3B::white());
    }

    // Created as an OK button, then given its real kind: ShowButton works on popup.button, so the
    // button must exist first.
    popup.button =
        AddPopupButton(*root, "ok", "okBtn",
                       {centre.x, centre.y - kPanelSize.height / 2 + kButtonBottom}, OnButton);
    ShowButton(popup, ChooseButton(popup));
}

}  // namespace

std::shared_ptr<engine::Layer> CreateGoodsDetailLayer(int goodsID, int heroID, int slot) {
    // A popup taken away with its scene no longer counts as open.
    if (s_popup.root && s_popup.root->parent() != nullptr) return s_popup.root;
    s_popup = DetailPopup{};
    s_popup.goodsID = goodsID;
    s_popup.heroID = heroID;
    s_popup.slot = slot;
    BuildPopup(s_popup);
    return s_popup.root;
}

void OnGoodsDetailUpdateGoods() {
    DetailPopup& popup = s_popup;
    if (!popup.root || !InHeroSlotMode(popup) || SlotWorn(popup)) return;
    // With none held the popup stays as it was, so an offered combine path remains.
    if (GetPackageGoodsCount(popup.goodsID) <= 0) return;
    if (popup.have) popup.have->setString(HaveLine(popup.goodsID));
    // Once the goods is held the combine path is no longer a choice: the button becomes equip, or
    // OK while the hero's level is too low.
    ShowButton(popup, LevelReached(popup, FindGoodsInfo(popup.goodsID)) ? ButtonKind::Equip
                                                                        : ButtonKind::Ok);
}

void InitGoodsDetailUnit() {
    s_popup = DetailPopup{};
}
