// Clans end to end against the server executable, with two real clients. The client is one per
// process, so the member's client is this test binary started again (its member test, which only
// runs when the leader's test starts it, told its role and the server's ports through the
// environment). Both accounts are made at the clan level before the server starts. The leader
// founds a clan through the clan list and the founding popup; the member asks to join from its
// clan list; the leader accepts in the management popup, shares a prize and kicks the member,
// whose client returns to the clan list by itself. Each client reports its steps on stdout.

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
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

    // The client of this process in the game scene as the device's account.
    void EnterAs(const char* device) {
        engine::UserDefault::instance().setStringForKey("TarvoDeviceId", device);
        EnterGame();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(FramesUntil([] { return g_actorData.actorID.has_value(); }));
        CloseNewbieNotice();
    }

    static std::shared_ptr<engine::Node> Screen(int id) { return gameScene->getChildByTag(id); }
    static bool Shown(int id) { return GetCurMainMutexLayerID() == id; }

    // The main screen's clan button, reached through the bottom menu.
    void OpenClanFromMainScreen() {
        Tap(gameMenuLayer->getChildByTag(GAMELAYER_MAINUI));
        ASSERT_TRUE(Shown(GAMELAYER_MAINUI));
        Tap(Screen(GAMELAYER_MAINUI)
                ->getChildByTag(MAINUI_TAG_CENTER)
                ->getChildByTag(MAINUI_BTN_CLAN));
    }

    static bool FlowTextShown(const std::string& text) {
        for (const auto& item : gameFlowText->liveItems())
            for (const auto& child : item->children())
                if (const auto* label = dynamic_cast<const engine::Label*>(child.get()))
                    if (label->string() == text) return true;
        return false;
    }

    static void Report(const std::string& step) { std::cout << kStepPrefix << step << std::endl; }
};

// The leader's test starts this one; on its own it has nothing to talk to.
class ClanMemberClient : public ClanEndToEndTest {
protected:
    void SetUp() override {
        const char* ports = std::getenv(kRoleVariable);
        if (!ports) GTEST_SKIP() << "the second client of the clan test, started by it";
        PrepareClient();
        if (HasFatalFailure()) return;
        const std::string both = ports;
        gamePort = std::stoi(both.substr(0, both.find(',')));
        httpPort = std::stoi(both.substr(both.find(',') + 1));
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
    // The member's client: this binary again, running its member test.
    void StartMember() {
        char self[4096];
        const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
        ASSERT_GT(length, 0);
        self[length] = '\0';
        member = std::make_unique<servertest::ChildProcess>(
            std::vector<std::string>{self, "--gtest_filter=ClanMemberClient.*"},
            std::vector<std::string>{std::string(kRoleVariable) + "=" + std::to_string(gamePort) +
                                     "," + std::to_string(httpPort)});
    }

    // Reads the member's output up to its report of step; false when it ended or fell silent.
    bool MemberReported(const std::string& step) {
        while (const auto line = member->readLine(static_cast<int>(kDeadlineSeconds * 1000))) {
            memberOutput += *line + "\n";
            if (*line == kStepPrefix + step) return true;
        }
        return false;
    }

    static std::shared_ptr<engine::Node> MemberRow(std::int64_t actorID) {
        const auto list = Screen(GAMELAYER_CLAN)
                              ->getChildByTag(CLANLAYER_TAG_LOWER)
                              ->getChildByTag<engine::ui::ListView>(CLANLOWER_TAG_LIST);
        for (const auto& row : list->items())
            if (row->name() == "member" + std::to_string(actorID)) return row;
        return nullptr;
    }

    std::unique_ptr<servertest::ChildProcess> member;
    std::string memberOutput;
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
    ASSERT_TRUE(MemberReported("asked")) << memberOutput;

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
    ASSERT_TRUE(MemberReported("joined")) << memberOutput;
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
    ASSERT_TRUE(MemberReported("prized")) << memberOutput;

    Tap(Find(MemberRow(memberID), "kick"));
    Tap(Find(Popup("ConfirmBox"), "ok"));
    ASSERT_TRUE(MemberReported("kicked")) << memberOutput;
    EXPECT_EQ(member->wait(), 0) << memberOutput;
    EXPECT_TRUE(Shown(GAMELAYER_CLAN)) << "the leader stays in the clan";
}

}  // namespace
