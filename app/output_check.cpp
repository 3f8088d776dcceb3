#include "app/output_check.h"

#include <strings.h>
#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "QMR92/card.h"
#include "QMR92/exit_status.h"
#include "app/private_dir.h"
#include "pc/output_file.h"

namespace app {

namespace {

namespace fs = std::filesystem;

struct Guarded {
  dev_t dev;
  ino_t ino;
  std::string what;
};

bool same(const struct stat& st, dev_t dev, ino_t ino) { return st.st_dev == dev && st.st_ino == ino; }

class Guard {
 public:
  explicit Guard(const RunOptions& o) {
    struct stat st {};
    if (::stat(o.dir.c_str(), &st) == 0) {
      card_dir_ = st;
      has_dir_ = true;
    }
    // The card's files as DOS finds them there, in whatever case the folder holds them.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(o.dir, ec)) {
      for (const auto& [name, what] : kCardFiles) {
        if (strcasecmp(entry.path().filename().c_str(), name) == 0 && ::stat(entry.path().c_str(), &st) == 0)
          files_.push_back({st.st_dev, st.st_ino, what});
      }
    }
    for (const std::string& file : o.read_only) {
      if (::stat(file.c_str(), &st) == 0)
        files_.push_back({st.st_dev, st.st_ino, file + ", which this run only reads"});
    }
  }

  // What the output would overwrite that it must not; empty when nothing.
  std::string clash(const std::string& output) const {
    auto target = host::resolve_output(output);
    if (!target) return {};  // opening it says why
    if (target->has_identity) {
      for (const Guarded& g : files_)
        if (target->dev == g.dev && target->ino == g.ino) return g.what;
    }
    if (!has_dir_ || target->kind == host::OutputTarget::Kind::descriptor) return {};
    fs::path p(target->path);
    struct stat parent {};
    if (::stat(p.has_parent_path() ? p.parent_path().c_str() : ".", &parent) != 0 ||
        !same(parent, card_dir_.st_dev, card_dir_.st_ino))
      return {};
    for (const auto& [name, what] : kCardFiles)
      if (strcasecmp(p.filename().c_str(), name) == 0) return what;
    return {};
  }

 private:
  static constexpr std::pair<const char*, const char*> kCardFiles[] = {
      {qmr92::kLibraryName, "the card's library, which is never written"},
      {qmr92::kWorkingLibraryName, "the card's working copy, which only the card writes"},
  };
  struct stat card_dir_ {};
  bool has_dir_ = false;
  std::vector<Guarded> files_;
};

}  // namespace

host::Result<void> check_outputs(const RunOptions& o, const frontends::headless::Script& script) {
  struct Output {
    std::string option, path;
    host::OutputAccess access;
  };
  std::vector<Output> outputs;
  auto add = [&](const char* option, const std::string& path, host::OutputAccess access) {
    if (!path.empty()) outputs.push_back({option, path, access});
  };
  add("--trace", o.trace, host::OutputAccess::stream);
  add("--wav", o.wav, host::OutputAccess::stream);
  add("--video", o.video, host::OutputAccess::seek);
  add("--cast", o.cast, host::OutputAccess::stream);

  const Guard guard(o);
  for (const Output& out : outputs) {
    if (std::string what = guard.clash(out.path); !what.empty())
      return host::fail(out.option + "=" + out.path + ": that is " + what, qmr92::kExitUsage);
  }
  for (const auto& action : script.actions) {
    if (action.kind != frontends::headless::ScriptAction::Kind::dump) continue;
    if (std::string what = guard.clash(action.argument); !what.empty()) {
      return host::fail(
          o.script + ":" + std::to_string(action.line) + ": dump " + action.argument + ": that is " + what,
          qmr92::kExitUsage);
    }
  }
  for (const Output& out : outputs) {
    if (auto usable = host::check_output(out.path, out.access); !usable)
      return host::fail("cannot write " + out.path + ": " + usable.error(), qmr92::kExitHostError);
  }
  return {};
}

void keep_libraries(RunOptions& o) {
  if (fs::path installed = installed_library(); !installed.empty()) o.read_only.push_back(installed.string());
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(o.dir, ec)) {
    if (strcasecmp(entry.path().filename().c_str(), qmr92::kLibraryName) == 0)
      o.read_only.push_back(entry.path().string());
  }
}

}  // namespace app
