/*
 * Builds the library for a run with --card and redirects the run to it. The base library is read,
 * deciphered if need be and validated, then combined with the card folder, enciphered and written
 * into a new private folder. The options change only after that write has succeeded, so a failure
 * leaves them as they were. The caller owns `held` and `own`, because the folder must outlive this
 * function.
 */
#include "app/own_card.h"

#include <cctype>
#include <cstdio>
#include <filesystem>

#include "QMR92/card.h"
#include "QMR92/exit_status.h"
#include "tools/scrnlib/card_folder.h"
#include "tools/scrnlib/cipher.h"
#include "tools/scrnlib/file_io.h"
#include "tools/scrnlib/library.h"

namespace fs = std::filesystem;

namespace app {
namespace {

// The library the card would play: the one in its directory (DOS names ignore case), else the
// installed one.
fs::path base_library(const RunOptions& o) {
  std::error_code ec;
  // An unreadable folder sets `ec` and ends the loop as an empty one would.
  for (fs::directory_iterator it(o.dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == "qmr.qmr" && it->is_regular_file(ec)) return it->path();
  }
  // With dir_given set there is no falling back to the installed library; the empty path becomes
  // the "library missing" exit.
  return o.dir_given ? fs::path() : installed_library();
}

int fail(int status, const std::string& why) {
  std::fprintf(stderr, "qmr92: %s\n", why.c_str());
  return status;
}

}  // namespace

int prepare_own_card(RunOptions& o, std::optional<HeldSignals>& held, std::optional<PrivateDir>& own) {
  if (o.card.empty()) return 0;
  const fs::path base = base_library(o);
  if (base.empty()) return fail(qmr92::kExitLibraryMissing, "--card: no Qmr.Qmr to start from in " + o.dir);
  scrnlib::OwnCard card;
  try {
    std::vector<uint8_t> plain = scrnlib::read_file(base);
    // The marker shows whether the bytes are already plain. If it is absent they are deciphered
    // and tested again, so a wrong password and a foreign file end in the same message.
    if (!scrnlib::has_library_marker(plain)) scrnlib::crypt_buffer(plain, o.password);
    if (!scrnlib::has_library_marker(plain))
      return fail(qmr92::kExitLibraryNotPrepared,
                  base.string() + ": not a screen library, nor one enciphered with the password");
    try {
      // The result is discarded: the call is made for the error it throws on a malformed library,
      // which can then be reported with the file's path.
      scrnlib::read_library(plain);
    } catch (const scrnlib::Error& e) {
      return fail(qmr92::kExitLibraryNotPrepared, base.string() + ": " + e.what());
    }
    card = scrnlib::make_own_card(o.card, plain);
  } catch (const scrnlib::CardError& e) {
    return fail(qmr92::kExitUsage, e.what());
  } catch (const std::exception& e) {
    return fail(qmr92::kExitLibraryNotPrepared, e.what());
  }
  scrnlib::crypt_buffer(card.library, o.password);
  // Signals must be held before the folder exists, or one could end the process and leave the
  // folder behind.
  held.emplace();
  try {
    own.emplace(private_dir_base(), "qmr92-card");
    scrnlib::write_file_atomic(own->path() / qmr92::kLibraryName, card.library);
  } catch (const std::exception& e) {
    return fail(qmr92::kExitLibraryNotPrepared, std::string("--card: ") + e.what());
  }
  o.dir = own->path().string();
  o.own_dir = true;
  if (o.greeting.empty()) o.greeting = card.greeting;
  return 0;
}

}  // namespace app
