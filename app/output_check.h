// The outputs a run is asked for (trace, WAV, video, cast, the script's dumps), checked
// together before anything is opened.
#pragma once

#include "app/options.h"
#include "frontends/headless/script.h"
#include "pc/result.h"

namespace app {

// None may be the card's library or working copy (the same file through any link, or in the
// card's folder a name DOS would take for one, whatever its case, made yet or not), nor one of
// o.read_only: a usage error. None may be what no output can go to (a folder, a link to
// nothing), and the video, finished by seeking, no pipe or device: a host file error. Nor may
// two outputs (a dump and another) be renamed into one file: a usage error. The failure is
// one line with its exit status.
host::Result<void> check_outputs(const RunOptions& o, const frontends::headless::Script& script);

// Adds the installed library to o.read_only and the card's folder to o.card_dirs: a run that
// plays a copy in a folder of its own must not write them either.
void keep_libraries(RunOptions& o);

}  // namespace app
