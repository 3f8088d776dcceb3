/*
 * Refuses a run whose outputs would overwrite files it must keep, or each other. A Guard built
 * from the options notes the identities of the protected files and of the card's folders. The
 * options' outputs and the script's dumps are then held against it, resolved paths are compared
 * for collisions, and last the host is asked whether the options' outputs can be written. The
 * first failure ends the check. keep_libraries fills two of the lists the Guard reads, so it has
 * to run before the check and before o.dir is pointed elsewhere.
 */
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

// Device and inode together identify a file whatever path or link leads to it; `what` becomes the
// end of the error line, after "that is ".
struct Guarded {
  dev_t dev;
  ino_t ino;
  std::string what;
};

constexpr std::pair<const char*, const char*> kCardFiles[] = {
    {qmr92::kLibraryName, "the card's library, which is never written"},
    {qmr92::kWorkingLibraryName, "the card's working copy, which only the card writes"},
};

// Clashes are found in two ways: by identity for files that exist, and by folder and name for card
// files that may not exist yet.
class Guard {
 public:
  explicit Guard(const RunOptions& o) {
    std::vector<std::string> dirs = o.card_dirs;
    // o.dir may already be a private folder while card_dirs still names the original one, so both
    // are guarded. When they are the same folder its entries are merely repeated.
    dirs.push_back(o.dir);
    struct stat st {};
    for (const std::string& dir : dirs) {
      // A folder that cannot be examined is skipped and takes no part in either comparison.
      if (::stat(dir.c_str(), &st) != 0) continue;
      // Stored before the scan, because the loop below reuses `st` for the files it finds.
      dirs_.push_back(st);
      // The card's files as DOS finds them there, in whatever case the folder holds them.
      std::error_code ec;
      for (const auto& entry : fs::directory_iterator(dir, ec)) {
        for (const auto& [name, what] : kCardFiles) {
          if (strcasecmp(entry.path().filename().c_str(), name) == 0 &&
              ::stat(entry.path().c_str(), &st) == 0)
            files_.push_back({st.st_dev, st.st_ino, what});
        }
      }
    }
    for (const std::string& file : o.read_only) {
      // stat follows links, so the identity kept is that of the file a link leads to. A read-only
      // file that cannot be found is left out.
      if (::stat(file.c_str(), &st) == 0)
        files_.push_back({st.st_dev, st.st_ino, file + ", which this run only reads"});
    }
  }

  // What the output would overwrite that it must not; empty when nothing.
  std::string clash(const std::string& output) const {
    auto target = host::resolve_output(output);
    if (!target) return {};  // opening it says why
    // Done before the name test, so a guarded file is recognised even when the output reaches it
    // from another folder or under another name.
    if (target->has_identity) {
      for (const Guarded& g : files_)
        if (target->dev == g.dev && target->ino == g.ino) return g.what;
    }
    // A descriptor has no folder and name to compare, so only the identity test above applies to
    // it.
    if (target->kind == host::OutputTarget::Kind::descriptor) return {};
    // A name DOS would take for one of the card's files, made yet or not.
    fs::path p(target->path);
    struct stat parent {};
    // A bare name such as "out.wav" has an empty parent path, and its folder is then the current
    // one. If the parent cannot be examined, it cannot be matched with a card folder.
    if (::stat(p.has_parent_path() ? p.parent_path().c_str() : ".", &parent) != 0) return {};
    for (const struct stat& dir : dirs_) {
      // Folders are compared by identity too, so a relative path, an absolute one and a linked one
      // to the same folder all match.
      if (dir.st_dev != parent.st_dev || dir.st_ino != parent.st_ino) continue;
      for (const auto& [name, what] : kCardFiles)
        if (strcasecmp(p.filename().c_str(), name) == 0) return what;
    }
    return {};
  }

 private:
  std::vector<struct stat> dirs_;
  std::vector<Guarded> files_;
};

// The file an output would replace, to tell two outputs aimed at one file; empty for a
// stream (two writers into one pipe is the user's to want) or a name that leads nowhere.
std::string file_of(const std::string& output) {
  auto target = host::resolve_output(output);
  if (!target ||
      (target->kind != host::OutputTarget::Kind::file && target->kind != host::OutputTarget::Kind::fresh))
    return {};
  std::error_code ec;
  // weakly_canonical resolves the part of the path that exists and normalises the rest, so a file
  // not yet made still gets a comparable path. With an existing folder "a", "a/../x.wav" and
  // "x.wav" come out equal.
  fs::path p = fs::weakly_canonical(fs::absolute(target->path, ec), ec);
  return ec ? std::string() : p.string();
}

}  // namespace

host::Result<void> check_outputs(const RunOptions& o, const frontends::headless::Script& script) {
  struct Output {
    std::string option, path;
    host::OutputAccess access;
  };
  std::vector<Output> outputs;
  auto add = [&](const char* option, const std::string& path, host::OutputAccess access) {
    // An option left empty asks for no output and is dropped here, so the loops below see only
    // real paths.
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
  // Dumps get the same guard as the options, but their message gives the script and line instead
  // of an option.
  for (const auto& action : script.actions) {
    if (action.kind != frontends::headless::ScriptAction::Kind::dump) continue;
    if (std::string what = guard.clash(action.argument); !what.empty()) {
      return host::fail(
          o.script + ":" + std::to_string(action.line) + ": dump " + action.argument + ": that is " + what,
          qmr92::kExitUsage);
    }
  }
  // Two outputs renamed into one file: only the last would be left.
  std::vector<std::pair<std::string, std::string>> files;  // file, the option aiming at it
  for (const Output& out : outputs) {
    if (std::string file = file_of(out.path); !file.empty()) files.emplace_back(file, out.option);
  }
  for (const auto& action : script.actions) {
    if (action.kind != frontends::headless::ScriptAction::Kind::dump) continue;
    std::string file = file_of(action.argument);
    // `files` holds the options' outputs only, so a dump is compared with those and not with other
    // dumps. An empty `file` means a stream or an unresolved name, which matches nothing.
    for (const auto& [other, option] : files) {
      if (!file.empty() && file == other)
        return host::fail(o.script + ":" + std::to_string(action.line) + ": dump " + action.argument + ": " +
                              option + " writes that file too",
                          qmr92::kExitUsage);
    }
  }
  for (size_t i = 0; i < files.size(); ++i) {
    // Starting at i + 1 compares each pair once. If --trace and --wav share a path, i is 0 and j
    // is 1, and the message begins "--wav and --trace".
    for (size_t j = i + 1; j < files.size(); ++j) {
      if (files[i].first == files[j].first)
        return host::fail(
            files[j].second + " and " + files[i].second + " name the same file, " + files[i].first,
            qmr92::kExitUsage);
    }
  }
  // Comes last so that a usage error is reported ahead of a host file error when a run has both.
  for (const Output& out : outputs) {
    if (auto usable = host::check_output(out.path, out.access); !usable)
      return host::fail("cannot write " + out.path + ": " + usable.error(), qmr92::kExitHostError);
  }
  return {};
}

// Both lists are appended to, keeping what they already held; with no installed library only the
// folder is added.
void keep_libraries(RunOptions& o) {
  if (fs::path installed = installed_library(); !installed.empty()) o.read_only.push_back(installed.string());
  o.card_dirs.push_back(o.dir);
}

}  // namespace app
