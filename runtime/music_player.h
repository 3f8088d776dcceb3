// The run-time's music player: music macro strings on the PC speaker, queued and drained
// by the timer while the program goes on.
//
// The macro language (blanks are skipped everywhere, also between a command and its
// number; small letters count as capitals):
//   A-G      note of the current octave and length; # or + after it raises it a semitone,
//            - lowers it; a number after it (1-64) gives the length of this note alone;
//            each dot after it adds half of what the previous one (or the length) added
//   L n      length of the following notes, 1/n of a whole note (1-64)
//   T n      tempo, quarter notes a minute (32-255)
//   O n      octave (0-6); A of octave 2 is 440 Hz
//   P n      pause of 1/n (1-64), dots as for notes
//   N n      note number n of the whole range (1 = C of octave 0 ... 84 = B of octave 6),
//            0 a pause, both of the current length and with dots as for notes
//   < >      one octave down or up
//   MN ML MS articulation: sound 7/8 of the length, all of it, or 3/4
//   MF MB    foreground (return when the music has ended) or background (return as soon
//            as the string is queued)
// Anything else is taken in a way that never stops the player: a number out of its range
// is clamped to the range (also one too large to hold), a note that would fall below C of
// octave 0 or above B of octave 6 sounds at that end, a command that needs a number
// and has none is ignored (P without one pauses for the current length), an M followed
// by anything but N, L, S, F or B is dropped, and every other byte is skipped.
#pragma once

#include <cstdint>
#include <deque>
#include <string_view>

#include "pc/pc.h"

namespace runtime {

class MusicPlayer {
 public:
  enum class Articulation { normal, legato, staccato };
  static constexpr int kQueueEntries = 38;

  explicit MusicPlayer(pc::Pc& pc);

  void PlayMusic(std::string_view text);
  // Notes and pauses queued that have not yet begun (silent tails are not counted).
  int16_t MusicQueueCount();

  int tempo() const { return tempo_; }
  int octave() const { return octave_; }
  int length() const { return length_; }
  Articulation articulation() const { return articulation_; }
  bool background() const { return background_; }
  // Emulated instant at which everything queued so far has been played.
  int64_t music_end_ns() const { return last_end_ns_; }

 private:
  struct Entry {
    int64_t start_ns;
    bool counted;  // a note or pause, not a silent tail
  };

  // Plays semitone (0 = C of octave 0; -1 a pause) for 1/length with dots.
  void queue_note(int semitone, int length, int dots);
  void make_room(int entries);
  int64_t next_start_ns();
  void drop_begun();

  pc::Pc& pc_;
  int tempo_ = 120;
  int octave_ = 4;
  int length_ = 4;
  Articulation articulation_ = Articulation::normal;
  bool background_ = false;
  std::deque<Entry> waiting_;  // entries not yet begun, in time order
  int64_t last_end_ns_ = 0;
};

}  // namespace runtime
