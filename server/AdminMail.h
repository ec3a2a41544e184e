#pragma once
// The operator's mail command: `moonstar-server mail ...` sends one mail to one account or to
// every account, straight into the player database of the data directory, and exits. It is a
// mode of the executable, run by whoever may read and write the data directory; nothing of it is
// reachable over the network. A running server shows the mail when the player next opens the
// mail box, and counts it in the new-mail badge at the next login. Boss challenges are not
// offered as attachments: the server keeps no boss challenge counts to credit them to yet.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/Config.h"
#include "server/MailStore.h"

namespace server {

struct MailCommand {
    ServerConfig config;             // --config and --data-dir, as for the server
    std::optional<std::int64_t> to;  // --to ACTOR_ID; absent with --to-all
    MailDraft draft;
};

// Parses the arguments after the word "mail"; on failure returns nothing with the reason.
std::optional<MailCommand> ParseMailCommand(const std::vector<std::string>& args,
                                            std::string& error);

// Sends the mail in one transaction (to nobody at all when an account is unknown); returns how
// many mails were sent. Throws std::runtime_error with a message for the operator.
int RunMailCommand(const MailCommand& command);

std::string MailUsageText();

}  // namespace server
