#pragma once
// The bot session of the client (moonstar --bot-seconds N): a curious player who goes through the
// login screens and then taps around the game until the session's time is up. It acts only
// through the touch dispatcher, at the centre of the widgets it finds by their tags and names,
// and it reads the game the way a player does: from the widget tree (labels, popups, the screen
// shown), plus the login loops' states to tell a finished attempt from one still running.
//
// The walk: wait for the update check (its first label is reported as it changes) and the server
// selection screen; close any notice box; tap the enter button; wait for the game scene and the
// account message; report "bot: logged in as ..., level L, gold G" from the main screen's top
// bar; then, a step every PLAY_STEP_SECONDS, tap the bottom menu buttons and the main screen's
// buttons that exist (going back to the main screen first when another one is shown), closing
// whatever popup a tap opened. Every step writes one line starting with "bot: ".
//
// Time is the director's clock, so the real clock drives it in the executable and the manual
// clock in tests. The session's seconds are seconds of play, counted from the login, so a slow
// machine does not eat them; the way in has a deadline of its own. A failed update check or
// login attempt ends the session at once, with the reason the screens show.

#include <functional>
#include <optional>
#include <string>

namespace engine {
class Node;
}

namespace bot {

// Seconds between two taps while logging in and while playing.
inline constexpr double LOGIN_STEP_SECONDS = 0.5;
inline constexpr double PLAY_STEP_SECONDS = 0.8;
// How long the way in (update check, server selection, login) may take by default.
inline constexpr double LOGIN_DEADLINE_SECONDS = 60.0;

// Exit codes of the session.
inline constexpr int BOT_PLAYING = 0;
inline constexpr int BOT_FAILED = 1;

class AutoPlayer {
public:
    using Output = std::function<void(const std::string& line)>;

    // sessionSeconds counts from the login; loginSeconds, the deadline of the way in, from the
    // first update(). Lines go to output (stdout by default).
    explicit AutoPlayer(double sessionSeconds, Output output = {},
                        double loginSeconds = LOGIN_DEADLINE_SECONDS);

    // One look at the running scene and at most one tap. Call it between frames, where the
    // platform delivers touches. False once the session is over.
    bool update();

    bool finished() const { return phase_ == Phase::Over; }
    bool loggedIn() const { return loggedIn_; }
    // BOT_PLAYING when the session ended logged in with the link up; BOT_FAILED otherwise
    // (also while the session still runs and has not logged in yet).
    int exitCode() const;
    // Why the session failed; empty while nothing failed.
    const std::string& failure() const { return failure_; }
    int taps() const { return taps_; }

private:
    enum class Phase { CheckingUpdate, ChoosingServer, LoggingIn, EnteringGame, Playing, Over };

    void checkUpdate();
    void chooseServer();
    void watchLogin();
    void enterGame();
    void play();
    void endSession();

    bool closeNoticeBox(engine::Node& scene);
    bool closePopup();
    void tapNextTourStop();
    void reportChange(const std::string& what, std::optional<std::string>& last,
                      const std::string& now);
    void say(const std::string& line);
    void fail(const std::string& reason);
    void tap(engine::Node& node);
    bool readyToAct(double pause);
    std::string playerSummary() const;

    double sessionSeconds_;
    Output output_;
    double loginSeconds_;
    Phase phase_ = Phase::CheckingUpdate;
    std::optional<double> start_;
    double playingSince_ = 0.0;
    double now_ = 0.0;
    double nextActionAt_ = 0.0;
    bool loggedIn_ = false;
    bool linkLost_ = false;
    int taps_ = 0;
    std::size_t tourStop_ = 0;
    int closeAttempts_ = 0;
    std::string failure_;
    std::optional<std::string> checkText_;
    std::optional<std::string> statusText_;
};

}  // namespace bot
