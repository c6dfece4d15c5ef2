#pragma once
// A text export of a conference of any size for the fault tests: questions
// about numbered topics and replies to some of them, a few days apart.
#include <filesystem>
#include <string>

namespace tarabuk::test {

// count posts; every third one a reply ("Re: ") to the question before it.
// Texts are about textBytes long, so each fills a memo block or more.
std::string ConferenceExport(int count, int textBytes = 300);
void WriteConferenceExport(const std::filesystem::path& path, int count, int textBytes = 300);

}  // namespace tarabuk::test
