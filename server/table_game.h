// What makes a demo a table game, read from its text alone; shared by the
// submission check and the verifier, which checks again what it is given.
#pragma once
#include <string>

#include "replay/script.h"
#include "server/verify.h"

namespace vel::table {

// Parses a normalised demo and checks that it is a table game within the
// limits: a demo, its three save lines all '-', its end line, its last frame
// and its key lines within bounds. False with the problem (422).
bool readTableGame(const std::string& text, Script& script, Problem& problem);

// The hash of the first `events` key lines of a parsed demo, as playHash.
std::string playHashOfEvents(const Script& script, int64_t events);

}  // namespace vel::table
