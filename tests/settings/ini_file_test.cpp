/*
 * Checks the settings file on two levels. IniContents works on text in memory, with lookups,
 * conversions and edits, and bytes() gives the whole text back; IniFile applies the same
 * operations to a path and looks at the file anew each time. The case tables are written in UTF-8,
 * pass through W on the way in and through cp1250ToUtf8 before they are compared. Round trips
 * build a second IniContents from the bytes of the first, so they test the stored text and not
 * state held in memory.
 */
#include "settings/ini_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"
#include "util/cp1250.h"

namespace tarabuk {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

// Blanks around the value go first, then one matching pair of quotes, so blanks inside the quotes
// survive: k=" v " gives " v " with its blanks. A lone quote is no pair and stays. The default "?"
// tells a key that was not found from one with an empty value. When a section is repeated, just
// the first is searched, which is why b in the second [s] counts as missing.
TEST(IniContents, ReadingRules) {
  struct Case {
    const char* name;
    const char* file;  // UTF-8 here, Windows-1250 in the file
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {"plain", "[S]\r\nk=v\r\n", "S", "k", "v"},
      {"blanks around the value", "[S]\r\nk=  v w \t\r\n", "S", "k", "v w"},
      {"blanks around names", "[ S ]\r\n  k  =v\r\n", "S", "k", "v"},
      {"double quotes", "[S]\r\nk=\" v \"\r\n", "S", "k", " v "},
      {"single quotes", "[S]\r\nk='v'\r\n", "S", "k", "v"},
      {"quotes after the blanks go", "[S]\r\nk=  \"v\"  \r\n", "S", "k", "v"},
      {"only one pair", "[S]\r\nk=\"\"v\"\"\r\n", "S", "k", "\"v\""},
      {"unmatched quote stays", "[S]\r\nk=\"v\r\n", "S", "k", "\"v"},
      {"mixed quotes stay", "[S]\r\nk=\"v'\r\n", "S", "k", "\"v'"},
      {"lone quote stays", "[S]\r\nk=\"\r\n", "S", "k", "\""},
      {"comma text loses its outer quotes", "[S]\r\nk=\"a\",\"b\"\r\n", "S", "k", "a\",\"b"},
      {"letter case of names", "[PRAVIDLÁ]\r\nPOČET=2\r\n", "pravidlá", "počet", "2"},
      {"accented capitals in the call", "[aktualizácia diskusií]\r\nmladších ako=5\r\n",
       "AKTUALIZÁCIA DISKUSIÍ", "MLADŠÍCH AKO", "5"},
      {"first of repeated keys", "[S]\r\nk=1\r\nK=2\r\n", "S", "k", "1"},
      {"first of repeated sections", "[S]\r\na=1\r\n[s]\r\na=2\r\nb=3\r\n", "S", "b", "?"},
      {"key before any section", "k=1\r\n[S]\r\n", "S", "k", "?"},
      {"other section", "[T]\r\nk=1\r\n[S]\r\n", "S", "k", "?"},
      {"comment is no key", "[S]\r\n;k=1\r\n", "S", ";k", "?"},
      {"value with =", "[S]\r\nk=a=b\r\n", "S", "k", "a=b"},
      {"empty value", "[S]\r\nk=\r\n", "S", "k", ""},
      {"LF line ends", "[S]\nk=v\nm=w\n", "S", "m", "w"},
      {"CR line ends", "[S]\rk=v\rm=w", "S", "m", "w"},
      {"missing section", "", "S", "k", "?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const IniContents ini(W(c.file));
    EXPECT_EQ(cp1250ToUtf8(ini.readString(W(c.section), W(c.key), "?")), c.expected);
  }
}

TEST(IniContents, LongValuesAreCutTo2047) {
  const std::string value(3000, 'x');
  EXPECT_EQ(IniContents("[S]\r\nk=" + value + "\r\n").readString("S", "k", ""),
            std::string(2047, 'x'));
  // The quotes go before the cut. In the other order the result would begin with the opening quote
  // and hold only 2046 letters.
  EXPECT_EQ(IniContents("[S]\r\nk=\"" + value + "\"\r\n").readString("S", "k", ""),
            std::string(2047, 'x'));
}

// The whole text must form a number, otherwise the default is returned: "12abc" and "1 2" both
// give 7. Decimal values must fit a signed 32-bit int. Hexadecimal ones may use all 32 bits and
// are taken as a bit pattern, so 0xFFFFFFFF is -1, while 0x100000000 needs a 33rd bit and gives
// the default.
TEST(IniContents, NumbersAndTruthValues) {
  struct Case {
    const char* stored;  // nullptr: key missing
    int expected;        // with default 7
  } cases[] = {
      {"12", 12},         {" 12 ", 12},       {"-5", -5},       {"+5", 5},
      {"0x1F", 31},       {"0X10", 16},       {"\"0x10\"", 16}, {"0xFFFFFFFF", -1},
      {"0x", 7},          {"0x1G", 7},        {"0x100000000", 7},
      {"abc", 7},         {"12abc", 7},       {"", 7},          {"1 2", 7},
      {"2147483647", 2147483647},             {"-2147483648", -2147483647 - 1},
      {"2147483648", 7},  {"99999999999", 7}, {nullptr, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "(missing)");
    const IniContents ini(c.stored ? std::string("[S]\r\nk=") + c.stored + "\r\n" : "[S]\r\n");
    EXPECT_EQ(ini.readInteger("S", "k", 7), c.expected);
    // The default true matches the default 7, which is not 0, so one expected column serves both
    // calls. The table holds no stored zero, hence the separate check after the loop.
    EXPECT_EQ(ini.readBool("S", "k", true), c.expected != 0);
  }
  EXPECT_FALSE(IniContents("[S]\r\nk=0\r\n").readBool("S", "k", true));
  EXPECT_FALSE(IniContents("[S]\r\nk=nie\r\n").readBool("S", "k", false));
  EXPECT_TRUE(IniContents("[S]\r\nk=0x2\r\n").readBool("S", "k", false));
}

// A replaced line is rewritten as a whole, with the key spelt as in the call, but keeps its own
// line end: the e-mail line stays on LF, and the last line stays without one. Added lines end in
// CR LF. A new key goes right behind the last key of its section, in front of the blank line and
// the comment that lead to the next section.
TEST(IniContents, WritesChangeOnlyTheirLine) {
  // A hand-edited file: comments, LF and CR LF mixed, blank lines, odd
  // spacing, no line end at the end.
  const std::string original =
      "; settings\n"
      "[Tarabuk]\r\n"
      "  Názov = Moja konferencia  \r\n"
      "e-mail=old@example.org\n"
      "\r\n"
      "; comment before the next section\r\n"
      "[Ja]\r\n"
      "Moje meno=Ján";
  struct Case {
    const char* name;
    const char* section;
    const char* key;
    const char* value;
    const char* expected;
  } cases[] = {
      {"replaces the key's line, keeps its line end", "TARABUK", "E-MAIL", "new@example.org",
       "; settings\n"
       "[Tarabuk]\r\n"
       "  Názov = Moja konferencia  \r\n"
       "E-MAIL=new@example.org\n"
       "\r\n"
       "; comment before the next section\r\n"
       "[Ja]\r\n"
       "Moje meno=Ján"},
      {"adds after the last key of the section", "Tarabuk", "Nový", "1",
       "; settings\n"
       "[Tarabuk]\r\n"
       "  Názov = Moja konferencia  \r\n"
       "e-mail=old@example.org\n"
       "Nový=1\r\n"
       "\r\n"
       "; comment before the next section\r\n"
       "[Ja]\r\n"
       "Moje meno=Ján"},
      {"adds to the last section, ending its line first", "Ja", "E-mail", "ja@example.org",
       "; settings\n"
       "[Tarabuk]\r\n"
       "  Názov = Moja konferencia  \r\n"
       "e-mail=old@example.org\n"
       "\r\n"
       "; comment before the next section\r\n"
       "[Ja]\r\n"
       "Moje meno=Ján\r\n"
       "E-mail=ja@example.org\r\n"},
      {"adds the section at the end", "Pravidlá", "Počet", "0",
       "; settings\n"
       "[Tarabuk]\r\n"
       "  Názov = Moja konferencia  \r\n"
       "e-mail=old@example.org\n"
       "\r\n"
       "; comment before the next section\r\n"
       "[Ja]\r\n"
       "Moje meno=Ján\r\n"
       "[Pravidlá]\r\n"
       "Počet=0\r\n"},
      {"accented key in other letter case", "ja", "MOJE MENO", "Eva",
       "; settings\n"
       "[Tarabuk]\r\n"
       "  Názov = Moja konferencia  \r\n"
       "e-mail=old@example.org\n"
       "\r\n"
       "; comment before the next section\r\n"
       "[Ja]\r\n"
       "MOJE MENO=Eva"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the original text, so the edits do not add up.
    IniContents ini(W(original));
    ini.writeString(W(c.section), W(c.key), W(c.value));
    EXPECT_EQ(cp1250ToUtf8(ini.bytes()), c.expected);
  }
}

// The header has no line end, so the first write must end that line before it adds the key. Later
// keys follow in the order of the calls, truth values are stored as 1 and 0, and the unknown
// section T is opened at the end.
TEST(IniContents, KeysAddedInOrderToAnEmptySection) {
  IniContents ini("[S]");
  ini.writeInteger("S", "a", 1);
  ini.writeBool("S", "b", true);
  ini.writeBool("S", "c", false);
  ini.writeInteger("T", "d", -4);
  EXPECT_EQ(ini.bytes(), "[S]\r\na=1\r\nb=1\r\nc=0\r\n[T]\r\nd=-4\r\n");
}

// A line break would turn the rest of the value into a line of its own, which could then be read
// as another key or section. The refusal comes before any change: not even the header [S] has been
// added.
TEST(IniContents, LineBreaksInAValueAreRefused) {
  IniContents ini;
  EXPECT_THROW(ini.writeString("S", "k", "a\r\nb"), std::invalid_argument);
  EXPECT_THROW(ini.writeString("S", "k", "a\nb"), std::invalid_argument);
  EXPECT_EQ(ini.bytes(), "");
}

// Reading strips outer blanks and one pair of outer quotes, so a value that has either needs an
// extra pair around it. For example, " a" must be stored with quotes to keep its blank, and "'a'"
// to keep its own quotes. Text that reading leaves alone is returned unchanged.
TEST(IniQuoted, EveryValueReadsBackAsWritten) {
  for (const char* value : {"", "a", " a", "a ", "  ", "\"a\"", "'a'", "\"a", "a\"", "\"",
                            "'a\"", "\"a\",\"b\"", "x\ty"}) {
    SCOPED_TRACE(value);
    IniContents ini;
    ini.writeString("S", "k", IniQuoted(value));
    EXPECT_EQ(IniContents(ini.bytes()).readString("S", "k", "?"), value);
  }
  EXPECT_EQ(IniQuoted("plain text"), "plain text");
}

TEST(IniFile, MissingFileGivesDefaultsAndTheFirstWriteCreatesIt) {
  TempDir dir;
  IniFile ini(dir / "Tarabuk.ini");
  EXPECT_EQ(ini.readString("S", "k", "default"), "default");
  EXPECT_EQ(ini.readInteger("S", "k", 3), 3);
  EXPECT_TRUE(ini.readBool("S", "k", true));
  // Reading must not create the file; only a write does.
  EXPECT_FALSE(fs::exists(dir / "Tarabuk.ini"));

  ini.writeString(W("Aplikácia"), W("Verzia"), "4");
  EXPECT_EQ(ReadFileBytes(dir / "Tarabuk.ini"), W("[Aplikácia]\r\nVerzia=4\r\n"));
  EXPECT_EQ(ini.readString(W("APLIKÁCIA"), W("verzia"), ""), "4");
  // Nothing but the file itself is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(IniFile, TheFirstWriteMakesTheMissingFolders) {
  TempDir dir;
  IniFile ini(dir / "home" / ".config" / "Tarabuk.ini");
  ini.writeString("S", "k", "v");
  EXPECT_EQ(ReadFileBytes(dir / "home" / ".config" / "Tarabuk.ini"), "[S]\r\nk=v\r\n");
}

TEST(IniFile, EveryOperationSeesTheFileAsItIsNow) {
  TempDir dir;
  IniFile ini(dir / "Tarabuk.ini");
  ini.writeString("S", "k", "1");
  WriteFileBytes(dir / "Tarabuk.ini", "[S]\r\nk=2\r\n; hand edit\r\n");
  EXPECT_EQ(ini.readString("S", "k", ""), "2");
  ini.writeString("S", "m", "3");
  // The write starts from the file on disk. From a remembered copy it would bring back k=1 and
  // lose the hand edit. The new key stands behind k and in front of the comment, as the comment is
  // no key.
  EXPECT_EQ(ReadFileBytes(dir / "Tarabuk.ini"), "[S]\r\nk=2\r\nm=3\r\n; hand edit\r\n");
}

TEST(IniFile, RefusedWritesRaiseUnableToWrite) {
  TempDir dir;
  // A folder where the file should be, and a file where its folder should
  // be: refused even for a privileged user.
  fs::create_directory(dir / "Tarabuk.ini");
  WriteFileBytes(dir / "config", "");
  for (const fs::path& path : {dir / "Tarabuk.ini", dir / "config" / "Tarabuk.ini"}) {
    SCOPED_TRACE(path.string());
    IniFile ini(path);
    try {
      ini.writeString("S", "k", "v");
      FAIL() << "no error";
    } catch (const IniFileError& e) {
      EXPECT_EQ(std::string(e.what()), "Unable to write to " + path.string());
    }
    // Reading the same path raises no error but gives the default, as for a missing file.
    EXPECT_EQ(ini.readString("S", "k", "default"), "default");
  }
}

TEST(IniFile, UpdateWritesSeveralKeysAtOnce) {
  TempDir dir;
  IniFile ini(dir / "Tarabuk.ini");
  ini.writeString("A", "x", "1");
  // The callback edits an IniContents holding the present file, and its result is written
  // afterwards, so both changes arrive together.
  ini.update([](IniContents& c) {
    c.writeInteger("A", "x", 2);
    c.writeString("B", "y", "z");
  });
  EXPECT_EQ(ReadFileBytes(dir / "Tarabuk.ini"), "[A]\r\nx=2\r\n[B]\r\ny=z\r\n");
}

// A write that puts a new file in the old one's place would give it the default mode unless the
// old mode is carried over. Here the file is open to its owner alone and must stay so.
TEST(IniFile, KeepsTheModeOfTheFile) {
  TempDir dir;
  const fs::path path = dir / "Tarabuk.ini";
  WriteFileBytes(path, "[S]\r\n");
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  IniFile(path).writeString("S", "k", "v");
  // The mask leaves just the read, write and execute bits for the comparison.
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
}  // namespace tarabuk
