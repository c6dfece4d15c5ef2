#pragma once
// What the imports of files (text exports, mbox archives) do around their
// work: the progress panel in front with its bars set up, the caption of the
// file being read, and the end steps that put the panel and the unsorted
// list back however the command ends.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>

#include "util/clock.h"
#include "util/end_steps.h"

namespace tarabuk {

class CommandHost;
class ProgressPanel;
class TableCursor;

// Brings the panel to the front for a run over files (the overall bar only
// for more than one) and returns the time of day the run starts.
std::int32_t ShowFileImportPanel(ProgressPanel& progress, std::size_t files, const Clock& clock);

// "Načítavajú sa príspevky z NAME, čakajte prosím..."
std::string FileImportCaption(const std::filesystem::path& file);

// The end steps of every import, Outlook's too: a post whose writing failed
// is given up, not tried again by the view that atEnd sets; filtering off;
// the panel back; atEnd.
EndSteps FileImportEndSteps(TableCursor& unsorted, ProgressPanel& progress, const std::function<void()>& atEnd);
// The end steps of an import of files: atEnd is the host's Outlook-running
// check and questions view; without a host, nothing.
EndSteps FileImportEndSteps(TableCursor& unsorted, ProgressPanel& progress, CommandHost* host);

}  // namespace tarabuk
