// qmr92: the Quillmere holiday greeting card of 1992.
#include <cstdio>

#include "app/internal_error.h"
#include "app/options.h"
#include "app/run.h"

// Parsing runs inside the wrapped lambda too, so end_internal_errors covers it as well as the run.
int main(int argc, char** argv) {
  return app::end_internal_errors("qmr92", [&] {
    app::RunOptions options;
    auto parsed =
        app::parse_options(argc, argv, options, "qmr92", "The Quillmere holiday greeting card of 1992.");
    if (!parsed) {
      std::fprintf(stderr, "%s\n", parsed.error().c_str());
      return parsed.status();
    }
    // Text the options ask to have printed goes to standard output and ends the program with 0,
    // before a run starts.
    if (parsed->print) {
      std::fputs(parsed->print->c_str(), stdout);
      return 0;
    }
    if (!options.play.empty()) return app::run_play(options);
    return app::run_card(options);
  });
}
