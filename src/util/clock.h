#pragma once
// The current local date and time, behind an interface so that tests can
// stand still at any moment.
#include <cstdint>

namespace tarabuk {

struct LocalDateTime {
  int year = 1, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};

class Clock {
public:
  virtual ~Clock() = default;
  virtual LocalDateTime now() const = 0;
};

const Clock& SystemClock();

// A clock that shows whatever a test sets.
class FixedClock : public Clock {
public:
  explicit FixedClock(LocalDateTime t) : t_(t) {}
  LocalDateTime now() const override { return t_; }
  void set(LocalDateTime t) { t_ = t; }

private:
  LocalDateTime t_;
};

}  // namespace tarabuk
