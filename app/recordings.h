// The recordings of a run (--video, --cast): frame sinks beside the display, or with none,
// each written under a temporary name and named only once complete.
#pragma once

#include <memory>
#include <vector>

#include "app/options.h"
#include "pc/pc.h"
#include "pc/result.h"

namespace frontends::audio {
class SampleSink;
}
namespace frontends::raster {
class Rasteriser;
}

namespace app {

class Recordings {
 public:
  // Opens what the options ask for and hands it the PC's frames and sound; else a one-line
  // failure with its exit status.
  static host::Result<std::unique_ptr<Recordings>> open(pc::Pc& pc, const RunOptions& options);
  ~Recordings();  // the PC feeds them no more; unfinished, their files are removed
  Recordings(const Recordings&) = delete;
  Recordings& operator=(const Recordings&) = delete;

  // Ends every recording at the present instant on the screen as it is and names its file;
  // the first failure (each is finished all the same).
  host::Result<void> finish();

 private:
  explicit Recordings(pc::Pc& pc);
  void add(std::unique_ptr<pc::FrameSink> sink);

  pc::Pc& pc_;
  std::unique_ptr<frontends::raster::Rasteriser> raster_;
  std::unique_ptr<frontends::audio::SampleSink> video_sound_;
  std::vector<std::unique_ptr<pc::FrameSink>> sinks_;
};

}  // namespace app
