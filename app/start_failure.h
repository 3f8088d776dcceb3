// Why the card could not start, as one line for standard error: the box it showed goes with
// the screen (the terminal's alternate screen, a headless run), so the line says it again,
// with what stands in the way and what to do.
#pragma once

#include <string>

#include "QMR92/card.h"
#include "app/options.h"

namespace app {

// The line (without the program's name) for a failure of a run in options.dir; tail is the
// DOS command tail as the card was given it.
std::string start_failure_reason(qmr92::StartFailure failure, const RunOptions& options,
                                 const std::string& tail);

}  // namespace app
