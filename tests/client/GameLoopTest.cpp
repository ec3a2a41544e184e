/*
 * Checks how the frame-driven packet pump handles waiting packets, ids without a handler and a
 * broken link. A test queues packets or breaks the link on the loopback server, lets a frame or a
 * direct GameLoop call run the pump, then reads the global game records, the captured log and
 * whether the pump is still scheduled on gameBaseLayer. The pump leaves packets and breaks alone
 * while gameMenuLayer is empty, and a handled break takes it off the schedule until
 * ScheduleGameLoop is called. The last test needs no scene and compares the handler table with the
 * message catalogue.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "client/GameScene/FlowTextView.h"
#include "client/GameScene/GameLoop.h"
#include "client/popup/ReConnecting.h"
#include "engine/text/Label.h"
#include "protocol/Catalogue.h"
#include "tests/client/GameLoopFixture.h"

namespace {

using protocol::Value;

class GameLoopTest : public GameLoopFixture {
protected:
    void SendChunk(const std::string& text) { Send("MSG_SC_PARTYMSG", {text}); }
    // Writes the payload by hand, so that a number such as 999, which names no message, can be
    // sent as an id too.
    void SendUnknown(std::int32_t msgID) {
        protocol::PacketWriter payload;
        payload.writeInt32(msgID);
        payload.writeInt32(12345);  // a field no handler reads
        SendRaw(payload);
    }
};

TEST_F(GameLoopTest, HandlesEveryWaitingPacketInOneFrameInArrivalOrder) {
    SendChunk("one");
    SendChunk("two");
    SendChunk("three");
    Frame();
    // Each chunk is appended with "[n]" in front, so this one string shows both that all three
    // were handled in one frame and in which order.
    EXPECT_EQ(g_partyMsg, "[n]one[n]two[n]three");
}

TEST_F(GameLoopTest, LogsAndSkipsIdsWithoutHandlerAndGoesOn) {
    // The login answers are read by the login loops only; 999 and 0 are no message at all.
    for (const std::int32_t msgID :
         {MSG_SC_USERLOGINRET, MSG_SC_SERVERMSG, MSG_SC_USERID, std::int32_t{999}, 0}) {
        SCOPED_TRACE(msgID);
        // Text and log are emptied for each id; otherwise the results of the previous pass could
        // satisfy the checks below.
        g_partyMsg.clear();
        log.clear();
        SendChunk("before");
        SendUnknown(msgID);
        // This packet shows that the unread 12345 of the skipped packet is dropped with it and not
        // taken for the start of the next one.
        SendChunk("after");
        Frame();
        EXPECT_EQ(g_partyMsg, "[n]before[n]after");
        EXPECT_TRUE(Logged("GameLoop, unknown msgID, " + std::to_string(msgID)));
        EXPECT_TRUE(IsGameLoopScheduled(*gameBaseLayer));
    }
}

TEST_F(GameLoopTest, ShortPacketIsLoggedAsUnknownIdZero) {
    // Two bytes are too few for the four-byte id, so the pump must report 0 and not a number made
    // from 0x8c.
    const std::uint8_t twoBytes[] = {0x8c, 0x00};
    server.QueueFrame(twoBytes);
    SendChunk("next");
    Frame();
    EXPECT_TRUE(Logged("GameLoop, unknown msgID, 0"));
    EXPECT_EQ(g_partyMsg, "[n]next");
}

TEST_F(GameLoopTest, WaitsWithoutReadingWhileConnecting) {
    // Hold leaves the new link in the connecting state until AcceptPending is called further down.
    server.SetConnectMode(NetLoopback::ConnectMode::Hold);
    NetConnect("127.0.0.1", 9100);
    log.clear();
    // An unchanged child count after 120 frames shows that waiting puts no popup into the scene.
    const std::size_t children = gameScene->childCount();
    for (int i = 0; i < 120; ++i)
        Frame();
    EXPECT_EQ(GetNetStatus(), NET_STATUS_CONNECTING);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(gameScene->childCount(), children);
    EXPECT_TRUE(IsGameLoopScheduled(*gameBaseLayer));

    ASSERT_TRUE(server.AcceptPending());
    ASSERT_EQ(GetNetStatus(), NET_STATUS_CONNECTED);
    SendChunk("hello");
    Frame();
    EXPECT_EQ(g_partyMsg, "[n]hello");
}

TEST_F(GameLoopTest, LinkBreakClearsBattleFlagsAndNoticeKeepsTheRestAndStopsThePump) {
    // Money and the hero team are set to values other than their defaults, so a break that reset
    // them would be noticed.
    Receive("MSG_SC_ACTORMONEY", {std::int64_t{777}});
    Receive("MSG_SC_PARTYMSG", {std::string("notice")});
    g_isFightingBoss = g_isFightingArena = g_isFightingBattleField = true;
    g_curSelHero = {1, 2, 0, 0, 0};

    server.DropLink();
    Frame();

    EXPECT_TRUE(Logged("link break"));
    EXPECT_FALSE(g_isFightingBoss);
    EXPECT_FALSE(g_isFightingArena);
    EXPECT_FALSE(g_isFightingBattleField);
    EXPECT_EQ(g_partyMsg, "");
    EXPECT_EQ(g_actorData.money, 777);
    EXPECT_EQ(g_curSelHero, (Team{1, 2, 0, 0, 0}));
    EXPECT_FALSE(IsGameLoopScheduled(*gameBaseLayer));

    // Stopped: later frames neither report the break again nor read anything.
    log.clear();
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_FALSE(Logged("link break"));
}

TEST_F(GameLoopTest, LinkBreakShowsOneReconnectionPopupAboveTheScreens) {
    // Fetched before the break: the parent check below holds only if the pump shows this same
    // object and does not build another.
    const auto popup = CreateReconnectingLayer();
    server.DropLink();
    Frame();
    ASSERT_EQ(popup->parent(), gameScene.get());
    EXPECT_EQ(popup->localZOrder(), GAMESCENE_DEPTH_POPUP);

    // A second break while it is shown (here: the background close) adds no second popup.
    const std::size_t children = gameScene->childCount();
    NetClose();
    // The first break took the pump off the schedule, so a frame would not run it; the second
    // break is handled by a direct call.
    GameLoop();
    EXPECT_EQ(gameScene->childCount(), children);
    EXPECT_EQ(popup->parent(), gameScene.get());
}

TEST_F(GameLoopTest, ClosingForTheBackgroundIsHandledByOneCallAtOnce) {
    g_isFightingArena = true;
    g_partyMsg = "[n]notice";
    NetClose();
    GameLoop();
    EXPECT_TRUE(Logged("link break"));
    EXPECT_FALSE(g_isFightingArena);
    EXPECT_EQ(g_partyMsg, "");
    EXPECT_FALSE(IsGameLoopScheduled(*gameBaseLayer));
}

TEST_F(GameLoopTest, RestartedPumpHandlesTheNextLinksData) {
    server.DropLink();
    Frame();
    ASSERT_FALSE(IsGameLoopScheduled(*gameBaseLayer));

    NetConnect("127.0.0.1", 9100);
    ASSERT_EQ(GetNetStatus(), NET_STATUS_CONNECTED);
    // The new link is already connected here, so the first run of the restarted pump finds data to
    // read and not the old break.
    ScheduleGameLoop(*gameBaseLayer);
    Receive("MSG_SC_ACTORMEDAL", {std::int64_t{42}});
    EXPECT_EQ(g_actorData.medal, 42);
}

TEST_F(GameLoopTest, IgnoresABrokenLinkWhileTheMenuLayerDoesNotExist) {
    // The copy keeps the layer alive while the global is empty, so the same layer can be put back
    // below.
    auto menu = gameMenuLayer;
    gameMenuLayer.reset();
    NetClose();
    GameLoop();
    EXPECT_FALSE(Logged("link break"));
    EXPECT_TRUE(IsGameLoopScheduled(*gameBaseLayer));

    // The break was left unhandled, not forgotten: the next call with the layer back reports it.
    gameMenuLayer = menu;
    GameLoop();
    EXPECT_TRUE(Logged("link break"));
}

TEST_F(GameLoopTest, WaitingPacketIsReadOnceTheMenuLayerExists) {
    auto menu = gameMenuLayer;
    gameMenuLayer.reset();
    Send("MSG_SC_ACTORMONEY", {std::int64_t{5}});
    GameLoop();
    // Still 0, because the packet stays in the queue; the second call then reads the same packet.
    EXPECT_EQ(g_actorData.money, 0);
    gameMenuLayer = menu;
    GameLoop();
    EXPECT_EQ(g_actorData.money, 5);
}

TEST_F(GameLoopTest, FloatingMessageIsShownByTheGameScenesFloatingText) {
    auto flowNode = engine::Node::create();
    gameScene->addChild(flowNode, GAMESCENE_DEPTH_FLOWTEXT);
    gameFlowText = std::make_shared<FlowTextView>(flowNode, engine::Vec2{320, 284});
    Receive("MSG_SC_FLOATMSG", {std::string("Not enough gold")});
    ASSERT_EQ(gameFlowText->liveItems().size(), 1u);
    const auto& item = gameFlowText->liveItems()[0];
    EXPECT_EQ(item->parent(), flowNode.get());
    ASSERT_FALSE(item->children().empty());
    const auto* label = dynamic_cast<const engine::Label*>(item->children().front().get());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->string(), "Not enough gold");
}

// The pump runs every frame, but a frame is drawn only for a packet that changed the screen.
TEST_F(GameLoopTest, OnlyAPacketThatChangesTheScreenGetsAFrameDrawn) {
    auto flowNode = engine::Node::create();
    gameScene->addChild(flowNode, GAMESCENE_DEPTH_FLOWTEXT);
    gameFlowText = std::make_shared<FlowTextView>(flowNode, engine::Vec2{320, 284});
    int draws = 0;
    engine::Director::instance().setDrawHook([&](engine::Scene&) { ++draws; });
    Frame();  // the first frame of a new hook
    const int settled = draws;
    // One second in steps of kFrame runs the idle pump for about 60 frames, none of which may be
    // drawn.
    engine::Director::instance().advance(1.0, kFrame);
    EXPECT_EQ(draws, settled) << "an idle pump";
    Receive("MSG_SC_ACTORMONEY", {std::int64_t{5}});  // kept; nothing on this screen shows it
    EXPECT_EQ(g_actorData.money, 5);
    EXPECT_EQ(draws, settled) << "a packet that changes no node";
    Receive("MSG_SC_FLOATMSG", {std::string("Not enough gold")});
    EXPECT_EQ(draws, settled + 1) << "a packet that shows a floating text";
}

TEST(GameLoopTableTest, HoldsTheAccountGoodsAndHeroMessagesAndOnlyServerMessages) {
    // This test has no fixture, so it fills the handler table itself before reading it.
    InitGameLoopUnit();
    const std::set<int> accountIDs{
        MSG_SC_BEKICKED,  MSG_SC_FLOATMSG,    MSG_SC_PARTYMSG,   MSG_SC_PARTYMSGEND,
        MSG_SC_ACTORINFO, MSG_SC_PACKAGEINFO, MSG_SC_HEROINFO,   MSG_SC_ACTORNAME,
        MSG_SC_ACTORFACE, MSG_SC_ACTORLEVEL,  MSG_SC_ACTORMONEY, MSG_SC_ACTORDIAMOND,
        MSG_SC_ACTOREXP,  MSG_SC_ACTORGOODS,  MSG_SC_ACTORHONOR, MSG_SC_ACTORMEDAL,
        MSG_SC_HEROLEVEL, MSG_SC_HEROEXP,     MSG_SC_HEROSTAR,   MSG_SC_HEROJINJIE,
        MSG_SC_HEROEQUIP, MSG_SC_HEROSKILL,   MSG_SC_HEROPROP};
    for (const int msgID : accountIDs)
        EXPECT_TRUE(HasMsgHandler(msgID)) << msgID;
    for (const int msgID : {MSG_SC_USERLOGINRET, MSG_SC_SERVERMSG, MSG_SC_USERID})
        EXPECT_FALSE(HasMsgHandler(msgID)) << msgID;
    // Walks the whole table, not just the ids above, so an entry with an id outside the catalogue,
    // a client-to-server id or an empty handler fails too.
    for (const auto& [msgID, handler] : GetMsgHandlerTable()) {
        const protocol::MessageSpec* spec = protocol::FindMessage(msgID);
        ASSERT_NE(spec, nullptr) << msgID;
        EXPECT_EQ(spec->direction, protocol::Direction::ToClient) << msgID;
        EXPECT_TRUE(handler) << msgID;
    }
}

}  // namespace
