// Where the machine's rooms charge the emulated time their work costs: DOS charges its calls
// and the bytes it moves here, without knowing the machine that keeps the clock.
#pragma once

#include <cstdint>

namespace pc {

class CostSink {
 public:
  virtual void spend(int64_t ns) = 0;

 protected:
  ~CostSink() = default;
};

}  // namespace pc
