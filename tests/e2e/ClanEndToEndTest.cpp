// Clans end to end against the server executable, with two real clients. The client is one per
// process, so the member's client is this test binary started again (its member test, which only
// runs when the leader's test starts it, told its role and the server's ports through the
// environment). Both accounts are made at the clan level before the server starts. The leader
// founds a clan through the clan list and the founding popup; the member asks to join from its
// clan list; the leader accepts in the management popup, shares a prize and kicks the member,
// whose client returns to the clan list by itself. Each client reports its steps on stdout.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "client/GameScene/ClanLayer.h"
#include "client/GameScene/FlowTextView.h"
#include "client/GameScene/SelClanLayer.h"
#include "client/popup/ClanManage.h"
#include "client/popup/ClanPrize.h"
#include "client/popup/CreateClan.h"
#include "engine/text/Label.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"
#include "server/PlayerStore.h"
#include "tests/client/EndToEndFixture.h"

namespace {

constexpr const char* kLeaderDevice = "00000000000000c1";
constexpr const char* kMemberDevice = "00000000000000c2";
constexpr const char* kRoleVariable = "MOONSTAR_CLAN_E2E_PORTS";
constexpr const char* kStepPrefix = "clan-e2e: ";
constexpr const char* kClanName = "星辰";
constexpr const char* kAskedText = "申请已发送，请等待会长同意";
constexpr const char* kPrizeSentText = "奖励已通过邮件发出";

class ClanEndToEndTest : public GameEndToEndTest {
protected:
    // Both accounts at the clan level, the leader with the diamonds of a founding.
    void PrepareServer() override {
        server::PlayerStore store(dataDir / "players.db");
        auto tx = store.begin();
        for (const auto& [device, name] :
             {std::pair{kLeaderDevice, "Leader"}, std::pair{kMemberDevice, "Member"}}) {
            server::Player player = store.create(device, server::Player{}, 0);
            player.actor.name = name;
            player.actor.level = 50;
            player.actor.diamond = 1000;
            store.saveActor(player.actor);
        }
        tx.commit();
    }

    static bool FlowTextShown(const std::string& text) {
        for (const auto& item : gameFlowText->liveItems())
            for (const auto& child : item->children())
                if (const auto* label = dynamic_cast<const engine::Label*>(child.get()))
                    if (label->string() == text) return true;
        return false;
    }

    PeerClient member{kRoleVariable, kStepPrefix};
    void Report(const std::string& step) const { member.Report(step); }
};

// The leader's test starts this one; on its own it has nothing to talk to.
class ClanMemberClient : public ClanEndToEndTest {
protected:
    void SetUp() override {
        if (!member.ReadPorts(gamePort, httpPort))
            GTEST_SKIP() << "the second client of the clan test, started by it";
        PrepareClient();
    }
};

TEST_F(ClanMemberClient, AsksToJoinIsAcceptedGetsAPrizeAndIsKicked) {
    EnterAs(kMemberDevice);
    if (HasFatalFailure()) return;
    OpenClanFromMainScreen();
    ASSERT_TRUE(Shown(GAMELAYER_SELCLAN));
    const auto list =
        Screen(GAMELAYER_SELCLAN)->getChildByTag<engine::ui::ListView>(SELCLAN_TAG_LIST);
    ASSERT_TRUE(FramesUntil([&] { return !list->items().empty(); })) << "no clan offered";
    const auto row = list->items().front();
    EXPECT_EQ(row->getChildByTag<engine::ui::Text>(SELCLAN_ROW_NAME)->string(), kClanName);
    Tap(row->getChildByName("join"));
    ASSERT_TRUE(FramesUntil([] { return FlowTextShown(kAskedText); }));
    Report("asked");

    // The leader's answer moves this client to the clan home by itself.
    ASSERT_TRUE(FramesUntil([] { return Shown(GAMELAYER_CLAN); }));
    EXPECT_GT(g_selfFactionID, 0);
    EXPECT_EQ(g_selfFactionData.name, kClanName);
    Report("joined");

    // The prize comes by mail, told by the mail button's badge.
    const auto mailButton =
        Screen(GAMELAYER_MAINUI)->getChildByTag(MAINUI_TAG_CENTER)->getChildByTag(MAINUI_BTN_MAIL);
    ASSERT_TRUE(FramesUntil([&] {
        return mailButton->getChildByTag(REDSIGN_BASETAG + MSG_SC_NEWMAIL) != nullptr;
    })) << "no prize mail";
    Report("prized");
    ASSERT_TRUE(FramesUntil([] { return Shown(GAMELAYER_SELCLAN); }));
    EXPECT_EQ(g_selfFactionID, 0);
    Report("kicked");
}

class ClanLeaderClient : public ClanEndToEndTest {
protected:
    void StartMember() { member.Start("ClanMemberClient.*", gamePort, httpPort); }
    bool MemberReported(const std::string& step) { return member.Reported(step); }

    static std::shared_ptr<engine::Node> MemberRow(std::int64_t actorID) {
        const auto list = Screen(GAMELAYER_CLAN)
                              ->getChildByTag(CLANLAYER_TAG_LOWER)
                              ->getChildByTag<engine::ui::ListView>(CLANLOWER_TAG_LIST);
        for (const auto& row : list->items())
            if (row->name() == "member" + std::to_string(actorID)) return row;
        return nullptr;
    }
};

TEST_F(ClanLeaderClient, FoundsAcceptsSharesAPrizeAndKicksAndTheKickedClientReturnsToTheList) {
    EnterAs(kLeaderDevice);
    if (HasFatalFailure()) return;

    // Founding from the clan list.
    OpenClanFromMainScreen();
    ASSERT_TRUE(Shown(GAMELAYER_SELCLAN));
    Tap(Screen(GAMELAYER_SELCLAN)->getChildByName("create"));
    const auto founding = Popup("CreateClan");
    ASSERT_TRUE(founding);
    Find(founding, "panel")
        ->getChildByTag<engine::ui::TextField>(CREATECLAN_TAG_NAME)
        ->insertText(kClanName);
    Tap(Find(founding, "create"));
    Tap(Find(Popup("ConfirmBox"), "ok"));
    ASSERT_TRUE(FramesUntil([] { return Shown(GAMELAYER_CLAN); })) << "not founded";
    EXPECT_EQ(g_selfFactionData.name, kClanName);
    ASSERT_TRUE(FramesUntil([] { return g_actorData.diamond == 700; }));
    // The fourth button manages only once the clan's details name this player its leader.
    ASSERT_TRUE(FramesUntil([] { return g_selfFactionData.leaderID == g_actorData.actorID; }));

    StartMember();
    ASSERT_TRUE(MemberReported("asked")) << member.Output();

    // The member's request in the management popup, accepted.
    Tap(Find(Screen(GAMELAYER_CLAN), "manage"));
    ASSERT_TRUE(Popup("ClanManage"));
    std::shared_ptr<engine::Node> request;
    ASSERT_TRUE(FramesUntil([&] {
        const auto list = Find(Popup("ClanManage"), "requests");
        const auto* view = dynamic_cast<engine::ui::ListView*>(list.get());
        if (view && !view->items().empty()) request = view->items().front();
        return request != nullptr;
    })) << "no join request";
    const std::int64_t memberID = request->tag();
    Tap(Find(request, "accept"));
    ASSERT_TRUE(MemberReported("joined")) << member.Output();
    TapAt(VisibleRect::leftBottom() + engine::Vec2{10, 10});  // the backdrop closes the popup
    ASSERT_FALSE(Popup("ClanManage"));

    // Opened again, the clan home lists the member with the leader's prize and kick buttons.
    OpenClanFromMainScreen();
    ASSERT_TRUE(FramesUntil([&] { return MemberRow(memberID) != nullptr; })) << "no member row";
    Tap(Find(MemberRow(memberID), "prize"));
    const auto prize = Popup("ClanPrize");
    ASSERT_TRUE(prize);
    Find(prize, "panel")
        ->getChildByTag<engine::ui::TextField>(CLANPRIZE_TAG_UPPER)
        ->insertText("100");
    Tap(Find(prize, "ok"));
    ASSERT_TRUE(FramesUntil([] { return FlowTextShown(kPrizeSentText); }));
    ASSERT_TRUE(MemberReported("prized")) << member.Output();

    Tap(Find(MemberRow(memberID), "kick"));
    Tap(Find(Popup("ConfirmBox"), "ok"));
    ASSERT_TRUE(MemberReported("kicked")) << member.Output();
    EXPECT_EQ(member.Wait(), 0) << member.Output();
    EXPECT_TRUE(Shown(GAMELAYER_CLAN)) << "the leader stays in the clan";
}

}  // namespace
