#include "frontends/terminal/terminal.h"

#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <optional>
#include <set>
#include <string_view>
#include <thread>
#include <vector>

#include "frontends/terminal/cell_look.h"
#include "frontends/terminal/layout.h"
#include "frontends/tty/keymap.h"
#include "frontends/tty/probe.h"
#include "frontends/tty/tty_guard.h"
#include "pc/keys.h"

// After the project's headers: ncurses' names would collide with theirs.
#define NCURSES_NOMACROS
#include <curses.h>

namespace frontends::terminal {

using namespace tty;  // the terminal kit: keys, what the terminal can do, the way back

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr int kEscDelayMs = 25;
constexpr int kQueryTimeoutMs = 100;
constexpr auto kHintTime = std::chrono::seconds(5);
constexpr auto kKeyReadInterval = std::chrono::milliseconds(250);
constexpr std::string_view kSyncBegin = "\x1b[?2026h";
constexpr std::string_view kSyncEnd = "\x1b[?2026l";
// Marks a cell whose look on the terminal is unknown, so that it is drawn next time.
constexpr CellLook kUnknown{static_cast<char32_t>(0xFFFFFFFF), -2, -2, false, false, false};

void write_fd(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// A terminfo string of the terminal in use, without its padding ("$<5>").
std::string capability(const char* name) {
  const char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return "";
  std::string out;
  for (const char* p = s; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end) {
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

bool utf8_locale() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// LC_CTYPE from the environment; when that names no locale at all (nothing set, "C" or
// "POSIX", as in minimal containers) a UTF-8 one where the system has it: nearly every
// terminal takes UTF-8, and the ASCII stand-ins make the pictures hard to read.
bool take_locale() {
  const char* name = std::setlocale(LC_CTYPE, "");
  if (utf8_locale()) return true;
  std::string_view n = name ? name : "C";
  if (n != "C" && n != "POSIX") return false;  // a real locale of another code set
  for (const char* utf8 : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
    if (std::setlocale(LC_CTYPE, utf8) != nullptr && utf8_locale()) return true;
  std::setlocale(LC_CTYPE, "");
  return false;
}

int display_width(const std::string& s, bool unicode) {
  if (!unicode) return static_cast<int>(s.size());
  int n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

}  // namespace

struct TerminalFrontend::State {
  SCREEN* screen = nullptr;
  int in_fd = STDIN_FILENO;
  int out_fd = STDOUT_FILENO;
  bool unicode = true;
  bool sync = false;
  ColourMode mode = ColourMode::none;
  bool glyph_ok[256] = {};  // the locale shows the glyph in exactly one cell

  // The last frame.
  int rows = 25;
  std::vector<uint16_t> cells = std::vector<uint16_t>(25 * kColumns, 0x0720);
  pc::DisplayKind kind = pc::DisplayKind::colour;
  bool blink_on = true;
  int cursor_row = 0, cursor_column = 0;
  bool cursor_visible = false;
  pc::RowSet pending = ~pc::RowSet{0};  // rows changed since they were last compared
  bool painted_over = false;            // the last line showed the last row

  // What the terminal shows.
  Layout layout{Layout::Kind::notice, -1};
  int lines = -1, cols = -1, painted_rows = -1;
  pc::DisplayKind painted_kind = pc::DisplayKind::colour;
  std::vector<CellLook> drawn;
  bool force = true;         // repaint everything: the terminal's content is not known
  bool touched = true;       // something to send at the next flush
  int cursor_state = -1;     // 1 shown, 0 hidden, -1 not known
  int cursor_at = -1;        // row * 80 + column where it was put
  std::set<int> size_asked;  // row counts the terminal was asked to make room for
  SteadyClock::time_point hint_until{};
  bool hint_drawn = false;
  bool hung_up = false;
  SteadyClock::time_point next_key_read{};  // ncurses is asked for keys by then at the latest
};

TerminalFrontend::TerminalFrontend(TerminalOptions options) : options_(std::move(options)) {}

TerminalFrontend::~TerminalFrontend() { restore(); }

bool TerminalFrontend::active() const { return s_ != nullptr; }

std::string TerminalFrontend::preferred_adapter() {
  const char* no_color = std::getenv("NO_COLOR");
  if (no_color != nullptr && *no_color != '\0') return "mda";
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0) return "mda";
  TerminalTraits traits = describe_terminal(term);
  if (traits.known && traits.colours < 8) return "mda";
  return "";
}

host::Result<void> TerminalFrontend::start() {
  if (s_) return {};
  if (tty_guard::armed()) return host::fail("the terminal is already in use by another display");
  auto s = std::make_unique<State>();
  if (!isatty(s->in_fd) || !isatty(s->out_fd)) {
    return host::fail("the terminal display needs a terminal on standard input and output");
  }
  s->unicode = take_locale() && !options_.ascii;
  for (int code = 0; code < 256; ++code) {
    char32_t g = glyph_for(static_cast<uint8_t>(code), s->unicode);
    s->glyph_ok[code] = !s->unicode || wcwidth(static_cast<wchar_t>(g)) == 1;
  }

  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') {
    return host::fail("TERM is not set, so the terminal's type is unknown");
  }
  std::string type = term;
  TerminalTraits traits = describe_terminal(type);
  if (!traits.known) return host::fail("the terminal type \"" + type + "\" is not in the terminfo database");
  if (!traits.addressable) {
    return host::fail("the terminal type \"" + type +
                      "\" cannot move its cursor, so it cannot show the screen");
  }
  const char* colorterm = std::getenv("COLORTERM");
  if (!traits.direct && wants_truecolour(colorterm ? colorterm : "", type)) {
    // The terminal says it takes 24-bit colour but its terminfo entry does not: use the
    // entry's direct-colour variant where the database has one.
    std::string variant = direct_variant(type);
    TerminalTraits t = variant.empty() ? TerminalTraits{} : describe_terminal(variant);
    if (t.known && t.addressable && t.direct) {
      type = variant;
      traits = t;
    }
  }
  // The Linux console would print the query's final letter.
  s->sync = type != "linux" && query_synchronized_output(s->in_fd, s->out_fd, kQueryTimeoutMs);

  termios shell_mode{};
  tcgetattr(s->in_fd, &shell_mode);
  tty_guard::arm(s->out_fd, shell_mode);
  s->screen = newterm(type.c_str(), stdout, stdin);
  if (s->screen == nullptr) {
    tty_guard::disarm();
    return host::fail("ncurses could not start on the terminal type \"" + type + "\"");
  }
  set_term(s->screen);
  cbreak();  // ISIG stays on: Ctrl-C is SIGINT, Ctrl-Z is SIGTSTP
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  meta(stdscr, TRUE);
  set_escdelay(kEscDelayMs);
  typeahead(-1);  // each update would poll the input twice to see whether to break off
  if (has_colors() && start_color() == OK) {
    use_default_colors();  // outside the picture and in monochrome: the terminal's own colours
    s->mode = colour_mode_for(TerminalTraits{true, true, COLORS, traits.direct});
  }

  std::string leave(s->sync ? kSyncEnd : "");
  for (const char* cap : {"sgr0", "cnorm", "rmkx", "rmcup"}) leave += capability(cap);
  tty_guard::set_leave_sequence(leave);
  termios program_mode{};
  if (tcgetattr(s->in_fd, &program_mode) == 0) tty_guard::set_program_mode(program_mode);

  s_ = std::move(s);
  paint();
  return {};
}

void TerminalFrontend::restore() {
  if (!s_) return;
  if (!isendwin()) {
    curs_set(1);
    endwin();  // attributes off, alternate screen left, the shell's modes (echo) back
  }
  delscreen(s_->screen);
  tty_guard::disarm();
  s_.reset();
}

void TerminalFrontend::present(const pc::Frame& frame) {
  if (!s_) return;
  State& s = *s_;
  if (frame.rows != s.rows) s.pending = ~pc::RowSet{0};
  s.rows = frame.rows;
  s.cells.resize(static_cast<size_t>(frame.rows) * kColumns, 0x0720);
  // Only the damaged rows are taken and compared; the others are as they were drawn.
  for (int row = 0; row < frame.rows; ++row) {
    if (!frame.row_damaged(row)) continue;
    auto first = frame.cells.begin() + static_cast<std::ptrdiff_t>(row) * kColumns;
    std::copy(first, first + kColumns, s.cells.begin() + static_cast<std::ptrdiff_t>(row) * kColumns);
  }
  s.pending |= frame.damaged;
  s.kind = frame.adapter ? frame.adapter->kind : pc::DisplayKind::colour;
  s.blink_on = frame.blink_on;
  s.cursor_row = frame.cursor_row;
  s.cursor_column = frame.cursor_column;
  s.cursor_visible = frame.cursor_visible;
  take_signals();
  paint();
}

void TerminalFrontend::resumed() {
  if (s_) s_->force = true;
}

void TerminalFrontend::idle(pc::HostPort& port, int64_t wall_ns) {
  auto deadline = SteadyClock::now() + std::chrono::nanoseconds(wall_ns);
  if (!s_) {
    std::this_thread::sleep_until(deadline);
    return;
  }
  take_signals();
  // ncurses is asked for keys only when the terminal has input, after a signal, and now and
  // then (a resize it learns of by a signal that came outside the sleep comes out as a key):
  // each asking is a system call.
  auto now = SteadyClock::now();
  bool ask = now >= s_->next_key_read;
  bool signalled = false;
  for (;;) {
    if (ask) {
      read_keys(port);
      if (!s_) return;
      s_->next_key_read = SteadyClock::now() + kKeyReadInterval;
    }
    if (signalled) return;  // the PC looks at once for an end the signal asked for
    State& s = *s_;
    now = SteadyClock::now();
    if (s.hint_drawn && now >= s.hint_until) paint();
    if (s.hung_up) {
      std::this_thread::sleep_until(deadline);
      return;
    }
    auto left =
        std::max<int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - now).count(), 0);
    timespec ts{static_cast<time_t>(left / 1'000'000'000), static_cast<long>(left % 1'000'000'000)};
    pollfd p{s.in_fd, POLLIN, 0};
    int r = ppoll(&p, 1, &ts, nullptr);
    if (r < 0) {
      if (errno != EINTR) return;
      take_signals();  // Ctrl-Z, a continue; a resize shows up as a key
      ask = true;
      signalled = true;
      continue;
    }
    if (r == 0) return;  // the time is up
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
      // The terminal went away: end the run as a hang-up does.
      s.hung_up = true;
      port.hang_up();
    }
    ask = true;
  }
}

void TerminalFrontend::take_signals() {
  if (!s_) return;
  State& s = *s_;
  if (tty_guard::take_stop_request()) {
    if (options_.on_suspend) options_.on_suspend(true);
    endwin();  // the terminal as the shell had it, then stop
    tty_guard::stop_now();
    tty_guard::take_continued();
    if (options_.on_suspend) options_.on_suspend(false);
    s.force = true;
  }
  if (tty_guard::take_stopped_in_handler()) {
    endwin();  // the handler put the terminal back; ncurses must know to take it again
    s.force = true;
  }
  if (tty_guard::take_continued()) {
    // Stopped from outside (SIGSTOP) and continued (fg): the shell had the terminal meanwhile
    // and left it in its own mode. Taken over again as after Ctrl-Z: the next paint brings
    // back the card's mode (no echo, keys one by one, keypad), then draws everything.
    if (!isendwin()) endwin();
    s.force = true;
  }
  if (s.force) paint();
}

void TerminalFrontend::read_keys(pc::HostPort& port) {
  if (!s_) return;
  auto take_key_code = [&](wint_t code) {
    if (code == KEY_RESIZE) {
      s_->force = true;
      paint();
    } else if (auto w = word_for_key_code(static_cast<int>(code))) {
      port.key_press(*w);
    }
  };
  // What follows an Esc: nothing (Esc alone), a letter (Alt with it), or the rest of a
  // sequence that terminfo does not know, which is dropped so that it cannot reach the card
  // as Esc and some letters. Returns a character still to be taken.
  auto after_escape = [&]() -> std::optional<wint_t> {
    wint_t next = 0;
    int r = wget_wch(stdscr, &next);
    if (r == OK && (next == U'[' || next == U'O')) {
      bool csi = next == U'[';  // CSI runs to a final byte 40h-7Eh; SS3 has one byte more
      while (wget_wch(stdscr, &next) == OK && csi && !(next >= 0x40 && next <= 0x7E)) {
      }
      return std::nullopt;
    }
    if (r == OK) {
      if (auto w = word_for_alt(static_cast<char32_t>(next))) {
        port.key_press(*w);
        return std::nullopt;
      }
    }
    port.key_press(pc::kKeyEsc);
    if (r == KEY_CODE_YES) take_key_code(next);
    if (r != OK) return std::nullopt;
    return next;
  };
  for (;;) {
    wint_t ch = 0;
    int r = wget_wch(stdscr, &ch);
    if (r == ERR || !s_) return;
    if (r == KEY_CODE_YES) {
      take_key_code(ch);
      continue;
    }
    std::optional<wint_t> c = ch;
    while (c && *c == 0x1B) c = after_escape();
    if (c) {
      if (auto w = word_for_char(static_cast<char32_t>(*c))) port.key_press(*w);
    }
  }
}

void TerminalFrontend::paint() {
  State& s = *s_;
  int lines = 0, cols = 0;
  getmaxyx(stdscr, lines, cols);
  Layout layout = layout_for(lines, cols, s.rows);
  bool relayout = s.force || layout != s.layout || lines != s.lines || cols != s.cols ||
                  s.rows != s.painted_rows || s.kind != s.painted_kind;
  if (relayout) {
    werase(stdscr);
    if (s.force) clearok(curscr, TRUE);
    if (layout.kind == Layout::Kind::without_last && s.layout.kind != Layout::Kind::without_last)
      s.hint_until = SteadyClock::now() + kHintTime;
    s.drawn.assign(static_cast<size_t>(s.rows) * kColumns, kUnknown);
    s.layout = layout;
    s.lines = lines;
    s.cols = cols;
    s.painted_rows = s.rows;
    s.painted_kind = s.kind;
    s.force = false;
    s.touched = true;
    s.pending = ~pc::RowSet{0};
  }
  if (layout.kind != Layout::Kind::picture && !s.size_asked.contains(s.rows)) {
    // xterm and its kin make room when asked; other terminals ignore the request.
    s.size_asked.insert(s.rows);
    write_fd(s.out_fd,
             "\x1b[8;" + std::to_string(s.rows) + ";" + std::to_string(std::max(cols, kColumns)) + "t");
  }
  if (layout.kind == Layout::Kind::notice) {
    if (relayout) paint_notice();
    place_cursor(false);
  } else {
    paint_picture();
  }
  flush();
}

void TerminalFrontend::paint_picture() {
  State& s = *s_;
  int shown = s.layout.shown_rows;
  bool over = last_row_laid_over(s.layout, s.rows, s.cursor_row);
  bool hint = s.layout.kind == Layout::Kind::without_last && !over && SteadyClock::now() < s.hint_until;
  int drawn_rows = hint ? shown - 1 : shown;
  if (s.hint_drawn && !hint) {
    // The row under the hint was marked unknown and is drawn again below; clear what the
    // hint covered to the right of the picture.
    s.hint_drawn = false;
    if (s.cols > kColumns && wmove(stdscr, shown - 1, kColumns) == OK) wclrtoeol(stdscr);
    s.touched = true;
  }

  if (over != s.painted_over) {
    // The last line changes which row it shows: look at both again.
    s.painted_over = over;
    if (shown > 0) s.pending |= pc::RowSet{1} << (shown - 1) | pc::RowSet{1} << (s.rows - 1);
  }
  // s.drawn is indexed by terminal line: the last line shows one row or another.
  for (int line = 0; line < drawn_rows; ++line) {
    int row = over && line == shown - 1 ? s.rows - 1 : line;
    if (!(s.pending >> row & 1)) continue;
    s.pending &= ~(pc::RowSet{1} << row);
    for (int col = 0; col < kColumns; ++col) {
      size_t i = static_cast<size_t>(row) * kColumns + static_cast<size_t>(col);
      size_t at = static_cast<size_t>(line) * kColumns + static_cast<size_t>(col);
      CellLook look = look_of(s.cells[i], s.kind, s.mode, s.blink_on, s.unicode);
      uint8_t code = static_cast<uint8_t>(s.cells[i]);
      if (!s.glyph_ok[code] && look.glyph != U' ') look.glyph = static_cast<char32_t>(ascii_for(code));
      if (look == s.drawn[at]) continue;
      s.drawn[at] = look;
      attr_t attrs = A_NORMAL;
      if (look.bold) attrs |= A_BOLD;
      if (look.underline) attrs |= A_UNDERLINE;
      if (look.reverse) attrs |= A_REVERSE;
      int pair = 0;
      if (look.fg >= 0 && look.bg >= 0) pair = std::max(alloc_pair(look.fg, look.bg), 0);
      wchar_t text[2] = {static_cast<wchar_t>(look.glyph), L'\0'};
      cchar_t cc;
      setcchar(&cc, text, attrs, 0, &pair);
      mvwadd_wch(stdscr, line, col, &cc);  // ERR in the last corner only; the cell is set
      s.touched = true;
    }
  }
  if (hint) {
    std::string text = last_row_hint(s.rows, s.unicode, s.cols);
    int row = shown - 1;
    for (int col = 0; col < kColumns; ++col) s.drawn[static_cast<size_t>(row) * kColumns + col] = kUnknown;
    s.pending |= pc::RowSet{1} << row;  // drawn again once the hint has gone
    wattrset(stdscr, A_REVERSE);
    mvwhline(stdscr, row, 0, ' ', s.cols);
    mvwaddstr(stdscr, row, std::max(0, (s.cols - display_width(text, s.unicode)) / 2), text.c_str());
    wattrset(stdscr, A_NORMAL);
    s.hint_drawn = true;
    s.touched = true;
  }
  int cursor_line = line_of_row(s.layout, s.rows, s.cursor_row, s.cursor_row);
  bool show = s.cursor_visible && cursor_line >= 0 && cursor_line < drawn_rows && s.cursor_column < kColumns;
  if (show) {
    int at = cursor_line * kColumns + s.cursor_column;
    if (at != s.cursor_at) s.touched = true;
    s.cursor_at = at;
    wmove(stdscr, cursor_line, s.cursor_column);
  }
  place_cursor(show);
}

void TerminalFrontend::paint_notice() {
  State& s = *s_;
  std::vector<std::string> text = size_notice(options_.program, s.rows, s.lines, s.cols, s.unicode);
  int n = static_cast<int>(text.size());
  int top = std::max(0, (s.lines - n) / 2);
  wattrset(stdscr, A_BOLD);
  for (int i = 0; i < n && top + i < s.lines; ++i)
    mvwaddstr(stdscr, top + i, std::max(0, (s.cols - display_width(text[i], s.unicode)) / 2),
              text[i].c_str());
  wattrset(stdscr, A_NORMAL);
  s.touched = true;
}

void TerminalFrontend::place_cursor(bool show) {
  State& s = *s_;
  leaveok(stdscr, show ? FALSE : TRUE);  // a hidden cursor need not be moved after an update
  if ((show ? 1 : 0) != s.cursor_state) s.touched = true;
}

void TerminalFrontend::flush() {
  State& s = *s_;
  if (!s.touched) return;
  s.touched = false;
  // ncurses has sent everything by the end of each update, so the brackets written straight
  // to the terminal enclose exactly this one.
  if (s.sync) write_fd(s.out_fd, kSyncBegin);
  bool show = !is_leaveok(stdscr);
  if ((show ? 1 : 0) != s.cursor_state) {
    curs_set(show ? 1 : 0);
    s.cursor_state = show ? 1 : 0;
  }
  wnoutrefresh(stdscr);
  doupdate();
  if (s.sync) write_fd(s.out_fd, kSyncEnd);
}

}  // namespace frontends::terminal
