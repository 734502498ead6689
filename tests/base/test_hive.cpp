/*
 * Checks that a registry hive survives the trip between memory and its REGEDIT4 text. WriteHive
 * turns a Hive into text and ParseHive turns text back, given the root name that section headers
 * must carry; a refused text yields a reason instead of a hive. One sample hive with awkward
 * values feeds the round trip, the readable text and the garbling tests. The others use
 * hand-written text or small hives to pin down lookup, ordering and refusal.
 */
#include "base/hive.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

namespace pagelark {
namespace {

// Besides plain settings, the sample holds values that the simple dword and quoted forms cannot
// carry as they are: strings with a missing or an extra zero, a DWORD of two bytes, an unnamed
// type number. A new way of writing values should get its awkward case here, since three tests
// build on it.
Hive EveryKindOfValue() {
  Hive hive("HKEY_CURRENT_USER");
  Hive::Key& key = hive.EnsureKey("SOFTWARE\\Morvantis\\Pagelark");
  Hive::SetValue(key, "DPI", DwordValue(200));
  Hive::SetValue(key, "FORMAT", DwordValue(0xFFFFFFFF));
  Hive::SetValue(key, "OUTPUT", StringValue("/home/u/画像"));
  Hive::SetValue(key, "no zero", RegValue{reg::kSz, "-"});
  Hive::SetValue(key, "two zeros", RegValue{reg::kSz, std::string("a\0b\0", 4)});
  Hive::SetValue(key, "line break", StringValue("one\ntwo"));
  Hive::SetValue(key, "not utf-8", StringValue("\x82\xA0\xFF"));
  Hive::SetValue(key, "quotes \"and\" \\back\\", StringValue("C:\\img\\ \"x\""));
  Hive::SetValue(key, "empty", StringValue(""));
  Hive::SetValue(key, "short dword", RegValue{reg::kDword, std::string("\x01\x02", 2)});
  Hive::SetValue(key, "binary", RegValue{reg::kBinary, std::string("\0\x01\xFE", 3)});
  Hive::SetValue(key, "multi", RegValue{reg::kMultiSz, std::string("a\0b\0\0", 5)});
  Hive::SetValue(key, "type 0x1234", RegValue{0x1234, "x"});
  // The empty name is the key's default value, written as @= in the text.
  Hive::SetValue(key, "", StringValue("default"));
  std::string huge(100000, '\0');
  // Since 7 is odd, i * 7 runs through all 256 byte values before it repeats, so each byte occurs
  // in the long value.
  for (std::size_t i = 0; i < huge.size(); ++i) huge[i] = static_cast<char>(i * 7);
  Hive::SetValue(key, "huge", RegValue{reg::kBinary, huge});
  // A key without values has to come back too, so it needs a section of its own.
  hive.EnsureKey("SOFTWARE\\Other\\Empty");
  return hive;
}

TEST(Hive, RoundTripKeepsEveryByteOfEveryValue) {
  const Hive hive = EveryKindOfValue();
  const std::string text = WriteHive(hive);
  const Result<Hive> parsed = ParseHive(text, "HKEY_CURRENT_USER");
  ASSERT_TRUE(parsed.ok()) << parsed.reason();
  EXPECT_EQ(*parsed, hive);
  // Equal hives are not enough: writing the parsed hive must give the same text, so that loading
  // and saving alone never alters a file.
  EXPECT_EQ(WriteHive(*parsed), text);
}

// Found by fuzzing: a value name holding "=hex" made a continued string
// line look like a hex list.
TEST(Hive, ValueNamesThatLookLikeHexListsRoundTrip) {
  Hive hive("HKEY_CURRENT_USER");
  Hive::Key& key = hive.EnsureKey("a");
  Hive::SetValue(key, "D=hex", RegValue{reg::kSz, std::string(40, '\x1b')});
  // The name ends in a backslash, which is escaped in the text. A parser that took the escaped one
  // for the start of \" would miss the closing quote.
  Hive::SetValue(key, "x\\", RegValue{reg::kBinary, std::string(60, 'b')});
  Hive::SetValue(key, "=hex(1):00,\\", StringValue("ends with a backslash\\"));
  const Result<Hive> parsed = ParseHive(WriteHive(hive), "HKEY_CURRENT_USER");
  ASSERT_TRUE(parsed.ok()) << parsed.reason() << "\n" << WriteHive(hive);
  EXPECT_EQ(*parsed, hive);
}

TEST(Hive, PlainValuesAreReadableText) {
  const std::string text = WriteHive(EveryKindOfValue());
  for (const char* line : {"REGEDIT4\n", "[HKEY_CURRENT_USER\\SOFTWARE\\Morvantis\\Pagelark]\n",
                           "\"DPI\"=dword:000000c8\n", "\"OUTPUT\"=\"/home/u/画像\"\n",
                           "\"no zero\"=hex(1):2d\n", "@=\"default\"\n", "\"empty\"=\"\"\n",
                           "\"quotes \\\"and\\\" \\\\back\\\\\"=\"C:\\\\img\\\\ \\\"x\\\"\"\n",
                           "[HKEY_CURRENT_USER\\SOFTWARE\\Other\\Empty]\n"}) {
    EXPECT_THAT(text, ::testing::HasSubstr(line)) << line;
  }
}

TEST(Hive, ReadsWhatRegeditWrites) {
  // Covers what the writer's own output does not show: a byte order mark, the version 5 header,
  // CRLF line ends, a comment, a lower-case root, a dword of three digits and a hex list continued
  // on an indented line.
  const Result<Hive> parsed = ParseHive(
      "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n"
      "; a comment\r\n"
      "[hkey_current_user\\Software\\Morvantis\\Pagelark]\r\n"
      "\"DPI\"=dword:12c\r\n"
      "\"OUTPUT\"=hex(1):44,3a,5c,\\\r\n  69,6d,67\r\n",
      "HKEY_CURRENT_USER");
  ASSERT_TRUE(parsed.ok()) << parsed.reason();
  // Names compare without regard to case.
  const Hive::Key* key = parsed->FindKey("SOFTWARE\\MORVANTIS\\pagelark");
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(Hive::FindValue(*key, "dpi")->bytes, std::string("\x2c\x01\0\0", 4));
  EXPECT_EQ(Hive::FindValue(*key, "Output")->bytes, "D:\\img");
}

TEST(Hive, SubkeysInAStableOrder) {
  Hive hive("HKEY_LOCAL_MACHINE");
  for (const char* name : {"9.56", "10.01", "9.5", "Beta", "alpha", "9.50"}) {
    // The extra level shows that Subkeys lists direct children alone: "deeper" must not turn up.
    hive.EnsureKey(std::string("SOFTWARE\\Artifex\\GPL Ghostscript\\") + name + "\\deeper");
  }
  // Names sort as text without regard to case, not as numbers: "10.01" comes before "9.5", "9.5"
  // before "9.50", and "alpha" before "Beta", which plain byte order would reverse.
  EXPECT_EQ(hive.Subkeys("software\\artifex\\gpl ghostscript"),
            (std::vector<std::string>{"10.01", "9.5", "9.50", "9.56", "alpha", "Beta"}));
  EXPECT_EQ(hive.Subkeys(""), (std::vector<std::string>{"SOFTWARE"}));
  EXPECT_TRUE(hive.Subkeys("nowhere").empty());
}

TEST(Hive, DamagedFilesAreRefusedWithTheLine) {
  // Each text breaks one rule: a wrong header, a value before any section, an unclosed or foreign
  // section, a nine-digit dword, a bad or unfinished hex list, a string that is not closed or has
  // text after it.
  const char* damaged[] = {
      "",
      "REGEDIT5\n",
      "\x7F"
      "ELF\x02\x01\x01\0\0\0",
      "REGEDIT4\n\"DPI\"=dword:1\n",
      "REGEDIT4\n[HKEY_CURRENT_USER\\a\n",
      "REGEDIT4\n[HKEY_LOCAL_MACHINE\\a]\n",
      "REGEDIT4\n[HKEY_CURRENT_USERX]\n",
      "REGEDIT4\n[HKEY_CURRENT_USER\\a]\n\"DPI\"=dword:123456789\n",
      "REGEDIT4\n[HKEY_CURRENT_USER\\a]\n\"DPI\"=dword:xyz\n",
      "REGEDIT4\n[HKEY_CURRENT_USER\\a]\n\"v\"=hex:1,2,3g\n",
      "REGEDIT4\n[HKEY_CURRENT_USER\\a]\n\"v\"=hex:1,2,\n",
      "REGEDIT4\n[HKEY_CURRENT_USER\\a]\n\"v\"=hex(zz):01\n",
      "REGEDIT4\n[HKEY_CURRENT_USER\\a]\n\"v\"=\"unclosed\n",
      "REGEDIT4\n[HKEY_CURRENT_USER\\a]\n\"v\"=\"x\" trailing\n",
      "REGEDIT4\n[HKEY_CURRENT_USER\\a]\n\"v\" \"x\"\n",
      "REGEDIT4\n[HKEY_CURRENT_USER\\a]\nplain words\n",
  };
  for (const char* text : damaged) {
    const Result<Hive> parsed = ParseHive(text, "HKEY_CURRENT_USER");
    EXPECT_FALSE(parsed.ok()) << text;
  }
  const Result<Hive> late =
      ParseHive("REGEDIT4\n\n[HKEY_CURRENT_USER\\a]\n\"v\"=what\n", "HKEY_CURRENT_USER");
  EXPECT_EQ(late.reason().rfind("line 4:", 0), 0u) << late.reason();
}

TEST(Hive, TruncatedAndGarbledFilesNeverCrash) {
  const std::string text = WriteHive(EveryKindOfValue());
  // Cuts every 7 bytes through the first 4000, then every 997, because parsing the long binary
  // value at each small step would take too long.
  for (std::size_t cut = 0; cut < text.size(); cut += cut < 4000 ? 7 : 997) {
    // Either result is fine; only a crash or a hang is not.
    static_cast<void>(ParseHive(text.substr(0, cut), "HKEY_CURRENT_USER"));
  }
  std::mt19937 random(42);
  for (int round = 0; round < 200; ++round) {
    std::string garbled = text.substr(0, 4000);
    for (int flips = 0; flips < 20; ++flips) {
      garbled[random() % garbled.size()] = static_cast<char>(random());
    }
    const Result<Hive> parsed = ParseHive(garbled, "HKEY_CURRENT_USER");
    if (parsed.ok()) {
      // Whatever the parser accepts, the writer must be able to put into a form that the parser
      // accepts again.
      EXPECT_TRUE(ParseHive(WriteHive(*parsed), "HKEY_CURRENT_USER").ok());
    }
  }
}

}  // namespace
}  // namespace pagelark
