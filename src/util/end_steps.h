#pragma once
// The steps that close a long command (the panel back, the view restored)
// run however the command ends. On the normal way they run through finish()
// and their errors reach the caller; when an error unwinds the command, the
// destructor runs them and keeps whatever they throw from ending the program:
// the first error is the one the user is shown.
#include <exception>
#include <functional>
#include <utility>

namespace tarabuk {

class EndSteps {
public:
  // steps(failed): failed is true while an error unwinds the command.
  explicit EndSteps(std::function<void(bool failed)> steps) : steps_(std::move(steps)) {}
  ~EndSteps() {
    if (done_) return;
    done_ = true;
    try {
      steps_(std::uncaught_exceptions() > unwinding_);
    } catch (...) {
    }
  }
  EndSteps(const EndSteps&) = delete;
  EndSteps& operator=(const EndSteps&) = delete;

  void finish() {
    if (done_) return;
    done_ = true;
    steps_(false);
  }

private:
  std::function<void(bool)> steps_;
  int unwinding_ = std::uncaught_exceptions();
  bool done_ = false;
};

}  // namespace tarabuk
