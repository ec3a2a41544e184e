#pragma once
// The login texts, available from start-up, and the update endpoints of the update check.

#include <string>

// The texts, one line each in client/loginstrings_texts.inc.
#define TEXT_ENTRY(name, text) extern std::string name;
#include "client/loginstrings_texts.inc"
#undef TEXT_ENTRY

// The update endpoints: the version file, the update package and the server list. They start
// as the default set; UseAlternateUpdateEndpoints() switches to the alternate set (chosen by the
// stored key "ExConfig"). Both sets are build settings (MOONSTAR_UPDATE_BASE_URL and
// MOONSTAR_UPDATE_ALT_BASE_URL).
extern std::string update_verUrl;
extern std::string update_packUrl;
extern std::string update_ServerlistUrl;

void UseAlternateUpdateEndpoints();

// Every login text and the default update endpoints back in place.
void InitLoginstringsUnit();
