#pragma once
// The server's settings: a `key = value` file (lines starting with '#' are comments) and
// command-line overrides. A port of 0 means "choose a free port".

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace server {

struct ServerConfig {
    std::string bind = "127.0.0.1";  // address both listeners bind to
    std::string advertisedIp;        // game address written into server.txt; empty: `bind`
    int gamePort = 28000;
    int httpPort = 28080;
    std::filesystem::path dataDir = "moonstar-data";
    std::filesystem::path updateDir;  // empty: <dataDir>/updates
    // Secret update key that signs the server list ("server.txt.sig"); empty:
    // <dataDir>/update_sign.key. Without it the list goes out unsigned and clients refuse it.
    std::filesystem::path updateKeyFile;
    // Folders holding "scripts/*.script", searched in order; empty: the source assets, then
    // the build's generated assets.
    std::vector<std::filesystem::path> assetRoots;
    std::filesystem::path giftCodesFile;  // empty: <dataDir>/giftcodes.txt
    // Secret that signs the store stand-in's payment receipts; empty: <dataDir>/pay.key (made
    // at the first start, like the account secret).
    std::filesystem::path payKeyFile;
    double timeScale = 1.0;                  // game time runs this many times faster (tests)
    std::optional<std::string> maintenance;  // when set, every login gets this notice
    std::string notice;                      // rich-text notice of the server list
    int serverIndex = 1;
    std::string serverName = "星辰一区";
    int serverStatus = 1;
    int maxSessions = 1000;           // players logged in at once
    double loginTimeoutSeconds = 60;  // a connection that does not log in by then is closed
    // Connections that have not logged in yet, counted apart from the players.
    int maxUnauthenticated = 256;
    int maxUnauthenticatedPerAddress = 16;
    int maxQueuedBytes = 256 * 1024;  // output a connection has not read; then it is closed
    double maxUnreadSeconds = 30;     // as long as queued output may wait for the peer to read
    double idleTimeoutSeconds = 600;  // a player from whom nothing came and who read nothing
    int maxFailedLogins = 5;          // refused logins of one connection before it is closed
    int logLinesPerConnection = 10;   // log lines about one connection a second
    int logLinesPerSecond = 200;      // log lines of the whole server a second
    int workers = 2;                  // threads of the battle simulations
    double dbBusyTimeoutSeconds = 1;  // a locked database refuses a login after this long
    int httpWorkers = 32;             // threads serving HTTP requests
    double httpTimeoutSeconds = 5;    // a read or write of an HTTP client may take this long
    int storeLoginsPerMinute = 30;    // store account requests of one address a minute
    int renameCost = 100;             // diamonds for every rename after the first name
    // The clan battle's cycle in game seconds: sign-up, waiting, battle and rest, one after the
    // other, starting `clanBattleOffsetSeconds` past each multiple of the cycle's length on the
    // game clock. The defaults make a day (UTC): sign-up until 20:00, waiting until 20:30, the
    // battle until 21:30, then rest.
    int clanBattleSignUpSeconds = 72000;
    int clanBattleWaitSeconds = 1800;
    int clanBattleFightSeconds = 3600;
    int clanBattleRestSeconds = 9000;
    int clanBattleOffsetSeconds = 0;
    // Tests only: each SIGUSR1 moves the game clock this many game seconds forward, so that a
    // test ends a phase of the game's schedule once its clients are ready rather than racing
    // the wall clock. 0 (the default) leaves SIGUSR1 unhandled.
    int testClockStepSeconds = 0;
    // Game time (seconds since the Unix epoch) the clock starts from at a time scale other than
    // 1, when later than the wall clock's: end-to-end tests start at a known time of day, away
    // from a day's start. A game time stored by an earlier run that is later still wins.
    std::optional<std::int64_t> gameTimeStart;

    std::filesystem::path effectiveUpdateDir() const;
    std::filesystem::path effectiveUpdateKeyFile() const;
    std::filesystem::path effectiveGiftCodesFile() const;
    std::filesystem::path effectivePayKeyFile() const;
    std::vector<std::filesystem::path> effectiveAssetRoots() const;
    std::string effectiveAdvertisedIp() const;
};

// Applies one `key = value` setting; returns an error text for an unknown key or a bad value.
std::optional<std::string> ApplySetting(ServerConfig& config, const std::string& key,
                                        const std::string& value);

// Reads a settings file into config; returns an error text naming the line at fault.
std::optional<std::string> LoadConfigFile(const std::filesystem::path& path, ServerConfig& config);

struct CommandLine {
    ServerConfig config;
    bool showHelp = false;
};

// `--config FILE` is read first, then the other options override it: --data-dir, --game-port,
// --http-port, --bind, --time-scale, --maintenance TEXT, --assets DIR (repeatable).
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args,
                                            std::string& error);

std::string UsageText();

}  // namespace server
