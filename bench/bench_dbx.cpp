// Reading an Outlook Express 5 store of 50 000 messages of about 2.7 KB in
// five folder files: the folder index, every folder's message list and every
// message's text, beside Debian's undbx extracting the same store into a
// folder of .eml files, run as a child process in the same run. undbx writes
// each message to its own file; the run that writes our texts to files too
// shows how much of the difference is the writing. Set TARABUK_BENCH_SCALE to
// a percentage to run on less data.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "import/dbx_reader.h"
#include "support/bench_files.h"
#include "support/bench_report.h"
#include "support/child_process.h"
#include "support/dbx_writer.h"
#include "support/mail_text.h"
#include "support/post_data.h"
#include "util/cp1250.h"
#include "util/date.h"

namespace fs = std::filesystem;
using namespace tarabuk;
using namespace tarabuk::bench;

namespace {

const std::string kUndbx = "/usr/bin/undbx";
constexpr int kFolders = 5;

// Everything the runs share about the generated store. TheStore fills it once and hands it out as
// const, so all runs read the same files. fileBytes is the base for the throughput figures, while
// textBytes appears only in the note.
struct Store {
  fs::path folder;
  std::string root;  // the folder as the reader takes it (Windows-1250)
  int messages = 0;
  std::uint64_t textBytes = 0, fileBytes = 0;
};

// The store is built by the first call and kept for the life of the process. The runs call this
// before their measuring loop, so the building never counts as reading time.
const Store& TheStore() {
  static const Store store = [] {
    const auto t = SteadyClock::now();
    const BenchData data = MakeBenchData(Scaled(25000), Scaled(25000), 0);
    Store s;
    s.folder = Scratch() / "store";
    fs::create_directories(s.folder);
    s.root = utf8ToCp1250(s.folder.string());
    const char* const names[kFolders] = {"Inbox", "Konferencia", "Hardver", "Softver", "Archiv"};
    std::vector<tarabuk::test::DbxFolder> index = {{0, 0xFFFFFFFF, "Outlook Express", "", 0x20, {}}};
    // Division rounded up, so that no post is left over: 50 000 posts give 10 000 per folder, and
    // 50 001 give 10 001 in the first four and 9 997 in the last.
    const std::size_t per = (data.posts.size() + kFolders - 1) / kFolders;
    for (int f = 0; f < kFolders; ++f) {
      std::vector<tarabuk::test::DbxMessage> messages;
      // The upper bound is clipped to the number of posts. On very small scales the last folders
      // stay empty: with 6 posts per is 2, and the fourth folder would start at 6, so its loop
      // does not run.
      for (std::size_t i = f * per; i < std::min(data.posts.size(), (f + 1) * per); ++i) {
        const BenchPost& p = data.posts[i];
        tarabuk::test::DbxMessage m;
        m.text = RawMessage(p, i);
        m.subject = p.vec;
        m.senderName = p.od;
        m.senderAddress = p.replyTo;
        m.receiverName = "Konferencia";
        m.receiverAddress = "konferencia@zoznam.sk";
        m.messageId = "<" + std::to_string(i) + ".1a2b@konferencia.zoznam.sk>";
        // Spreads the messages over the day in a repeatable way. 7919 and 86400 have no common
        // factor, so neighbouring posts get different times; post 11 gives 87109 % 86400 = 709,
        // which is 00:11:49.
        const int second = static_cast<int>(i * 7919 % 86400);
        m.sentTime = tarabuk::test::FileTimeUtc(p.datum.year(), p.datum.month(), p.datum.day(), second / 3600,
                                                second / 60 % 60, second % 60);
        // File times count in units of 100 ns, so ten minutes are 600 times 10 000 000. The
        // product, 6 000 000 000, does not fit in 32 bits, hence the ull suffixes.
        m.receivedTime = m.sentTime + 600ull * 10'000'000ull;
        // Alternates from post to post, so that one folder file holds messages of both kinds and
        // the reader meets both in every pass.
        m.directTextPosition = i % 2 == 0;
        // The size has to be added here, before m is moved into the vector and its text is gone.
        s.textBytes += m.text.size();
        messages.push_back(std::move(m));
      }
      s.messages += static_cast<int>(messages.size());
      const std::string file = std::string(names[f]) + ".dbx";
      tarabuk::test::MessageFileImage(messages).save(s.folder / file);
      index.push_back({static_cast<std::uint32_t>(f + 1), 0, names[f], file, 0x04, {}});
    }
    tarabuk::test::FolderIndexImage(index).save(s.folder / "Folders.dbx");
    // Measured after Folders.dbx is saved, so the folder index counts as input too.
    s.fileBytes = TotalSize(FilesWithExtensions(s.folder, {".dbx"}));
    char buf[200];
    std::snprintf(buf, sizeof buf, "store: %d messages, %.1f MB of text, %.1f MB of .dbx files, made in %.1f s",
                  s.messages, s.textBytes / 1e6, s.fileBytes / 1e6, SecondsSince(t));
    Note(buf);
    return s;
  }();
  return store;
}

void writeFile(const fs::path& file, const std::string& bytes) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot write " + file.string());
  std::size_t done = 0;
  // write may take fewer bytes than it is offered, so the loop goes on from where the last call
  // stopped. An empty text makes no call and leaves an empty file.
  while (done < bytes.size()) {
    const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w <= 0) break;
    done += static_cast<std::size_t>(w);
  }
  ::close(fd);
}

// The folder index, every folder's list and every message's text; with
// writeFiles, each text also goes to a file of its own, one folder per store
// file, as undbx lays them out.
void readStore(benchmark::State& state, bool writeFiles) {
  const Store& s = TheStore();
  const fs::path out = Scratch() / "ours-out";
  int messages = 0;
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    // Clearing the last pass's output is kept out of the measured time, and each pass then creates
    // its files anew instead of overwriting old ones.
    state.PauseTiming();
    std::error_code ec;
    fs::remove_all(out, ec);
    state.ResumeTiming();
    // Both totals start again in every pass, so the counters show one reading of the store and not
    // the sum over all iterations.
    messages = 0;
    bytes = 0;
    const auto index = ReadStoreFile(s.root, kFolderIndexName);
    if (!index) {
      state.SkipWithError("the folder index cannot be read");
      break;
    }
    for (const auto& folder : index->folders) {
      // An index entry without a file name has no message list to open.
      if (folder.fileName.empty()) continue;
      const auto list = ReadStoreFile(s.root, folder.fileName);
      if (!list) continue;
      fs::path dir;
      if (writeFiles) {
        dir = out / cp1250ToUtf8(folder.name);
        fs::create_directories(dir);
      }
      MessageTextReader texts(s.root, folder.fileName);  // as the import reads a folder's texts
      for (const auto& m : list->messages) {
        const std::string text = texts.read(m.textPosition);
        if (writeFiles) writeFile(dir / (std::to_string(m.index) + ".eml"), text);
        bytes += text.size();
        ++messages;
      }
    }
  }
  state.counters["messages"] = messages;
  state.counters["text_MB"] = static_cast<double>(bytes) / 1e6;
  // The rate is taken over the .dbx bytes, as in the undbx run, so the two figures compare
  // directly whatever each side writes.
  state.SetBytesProcessed(static_cast<std::int64_t>(s.fileBytes) * state.iterations());
  std::error_code ec;
  fs::remove_all(out, ec);
}

// Walks the whole tree, since the files lie in subfolders, and returns their number with their
// total size in bytes. The extension is compared with its dot. A folder that cannot be opened
// gives 0 and 0, because the error code ends the loop at once.
int countFiles(const fs::path& dir, const std::string& extension, std::uint64_t& bytes) {
  int n = 0;
  bytes = 0;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file() && it->path().extension() == extension) {
      ++n;
      bytes += it->file_size();
    }
  return n;
}

void undbx(benchmark::State& state) {
  const Store& s = TheStore();
  if (!fs::exists(kUndbx)) {
    state.SkipWithError("undbx is not installed (/usr/bin/undbx)");
    return;
  }
  const fs::path out = Scratch() / "undbx-out";
  int code = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // undbx only adds what the folder lacks: it starts empty every time.
    std::error_code ec;
    fs::remove_all(out, ec);
    fs::create_directories(out);
    state.ResumeTiming();
    code = RunProgram(kUndbx, {"-v", "0", s.folder.string(), out.string()});
  }
  std::uint64_t bytes = 0;
  // Counting comes after the measuring loop, so walking the output folder adds nothing to undbx's
  // time. The counter lets a reader check that both sides handled the same messages.
  state.counters["messages"] = countFiles(out, ".eml", bytes);
  state.counters["text_MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["exit_status"] = code;
  state.SetBytesProcessed(static_cast<std::int64_t>(s.fileBytes) * state.iterations());
  std::error_code ec;
  fs::remove_all(out, ec);
}

void readFilesOnce(benchmark::State& state) {
  // Takes in Folders.dbx as well, so this baseline reads the same files whose sizes make up
  // fileBytes.
  const auto files = FilesWithExtensions(TheStore().folder, {".dbx"});
  std::vector<char> buffer;
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const auto& f : files) bytes += ReadWholeFile(f, buffer);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  // The second and third strings must match the names given to AddRun below letter for letter,
  // because they are what ties a ratio to its two runs.
  const std::vector<RatioPair> pairs = {
      {"read the store (lists + every text)", "dbx/ours_read_store", "dbx/undbx_extract", "undbx"},
      {"read the store, each text to a file", "dbx/ours_read_store_write_eml", "dbx/undbx_extract", "undbx"},
      {"read the store (lists + every text)", "dbx/ours_read_store", "dbx/read_files_once", "read files once"},
  };
  RatioReporter reporter;
  return RunBenchmarkProgram(
      argc, argv, "bench_dbx", reporter,
      [] {
        AddRun("dbx/read_files_once", readFilesOnce, 5);
        AddRun("dbx/ours_read_store", [](auto& st) { readStore(st, false); }, 3);
        AddRun("dbx/ours_read_store_write_eml", [](auto& st) { readStore(st, true); }, 3);
        AddRun("dbx/undbx_extract", undbx, 3);
      },
      [&] { PrintRatios(reporter, pairs); });
}
