// The signals whose default action would end the process: a run takes each of them as a
// hang-up with its own number, so that every way out is the clean one.
#pragma once

#include <csignal>

namespace app {

inline constexpr int kEndSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGPIPE, SIGALRM,
                                      SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ};

}  // namespace app
