// Splitting mbox files into messages: separators, postmarks without a date,
// quoting, line ends, a byte order mark, compression and damage.
#include "import/mbox_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/gzip_bytes.h"
#include "support/temp_dir.h"

namespace tarabuk::test {
namespace {

struct ReadBack {
  std::vector<std::string> messages;
  std::vector<std::string> postmarks;
  MboxReader::Status status;
  std::uint64_t doubtful;
};

ReadBack readAll(const std::filesystem::path& path, MboxQuoting quoting = MboxQuoting::Mboxrd) {
  MboxReader reader(path, quoting);
  EXPECT_TRUE(reader.isOpen());
  ReadBack r;
  std::string m;
  while (reader.next(m)) {
    r.messages.push_back(m);
    r.postmarks.push_back(reader.postmark());
  }
  r.status = reader.status();
  r.doubtful = reader.doubtfulPostmarks();
  return r;
}

struct SplitCase {
  const char* name;
  std::string file;
  MboxQuoting quoting;
  std::vector<std::string> messages;
  // "From " lines after an empty line left in the body for want of a date
  // and of a header line after them.
  std::uint64_t doubtful = 0;
};

class MboxSplit : public ::testing::TestWithParam<SplitCase> {};

// Each file is read as it stands and compressed, as the stream gives it.
TEST_P(MboxSplit, GivesTheMessages) {
  TempDir dir;
  WriteFileBytes(dir / "f", GetParam().file);
  WriteFileBytes(dir / "f.gz", GzipBytes(GetParam().file));
  for (const char* name : {"f", "f.gz"}) {
    SCOPED_TRACE(name);
    const ReadBack r = readAll(dir / name, GetParam().quoting);
    EXPECT_EQ(r.messages, GetParam().messages);
    EXPECT_EQ(r.status, MboxReader::Status::Reading);
    EXPECT_EQ(r.doubtful, GetParam().doubtful);
  }
}

// The postmark constants end in "\n", whereas postmark() gives the line without it. The second one
// has a sender with blanks in it.
const std::string kPostmark1 = "From jan@x.sk  Mon Mar  4 10:00:00 2024\n";
const std::string kPostmark2 = "From eva at post.sk  Tue Mar  5 08:00:00 2024\n";

// A long first message, then an empty line and `rest`, whose first line
// begins `before` bytes ahead of the end of the reader's first read (1 MiB):
// the "From " line or the line after it runs over the buffer's end.
SplitCase overTheBufferEnd(const char* name, std::size_t before, const std::string& rest,
                           std::vector<std::string> restMessages, std::uint64_t doubtful = 0) {
  const std::string head = kPostmark1 + "Subject: big\n\n";
  std::string filler;
  const std::size_t size = (1u << 20) - before - 1 - head.size();
  while (filler.size() + 100 < size) filler += std::string(99, 'x') + "\n";
  filler += std::string(size - filler.size() - 1, 'y') + "\n";
  std::vector<std::string> messages{"Subject: big\n\n" + filler};
  if (restMessages.empty()) {
    std::string merged = rest;
    for (std::size_t at; (at = merged.find('\r')) != std::string::npos;) merged.erase(at, 1);
    messages[0] += "\n" + merged;
  }
  messages.insert(messages.end(), restMessages.begin(), restMessages.end());
  return SplitCase{name, head + filler + "\n" + rest, MboxQuoting::Mboxrd, messages, doubtful};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MboxSplit,
    ::testing::Values(
        SplitCase{"Mboxrd",
                  kPostmark1 + "Subject: a\n\n>From here\n>>From there\n> From quoted\n\n" + kPostmark2 +
                      "Subject: b\n\nb\n",
                  MboxQuoting::Mboxrd,
                  {"Subject: a\n\nFrom here\n>From there\n> From quoted\n", "Subject: b\n\nb\n"}},
        SplitCase{"Mboxo", kPostmark1 + "Subject: a\n\n>From here\n>>From there\n", MboxQuoting::Mboxo,
                  {"Subject: a\n\nFrom here\n>>From there\n"}},
        SplitCase{"CrLf",
                  "From a@b.sk Mon Mar  4 10:00:00 2024\r\nSubject: a\r\n\r\nline\r\n\r\n"
                  "From c@d.sk Mon Mar  4 11:00:00 2024\r\nSubject: b\r\n\r\nx\r\n",
                  MboxQuoting::Mboxrd,
                  {"Subject: a\n\nline\n", "Subject: b\n\nx\n"}},
        // A "From " line ends a message only after an empty line and with a
        // time of day in it.
        SplitCase{"FromLinesInTheBody",
                  kPostmark1 + "Subject: a\n\nFrom what I know\n\nFrom me to you\nFrom 10:00 on\n\n\n" + kPostmark2 +
                      "\nlast line without an end",
                  MboxQuoting::Mboxrd,
                  {"Subject: a\n\nFrom what I know\n\nFrom me to you\nFrom 10:00 on\n\n",
                   "\nlast line without an end\n"},
                  2},
        // Writers that leave out the date: a "From " line after an empty line
        // followed by a header line begins a message.
        SplitCase{"PostmarksWithoutADate",
                  "From -\nX-Mozilla-Status: 0001\nSubject: a\n\na\n\nFrom -\nSubject: b\n\nb\n\n"
                  "From jan@x.sk\nFrom: jan@x.sk\n\nc\n\nFrom MAILER-DAEMON 1709542800\nSubject: d\n\nd\n",
                  MboxQuoting::Mboxrd,
                  {"X-Mozilla-Status: 0001\nSubject: a\n\na\n", "Subject: b\n\nb\n", "From: jan@x.sk\n\nc\n",
                   "Subject: d\n\nd\n"}},
        SplitCase{"PostmarksWithoutADateAndCrLf",
                  "From -\r\nSubject: a\r\n\r\na\r\n\r\nFrom -\r\nSubject: b\r\n\r\nb\r\n", MboxQuoting::Mboxrd,
                  {"Subject: a\n\na\n", "Subject: b\n\nb\n"}},
        // Without a header line after it, a "From " line without a time of day
        // stays in the body and is counted; a quoted one is no postmark at all.
        SplitCase{"DoubtfulFromLinesStayInTheBody",
                  kPostmark1 + "Subject: a\n\nFrom what I know, it works\nfine.\n\nFrom here on we go\n\n"
                               ">From -\nSubject: quoted\n\nFrom -\n" + kPostmark2 + "Subject: b\n\nb\n\nFrom -\n",
                  MboxQuoting::Mboxrd,
                  {"Subject: a\n\nFrom what I know, it works\nfine.\n\nFrom here on we go\n\n"
                   "From -\nSubject: quoted\n\nFrom -\n",
                   "Subject: b\n\nb\n\nFrom -\n"},
                  4},
        SplitCase{"ByteOrderMark", "\xEF\xBB\xBF" + kPostmark1 + "Subject: a\n\nx\n", MboxQuoting::Mboxrd,
                  {"Subject: a\n\nx\n"}},
        SplitCase{"ByteOrderMarkBeforeEmptyLinesAndCrLf", "\xEF\xBB\xBF\r\nFrom -\r\nSubject: a\r\n\r\nx\r\n",
                  MboxQuoting::Mboxrd, {"Subject: a\n\nx\n"}},
        overTheBufferEnd("PostmarkOverTheBufferEnd", 3, "From -\nSubject: next\n\nsmall\n",
                         {"Subject: next\n\nsmall\n"}),
        overTheBufferEnd("HeaderLineOverTheBufferEnd", 11, "From -\nSubject: next\n\nsmall\n",
                         {"Subject: next\n\nsmall\n"}),
        overTheBufferEnd("CrOfThePostmarkAtTheBufferEnd", 7, "From -\r\nSubject: next\r\n\r\nsmall\r\n",
                         {"Subject: next\n\nsmall\n"}),
        overTheBufferEnd("BodyFromLineOverTheBufferEnd", 5, "From here on\nwe go\n", {}, 1),
        // Some writers leave out the empty line; a postmark with its whole
        // date still begins a message.
        SplitCase{"NoEmptyLineBeforeAFullPostmark",
                  kPostmark1 + "Subject: a\n\na\nFrom eva@x.sk Tue Mar  5 08:00:00 +0100 2024\nSubject: b\n\nb\n",
                  MboxQuoting::Mboxrd,
                  {"Subject: a\n\na\n", "Subject: b\n\nb\n"}},
        SplitCase{"EmptyLinesBeforeTheFirst", "\n\n" + kPostmark1 + "Subject: a\n\nx\n", MboxQuoting::Mboxrd,
                  {"Subject: a\n\nx\n"}},
        SplitCase{"EmptyFile", "", MboxQuoting::Mboxrd, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MboxReader, KeepsThePostmarkOfEachMessage) {
  TempDir dir;
  WriteFileBytes(dir / "f", "\xEF\xBB\xBF" + kPostmark1 + "a\n\n" + kPostmark2 + "b\n\nFrom jan@x.sk\nSubject: c\n");
  const ReadBack r = readAll(dir / "f");
  EXPECT_EQ(r.postmarks, (std::vector<std::string>{"From jan@x.sk  Mon Mar  4 10:00:00 2024",
                                                   "From eva at post.sk  Tue Mar  5 08:00:00 2024", "From jan@x.sk"}));
}

// A file that is no mbox is told from its start, not read to its end: a
// compressed stream of zeros, and empty lines that never end.
TEST(MboxReader, TellsAFileIsNoMboxFromItsStart) {
  TempDir dir;
  for (const std::string& bytes : {std::string(64u << 20, '\0'), std::string(64u << 20, '\n')}) {
    WriteFileBytes(dir / "big.gz", GzipBytes(bytes));
    MboxReader reader(dir / "big.gz");
    std::string message;
    EXPECT_FALSE(reader.next(message));
    EXPECT_EQ(reader.status(), MboxReader::Status::NotMbox);
    EXPECT_LT(reader.fileBytesRead(), std::filesystem::file_size(dir / "big.gz") / 4);
  }
}

TEST(MboxReader, RefusesWhatIsNoMbox) {
  TempDir dir;
  // Only one UTF-8 byte order mark is passed over; UTF-16 is no mbox.
  for (const std::string& bytes : {std::string("Return-Path: <a@b.sk>\nFrom: a@b.sk\n\nx\n"),
                                  std::string("From: a@b.sk\n"), std::string("\x89PNG\r\n\x1a\n\0\0", 10),
                                  std::string("\xEF\xBB\xBF" "From: a@b.sk\n"),
                                  std::string("\xEF\xBB\xBF\xEF\xBB\xBF" "From a\n"),
                                  std::string("\xFF\xFE" "F\0r\0o\0m\0 \0a\0\n\0", 16),
                                  std::string("\xFE\xFF\0F\0r\0o\0m\0 \0a\0\n", 16)}) {
    WriteFileBytes(dir / "f", bytes);
    const ReadBack r = readAll(dir / "f");
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(r.status, MboxReader::Status::NotMbox) << bytes;
  }
  EXPECT_FALSE(MboxReader(dir / "missing").isOpen());
  EXPECT_FALSE(MboxReader(dir.path()).isOpen());
}

// A file of many messages, large enough that its compressed stream spans
// several reads.
std::string manyMessages(int count) {
  // The multiplied number gives each post different digits, which keeps the text from shrinking to
  // almost nothing when compressed. The product is an int: at 20000 posts it stays near 158
  // million, but from about 271 thousand posts on it would overflow.
  std::string bytes;
  for (int i = 0; i < count; ++i) {
    bytes += "From list@x.sk Mon Mar  4 10:00:00 2024\nSubject: post " + std::to_string(i) + "\n\n";
    for (int line = 0; line < 20; ++line)
      bytes += "line " + std::to_string(line) + " of post " + std::to_string(i * 7919 % 1000003) + "\n";
    bytes += "\n";
  }
  return bytes;
}

TEST(MboxReader, ReadsGzipAsItStreamsAndCountsTheCompressedBytes) {
  TempDir dir;
  const std::string plain = manyMessages(3000);
  const std::string gz = GzipBytes(plain);
  WriteFileBytes(dir / "a.mbox", plain);
  WriteFileBytes(dir / "a.mbox.gz", gz);
  const ReadBack fromPlain = readAll(dir / "a.mbox");
  MboxReader reader(dir / "a.mbox.gz");
  std::vector<std::string> messages;
  std::uint64_t last = 0;
  bool grew = false;
  std::string m;
  while (reader.next(m)) {
    messages.push_back(m);
    // Becomes true only when the count rises after an earlier message had already set it above
    // zero. A reader that took in the whole compressed file before its first message would leave
    // it false.
    grew = grew || (reader.fileBytesRead() > last && last > 0);
    last = reader.fileBytesRead();
  }
  EXPECT_EQ(reader.status(), MboxReader::Status::Reading);
  EXPECT_EQ(messages.size(), 3000u);
  EXPECT_EQ(messages, fromPlain.messages);
  EXPECT_TRUE(grew);
  // The size of the .gz file, not of the unpacked text, so a progress bar whose maximum is the
  // file size ends full.
  EXPECT_EQ(reader.fileBytesRead(), gz.size());
}

TEST(MboxReader, StopsAtDamageAfterTheMessagesBeforeIt) {
  TempDir dir;
  const std::string gz = GzipBytes(manyMessages(20000));
  std::string corrupt = gz;
  // Inverts 64 bytes in the middle and leaves the length as it was, so the damage lies inside the
  // stream; the other input loses its last quarter instead.
  for (std::size_t i = corrupt.size() / 2; i < corrupt.size() / 2 + 64; ++i) corrupt[i] = static_cast<char>(~corrupt[i]);
  const std::string truncated = gz.substr(0, gz.size() * 3 / 4);
  for (const auto& bytes : {corrupt, truncated}) {
    WriteFileBytes(dir / "a.gz", bytes);
    MboxReader reader(dir / "a.gz");
    int count = 0;
    std::string m;
    while (reader.next(m)) {
      ++count;
      // Every message handed out is whole.
      ASSERT_NE(m.find("line 19 of post"), std::string::npos) << count;
    }
    EXPECT_EQ(reader.status(), MboxReader::Status::Damaged);
    EXPECT_FALSE(reader.faultText().empty());
    EXPECT_GT(count, 1000);
    EXPECT_LT(count, 20000);
  }
}

TEST(MboxReader, CutsAHugeMessageAndGoesOn) {
  TempDir dir;
  // The loop below fills the message until the file is 1 MiB beyond kMaxMessage. That is far more
  // than the postmark takes up, so the message alone is over the limit.
  std::string bytes = kPostmark1 + "Subject: big\n\ntext first\n";
  const std::string base64Line(76, 'Q');
  while (bytes.size() < MboxReader::kMaxMessage + (1u << 20)) bytes += base64Line + "\n";
  bytes += "\n" + kPostmark2 + "Subject: after\n\nsmall\n";
  WriteFileBytes(dir / "f", bytes);
  MboxReader reader(dir / "f");
  std::string m;
  ASSERT_TRUE(reader.next(m));
  EXPECT_TRUE(reader.cut());
  // The message is cut at exactly the limit and keeps its beginning. The rest of it is skipped up
  // to the next postmark, so it does not show up as a message of its own.
  EXPECT_EQ(m.size(), MboxReader::kMaxMessage);
  EXPECT_TRUE(m.starts_with("Subject: big\n\ntext first\n"));
  ASSERT_TRUE(reader.next(m));
  // The flag speaks of the latest message only and has to be reset by the next one.
  EXPECT_FALSE(reader.cut());
  EXPECT_EQ(m, "Subject: after\n\nsmall\n");
}

// The full form is what may begin a message without an empty line before it, so it has to be
// strict: "10:00 on" has no seconds and no year, and the last line lacks just the year. A sender
// written with blanks, as in "jan.novak at post.sk", is still accepted.
TEST(IsPostmarkLine, FullFormWantsTheWholeDate) {
  EXPECT_TRUE(IsFullPostmarkLine("From MAILER-DAEMON Tue Dec 22 08:13:01 2026"));
  EXPECT_TRUE(IsFullPostmarkLine("From jan.novak at post.sk  Mon Mar  4 10:00:00 2024"));
  EXPECT_FALSE(IsFullPostmarkLine("From 10:00 on we meet"));
  EXPECT_FALSE(IsFullPostmarkLine("From Mon Mar 4 10:00 on"));
  EXPECT_FALSE(IsFullPostmarkLine("From jan Mon Mar  4 10:00:00"));
}

// The looser test suffices after an empty line. A colon right after "From" makes a mail header,
// and a leading ">" marks a quoted line, so neither passes even with a valid date.
TEST(IsPostmarkLine, WantsASenderAndATimeOfDay) {
  EXPECT_TRUE(IsPostmarkLine("From MAILER-DAEMON Tue Dec 22 08:13:01 2026"));
  EXPECT_TRUE(IsPostmarkLine("From jan.novak at post.sk  Mon Mar  4 10:00:00 2024"));
  EXPECT_FALSE(IsPostmarkLine("From what I know, it works"));
  EXPECT_FALSE(IsPostmarkLine("From: jan@x.sk"));
  EXPECT_FALSE(IsPostmarkLine(">From a@b Mon Mar  4 10:00:00 2024"));
}

}  // namespace
}  // namespace tarabuk::test
