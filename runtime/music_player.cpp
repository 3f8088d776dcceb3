#include "runtime/music_player.h"

#include <algorithm>
#include <cmath>

namespace runtime {

namespace {

constexpr int kTopSemitone = 7 * 12 - 1;  // B of octave 6

// Equal temperament from A of octave 6 = 7040 Hz; every octave below halves the exact
// value, and only the result is rounded (A of octave 2 = 440 Hz, C of octave 3 = 523 Hz).
int frequency_hz(int semitone) {
  constexpr int kA6 = 6 * 12 + 9;
  return static_cast<int>(std::lround(7040.0 * std::exp2((semitone - kA6) / 12.0)));
}

// Semitones of the letters A to G above C.
constexpr int kLetterSemitone[7] = {9, 11, 0, 2, 4, 5, 7};

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  bool done() {
    skip_blanks();
    return pos_ >= text_.size();
  }
  // The next byte, capitalised (after done() said there is one).
  char take() {
    char c = text_[pos_++];
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  // Takes the next byte if it is one of set.
  char take_if(std::string_view set) {
    if (done()) return 0;
    char c = text_[pos_];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (set.find(c) == std::string_view::npos) return 0;
    ++pos_;
    return c;
  }
  // A decimal number, if one follows; one too large to hold comes back as a big value.
  bool number(int& value) {
    if (done() || text_[pos_] < '0' || text_[pos_] > '9') return false;
    int v = 0;
    for (; pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9'; ++pos_)
      v = std::min(v * 10 + (text_[pos_] - '0'), 1'000'000);
    value = v;
    return true;
  }
  int dots() {
    int n = 0;
    while (take_if(".")) ++n;
    return n;
  }

 private:
  void skip_blanks() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }

  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

MusicPlayer::MusicPlayer(pc::Pc& pc) : pc_(pc) {}

void MusicPlayer::PlayMusic(std::string_view text) {
  pc::Call call(pc_);
  pc_.trace_event("music", {{"text", text}});
  Scanner in(text);
  while (!in.done()) {
    pc_.spend(pc_.profile().string_op_ns);
    char c = in.take();
    int n = 0;
    if (c >= 'A' && c <= 'G') {
      int semitone = octave_ * 12 + kLetterSemitone[c - 'A'];
      if (char a = in.take_if("#+-")) semitone += a == '-' ? -1 : 1;
      int length = length_;
      if (in.number(n)) length = std::clamp(n, 1, 64);
      queue_note(std::clamp(semitone, 0, kTopSemitone), length, in.dots());
    } else if (c == 'N') {
      if (!in.number(n)) continue;
      n = std::min(n, kTopSemitone + 1);
      queue_note(n - 1, length_, in.dots());
    } else if (c == 'P') {
      int length = in.number(n) ? std::clamp(n, 1, 64) : length_;
      queue_note(-1, length, in.dots());
    } else if (c == 'L') {
      if (in.number(n)) length_ = std::clamp(n, 1, 64);
    } else if (c == 'T') {
      if (in.number(n)) tempo_ = std::clamp(n, 32, 255);
    } else if (c == 'O') {
      if (in.number(n)) octave_ = std::clamp(n, 0, 6);
    } else if (c == '<') {
      octave_ = std::max(octave_ - 1, 0);
    } else if (c == '>') {
      octave_ = std::min(octave_ + 1, 6);
    } else if (c == 'M') {
      switch (in.take_if("NLSFB")) {
        case 'N': articulation_ = Articulation::normal; break;
        case 'L': articulation_ = Articulation::legato; break;
        case 'S': articulation_ = Articulation::staccato; break;
        case 'F': background_ = false; break;
        case 'B': background_ = true; break;
        default: break;
      }
    }
    // Anything else is skipped.
  }
  if (!background_ && last_end_ns_ > pc_.now_ns())
    pc_.spin_until(last_end_ns_, pc_.profile().loop_iteration_ns);
  drop_begun();
}

int16_t MusicPlayer::MusicQueueCount() {
  pc::Call call(pc_);
  drop_begun();
  return static_cast<int16_t>(
      std::count_if(waiting_.begin(), waiting_.end(), [](const Entry& e) { return e.counted; }));
}

void MusicPlayer::queue_note(int semitone, int length, int dots) {
  // A whole note lasts four beats of 60/T seconds; each dot adds half the previous addition.
  double duration = 240e9 / (tempo_ * length);
  double added = duration;
  for (int i = 0; i < dots && added >= 1.0; ++i) {
    added /= 2;
    duration += added;
  }
  int64_t duration_ns = std::llround(duration);
  bool pause = semitone < 0;
  bool tail = !pause && articulation_ != Articulation::legato;
  make_room(tail ? 2 : 1);

  int64_t start = next_start_ns();
  int64_t end = start + duration_ns;
  last_end_ns_ = end;
  waiting_.push_back({start, true});
  if (pause) return;  // the speaker is already silent between entries
  pc_.speaker().tone(start, frequency_hz(semitone));
  if (tail) {
    int64_t sounding = std::llround(duration * (articulation_ == Articulation::normal ? 0.875 : 0.75));
    waiting_.push_back({start + sounding, false});
    pc_.speaker().tone(start + sounding, 0);
  } else {
    // Silence at the end unless the next note follows at once (its tone then wins).
    pc_.speaker().tone(end, 0);
  }
}

// The queue holds entries that have not begun; wait for the first ones to begin.
void MusicPlayer::make_room(int entries) {
  drop_begun();
  while (static_cast<int>(waiting_.size()) + entries > kQueueEntries) {
    pc_.spin_until(waiting_.front().start_ns, pc_.profile().loop_iteration_ns);
    drop_begun();
  }
}

// Right after the last entry, or now when the queue has run dry.
int64_t MusicPlayer::next_start_ns() { return std::max(last_end_ns_, pc_.now_ns()); }

void MusicPlayer::drop_begun() {
  int64_t now = pc_.now_ns();
  while (!waiting_.empty() && waiting_.front().start_ns <= now) waiting_.pop_front();
}

}  // namespace runtime
