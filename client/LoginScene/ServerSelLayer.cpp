/*
 * Loads the server list, lets the player pick an entry and logs in to it. InitServerList fills
 * g_serverList and must run before InitLastSelServer, which turns the stored server number into
 * the one-based position g_lastSelServer. CreateServerSelLayer then builds the widgets from both.
 * A touch on the enter button starts s_handshake on the layer, and its hooks write the status line
 * and unlock the controls when the attempt fails. Handlers find their widgets by tag through
 * s_layer, the one shared screen.
 */
#include "client/LoginScene/ServerSelLayer.h"

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "bridge/Net.h"
#include "bridge/RichText.h"
#include "bridge/TarvoSdk.h"
#include "bridge/UpdateManager.h"
#include "client/VisibleRect.h"
#include "client/functions.h"
#include "client/loginstrings.h"
#include "client/main.h"
#include "client/popup/InfoBoxBig.h"
#include "client/strings.h"
#include "engine/FileUtils.h"
#include "engine/Layer.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/UserDefault.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Text.h"
#include "game/string_split.h"
#include "protocol/MessageIds.h"

namespace {

constexpr const char* kServerListFile = "server.list";
constexpr int kNoticeDepth = 100;
constexpr int kServerFontSize = 26;
constexpr int kSmallFontSize = 20;
constexpr int kNoticeFontSize = 24;
constexpr int kTooOldVersionCode = 999999;

constexpr engine::Color3B kWhite{255, 255, 255};
constexpr engine::Color3B kCurrentServerColor{252, 255, 0};
constexpr engine::Color3B kStatusLineColor{50, 50, 230};
constexpr engine::Color3B kStatusSmoothColor{106, 231, 22};  // status 1
constexpr engine::Color3B kStatusFullColor{255, 0, 0};       // status 2

// Layout, in units above the bottom of the visible area (panel and list centres).
constexpr float kEnterButtonY = 150.0f;
constexpr float kCurrentPanelY = 260.0f;
constexpr engine::Size kCurrentPanelSize{560.0f, 120.0f};
constexpr engine::Size kListPanelSize{560.0f, 540.0f};
constexpr engine::Size kListViewSize{520.0f, 500.0f};
constexpr engine::Size kServerItemSize{500.0f, 70.0f};
constexpr float kListBottomY = 210.0f;
constexpr float kListItemsMargin = 10.0f;
constexpr float kVersionRightMargin = 10.0f;
constexpr float kVersionTopDrop = 258.0f;
constexpr std::uint8_t kListBackdropOpacity = 180;

constexpr int kServerLabelTag = 1;  // the label inside a panel or a list item

// A strong reference: the screen stays alive after it leaves its scene, until
// InitServerSelLayerUnit lets it go.
std::shared_ptr<engine::Layer> s_layer;

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Accepts text only if all of it, apart from spaces and tabs at the ends, is one decimal number
// that fits an int. " 12 " gives 12; "", "12a" and "+5" give no value, and so does a number that
// overflows.
std::optional<int> ToNumber(std::string_view text) {
    text = Trim(text);
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Why a server line gives no entry: a bad status ends the list, any other fault (a missing or
// non-numeric index, address or port) only skips the line.
struct ServerLineFault {
    bool badStatus = false;
    // Logged for skipped lines only; a bad status gets the fixed failure text instead.
    std::string why;
};

// The fields are number, name, status, address and port, so "3,East,2,host,7000" gives server 3
// with status 2. The status is checked first because its fault outranks the others: "3,East" has
// too few fields, yet it counts as a bad status and ends the list.
std::variant<ServerEntry, ServerLineFault> ParseServerLine(const std::string& line) {
    const std::vector<std::string> fields = string_split(line, ",");
    const auto status = fields.size() >= 3 ? ToNumber(fields[2]) : std::nullopt;
    // The range matters later: ServerLabelText uses the status as an index into strZoneStatus
    // without checking it.
    if (!status || *status < 1 || *status > 5) return ServerLineFault{true, "bad status"};
    if (fields.size() < 5) return ServerLineFault{false, "fewer than five fields"};
    const auto index = ToNumber(fields[0]);
    const auto port = ToNumber(fields[4]);
    if (!index) return ServerLineFault{false, "no server number"};
    if (Trim(fields[3]).empty()) return ServerLineFault{false, "no address"};
    if (!port || *port <= 0 || *port > 65535) return ServerLineFault{false, "no port"};
    return ServerEntry{*index, fields[1], *status, std::string(Trim(fields[3])), *port};
}

// Null when there is no screen or no child with that tag, so callers have to test the result.
template <class T>
std::shared_ptr<T> Child(int tag) {
    return s_layer ? s_layer->getChildByTag<T>(tag) : nullptr;
}

void SetStatusLine(const std::string& text) {
    if (auto status = Child<engine::ui::Text>(SERVERSEL_TAG_STATUS)) status->setString(text);
}

// Locks or unlocks the two controls that could change the server or start a second attempt while
// one is under way.
void SetControlsTouchable(bool touchable) {
    if (auto panel = Child<engine::ui::Widget>(SERVERSEL_TAG_CURRENT)) {
        panel->setTouchEnabled(touchable);
    }
    if (auto enter = Child<engine::ui::Widget>(SERVERSEL_TAG_ENTER)) {
        enter->setTouchEnabled(touchable);
    }
}

// A big information box over the login scene with one white line of text.
void ShowNoticeBox(const std::string& text, bool isMarkup) {
    if (!loginScene) return;
    auto box = CreateInfoBoxBigLayer(strLoginNotice);
    if (!box) return;
    auto richText = GetInfoBoxBigRichText(box);
    // Markup text goes through FormatRichText; plain text, such as a message from the server, is
    // added as it is in white.
    if (isMarkup) {
        FormatRichText(richText, text, kWhite, kNoticeFontSize);
    } else {
        RichTextAddText(richText, 0, kWhite, 255, text, kNoticeFontSize);
        RichTextAddText(richText);
    }
    ReflushInfoBoxLayer(box);
    loginScene->addChild(box, kNoticeDepth);
}

// --- the login loop ---

void EnableControls() {
    SetControlsTouchable(true);
}

// Before the answer the server may send a notice (the login goes no further: the connection
// is closed) or the user ID.
bool ReadPacketBeforeAnswer(int msgID) {
    if (msgID == MSG_SC_SERVERMSG) {
        const std::string text = GetRecvString(128);
        ShowNoticeBox(text, false);
        NetClose();
        EnableControls();
        SetStatusLine("");
        // True makes the handshake stop its timer and go back to idle, so the player can press
        // enter again.
        return true;
    }
    // The user ID does not end the attempt: it is stored, and false keeps the handshake ticking
    // until the login answer comes in a later packet.
    if (msgID == MSG_SC_USERID) g_userID = GetRecvString(64);
    return false;
}

void ShowRefusal(const std::string& text) {
    SetStatusLine(text);
    EnableControls();
}

void ShowConnectFailed() {
    SetStatusLine(strLoginConnectFailed);
    EnableControls();
}

// Lives as long as the program, so the this held by its timer callback stays valid. The hooks are
// free functions that look their widgets up at the time of the call and do nothing to a widget
// that is gone.
LoginHandshake s_handshake{"ServerLoginLoop",
                           {.logName = "ServerLoginLoop",
                            .logEveryStatus = true,
                            .onOtherPacket = ReadPacketBeforeAnswer,
                            .onRefused = ShowRefusal,
                            .onConnectFailed = ShowConnectFailed,
                            .onLoggedIn = OnLoginSuccess}};

// --- the list ---

void ShowCurrentServer() {
    auto panel = Child<engine::ui::Panel>(SERVERSEL_TAG_CURRENT);
    if (!panel) return;
    const ServerEntry* server = SelectedServer();
    if (auto label = panel->getChildByTag<engine::ui::Text>(kServerLabelTag)) {
        label->setString(server ? ServerLabelText(*server) : std::string());
    }
}

// The visibility of the list is the only record of whether it is open. The current-server panel
// and the enter button follow it, so nothing is changed unless all three widgets are found.
void ToggleList() {
    auto list = Child<engine::ui::Widget>(SERVERSEL_TAG_LIST);
    auto panel = Child<engine::ui::Widget>(SERVERSEL_TAG_CURRENT);
    auto enter = Child<engine::ui::Widget>(SERVERSEL_TAG_ENTER);
    if (!list || !panel || !enter) return;
    const engine::Vec2 bottom = VisibleRect::bottom();
    if (list->isVisible()) {
        list->setVisible(false);
        panel->setPosition(bottom.x, bottom.y + kCurrentPanelY);
        enter->setVisible(true);
    } else {
        list->setVisible(true);
        // Puts the panel right on top of the open list: 210 + 540 + 120 / 2 = 810 for its centre,
        // so its lower edge is at 750, where the list ends.
        panel->setPosition(bottom.x, bottom.y + kListBottomY + kListPanelSize.height +
                                         kCurrentPanelSize.height / 2);
        enter->setVisible(false);
    }
}

void OnChooseServer(int position) {
    // Once the handshake has left idle, a touch on an item is ignored, so the label keeps naming
    // the server that the attempt is for.
    if (s_handshake.State() != LOGIN_IDLE) return;
    g_lastSelServer = position;
    ShowCurrentServer();
    // The list is open when an item is touched, so this closes it and brings the enter button
    // back.
    ToggleList();
}

// Only 1 and 2 have a colour of their own; statuses 3 to 5 are shown in white.
engine::Color3B StatusColor(int status) {
    if (status == 1) return kStatusSmoothColor;
    if (status == 2) return kStatusFullColor;
    return kWhite;
}

// Position counts from 1 and must lie within g_serverList; it is not checked here.
engine::ui::Panel::Ptr BuildServerItem(int position) {
    const ServerEntry& server = g_serverList[static_cast<std::size_t>(position - 1)];
    auto item = engine::ui::Panel::create(kServerItemSize);
    item->setBackGroundImage("login/serverBase.png");
    item->setTag(position);
    item->setTouchEnabled(true);
    // Captures the position by value, not the entry. It names the right server only while
    // g_serverList keeps the order it had when the item was built.
    item->addClickEventListener([position](engine::ui::Widget&) { OnChooseServer(position); });
    auto label = engine::ui::Text::create(ServerLabelText(server), kServerFontSize);
    label->setTextColor(StatusColor(server.status));
    label->setAnchorPoint({0.5f, 0.5f});
    label->setPosition(kServerItemSize.width / 2, kServerItemSize.height / 2);
    label->setTag(kServerLabelTag);
    item->addChild(label);
    return item;
}

engine::ui::Panel::Ptr BuildListPanel() {
    auto panel = engine::ui::Panel::create(kListPanelSize);
    panel->setBackGroundColor(engine::Color4B{0, 0, 0, kListBackdropOpacity});
    // Anchored at the middle of its lower edge, so kListBottomY is where the panel starts, not its
    // centre.
    panel->setAnchorPoint({0.5f, 0.0f});
    const engine::Vec2 bottom = VisibleRect::bottom();
    panel->setPosition(bottom.x, bottom.y + kListBottomY);
    auto frame = engine::ui::ImageView::create("login/serverFrame.png");
    frame->setContentSize(kListPanelSize);
    panel->addChild(frame);

    auto list = engine::ui::ListView::create(kListViewSize);
    list->setItemsMargin(kListItemsMargin);
    // Half of the space left over on each axis: (560 - 520) / 2 and (540 - 500) / 2 both give 20.
    list->setPosition((kListPanelSize.width - kListViewSize.width) / 2,
                      (kListPanelSize.height - kListViewSize.height) / 2);
    // Runs backwards so that the last server is added first: three servers go in as 3, 2, 1.
    for (int position = static_cast<int>(g_serverList.size()); position >= 1; --position) {
        list->pushBackCustomItem(BuildServerItem(position));
    }
    panel->addChild(list);
    panel->setTag(SERVERSEL_TAG_LIST);
    panel->setVisible(false);
    return panel;
}

engine::ui::Panel::Ptr BuildCurrentPanel() {
    auto panel = engine::ui::Panel::create(kCurrentPanelSize);
    panel->setBackGroundImage("login/serverFrame.png");
    panel->setAnchorPoint({0.5f, 0.5f});
    const engine::Vec2 bottom = VisibleRect::bottom();
    panel->setPosition(bottom.x, bottom.y + kCurrentPanelY);
    auto base = engine::ui::ImageView::create("login/curServerBase.png");
    base->setAnchorPoint({0.5f, 0.5f});
    base->setPosition(kCurrentPanelSize.width / 2, kCurrentPanelSize.height / 2);
    panel->addChild(base);
    // Starts empty; ShowCurrentServer fills it once the panel is a child of the layer.
    auto label = engine::ui::Text::create("", kServerFontSize);
    label->setTextColor(kCurrentServerColor);
    label->setAnchorPoint({0.5f, 0.5f});
    label->setPosition(kCurrentPanelSize.width / 2, kCurrentPanelSize.height / 2);
    label->setTag(kServerLabelTag);
    panel->addChild(label);
    panel->setTag(SERVERSEL_TAG_CURRENT);
    panel->setTouchEnabled(true);
    panel->addClickEventListener([](engine::ui::Widget&) { ToggleList(); });
    return panel;
}

void OnEnter() {
    const ServerEntry* server = SelectedServer();
    if (!server) {
        // Nothing to connect to: say so and stay.
        SetStatusLine(strNoServerAvailable);
        return;
    }
    // Stores the server's own number and not its position, so the choice still finds the same
    // server when the list file changes its order.
    SetStringForKey("LastSelServer", std::to_string(server->index));
    SetStatusLine(strLoginConnecting);
    // The controls stay locked until a refusal, a failed connection or a server notice unlocks
    // them; a successful login leaves them locked.
    SetControlsTouchable(false);
    // Only starts the timer. The server is looked up again through SelectedServer when the first
    // tick connects.
    s_handshake.Start(*s_layer);
}

// --- building ---

engine::ui::Text::Ptr MakeText(const std::string& text, int fontSize) {
    auto label = engine::ui::Text::create(text, fontSize);
    label->setTextColor(kWhite);
    return label;
}

std::shared_ptr<engine::Layer> BuildLayer() {
    auto layer = engine::Layer::create();
    layer->setName("ServerSelLayer");
    // Set before the children are added, because ShowCurrentServer below reaches the panel through
    // s_layer.
    s_layer = layer;
    const engine::Vec2 bottom = VisibleRect::bottom();

    layer->addChild(BuildListPanel());
    layer->addChild(BuildCurrentPanel());
    // Needs the current-server panel to be in the layer already; before that it would find nothing
    // and leave the label empty.
    ShowCurrentServer();

    auto enter = engine::ui::Button::create("login/enterGameBtn1.png", "login/enterGameBtn2.png");
    enter->setAnchorPoint({0.5f, 0.5f});
    enter->setPosition(bottom.x, bottom.y + kEnterButtonY);
    enter->setTag(SERVERSEL_TAG_ENTER);
    enter->addClickEventListener([](engine::ui::Widget&) { OnEnter(); });
    layer->addChild(enter);

    auto status = engine::ui::Text::create("", kSmallFontSize);
    status->setTextColor(kStatusLineColor);
    status->setAnchorPoint({0.5f, 0.5f});
    status->setPosition(VisibleRect::center());
    status->setTag(SERVERSEL_TAG_STATUS);
    layer->addChild(status);

    auto group = MakeText(strLoginOfficalQQ, kSmallFontSize);
    group->setAnchorPoint({0.5f, 0.0f});
    group->setPosition(bottom);
    layer->addChild(group);

    const std::string version =
        engine::UserDefault::instance().getStringForKey("current-version-code");
    // A stored code of 11 is shown as "1.0.11", and a missing one as "1.0.0".
    auto versionLine =
        MakeText("1.0." + (version.empty() ? std::string("0") : version), kSmallFontSize);
    versionLine->setAnchorPoint({1.0f, 0.5f});
    const engine::Vec2 rightTop = VisibleRect::rightTop();
    versionLine->setPosition(rightTop.x - kVersionRightMargin, rightTop.y - kVersionTopDrop);
    layer->addChild(versionLine);

    auto changeUser =
        engine::ui::Button::create("login/changeUserBtn1.png", "login/changeUserBtn2.png");
    changeUser->setName("changeUser");
    changeUser->setAnchorPoint({1.0f, 1.0f});
    changeUser->setPosition(rightTop);
    changeUser->addClickEventListener([](engine::ui::Widget&) { TarvoSwitchAccount(); });
    layer->addChild(changeUser);

    // A notice of two bytes or less counts as none.
    if (g_noticeDesc.size() > 2) ShowNoticeBox(g_noticeDesc, true);
    // An empty or non-numeric version code gives no value, which never equals the number, so no
    // box appears. Both boxes may be shown at once; this one is added last.
    if (ToNumber(version) == kTooOldVersionCode) ShowNoticeBox(strLoginUpdateVoid, false);
    return layer;
}

}  // namespace

// Both globals are cleared first, so an unreadable file leaves an empty list and no notice rather
// than those of an earlier call. Of the split text, the second piece is the notice and the servers
// start at the fourth; the first and third are not used.
void InitServerList() {
    g_serverList.clear();
    g_noticeDesc.clear();
    const auto text = engine::FileUtils::readWholeFile(
        std::filesystem::path(engine::FileUtils::instance().getWritablePath()) / kServerListFile);
    if (!text) {
        engine::Log("InitServerList failed");
        return;
    }
    const std::vector<std::string> lines = string_split(*text, "\r\n");
    if (lines.size() >= 2) g_noticeDesc = lines[1];
    for (std::size_t i = 3; i < lines.size(); ++i) {
        // Must come before parsing: a nearly empty line, such as one at the end of the file, would
        // count as a bad status and end the list.
        if (lines[i].size() <= 1) continue;
        auto parsed = ParseServerLine(lines[i]);
        if (auto* fault = std::get_if<ServerLineFault>(&parsed)) {
            if (fault->badStatus) {
                engine::Log("InitServerList failed");
                return;
            }
            engine::Log("InitServerList, line " + std::to_string(i + 1) +
                        " skipped: " + fault->why);
            continue;
        }
        g_serverList.push_back(std::move(std::get<ServerEntry>(parsed)));
    }
}

void InitLastSelServer() {
    // The default is the last server. For an empty list this is 0, which SelectedServer reports as
    // no server.
    g_lastSelServer = static_cast<int>(g_serverList.size());
    const auto stored = ToNumber(engine::UserDefault::instance().getStringForKey("LastSelServer"));
    if (!stored) return;
    // With servers numbered 5, 7 and 9, a stored 7 selects position 2, while a stored 8 matches
    // nothing and leaves position 3.
    for (std::size_t i = 0; i < g_serverList.size(); ++i) {
        if (g_serverList[i].index == *stored) {
            g_lastSelServer = static_cast<int>(i) + 1;
            return;
        }
    }
}

std::shared_ptr<engine::Layer> CreateServerSelLayer() {
    if (!g_mainInited) {
        MainInit();
        return nullptr;
    }
    if (s_layer) return s_layer;
    // Only a newly built screen resets the handshake. A state left over from an earlier login
    // would make OnChooseServer ignore every touch.
    s_handshake.Reset();
    return BuildLayer();
}

// The status must be a valid index of strZoneStatus, which ParseServerLine ensures for entries
// read from the file.
std::string ServerLabelText(const ServerEntry& server) {
    return std::to_string(server.index) + strZoneIndex + " " + server.name + "(" +
           strZoneStatus[server.status] + ")";
}

void OnBeKicked(const std::string& text) {
    if (s_layer && s_layer->isRunning()) SetStatusLine(text);
}

int GetServerLoginState() {
    return s_handshake.State();
}

bool IsServerLoginLoopRunning() {
    return s_handshake.IsRunning();
}

void InitServerSelLayerUnit() {
    // Stops the timer explicitly, because the layer may live on in its scene and would otherwise
    // keep ticking.
    s_handshake.Reset();
    s_layer.reset();
    // Makes the next CreateServerSelLayer call go through MainInit again.
    g_mainInited = false;
}
