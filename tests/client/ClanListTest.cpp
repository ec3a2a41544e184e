// The clan list screen and the membership message: the switches between the clan list and the
// clan home, the list asked for on each opening and ignored while hidden, the join buttons and
// the welfare badges.

#include <algorithm>
#include <string>
#include <vector>

#include "client/GameScene/SelClanLayer.h"
#include "engine/Layer.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Text.h"
#include "protocol/MessageIds.h"
#include "tests/client/GameSceneFixture.h"

namespace {

class ClanListTest : public GameSceneFixture {
protected:
    void SetUp() override {
        GameSceneFixture::SetUp();
        if (HasFatalFailure()) return;
        Frame();
        // The clan home screen is another unit; a plain stand-in with its welfare button serves
        // where it is not built.
        if (!gameScene->getChildByTag(GAMELAYER_CLAN)) {
            auto home = engine::Layer::create();
            home->setName("ClanLayer");
            home->setVisible(false);
            auto welfare = engine::Node::create();
            welfare->setName("welfare");
            welfare->setContentSize({100.0f, 60.0f});
            home->addChild(welfare);
            gameScene->addChild(home, GAMESCENE_DEPTH_SCREEN, GAMELAYER_CLAN);
        }
        server.ClearSent();
    }

    static std::shared_ptr<engine::ui::ListView> List() {
        return gameScene->getChildByTag(GAMELAYER_SELCLAN)
            ->getChildByTag<engine::ui::ListView>(SELCLAN_TAG_LIST);
    }
    static std::vector<std::string> RowNames() {
        std::vector<std::string> names;
        for (const auto& row : List()->items())
            names.push_back(row->name());
        return names;
    }
    static std::shared_ptr<engine::Node> Row(int clanID) {
        for (const auto& row : List()->items())
            if (row->name() == "clan" + std::to_string(clanID)) return row;
        return nullptr;
    }

    void Show(int screenID) {
        ChangeMainMutexLayer(screenID);
        Frame();
    }
    void ReceiveMyFaction(int clanID, int canGetFuli, const std::string& name = "Wolves") {
        Receive("MSG_SC_MYFACTIONID", {std::int64_t{clanID}, name, std::int64_t{canGetFuli}});
    }
    // A clan list message with these clans in its first slots, the other slots empty.
    void ReceiveClans(const std::vector<ClanListEntry>& clans) {
        std::vector<protocol::Value> values;
        const auto slots = [&](auto value) {
            for (std::size_t slot = 0; slot < 20; ++slot)
                values.push_back(slot < clans.size() ? value(clans[slot]) : value(ClanListEntry{}));
        };
        slots([](const ClanListEntry& c) { return protocol::Value{std::int64_t{c.id}}; });
        slots([](const ClanListEntry& c) { return protocol::Value{std::int64_t{c.icon}}; });
        slots([](const ClanListEntry& c) { return protocol::Value{c.name}; });
        slots([](const ClanListEntry& c) { return protocol::Value{std::int64_t{c.memNum}}; });
        Receive("MSG_SC_FACTIONLIST", values);
    }
    std::vector<protocol::Message> Sent() { return server.TakeSentMessages(); }
    static std::vector<std::string> Names(const std::vector<protocol::Message>& messages) {
        std::vector<std::string> names;
        for (const auto& message : messages)
            names.push_back(message.name);
        return names;
    }

    static bool HasBadge(const std::shared_ptr<engine::Node>& widget) {
        return widget && widget->getChildByTag(REDSIGN_BASETAG + MSG_SC_MYFACTIONID) != nullptr;
    }
    static std::shared_ptr<engine::Node> MainClanButton() {
        return gameScene->getChildByTag(GAMELAYER_MAINUI)
            ->getChildByTag(MAINUI_TAG_CENTER)
            ->getChildByTag(MAINUI_BTN_CLAN);
    }
    static std::shared_ptr<engine::Node> WelfareButton() {
        std::vector<std::shared_ptr<engine::Node>> open{gameScene->getChildByTag(GAMELAYER_CLAN)};
        while (!open.empty()) {
            const auto node = open.back();
            open.pop_back();
            if (node->name() == "welfare") return node;
            open.insert(open.end(), node->children().begin(), node->children().end());
        }
        return nullptr;
    }
};

TEST_F(ClanListTest, MembershipMovesThePlayerBetweenTheClanListAndTheClanHomeOnly) {
    struct Case {
        int shown;
        int clanID;
        int after;
    };
    for (const Case& c :
         {Case{GAMELAYER_SELCLAN, 7, GAMELAYER_CLAN}, Case{GAMELAYER_CLAN, 0, GAMELAYER_SELCLAN},
          Case{GAMELAYER_SELCLAN, 0, GAMELAYER_SELCLAN}, Case{GAMELAYER_CLAN, 7, GAMELAYER_CLAN},
          Case{GAMELAYER_MAINUI, 0, GAMELAYER_MAINUI}, Case{GAMELAYER_MAINUI, 7, GAMELAYER_MAINUI},
          Case{GAMELAYER_HERO, 0, GAMELAYER_HERO}}) {
        SCOPED_TRACE(std::to_string(c.shown) + " with clan " + std::to_string(c.clanID));
        Show(c.shown);
        ReceiveMyFaction(c.clanID, 0);
        EXPECT_EQ(GetCurMainMutexLayerID(), c.after);
        EXPECT_EQ(g_selfFactionID, c.clanID);
        EXPECT_EQ(g_selfFactionData.name, "Wolves");
    }
}

TEST_F(ClanListTest, EachOpeningAsksForTheListAndAListWhileHiddenIsIgnored) {
    Show(GAMELAYER_SELCLAN);
    EXPECT_EQ(Names(Sent()), std::vector<std::string>{"MSG_CS_FACTIONLIST"});
    ChangeMainMutexLayer(GAMELAYER_SELCLAN);
    EXPECT_TRUE(Sent().empty()) << "choosing the shown screen again asks nothing";

    Show(GAMELAYER_MAINUI);
    ReceiveClans({{3, 5, "Hidden", 4}});
    Show(GAMELAYER_SELCLAN);
    EXPECT_EQ(Names(Sent()), std::vector<std::string>{"MSG_CS_FACTIONLIST"});
    EXPECT_TRUE(RowNames().empty()) << "the list that came while the screen was hidden";

    ReceiveClans({{12, 5, "Wolves", 20}, {4, 9, "[c255+0+0]Bears", 1}});
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"clan12", "clan4"}));
    const auto bears = Row(4);
    EXPECT_EQ(bears->getChildByTag<engine::ui::ImageView>(SELCLAN_ROW_ICON)->imageName(),
              "skillIcon/9.png");
    EXPECT_EQ(bears->getChildByTag<engine::ui::Text>(SELCLAN_ROW_NAME)->string(), "[c255+0+0]Bears")
        << "a clan name is shown as typed, never as markup";
    EXPECT_EQ(bears->getChildByTag<engine::ui::Text>(SELCLAN_ROW_COUNT)->string(), "1/20");
    EXPECT_EQ(List()->itemsMargin(), 20.0f);

    ReceiveClans({});
    EXPECT_TRUE(RowNames().empty()) << "a list of no clans empties the screen";
}

TEST_F(ClanListTest, EveryJoinTapSendsItsClanAtOnceAndChangesNothing) {
    Show(GAMELAYER_SELCLAN);
    ReceiveClans({{12, 5, "Wolves", 20}, {4, 9, "Bears", 1}});
    Sent();
    Tap(Row(12)->getChildByName("join"));
    Tap(Row(4)->getChildByName("join"));
    Tap(Row(4)->getChildByName("join"));
    const auto sent = Sent();
    ASSERT_EQ(Names(sent), std::vector<std::string>(3, "MSG_CS_JOINFACTION"));
    EXPECT_EQ(sent[0].values, std::vector<protocol::Value>{std::int64_t{12}});
    EXPECT_EQ(sent[1].values, std::vector<protocol::Value>{std::int64_t{4}});
    EXPECT_EQ(RowNames(), (std::vector<std::string>{"clan12", "clan4"}));
    EXPECT_EQ(GetCurMainMutexLayerID(), GAMELAYER_SELCLAN);
}

TEST_F(ClanListTest, WelfareBadgesFollowTheMembershipMessage) {
    ReceiveMyFaction(7, 0);
    EXPECT_FALSE(HasBadge(MainClanButton())) << "removing badges never shown";
    EXPECT_FALSE(HasBadge(WelfareButton()));
    ReceiveMyFaction(7, 1);
    EXPECT_TRUE(HasBadge(MainClanButton()));
    EXPECT_TRUE(HasBadge(WelfareButton()));
    ReceiveMyFaction(7, 0);
    EXPECT_FALSE(HasBadge(MainClanButton()));
    EXPECT_FALSE(HasBadge(WelfareButton()));
}

}  // namespace
