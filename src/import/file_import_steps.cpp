#include "import/file_import_steps.h"

#include "import/text_import.h"
#include "platform/command_host.h"
#include "platform/progress_panel.h"
#include "store/table_cursor.h"
#include "util/cp1250.h"
#include "util/time_helpers.h"

namespace tarabuk {

std::int32_t ShowFileImportPanel(ProgressPanel& progress, std::size_t files, const Clock& clock) {
  progress.showReadingPane(false);
  progress.overall = {files > 1, 100, 0};
  progress.label.clear();
  progress.labelInset = 10;
  progress.item.visible = true;
  progress.item.position = 0;
  progress.bringToFront();
  return TimeOfDaySeconds(clock);
}

std::string FileImportCaption(const std::filesystem::path& file) {
  return W("Načítavajú sa príspevky z ") + utf8ToCp1250(DisplayFileName(file.string())) + W(", čakajte prosím...");
}

EndSteps FileImportEndSteps(TableCursor& unsorted, ProgressPanel& progress, const std::function<void()>& atEnd) {
  return EndSteps([&unsorted, &progress, atEnd](bool failed) {
    if (failed) unsorted.cancel();
    try {
      unsorted.setFiltered(false);
    } catch (...) {
    }
    progress.sendToBack();
    progress.showReadingPane(true);
    if (atEnd) atEnd();
  });
}

EndSteps FileImportEndSteps(TableCursor& unsorted, ProgressPanel& progress, CommandHost* host) {
  return FileImportEndSteps(unsorted, progress, [host] {
    if (!host) return;
    host->checkOutlookRunning();
    host->showQuestions();
  });
}

}  // namespace tarabuk
