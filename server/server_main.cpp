// moonstar-server: the reference game server.

#include <sys/stat.h>

#include <csignal>
#include <iostream>

#include "server/ServerApp.h"
#include "server/ServerLog.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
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
    std::signal(SIGPIPE, SIG_IGN);
    // The database and the secret in the data directory are for this server's user alone.
    ::umask(077);
    try {
        server::ServerApp app(commandLine->config);
        asio::signal_set signals(app.io(), SIGINT, SIGTERM);
        signals.async_wait([&app](const asio::error_code& ec, int signal) {
            if (ec) return;
            server::ServerLog("signal " + std::to_string(signal) + ": stopping");
            app.stop();
        });
        app.start();
        std::cout << "listening game=" << app.gamePort() << " http=" << app.httpPort() << std::endl;
        app.run();
        server::ServerLog("stopped");
    } catch (const std::exception& failure) {
        std::cerr << "moonstar-server: " << failure.what() << "\n";
        return 1;
    }
    return 0;
}
