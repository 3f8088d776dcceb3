// The PC speaker: tone changes stamped with emulated time, passed on to sound sinks.
#pragma once

#include <cstdint>
#include <vector>

namespace pc {

class SpeakerSink {
 public:
  virtual ~SpeakerSink() = default;
  // From t_ns on the speaker sounds a square wave of freq_hz; 0 means silent.
  // Calls come in non-decreasing t_ns, which may lie ahead of the present instant.
  virtual void tone(int64_t t_ns, double freq_hz) = 0;
  // Emulated time has reached now_ns (called often; sinks may render up to there).
  virtual void advance_to(int64_t now_ns) {}
  // The run is over at now_ns: finish what has been rendered.
  virtual void finish(int64_t now_ns) {}
};

class Speaker {
 public:
  void add_sink(SpeakerSink* sink) { sinks_.push_back(sink); }
  void remove_sink(SpeakerSink* sink) { std::erase(sinks_, sink); }
  void tone(int64_t t_ns, double freq_hz) {
    for (auto* s : sinks_) s->tone(t_ns, freq_hz);
  }
  void advance_to(int64_t now_ns) {
    for (auto* s : sinks_) s->advance_to(now_ns);
  }
  void finish(int64_t now_ns) {
    for (auto* s : sinks_) s->finish(now_ns);
  }
  bool has_sinks() const { return !sinks_.empty(); }

 private:
  std::vector<SpeakerSink*> sinks_;
};

}  // namespace pc
