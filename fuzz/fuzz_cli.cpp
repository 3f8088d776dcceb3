// libFuzzer target: the command line. Arguments cut at 00h bytes; every outcome is a run
// with checked options, or an exit with its text and a usage status.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/version.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> words{"qmr92"};
  std::string word;
  for (size_t i = 0; i < size && words.size() < 24; ++i) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word += static_cast<char>(data[i]);
    }
  }
  words.push_back(word);
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  app::RunOptions options;
  auto r = app::parse_options(static_cast<int>(words.size()), argv.data(), options, "qmr92", "fuzz");
  if (!r) {
    if (r.status() != 2 || r.error().empty() || r.error().find('\n') != std::string::npos) std::abort();
    return 0;
  }
  if (r->print) return 0;
  if (options.volume < 0 || options.volume > 100) std::abort();
  if (options.max_time_ns && *options.max_time_ns < 0) std::abort();
  return 0;
}

namespace app {
const char* const kVersion = "fuzz";  // written by the build for the programs
const char* const kRevision = "";
}  // namespace app
