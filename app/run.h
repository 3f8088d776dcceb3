// Setting up a run of the card (or of the screen library tool's show) on the host.
#pragma once

#include <functional>
#include <string>

#include "app/options.h"
#include "pc/pc.h"

namespace app {

// Runs body on a PC built from the options, with the script, trace, sound, frontend and
// signal handling they ask for; returns body's exit status (or a usage or host error
// status, with the message on standard error). The terminal is given back before anything
// is printed.
int run_on_pc(const RunOptions& options, const std::string& program, const std::function<int(pc::Pc&)>& body);

// The card itself.
int run_card(const RunOptions& options);

// --play: the strings through the music player, then exit.
int run_play(const RunOptions& options);

}  // namespace app
