#pragma once
// The hero roster's small tables with more recipes for the bag and the goods popups: 606 takes
// 2 x 701 and 1 x 705 for 300 gold, 701 takes 3 x 702, 702 takes 2 x 707 (three levels under
// 606); 705 and 707 have no recipe. 602 has two properties and enchant thresholds 10, 20 for its
// rank 1.

#include "client/GameScene/PackageLayer.h"
#include "client/popup/GoodsCombine.h"
#include "client/popup/GoodsDetail.h"
#include "client/popup/GoodsSource.h"
#include "engine/ui/Button.h"
#include "engine/ui/CellGrid.h"
#include "engine/ui/Text.h"
#include "tests/client/HeroLayerFixture.h"

class GoodsFixture : public HeroLayerFixture {
protected:
    void FillTables() override {
        HeroLayerFixture::FillTables();
        tables::GoodsInfo& top = g_goodsInfo[606];
        top.combineList = std::vector<tables::GoodsCount>{{701, 2}, {705, 1}};
        top.combinePrize = 300;
        g_goodsInfo[702].combineList = std::vector<tables::GoodsCount>{{707, 2}};
        for (int goodsID : {701, 702, 705, 707}) {
            g_goodsInfo[goodsID].name = "材料" + std::to_string(goodsID);
            g_goodsInfo[goodsID].resID1 = 2;
            g_goodsInfo[goodsID].sourceDesc = "来自" + std::to_string(goodsID);
        }
        tables::GoodsInfo& shield = g_goodsInfo[602];
        shield.rank = 1;
        shield.propList = std::vector<tables::PropBonus>{{2, 10, 3}, {4, 20, 5}};
        shield.sourceDesc = "商店";
        g_enchantExpInfo[1] = {10, 20};
    }

    void OpenDetail(int goodsID, int heroID, int slot) {
        AddPopupAboveScreens(CreateGoodsDetailLayer(goodsID, heroID, slot));
        Frame();
    }

    // A touch on the backdrop beside the popup's box.
    static void TapBeside() { TapAt(VisibleRect::leftBottom() + engine::Vec2{10, 10}); }

    static std::shared_ptr<engine::Node> Detail() {
        const auto shown = Popups("GoodsDetail");
        return shown.empty() ? nullptr : shown.back();
    }
    static std::shared_ptr<engine::Node> Combine() {
        const auto shown = Popups("GoodsCombine");
        return shown.empty() ? nullptr : shown.back();
    }

    // The detail popup's one button: "ok", "equip" or "combinePath".
    static std::string DetailButton() {
        const auto popup = Detail();
        if (!popup) return "no popup";
        for (const char* name : {"ok", "equip", "combinePath"})
            if (popup->getChildByName(name)) return name;
        return "no button";
    }

    static std::shared_ptr<engine::Node> CombinePart(std::string_view name) {
        const auto popup = Combine();
        const auto content = popup ? popup->getChildByName("content") : nullptr;
        return content ? content->getChildByName(name) : nullptr;
    }
    // The combine popup's material cell at recipe position (from 1), or its path cell.
    static std::shared_ptr<engine::Node> Material(int position) {
        const auto row = CombinePart("materials");
        return row ? row->getChildByTag(position) : nullptr;
    }
    static std::shared_ptr<engine::Node> PathCell(int position) {
        const auto row = CombinePart("path");
        return row ? row->getChildByTag(position) : nullptr;
    }
    static std::shared_ptr<engine::ui::Text> MaterialText(int position) {
        const auto cell = Material(position);
        return cell ? cell->getChildByName<engine::ui::Text>("count") : nullptr;
    }
    static bool CombineEnabled() {
        const auto button = std::dynamic_pointer_cast<engine::ui::Button>(CombinePart("combine"));
        return button && button->isEnabled();
    }

    std::vector<protocol::Message> SentNamed(std::string_view name) {
        std::vector<protocol::Message> found;
        for (auto& message : server.TakeSentMessages())
            if (message.name == name) found.push_back(std::move(message));
        return found;
    }
};
