/*
 * Runs callbacks in the order they were added and lets them change the list in mid-round. While
 * running_ is set, hooks_ keeps its entries in place: add fills added_ and remove only marks. Done
 * then calls settle when the round ends, by a throw too.
 */
#include "pc/boundary_hooks.h"

#include <algorithm>

namespace pc {

void BoundaryHook::reset() {
  if (auto list = list_.lock()) list->remove(id_);
  list_.reset();
}

BoundaryHook BoundaryHooks::add(std::function<void()> hook) {
  const uint64_t id = next_id_++;
  (running_ ? added_ : hooks_).push_back({id, std::move(hook)});
  unsettled_ |= running_;
  // The object must be owned by a shared_ptr: without one weak_from_this is empty, and the handle
  // could never remove its hook.
  return BoundaryHook(weak_from_this(), id);
}

void BoundaryHooks::remove(uint64_t id) {
  for (auto* list : {&hooks_, &added_}) {
    auto it = std::find_if(list->begin(), list->end(), [id](const Entry& e) { return e.id == id; });
    if (it == list->end()) continue;
    if (running_)
      it->removed = unsettled_ = true;
    else
      list->erase(it);
    return;
  }
}

void BoundaryHooks::run() {
  running_ = true;
  struct Done {
    BoundaryHooks& hooks;
    ~Done() {
      hooks.running_ = false;
      if (hooks.unsettled_) hooks.settle();  // a round at every step: most change nothing
    }
  } done{*this};
  // By index: a hook may throw (the end of the run, the key trap's handler).
  for (size_t i = 0; i < hooks_.size(); ++i)
    if (!hooks_[i].removed) hooks_[i].fn();
}

void BoundaryHooks::settle() {
  unsettled_ = false;
  std::erase_if(hooks_, [](const Entry& e) { return e.removed; });
  std::erase_if(added_, [](const Entry& e) { return e.removed; });
  for (Entry& e : added_) hooks_.push_back(std::move(e));
  added_.clear();
}

}  // namespace pc
