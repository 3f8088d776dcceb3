// How the host side (files, devices, displays, the command line) reports a failure: a value,
// or the one-line message to show for why there is none, with the exit status it ends a run
// with. The card's own code keeps its small integer codes; this is for what runs around it.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace host {

struct Failure {
  std::string message;
  int status = 0;  // the run's exit status; 0: the caller's to choose
};

inline Failure fail(std::string message, int status = 0) { return Failure{std::move(message), status}; }

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::move(value)) {}
  Result(Failure failure) : v_(std::move(failure)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& operator*() { return std::get<0>(v_); }
  const T& operator*() const { return std::get<0>(v_); }
  T* operator->() { return &std::get<0>(v_); }
  const T* operator->() const { return &std::get<0>(v_); }
  const Failure& failure() const { return std::get<1>(v_); }
  const std::string& error() const { return failure().message; }
  int status() const { return failure().status; }
  // A failure without a status of its own ends the run with this one.
  Result with_status(int status) && {
    if (!ok() && std::get<1>(v_).status == 0) std::get<1>(v_).status = status;
    return std::move(*this);
  }

 private:
  std::variant<T, Failure> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : failure_(std::move(failure)), ok_(false) {}

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const Failure& failure() const { return failure_; }
  const std::string& error() const { return failure_.message; }
  int status() const { return failure_.status; }
  Result with_status(int status) && {
    if (!ok_ && failure_.status == 0) failure_.status = status;
    return std::move(*this);
  }

 private:
  Failure failure_;
  bool ok_ = true;
};

}  // namespace host
