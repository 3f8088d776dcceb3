// scrnlib: builds, lists and unpacks the card's screen libraries, converts screens to and from
// other text-art formats and shows them as the card does. Exit status: 0 done, 1 a failure,
// 2 a usage error, 8 the card runs in the file's directory (show: also the run's own statuses).
#include <sys/stat.h>
#include <unistd.h>
#include <CLI/CLI.hpp>

#include <cctype>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "QMR92/card.h"
#include "QMR92/exit_status.h"
#include "QMR92/password.h"
#include "SCRNDISP/screen_display.h"
#include "app/dir_lock.h"
#include "app/internal_error.h"
#include "app/options.h"
#include "app/private_dir.h"
#include "app/run.h"
#include "app/version.h"
#include "frontends/headless/script.h"
#include "frontends/raster/screen_png.h"
#include "pc/cp437.h"
#include "pc/output_file.h"
#include "pc/printable.h"
#include "runtime/console.h"
#include "toolkit/dos_files.h"
#include "toolkit/timing.h"
#include "toolkit/video.h"
#include "tools/scrnlib/card_folder.h"
#include "tools/scrnlib/cipher.h"
#include "tools/scrnlib/file_io.h"
#include "tools/scrnlib/interchange.h"
#include "tools/scrnlib/library.h"
#include "tools/scrnlib/photo.h"
#include "tools/scrnlib/screen.h"
#include "tools/scrnlib/source.h"

namespace fs = std::filesystem;

namespace scrnlib {
namespace {

// One line on standard error; what it quotes from outside shows its control characters as
// escapes.
void say(const std::string& line) { std::fprintf(stderr, "scrnlib: %s\n", host::printable(line).c_str()); }

// A command line that cannot be carried out as given: exit status 2.
class UsageError : public Error {
 public:
  using Error::Error;
};

// A directory where the card runs: its files are the card's until it ends (exit status 8).
class DirectoryInUse : public Error {
 public:
  using Error::Error;
};

// Holds the lock of a file's directory that the card holds while it runs there.
struct CardDirectoryClaim {
  app::DirLock lock;
  CardDirectoryClaim(const fs::path& file, app::DirLock::Mode mode)
      : lock(file.has_parent_path() ? file.parent_path().string() : std::string(".")) {
    if (!lock.claim(mode)) {
      throw DirectoryInUse(file.string() +
                           ": the card is running in that directory; try again once it has ended");
    }
  }
};

// Outputs never replace an input, and replace another file only when asked to. A pipe or a
// device is written into, not replaced.
void check_output(const fs::path& out, const std::vector<fs::path>& inputs, bool force) {
  std::error_code ec;
  for (const fs::path& in : inputs) {
    if (fs::equivalent(out, in, ec)) throw UsageError(out.string() + ": is also an input; write elsewhere");
  }
  auto target = host::resolve_output(out.string());
  if (!target) throw Error(out.string() + ": cannot write: " + target.error());
  if (!force && target->kind == host::OutputTarget::Kind::file)
    throw UsageError(out.string() + ": exists; --force replaces it");
}

// Where "wrote ..." goes: standard output, unless the output itself went there.
std::FILE* notes_for(const fs::path& out) {
  struct stat so {};
  auto target = host::resolve_output(out.string());
  if (target && target->has_identity && ::fstat(STDOUT_FILENO, &so) == 0 && so.st_dev == target->dev &&
      so.st_ino == target->ino)
    return stderr;
  return stdout;
}

enum class Kind { kScr, kBin, kXb, kAns, kTxt, kPng, kJpeg, kOther };

Kind kind_of(const fs::path& path) {
  std::string ext = path.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".scr") return Kind::kScr;
  if (ext == ".bin") return Kind::kBin;
  if (ext == ".xb") return Kind::kXb;
  if (ext == ".ans") return Kind::kAns;
  if (ext == ".txt") return Kind::kTxt;
  if (ext == ".png") return Kind::kPng;
  if (ext == ".jpg" || ext == ".jpeg") return Kind::kJpeg;
  return Kind::kOther;
}

std::string shown(std::string_view cp437) { return "\"" + pc::cp437_to_utf8(cp437) + "\""; }

// Command-line text is UTF-8; screen names are code page 437.
std::string to_cp437(std::string_view utf8, const std::string& what) {
  std::string out;
  size_t pos = 0;
  while (pos < utf8.size()) {
    auto cp = pc::next_utf8(utf8, pos);
    auto code = cp ? pc::unicode_to_cp437(*cp) : std::nullopt;
    if (!code)
      throw UsageError(what + " \"" + std::string(utf8) + "\" has a character outside code page 437");
    out += static_cast<char>(*code);
  }
  return out;
}

// --password, else QMR92_PASSWORD, else the card's own. Never shown anywhere.
std::string resolve_password(const std::optional<std::string>& option) {
  std::string p;
  if (option) {
    p = *option;
  } else if (const char* env = std::getenv("QMR92_PASSWORD"); env && *env) {
    p = env;
  } else {
    p = qmr92::kDefaultPassword;
  }
  if (p.empty()) throw UsageError("the password is empty");
  if (p.size() > kMaxPasswordLength) throw UsageError("the password is longer than 4096 characters");
  return p;
}

// A picture file's stem as a screen name: the first 8 characters.
std::string name_from_stem(const fs::path& path) {
  std::string name = to_cp437(path.stem().string(), "the file name");
  size_t first = name.find_first_not_of(' ');
  name = first == std::string::npos ? "" : name.substr(first, name.find_last_not_of(' ') - first + 1);
  if (name.size() > kNameLength) {
    name.resize(kNameLength);
    say("note: " + path.string() + ": the screen is named " + shown(name) + " (the first 8 characters)");
  }
  return name;
}

bool is_picture(Kind kind) {
  return kind == Kind::kBin || kind == Kind::kXb || kind == Kind::kAns || kind == Kind::kPng ||
         kind == Kind::kJpeg;
}

Screen import_picture(const fs::path& path, Kind kind, const ImportOptions& options, Fit fit = Fit::pad) {
  std::vector<uint8_t> bytes = read_file(path);
  try {
    switch (kind) {
      case Kind::kBin: return import_bin(bytes, options);
      case Kind::kXb: return import_xb(bytes, options);
      case Kind::kAns: return import_ans(bytes, options);
      case Kind::kPng:
      case Kind::kJpeg: return import_photo(bytes, {options, fit, std::nullopt});
      default: break;
    }
  } catch (const UsageError&) {
    throw;
  } catch (const Error& e) {
    throw Error(path.string() + ": " + e.what());
  }
  throw UsageError(path.string() + ": not a picture file (.bin, .xb, .ans, .png or .jpg)");
}

// The library's bytes as the card reads them, deciphered where they need it.
std::vector<uint8_t> plain_library(const fs::path& path, const std::optional<std::string>& password,
                                   bool& deciphered) {
  std::vector<uint8_t> bytes = read_file(path);
  deciphered = !has_library_marker(bytes);
  if (deciphered) {
    crypt_buffer(bytes, resolve_password(password));
    if (!has_library_marker(bytes)) {
      throw Error(path.string() + ": not a screen library, or not with this password");
    }
  }
  return bytes;
}

std::vector<Entry> load_library(const fs::path& path, const std::optional<std::string>& password) {
  bool deciphered = false;
  std::vector<uint8_t> bytes = plain_library(path, password, deciphered);
  try {
    return read_library(bytes);
  } catch (const Error& e) {
    throw Error(path.string() + ": " + e.what());
  }
}

// The show command's line; the run options stay text until show_run_options checks them.
struct ShowCommand {
  std::string lib;
  std::vector<std::string> names;  // as typed (UTF-8)
  bool no_clear = false;
  app::RunOptions run;
  app::RunOptionText run_text;
};

struct Options {
  std::string lib, name, out;
  std::vector<std::string> files;
  std::vector<std::string> over;  // extract: the screens drawn first, bottom one first
  bool press_key = false;         // extract: with the pages' press-key line on the bottom row
  std::optional<std::string> password;
  std::optional<std::string> screen_name;
  int effect = 0;
  std::optional<int> rows;
  bool encipher = false;
  bool force = false;       // build, extract, import: replace existing outputs
  std::string fit = "pad";  // import, build: how a photo fills the screen
  std::string card;         // build: the folder of a card of one's own
  std::string base;         // build --card: the library it starts from
  ShowCommand show;
};

Fit photo_fit(const std::string& text) {
  Fit fit = Fit::pad;
  if (!parse_fit(text, fit)) throw UsageError("--fit: \"" + text + "\" is not pad or crop");
  return fit;
}

int run_list(const Options& o) {
  std::vector<Entry> entries = load_library(o.lib, o.password);
  std::printf("%5s  %-8s  %6s  %6s  %6s  %4s  %s\n", "#", "name", "start", "length", "effect", "rows",
              "rect");
  int index = 0;
  for (const Entry& e : entries) {
    const Screen& s = e.screen;
    std::printf("%5d  %-8s  %6d  %6d  %6d  %4d  %d %d %d %d\n", ++index, pc::cp437_to_utf8(s.name).c_str(),
                e.start, e.length, s.effect, s.rows, s.rect.top, s.rect.left, s.rect.bottom, s.rect.right);
  }
  return 0;
}

// The shipped library: beside the tool (its build folder), else the installed one.
fs::path shipped_library() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && fs::is_regular_file(exe.parent_path() / qmr92::kLibraryName, ec))
    return exe.parent_path() / qmr92::kLibraryName;
  return app::installed_library();
}

// build --card: the card's library with the folder's pictures in their places, enciphered as
// the card's Qmr.Qmr is.
int run_build_card(const Options& o) {
  if (!o.files.empty()) throw UsageError("build: SRC files or --card, not both");
  const fs::path base = o.base.empty() ? shipped_library() : fs::path(o.base);
  if (base.empty()) throw Error("no shipped Qmr.Qmr found; name the library to start from with --library");
  check_output(o.out, {base, fs::path(o.card) / kCardFile}, o.force);
  bool deciphered = false;
  std::vector<uint8_t> plain = plain_library(base, o.password, deciphered);
  OwnCard card = make_own_card(o.card, plain);
  crypt_buffer(card.library, resolve_password(o.password));
  write_file_atomic(o.out, card.library);
  std::printf("wrote %s: the card of %s, %d picture%s in %s place%s, %zu bytes, enciphered\n", o.out.c_str(),
              o.card.c_str(), card.replaced, card.replaced == 1 ? "" : "s",
              card.replaced == 1 ? "its" : "their", card.replaced == 1 ? "" : "s", card.library.size());
  return 0;
}

int run_build(const Options& o) {
  if (!o.card.empty()) return run_build_card(o);
  if (o.files.empty()) throw UsageError("build: SRC files, or --card=DIR, are needed");
  check_output(o.out, std::vector<fs::path>(o.files.begin(), o.files.end()), o.force);
  std::vector<Screen> screens;
  std::map<std::string, std::string> first_of;  // normal name -> the source that has it first
  for (const std::string& file : o.files) {
    const Kind kind = kind_of(file);
    Screen s;
    if (kind == Kind::kScr) {
      std::vector<uint8_t> bytes = read_file(file);
      s = parse_source(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), file);
    } else if (is_picture(kind)) {
      s = import_picture(file, kind, {name_from_stem(file), o.effect, o.rows}, photo_fit(o.fit));
    } else {
      throw UsageError(file + ": not a screen source (.scr, .bin, .xb, .ans, .png or .jpg)");
    }
    auto [it, fresh] = first_of.emplace(normal_name(s.name), file);
    if (!fresh) {
      say("note: " + file + ": " + shown(s.name) + " is also the name of " + it->second +
          ", which the card finds first");
    }
    screens.push_back(std::move(s));
  }
  std::vector<uint8_t> bytes = write_library(screens);
  if (o.encipher) crypt_buffer(bytes, resolve_password(o.password));
  write_file_atomic(o.out, bytes);
  std::fprintf(notes_for(o.out), "wrote %s: %zu screen%s, %zu bytes%s\n", o.out.c_str(), screens.size(),
               screens.size() == 1 ? "" : "s", bytes.size(), o.encipher ? ", enciphered" : "");
  return 0;
}

int run_extract(const Options& o) {
  const Kind kind = kind_of(o.out);
  if (kind == Kind::kOther) {
    throw UsageError(o.out + ": extract writes .scr, .bin, .xb, .ans, .txt or .png");
  }
  check_output(o.out, {o.lib}, o.force);
  std::vector<Entry> entries = load_library(o.lib, o.password);
  auto lookup = [&](const std::string& name) {
    const Entry* e = find_entry(entries, to_cp437(name, "the screen name"));
    if (!e) throw Error(o.lib + ": no screen named \"" + name + "\"");
    return &e->screen;
  };
  const Screen* picked = lookup(o.name);
  // With --over or --press-key, the whole screen as the card leaves it.
  Screen whole;
  if (!o.over.empty() || o.press_key) {
    std::vector<const Screen*> layers;
    for (const std::string& name : o.over) layers.push_back(lookup(name));
    layers.push_back(picked);
    whole = composed(layers);
    if (o.press_key) put_press_key_line(whole);
    picked = &whole;
  }
  const Screen& s = *picked;
  if (kind == Kind::kPng) {
    // As the card shows it on a cleared screen of the rows it asks for.
    if (auto written = frontends::raster::write_screen_png(full_screen(s), s.rows, o.out); !written)
      throw Error(written.error());
    std::fprintf(notes_for(o.out), "wrote %s: %s\n", o.out.c_str(), shown(s.name).c_str());
    return 0;
  }
  std::vector<uint8_t> bytes;
  auto text = [&bytes](const std::string& t) { bytes.assign(t.begin(), t.end()); };
  switch (kind) {
    case Kind::kScr: text(format_source(s)); break;
    case Kind::kTxt: text(export_txt(s)); break;
    case Kind::kBin: bytes = export_bin(s); break;
    case Kind::kXb: bytes = export_xb(s); break;
    default: bytes = export_ans(s); break;
  }
  if (kind == Kind::kAns) {
    // ANSI.SYS acts on some codes instead of showing them: say which cells went out as blanks.
    std::vector<CellPosition> lost = ans_uncarried(s);
    if (!lost.empty()) {
      std::string where;
      for (size_t i = 0; i < lost.size() && i < 3; ++i)
        where += (i ? ", " : "") + std::string("row ") + std::to_string(lost[i].row) + " column " +
                 std::to_string(lost[i].column);
      std::fprintf(
          stderr,
          "scrnlib: warning: %s: %zu cell%s hold%s a code .ans cannot carry, written as a blank (%s%s)\n",
          o.out.c_str(), lost.size(), lost.size() == 1 ? "" : "s", lost.size() == 1 ? "s" : "", where.c_str(),
          lost.size() > 3 ? ", ..." : "");
    }
  }
  write_file_atomic(o.out, bytes);
  std::fprintf(notes_for(o.out), "wrote %s: %s\n", o.out.c_str(), shown(s.name).c_str());
  return 0;
}

int run_import(const Options& o) {
  if (o.screen_name && o.files.size() > 1) throw UsageError("--name names one screen: give one FILE with it");
  std::vector<std::pair<fs::path, std::string>> outputs;
  std::map<fs::path, std::string> source_of;
  for (const std::string& file : o.files) {
    const Kind kind = kind_of(file);
    if (!is_picture(kind)) throw UsageError(file + ": import reads .bin, .xb, .ans, .png and .jpg pictures");
    const std::string name = o.screen_name ? to_cp437(*o.screen_name, "the name") : name_from_stem(file);
    Screen s = import_picture(file, kind, {name, o.effect, o.rows}, photo_fit(o.fit));
    const std::string file_name = pc::cp437_to_utf8(s.name) + ".scr";
    if (file_name.find('/') != std::string::npos) {
      throw Error(file + ": the name " + shown(s.name) + " cannot be a file name");
    }
    fs::path target = fs::path(o.out) / file_name;
    check_output(target, std::vector<fs::path>(o.files.begin(), o.files.end()), o.force);
    auto [it, fresh] = source_of.emplace(target, file);
    if (!fresh) throw Error(file + ": would write " + target.string() + " as " + it->second + " does");
    outputs.emplace_back(target, format_source(s));
  }
  std::error_code ec;
  fs::create_directories(o.out, ec);
  if (ec) throw Error(o.out + ": cannot create the directory: " + ec.message());
  for (const auto& [target, text] : outputs) {
    write_file_atomic(target, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    std::fprintf(notes_for(target), "wrote %s\n", target.c_str());
  }
  return 0;
}

int run_crypt(const Options& o) {
  fs::path path = o.lib;
  std::error_code ec;
  // In place means the file itself: a symbolic link keeps pointing at it.
  if (fs::symlink_status(path, ec).type() == fs::file_type::symlink) {
    path = fs::canonical(path, ec);
    if (ec) throw Error(o.lib + ": " + ec.message());
  }
  const std::string password = resolve_password(o.password);
  CardDirectoryClaim claim(path, app::DirLock::Mode::exclusive);
  std::vector<uint8_t> bytes = read_file(path);
  crypt_buffer(bytes, password);
  // In place, as the card's own cipher works: the same inode, owner, mode and links.
  write_file_in_place(path, bytes);
  std::printf("%s: %zu bytes converted\n", o.lib.c_str(), bytes.size());
  return 0;
}

// --- show --------------------------------------------------------------------------------

// The card's own name for its working copy; the DOS finds it as "qmr.cpt".
const std::string kWorkingCopy = qmr92::kWorkingLibraryName;
const std::string kWorkingCopyLookup = "qmr.cpt";

// The emulated time after which a script has nothing more to give: its last line's.
int64_t script_end_ns(const std::string& path) {
  if (path.empty()) return 0;
  auto script = frontends::headless::load_script(path);
  if (!script || script->actions.empty()) return 0;
  return script->actions.back().t_ns;
}

struct ShowRequest {
  app::RunOptions run;
  std::vector<uint8_t> library;    // as the card reads it (deciphered)
  bool deciphered = false;         // it was enciphered on disk
  std::vector<std::string> names;  // code page 437
  bool clear_first = true;
};

// The show on the run's PC, through the card's screen module and console.
class ScreenShow {
 public:
  ScreenShow(pc::Pc& pc, const ShowRequest& request, int64_t input_end_ns, std::vector<std::string>& notes)
      : pc_(pc),
        request_(request),
        input_end_ns_(input_end_ns),
        notes_(notes),
        video_(pc),
        timing_(pc),
        dos_(pc),
        console_(pc, ""),
        screens_(pc, video_, timing_, dos_, console_) {}

  int Run() {
    int status = 0;
    // The copy was made just before the PC was switched on.
    pc_.trace_event("file", {{"op", "copy"}, {"name", kWorkingCopy}, {"ok", true}});
    if (request_.deciphered)
      pc_.trace_event("file", {{"op", "decipher"}, {"name", kWorkingCopy}, {"ok", true}});
    try {
      status = ShowAll();
    } catch (const pc::RunEnded& end) {
      status = end.status;
    }
    pc_.begin_ending();
    dos_.FileDelete(kWorkingCopy);
    pc_.trace_event("file", {{"op", "delete"}, {"name", kWorkingCopy}, {"ok", dos_.DosError() == 0}});
    pc_.trace_event("exit", {{"status", static_cast<int64_t>(status)}});
    return status;
  }

 private:
  int ShowAll() {
    video_.MonitorType();  // before anything is drawn, as the card starts
    for (const std::string& name : request_.names) {
      if (request_.clear_first) {
        console_.SetColors(15, 0);
        console_.ClearScreen();
      }
      int16_t code = 0;
      screens_.DisplayScreen(kWorkingCopyLookup, name, code);
      if (code == -1) {
        notes_.push_back("the working copy of the library could not be read");
        return qmr92::kExitFailure;
      }
      if (code == 1) Say(name + " is not in the library.");
      if (code == 2) Say(name + " cannot be displayed on this monitor.");
      if (WaitForKey()) break;
    }
    return 0;
  }

  // Where the card prints it, and for the host once the run is over.
  void Say(const std::string& line) {
    console_.PrintText(line, true);
    notes_.push_back(pc::cp437_to_utf8(line));
  }

  // True for Esc. Without a frontend the script is the only input: once its last line has
  // run no key can come, and the wait would never end.
  bool WaitForKey() {
    for (;;) {
      const int64_t before_ns = pc_.now_ns();
      std::string key = console_.ReadKey();
      if (!key.empty()) return key == "\x1b";
      if (pc_.frontend() == nullptr && before_ns >= input_end_ns_) return false;
    }
  }

  pc::Pc& pc_;
  const ShowRequest& request_;
  int64_t input_end_ns_;
  std::vector<std::string>& notes_;
  toolkit::Video video_;
  toolkit::Timing timing_;
  toolkit::DosFiles dos_;
  runtime::Console console_;
  scrndisp::ScreenDisplay screens_;
};

// The card's run options, with the checks qmr92 makes of them.
void add_show_options(CLI::App& show, ShowCommand& c) {
  show.add_option("LIB", c.lib, "The screen library (enciphered or not; never changed)");
  show.add_option("NAME", c.names, "The screens, in the order to show them");
  show.add_flag("--no-clear", c.no_clear,
                "Draw each screen over the one before instead of on a cleared screen");
  app::add_run_options(show, c.run, c.run_text);
}

app::RunOptions show_run_options(const ShowCommand& c) {
  app::RunOptions o = c.run;
  if (auto done = app::finish_run_options(c.run_text, o); !done) throw UsageError("show: " + done.error());
  return o;
}

// Shows the screens from a working copy in a private temporary directory, removed on every
// way out. A headless run whose input is used up (no script, or its last line has run) goes
// on from a screen without waiting.
int show_screens(const ShowRequest& request) {
  app::HeldSignals held;
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  // After `held`: removed before a held signal can strike.
  app::PrivateDir dir(ec ? fs::path("/tmp") : base, "scrnlib-show");
  write_file_atomic(dir.path() / kWorkingCopy, request.library);
  app::RunOptions run = request.run;
  run.dir = dir.path().string();
  run.own_dir = true;
  const int64_t input_end_ns = script_end_ns(run.script);
  std::vector<std::string> notes;
  const int status = app::run_on_pc(run, "scrnlib", [&](pc::Pc& pc) {
    held.release();  // the run's handlers are in place: a signal now ends it as the card's
    ScreenShow show(pc, request, input_end_ns, notes);
    return show.Run();
  });
  for (const std::string& note : notes) say(note);
  return status;
}

int run_show(const Options& o) {
  const ShowCommand& c = o.show;
  if (c.run_text.adapter == "list") {
    std::fputs(app::adapter_list().c_str(), stdout);
    return 0;
  }
  if (c.lib.empty() || c.names.empty()) throw UsageError("show: a LIB and at least one NAME are needed");
  ShowRequest request;
  request.run = show_run_options(c);
  request.run.read_only.push_back(c.lib);
  for (const std::string& name : c.names) request.names.push_back(to_cp437(name, "the screen name"));
  request.clear_first = !c.no_clear;
  {
    CardDirectoryClaim claim(c.lib, app::DirLock::Mode::shared);
    request.library = plain_library(c.lib, o.password, request.deciphered);
  }
  return show_screens(request);
}

}  // namespace
int run_tool(int argc, char** argv) {
  CLI::App app{"The screen library tool of the Quillmere holiday greeting card.", "scrnlib"};
  app.require_subcommand(1);
  app.footer(
      "Exit status: 0 done, 1 a failure, 2 a usage error, 8 the card is running in the\n"
      "file's directory.");
  app.set_version_flag("--version", app::version_text("scrnlib"));
  Options o;
  const std::string password_help =
      "Password of an enciphered library (else $QMR92_PASSWORD, else the card's own)";

  CLI::App* list = app.add_subcommand("list", "List the entries of a library");
  list->add_option("LIB", o.lib, "The screen library")->required();
  list->add_option("--password", o.password, password_help);

  CLI::App* build =
      app.add_subcommand("build", "Build a library from .scr sources and .bin/.xb/.ans/.png/.jpg pictures");
  build->add_option("SRC", o.files, "Sources, in the order of the library's entries");
  build
      ->add_option("--card", o.card,
                   "Instead of SRC: the library of the card of one's own in DIR (card.toml), enciphered")
      ->check(CLI::ExistingDirectory);
  build->add_option("--library", o.base,
                    "build --card: the library it starts from (default: the shipped one)");
  build->add_option("-o,--output", o.out, "The library to write")->required();
  build->add_flag("--encipher", o.encipher, "Encipher the library with the card's file cipher");
  build->add_flag("--force", o.force, "Replace the output if it exists");
  build->add_option("--password", o.password, password_help);
  build->add_option("--fit", o.fit, "How a photo fills the screen: pad (black round it) or crop");
  build->add_option("--effect", o.effect, "Effect of the .bin/.xb/.ans/.png/.jpg pictures (0-255)")
      ->check(CLI::Range(0, 255));
  build->add_option("--rows", o.rows, "Rows of the .bin/.xb/.ans/.png/.jpg pictures (25, 43 or 50)")
      ->check(CLI::IsMember({25, 43, 50}));

  CLI::App* extract =
      app.add_subcommand("extract", "Write one screen of a library as .scr, .bin, .xb, .ans, .txt or .png");
  extract->add_option("LIB", o.lib, "The screen library")->required();
  extract->add_option("NAME", o.name, "The screen's name, as the card looks it up")->required();
  extract->add_option("-o,--output", o.out, "The file to write; its extension chooses the format")
      ->required();
  extract->add_option("--password", o.password, password_help);
  extract->add_option("--over", o.over,
                      "A screen drawn first, as the card draws NAME over it (repeatable, bottom one first)");
  extract->add_flag("--press-key", o.press_key, "Add the pages' press-key line on the bottom row");
  extract->add_flag("--force", o.force, "Replace the output if it exists");

  CLI::App* import =
      app.add_subcommand("import", "Turn .bin/.xb/.ans pictures and .png/.jpg photos into .scr sources");
  import->add_option("FILE", o.files, "The pictures")->required();
  import->add_option(
      "--fit", o.fit,
      "How a photo fills the 4:3 screen: pad (all of it, black round it; the default) or crop");
  import->add_option("-o,--output", o.out, "The directory for the sources")->required();
  import->add_option("--name", o.screen_name, "The screen's name (default: the file's name)");
  import->add_option("--effect", o.effect, "The effect (0-255)")->check(CLI::Range(0, 255));
  import->add_option("--rows", o.rows, "The rows the screen wants (25, 43 or 50)")
      ->check(CLI::IsMember({25, 43, 50}));
  import->add_flag("--force", o.force, "Replace sources that exist");

  CLI::App* crypt =
      app.add_subcommand("crypt", "Encipher or decipher a file in place with the card's cipher");
  crypt->add_option("FILE", o.lib, "The file")->required();
  crypt->add_option("--password", o.password, password_help);

  CLI::App* show = app.add_subcommand(
      "show", "Draw screens of a library one after another as the card does, a key after each (Esc ends)");
  add_show_options(*show, o.show);
  show->add_option("--password", o.password, password_help);
  show->footer(
      "A headless run goes on from a screen by itself once its script has run out.\n"
      "Exit status: 0 after the last screen, Esc, the script's quit or --max-time;\n"
      "1 a failure; 2 a usage error; 6 a trace or WAV that cannot be written;\n"
      "128+n after signal n.");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app::fit_lines(app.help()).c_str(), stdout);
    return qmr92::kExitNormal;
  } catch (const CLI::CallForAllHelp&) {
    std::fputs(app::fit_lines(app.help("", CLI::AppFormatMode::All)).c_str(), stdout);
    return qmr92::kExitNormal;
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);
    say(e.what());
    return qmr92::kExitUsage;
  }
  try {
    if (o.password) resolve_password(o.password);  // an unusable password is wrong even where unneeded
    if (*list) return run_list(o);
    if (*build) return run_build(o);
    if (*extract) return run_extract(o);
    if (*import) return run_import(o);
    if (*show) return run_show(o);
    return run_crypt(o);
  } catch (const CardError& e) {
    say(e.what());
    return qmr92::kExitUsage;
  } catch (const UsageError& e) {
    say(e.what());
    return qmr92::kExitUsage;
  } catch (const DirectoryInUse& e) {
    say(e.what());
    return qmr92::kExitAlreadyRunning;
  } catch (const std::bad_alloc&) {
    throw;  // not a failure of the command: the one handler's
  } catch (const std::exception& e) {
    say(e.what());
    return qmr92::kExitFailure;
  }
}

}  // namespace scrnlib

int main(int argc, char** argv) {
  // Past the file size limit a write fails and says so, as on a full disk, instead of the
  // signal ending the tool with a temporary left behind (show's run takes it as its own).
  std::signal(SIGXFSZ, SIG_IGN);
  return app::end_internal_errors("scrnlib", [&] { return scrnlib::run_tool(argc, argv); });
}
