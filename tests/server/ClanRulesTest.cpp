// Clans over real TCP: founding, the list, join requests and their answers, the leader's
// rights, kicking, leaving, disbanding, the settings, welfare, prize sharing, the log and clan
// chat. The accounts are made at a first start and then raised to the clan level in the
// database; one clan of 20 members is put there directly.

#include <gtest/gtest.h>

#include <functional>

#include "server/ClanStore.h"
#include "server/PlayerStore.h"
#include "tests/server/ServerHarness.h"

namespace servertest {
namespace {

// The device string identifies the account throughout: it gets the login code, finds the stored
// player and is the key of the fixture's ids.
struct AccountSpec {
    const char* device;
    const char* name;
    int level;
    int diamond;
};

// Ann, Cid, Fay and Gus are at exactly level 50, the lowest that the tests see accepted, with Eve
// one level below; Fay is one diamond short of the price of 300.
constexpr AccountSpec kAnn{"00000000000000d1", "Ann", 50, 1000};
constexpr AccountSpec kBob{"00000000000000d2", "Bob", 60, 1000};
constexpr AccountSpec kCid{"00000000000000d3", "Cid", 50, 1000};
constexpr AccountSpec kEve{"00000000000000d4", "Eve", 49, 1000};  // below the clan level
constexpr AccountSpec kFay{"00000000000000d5", "Fay", 50, 299};   // short of the founding price
constexpr AccountSpec kGus{"00000000000000d6", "Gus", 50, 1000};  // leads the full clan
constexpr AccountSpec kAccounts[] = {kAnn, kBob, kCid, kEve, kFay, kGus};

constexpr std::int64_t kEmblem = 7;  // the fixture skill table's second damage skill

// MSG_SC_MYFACTIONID as read.
struct Tag {
    std::int64_t clanID = 0;
    std::string name;
    // 1 while today's welfare can still be taken, 0 once it has been taken or when there is no
    // clan.
    std::int64_t welfare = 0;
};

Tag TagOf(const protocol::Message& m) {
    return {Int(m, 0), Text(m, 1), Int(m, 2)};
}

// MSG_SC_MYFACTIONINFO as read: the used member places only.
struct Info {
    std::int64_t icon = 0;
    std::int64_t leaderID = 0;
    std::string leaderName;
    std::string desc;
    std::int64_t diamond = 0;
    std::int64_t money = 0;
    std::vector<std::int64_t> members;
    // Runs parallel to members: names[i] belongs to members[i].
    std::vector<std::string> names;
};

// The message holds six single values, then 20 member IDs from index 6, then their 20 names from
// index 26. Reading stops at the first ID that is not positive, so members are expected to fill
// the places from the front.
Info InfoOf(const protocol::Message& m) {
    Info info{Int(m, 0), Int(m, 1), Text(m, 2), Text(m, 3), Int(m, 4), Int(m, 5), {}, {}};
    for (std::size_t i = 0; i < 20 && Int(m, 6 + i) > 0; ++i) {
        info.members.push_back(Int(m, 6 + i));
        info.names.push_back(Text(m, 26 + i));
    }
    return info;
}

// The keys of a packed list (clan IDs of MSG_SC_FACTIONLIST, applicants of
// MSG_SC_SHENQINGLIST), which both lead with their 20 keys.
std::vector<std::int64_t> KeysOf(const protocol::Message& m) {
    std::vector<std::int64_t> keys;
    for (std::size_t i = 0; i < 20; ++i)
        if (Int(m, i) > 0) keys.push_back(Int(m, i));
    return keys;
}

// Searches from the end, so the newest state wins when a message was sent more than once. The
// pointer goes into the given vector, which must therefore be a named variable that outlives its
// use; nullptr means no such message.
const protocol::Message* Last(const std::vector<protocol::Message>& messages,
                              std::string_view name) {
    for (auto it = messages.rbegin(); it != messages.rend(); ++it)
        if (it->name == name) return &*it;
    return nullptr;
}

// Each test gets its own directory, database and server. SetUp runs a server twice: the first
// start creates the accounts through real logins, then the database is edited with no server
// running, and the second start serves the test. The tests talk to it through TestClient
// connections and compare what each client is sent.
class ClanRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        config = TestConfig(dir.path());
        // The third column is what the tests send as an emblem: 1, 2, 7 and 9. Guard has an empty
        // damage field, so 2 is refused, and the row numbers jump from 3 to 5, so 9 lies behind a
        // gap and is refused too.
        WriteScript(dir.path() / "assets", "Skill.script",
                    {"1,Cut,1,1,1,1,55+10,d", "2,Guard,2,4,,2,110+15,d", "3,Burn,7,1,2,3,55+10,d",
                     "5,Far,9,1,1,1,55+10,after a gap"});
        {
            // The inner scope ends this server before prepareAccounts opens the same database
            // file.
            RunningServer first(config);
            for (const AccountSpec& spec : kAccounts) {
                TestClient c(first.gamePort());
                ids[spec.device] =
                    Int(*Find(c.login(first.codeFor(spec.device)), "MSG_SC_ACTORINFO"), 0);
            }
        }
        prepareAccounts();
        server = std::make_unique<RunningServer>(config);
    }

    // Returns void because ASSERT_TRUE leaves the function with a plain return. Players, clan,
    // members and Bob's request are written under one transaction, committed before the second
    // server starts.
    void prepareAccounts() {
        server::PlayerStore store(dir.path() / "players.db");
        // Built on the database of store, so that the clan rows go in along with the players.
        server::ClanStore clans(store.database());
        auto tx = store.begin();
        for (const AccountSpec& spec : kAccounts) {
            auto player = store.loadByDevice(spec.device);
            ASSERT_TRUE(player);
            player->actor.name = spec.name;
            player->actor.level = spec.level;
            player->actor.diamond = spec.diamond;
            store.saveActor(player->actor);
        }
        // Gus leads a clan of 20; Bob asked to join it before it filled up.
        server::Clan full;
        full.name = "Full";
        full.leaderID = id(kGus);
        fullClanID = clans.found(full, 0);
        // Starts at 1 because founding already made Gus a member: with a limit of 20, 19 more are
        // added.
        for (int i = 1; i < server::kClanMemberLimit; ++i) {
            // 16 hexadecimal digits and the terminating zero. The numbers 0xf001 to 0xf013 stay
            // clear of the devices of kAccounts, which end in d1 to d6.
            char device[17];
            std::snprintf(device, sizeof device, "%016x", 0xf000 + i);
            const server::Player member = store.create(device, server::Player{}, 0);
            clans.addMember(fullClanID, member.actor.actorID, 0);
        }
        clans.addRequest(fullClanID, id(kBob), 0);
        tx.commit();
    }

    // at() throws for a device that SetUp has not logged in, instead of quietly adding an ID of 0
    // as operator[] would.
    std::int64_t id(const AccountSpec& spec) { return ids.at(spec.device); }

    // The caller owns the connection, and several may be open side by side. The check is an EXPECT
    // because an ASSERT cannot be used in a function that returns a value.
    std::unique_ptr<TestClient> login(const AccountSpec& spec) {
        auto c = std::make_unique<TestClient>(server->gamePort());
        c->login(server->codeFor(spec.device));
        EXPECT_TRUE(c->clanAtLogin()) << spec.name << " is told the clan at login";
        return c;
    }

    // Reading consumes: what comes before the named message is in the result and will not be seen
    // by a later call, and what comes after it waits for the next one. Tests take back() as the
    // named message itself.
    static std::vector<protocol::Message> until(TestClient& c, std::string_view name) {
        return c.readUntil(name);
    }

    // The request is refused with a floating text, and the player's clan is not re-sent.
    static std::string refused(TestClient& c, const std::string& why) {
        // The floating text is the end mark, so a membership sent ahead of it is noticed. Callers
        // that care about the reason compare the returned text; an empty result cannot match any
        // of those texts. The argument why only labels a failure.
        const auto got = c.readUntil("MSG_SC_FLOATMSG");
        for (const auto& m : got)
            EXPECT_NE(m.name, "MSG_SC_MYFACTIONID") << why;
        return got.empty() ? std::string() : Text(got.back(), 0);
    }

    // Founds a clan and reads on to the floating text that follows the membership.
    Tag found(TestClient& c, const std::string& name, std::int64_t icon = 1) {
        // A clan ID of 0 in the result means that no membership came before the floating text, so
        // tests check for more than 0. Reading up to that text also keeps a later refused() from
        // mistaking it for its own answer.
        c.send("MSG_CS_CREATEFACTION", {name, icon});
        const auto got = until(c, "MSG_SC_FLOATMSG");
        const auto* tag = Last(got, "MSG_SC_MYFACTIONID");
        return tag ? TagOf(*tag) : Tag{};
    }

    // Stops at the first clan details that arrive. Details pushed earlier and still unread would
    // be taken for the answer, so tests comparing exact states read the pushed ones first.
    Info info(TestClient& c) {
        c.send("MSG_CS_MYFACTIONINFO", {});
        const auto got = until(c, "MSG_SC_MYFACTIONINFO");
        return got.empty() ? Info{} : InfoOf(got.back());
    }

    // Bob asks to join Ann's clan and Ann takes him in; both are online.
    Tag annTakesBob(TestClient& ann, TestClient& bob, std::int64_t clanID) {
        // Each step waits for the one before: the request must be stored and shown to Ann before
        // she can answer it.
        bob.send("MSG_CS_JOINFACTION", {clanID});
        until(bob, "MSG_SC_FLOATMSG");
        until(ann, "MSG_SC_SHENQINGLIST");  // unasked: the leader sees the request at once
        ann.send("MSG_CS_ANSWERSHENQING", {id(kBob), std::int64_t{1}});
        until(ann, "MSG_SC_MYFACTIONINFO");
        // Stops at the membership. The clan details that follow it stay unread on Bob's
        // connection, and a test that needs them must read them itself.
        const auto told = until(bob, "MSG_SC_MYFACTIONID");
        return told.empty() ? Tag{} : TagOf(told.back());
    }

    // Ann, Bob and Cid online; Ann leads "Annals", Bob is its member, Cid in no clan.
    struct Three {
        // The tests unpack this with a structured binding, which goes by position: ann, bob, cid,
        // clan.
        std::unique_ptr<TestClient> ann, bob, cid;
        Tag clan;
    };
    Three annsClanWithBob() {
        // The braces evaluate from left to right, so the three log in in this order. Founding then
        // takes Ann from 1000 to 700 diamonds and gives the clan 300, the amounts that later
        // checks start from.
        Three three{login(kAnn), login(kBob), login(kCid), {}};
        three.clan = found(*three.ann, "Annals");
        annTakesBob(*three.ann, *three.bob, three.clan.clanID);
        return three;
    }

    // Declared first and so destroyed last: the server, declared at the end, stops before the
    // directory with its database goes.
    TempDir dir;
    server::ServerConfig config;
    std::map<std::string, std::int64_t> ids;
    std::int64_t fullClanID = 0;
    // A pointer, because the server can start only after prepareAccounts has written the database.
    std::unique_ptr<RunningServer> server;
};

TEST_F(ClanRulesTest, FoundingChecksNameEmblemLevelAndDiamonds) {
    auto ann = login(kAnn);
    EXPECT_EQ(ann->clanAtLogin()->values.at(0), protocol::Value(std::int64_t{0}));
    // Names are refused by visible content and not just by length: two zero-width spaces, a hidden
    // direction mark and bytes that are not UTF-8 all fail. The emblems after them are tried with
    // a name that would pass, so the emblem alone is at fault.
    const std::vector<std::pair<std::string, std::int64_t>> bad = {
        {"", 1},
        {"ABCDEFGHIJK", 1},   // 11 characters
        {"\u200b\u200b", 1},  // nothing visible
        {"a\u202eb", 1},      // a direction override
        {"\xff\xfe", 1},      // not UTF-8
        {"Good", 2},          // a skill without a damage type
        {"Good", 9},          // a damage skill after the table's first gap
        {"Good", 0},
    };
    for (const auto& [name, icon] : bad) {
        ann->send("MSG_CS_CREATEFACTION", {name, icon});
        // The returned text is dropped here: it is enough that a floating text came and no
        // membership before it.
        refused(*ann, name + "/" + std::to_string(icon));
    }
    auto eve = login(kEve);
    eve->send("MSG_CS_CREATEFACTION", {std::string("Low"), std::int64_t{1}});
    refused(*eve, "level 49");
    auto fay = login(kFay);
    fay->send("MSG_CS_CREATEFACTION", {std::string("Poor"), std::int64_t{1}});
    EXPECT_EQ(refused(*fay, "299 diamonds"), "钻石不足");

    ann->send("MSG_CS_CREATEFACTION", {std::string("ABCDEFGHIJ"), kEmblem});
    // Reading ends at the membership, so the diamond message looked up next must have been sent
    // before it.
    const auto founded = until(*ann, "MSG_SC_MYFACTIONID");
    ASSERT_FALSE(founded.empty());
    const auto* diamonds = Last(founded, "MSG_SC_ACTORDIAMOND");
    ASSERT_NE(diamonds, nullptr);
    EXPECT_EQ(Int(*diamonds, 0), 700) << "the refusals took nothing; founding takes 300";
    const Tag tag = TagOf(founded.back());
    EXPECT_GT(tag.clanID, 0);
    EXPECT_EQ(tag.name, "ABCDEFGHIJ");
    EXPECT_EQ(tag.welfare, 1);
    const Info home = info(*ann);
    EXPECT_EQ(home.icon, kEmblem);
    EXPECT_EQ(home.leaderID, id(kAnn));
    EXPECT_EQ(home.leaderName, "Ann");
    EXPECT_EQ(home.diamond, 300) << "the founding's diamonds are the clan's first funds";
    EXPECT_EQ(home.members, std::vector<std::int64_t>{id(kAnn)});

    ann->send("MSG_CS_CREATEFACTION", {std::string("Second"), std::int64_t{1}});
    EXPECT_EQ(refused(*ann, "already in a clan"), "你已经加入了公会");
}

// The first name holds é as one code point, the second as e followed by the combining accent
// U+0301. Their bytes differ but they are canonically equivalent, so the second counts as taken.
// Cafe without an accent is another name and goes through.
TEST_F(ClanRulesTest, ANameIsTakenAlsoInAnotherNormalForm) {
    auto ann = login(kAnn);
    auto bob = login(kBob);
    ASSERT_GT(found(*ann, "Caf\u00e9").clanID, 0);
    bob->send("MSG_CS_CREATEFACTION", {std::string("Cafe\u0301"), std::int64_t{1}});
    EXPECT_EQ(refused(*bob, "the same name decomposed"), "这个公会名字已经有人使用了");
    bob->send("MSG_CS_CREATEFACTION", {std::string("Full"), std::int64_t{1}});
    refused(*bob, "the full clan's name");
    const auto other = found(*bob, "Cafe");
    EXPECT_GT(other.clanID, 0) << "a different name is free";
}

// Follows one request from the list to the membership, with the refusals met on the way: too low a
// level, an unknown clan, a repeated request and a request by someone who is already a member.
TEST_F(ClanRulesTest, TheListOffersClansWithRoomAndJoiningWaitsForTheLeader) {
    auto ann = login(kAnn);
    auto bob = login(kBob);
    auto eve = login(kEve);
    const Tag clan = found(*ann, "Annals");
    bob->send("MSG_CS_FACTIONLIST", {});
    const auto list = until(*bob, "MSG_SC_FACTIONLIST");
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(KeysOf(list.back()), std::vector<std::int64_t>{clan.clanID}) << "not the full clan";
    // The two lists differ after their 20 keys: the clan list has names from index 40 and member
    // counts from 60, while the request list read below has names from 20 and levels from 60.
    EXPECT_EQ(Text(list.back(), 40), "Annals");
    EXPECT_EQ(Int(list.back(), 60), 1) << "one member";

    eve->send("MSG_CS_JOINFACTION", {clan.clanID});
    refused(*eve, "below the clan level");
    // Far above the few clan IDs this test creates, so that no clan has it.
    bob->send("MSG_CS_JOINFACTION", {fullClanID + 1000});
    refused(*bob, "no such clan");
    bob->send("MSG_CS_JOINFACTION", {clan.clanID});
    EXPECT_EQ(Text(until(*bob, "MSG_SC_FLOATMSG").back(), 0), "申请已发送，请等待会长同意");
    const auto unasked = until(*ann, "MSG_SC_SHENQINGLIST");
    EXPECT_EQ(KeysOf(unasked.back()), std::vector<std::int64_t>{id(kBob)});
    EXPECT_EQ(Text(unasked.back(), 20), "Bob");
    EXPECT_EQ(Int(unasked.back(), 60), 60) << "Bob's level";
    bob->send("MSG_CS_JOINFACTION", {clan.clanID});
    refused(*bob, "asked twice");

    ann->send("MSG_CS_SHENQINGLIST", {});
    EXPECT_EQ(KeysOf(until(*ann, "MSG_SC_SHENQINGLIST").back()),
              std::vector<std::int64_t>{id(kBob)});
    ann->send("MSG_CS_ANSWERSHENQING", {id(kBob), std::int64_t{1}});
    const auto answered = until(*ann, "MSG_SC_MYFACTIONINFO");
    // The shortened request list must arrive before the clan details, since only the messages up
    // to those are searched.
    EXPECT_TRUE(KeysOf(*Last(answered, "MSG_SC_SHENQINGLIST")).empty());
    const Info home = InfoOf(answered.back());
    EXPECT_EQ(home.members, (std::vector<std::int64_t>{id(kAnn), id(kBob)})) << "leader first";
    EXPECT_EQ(home.names, (std::vector<std::string>{"Ann", "Bob"}));
    const Tag told = TagOf(until(*bob, "MSG_SC_MYFACTIONID").back());
    EXPECT_EQ(told.clanID, clan.clanID);
    EXPECT_EQ(told.name, "Annals");

    bob->send("MSG_CS_JOINFACTION", {clan.clanID});
    refused(*bob, "already a member");
}

TEST_F(ClanRulesTest, AnAcceptanceThatNoLongerFitsChangesNothing) {
    auto gus = login(kGus);
    // Bob's request to the full clan was put into the database by prepareAccounts, so the refusal
    // is about room and not about a missing request.
    gus->send("MSG_CS_ANSWERSHENQING", {id(kBob), std::int64_t{1}});
    EXPECT_EQ(refused(*gus, "the clan is full"), "公会人数已满");
    gus->send("MSG_CS_SHENQINGLIST", {});
    EXPECT_EQ(KeysOf(until(*gus, "MSG_SC_SHENQINGLIST").back()),
              std::vector<std::int64_t>{id(kBob)})
        << "the request stands";
    EXPECT_EQ(info(*gus).members.size(), 20u);

    // Bob asked two clans; the first to take him wins, the other's acceptance is refused.
    auto ann = login(kAnn);
    auto cid = login(kCid);
    auto bob = login(kBob);
    const Tag annClan = found(*ann, "Annals");
    const Tag cidClan = found(*cid, "Cidadel");
    bob->send("MSG_CS_JOINFACTION", {annClan.clanID});
    bob->send("MSG_CS_JOINFACTION", {cidClan.clanID});
    // Both texts are awaited before anyone answers, so that both requests are stored when Cid
    // accepts.
    until(*bob, "MSG_SC_FLOATMSG");
    until(*bob, "MSG_SC_FLOATMSG");
    cid->send("MSG_CS_ANSWERSHENQING", {id(kBob), std::int64_t{1}});
    EXPECT_EQ(TagOf(until(*bob, "MSG_SC_MYFACTIONID").back()).clanID, cidClan.clanID);
    // Sent only after Bob has been told of Cid's clan, which fixes the order of the two
    // acceptances. Ann's clan must still hold her alone.
    ann->send("MSG_CS_ANSWERSHENQING", {id(kBob), std::int64_t{1}});
    refused(*ann, "Bob joined another clan meanwhile");
    EXPECT_EQ(info(*ann).members, std::vector<std::int64_t>{id(kAnn)});
    EXPECT_EQ(info(*bob).leaderID, id(kCid));
    // The answer 0 needs a request as well: turning down a player who never asked is refused like
    // accepting one.
    ann->send("MSG_CS_ANSWERSHENQING", {id(kEve), std::int64_t{0}});
    refused(*ann, "a request nobody made");
}

// Once an applicant is in a clan, taken in by one of the clans asked or founding their own, the
// leaders online of the other clans asked are sent their request lists without the applicant.
TEST_F(ClanRulesTest, OtherLeadersOnlineSeeTheRequestsOfAnApplicantNowInAClanGone) {
    auto ann = login(kAnn);
    auto cid = login(kCid);
    auto gus = login(kGus);  // his full clan holds a request of Bob's
    auto bob = login(kBob);
    auto fay = login(kFay);
    const Tag annClan = found(*ann, "Annals");
    const Tag cidClan = found(*cid, "Cidadel");
    // Also reads the list that the leader is sent for this request, so that the next call of
    // listed sees the one caused by Bob's change of clan.
    const auto ask = [&](TestClient& who, const Tag& clan, TestClient& leader) {
        who.send("MSG_CS_JOINFACTION", {clan.clanID});
        until(who, "MSG_SC_FLOATMSG");
        until(leader, "MSG_SC_SHENQINGLIST");
    };
    // The applicants of the next request list the leader is sent.
    const auto listed = [](TestClient& leader) {
        // -1 is no actor ID, so a list that never came cannot pass for an empty one, which Gus is
        // expected to get.
        const auto got = leader.readUntil("MSG_SC_SHENQINGLIST");
        return got.empty() ? std::vector<std::int64_t>{-1} : KeysOf(got.back());
    };
    // Fay's request stays open throughout. It shows that only Bob is taken off Ann's list and that
    // the list is not simply emptied.
    ask(*fay, annClan, *ann);
    ask(*bob, annClan, *ann);
    ask(*bob, cidClan, *cid);

    cid->send("MSG_CS_ANSWERSHENQING", {id(kBob), std::int64_t{1}});
    until(*bob, "MSG_SC_MYFACTIONID");
    EXPECT_EQ(listed(*ann), std::vector<std::int64_t>{id(kFay)}) << "taken in by Cid's clan";
    EXPECT_EQ(listed(*gus), std::vector<std::int64_t>{}) << "taken in by Cid's clan";

    // Having left Cid's clan, Bob may ask Ann again; this time founding his own clan is what
    // removes the request.
    bob->send("MSG_CS_TUICHUFACTION", {});
    until(*bob, "MSG_SC_FLOATMSG");
    ask(*bob, annClan, *ann);
    found(*bob, "Bobbery");
    EXPECT_EQ(listed(*ann), std::vector<std::int64_t>{id(kFay)}) << "founding a clan";
}

TEST_F(ClanRulesTest, AMemberSendingALeadersRequestIsRefusedAndNothingChanges) {
    auto [ann, bob, cid, clan] = annsClanWithBob();
    // Gives the clan a real open request, so Bob's attempt to answer it below fails for his lack
    // of rights, and its survival can be checked at the end.
    cid->send("MSG_CS_JOINFACTION", {clan.clanID});
    until(*cid, "MSG_SC_FLOATMSG");
    const Info before = info(*ann);

    // The settings and the prize are within the allowed values, 100 out of funds of 300, so the
    // refusal comes from who is asking.
    const std::vector<std::pair<const char*, std::vector<protocol::Value>>> leaderRequests = {
        {"MSG_CS_SETFACTIONINFO", {std::int64_t{1}, std::string("mine now")}},
        {"MSG_CS_DISMISSFACTION", {}},
        {"MSG_CS_SHENQINGLIST", {}},
        {"MSG_CS_ANSWERSHENQING", {id(kCid), std::int64_t{1}}},
        {"MSG_CS_KICKMEMBER", {id(kAnn)}},
        {"MSG_CS_FENPEIPRIZE", {id(kBob), std::int64_t{100}, std::int64_t{0}}},
    };
    for (const auto& [request, values] : leaderRequests) {
        bob->send(request, values);
        EXPECT_EQ(refused(*bob, request), "只有会长才能这样做") << request;
    }
    const Info after = info(*ann);
    EXPECT_EQ(after.members, before.members);
    EXPECT_EQ(after.desc, before.desc);
    EXPECT_EQ(after.icon, before.icon);
    EXPECT_EQ(after.diamond, before.diamond);
    ann->send("MSG_CS_SHENQINGLIST", {});
    EXPECT_EQ(KeysOf(until(*ann, "MSG_SC_SHENQINGLIST").back()),
              std::vector<std::int64_t>{id(kCid)});

    // Someone without a clan is refused the same requests too.
    cid->send("MSG_CS_DISMISSFACTION", {});
    refused(*cid, "no clan");
}

TEST_F(ClanRulesTest, AKickedPlayerIsToldAndLeavesTheClanChat) {
    auto [ann, bob, cid, clan] = annsClanWithBob();

    // The text must arrive as it was typed, brackets included. Index 0 of the chat message is the
    // sender's ID and index 4 the text.
    ann->send("MSG_CS_FACTIONCHAT", {std::string("[b]hello[n]")});
    const auto heard = until(*bob, "MSG_SC_FACTIONCHAT");
    EXPECT_EQ(Int(heard.back(), 0), id(kAnn));
    EXPECT_EQ(Text(heard.back(), 4), "[b]hello[n]");
    // The sender is sent the line too.
    until(*ann, "MSG_SC_FACTIONCHAT");
    cid->send("MSG_CS_FACTIONCHAT", {std::string("let me in")});
    refused(*cid, "no clan");

    ann->send("MSG_CS_KICKMEMBER", {id(kAnn)});
    refused(*ann, "the leader kicking themselves");
    ann->send("MSG_CS_KICKMEMBER", {id(kCid)});
    refused(*ann, "not a member");
    ann->send("MSG_CS_KICKMEMBER", {id(kBob)});
    EXPECT_EQ(InfoOf(until(*ann, "MSG_SC_MYFACTIONINFO").back()).members,
              std::vector<std::int64_t>{id(kAnn)});
    // Without a clan there is no welfare to take, so both values go to 0.
    const Tag kicked = TagOf(until(*bob, "MSG_SC_MYFACTIONID").back());
    EXPECT_EQ(kicked.clanID, 0);
    EXPECT_EQ(kicked.welfare, 0);
    bob->send("MSG_CS_FACTIONCHAT", {std::string("still here?")});
    refused(*bob, "kicked out");

    // The log tells what happened, oldest first.
    ann->send("MSG_CS_FACTIONLOG", {});
    ann->send("MSG_CS_FACTIONLIST", {});  // its answer marks the end of the log's
    std::vector<std::string> events;
    for (const auto& m : until(*ann, "MSG_SC_FACTIONLIST"))
        if (m.name == "MSG_SC_FACTIONLOG") events.push_back(Text(m, 1));
    // The refused attempts, Ann kicking herself or Cid and Cid's chat line, leave no entry in the
    // log.
    EXPECT_EQ(events, (std::vector<std::string>{"Ann 创建了公会", "Bob 加入了公会",
                                                "Ann 将 Bob 请出了公会"}));
}

TEST_F(ClanRulesTest, LeavingAndDisbandingTellEveryMemberOnlineAndLaterAtLogin) {
    auto [ann, bob, cid, clan] = annsClanWithBob();
    cid->send("MSG_CS_JOINFACTION", {clan.clanID});
    until(*cid, "MSG_SC_FLOATMSG");
    ann->send("MSG_CS_ANSWERSHENQING", {id(kCid), std::int64_t{1}});
    until(*cid, "MSG_SC_MYFACTIONID");

    ann->send("MSG_CS_TUICHUFACTION", {});
    refused(*ann, "the leader cannot leave");
    cid->send("MSG_CS_TUICHUFACTION", {});
    EXPECT_EQ(TagOf(until(*cid, "MSG_SC_MYFACTIONID").back()).clanID, 0);
    cid->send("MSG_CS_JOINFACTION", {clan.clanID});
    until(*cid, "MSG_SC_FLOATMSG");

    // Bob is offline while the clan is disbanded, so he can learn of it only from the membership
    // sent at his next login.
    bob->close();
    ann->send("MSG_CS_DISMISSFACTION", {});
    const auto disbanded = until(*ann, "MSG_SC_FLOATMSG");
    ASSERT_NE(Last(disbanded, "MSG_SC_MYFACTIONID"), nullptr);
    EXPECT_EQ(TagOf(*Last(disbanded, "MSG_SC_MYFACTIONID")).clanID, 0);
    auto bobAgain = login(kBob);
    EXPECT_EQ(TagOf(*bobAgain->clanAtLogin()).clanID, 0) << "an offline member learns at login";
    // Uses the old clan ID again, which must no longer lead anywhere.
    cid->send("MSG_CS_JOINFACTION", {clan.clanID});
    refused(*cid, "the clan and its requests are gone");
    EXPECT_GT(found(*bobAgain, "Annals").clanID, 0) << "the name is free again";
}

TEST_F(ClanRulesTest, SettingsCheckEmblemAndDescription) {
    auto ann = login(kAnn);
    found(*ann, "Annals");
    // Each of these characters takes three bytes in UTF-8, so 20 of them are 60 bytes: the limit
    // of 20 counts characters and not bytes.
    std::string twenty;
    for (int i = 0; i < 20; ++i)
        twenty += "字";
    // The last two rows break the text itself: \xc3 opens a two-byte sequence that never ends, and
    // a description must stay on one line.
    const std::vector<std::pair<std::int64_t, std::string>> bad = {
        {2, "fine"},        // no damage type
        {1, twenty + "a"},  // 21 characters
        {1, "bad\xc3"},     // cut UTF-8
        {1, "two\nlines"},
    };
    for (const auto& [icon, desc] : bad) {
        ann->send("MSG_CS_SETFACTIONINFO", {icon, desc});
        refused(*ann, desc);
    }
    ann->send("MSG_CS_SETFACTIONINFO", {kEmblem, twenty});
    const Info set = InfoOf(until(*ann, "MSG_SC_MYFACTIONINFO").back());
    EXPECT_EQ(set.icon, kEmblem);
    EXPECT_EQ(set.desc, twenty);
    // Unlike a clan's name, the description may be empty.
    ann->send("MSG_CS_SETFACTIONINFO", {std::int64_t{1}, std::string()});
    EXPECT_EQ(InfoOf(until(*ann, "MSG_SC_MYFACTIONINFO").back()).desc, "") << "may be emptied";
}

// Founding leaves Ann 700 diamonds and the clan 300. One welfare adds 5 to hers, and 2 diamonds
// and 1000 gold to the clan's funds.
TEST_F(ClanRulesTest, WelfareOncePerGameDayFillsTheFunds) {
    auto ann = login(kAnn);
    const Tag clan = found(*ann, "Annals");
    ASSERT_EQ(clan.welfare, 1);
    ann->send("MSG_CS_FACTIONFULI", {});
    const auto taken = until(*ann, "MSG_SC_FLOATMSG");
    ASSERT_NE(Last(taken, "MSG_SC_MYFACTIONID"), nullptr);
    EXPECT_EQ(TagOf(*Last(taken, "MSG_SC_MYFACTIONID")).welfare, 0);
    EXPECT_EQ(Int(*Last(taken, "MSG_SC_ACTORDIAMOND"), 0), 700 + 5);
    // Membership, diamonds and clan details are all looked up among the messages before the
    // floating text, so they must be sent ahead of it.
    const Info funds = InfoOf(*Last(taken, "MSG_SC_MYFACTIONINFO"));
    EXPECT_EQ(funds.diamond, 300 + 2);
    EXPECT_EQ(funds.money, 1000);
    ann->send("MSG_CS_FACTIONFULI", {});
    EXPECT_EQ(refused(*ann, "twice in a day"), "今天已经领取过公会福利了");
    ann->close();

    {  // The next day: the stored day of the last welfare moves back by one.
        server::Database db(dir.path() / "players.db");
        // The server is running on the same file, so this second connection waits up to 10 seconds
        // for a lock instead of giving up at once.
        db.setBusyTimeout(std::chrono::seconds(10));
        // Moving the stored day back makes a new day without touching the clock. The block closes
        // this connection before Ann logs in again.
        db.execute("UPDATE clan_members SET welfare_day = welfare_day - 1");
    }
    auto again = login(kAnn);
    EXPECT_EQ(TagOf(*again->clanAtLogin()).welfare, 1);
    again->send("MSG_CS_FACTIONFULI", {});
    EXPECT_EQ(InfoOf(until(*again, "MSG_SC_MYFACTIONINFO").back()).diamond, 300 + 2 + 2);
}

TEST_F(ClanRulesTest, PrizesComeFromTheFundsByMail) {
    auto [ann, bob, cid, clan] = annsClanWithBob();
    // 301 is one more than the 300 diamonds of the founding. A single piece of gold is too much as
    // well, since founding brings only diamonds. The refusals must leave the funds at 300.
    const std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t, const char*>> bad = {
        {id(kBob), 301, 0, "more diamonds than the funds"},
        {id(kBob), 0, 1, "gold the funds do not have"},
        {id(kBob), -1, 0, "a negative amount"},
        {id(kBob), 0, 0, "nothing"},
        {id(kCid), 10, 0, "not a member"},
    };
    for (const auto& [member, diamond, money, why] : bad) {
        ann->send("MSG_CS_FENPEIPRIZE", {member, diamond, money});
        refused(*ann, why);
    }
    EXPECT_EQ(info(*ann).diamond, 300);

    ann->send("MSG_CS_FENPEIPRIZE", {id(kBob), std::int64_t{120}, std::int64_t{0}});
    // 300 - 120 = 180, taken from the funds when the prize is sent, before Bob has opened
    // anything.
    EXPECT_EQ(InfoOf(until(*ann, "MSG_SC_MYFACTIONINFO").back()).diamond, 180);
    EXPECT_EQ(Int(until(*bob, "MSG_SC_NEWMAIL").back(), 0), 1);
    bob->send("MSG_CS_RECVMAIL", {});
    const auto titles = until(*bob, "MSG_SC_NEWMAIL");
    // Points into titles, which stays alive until the mail's ID has been read from it below.
    const auto* title = Find(titles, "MSG_SC_MAILTITLE");
    ASSERT_NE(title, nullptr);
    bob->send("MSG_CS_OPENMAIL", {Int(*title, 0)});
    bob->send("MSG_CS_CLOSEMAIL", {});
    // Bob founded nothing and still had his 1000 diamonds, so the mail brings him to 1120.
    EXPECT_EQ(Int(until(*bob, "MSG_SC_ACTORDIAMOND").back(), 0), 1000 + 120);

    ann->send("MSG_CS_FENPEIPRIZE", {id(kAnn), std::int64_t{180}, std::int64_t{0}});
    EXPECT_EQ(InfoOf(until(*ann, "MSG_SC_MYFACTIONINFO").back()).diamond, 0)
        << "the leader may share to themselves, down to the last diamond";
}

// Members online are sent the clan again after every change, without asking: the members,
// the settings and the funds. Whoever is no longer a member hears nothing more of it.
TEST_F(ClanRulesTest, MembersOnlineAreSentTheClanAfterEveryChange) {
    auto [ann, bob, cid, clan] = annsClanWithBob();
    // These details were left unread by annTakesBob; taking them here also clears the way for the
    // ones caused by Cid joining.
    EXPECT_EQ(InfoOf(until(*bob, "MSG_SC_MYFACTIONINFO").back()).members,
              (std::vector<std::int64_t>{id(kAnn), id(kBob)}))
        << "the new member's details follow the membership";

    cid->send("MSG_CS_JOINFACTION", {clan.clanID});
    until(*cid, "MSG_SC_FLOATMSG");
    ann->send("MSG_CS_ANSWERSHENQING", {id(kCid), std::int64_t{1}});
    const std::vector<std::int64_t> three{id(kAnn), id(kBob), id(kCid)};
    EXPECT_EQ(InfoOf(until(*ann, "MSG_SC_MYFACTIONINFO").back()).members, three);
    const auto joined = until(*cid, "MSG_SC_MYFACTIONINFO");
    EXPECT_NE(Find(joined, "MSG_SC_MYFACTIONID"), nullptr) << "the membership comes first";
    EXPECT_EQ(InfoOf(joined.back()).members, three);
    EXPECT_EQ(InfoOf(until(*bob, "MSG_SC_MYFACTIONINFO").back()).members, three);

    // The same check is run on the details that the asker gets and on those the other members are
    // sent. asker does not own the client.
    struct Change {
        const char* what;
        TestClient* asker;
        const char* request;
        std::vector<protocol::Value> values;
        std::function<void(const Info&)> check;
    };
    // The order matters because the funds carry over: 300 - 100 for the prize gives 200, and Bob's
    // welfare then adds 2 diamonds and 1000 gold.
    const std::vector<Change> changes = {
        {"settings",
         ann.get(),
         "MSG_CS_SETFACTIONINFO",
         {kEmblem, std::string("news")},
         [](const Info& i) {
             EXPECT_EQ(i.icon, kEmblem);
             EXPECT_EQ(i.desc, "news");
         }},
        {"a prize",
         ann.get(),
         "MSG_CS_FENPEIPRIZE",
         {id(kCid), std::int64_t{100}, std::int64_t{0}},
         [](const Info& i) { EXPECT_EQ(i.diamond, 200); }},
        {"welfare",
         bob.get(),
         "MSG_CS_FACTIONFULI",
         {},
         [](const Info& i) {
             EXPECT_EQ(i.diamond, 202);
             EXPECT_EQ(i.money, 1000);
         }},
    };
    for (const Change& change : changes) {
        // Names the change in every failure, including those raised inside check, which would
        // otherwise not tell whose turn it was.
        SCOPED_TRACE(change.what);
        change.asker->send(change.request, change.values);
        const auto answer = until(*change.asker, "MSG_SC_FLOATMSG");
        ASSERT_NE(Last(answer, "MSG_SC_MYFACTIONINFO"), nullptr);
        change.check(InfoOf(*Last(answer, "MSG_SC_MYFACTIONINFO")));
        // Each of the others reads exactly one set of details per change. This keeps the
        // connections in step: one left unread would be compared with the values of the next
        // change.
        for (TestClient* member : {ann.get(), bob.get(), cid.get()})
            if (member != change.asker)
                change.check(InfoOf(until(*member, "MSG_SC_MYFACTIONINFO").back()));
    }

    cid->send("MSG_CS_TUICHUFACTION", {});
    until(*cid, "MSG_SC_FLOATMSG");
    const std::vector<std::int64_t> two{id(kAnn), id(kBob)};
    EXPECT_EQ(InfoOf(until(*ann, "MSG_SC_MYFACTIONINFO").back()).members, two) << "Cid left";
    EXPECT_EQ(InfoOf(until(*bob, "MSG_SC_MYFACTIONINFO").back()).members, two) << "Cid left";

    ann->send("MSG_CS_KICKMEMBER", {id(kBob)});
    until(*ann, "MSG_SC_MYFACTIONINFO");
    // Reads up to Bob's new membership and expects no clan details before it; the details without
    // him go to Ann.
    for (const auto& m : until(*bob, "MSG_SC_MYFACTIONID"))
        EXPECT_NE(m.name, "MSG_SC_MYFACTIONINFO") << "the kicked member is told the kick only";

    ann->send("MSG_CS_SETFACTIONINFO", {std::int64_t{1}, std::string("later")});
    // Waits until Ann's change has been answered, so that anything wrongly sent to Bob or Cid for
    // it would come before the answer to the list request that each makes next.
    until(*ann, "MSG_SC_FLOATMSG");
    for (TestClient* former : {bob.get(), cid.get()}) {
        former->send("MSG_CS_FACTIONLIST", {});  // its answer comes after anything sent before
        for (const auto& m : until(*former, "MSG_SC_FACTIONLIST"))
            EXPECT_NE(m.name, "MSG_SC_MYFACTIONINFO") << "a former member";
    }
}

}  // namespace
}  // namespace servertest
