#include "client/bot/AutoPlayer.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <memory>
#include <set>
#include <variant>

#include "bridge/RichText.h"
#include "client/GameScene/FlowTextView.h"
#include "client/GameScene/GameScene.h"
#include "client/GameScene/MainUILayer.h"
#include "client/LoginScene/CheckUpdateLayer.h"
#include "client/LoginScene/ServerSelLayer.h"
#include "client/main.h"
#include "client/maindef.h"
#include "client/popup/InfoBoxBig.h"
#include "engine/Director.h"
#include "engine/Layer.h"
#include "engine/Scene.h"
#include "engine/TouchDispatcher.h"
#include "engine/text/Label.h"
#include "engine/text/LabelAtlas.h"
#include "engine/ui/Text.h"

namespace bot {
namespace {

// A touch of its own, so that the bot's taps never mix with a mouse or a finger in a window.
constexpr int kBotTouchId = 77;
// Taps on a popup that stays open before the bot gives up on it.
constexpr int kCloseAttempts = 4;

engine::Director& director() {
    return engine::Director::instance();
}

// --- reading the screens ---

std::string TextOf(const engine::Node* node) {
    if (auto* text = dynamic_cast<const engine::ui::Text*>(node)) return text->string();
    if (auto* label = dynamic_cast<const engine::Label*>(node)) return label->string();
    if (auto* digits = dynamic_cast<const engine::LabelAtlas*>(node)) return digits->string();
    return {};
}

std::string TextOfChild(const engine::Node* parent, int tag) {
    return parent ? TextOf(parent->getChildByTag(tag).get()) : std::string();
}

// The first label anywhere under node, in drawing order.
std::string FirstText(const engine::Node& node) {
    for (const auto& child : node.children()) {
        if (std::string text = TextOf(child.get()); !text.empty()) return text;
        if (std::string text = FirstText(*child); !text.empty()) return text;
    }
    return {};
}

// The node named name at most a few levels under root (popups put their buttons on the root or
// on a panel).
engine::Node* FindNamed(const engine::Node& root, std::string_view name, int depth = 3) {
    for (const auto& child : root.children()) {
        if (child->name() == name) return child.get();
    }
    if (depth <= 1) return nullptr;
    for (const auto& child : root.children()) {
        if (engine::Node* found = FindNamed(*child, name, depth - 1)) return found;
    }
    return nullptr;
}

// The text of a big information box: its runs, lines joined by a space.
std::string InfoBoxText(const std::shared_ptr<engine::Node>& node) {
    auto box = std::dynamic_pointer_cast<engine::Layer>(node);
    auto richText = box ? GetInfoBoxBigRichText(box) : nullptr;
    if (!richText) return {};
    std::string text;
    for (const RichTextElement& element : richText->elements()) {
        if (const auto* run = std::get_if<RichTextRun>(&element)) {
            text += run->text;
        } else if (!text.empty() && text.back() != ' ') {
            text += ' ';
        }
    }
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// The front-most visible big information box on the scene.
std::shared_ptr<engine::Node> TopInfoBox(const engine::Node& scene) {
    std::shared_ptr<engine::Node> top;
    for (const auto& child : scene.children()) {
        if (child->name() == "InfoBoxBig" && child->isVisible()) top = child;
    }
    return top;
}

bool IsShown(const std::shared_ptr<engine::Node>& node) {
    return node && node->isRunning() && node->isVisibleInTree();
}

bool IsInGame() {
    return gameScene && director().runningScene() == gameScene.get();
}

std::shared_ptr<engine::Node> MainScreen() {
    return gameScene ? gameScene->getChildByTag(GAMELAYER_MAINUI) : nullptr;
}

bool ReconnectionShown() {
    if (!gameScene) return false;
    for (const auto& child : gameScene->children()) {
        if (child->name() == "ReConnecting" && child->isVisible()) return true;
    }
    return false;
}

// The popups over the game scene's screens, back to front (the reconnection popup is not one the
// bot can close).
std::vector<std::shared_ptr<engine::Node>> OpenPopups() {
    std::vector<std::shared_ptr<engine::Node>> popups;
    if (!gameScene) return popups;
    for (const auto& child : gameScene->children()) {
        if (child->localZOrder() == GAMESCENE_DEPTH_POPUP && child->isVisible() &&
            child->name() != "ReConnecting")
            popups.push_back(child);
    }
    return popups;
}

std::string NameOf(const engine::Node& node) {
    return node.name().empty() ? std::string("a popup") : node.name();
}

// "8", "0.5": the session's length as the player gave it.
std::string SecondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

// The digits at the front of a label such as "1级"; the whole text when it has none.
std::string LeadingNumber(const std::string& text) {
    std::size_t end = 0;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
        ++end;
    return end > 0 ? text.substr(0, end) : text;
}

// --- the tour of the game scene ---

enum class Place { BottomMenu, MainCenter, MainTopBar, MainRoot };

struct TourStop {
    Place place;
    int tag;
};

// The bottom menu from the idle battle screen back to the main screen, then every button of
// the main screen.
constexpr std::array<TourStop, 22> kTour{{
    {Place::BottomMenu, GAMELAYER_IDLEBATTLE},  {Place::BottomMenu, GAMELAYER_HERO},
    {Place::BottomMenu, GAMELAYER_PACKAGE},     {Place::BottomMenu, GAMELAYER_TASK},
    {Place::BottomMenu, GAMELAYER_ACHIEVEMENT}, {Place::BottomMenu, GAMELAYER_MAINUI},
    {Place::MainCenter, MAINUI_BTN_ARENA},      {Place::MainCenter, MAINUI_BTN_SHOP},
    {Place::MainCenter, MAINUI_BTN_ENCHANT},    {Place::MainCenter, MAINUI_BTN_BOSS},
    {Place::MainCenter, MAINUI_BTN_CLAN},       {Place::MainCenter, MAINUI_BTN_BATTLEFIELD},
    {Place::MainCenter, MAINUI_BTN_MAIL},       {Place::MainRoot, MAINUI_TAG_CHAT},
    {Place::MainRoot, MAINUI_TAG_PARTY},        {Place::MainTopBar, MAINUI_TOP_HEAD},
    {Place::MainTopBar, MAINUI_TOP_MONEYPLUS},  {Place::MainTopBar, MAINUI_TOP_DIAMONDPLUS},
    {Place::MainTopBar, MAINUI_TOP_PAY},        {Place::MainTopBar, MAINUI_TOP_SIGNIN},
    {Place::BottomMenu, GAMELAYER_MAINUI},  // a tap on the screen already shown
    {Place::MainTopBar, MAINUI_TOP_NAME},   // a label: a curious tap that should do nothing
}};

std::shared_ptr<engine::Node> FindStop(const TourStop& stop) {
    if (stop.place == Place::BottomMenu)
        return gameMenuLayer ? gameMenuLayer->getChildByTag(stop.tag) : nullptr;
    auto screen = MainScreen();
    if (!screen) return nullptr;
    if (stop.place == Place::MainRoot) return screen->getChildByTag(stop.tag);
    auto panel = screen->getChildByTag(stop.place == Place::MainCenter ? MAINUI_TAG_CENTER
                                                                       : MAINUI_TAG_TOPBAR);
    return panel ? panel->getChildByTag(stop.tag) : nullptr;
}

std::string DescribeStop(const TourStop& stop, const engine::Node& node) {
    if (stop.place == Place::BottomMenu) return "bottom menu button " + std::to_string(stop.tag);
    return "main screen button \"" + node.name() + "\"";
}

// What the player sees change after a tap.
struct Snapshot {
    int screen = 0;
    std::set<const engine::Node*> popups;
    std::size_t tips = 0;

    static Snapshot Take() {
        Snapshot shot;
        shot.screen = GetCurMainMutexLayerID();
        for (const auto& popup : OpenPopups())
            shot.popups.insert(popup.get());
        shot.tips = gameFlowText ? gameFlowText->liveItems().size() : 0;
        return shot;
    }
};

std::string NewestTip() {
    if (!gameFlowText || gameFlowText->liveItems().empty()) return {};
    return FirstText(*gameFlowText->liveItems().back());
}

std::string DescribeChange(const Snapshot& before, const Snapshot& after) {
    std::string change;
    auto add = [&change](const std::string& part) {
        change += (change.empty() ? "" : ", ") + part;
    };
    if (after.screen != before.screen) add("screen " + std::to_string(after.screen) + " shown");
    for (const auto& popup : OpenPopups()) {
        if (!before.popups.contains(popup.get())) add(NameOf(*popup) + " opened");
    }
    if (after.tips > before.tips) add("tip \"" + NewestTip() + "\"");
    return change.empty() ? std::string("nothing happened") : change;
}

}  // namespace

AutoPlayer::AutoPlayer(double sessionSeconds, Output output, double loginSeconds)
    : sessionSeconds_(sessionSeconds), output_(std::move(output)), loginSeconds_(loginSeconds) {
    if (!output_) {
        output_ = [](const std::string& line) {
            std::printf("%s\n", line.c_str());
            std::fflush(stdout);
        };
    }
}

int AutoPlayer::exitCode() const {
    return loggedIn_ && failure_.empty() && !linkLost_ && IsInGame() ? BOT_PLAYING : BOT_FAILED;
}

bool AutoPlayer::update() {
    if (phase_ == Phase::Over) return false;
    now_ = director().time();
    if (!start_) {
        start_ = now_;
        nextActionAt_ = now_;
        say("bot: a " + SecondsText(sessionSeconds_) + "-second session starts");
    }
    const bool timeUp = phase_ == Phase::Playing ? now_ - playingSince_ >= sessionSeconds_
                                                 : now_ - *start_ >= loginSeconds_;
    if (timeUp) {
        endSession();
        return false;
    }
    switch (phase_) {
        case Phase::CheckingUpdate:
            checkUpdate();
            break;
        case Phase::ChoosingServer:
            chooseServer();
            break;
        case Phase::LoggingIn:
            watchLogin();
            break;
        case Phase::EnteringGame:
            enterGame();
            break;
        case Phase::Playing:
            play();
            break;
        case Phase::Over:
            break;
    }
    return phase_ != Phase::Over;
}

// --- login ---

void AutoPlayer::checkUpdate() {
    if (!loginScene) return;
    if (auto screen = loginScene->getChildByName("ServerSelLayer")) {
        auto current = screen->getChildByTag(SERVERSEL_TAG_CURRENT);
        say("bot: server selection shown, current server " +
            (current ? FirstText(*current) : std::string("none")));
        phase_ = Phase::ChoosingServer;
        nextActionAt_ = now_ + LOGIN_STEP_SECONDS;
        return;
    }
    auto check = loginScene->getChildByName("CheckUpdateLayer");
    if (!check) return;
    const std::string text = TextOfChild(check.get(), 1);
    reportChange("bot: update check: ", checkText_, text);
    if (IsCheckUpdateRunning()) return;
    // The check stopped without reaching the server selection: a failed server list download
    // (the label says so) or a client too old to update (a notice box says so).
    auto box = TopInfoBox(*loginScene);
    fail("the update check stopped: " + (box ? InfoBoxText(box) : text));
}

void AutoPlayer::chooseServer() {
    if (!loginScene || !readyToAct(LOGIN_STEP_SECONDS)) return;
    if (closeNoticeBox(*loginScene)) return;
    auto screen = loginScene->getChildByName("ServerSelLayer");
    auto enter = screen ? screen->getChildByTag(SERVERSEL_TAG_ENTER) : nullptr;
    if (!IsShown(enter) || !enter->isTouchEnabled()) return;
    auto current = screen->getChildByTag(SERVERSEL_TAG_CURRENT);
    say("bot: tapping the enter button for server " +
        (current ? FirstText(*current) : std::string("none")));
    tap(*enter);
    // The button starts the login loop, or says in the status line why it cannot.
    if (!IsServerLoginLoopRunning() && TextOfChild(screen.get(), SERVERSEL_TAG_STATUS).empty())
        return fail("the enter button did not take the tap");
    phase_ = Phase::LoggingIn;
}

// A notice over the login screens is read and closed with its button, as a player does.
bool AutoPlayer::closeNoticeBox(engine::Node& scene) {
    auto box = TopInfoBox(scene);
    if (!box) {
        closeAttempts_ = 0;
        return false;
    }
    engine::Node* ok = FindNamed(*box, "ok");
    if (!ok || ++closeAttempts_ > kCloseAttempts) {
        fail("a notice box does not close: " + InfoBoxText(box));
        return true;
    }
    say("bot: closing the notice \"" + InfoBoxText(box) + "\"");
    tap(*ok);
    return true;
}

void AutoPlayer::watchLogin() {
    if (IsInGame()) {
        say("bot: login accepted, waiting for the account");
        phase_ = Phase::EnteringGame;
        return;
    }
    auto screen = loginScene ? loginScene->getChildByName("ServerSelLayer") : nullptr;
    const std::string status = TextOfChild(screen.get(), SERVERSEL_TAG_STATUS);
    reportChange("bot: login: ", statusText_, status);
    if (IsServerLoginLoopRunning() || GetServerLoginState() == SERVERLOGIN_DONE) return;
    // The attempt ended on the login scene: the status line tells why, or a notice box does
    // (a server message such as maintenance clears the status line).
    if (!status.empty()) return fail(status);
    auto box = loginScene ? TopInfoBox(*loginScene) : nullptr;
    fail(box ? InfoBoxText(box) : std::string("the login ended without an answer"));
}

void AutoPlayer::enterGame() {
    if (!IsInGame()) return;
    auto screen = MainScreen();
    if (!g_actorData.actorID || !IsShown(screen)) return;
    loggedIn_ = true;
    say("bot: " + playerSummary());
    phase_ = Phase::Playing;
    playingSince_ = now_;
    nextActionAt_ = now_ + PLAY_STEP_SECONDS;
}

std::string AutoPlayer::playerSummary() const {
    auto screen = MainScreen();
    auto topBar = screen ? screen->getChildByTag(MAINUI_TAG_TOPBAR) : nullptr;
    const std::string name = TextOfChild(topBar.get(), MAINUI_TOP_NAME);
    return "logged in as " + (name.empty() ? std::string("a player with no name yet") : name) +
           ", level " + LeadingNumber(TextOfChild(topBar.get(), MAINUI_TOP_LEVEL)) + ", gold " +
           TextOfChild(topBar.get(), MAINUI_TOP_MONEY);
}

// --- playing ---

void AutoPlayer::play() {
    if (ReconnectionShown() != linkLost_) {
        linkLost_ = !linkLost_;
        say(linkLost_ ? "bot: the link to the server was lost; the reconnection popup is shown"
                      : "bot: reconnected");
    }
    if (linkLost_ || !readyToAct(PLAY_STEP_SECONDS)) return;
    if (closePopup()) return;
    tapNextTourStop();
}

// The front-most popup is closed by its cancel, close or OK button, else by a touch on its
// backdrop away from the box; one that stays open after a few taps is left alone.
bool AutoPlayer::closePopup() {
    const auto popups = OpenPopups();
    if (popups.empty()) {
        closeAttempts_ = 0;
        return false;
    }
    if (closeAttempts_ >= kCloseAttempts) {
        if (closeAttempts_++ == kCloseAttempts)
            say("bot: " + NameOf(*popups.back()) + " does not close; leaving it open");
        return true;
    }
    ++closeAttempts_;
    engine::Node& popup = *popups.back();
    for (const char* name : {"cancel", "close", "ok"}) {
        if (engine::Node* button = FindNamed(popup, name); button && button->isVisibleInTree()) {
            say("bot: closing " + NameOf(popup) + " with its " + name + " button");
            tap(*button);
            return true;
        }
    }
    say("bot: closing " + NameOf(popup) + " with a touch beside it");
    auto& touches = director().touchDispatcher();
    const engine::Vec2 corner = director().visibleOrigin() + engine::Vec2{8.0f, 8.0f};
    touches.touchBegan(kBotTouchId, corner);
    touches.touchEnded(kBotTouchId, corner);
    ++taps_;
    return true;
}

void AutoPlayer::tapNextTourStop() {
    // Stops whose widget does not exist (the event button before an event notice) are passed.
    for (std::size_t tried = 0; tried < kTour.size(); ++tried) {
        const TourStop& stop = kTour[tourStop_];
        if (stop.place != Place::BottomMenu && GetCurMainMutexLayerID() != GAMELAYER_MAINUI) {
            // The main screen's buttons are on the main screen: go back to it first.
            auto home = FindStop({Place::BottomMenu, GAMELAYER_MAINUI});
            if (!IsShown(home)) return;
            const Snapshot before = Snapshot::Take();
            tap(*home);
            say("bot: back to the main screen: " + DescribeChange(before, Snapshot::Take()));
            return;
        }
        tourStop_ = (tourStop_ + 1) % kTour.size();
        auto node = FindStop(stop);
        if (!IsShown(node)) continue;
        const Snapshot before = Snapshot::Take();
        tap(*node);
        say("bot: tapped " + DescribeStop(stop, *node) + ": " +
            DescribeChange(before, Snapshot::Take()));
        return;
    }
}

// --- the end ---

void AutoPlayer::endSession() {
    if (phase_ == Phase::Playing) {
        const std::string seconds = SecondsText(sessionSeconds_);
        if (linkLost_) {
            fail("the link to the server was lost");
            return;
        }
        say("bot: session over after " + seconds + " s and " + std::to_string(taps_) +
            " taps, still " + playerSummary());
        phase_ = Phase::Over;
        return;
    }
    std::string where;
    switch (phase_) {
        case Phase::CheckingUpdate:
            where = "the update check shows \"" + checkText_.value_or("") + "\"";
            break;
        case Phase::ChoosingServer:
            where = "the server selection screen was never ready";
            break;
        case Phase::LoggingIn:
            where = "the login still runs: \"" + statusText_.value_or("") + "\"";
            break;
        default:
            where = "the game scene has no account yet";
            break;
    }
    fail("no login within " + SecondsText(loginSeconds_) + " s: " + where);
}

// --- helpers ---

void AutoPlayer::reportChange(const std::string& what, std::optional<std::string>& last,
                              const std::string& now) {
    if (last == now) return;
    last = now;
    if (!now.empty()) say(what + now);
}

void AutoPlayer::say(const std::string& line) {
    output_(line);
}

void AutoPlayer::fail(const std::string& reason) {
    failure_ = reason;
    say(loggedIn_ ? "bot: stopped: " + reason : "bot: could not log in: " + reason);
    phase_ = Phase::Over;
}

// A tap at the centre of the node: pressed and released there, through the dispatcher.
void AutoPlayer::tap(engine::Node& node) {
    const engine::Size size = node.contentSize();
    const engine::Vec2 at = node.convertToWorldSpace({size.width / 2, size.height / 2});
    auto& touches = director().touchDispatcher();
    touches.touchBegan(kBotTouchId, at);
    touches.touchEnded(kBotTouchId, at);
    ++taps_;
}

bool AutoPlayer::readyToAct(double pause) {
    if (now_ < nextActionAt_) return false;
    nextActionAt_ = now_ + pause;
    return true;
}

}  // namespace bot
