// The hooks the step boundaries run, each owned by whoever added it: a BoundaryHook removes
// its hook when destroyed, and outliving the machine does no harm either.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace pc {

class BoundaryHooks;

class [[nodiscard]] BoundaryHook {
 public:
  BoundaryHook() = default;
  ~BoundaryHook() { reset(); }
  BoundaryHook(BoundaryHook&& other) noexcept : list_(std::move(other.list_)), id_(other.id_) {
    other.list_.reset();
  }
  BoundaryHook& operator=(BoundaryHook&& other) noexcept {
    if (this != &other) {
      reset();
      list_ = std::move(other.list_);
      id_ = other.id_;
      other.list_.reset();
    }
    return *this;
  }
  BoundaryHook(const BoundaryHook&) = delete;
  BoundaryHook& operator=(const BoundaryHook&) = delete;

  // Removes the hook now (nothing if the machine is gone).
  void reset();
  // Holds a hook of a machine that is still there.
  bool active() const { return !list_.expired(); }

 private:
  friend class BoundaryHooks;
  BoundaryHook(std::weak_ptr<BoundaryHooks> list, uint64_t id) : list_(std::move(list)), id_(id) {}
  std::weak_ptr<BoundaryHooks> list_;
  uint64_t id_ = 0;
};

// Hooks in the order they were added. One added or removed while the hooks run (from within
// a hook) takes effect after this round: no hook is destroyed while it runs.
class BoundaryHooks : public std::enable_shared_from_this<BoundaryHooks> {
 public:
  BoundaryHook add(std::function<void()> hook);
  void run();
  bool empty() const { return hooks_.empty() && added_.empty(); }

 private:
  friend class BoundaryHook;
  struct Entry {
    uint64_t id;
    std::function<void()> fn;
    bool removed = false;
  };
  void remove(uint64_t id);
  void settle();

  std::vector<Entry> hooks_, added_;
  uint64_t next_id_ = 1;
  bool running_ = false;
  bool unsettled_ = false;  // a hook was added or removed during a round
};

}  // namespace pc
