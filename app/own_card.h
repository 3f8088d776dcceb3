// qmr92 --card=DIR: the card's own library with the folder's pictures in their places,
// enciphered with the card's password in a private working folder (never in DIR), and the
// folder's greeting on the ticker unless --greeting gives one.
#pragma once

#include <optional>

#include "app/options.h"
#include "app/private_dir.h"

namespace app {

// Does nothing without --card. Otherwise makes the library in a fresh private folder held by
// `own` (with `held` holding off the end signals until the run takes them) and points the run
// there. Returns 0, or the exit status after the one-line reason on standard error: 2 for the
// card folder, 4 when there is no library to start from, 5 when it cannot be prepared.
int prepare_own_card(RunOptions& options, std::optional<HeldSignals>& held, std::optional<PrivateDir>& own);

}  // namespace app
