// The clan home screen and its popups on the game scene, driven by server messages and taps:
// what they show, what they send and what they leave alone.

#include <gtest/gtest.h>

#include "bridge/RichText.h"
#include "client/popup/ClanLog.h"
#include "engine/Layer.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "protocol/MessageIds.h"
#include "tests/client/GameSceneFixture.h"

namespace {

class ClanHomeTest : public GameSceneFixture {
protected:
    std::vector<std::string> SentNames() {
        std::vector<std::string> names;
        for (const auto& message : server.TakeSentMessages())
            names.push_back(message.name);
        return names;
    }

    static std::shared_ptr<engine::Node> Newest(std::string_view name) {
        const auto found = Popups(name);
        return found.empty() ? nullptr : found.back();
    }

    static engine::ui::ScrollView* LogScroll() {
        const auto popup = Newest("ClanLog");
        return popup ? popup->getChildByTag<engine::ui::ScrollView>(CLANLOG_TAG_SCROLL).get()
                     : nullptr;
    }

    void OpenLog() { AddPopupAboveScreens(CreateClanLogLayer(strClanLog, MSG_CS_FACTIONLOG)); }
};

TEST_F(ClanHomeTest, TheLogPopupSendsTheRequestItIsGivenOnceWhileOpen) {
    struct Case {
        const std::string& title;
        int requestID;
        const char* sent;
    };
    const Case cases[] = {{strClanLog, MSG_CS_FACTIONLOG, "MSG_CS_FACTIONLOG"},
                          {strClanBattleLog, MSG_CS_FACTIONBATLOG, "MSG_CS_FACTIONBATLOG"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        AddPopupAboveScreens(CreateClanLogLayer(c.title, c.requestID));
        const auto popup = Newest("ClanLog");
        ASSERT_TRUE(popup);
        EXPECT_EQ(popup->getChildByName<engine::ui::Text>("title")->string(), c.title);
        const auto sent = server.TakeSentMessages();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].name, c.sent);
        EXPECT_TRUE(sent[0].values.empty());

        // Asked for again while open: the same popup, nothing sent.
        EXPECT_EQ(std::static_pointer_cast<engine::Node>(
                      CreateClanLogLayer(strClanBattleLog, MSG_CS_FACTIONBATLOG)),
                  popup);
        EXPECT_TRUE(SentNames().empty());
        EXPECT_EQ(Popups("ClanLog").size(), 1u);

        // Only OK closes it: a touch of the backdrop is taken and does nothing.
        TapAt(VisibleRect::leftBottom() + engine::Vec2{10, 10});
        ASSERT_EQ(Newest("ClanLog"), popup);
        Tap(popup->getChildByName("ok"));
        EXPECT_FALSE(Newest("ClanLog"));
    }
}

TEST_F(ClanHomeTest, LogEntriesStandOnePerLineAsPlainTextBelowAnEmptyFirstLine) {
    Receive("MSG_SC_FACTIONLOG", {std::string("early"), std::string("dropped: no popup open")});
    OpenLog();
    Receive("MSG_SC_FACTIONLOG", {std::string("Ann"), std::string("joined")});
    // What a player wrote is drawn as it stands, never read as markup.
    Receive("MSG_SC_FACTIONLOG", {std::string("[c255+0+0]Bob"), std::string("left[n]the clan")});

    const auto text = GetClanLogRichText();
    ASSERT_TRUE(text);
    const RichTextElement lineBreak = RichTextLineBreak{};
    const auto run = [](const char* s, engine::Color3B color) {
        return RichTextElement{RichTextRun{s, color, 255, 20}};
    };
    const engine::Color3B first{232, 216, 150}, white{255, 255, 255}, second{225, 156, 0};
    const std::vector<RichTextElement> expected{
        lineBreak, run("Ann", first),           run(" : ", white), run("joined", second),
        lineBreak, run("[c255+0+0]Bob", first), run(" : ", white), run("left[n]the clan", second),
    };
    EXPECT_EQ(text->elements(), expected);

    // Closed, the next entry is dropped.
    Tap(Newest("ClanLog")->getChildByName("ok"));
    Receive("MSG_SC_FACTIONLOG", {std::string("Cy"), std::string("late")});
    EXPECT_FALSE(GetClanLogRichText());
}

TEST_F(ClanHomeTest, ABurstOfEntriesResizesTheContentOnceHalfASecondAfterTheLast) {
    OpenLog();
    const auto text = GetClanLogRichText();
    ASSERT_TRUE(text);
    // Tall lines, so that five entries outgrow the scroll area.
    text->setMetrics(RichTextMetrics{[](std::string_view s, int) { return 10.0f * s.size(); },
                                     [](int) { return 150.0f; }});
    engine::ui::ScrollView* scroll = LogScroll();
    ASSERT_TRUE(scroll);
    EXPECT_EQ(scroll->innerContainerSize().height, CLANLOG_SCROLL_HEIGHT);

    for (int entry = 1; entry <= 5; ++entry) {
        if (entry > 1) Advance(0.1);
        OnFactionLog("member" + std::to_string(entry), "did something");
    }
    // Each entry restarted the wait: nothing is resized until 0.5 s after the fifth.
    Advance(0.45);
    EXPECT_EQ(scroll->innerContainerSize().height, CLANLOG_SCROLL_HEIGHT);
    Advance(0.1);
    const float height = RichTextGetRealHeight(text);
    EXPECT_GT(height, CLANLOG_SCROLL_HEIGHT);
    EXPECT_EQ(scroll->innerContainerSize().height, height);
    // The text hangs from the top of the content, which is scrolled to its top.
    EXPECT_EQ(text->position().y, height);
    EXPECT_EQ(scroll->innerPosition().y, CLANLOG_SCROLL_HEIGHT - height);
}

}  // namespace
