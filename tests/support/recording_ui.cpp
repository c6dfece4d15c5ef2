#include "support/recording_ui.h"

#include <algorithm>

#include "util/cp1250.h"
#include "views/view_filters.h"

namespace tarabuk::test {

void RecordingMessages::record(const char* title, const std::string& text) {
  shown.push_back(std::string(title) + ": " + cp1250ToUtf8(text));
}

bool RecordingMessages::question(const std::string& text) {
  record("Otázka", text);
  if (answers.empty()) return true;
  const bool a = answers.front();
  answers.pop_front();
  return a;
}

void RecordingMessages::information(const std::string& text) { record("Správa", text); }
void RecordingMessages::error(const std::string& text) { record("Chyba", text); }
void RecordingMessages::warning(const std::string& text) { record("Pozor!", text); }
void RecordingMessages::message(const std::string& text) { record("Tarabuk", text); }

void RecordingProgress::bringToFront() {
  inFront = true;
  ++fronts;
}

void RecordingProgress::sendToBack() { inFront = false; }

void RecordingProgress::repaint(ProgressPart part) {
  repaints.push_back({part, cp1250ToUtf8(caption), overall, item, cp1250ToUtf8(label)});
}

void RecordingHost::record(const char* call) {
  calls.emplace_back(call);
  if (afterCall) afterCall(calls.back());
}

void RecordingHost::showQuestions() {
  if (unsorted) ApplyUnsortedView(*unsorted, UnsortedView::Questions);
  record("showQuestions");
}

int RecordingHost::count(const std::string& call) const {
  return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

}  // namespace tarabuk::test
