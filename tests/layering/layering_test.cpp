// The layers of the source tree, as the includes show them: pc, then toolkit and runtime,
// then the card's modules, then the director, then app. Frontends see the machine only
// through pc/host.h and may use the shared kits (the rasteriser, the terminal kit); nothing
// of the card's includes a frontend.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The layer rank of a card folder; nullopt for frontends and the drivers (tools, tests...).
std::optional<int> rank_of(const std::string& top) {
  static const std::map<std::string, int> ranks = {{"pc", 0},       {"toolkit", 1},  {"runtime", 1},
                                                   {"FILECRPT", 2}, {"SCRNDISP", 2}, {"VERTMENU", 2},
                                                   {"MSGBOX", 2},   {"QMR92", 3},    {"app", 4}};
  auto it = ranks.find(top);
  if (it == ranks.end()) return std::nullopt;
  return it->second;
}

std::string first_part(const std::string& path) { return path.substr(0, path.find('/')); }
// The floors inside the machine: the chips, the BIOS services over them, DOS over those, and
// the machine (pc.h) that composes them; -1 for the PC's facts beside them (hardware.h...).
int pc_floor(const std::string& path) {
  if (path.starts_with("pc/chips/")) return 0;
  if (path.starts_with("pc/bios/")) return 1;
  if (path.starts_with("pc/dos/")) return 2;
  if (path == "pc/pc.h" || path == "pc/pc.cpp") return 3;
  return -1;
}
// The frontend folders any frontend may build on.
bool shared_kit(const std::string& frontend) {
  return frontend == "frontends/raster" || frontend == "frontends/tty";
}
std::string frontend_of(const std::string& path) {  // "frontends/window/x.h" -> "frontends/window"
  auto a = path.find('/');
  auto b = path.find('/', a + 1);
  return path.substr(0, b);
}

// Why the file at `path` (relative to the root) may not include `inc`, or "" when it may.
std::string fault(const std::string& path, const std::string& inc) {
  std::string from = first_part(path), to = first_part(inc);
  if (from == "frontends") {
    if (inc == "pc/pc.h") return "a frontend reaches the machine through pc/host.h only";
    if (to == "pc" || frontend_of(inc) == frontend_of(path) || shared_kit(frontend_of(inc))) return "";
    return "a frontend includes only pc/, its own folder and the shared kits (raster, tty)";
  }
  std::optional<int> r = rank_of(from);
  if (!r) return "";  // tools, tests, benchmarks and fuzz targets may include anything
  if (to == "frontends") return *r == 4 ? "" : "the card's code includes no frontend";
  // The screen library's formats are host-side: the program's wiring builds a card's own library.
  if (inc.starts_with("tools/scrnlib/"))
    return *r == 4 ? "" : "only app/ uses the screen library tool's formats";
  std::optional<int> t = rank_of(to);
  if (!t) return "includes from outside the card's layers";
  if (*t > *r) return "includes from a layer above its own";
  if (from == "pc" && pc_floor(path) >= 0 && pc_floor(inc) > pc_floor(path))
    return "inside the machine, chips < BIOS < DOS < pc.h: no include from a floor above";
  return "";
}

// Every include that breaks the layering under root, one line each.
std::vector<std::string> layering_faults(const fs::path& root) {
  static const std::regex include_re(R"re(^\s*#\s*include\s+"([^"]+)")re");
  static const std::regex names_pc_re(R"(\bpc::Pc\b)");
  static const char* const folders[] = {"pc",       "toolkit", "runtime", "FILECRPT", "SCRNDISP",
                                        "VERTMENU", "MSGBOX",  "QMR92",   "app",      "frontends"};
  std::vector<std::string> faults;
  for (const char* folder : folders) {
    if (!fs::is_directory(root / folder)) continue;
    for (const auto& e : fs::recursive_directory_iterator(root / folder)) {
      std::string ext = e.path().extension().string();
      if (!e.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
      std::string rel = fs::relative(e.path(), root).generic_string();
      std::ifstream in(e.path());
      std::string line;
      for (int n = 1; std::getline(in, line); ++n) {
        std::smatch m;
        if (std::regex_search(line, m, include_re)) {
          std::string inc = m[1];
          if (inc.find('/') == std::string::npos) continue;  // a generated or local file
          std::string why = fault(rel, inc);
          if (!why.empty()) faults.push_back(rel + ":" + std::to_string(n) + ": " + inc + ": " + why);
        } else if (rel.starts_with("frontends/") && std::regex_search(line, names_pc_re)) {
          faults.push_back(rel + ":" + std::to_string(n) + ": names pc::Pc");
        }
      }
    }
  }
  std::sort(faults.begin(), faults.end());
  return faults;
}

std::string joined(const std::vector<std::string>& lines) {
  std::ostringstream out;
  for (const auto& l : lines) out << l << "\n";
  return out.str();
}

TEST(Layering, NoFileIncludesFromALayerAboveItsOwn) {
  auto faults = layering_faults(QMR92_SOURCE_DIR);
  EXPECT_TRUE(faults.empty()) << joined(faults);
}

TEST(Layering, PlantedUpwardIncludesAreFound) {
  fs::path root = fs::temp_directory_path() / ("qmr92-layering-" + std::to_string(::getpid()));
  fs::remove_all(root);
  auto plant = [&](const std::string& rel, const std::string& text) {
    fs::create_directories((root / rel).parent_path());
    std::ofstream(root / rel) << text;
  };
  plant("VERTMENU/menu.h", "#include \"QMR92/color_scheme.h\"\n#include \"toolkit/video.h\"\n");
  plant("toolkit/video.cpp", "#include \"pc/pc.h\"\n#include \"frontends/terminal/terminal.h\"\n");
  plant("pc/chips/crt.cpp", "#include \"pc/chips/adapter.h\"\n#include \"pc/pc.h\"\n");
  plant("pc/chips/keyboard.cpp", "#include \"pc/hardware.h\"\n#include \"pc/bios/bios_data.h\"\n");
  plant("pc/bios/keyboard_bios.h", "#include \"pc/chips/keyboard.h\"\n#include \"pc/dos/dos.h\"\n");
  plant("pc/dos/dos.cpp", "#include \"pc/bios/bios_data.h\"\n#include \"pc/pc.h\"\n");
  plant("pc/pc.cpp", "#include \"pc/dos/dos.h\"\n");
  plant("frontends/window/window.cpp",
        "#include \"pc/host.h\"\n#include \"frontends/raster/raster.h\"\n#include \"QMR92/card.h\"\n"
        "void f(pc::Pc& p);\n");
  plant("frontends/web/web.cpp", "#include \"pc/pc.h\"\n");
  plant("frontends/sixel/sixel.cpp",
        "#include \"frontends/tty/tty_guard.h\"\n#include \"frontends/raster/raster.h\"\n"
        "#include \"frontends/terminal/cell_look.h\"\n");
  plant("frontends/tty/probe.cpp",
        "#include \"frontends/tty/probe.h\"\n#include \"frontends/terminal/terminal.h\"\n");
  plant("app/run.cpp", "#include \"frontends/terminal/terminal.h\"\n#include \"QMR92/card.h\"\n");
  plant("tools/scrnlib/x.cpp", "#include \"app/run.h\"\n");
  auto faults = layering_faults(root);
  fs::remove_all(root);
  std::vector<std::string> where;
  for (const auto& f : faults) where.push_back(f.substr(0, f.find(':', f.find(':') + 1)));
  EXPECT_EQ(where, (std::vector<std::string>{
                       "VERTMENU/menu.h:1", "frontends/sixel/sixel.cpp:3", "frontends/tty/probe.cpp:2",
                       "frontends/web/web.cpp:1", "frontends/window/window.cpp:3",
                       "frontends/window/window.cpp:4", "pc/bios/keyboard_bios.h:2", "pc/chips/crt.cpp:2",
                       "pc/chips/keyboard.cpp:2", "pc/dos/dos.cpp:2", "toolkit/video.cpp:2"}))
      << joined(faults);
}

}  // namespace
