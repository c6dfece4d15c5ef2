#pragma once
// A text export of a conference of any size for the fault tests: questions
// about numbered topics and replies to some of them, a few days apart.
#include <filesystem>
#include <string>

namespace tarabuk::test {

// count posts; every third one a reply ("Re: ") to the question before it.
// Texts are about textBytes long, so each fills a memo block or more.
// threaded: every post has a Message-ID and every reply an In-Reply-To
// naming its question; every other reply has another subject ("Re:
// Vyriesene"), so that only its header finds its discussion.
std::string ConferenceExport(int count, int textBytes = 300, bool threaded = false);
void WriteConferenceExport(const std::filesystem::path& path, int count, int textBytes = 300, bool threaded = false);

}  // namespace tarabuk::test
