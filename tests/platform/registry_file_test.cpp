/*
 * Checks a class that reads and writes a registry export file as if it were the current user's
 * registry. The tests put raw bytes on disk, go through RegistryFile, and compare either the value
 * it returns or the complete file afterwards. Text on disk is UTF-8 or UTF-16, while keys, names
 * and values pass through the class as Windows-1250, so W and cp1250ToUtf8 stand at that border.
 * One object is used across several file changes, so reads have to reflect what is on disk at the
 * time.
 */
#include "platform/registry_file.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"
#include "util/cp1250.h"

namespace tarabuk {
namespace {

using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

// The leading backslash is optional for RegistryFile; tests mix this form with keys lacking it and
// with other letter case.
constexpr const char* kOe = "\\Software\\Microsoft\\Outlook Express";

TEST(RegistryFile, ReadingRules) {
  // Each row is a complete file and one lookup in it. Where a key or name occurs twice, the later
  // one counts, even across two sections of the same key, and a later "V"=- cancels an earlier
  // value. An empty expected text means nothing was found, since a missing value reads as an empty
  // string. In the hex(2) rows the bytes are UTF-16 with the low byte first: 0d,01 is U+010D, the
  // letter č, and 00,00 ends the string. A line that starts with a quoted name is not taken as the
  // continuation of a binary value.
  struct Case {
    const char* name;
    const char* file;  // UTF-8, as on disk
    const char* key;
    const char* value;
    const char* expected;  // UTF-8
  } cases[] = {
      {"plain", "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\A]\r\n\"V\"=\"x y\"\r\n",
       "\\Software\\A", "V", "x y"},
      {"escapes", "[HKEY_CURRENT_USER\\A]\r\n\"V\"=\"C:\\\\Dok \\\"1\\\"\\\\\"\r\n", "A", "V", "C:\\Dok \"1\"\\"},
      {"unknown escape stays", "[HKEY_CURRENT_USER\\A]\r\n\"V\"=\"a\\nb\"\r\n", "A", "V", "a\\nb"},
      {"key without the leading backslash", "[HKEY_CURRENT_USER\\A\\B]\r\n\"V\"=\"1\"\r\n", "A\\B", "V", "1"},
      {"key with edge backslashes", "[HKEY_CURRENT_USER\\A\\B]\r\n\"V\"=\"1\"\r\n", "\\A\\B\\", "V", "1"},
      {"letter case of key and name", "[hkey_current_user\\SOFTWARE\\Účty]\r\n\"STORE ROOT\"=\"1\"\r\n",
       "\\software\\účty", "Store Root", "1"},
      {"default value", "[HKEY_CURRENT_USER\\A]\r\n@=\"d\"\r\n\"V\"=\"v\"\r\n", "A", "", "d"},
      {"blanks around =", "[HKEY_CURRENT_USER\\A]\r\n\"V\" = \"v\"\r\n", "A", "V", "v"},
      {"later value counts", "[HKEY_CURRENT_USER\\A]\r\n\"V\"=\"1\"\r\n\"v\"=\"2\"\r\n", "A", "V", "2"},
      {"later section counts", "[HKEY_CURRENT_USER\\A]\r\n\"V\"=\"1\"\r\n[HKEY_CURRENT_USER\\B]\r\n"
       "[HKEY_CURRENT_USER\\a]\r\n\"V\"=\"2\"\r\n", "A", "V", "2"},
      {"value of a subkey is not the key's", "[HKEY_CURRENT_USER\\A\\B]\r\n\"V\"=\"1\"\r\n", "A", "V", ""},
      {"other hive", "[HKEY_LOCAL_MACHINE\\A]\r\n\"V\"=\"1\"\r\n", "A", "V", ""},
      {"hive name as prefix only", "[HKEY_CURRENT_USERS\\A]\r\n\"V\"=\"1\"\r\n", "A", "V", ""},
      {"deleting section holds nothing", "[-HKEY_CURRENT_USER\\A]\r\n\"V\"=\"1\"\r\n", "A", "V", ""},
      {"deleted value", "[HKEY_CURRENT_USER\\A]\r\n\"V\"=\"1\"\r\n\"V\"=-\r\n", "A", "V", ""},
      {"comment", "[HKEY_CURRENT_USER\\A]\r\n;\"V\"=\"1\"\r\n", "A", "V", ""},
      {"value before any section", "\"V\"=\"1\"\r\n[HKEY_CURRENT_USER\\A]\r\n", "A", "V", ""},
      {"missing value", "[HKEY_CURRENT_USER\\A]\r\n\"W\"=\"1\"\r\n", "A", "V", ""},
      {"unclosed quote reads as nothing", "[HKEY_CURRENT_USER\\A]\r\n\"V\"=\"1\r\n", "A", "V", ""},
      {"Slovak text", "[HKEY_CURRENT_USER\\A]\r\n\"V\"=\"D:\\\\Pošta\\\\Ján\"\r\n", "A", "V", "D:\\Pošta\\Ján"},
      {"expandable string over several lines",
       "[HKEY_CURRENT_USER\\A]\r\n\"V\"=hex(2):25,00,55,00,53,00,45,00,52,00,50,00,52,00,4f,00,\\\r\n"
       "  46,00,49,00,4c,00,45,00,25,00,5c,00,0d,01,00,00\r\n\"W\"=\"w\"\r\n",
       "A", "V", "%USERPROFILE%\\č"},
      {"value after a continued one", "[HKEY_CURRENT_USER\\A]\r\n\"V\"=hex(2):41,00,\\\r\n  00,00\r\n\"W\"=\"w\"\r\n",
       "A", "W", "w"},
      {"a value after a last binary line that still ends in a backslash",
       "[HKEY_CURRENT_USER\\A]\r\n\"V\"=hex(2):41,00,00,00,\\\r\n\"W\"=\"w\"\r\n", "A", "W", "w"},
      {"that binary value itself", "[HKEY_CURRENT_USER\\A]\r\n\"V\"=hex(2):41,00,00,00,\\\r\n\"W\"=\"w\"\r\n",
       "A", "V", "A"},
      {"LF line ends and a byte order mark", "\xEF\xBB\xBF[HKEY_CURRENT_USER\\A]\n\"V\"=\"1\"\n", "A", "V", "1"},
      {"last line without an end", "[HKEY_CURRENT_USER\\A]\r\n\"V\"=\"1\"", "A", "V", "1"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    // Names the row in any failure message; the loop reuses one file name for all rows.
    SCOPED_TRACE(c.name);
    WriteFileBytes(dir / "Tarabuk.reg", c.file);
    RegistryFile reg(dir / "Tarabuk.reg");
    EXPECT_EQ(cp1250ToUtf8(reg.readString(W(c.key), W(c.value))), c.expected);
  }
}

TEST(RegistryFile, MissingFileAndKeysReadEmpty) {
  TempDir dir;
  // Created while the file does not exist. That is no error: reading gives an empty string and
  // hasKey gives false.
  RegistryFile reg(dir / "Tarabuk.reg");
  EXPECT_EQ(reg.readString(kOe, "Store Root"), "");
  EXPECT_FALSE(reg.hasKey(kOe));
  // Written behind the object's back, after it has already been asked once. The checks below pass
  // only if it looks at the file again.
  WriteFileBytes(dir / "Tarabuk.reg", "[HKEY_CURRENT_USER\\Software\\Microsoft\\Outlook Express]\r\n");
  EXPECT_TRUE(reg.hasKey("software\\microsoft\\outlook express"));
  // A parent counts as a key only if it has a section line of its own, even though a subkey of it
  // is present.
  EXPECT_FALSE(reg.hasKey("Software\\Microsoft"));
  EXPECT_EQ(reg.readString(kOe, "Store Root"), "");
}

TEST(RegistryFile, ValueOfAnotherTypeIsAnError) {
  TempDir dir;
  // Neither dword nor plain hex is a string type. The hex value runs over two lines, so reading
  // "S" after it also shows that the continuation is skipped correctly.
  WriteFileBytes(dir / "Tarabuk.reg",
                 "[HKEY_CURRENT_USER\\A]\r\n\"D\"=dword:00000001\r\n\"B\"=hex:01,02,\\\r\n  03\r\n\"S\"=\"s\"\r\n");
  RegistryFile reg(dir / "Tarabuk.reg");
  // An exception keeps a value of the wrong type apart from a missing one, which would read as
  // empty.
  EXPECT_THROW(reg.readString("A", "D"), RegistryError);
  EXPECT_THROW(reg.readString("A", "B"), RegistryError);
  EXPECT_EQ(reg.readString("A", "S"), "s");
}

TEST(RegistryFile, FirstWriteCreatesTheFileInTheEditorsFormat) {
  TempDir dir;
  RegistryFile reg(dir / "Tarabuk.reg");
  reg.writeString(kOe, "Store Root", W("C:\\Pošta \"OE\""));
  // The new file gets the editor's header, a blank line, CRLF ends, and the key without its
  // leading backslash but with the hive in front. Backslashes and quotes in the value are escaped.
  EXPECT_EQ(ReadFileBytes(dir / "Tarabuk.reg"),
            "Windows Registry Editor Version 5.00\r\n\r\n"
            "[HKEY_CURRENT_USER\\Software\\Microsoft\\Outlook Express]\r\n"
            "\"Store Root\"=\"C:\\\\Pošta \\\"OE\\\"\"\r\n");
  EXPECT_EQ(reg.readString(kOe, "store root"), W("C:\\Pošta \"OE\""));
}

TEST(RegistryFile, WritingKeepsEveryOtherLine) {
  // Each row writes the text "new" and compares the entire file. A new value goes after the last
  // line of its section, before the blank line that separates the next one, and takes over the
  // file's own line ends (LF in that row). When a section is added to a file whose last line has
  // no end, that end is written first, then a blank line. Replacing keeps the spelling of the name
  // already there, and changes the last duplicate because that is the one reading returns.
  struct Case {
    const char* name;
    const char* before;
    const char* key;
    const char* value;
    const char* after;
  } cases[] = {
      {"replaces the value, keeps its spelling",
       "; mine\r\n[HKEY_CURRENT_USER\\A]\r\n\"x\"=\"1\"\r\n\"STORE root\"=\"old\"\r\n\"y\"=dword:2\r\n",
       "a", "Store Root",
       "; mine\r\n[HKEY_CURRENT_USER\\A]\r\n\"x\"=\"1\"\r\n\"STORE root\"=\"new\"\r\n\"y\"=dword:2\r\n"},
      {"replaces the value that counts",
       "[HKEY_CURRENT_USER\\A]\r\n\"V\"=\"1\"\r\n[HKEY_CURRENT_USER\\A]\r\n\"V\"=\"2\"\r\n", "A", "V",
       "[HKEY_CURRENT_USER\\A]\r\n\"V\"=\"1\"\r\n[HKEY_CURRENT_USER\\A]\r\n\"V\"=\"new\"\r\n"},
      {"a continued value becomes one line",
       "[HKEY_CURRENT_USER\\A]\r\n\"V\"=hex(2):41,00,\\\r\n  00,00\r\n\"W\"=\"w\"\r\n", "A", "V",
       "[HKEY_CURRENT_USER\\A]\r\n\"V\"=\"new\"\r\n\"W\"=\"w\"\r\n"},
      {"adds the value at the end of its section",
       "[HKEY_CURRENT_USER\\A]\n\"x\"=\"1\"\n\n[HKEY_CURRENT_USER\\B]\n\"y\"=\"2\"\n", "A", "V",
       "[HKEY_CURRENT_USER\\A]\n\"x\"=\"1\"\n\"V\"=\"new\"\n\n[HKEY_CURRENT_USER\\B]\n\"y\"=\"2\"\n"},
      {"adds the section at the end",
       "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\B]\r\n\"y\"=\"2\"", "\\A\\C", "V",
       "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\B]\r\n\"y\"=\"2\"\r\n\r\n"
       "[HKEY_CURRENT_USER\\A\\C]\r\n\"V\"=\"new\"\r\n"},
      {"the default value", "[HKEY_CURRENT_USER\\A]\r\n", "A", "",
       "[HKEY_CURRENT_USER\\A]\r\n@=\"new\"\r\n"},
      {"a key of another hive is not this one", "[HKEY_LOCAL_MACHINE\\A]\r\n\"V\"=\"1\"\r\n", "A", "V",
       "[HKEY_LOCAL_MACHINE\\A]\r\n\"V\"=\"1\"\r\n\r\n[HKEY_CURRENT_USER\\A]\r\n\"V\"=\"new\"\r\n"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(dir / "Tarabuk.reg", c.before);
    RegistryFile reg(dir / "Tarabuk.reg");
    reg.writeString(c.key, c.value, "new");
    EXPECT_EQ(ReadFileBytes(dir / "Tarabuk.reg"), c.after);
    // Reads back with the caller's spelling, which may differ in case from the line in the file.
    EXPECT_EQ(reg.readString(c.key, c.value), "new");
  }
}

// What is written is found again: also after a binary value whose last line
// ends in a backslash, and under the bytes Windows-1250 leaves undefined.
TEST(RegistryFile, WrittenValuesAreFoundAgain) {
  TempDir dir;
  // The binary line ends in a backslash with nothing after it. The line for "W" is added right
  // below, and must not be swallowed as its continuation.
  WriteFileBytes(dir / "Tarabuk.reg", "[HKEY_CURRENT_USER\\A]\r\n\"V\"=hex(2):41,00,00,00,\\\r\n");
  RegistryFile reg(dir / "Tarabuk.reg");
  reg.writeString("A", "W", "w");
  EXPECT_EQ(reg.readString("A", "W"), "w");
  EXPECT_EQ(reg.readString("A", "V"), "A");

  // Bytes such as 0x81 and 0x90 have no character in Windows-1250. They are used in key, name and
  // value, so that each of them has to survive the way to UTF-8 and back.
  const std::string key = "Software\\\x81\x83", name = "N\x88", value = "a\x90\x98" + W("č");
  reg.writeString(key, name, value);
  EXPECT_TRUE(reg.hasKey(key));
  // Would be true if the undefined bytes had been replaced by question marks on the way.
  EXPECT_FALSE(reg.hasKey("Software\\??"));
  EXPECT_EQ(reg.readString(key, name), value);
  // Writing again must find the line made before and replace it; the read after it returns the
  // later text.
  reg.writeString(key, name, "second");
  EXPECT_EQ(reg.readString(key, name), "second");
  // Windows' own mapping: the C1 controls of the same value.
  EXPECT_NE(ReadFileBytes(dir / "Tarabuk.reg").find("[HKEY_CURRENT_USER\\Software\\\xC2\x81\xC2\x83]"),
            std::string::npos);
}

TEST(RegistryFile, CreateKeyAddsOnlyAMissingSection) {
  TempDir dir;
  RegistryFile reg(dir / "Tarabuk.reg");
  const std::string shell = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  reg.createKey(shell);
  EXPECT_TRUE(reg.hasKey(shell));
  // Kept to show that creating the same key in other letter case changes no byte of the file.
  const std::string once = ReadFileBytes(dir / "Tarabuk.reg");
  EXPECT_EQ(once, "Windows Registry Editor Version 5.00\r\n\r\n"
                  "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders]\r\n");
  reg.createKey("software\\microsoft\\windows\\currentversion\\explorer\\shell folders");
  EXPECT_EQ(ReadFileBytes(dir / "Tarabuk.reg"), once);
  // A created key has no values, so it reads the same as a missing one and only hasKey tells them
  // apart.
  EXPECT_EQ(reg.readString(shell, "Desktop"), "");
}

TEST(RegistryFile, RefusedWritesLeaveTheFileAsItWas) {
  TempDir dir;
  RegistryFile reg(dir / "Tarabuk.reg");
  reg.writeString("A", "V", "1");
  const std::string before = ReadFileBytes(dir / "Tarabuk.reg");
  // A line break inside a value or a name would split its line in the file, and what follows would
  // be read as a line of its own.
  EXPECT_THROW(reg.writeString("A", "V", "a\r\nb"), RegistryError);
  EXPECT_THROW(reg.writeString("A", "V\n", "x"), RegistryError);
  // The length is given because the constructor would otherwise stop at the zero byte and pass
  // just "a".
  EXPECT_THROW(reg.writeString("A", "V", std::string("a\0b", 3)), RegistryError);
  // The refusals must come before anything is written, so the first value is still there byte for
  // byte.
  EXPECT_EQ(ReadFileBytes(dir / "Tarabuk.reg"), before);

  // A file standing where the folder should be: nothing can be written.
  WriteFileBytes(dir / "plain", "x");
  // Its parent is a regular file, so neither the folder nor the registry file can be created.
  // Writing throws, while reading treats the file as missing.
  RegistryFile blocked(dir / "plain" / "Tarabuk.reg");
  EXPECT_THROW(blocked.writeString("A", "V", "1"), RegistryError);
  EXPECT_EQ(blocked.readString("A", "V"), "");
}

TEST(RegistryFile, FileOfTheRegistryEditorInUtf16StaysUtf16) {
  TempDir dir;
  const std::string text =
      "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Identities]\r\n"
      "\"Default User ID\"=\"{1A2B}\"\r\n\"Meno\"=\"Ján\"\r\n";
  // Builds the expected UTF-16 bytes by hand, without the conversion under test. It handles ASCII
  // and the letter á only, so other letters in the text need more code here.
  auto utf16 = [](const std::string& ascii) {
    // The byte order mark of UTF-16 with the low byte first, which fixes the order of the pairs
    // appended below.
    std::string out = "\xFF\xFE";
    for (std::size_t i = 0; i < ascii.size(); ++i) {
      const unsigned char c = ascii[i];
      if (c == 0xC3 && i + 1 < ascii.size()) {  // the two-byte á of "Ján"
        // The second UTF-8 byte of á is 0xA1; its low six bits are 0x21, and 0xC0 | 0x21 gives
        // 0xE1. With the zero byte after it this is U+00E1.
        out += static_cast<char>(0xC0 | (ascii[++i] & 0x3F));
        out += '\0';
      } else {
        out += static_cast<char>(c);
        out += '\0';
      }
    }
    return out;
  };
  WriteFileBytes(dir / "Tarabuk.reg", utf16(text));
  RegistryFile reg(dir / "Tarabuk.reg");
  EXPECT_EQ(reg.readString("\\Identities", "Default User ID"), "{1A2B}");
  EXPECT_EQ(reg.readString("\\Identities", "Meno"), W("Ján"));
  reg.writeString("\\Identities", "Default User ID", "{9}");
  std::string expected = text;
  // Six is the length of "{1A2B}". The new value is shorter, so the lines after it move, and the
  // comparison shows they are otherwise untouched.
  expected.replace(expected.find("{1A2B}"), 6, "{9}");
  EXPECT_EQ(ReadFileBytes(dir / "Tarabuk.reg"), utf16(expected));
}

}  // namespace
}  // namespace tarabuk
