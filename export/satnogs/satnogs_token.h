// The SatNOGS DB API token: from SATNOGS_TOKEN in the environment, else from
// the file $XDG_CONFIG_HOME/corvane/satnogs-token (default ~/.config/…),
// which must be readable by its owner only. Never from the command line,
// where every user of the machine sees it, and never written in a message.
#pragma once

#include <string>

namespace corvane {

struct SatnogsToken {
  std::string token;  // empty: none set
  std::string error;  // an unsafe or unreadable token file, with the way out
};

SatnogsToken ReadSatnogsToken();

// $XDG_CONFIG_HOME/corvane/satnogs-token or ~/.config/corvane/satnogs-token.
std::string SatnogsTokenPath();

// How to give a token, for the message that none was given or it was refused.
std::string SatnogsTokenHelp();

}  // namespace corvane
