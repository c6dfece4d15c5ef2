#include "support/export_writer.h"

#include <string>

#include "support/temp_dir.h"

namespace tarabuk::test {

std::string ConferenceExport(int count, int textBytes, bool threaded) {
  std::string out;
  int question = 0;
  for (int i = 0; i < count; ++i) {
    const bool reply = i % 3 == 2;
    if (!reply) question = i;
    const int day = 2 + (i / 6) % 25;
    out += "Received: from mail" + std::to_string(i) + ".sk by pop.zoznam.sk\r\n";
    out += "Date: Mon, " + std::to_string(day) + " Jun 2003 10:" + std::to_string(10 + i % 50) + ":00 +0200\r\n";
    out += "From: \"Clen " + std::to_string(i % 7) + "\" <clen" + std::to_string(i % 7) + "@zoznam.sk>\r\n";
    const bool changed = threaded && reply && i % 6 == 5;
    out += "Subject: " + std::string(reply ? "Re: " : "") +
           (changed ? std::string("Vyriesene") : "Tlaciaren cislo " + std::to_string(question)) + "\r\n";
    if (threaded) {
      out += "Message-ID: <m" + std::to_string(i) + "@zoznam.sk>\r\n";
      if (reply) out += "In-Reply-To: <m" + std::to_string(question) + "@zoznam.sk>\r\n";
    }
    out += "\r\n";
    std::string text = "Sprava " + std::to_string(i) + ":";
    while (static_cast<int>(text.size()) < textBytes) text += " slovo " + std::to_string(text.size());
    out += text + "\r\n\r\n";
  }
  return out;
}

void WriteConferenceExport(const std::filesystem::path& path, int count, int textBytes, bool threaded) {
  WriteFileBytes(path, ConferenceExport(count, textBytes, threaded));
}

}  // namespace tarabuk::test
