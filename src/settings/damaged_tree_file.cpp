#include "settings/damaged_tree_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "settings/folder_tree.h"
#include "util/atomic_file.h"
#include "util/cp1250.h"
#include "util/file_replace.h"
#include "util/fault_point.h"
#include "util/system_error_text.h"
#include "util/text.h"
#include "util/path_text.h"
#include "util/unique_fd.h"

namespace tarabuk {
namespace {

namespace fs = std::filesystem;


fs::path CopyName(const fs::path& file, int n) {
  fs::path copy = file;
  copy += n == 1 ? std::string(".poskodeny") : ".poskodeny-" + std::to_string(n);
  return copy;
}

// Creates copy with bytes unless something of that name exists (false then).
// A copy that cannot be written whole is removed again.
bool WriteNewCopy(const fs::path& copy, std::string_view bytes) {
  FaultPoint();
  UniqueFd fd(::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (fd.get() < 0) {
    if (errno == EEXIST) return false;
    throw std::system_error(errno, std::generic_category());
  }
  int err = WriteFully(fd.get(), bytes.data(), bytes.size());
  if (err == 0) FaultPoint();
  if (err == 0 && ::fsync(fd.get()) != 0) err = errno;
  if (const int closed = fd.close(); err == 0) err = closed;
  if (err != 0) {
    ::unlink(copy.c_str());
    throw std::system_error(err, std::generic_category());
  }
  return true;
}

}  // namespace

fs::path KeepDamagedTreeFile(const fs::path& file, std::string_view bytes) {
  // Far more copies than anyone keeps; beyond them something else is wrong.
  constexpr int kMostCopies = 1000;
  for (int n = 1; n <= kMostCopies; ++n) {
    const fs::path copy = CopyName(file, n);
    try {
      std::optional<std::string> earlier;
      try {
        earlier = ReadWholeFile(copy);
      } catch (const std::system_error&) {
        continue;  // something of that name that is no readable copy: not ours to touch
      }
      if (earlier) {
        if (*earlier == bytes) return copy;
        continue;
      }
      if (WriteNewCopy(copy, bytes)) return copy;
    } catch (const std::system_error& e) {
      throw FolderTreeError(W("Poškodený súbor „") + PathText(file) + W("“ sa nepodarilo uložiť ako kópiu „") +
                            PathText(copy) + W("“: ") + SystemErrorText(e.code()));
    }
  }
  throw FolderTreeError(W("Poškodený súbor „") + PathText(file) + W("“ sa nepodarilo uložiť ako kópiu: ") +
                        W("mien kópií je už priveľa."));
}

std::optional<std::string> DamagedTreeFileWarning(const fs::path& folder) {
  const fs::path file = TreeFilePath(folder);
  std::optional<std::string> bytes;
  try {
    bytes = ReadWholeFile(file);
  } catch (const std::system_error&) {
    return std::nullopt;
  }
  if (!bytes) return std::nullopt;
  const TreeFileDamage damage = FolderTree().loadText(*bytes);
  if (!damage.any()) return std::nullopt;

  std::string text = W("Súbor so stromom priečinkov „") + PathText(file) + W("“ je poškodený.\r");
  if (damage.firstTooDeepLine != 0) {
    text += W("Riadok ") + IntToText(damage.firstTooDeepLine) + W(" („") + damage.firstTooDeepText +
            W("“) je o viac ako jednu úroveň hlbšie než riadok pred ním");
    if (damage.tooDeepLines > 1) text += W("; takých riadkov je ") + IntToText(damage.tooDeepLines);
    text += W(". Priečinok z takého riadku je zaradený pod priečinok z riadku pred ním.\r");
  }
  if (damage.textCutAtLine != 0) {
    text += W("Na riadku ") + IntToText(damage.textCutAtLine) +
            W(" je znak NUL; priečinky za ním sa nenačítali.\r");
  }
  try {
    const fs::path copy = KeepDamagedTreeFile(file, *bytes);
    text += W("Pôvodný súbor je uložený ako „") + PathText(copy) +
            W("“. Skontrolujte strom v nastaveniach (Program/Nastavenie, záložka Diskusie); pri ich "
              "zatvorení sa uloží tak, ako je tam zobrazený.");
  } catch (const FolderTreeError& e) {
    text += e.what() + W("\rKým sa kópia neuloží, strom sa do súboru neuloží.");
  }
  return text;
}

}  // namespace tarabuk
