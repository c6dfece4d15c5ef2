#include "util/system_error_text.h"

#include <cerrno>
#include <cstring>

#include "util/cp1250.h"

namespace tarabuk {

std::string SystemErrorText(int err) {
  const char* text = nullptr;
  switch (err) {
    case 0: text = "bez chyby"; break;
    case EACCES:
    case EPERM: text = "prístup bol odmietnutý"; break;
    case ENOENT: text = "súbor alebo priečinok neexistuje"; break;
    case ENOTDIR: text = "časť cesty nie je priečinok"; break;
    case EISDIR: text = "je to priečinok, nie súbor"; break;
    case EEXIST: text = "súbor už existuje"; break;
    case ENOSPC: text = "na disku nie je dosť miesta"; break;
#ifdef EDQUOT
    case EDQUOT: text = "prekročená kvóta na disku"; break;
#endif
    case EROFS: text = "disk je len na čítanie"; break;
    case EIO: text = "chyba čítania alebo zápisu na disku"; break;
    case ENAMETOOLONG: text = "názov súboru je príliš dlhý"; break;
    case EMFILE:
    case ENFILE: text = "je otvorených priveľa súborov"; break;
    case EBUSY:
    case ETXTBSY: text = "súbor používa iný program"; break;
    case EAGAIN: text = "súbor je dočasne zamknutý iným programom"; break;
    case EFBIG: text = "súbor je príliš veľký"; break;
    case ENOMEM: text = "nedostatok pamäte"; break;
    case EINVAL: text = "neplatný argument"; break;
    case ELOOP: text = "priveľa symbolických odkazov v ceste"; break;
    case EXDEV: text = "súbor nemožno presunúť na iný disk"; break;
    case ENOTEMPTY: text = "priečinok nie je prázdny"; break;
    default: break;
  }
  if (text) return W(text);
  return W("systémová chyba ") + std::to_string(err) + " (" + utf8ToCp1250(std::strerror(err)) + ")";
}

std::string SystemErrorText(const std::error_code& ec) {
  if (ec.category() == std::generic_category() || ec.category() == std::system_category())
    return SystemErrorText(ec.value());
  return utf8ToCp1250(ec.message());
}

}  // namespace tarabuk
