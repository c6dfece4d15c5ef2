// The Outlook Express store reader on any bytes, as the folder index and as
// a folder file: it reads within the file, ends every walk, and the texts
// read one by one are those read through the shared reader.
#include <string>

#include "fuzz_target.h"
#include "import/dbx_reader.h"
#include "import/message_decoding.h"
#include "import/outlook_import.h"

using namespace tarabuk;

FUZZ_TARGET(dbx_reader) {
  const std::string& root = fuzz::ScratchFolder();
  fuzz::WriteScratchFile(root + "/folders.dbx", input);
  fuzz::WriteScratchFile(root + "/Debata.dbx", input);

  const auto folders = ReadStoreFile(root, kFolderIndexName);
  FUZZ_CHECK(folders.has_value());
  FUZZ_CHECK(folders->messages.empty());
  for (const auto& f : folders->folders) FUZZ_CHECK(f.name.size() <= input.size());

  const auto messages = ReadStoreFile(root, "Debata.dbx");
  FUZZ_CHECK(messages.has_value());
  FUZZ_CHECK(messages->folders.empty());
  MessageTextReader texts(root, "Debata.dbx");
  std::size_t read = 0;
  for (const auto& m : messages->messages) {
    FUZZ_CHECK(m.subject.size() <= input.size() && m.senderName.size() <= input.size());
    const std::string text = texts.read(m.textPosition);
    FUZZ_CHECK(text == ReadMessageText(root, "Debata.dbx", m.textPosition));
    // A chain never meets a block twice, so its text is no longer than the
    // blocks the file can hold.
    FUZZ_CHECK(text.size() <= input.size() / 4 * 512 + 512);
    (void)ExtractBody(CleanMessageText(text));
    (void)FileTimeToLocalDate(m.receivedTime);
    if (++read == 64) break;  // enough of one file's texts
  }
}
