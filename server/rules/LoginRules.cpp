// Login: the account code is checked, the player loaded (or made, on the first login) once an
// older session of the same player has stored its last changes, that session kicked, and the
// player's state sent in the login sequence.

#include "protocol/MessageIds.h"
#include "server/ServerLog.h"
#include "server/rules/Progression.h"
#include "server/rules/Rules.h"

namespace server {
namespace {

// The client always sends an empty second text and this constant.
constexpr std::int64_t kClientKind = 4;

const std::string kKickReason = "您的账号已在别处登录";
const std::string kBadClient = "客户端版本不符，请更新";
const std::string kAlreadyLoggedIn = "已登录";

const std::string kBusy = "服务器繁忙，请稍后再试";
const std::string kFull = "服务器人数已满，请稍后再试";

void Refuse(Session& session, const std::string& reason) {
    session.send(LoginResultMessage(false, reason));
}

// A refusal for what the client sent: a connection that keeps trying is closed.
void RefuseClient(GameServer& server, Session& session, const std::string& reason) {
    Refuse(session, reason);
    server.countFailedLogin(session);
}

struct LoadedPlayer {
    Player player;
    bool created = false;
    std::vector<LoginSender> parts;  // the login sequence's parts read with the player
};

void FinishLogin(GameServer& server, Session& session, const LoadedPlayer& loaded) {
    session.log(Who(loaded.player) + (loaded.created ? " created and" : "") + " logged in from " +
                session.peer());
    session.player = loaded.player;
    server.markLoggedIn(session);
    if (auto shared = server.find(session)) server.bindPlayer(shared, kKickReason);

    session.send(UserIDMessage(session.player->actor.device));
    session.send(LoginResultMessage(true, std::string()));
    server.sendLoginSequence(session, loaded.parts);
}

void LoadAndLogIn(GameServer& server, Session& session, const std::string& device,
                  Session::Pause olderHeld) {
    ServerContext& ctx = server.context();
    auto loaded = std::make_shared<LoadedPlayer>();
    std::int64_t now = ctx.clock.nowSeconds();
    Player start = StartingPlayer(ctx.data);
    // One job, so one commit, for the player and what the login's parts read.
    server.store(
        session,
        [&server, loaded, device, now, start](PlayerStore& store) {
            std::optional<Player> player = store.loadByDevice(device);
            if (!player) {
                player = store.create(device, start, now);
                loaded->created = true;
            }
            store.touchLogin(player->actor.actorID, now);
            loaded->parts = server.loadLoginParts(store, *player);
            loaded->player = std::move(*player);
        },
        // The older session is held until the login has kicked it (or was refused).
        [&server, loaded, olderHeld = std::move(olderHeld)](Session& s, const DbOutcome& outcome) {
            server.endLogin(s);
            if (s.player) return;  // another login of this connection got there first
            if (!outcome.ok) {
                s.log("refused a login from " + s.peer() + ": database: " + outcome.error);
                return Refuse(s, kBusy);
            }
            FinishLogin(server, s, *loaded);
        });
}

void HandleLogin(GameServer& server, Session& session, const protocol::Message& request) {
    ServerContext& ctx = server.context();
    if (session.player) {
        session.log("dropped a second login on " + session.peer());
        return;
    }
    if (ctx.config.maintenance) {
        session.send(ServerNoticeMessage(*ctx.config.maintenance));
        session.closeAfterFlush();
        return;
    }
    const std::string& code = TextField(request, 0);
    if (!TextField(request, 1).empty() || IntField(request, 2) != kClientKind) {
        session.log("refused a login from " + session.peer() + ": unexpected client");
        return RefuseClient(server, session, kBadClient);
    }
    auto verified = VerifyAccountCode(ctx.accountKey, code);
    if (auto* refusal = std::get_if<CodeRefusal>(&verified)) {
        // The code itself is never logged.
        session.log("refused a login from " + session.peer() + ": bad account code");
        return RefuseClient(server, session, refusal->reason);
    }
    if (server.loggedInCount() >= static_cast<std::size_t>(ctx.config.maxSessions)) {
        session.log("refused a login from " + session.peer() + ": the server is full");
        return Refuse(session, kFull);
    }

    // The login reads the account only once an older session of it has stored its last
    // changes; that session then starts nothing new until the login has answered.
    const std::string device = std::get<std::string>(verified);
    server.afterOlderSession(
        session, device,
        [&server, device](Session& s, Session::Pause held) {
            LoadAndLogIn(server, s, device, std::move(held));
        },
        [&server](Session& s) {
            server.endLogin(s);
            s.log("refused a login from " + s.peer() + ": the account's other session is busy");
            Refuse(s, kBusy);
        });
}

}  // namespace

void RegisterLoginRules(GameServer& server) {
    server.dispatcher().on(MSG_CS_USERLOGIN, Access::BeforeLogin,
                           [&server](Session& session, const protocol::Message& request) {
                               HandleLogin(server, session, request);
                           });
}

}  // namespace server
