// A PC in realtime on the terminal frontend, for the terminal tests and benchmarks: a test
// pattern (all 256 glyphs, the colour pairs, blink and the monochrome looks) and the BIOS
// word of every key pressed. Q ends it, S stalls it for 3 s (the frontend hears nothing
// meanwhile); SIGINT, SIGTERM and SIGHUP end it with 128 + signal.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include <unistd.h>

#include "frontends/terminal/terminal.h"
#include "pc/keys.h"
#include "pc/pc.h"

namespace {

// The one PC a signal handler can reach.
pc::Pc* signalled_pc = nullptr;

// Only records the wish to end, with the shell's usual status, such as 130 for SIGINT (2). The
// main loop has no exit but RunEnded, so the status reaches main through its catch block.
void on_end_signal(int sig) {
  if (signalled_pc) signalled_pc->request_end(128 + sig);
}

struct Options {
  // Empty lets main choose: first the frontend's preferred adapter, then "vga".
  std::string adapter;
  int rows = 25;
  std::string program = "terminal_demo";
  // Zero or less sets no time limit.
  double max_seconds = 0;
  bool animate = false;
  bool ascii = false;
};

// Stops at the first argument it does not know and returns false, upon which main prints the usage
// and exits with 2. A repeated option overwrites the earlier value.
bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    // Returns what follows the key, so "--name=" gives an empty string, while an argument with
    // another key gives nullopt and the chain goes on to the next test.
    auto value = [&a](std::string_view key) -> std::optional<std::string> {
      if (a.substr(0, key.size()) == key) return std::string(a.substr(key.size()));
      return std::nullopt;
    };
    if (auto v = value("--adapter="))
      o.adapter = *v;
    else if (auto r = value("--rows="))
      o.rows = std::atoi(r->c_str());
    else if (auto p = value("--name="))
      o.program = *p;
    else if (auto m = value("--max-seconds="))
      o.max_seconds = std::atof(m->c_str());
    else if (a == "--animate")
      o.animate = true;
    else if (a == "--ascii")
      o.ascii = true;
    else
      return false;
  }
  return true;
}

class Screen {
 public:
  explicit Screen(pc::Pc& pc) : pc_(pc) {}
  void put(int row, int col, uint8_t ch, uint8_t attr) {
    // Rows and columns count from 1. Cells outside the screen are dropped, which lets text() run
    // past column 80 without spilling into the next row.
    if (col < 1 || col > 80 || row < 1 || row > pc_.text_rows()) return;
    // A row takes 160 bytes, 80 cells of two bytes each: row 2, column 3 lies at offset 160 + 4 =
    // 164.
    uint32_t off = pc_.display_base() + static_cast<uint32_t>((row - 1) * 160 + (col - 1) * 2);
    pc_.vram_write16(off, static_cast<uint16_t>(ch | attr << 8));
  }
  void text(int row, int col, std::string_view s, uint8_t attr) {
    for (char c : s) put(row, col++, static_cast<uint8_t>(c), attr);
  }
  void clear_row(int row) {
    for (int col = 1; col <= 80; ++col) put(row, col, ' ', 0x07);
  }

 private:
  // Held by reference, so the PC must outlive the screen.
  pc::Pc& pc_;
};

void draw_pattern(Screen& screen, const Options& o, const pc::Pc& pc) {
  int rows = pc.text_rows();
  for (int col = 1; col <= 80; ++col) screen.put(1, col, ' ', 0x1F);
  screen.text(1, 2,
              "terminal demo: adapter " + pc.adapter().name + ", " + std::to_string(rows) + " rows, pid " +
                  std::to_string(getpid()),
              0x1F);
  // Eight rows of 32 codes from row 3 down: code 65 goes to row 3 + 2 = 5, column 1 + 1 = 2.
  for (int code = 0; code < 256; ++code)
    screen.put(3 + code / 32, 1 + code % 32, static_cast<uint8_t>(code), 0x07);
  const char* hex = "0123456789ABCDEF";
  // Backgrounds stop at 7 because bit 7 of the attribute means blink. Paper 4 with ink 14 gives
  // attribute 0x4E at row 7, column 55.
  for (int bg = 0; bg < 8; ++bg)
    for (int fg = 0; fg < 16; ++fg)
      screen.put(3 + bg, 41 + fg, static_cast<uint8_t>(hex[fg]), static_cast<uint8_t>(fg | bg << 4));
  screen.text(12, 1, "BLINK", 0x8E);
  screen.text(12, 10, "bold", 0x0F);
  screen.text(12, 20, "under", 0x01);
  screen.text(12, 30, "reverse", 0x70);
  screen.text(12, 40, "hidden", 0x00);
  screen.text(14, 1, "Last key: none", 0x07);
  screen.text(rows, 1, "== last row " + std::to_string(rows) + " ==", 0x70);
  // Marks the bottom right corner, so a picture that is cut short in either direction shows it.
  screen.put(rows, 80, 'E', 0x70);
}

std::string hex4(uint16_t w) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", w);
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: terminal_demo [--adapter=NAME] [--rows=N] [--name=PROGRAM] [--max-seconds=S] "
                 "[--animate] [--ascii]\n");
    return 2;
  }
  std::string adapter_name = o.adapter;
  if (adapter_name.empty()) adapter_name = frontends::terminal::TerminalFrontend::preferred_adapter();
  if (adapter_name.empty()) adapter_name = "vga";
  auto adapter = pc::find_adapter(adapter_name);
  if (!adapter) {
    std::fprintf(stderr, "terminal_demo: no adapter \"%s\"\n", adapter_name.c_str());
    return 2;
  }
  pc::PcConfig config;
  config.adapter = *adapter;
  config.pacing = pc::Pacing::realtime;
  // The limit is in nanoseconds: 1.5 seconds become 1,500,000,000.
  if (o.max_seconds > 0) config.max_time_ns = static_cast<int64_t>(o.max_seconds * 1e9);
  pc::Pc pc(config);
  if (o.rows != 25 && !pc.bios_set_text_rows(o.rows)) {
    std::fprintf(stderr, "terminal_demo: %s cannot show %d rows\n", adapter->name.c_str(), o.rows);
    return 2;
  }

  // Set before the handlers are installed, because the handler ignores a signal while the pointer
  // is null.
  signalled_pc = &pc;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) std::signal(sig, on_end_signal);

  // The frontend's callback holds references to these counters, so they are declared before the
  // terminal and outlive it.
  int suspends = 0, resumes = 0;
  frontends::terminal::TerminalFrontend terminal(
      {o.program, [&](bool suspended) { ++(suspended ? suspends : resumes); }, o.ascii});
  if (auto started = terminal.start(); !started) {
    std::fprintf(stderr, "terminal_demo: %s\n", started.error().c_str());
    return 2;
  }
  pc.set_frontend(&terminal);
  Screen screen(pc);
  draw_pattern(screen, o, pc);

  int status = 0;
  int count = 0, seen_suspends = 0;
  std::string history;
  try {
    // The loop has no condition of its own; it is left only by an exception, normally RunEnded.
    for (int step = 0;; ++step) {
      pc.boundary();
      while (auto key = pc.bios_read_key()) {
        // The word holds scan code 10h and character 51h, a capital Q. A small q would be 0x1071
        // and is only shown as a key.
        if (*key == 0x1051) throw pc::RunEnded{0};                                 // Q
        if (*key == 0x1F53) std::this_thread::sleep_for(std::chrono::seconds(3));  // S: a stall
        ++count;
        std::string line =
            "Last key: #" + std::to_string(count) + " " + hex4(*key) + " " + pc::key_name(*key);
        screen.clear_row(14);
        screen.text(14, 1, line, 0x07);
        history = hex4(*key) + " " + history;
        // The newest word stands first, so the cut drops the oldest. At five characters a word, 16
        // keys fit in the row.
        if (history.size() > 80) history.resize(80);
        screen.clear_row(15);
        screen.text(15, 1, history, 0x07);
      }
      // The callback only counts; the drawing is done here, once a step, so that the message is
      // written from the main loop.
      if (suspends != seen_suspends) {
        seen_suspends = suspends;
        screen.text(16, 1, "Suspended " + std::to_string(suspends) + ", resumed " + std::to_string(resumes),
                    0x07);
      }
      if (o.animate) {
        // A ticker on the row above the last, one column every 50 ms, as the card's greeting moves.
        static constexpr std::string_view kTicker = "   Season's greetings from the terminal demo ...   ";
        // Each step waits 10 ms of PC time, so every fifth step makes the 50 ms. The shift grows
        // by one each time, which moves the text one column to the left, and the modulo wraps it
        // round.
        if (step % 5 == 0) {
          int shift = step / 5;
          for (int col = 1; col <= 80; ++col)
            screen.put(pc.text_rows() - 1, col, static_cast<uint8_t>(kTicker[(shift + col) % kTicker.size()]),
                       0x4E);
        }
      }
      pc.spin_until(pc.now_ns() + 10'000'000, 1'000'000);
    }
  } catch (const pc::RunEnded& end) {
    status = end.status;
  }
  // The terminal is put back on the normal way out and after RunEnded alike, before the frontend
  // is detached from the PC.
  terminal.restore();
  pc.set_frontend(nullptr);
  // The handlers stay installed after the loop, so the pointer is cleared before pc is destroyed
  // on return.
  signalled_pc = nullptr;
  return status;
}
