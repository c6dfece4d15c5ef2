#pragma once
// The folder names the choose-folder dialog offers, and the one it starts on.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarabuk {

class FolderTree;

// Every node text of the user's tree once, alphabetical without regard to
// letter case. Names that differ only in letter case are different folders
// and both stay.
std::vector<std::string> FolderChoices(const FolderTree& folders);

// The choice a discussion filed under folder starts on, or -1 when none fits
// or there is no current discussion. DISKUSIA keeps only fieldWidth
// characters, so a longer name fits the folder it was cut to. Letter case is
// ignored; a choice equal to the letter is preferred.
int PreselectedFolder(const std::vector<std::string>& choices, const std::optional<std::string>& folder,
                      int fieldWidth);

}  // namespace tarabuk
