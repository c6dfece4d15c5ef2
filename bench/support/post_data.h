#pragma once
// Deterministic mailing-list data for the store benchmarks: posts as the
// importers store them (Windows-1250, fields already cut to their widths)
// and the discussions that the sorting run would have made of them.
#include <cstdint>
#include <string>
#include <vector>

#include "util/date.h"

namespace tarabuk::bench {

struct BenchPost {
  std::string od, replyTo, vec, sprava;  // Windows-1250, cut to the field widths
  Date datum = Date::fromDayNumber(1);
  int discussion = -1;  // index into BenchData::discussions when it was sorted into one
  bool attached = false;  // sorted into a discussion: REPLY_TO "*", text emptied
  int answers = -1;       // a reply's question, as an index into BenchData::posts; -1 for a question
};

struct BenchDiscussion {
  std::string od, replyTo, vec, sprava, diskusia;
  // The text before its last reply was appended; empty when it had none.
  std::string earlierSprava;
  int replies = 0;
  Date datum = Date::fromDayNumber(1);
  bool favourite = false;
};

struct BenchData {
  std::vector<BenchPost> posts;               // in the order they were imported (by date)
  std::vector<BenchDiscussion> discussions;   // in the order the sorting run made them
  std::vector<std::string> folders;           // the folder names, most used first
  std::uint64_t postTextBytes = 0, discussionTextBytes = 0;
};

// questions + replies = posts; about half the subjects are "RE: " replies.
// Of the questions, `discussions` are sorted into discussions together with
// their replies. The same arguments always give the same data.
BenchData MakeBenchData(int questions, int replies, int discussions, std::uint64_t seed = 20240611);

}  // namespace tarabuk::bench
