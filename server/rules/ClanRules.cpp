// Clans: founding, the list of clans with room, join requests and the leader's answers, the
// clan's details and log, kicking, leaving, disbanding, the settings, the daily welfare and
// prize sharing. Every check is made against the database inside the request's transaction
// (the writer runs one request at a time, so two requests never both pass a check that only
// one may pass), and a refusal changes nothing. Whoever's membership changes is told through
// MSG_SC_MYFACTIONID on whichever session plays them, and once the clan's members or funds or
// settings change, every member online is sent the clan's details again, so that a clan home
// or clan battle screen already open shows the clan as it now is.
//
// Prizes go to the member by mail, not into the account directly: a member who is online may
// have a request of their own under way whose copy of the account would overwrite the prize,
// whereas a mail is taken by the member's own session, in turn with its other requests.

#include <utf8proc.h>

#include <array>
#include <ctime>
#include <memory>

#include "game/Clan.h"
#include "protocol/MessageIds.h"
#include "server/ClanStore.h"
#include "server/MailStore.h"
#include "server/Names.h"
#include "server/OnlineClans.h"
#include "server/rules/Rules.h"
#include "server/rules/ServiceRequests.h"

namespace server {
namespace {

// The check in onCreate refuses only when the account holds less than this, so a player with
// exactly 300 can found a clan and is left with 0.
constexpr int kFoundingDiamonds = 300;
// Both name limits must hold. Ten characters of three bytes take 30 bytes and fit in 31, while
// with four-byte characters the byte limit bites first: seven take 28 bytes, eight would take 32.
constexpr std::size_t kMaxClanNameChars = 10;
constexpr std::size_t kMaxClanNameBytes = 31;
// The settings popup's field holds 20 characters; the wire field 63 bytes.
constexpr std::size_t kMaxDescChars = 20;
// Twenty characters of three bytes take 60 bytes and fit. Sixteen characters of four bytes take 64
// and are refused, although they are fewer than twenty.
constexpr std::size_t kMaxDescBytes = 63;
constexpr int kLogEntriesSent = 50;
constexpr std::int64_t kSecondsPerDay = 86400;

// The text names level 50 in words, while the checks compare with game::kClanOpenLevel, so the two
// have to be changed together.
const std::string kLevelTooLow = "等级达到50级才能加入公会";
const std::string kNoClan = "你还没有加入公会";
const std::string kAlreadyInClan = "你已经加入了公会";
const std::string kNotLeader = "只有会长才能这样做";
const std::string kNameEmpty = "公会名字不能为空";
const std::string kNameTooLong = "公会名字太长了";
const std::string kNameBad = "公会名字含有不能使用的字符";
const std::string kNameTaken = "这个公会名字已经有人使用了";
const std::string kBadEmblem = "没有这个公会徽章";
const std::string kNoDiamond = "钻石不足";
const std::string kFounded = "公会创建成功";
const std::string kNoSuchClan = "这个公会不存在";
const std::string kClanFull = "公会人数已满";
const std::string kAlreadyAsked = "已经申请过这个公会了，请等待会长同意";
const std::string kRequestsFull = "这个公会的申请人数已满";
const std::string kAsked = "申请已发送，请等待会长同意";
const std::string kNoSuchRequest = "没有这个申请";
const std::string kApplicantInClan = "对方已经加入了其他公会";
const std::string kNotMember = "对方不是本公会成员";
const std::string kKickSelf = "不能把自己请出公会";
const std::string kLeaderCannotLeave = "会长不能退出公会，只能解散公会";
const std::string kLeft = "你已退出公会";
const std::string kDisbanded = "公会已解散";
const std::string kDescTooLong = "公会公告太长了";
const std::string kDescBad = "公会公告含有不能使用的字符";
const std::string kInfoSet = "公会信息已修改";
const std::string kWelfareTaken = "今天已经领取过公会福利了";
const std::string kPrizeNegative = "分配数量不能是负数";
const std::string kPrizeNothing = "请输入要分配的数量";
const std::string kPrizeOverFunds = "公会资金不足";
const std::string kPrizeSent = "奖励已通过邮件发出";

// The daily welfare by the clan's size: what the member gets and what the clan's funds gain.
struct Welfare {
    // The largest member count the row applies to, itself included.
    int upToMembers;
    int money;
    int diamond;
    // The funds' gain comes on top of what the member gets; nothing is taken from the member for
    // it.
    int fundsMoney;
    int fundsDiamond;
};
// The rows must stay in ascending order of upToMembers, because WelfareFor takes the first one
// that fits.
constexpr std::array<Welfare, 4> kWelfare{{
    {5, 2000, 5, 1000, 2},
    {10, 3000, 10, 2000, 4},
    {15, 4000, 15, 3000, 6},
    {kClanMemberLimit, 5000, 20, 4000, 8},
}};

// Scans from the smallest size upwards: 5 members get the first row, 6 fail its test and get the
// second. The reference points into the constant table, so it stays valid for as long as the
// caller wants it.
const Welfare& WelfareFor(int members) {
    for (const Welfare& row : kWelfare)
        if (members <= row.upToMembers) return row;
    // Reached only by a count above the last row's bound, which then earns the same as a full
    // clan.
    return kWelfare.back();
}

// Stands below the three texts it is built from, since objects in one source file are initialised
// in the order of their definition.
const NameRefusalTexts kNameRefusals{kNameEmpty, kNameTooLong, kNameBad};

// A description may be empty; otherwise valid UTF-8 without control characters, as long as the
// settings popup lets it be.
std::optional<std::string> DescRefusal(std::string_view text) {
    // The byte limit comes first, which also keeps the decoding loop below to at most 63 bytes.
    if (text.size() > kMaxDescBytes) return kDescTooLong;
    auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    const auto size = static_cast<utf8proc_ssize_t>(text.size());
    std::size_t chars = 0;
    // Counts code points, not bytes: each round decodes one, and the position moves on by however
    // many bytes it took. An empty text skips the loop and is accepted.
    for (utf8proc_ssize_t at = 0; at < size; ++chars) {
        utf8proc_int32_t point = 0;
        const utf8proc_ssize_t used = utf8proc_iterate(bytes + at, size - at, &point);
        // utf8proc_iterate returns a negative code for malformed UTF-8, and stopping at anything
        // not above zero also guarantees that the loop advances. The control category includes tab
        // and line breaks, so a description is always a single line.
        if (used <= 0 || utf8proc_category(point) == UTF8PROC_CATEGORY_CC) return kDescBad;
        at += used;
    }
    // Letters and combining marks count separately, so an accented letter sent as two code points
    // uses up two of the twenty.
    if (chars > kMaxDescChars) return kDescTooLong;
    return std::nullopt;
}

// How a player stands in the log (players may not have chosen a name yet).
std::string Shown(const ClanPerson& person) {
    // The account number keeps unnamed players apart in the log: account 1234 without a name
    // appears as 玩家1234.
    return person.name.empty() ? "玩家" + std::to_string(person.actorID) : person.name;
}

// Formats the time in UTC as month, day, hour and minute, without the year: 90000 seconds give
// "01-02 01:00". The text takes 11 characters, well within the buffer.
std::string LogTime(std::int64_t now) {
    const auto seconds = static_cast<std::time_t>(now);
    std::tm parts{};
    // gmtime_r fills the caller's own struct, whereas gmtime would return storage shared by the
    // whole process.
    gmtime_r(&seconds, &parts);
    char text[32] = {};
    std::strftime(text, sizeof text, "%m-%d %H:%M", &parts);
    return text;
}

// The result points into the given vector, so the caller must keep that vector alive and unchanged
// while using it. An account that is not in the list gives nullptr, which the callers turn into a
// refusal.
const ClanPerson* FindPerson(const std::vector<ClanPerson>& people, std::int64_t actorID) {
    for (const ClanPerson& person : people)
        if (person.actorID == actorID) return &person;
    return nullptr;
}

// The values are matched to ClanPerson's fields by position, so this line has to follow the order
// in which that struct declares them.
ClanPerson PersonOf(const Actor& actor) {
    return {actor.actorID, actor.name, actor.headID, actor.level};
}

// What MSG_SC_MYFACTIONID tells.
struct ClanTag {
    // Zero means no clan. A default-made tag is therefore what a player who left, was kicked or
    // lost the clan to disbanding is sent.
    std::int64_t clanID = 0;
    std::string name;
    // True while today's welfare is still to be taken.
    bool welfare = false;
};

// What MSG_SC_MYFACTIONINFO shows.
struct ClanView {
    Clan clan;
    std::vector<ClanPerson> members;
    // Runs parallel to members: kills[i] belongs to members[i], so neither may be sorted or
    // filtered alone.
    std::vector<int> kills;
};

// A clan's join requests as its leader is shown them.
struct RequestList {
    // Kept beside the list so that showRequests can find the leader's session without going back
    // to the database.
    std::int64_t leaderID = 0;
    std::vector<ClanPerson> applicants;
};

// What a request's work found: a refusal (and then it changed nothing), or what to answer.
template <class Result>
struct Found {
    // When this is set, run() sends it as the whole reply and never looks at the result.
    std::optional<std::string> refusal;
    Result result;
};

// Each request follows one pattern: the handler copies what it needs from the session, a work
// function reads and changes the stores on the database writer, and an answer function then sends
// messages and updates the session. The functions capture a plain pointer to the service, which is
// why Register hands shared ownership to everything that can call it.
class ClanService : public std::enable_shared_from_this<ClanService> {
public:
    // Both stores are opened on the server's own database, so clan changes, mails and account
    // saves made by one piece of work belong together. An empty kills function is allowed; viewOf
    // then reports 0 for every member.
    ClanService(GameServer& server, ClanBattleKills kills)
        : server_(server),
          ctx_(server.context()),
          kills_(std::move(kills)),
          clans_(server.context().store.database()),
          mail_(server.context().store.database()),
          online_(std::make_shared<OnlineClans>()) {}

    static std::shared_ptr<const OnlineClans> Register(GameServer& server, ClanBattleKills kills);

private:
    template <class Result>
    void run(Session& session,
             std::function<std::optional<std::string>(PlayerStore&, Result&)> work,
             std::function<void(Session&, Result&)> answer);

    // Whole days by integer division: 172799 seconds give day 1 and 172800 give day 2, so the
    // welfare day turns at midnight on the same UTC clock that the log shows.
    std::int64_t today() const { return ctx_.clock.nowSeconds() / kSecondsPerDay; }
    // Reads the clock once, so that the printed time and the stored one cannot differ. It writes
    // to the clan store and therefore belongs inside a request's work, not its answer.
    void log(std::int64_t clanID, const std::string& what) {
        const std::int64_t now = ctx_.clock.nowSeconds();
        clans_.addLog(clanID, {LogTime(now), what}, now);
    }
    ClanTag tagOf(std::int64_t actorID);
    ClanView viewOf(PlayerStore& store, const Clan& clan);
    // The sender's clan (and, for a leader's request, that they lead it), or the refusal.
    std::optional<std::string> senderClan(std::int64_t actorID, bool leaderOnly, Clan& clan);
    // run() for a request of a clan's member (or its leader): the work gets the sender's clan.
    template <class Result>
    void inClan(Session& session, bool leaderOnly,
                std::function<std::optional<std::string>(PlayerStore&, Clan&, Result&)> work,
                std::function<void(Session&, Result&)> answer);
    void tell(Session& session, const ClanTag& tag);
    // Tells the player wherever they play now (nothing when they are offline).
    void tellOnline(std::int64_t actorID, const ClanTag& tag);
    // The clan's details to the player whose request changed them (when given), then to every
    // other member online.
    void showClan(const ClanView& view, Session* asker = nullptr);
    // Drops every request of the account, now in a clan, and returns the request lists of the
    // other clans it had asked (all but `answered`, whose leader gets the answer's own list).
    std::vector<RequestList> dropRequestsOf(std::int64_t actorID, std::int64_t answered = 0);
    // Each list to its leader when online, so that a leader looking at the requests sees the
    // change without asking again.
    void showRequests(const std::vector<RequestList>& lists);

    // Reads the clan membership with the login (on the database writer) for its part.
    LoginSender loadAtLogin(std::int64_t actorID);
    // A new game day makes the welfare available again: a member who has not taken it is told.
    void onDayStart(Session& session);
    void onList(Session& session);
    void onCreate(Session& session, const protocol::Message& request);
    void onJoin(Session& session, const protocol::Message& request);
    void onInfo(Session& session);
    void onRequests(Session& session);
    void onAnswer(Session& session, const protocol::Message& request);
    void onKick(Session& session, const protocol::Message& request);
    void onLeave(Session& session);
    void onDisband(Session& session);
    void onSetInfo(Session& session, const protocol::Message& request);
    void onWelfare(Session& session);
    void onPrize(Session& session, const protocol::Message& request);
    void onLog(Session& session);

    GameServer& server_;
    ServerContext& ctx_;
    ClanBattleKills kills_;
    ClanStore clans_;  // used on the database writer's thread only
    MailStore mail_;   // the same
    // Register gives this same object to the caller as read-only. It is updated by tell and, when
    // a session closes, by the callback set in Register.
    std::shared_ptr<OnlineClans> online_;
};

// The work runs on the database writer and the answer later with the session, so the work must not
// touch the session and the answer must not touch the stores. What the answer needs has to travel
// in Result.
template <class Result>
void ClanService::run(Session& session,
                      std::function<std::optional<std::string>(PlayerStore&, Result&)> work,
                      std::function<void(Session&, Result&)> answer) {
    // Held by both functions through a shared pointer, because run() returns before either of them
    // needs to have run.
    auto found = std::make_shared<Found<Result>>();
    server_.store(
        session,
        [work = std::move(work), found](PlayerStore& store) {
            // A refusal is only noted here and does not look like a failure to the store, so
            // nothing undoes writes made before it. Each work therefore has to finish its checks
            // before its first change.
            found->refusal = work(store, found->result);
        },
        [answer = std::move(answer), found](Session& s, const DbOutcome& outcome) {
            // A failed store comes first: the work may have filled the result before the failure,
            // and showing it would announce changes that were not kept.
            if (!outcome.ok) return SendBusy(s);
            if (found->refusal) return SendFloat(s, *found->refusal);
            answer(s, found->result);
        });
}

template <class Result>
void ClanService::inClan(
    Session& session, bool leaderOnly,
    std::function<std::optional<std::string>(PlayerStore&, Clan&, Result&)> work,
    std::function<void(Session&, Result&)> answer) {
    // Read now and captured by value, since the work runs apart from the session.
    const std::int64_t self = session.player->actor.actorID;
    run<Result>(
        session,
        [this, self, leaderOnly, work = std::move(work)](
            PlayerStore& store, Result& result) -> std::optional<std::string> {
            // A copy for this one request. Works may alter it so that the view they build is
            // current, but that saves nothing by itself; the store has to be told separately.
            Clan clan;
            // Membership and leadership are looked up in the same work that acts on them, so a
            // kick or a disbanding handled just before is already taken into account.
            if (auto refusal = senderClan(self, leaderOnly, clan)) return refusal;
            return work(store, clan, result);
        },
        std::move(answer));
}

// Reads the stored state, so it has to be called after the membership or welfare day was changed,
// and only on the database writer.
ClanTag ClanService::tagOf(std::int64_t actorID) {
    const std::optional<Membership> membership = clans_.membershipOf(actorID);
    if (!membership) return {};
    const std::optional<Clan> clan = clans_.clan(membership->clanID);
    // A membership whose clan is not found is treated as no membership, as senderClan does too.
    if (!clan) return {};
    // Compares day numbers: last taken on day 20000, the welfare is open on day 20001 and closed
    // for the rest of day 20000.
    return {clan->clanID, clan->name, membership->welfareDay < today()};
}

// Takes the clan's own fields as the caller passes them but reads the members afresh. Callers must
// therefore update their Clan copy and finish any membership change before calling it.
ClanView ClanService::viewOf(PlayerStore& store, const Clan& clan) {
    ClanView view{clan, clans_.members(clan.clanID), {}};
    for (const ClanPerson& member : view.members)
        view.kills.push_back(kills_ ? kills_(store, member.actorID) : 0);
    return view;
}

// Fills the clan only on success; with a refusal the caller's object is left as it was.
std::optional<std::string> ClanService::senderClan(std::int64_t actorID, bool leaderOnly,
                                                   Clan& clan) {
    const std::optional<Membership> membership = clans_.membershipOf(actorID);
    std::optional<Clan> found = membership ? clans_.clan(membership->clanID) : std::nullopt;
    if (!found) return kNoClan;
    // Leadership is judged by the clan's record, not by anything the client sends.
    if (leaderOnly && found->leaderID != actorID) return kNotLeader;
    clan = std::move(*found);
    return std::nullopt;
}

// The one place that both tells the client its clan and records it for the session. Sending the
// message elsewhere would let online_ drift from what the player was told, and onDayStart relies
// on it.
void ClanService::tell(Session& session, const ClanTag& tag) {
    session.send(ClanIDMessage(tag.clanID, tag.name, tag.welfare));
    online_->set(session, tag.clanID);
}

void ClanService::tellOnline(std::int64_t actorID, const ClanTag& tag) {
    // Does not ask isActive, unlike showClan, so the clan recorded for the session is brought up
    // to date in either case.
    if (std::shared_ptr<Session> online = server_.sessionOf(actorID)) tell(*online, tag);
}

void ClanService::showClan(const ClanView& view, Session* asker) {
    // Built once and sent to everybody, since the details are the same for each member.
    const MessageBuilder details = ClanInfoMessage(view.clan, view.members, view.kills);
    if (asker) asker->send(details);
    for (const ClanPerson& member : view.members) {
        const std::shared_ptr<Session> online = server_.sessionOf(member.actorID);
        // The asker was already served above and is skipped by comparing sessions. Without an
        // asker the pointer is null and matches no session, so every active member gets the
        // details.
        if (online && online.get() != asker && online->isActive()) online->send(details);
    }
}

std::vector<RequestList> ClanService::dropRequestsOf(std::int64_t actorID, std::int64_t answered) {
    std::vector<RequestList> lists;
    // The requests are removed before any list is read, so the lists returned no longer contain
    // the account.
    for (const std::int64_t clanID : clans_.removeRequestsOf(actorID)) {
        const std::optional<Clan> clan = clans_.clan(clanID);
        // The answered clan's request is dropped like the others; only its list is left out here.
        if (clanID != answered && clan)
            lists.push_back({clan->leaderID, clans_.applicants(clanID)});
    }
    return lists;
}

void ClanService::showRequests(const std::vector<RequestList>& lists) {
    for (const RequestList& list : lists) {
        const std::shared_ptr<Session> leader = server_.sessionOf(list.leaderID);
        if (leader && leader->isActive()) leader->send(ClanRequestsMessage(list.applicants));
    }
}

// The tag is read while this function runs on the writer, and the returned sender merely carries
// it to the session. The sender holds the service through shared_from_this, so it can run after
// this call is over.
LoginSender ClanService::loadAtLogin(std::int64_t actorID) {
    return [self = shared_from_this(), tag = tagOf(actorID)](Session& s, const Player&) {
        self->tell(s, tag);
    };
}

void ClanService::onDayStart(Session& session) {
    // Sessions recorded without a clan cost no database read when the day turns.
    if (online_->clanOf(session) == 0) return;
    const std::int64_t self = session.player->actor.actorID;
    auto tag = std::make_shared<ClanTag>();
    server_.store(
        session, [this, self, tag](PlayerStore&) { *tag = tagOf(self); },
        [this, tag](Session& s, const DbOutcome& outcome) {
            // Only logged, because the player asked for nothing and would not understand a message
            // about it.
            if (!outcome.ok) return s.log("clan welfare of the new day not read: " + outcome.error);
            // Checks what the writer found: someone who has left the clan since has an empty tag,
            // whose welfare is false, and is not told anything.
            if (tag->welfare) tell(s, *tag);
        },
        DbPatience::Retry);
}

void ClanService::onList(Session& session) {
    run<std::vector<ClanListing>>(
        session,
        [this](PlayerStore&, std::vector<ClanListing>& list) -> std::optional<std::string> {
            // The store is asked for at most kClanListSize clans, and a player without a clan may
            // ask too, as this goes through run() and not inClan().
            list = clans_.withRoom(kClanListSize);
            return std::nullopt;
        },
        [](Session& s, std::vector<ClanListing>& list) { s.send(ClanListMessage(list)); });
}

// What depends only on the request and the player's own account is checked here at once. What
// other requests can change, the founder's membership and the name, is checked on the writer.
void ClanService::onCreate(Session& session, const protocol::Message& request) {
    const Player& player = *session.player;
    if (player.actor.level < game::kClanOpenLevel) return SendFloat(session, kLevelTooLow);
    const NameCheck check = CheckName(TextField(request, 0), kMaxClanNameChars, kMaxClanNameBytes);
    if (auto refusal = NameRefusal(check, kNameRefusals)) return SendFloat(session, *refusal);
    const auto icon = IntField(request, 1);
    if (!game::IsClanEmblem(ctx_.data.skills, static_cast<int>(icon)))
        return SendFloat(session, kBadEmblem);
    if (player.actor.diamond < kFoundingDiamonds) return SendFloat(session, kNoDiamond);

    // The price is taken from a copy. The session's own account keeps its diamonds until the store
    // has succeeded, so a refusal or a failure costs the player nothing.
    Player next = player;
    next.actor.diamond -= kFoundingDiamonds;
    // The founding's diamonds are the new clan's first funds.
    Clan clan{0, check.name, static_cast<int>(icon), next.actor.actorID, "", kFoundingDiamonds, 0};
    struct Founded {
        ClanTag tag;
        std::vector<RequestList> asked;  // the clans the founder had asked to join
    };
    run<Founded>(
        session,
        [this, next, clan](PlayerStore& store,
                           Founded& founded) mutable -> std::optional<std::string> {
            const std::int64_t self = next.actor.actorID;
            if (clans_.membershipOf(self)) return kAlreadyInClan;
            if (clans_.nameTaken(clan.name)) return kNameTaken;
            store.saveActor(next.actor);
            // The clan has no ID until the store returns one, and the log line after it needs that
            // ID. Setting it changes a captured value, hence the mutable function.
            clan.clanID = clans_.found(clan, ctx_.clock.nowSeconds());
            // A founder may still be waiting on other clans; those requests go now, and their
            // leaders are shown shorter lists once the founding is stored.
            founded.asked = dropRequestsOf(self);
            log(clan.clanID, Shown(PersonOf(next.actor)) + " 创建了公会");
            founded.tag = tagOf(self);
            return std::nullopt;
        },
        [this, next](Session& s, Founded& founded) {
            // Only the diamonds are copied back, so the session's other account fields are not
            // overwritten by the copy taken when the request arrived.
            s.player->actor.diamond = next.actor.diamond;
            s.send(ActorDiamondMessage(next.actor.diamond));
            tell(s, founded.tag);
            SendFloat(s, kFounded);
            showRequests(founded.asked);
        });
}

// Joining only files a request; membership begins when the leader accepts in onAnswer, which
// checks for room and for another clan again because both can change while the request waits.
void ClanService::onJoin(Session& session, const protocol::Message& request) {
    if (session.player->actor.level < game::kClanOpenLevel) return SendFloat(session, kLevelTooLow);
    const std::int64_t self = session.player->actor.actorID;
    const std::int64_t clanID = IntField(request, 0);
    run<RequestList>(
        session,
        [this, self, clanID](PlayerStore&, RequestList& asked) -> std::optional<std::string> {
            if (clans_.membershipOf(self)) return kAlreadyInClan;
            const std::optional<Clan> clan = clans_.clan(clanID);
            if (!clan) return kNoSuchClan;
            if (clans_.memberCount(clanID) >= kClanMemberLimit) return kClanFull;
            // Asking the same clan twice is refused before the request limit is looked at, so
            // someone already waiting is told that and not that the list is full.
            if (clans_.hasRequest(clanID, self)) return kAlreadyAsked;
            if (clans_.requestCount(clanID) >= kClanRequestLimit) return kRequestsFull;
            clans_.addRequest(clanID, self, ctx_.clock.nowSeconds());
            // Read after the request was added, so the leader's refreshed list includes the new
            // applicant.
            asked = {clan->leaderID, clans_.applicants(clanID)};
            return std::nullopt;
        },
        [this](Session& s, RequestList& asked) {
            SendFloat(s, kAsked);
            showRequests({asked});
        });
}

void ClanService::onInfo(Session& session) {
    inClan<ClanView>(
        session, false,
        [this](PlayerStore& store, Clan& clan, ClanView& view) -> std::optional<std::string> {
            view = viewOf(store, clan);
            return std::nullopt;
        },
        [](Session& s, ClanView& view) {
            s.send(ClanInfoMessage(view.clan, view.members, view.kills));
        });
}

void ClanService::onRequests(Session& session) {
    inClan<std::vector<ClanPerson>>(
        session, true,
        [this](PlayerStore&, Clan& clan,
               std::vector<ClanPerson>& applicants) -> std::optional<std::string> {
            applicants = clans_.applicants(clan.clanID);
            return std::nullopt;
        },
        [](Session& s, std::vector<ClanPerson>& applicants) {
            s.send(ClanRequestsMessage(applicants));
        });
}

void ClanService::onAnswer(Session& session, const protocol::Message& request) {
    const std::int64_t applicantID = IntField(request, 0);
    // Only the value 1 accepts; any other number declines the request.
    const bool accept = IntField(request, 1) == 1;
    struct Answered {
        std::vector<ClanPerson> applicants;
        std::optional<ClanView> view;  // after an acceptance
        ClanTag applicantTag;
        std::vector<RequestList> othersAsked;  // the other clans the new member had asked
    };
    inClan<Answered>(
        session, true,
        [this, applicantID, accept](PlayerStore& store, Clan& clan,
                                    Answered& answered) -> std::optional<std::string> {
            const std::vector<ClanPerson> waiting = clans_.applicants(clan.clanID);
            // The ID comes from the client, so it counts only if that account is waiting for this
            // very clan. A leader cannot add somebody who never asked.
            const ClanPerson* applicant = FindPerson(waiting, applicantID);
            if (!applicant) return kNoSuchRequest;
            if (!accept) {
                // Declining needs neither room nor a check of the applicant's clan, writes no log
                // entry and sends the applicant nothing.
                clans_.removeRequest(clan.clanID, applicantID);
            } else {
                // Both refusals come before any change, so the request stays on the list and the
                // leader can accept it later or decline it.
                if (clans_.memberCount(clan.clanID) >= kClanMemberLimit) return kClanFull;
                if (clans_.membershipOf(applicantID)) return kApplicantInClan;
                clans_.addMember(clan.clanID, applicantID, ctx_.clock.nowSeconds());
                answered.othersAsked = dropRequestsOf(applicantID, clan.clanID);
                log(clan.clanID, Shown(*applicant) + " 加入了公会");
                // Taken after addMember, so the newcomer is already among the members that are
                // shown and informed.
                answered.view = viewOf(store, clan);
                answered.applicantTag = tagOf(applicantID);
            }
            answered.applicants = clans_.applicants(clan.clanID);
            return std::nullopt;
        },
        [this, applicantID](Session& s, Answered& answered) {
            s.send(ClanRequestsMessage(answered.applicants));
            // No view means the request was declined: the members are unchanged and only the
            // leader's list needs refreshing.
            if (!answered.view) return;
            // The new member learns the membership before the details that list them.
            tellOnline(applicantID, answered.applicantTag);
            showClan(*answered.view, &s);
            showRequests(answered.othersAsked);
        });
}

void ClanService::onKick(Session& session, const protocol::Message& request) {
    const std::int64_t self = session.player->actor.actorID;
    const std::int64_t memberID = IntField(request, 0);
    // Turned away before any database work. Leaders can therefore not remove themselves and leave
    // the clan without a leader.
    if (memberID == self) return SendFloat(session, kKickSelf);
    inClan<ClanView>(
        session, true,
        [this, self, memberID](PlayerStore& store, Clan& clan,
                               ClanView& view) -> std::optional<std::string> {
            const std::vector<ClanPerson> members = clans_.members(clan.clanID);
            const ClanPerson* member = FindPerson(members, memberID);
            const ClanPerson* leader = FindPerson(members, self);
            // removeMember is given only an account, not a clan, so this check is what confines a
            // kick to the leader's own clan. The leader's entry is needed for the name in the log.
            if (!member || !leader) return kNotMember;
            clans_.removeMember(memberID);
            log(clan.clanID, Shown(*leader) + " 将 " + Shown(*member) + " 请出了公会");
            view = viewOf(store, clan);
            return std::nullopt;
        },
        [this, memberID](Session& s, ClanView& view) {
            // The view was made after the removal and no longer lists the kicked player, who gets
            // just the empty tag.
            showClan(view, &s);
            tellOnline(memberID, {});
        });
}

void ClanService::onLeave(Session& session) {
    const ClanPerson self = PersonOf(session.player->actor);
    inClan<ClanView>(
        session, false,
        [this, self](PlayerStore& store, Clan& clan, ClanView& rest) -> std::optional<std::string> {
            // The clan always needs its leader, so the leader's way out is onDisband.
            if (clan.leaderID == self.actorID) return kLeaderCannotLeave;
            clans_.removeMember(self.actorID);
            log(clan.clanID, Shown(self) + " 退出了公会");
            rest = viewOf(store, clan);
            return std::nullopt;
        },
        [this](Session& s, ClanView& rest) {
            tell(s, {});
            SendFloat(s, kLeft);
            // No asker is passed: the leaver is not in the view and sees only the empty tag and
            // the notice.
            showClan(rest);
        });
}

void ClanService::onDisband(Session& session) {
    inClan<std::vector<ClanPerson>>(
        session, true,
        [this](PlayerStore&, Clan& clan,
               std::vector<ClanPerson>& members) -> std::optional<std::string> {
            // Has to come before the disbanding, as afterwards there would be no membership left
            // to tell whom to inform.
            members = clans_.members(clan.clanID);
            clans_.disband(clan.clanID);
            return std::nullopt;
        },
        [this](Session& s, std::vector<ClanPerson>& members) {
            for (const ClanPerson& member : members)
                tellOnline(member.actorID, {});
            SendFloat(s, kDisbanded);
        });
}

void ClanService::onSetInfo(Session& session, const protocol::Message& request) {
    const ClanPerson self = PersonOf(session.player->actor);
    const auto icon = IntField(request, 0);
    const std::string desc = TextField(request, 1);
    if (!game::IsClanEmblem(ctx_.data.skills, static_cast<int>(icon)))
        return SendFloat(session, kBadEmblem);
    if (auto refusal = DescRefusal(desc)) return SendFloat(session, *refusal);
    inClan<ClanView>(
        session, true,
        [this, self, icon, desc](PlayerStore& store, Clan& clan,
                                 ClanView& view) -> std::optional<std::string> {
            clans_.setInfo(clan.clanID, static_cast<int>(icon), desc);
            log(clan.clanID, Shown(self) + " 修改了公会信息");
            // setInfo changes the stored clan only. The copy is changed by hand as well, because
            // viewOf shows the fields it is given.
            clan.icon = static_cast<int>(icon);
            clan.desc = desc;
            view = viewOf(store, clan);
            return std::nullopt;
        },
        [this](Session& s, ClanView& view) {
            showClan(view, &s);
            SendFloat(s, kInfoSet);
        });
}

void ClanService::onWelfare(Session& session) {
    struct Taken {
        Actor actor;
        Welfare welfare{};
        ClanTag tag;
        ClanView view;
    };
    const Player player = *session.player;
    inClan<Taken>(
        session, false,
        [this, player](PlayerStore& store, Clan& clan, Taken& taken) -> std::optional<std::string> {
            const std::int64_t self = player.actor.actorID;
            const std::int64_t day = today();
            // The membership can be used without a test, since inClan found it earlier in this
            // same work. Checking the day here, on the writer, means that two quick requests
            // cannot both be paid.
            if (clans_.membershipOf(self)->welfareDay >= day) return kWelfareTaken;
            // The size is taken at the moment of claiming. With 7 members the second row applies:
            // the member gets 3000 money and 10 diamonds, and the funds gain 2000 and 4.
            const Welfare& welfare = WelfareFor(clans_.memberCount(clan.clanID));
            Actor actor = player.actor;
            actor.money = AddCapped(actor.money, welfare.money);
            actor.diamond = AddCapped(actor.diamond, welfare.diamond);
            store.saveActor(actor);
            clans_.setWelfareDay(self, day);
            clan.money = AddCapped(clan.money, welfare.fundsMoney);
            clan.diamond = AddCapped(clan.diamond, welfare.fundsDiamond);
            // The parameters are diamonds first and money second, the reverse of the two lines
            // above; swapping them would still compile.
            clans_.setFunds(clan.clanID, clan.diamond, clan.money);
            log(clan.clanID, Shown(PersonOf(actor)) + " 领取了公会福利");
            // tagOf reads the day stored a few lines earlier, so the tag now says that the welfare
            // is taken.
            taken = {actor, welfare, tagOf(self), viewOf(store, clan)};
            return std::nullopt;
        },
        [this](Session& s, Taken& taken) {
            // The session takes over the new amounts only now that they are stored, and only the
            // two fields that this request changed.
            s.player->actor.money = taken.actor.money;
            s.player->actor.diamond = taken.actor.diamond;
            s.send(ActorMoneyMessage(taken.actor.money));
            s.send(ActorDiamondMessage(taken.actor.diamond));
            tell(s, taken.tag);
            showClan(taken.view, &s);
            SendFloat(s, "领取公会福利：金币" + std::to_string(taken.welfare.money) + "，钻石" +
                             std::to_string(taken.welfare.diamond));
        });
}

// Moves an amount from the clan's funds into a mail. The account receiving it is not touched here;
// the funds and the mail are written in one piece of work, so neither stands without the other.
void ClanService::onPrize(Session& session, const protocol::Message& request) {
    const std::int64_t self = session.player->actor.actorID;
    const std::int64_t memberID = IntField(request, 0);
    const auto diamond = IntField(request, 1);
    const auto money = IntField(request, 2);
    // A negative amount would pass the comparison with the funds and then raise them when
    // subtracted.
    if (diamond < 0 || money < 0) return SendFloat(session, kPrizeNegative);
    if (diamond == 0 && money == 0) return SendFloat(session, kPrizeNothing);
    struct Shared {
        ClanView view;
        int unopened = 0;
    };
    inClan<Shared>(
        session, true,
        [this, self, memberID, diamond, money](PlayerStore& store, Clan& clan,
                                               Shared& shared) -> std::optional<std::string> {
            const std::vector<ClanPerson> members = clans_.members(clan.clanID);
            const ClanPerson* member = FindPerson(members, memberID);
            const ClanPerson* leader = FindPerson(members, self);
            if (!member || !leader) return kNotMember;
            // Compared before being narrowed to int, so an amount that passes is no larger than
            // the funds it comes from. Giving 120 of 300 diamonds leaves 180, and giving all 300
            // is allowed.
            if (diamond > clan.diamond || money > clan.money) return kPrizeOverFunds;
            clan.diamond -= static_cast<int>(diamond);
            clan.money -= static_cast<int>(money);
            clans_.setFunds(clan.clanID, clan.diamond, clan.money);
            MailDraft draft;
            draft.title = "公会奖励";
            draft.body = "会长从公会资金中分给你的奖励，请查收。";
            draft.footer = "公会";
            draft.pack.diamond = static_cast<int>(diamond);
            draft.pack.money = static_cast<int>(money);
            mail_.send(memberID, draft, ctx_.clock.nowSeconds());
            log(clan.clanID, Shown(*leader) + " 分给 " + Shown(*member) + " 钻石" +
                                 std::to_string(diamond) + " 金币" + std::to_string(money));
            // Counted after the mail was sent, so the number shown to the member includes it.
            shared = {viewOf(store, clan), mail_.unopenedCount(memberID)};
            return std::nullopt;
        },
        [this, memberID](Session& s, Shared& shared) {
            showClan(shared.view, &s);
            SendFloat(s, kPrizeSent);
            if (std::shared_ptr<Session> member = server_.sessionOf(memberID))
                member->send(NewMailMessage(shared.unopened));
        });
}

void ClanService::onLog(Session& session) {
    inClan<std::vector<ClanLogEntry>>(
        session, false,
        [this](PlayerStore&, Clan& clan,
               std::vector<ClanLogEntry>& entries) -> std::optional<std::string> {
            // At most 50 entries are read, however long the clan's log has grown.
            entries = clans_.log(clan.clanID, kLogEntriesSent);
            return std::nullopt;
        },
        [](Session& s, std::vector<ClanLogEntry>& entries) {
            // One message goes out for each entry, in the order in which the store returned them.
            for (const ClanLogEntry& entry : entries)
                s.send(ClanLogMessage(entry));
        });
}

// Creates the single service and connects it to the server. The callbacks below each hold a shared
// pointer to it, so it lives as long as the server keeps them.
std::shared_ptr<const OnlineClans> ClanService::Register(GameServer& server,
                                                         ClanBattleKills kills) {
    // Has to be owned by a shared pointer from the start, because loadAtLogin calls
    // shared_from_this.
    auto service = std::make_shared<ClanService>(server, std::move(kills));
    ServiceRequests requests(server.dispatcher(), service);
    requests.on(MSG_CS_MYFACTIONINFO, &ClanService::onInfo);
    requests.on(MSG_CS_FACTIONLIST, &ClanService::onList);
    requests.on(MSG_CS_CREATEFACTION, &ClanService::onCreate);
    requests.on(MSG_CS_JOINFACTION, &ClanService::onJoin);
    requests.on(MSG_CS_SETFACTIONINFO, &ClanService::onSetInfo);
    requests.on(MSG_CS_DISMISSFACTION, &ClanService::onDisband);
    requests.on(MSG_CS_SHENQINGLIST, &ClanService::onRequests);
    requests.on(MSG_CS_ANSWERSHENQING, &ClanService::onAnswer);
    requests.on(MSG_CS_KICKMEMBER, &ClanService::onKick);
    requests.on(MSG_CS_FENPEIPRIZE, &ClanService::onPrize);
    requests.on(MSG_CS_FACTIONLOG, &ClanService::onLog);
    requests.on(MSG_CS_TUICHUFACTION, &ClanService::onLeave);
    requests.on(MSG_CS_FACTIONFULI, &ClanService::onWelfare);
    server.addLoginLoad([service](PlayerStore&, const Player& player) {
        return service->loadAtLogin(player.actor.actorID);
    });
    server.dayStart().add([service](Session& s) { service->onDayStart(s); });
    // Without this, online_ would go on counting a closed session as a clan member who is online.
    server.onSessionClosed([service](Session& s) { service->online_->forget(s); });
    return service->online_;
}

}  // namespace

// The service class lives in the unnamed namespace, so this function is how the rest of the
// program starts it. The returned object stays current as members join, leave and disconnect.
std::shared_ptr<const OnlineClans> RegisterClanRules(GameServer& server, ClanBattleKills kills) {
    return ClanService::Register(server, std::move(kills));
}

}  // namespace server
