// moonstar-server: the reference game server.

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <iostream>
#include <memory>

#include "server/AdminMail.h"
#include "server/ServerApp.h"
#include "server/ServerLog.h"

namespace {

// `moonstar-server mail ...`: the operator's mail command.
int RunMail(const std::vector<std::string>& args) {
    // Help is recognised only as the first argument and goes to standard output with status 0; a
    // parse error prints the same usage text to standard error and returns 2, while a failed run
    // returns 1.
    if (!args.empty() && (args.front() == "--help" || args.front() == "-h")) {
        std::cout << server::MailUsageText();
        return 0;
    }
    std::string error;
    auto command = server::ParseMailCommand(args, error);
    if (!command) {
        std::cerr << "moonstar-server mail: " << error << "\n" << server::MailUsageText();
        return 2;
    }
    ::umask(077);
    try {
        const int sent = server::RunMailCommand(*command);
        std::cout << "sent " << sent << (sent == 1 ? " mail" : " mails") << std::endl;
    } catch (const std::exception& failure) {
        std::cerr << "moonstar-server mail: " << failure.what() << "\n";
        return 1;
    }
    return 0;
}

// The wall clock, moved forward by the steps a test asks for (test_clock_step_seconds).
class SteppedClock {
public:
    std::chrono::system_clock::time_point now() const {
        return std::chrono::system_clock::now() + std::chrono::nanoseconds(ahead_.load());
    }
    // Takes wall time, not game time, and adds to the earlier steps, so two steps of 60 s leave
    // the clock 120 s ahead.
    void step(std::chrono::nanoseconds wall) { ahead_ += wall.count(); }

private:
    // Nanoseconds ahead of the system clock; atomic, so a reading on one thread may overlap a step
    // on another.
    std::atomic<std::int64_t> ahead_{0};
};

// Each SIGUSR1 moves the game clock `gameSeconds` forward (wall seconds times the time scale).
void StepClockOnSignal(asio::signal_set& signals, SteppedClock& clock, int gameSeconds,
                       double timeScale) {
    // One wait delivers one signal, so the handler arms the next itself. It holds `signals` and
    // `clock` by reference, and both must outlive the pending wait.
    signals.async_wait([&signals, &clock, gameSeconds, timeScale](const asio::error_code& ec, int) {
        // A cancelled wait arrives here as an error, and returning without a new wait ends the
        // chain.
        if (ec) return;
        // Game seconds become wall seconds: 3600 at a time scale of 60 move the wall clock by 60
        // s. The scale must not be zero.
        clock.step(std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::duration<double>(gameSeconds / timeScale)));
        server::ServerLog("test clock: " + std::to_string(gameSeconds) + " game seconds forward");
        StepClockOnSignal(signals, clock, gameSeconds, timeScale);
    });
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Checked before the server's own options are parsed; the word `mail` itself is dropped.
    if (!args.empty() && args.front() == "mail") return RunMail({args.begin() + 1, args.end()});
    std::string error;
    auto commandLine = server::ParseCommandLine(args, error);
    if (!commandLine) {
        std::cerr << "moonstar-server: " << error << "\n" << server::UsageText();
        return 2;
    }
    if (commandLine->showHelp) {
        std::cout << server::UsageText();
        return 0;
    }
    // Writing to a connection the peer has closed would otherwise end the process by default; now
    // the write fails with an error.
    std::signal(SIGPIPE, SIG_IGN);
    // The database and the secret in the data directory are for this server's user alone.
    ::umask(077);
    try {
        const server::ServerConfig& config = commandLine->config;
        auto stepped = std::make_shared<SteppedClock>();
        server::GameClock::Source clock = server::ServerApp::SystemClock;
        if (config.testClockStepSeconds > 0) clock = [stepped] { return stepped->now(); };
        server::ServerApp app(config, clock);
        // Declared after `app`, so it is destroyed before the io context it uses.
        asio::signal_set clockSteps(app.io());
        if (config.testClockStepSeconds > 0) {
            clockSteps.add(SIGUSR1);
            StepClockOnSignal(clockSteps, *stepped, config.testClockStepSeconds, config.timeScale);
        }
        asio::signal_set signals(app.io(), SIGINT, SIGTERM);
        signals.async_wait([&app](const asio::error_code& ec, int signal) {
            if (ec) return;
            server::ServerLog("signal " + std::to_string(signal) + ": stopping");
            app.stop();
        });
        app.start();
        // Printed once start has returned; `std::endl` flushes, so a program reading through a
        // pipe gets the ports at once.
        std::cout << "listening game=" << app.gamePort() << " http=" << app.httpPort() << std::endl;
        app.run();
        server::ServerLog("stopped");
    } catch (const std::exception& failure) {
        std::cerr << "moonstar-server: " << failure.what() << "\n";
        return 1;
    }
    return 0;
}
