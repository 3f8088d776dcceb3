// qmr92: the Quillmere holiday greeting card of 1992.
#include <cstdio>

#include "app/options.h"
#include "app/run.h"

int main(int argc, char** argv) {
  app::RunOptions options;
  app::ParseResult parsed =
      app::parse_options(argc, argv, options, "qmr92", "The Quillmere holiday greeting card of 1992.");
  if (parsed.outcome == app::ParseResult::Outcome::exit) {
    if (!parsed.output.empty()) std::fputs(parsed.output.c_str(), stdout);
    if (!parsed.error.empty()) std::fprintf(stderr, "%s\n", parsed.error.c_str());
    return parsed.status;
  }
  if (!options.play.empty()) return app::run_play(options);
  return app::run_card(options);
}
