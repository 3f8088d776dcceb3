// scrnlib: builds, lists and unpacks the card's screen libraries and converts screens to and from
// other text-art formats. Exit status: 0 done, 1 a failure, 2 a usage error.
#include <CLI/CLI.hpp>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "QMR92/password.h"
#include "pc/cp437.h"
#include "tools/scrnlib/cipher.h"
#include "tools/scrnlib/file_io.h"
#include "tools/scrnlib/interchange.h"
#include "tools/scrnlib/library.h"
#include "tools/scrnlib/screen.h"
#include "tools/scrnlib/source.h"

namespace fs = std::filesystem;

namespace scrnlib {
namespace {

// A command line that cannot be carried out as given: exit status 2.
class UsageError : public Error {
 public:
  using Error::Error;
};

enum class Kind { kScr, kBin, kXb, kAns, kTxt, kPng, kOther };

Kind kind_of(const fs::path& path) {
  std::string ext = path.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".scr") return Kind::kScr;
  if (ext == ".bin") return Kind::kBin;
  if (ext == ".xb") return Kind::kXb;
  if (ext == ".ans") return Kind::kAns;
  if (ext == ".txt") return Kind::kTxt;
  if (ext == ".png") return Kind::kPng;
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
    if (!code) throw UsageError(what + " \"" + std::string(utf8) + "\" has a character outside code page 437");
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
    std::fprintf(stderr, "scrnlib: note: %s: the screen is named %s (the first 8 characters)\n",
                 path.c_str(), shown(name).c_str());
  }
  return name;
}

Screen import_picture(const fs::path& path, Kind kind, const ImportOptions& options) {
  std::vector<uint8_t> bytes = read_file(path);
  try {
    switch (kind) {
      case Kind::kBin: return import_bin(bytes, options);
      case Kind::kXb: return import_xb(bytes, options);
      case Kind::kAns: return import_ans(bytes, options);
      default: break;
    }
  } catch (const UsageError&) {
    throw;
  } catch (const Error& e) {
    throw Error(path.string() + ": " + e.what());
  }
  throw UsageError(path.string() + ": not a picture file (.bin, .xb or .ans)");
}

std::vector<Entry> load_library(const fs::path& path, const std::optional<std::string>& password) {
  std::vector<uint8_t> bytes = read_file(path);
  if (!has_library_marker(bytes)) {
    std::vector<uint8_t> plain = bytes;
    crypt_buffer(plain, resolve_password(password));
    if (!has_library_marker(plain)) {
      throw Error(path.string() + ": not a screen library, nor one enciphered with the password given");
    }
    bytes = std::move(plain);
  }
  try {
    return read_library(bytes);
  } catch (const Error& e) {
    throw Error(path.string() + ": " + e.what());
  }
}

struct Options {
  std::string lib, name, out;
  std::vector<std::string> files;
  std::optional<std::string> password;
  std::optional<std::string> screen_name;
  int effect = 0;
  std::optional<int> rows;
  bool encipher = false;
};

int run_list(const Options& o) {
  std::vector<Entry> entries = load_library(o.lib, o.password);
  std::printf("%5s  %-8s  %6s  %6s  %6s  %4s  %s\n", "#", "name", "start", "length", "effect", "rows", "rect");
  int index = 0;
  for (const Entry& e : entries) {
    const Screen& s = e.screen;
    std::printf("%5d  %-8s  %6d  %6d  %6d  %4d  %d %d %d %d\n", ++index, pc::cp437_to_utf8(s.name).c_str(),
                e.start, e.length, s.effect, s.rows, s.rect.top, s.rect.left, s.rect.bottom, s.rect.right);
  }
  return 0;
}

int run_build(const Options& o) {
  std::vector<Screen> screens;
  std::map<std::string, std::string> first_of;  // normal name -> the source that has it first
  for (const std::string& file : o.files) {
    const Kind kind = kind_of(file);
    Screen s;
    if (kind == Kind::kScr) {
      std::vector<uint8_t> bytes = read_file(file);
      s = parse_source(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), file);
    } else if (kind == Kind::kBin || kind == Kind::kXb || kind == Kind::kAns) {
      s = import_picture(file, kind, {name_from_stem(file), o.effect, o.rows});
    } else {
      throw UsageError(file + ": not a screen source (.scr, .bin, .xb or .ans)");
    }
    auto [it, fresh] = first_of.emplace(normal_name(s.name), file);
    if (!fresh) {
      std::fprintf(stderr, "scrnlib: note: %s: %s is also the name of %s, which the card finds first\n",
                   file.c_str(), shown(s.name).c_str(), it->second.c_str());
    }
    screens.push_back(std::move(s));
  }
  std::vector<uint8_t> bytes = write_library(screens);
  if (o.encipher) crypt_buffer(bytes, resolve_password(o.password));
  write_file_atomic(o.out, bytes);
  std::printf("wrote %s: %zu screen%s, %zu bytes%s\n", o.out.c_str(), screens.size(),
              screens.size() == 1 ? "" : "s", bytes.size(), o.encipher ? ", enciphered" : "");
  return 0;
}

int run_extract(const Options& o) {
  const Kind kind = kind_of(o.out);
  if (kind == Kind::kOther) {
    throw UsageError(o.out + ": extract writes .scr, .bin, .xb, .ans or .txt");
  }
  if (kind == Kind::kPng) throw Error(o.out + ": PNG export is not available yet");
  std::vector<Entry> entries = load_library(o.lib, o.password);
  const Entry* e = find_entry(entries, to_cp437(o.name, "the screen name"));
  if (!e) throw Error(o.lib + ": no screen named \"" + o.name + "\"");
  std::vector<uint8_t> bytes;
  auto text = [&bytes](const std::string& s) { bytes.assign(s.begin(), s.end()); };
  switch (kind) {
    case Kind::kScr: text(format_source(e->screen)); break;
    case Kind::kTxt: text(export_txt(e->screen)); break;
    case Kind::kBin: bytes = export_bin(e->screen); break;
    case Kind::kXb: bytes = export_xb(e->screen); break;
    default: bytes = export_ans(e->screen); break;
  }
  write_file_atomic(o.out, bytes);
  std::printf("wrote %s: %s\n", o.out.c_str(), shown(e->screen.name).c_str());
  return 0;
}

int run_import(const Options& o) {
  if (o.screen_name && o.files.size() > 1) throw UsageError("--name names one screen: give one FILE with it");
  std::vector<std::pair<fs::path, std::string>> outputs;
  std::map<fs::path, std::string> source_of;
  for (const std::string& file : o.files) {
    const Kind kind = kind_of(file);
    if (kind != Kind::kBin && kind != Kind::kXb && kind != Kind::kAns) {
      throw UsageError(file + ": import reads .bin, .xb and .ans pictures");
    }
    const std::string name = o.screen_name ? to_cp437(*o.screen_name, "the name") : name_from_stem(file);
    Screen s = import_picture(file, kind, {name, o.effect, o.rows});
    const std::string file_name = pc::cp437_to_utf8(s.name) + ".scr";
    if (file_name.find('/') != std::string::npos) {
      throw Error(file + ": the name " + shown(s.name) + " cannot be a file name");
    }
    fs::path target = fs::path(o.out) / file_name;
    auto [it, fresh] = source_of.emplace(target, file);
    if (!fresh) throw Error(file + ": would write " + target.string() + " as " + it->second + " does");
    outputs.emplace_back(target, format_source(s));
  }
  std::error_code ec;
  fs::create_directories(o.out, ec);
  if (ec) throw Error(o.out + ": cannot create the directory: " + ec.message());
  for (const auto& [target, text] : outputs) {
    write_file_atomic(target, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    std::printf("wrote %s\n", target.c_str());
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
  std::vector<uint8_t> bytes = read_file(path);
  crypt_buffer(bytes, password);
  write_file_atomic(path, bytes);
  std::printf("%s: %zu bytes converted\n", o.lib.c_str(), bytes.size());
  return 0;
}

}  // namespace
}  // namespace scrnlib

int main(int argc, char** argv) {
  using namespace scrnlib;
  CLI::App app{"The screen library tool of the Quillmere holiday greeting card.", "scrnlib"};
  app.require_subcommand(1);
  app.footer("Exit status: 0 done, 1 a failure, 2 a usage error.");
  Options o;
  const std::string password_help =
      "Password of an enciphered library (else $QMR92_PASSWORD, else the card's own)";

  CLI::App* list = app.add_subcommand("list", "List the entries of a library");
  list->add_option("LIB", o.lib, "The screen library")->required();
  list->add_option("--password", o.password, password_help);

  CLI::App* build = app.add_subcommand("build", "Build a library from .scr sources and .bin/.xb/.ans pictures");
  build->add_option("SRC", o.files, "Sources, in the order of the library's entries")->required();
  build->add_option("-o,--output", o.out, "The library to write")->required();
  build->add_flag("--encipher", o.encipher, "Encipher the library with the card's file cipher");
  build->add_option("--password", o.password, password_help);
  build->add_option("--effect", o.effect, "Effect of the .bin/.xb/.ans pictures (0-255)")->check(CLI::Range(0, 255));
  build->add_option("--rows", o.rows, "Rows of the .bin/.xb/.ans pictures (25, 43 or 50)")
      ->check(CLI::IsMember({25, 43, 50}));

  CLI::App* extract = app.add_subcommand("extract", "Write one screen of a library as .scr, .bin, .xb, .ans or .txt");
  extract->add_option("LIB", o.lib, "The screen library")->required();
  extract->add_option("NAME", o.name, "The screen's name, as the card looks it up")->required();
  extract->add_option("-o,--output", o.out, "The file to write; its extension chooses the format")->required();
  extract->add_option("--password", o.password, password_help);

  CLI::App* import = app.add_subcommand("import", "Turn .bin/.xb/.ans pictures into .scr sources");
  import->add_option("FILE", o.files, "The pictures")->required();
  import->add_option("-o,--output", o.out, "The directory for the sources")->required();
  import->add_option("--name", o.screen_name, "The screen's name (default: the file's name)");
  import->add_option("--effect", o.effect, "The effect (0-255)")->check(CLI::Range(0, 255));
  import->add_option("--rows", o.rows, "The rows the screen wants (25, 43 or 50)")->check(CLI::IsMember({25, 43, 50}));

  CLI::App* crypt = app.add_subcommand("crypt", "Encipher or decipher a file in place with the card's cipher");
  crypt->add_option("FILE", o.lib, "The file")->required();
  crypt->add_option("--password", o.password, password_help);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);
    std::fprintf(stderr, "scrnlib: %s\n", e.what());
    return 2;
  }
  try {
    if (o.password) resolve_password(o.password);  // an unusable password is wrong even where unneeded
    if (*list) return run_list(o);
    if (*build) return run_build(o);
    if (*extract) return run_extract(o);
    if (*import) return run_import(o);
    return run_crypt(o);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "scrnlib: %s\n", e.what());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "scrnlib: %s\n", e.what());
    return 1;
  }
}
