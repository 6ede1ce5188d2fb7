// A plan of one forced answer, as tests arm it: the nth call that matches fires it once, then the
// plan disarms. Unarmed, a call costs one relaxed atomic read.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <utility>

namespace sheet {

template <class Fault>
class ForcedAnswerPlan {
 public:
  void Arm(Fault fault) {
    std::lock_guard<std::mutex> hold(lock_);
    fault_ = std::move(fault);
    fired_ = false;
    seen_ = 0;
    armed_ = true;
  }
  void Disarm() {
    std::lock_guard<std::mutex> hold(lock_);
    armed_ = false;
  }
  bool Fired() {
    std::lock_guard<std::mutex> hold(lock_);
    return fired_;
  }
  // The fault when this call matches and is the plan's nth matching call, else nothing.
  template <class Matches>
  std::optional<Fault> Take(Matches matches) {
    if (!armed_.load(std::memory_order_relaxed)) return std::nullopt;
    std::lock_guard<std::mutex> hold(lock_);
    if (!armed_ || !matches(fault_) || ++seen_ < fault_.nth) return std::nullopt;
    armed_ = false;
    fired_ = true;
    return fault_;
  }

 private:
  std::mutex lock_;
  std::atomic<bool> armed_{false};
  bool fired_ = false;
  Fault fault_{};
  int seen_ = 0;
};

}  // namespace sheet
