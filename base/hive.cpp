/*
 * Turns REGEDIT4 text into a Hive and back. ParseHive runs a Parser that takes one logical line at
 * a time: a key line picks the current key through EnsureKey, and the value lines after it are
 * stored there with SetValue. WriteHive walks the sorted maps and lets FormatValue choose the text
 * form of each value, with hex for whatever the readable forms cannot hold. Lookups and storage
 * share FoldName, and key paths also NormalizeKeyPath, so spellings that differ only in ASCII case
 * meet in one map entry.
 */
#include "base/hive.h"

#include "base/utf8.h"

#include <algorithm>
#include <cstdio>

namespace pagelark {

namespace {

bool HasControlCharacters(std::string_view text) {
  // The cast matters where char is signed: bytes from 0x80 up would be negative there and count as
  // control characters, sending all non-ASCII text to hex.
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// Text that the quoted form holds exactly: no zero byte, no line break.
bool FitsQuotedForm(std::string_view text) {
  return IsValidUtf8(text) && !HasControlCharacters(text);
}

// Escapes just the two characters that ParseQuoted would otherwise misread, so a\b becomes "a\\b"
// and reads back unchanged.
std::string Quote(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// Breaks a line only after a comma, so the last byte is never followed by one, which ParseValue
// would refuse. A continued line starts at column 2 and grows by 3 for each byte; after 25 bytes
// it is at 77, past the limit, and the next break comes.
std::string HexBytes(std::string_view prefix, std::string_view bytes) {
  std::string line(prefix);
  std::size_t column = line.size();
  char pair[4];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(bytes[i]));
    line += pair;
    column += 2;
    if (i + 1 < bytes.size()) {
      line += ',';
      ++column;
      if (column > 76) {  // continued lines, as regedit writes them
        line += "\\\n  ";
        column = 2;
      }
    }
  }
  return line;
}

std::string FormatValue(const std::string& name, const RegValue& value) {
  std::string line = name.empty() ? std::string("@") : Quote(name);
  line += '=';
  const std::string_view bytes = value.bytes;
  // The quoted form stands for exactly one terminating zero, which StringValue adds again on
  // reading. A string without it, or with another zero inside, goes to the hex form below: "a", 0,
  // "b", 0 becomes hex(1):61,00,62,00.
  if (value.type == reg::kSz && !bytes.empty() && bytes.back() == '\0' &&
      FitsQuotedForm(bytes.substr(0, bytes.size() - 1))) {
    return line + Quote(bytes.substr(0, bytes.size() - 1));
  }
  if (value.type == reg::kDword && bytes.size() == 4) {
    // The lowest byte comes first, so 01 00 00 00 gives dword:00000001. The top byte is widened to
    // unsigned before its shift, since 0x80 or more moved up by 24 does not fit an int. A
    // REG_DWORD of another length is written as hex(4).
    const std::uint32_t number =
        static_cast<unsigned char>(bytes[0]) | static_cast<unsigned char>(bytes[1]) << 8 |
        static_cast<unsigned char>(bytes[2]) << 16 |
        static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[3])) << 24;
    char digits[16];
    std::snprintf(digits, sizeof digits, "dword:%08x", number);
    return line + digits;
  }
  if (value.type == reg::kBinary) return HexBytes(line + "hex:", bytes);
  char prefix[24];
  std::snprintf(prefix, sizeof prefix, "hex(%x):", value.type);
  return HexBytes(line + prefix, bytes);
}

// Good for one Parse call, which moves the hive out. It keeps only a view of the text, so the
// caller's text must outlive it.
class Parser {
 public:
  Parser(std::string_view text, const std::string& root) : text_(text), hive_(root) {}

  Result<Hive> Parse() {
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") text_.remove_prefix(3);
    std::string line;
    bool header_seen = false;
    // The pointer stays valid while EnsureKey adds further keys, because a std::map does not move
    // its entries.
    Hive::Key* key = nullptr;
    while (NextLogicalLine(line)) {
      ++line_number_;
      const std::string_view trimmed = Trim(line);
      // Skipped ahead of the header test, so blank lines and comments may precede the header.
      if (trimmed.empty() || trimmed[0] == ';') continue;
      if (!header_seen) {
        if (trimmed != "REGEDIT4" && trimmed != "Windows Registry Editor Version 5.00") {
          return Fail("not a registry file");
        }
        header_seen = true;
        continue;
      }
      if (trimmed[0] == '[') {
        if (trimmed.back() != ']') return Fail("unclosed key name");
        const std::string_view full = trimmed.substr(1, trimmed.size() - 2);
        const std::string& root = hive_.root_name();
        // The root must match as a whole segment: with root "ab", "AB\c" passes but "abc" fails on
        // the character after the root. A name shorter than the root already fails the comparison,
        // so the substr below stays in range.
        if (FoldName(full.substr(0, root.size())) != FoldName(root) ||
            (full.size() > root.size() && full[root.size()] != '\\')) {
          return Fail("key outside " + root);
        }
        key = &hive_.EnsureKey(full.substr(root.size()));
        continue;
      }
      if (key == nullptr) return Fail("value before any key");
      Status parsed = ParseValue(trimmed, *key);
      if (!parsed.ok()) return parsed;
    }
    if (!header_seen) return Fail("empty file");
    return std::move(hive_);
  }

 private:
  // For a hex list spread over several lines, the number is that of its last line, since
  // NextLogicalLine counts the joined ones before the list is parsed.
  Status Fail(const std::string& reason) {
    return Status::Error("line " + std::to_string(line_number_) + ": " + reason);
  }

  static std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
      text.remove_suffix(1);
    }
    return text;
  }

  // One line, with lines ending in a backslash after a hex list joined on.
  bool NextLogicalLine(std::string& line) {
    if (position_ >= text_.size()) return false;
    line.clear();
    bool hex_list = false;
    for (bool first = true;; first = false) {
      std::size_t end = text_.find('\n', position_);
      if (end == std::string_view::npos) end = text_.size();
      std::string_view piece = Trim(text_.substr(position_, end - position_));
      // This can lie one past the end of the text when the last line has no line break, hence the
      // >= tests on position_.
      position_ = end + 1;
      // Decided on the first piece alone. The pieces of `"a"=hex:01,\` and `  02` join to
      // `"a"=hex:01,02`, while a backslash ending any other kind of line stays in it.
      if (first) hex_list = IsHexList(piece);
      const bool continued = hex_list && !piece.empty() && piece.back() == '\\';
      if (continued) piece.remove_suffix(1);
      line.append(piece);
      if (!continued || position_ >= text_.size()) return true;
      ++line_number_;
    }
  }

  // A continuation backslash ends only a hex list: a value name, then "="
  // and "hex". The name is skipped first, since it may hold "=hex" itself.
  static bool IsHexList(std::string_view line) {
    std::size_t consumed = 0;
    std::string name;
    if (!line.empty() && line[0] == '@') {
      consumed = 1;
    } else if (!ParseQuoted(line, name, consumed)) {
      return false;
    }
    std::string_view rest = Trim(line.substr(consumed));
    if (rest.empty() || rest[0] != '=') return false;
    return Trim(rest.substr(1)).substr(0, 3) == "hex";
  }

  // A quoted text at the start of text; sets consumed to its length.
  static bool ParseQuoted(std::string_view text, std::string& out, std::size_t& consumed) {
    if (text.empty() || text[0] != '"') return false;
    out.clear();
    for (std::size_t i = 1; i < text.size(); ++i) {
      // The character after a backslash is taken literally, whatever it is. The text `"a\"b"`
      // gives a"b with consumed 6; without a closing quote the result is false and consumed is
      // left alone.
      if (text[i] == '\\' && i + 1 < text.size()) {
        out += text[++i];
      } else if (text[i] == '"') {
        consumed = i + 1;
        return true;
      } else {
        out += text[i];
      }
    }
    return false;
  }

  static bool ParseHexNumber(std::string_view digits, std::uint32_t& number) {
    // Eight digits fill 32 bits exactly, so the shifts below lose nothing. On a bad digit number
    // may already hold a partial result, so callers must check the return value.
    if (digits.empty() || digits.size() > 8) return false;
    number = 0;
    for (char c : digits) {
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0) return false;
      number = number << 4 | static_cast<std::uint32_t>(digit);
    }
    return true;
  }

  Status ParseValue(std::string_view line, Hive::Key& key) {
    std::string name;
    std::size_t consumed = 0;
    // Parse has skipped blank lines, so line[0] exists. "@" leaves the name empty, and FormatValue
    // writes an empty name back as "@".
    if (line[0] == '@') {
      consumed = 1;
    } else if (!ParseQuoted(line, name, consumed)) {
      return Fail("bad value name");
    }
    std::string_view rest = Trim(line.substr(consumed));
    if (rest.empty() || rest[0] != '=') return Fail("no \"=\" after the value name");
    rest = Trim(rest.substr(1));

    RegValue value;
    std::string text;
    // From here consumed counts within rest, no longer within the line.
    if (ParseQuoted(rest, text, consumed)) {
      if (!Trim(rest.substr(consumed)).empty()) return Fail("text after the string");
      value = StringValue(text);
    } else if (rest.substr(0, 6) == "dword:") {
      std::uint32_t number = 0;
      if (!ParseHexNumber(rest.substr(6), number)) return Fail("bad dword");
      value = DwordValue(number);
    } else if (rest.substr(0, 3) == "hex") {
      rest.remove_prefix(3);
      // Plain "hex:" means binary; a number in parentheses, itself in hex, replaces the type.
      value.type = reg::kBinary;
      if (!rest.empty() && rest[0] == '(') {
        const std::size_t close = rest.find(')');
        if (close == std::string_view::npos ||
            !ParseHexNumber(rest.substr(1, close - 1), value.type)) {
          return Fail("bad value type");
        }
        rest.remove_prefix(close + 1);
      }
      if (rest.empty() || rest[0] != ':') return Fail("no \":\" after hex");
      rest.remove_prefix(1);
      // An empty list is accepted and leaves the value without bytes.
      while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view pair = Trim(rest.substr(0, comma));
        std::uint32_t byte = 0;
        if (pair.size() > 2 || !ParseHexNumber(pair, byte)) return Fail("bad hex byte");
        value.bytes += static_cast<char>(byte);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
        // Without this test "01," would leave rest empty, end the loop and pass as a single byte.
        if (Trim(rest).empty()) return Fail("hex list ends with a comma");
      }
    } else {
      return Fail("unknown value form");
    }
    Hive::SetValue(key, name, std::move(value));
    return Status::Ok();
  }

  std::string_view text_;
  std::size_t position_ = 0;
  int line_number_ = 0;
  Hive hive_;
};

}  // namespace

// The zero is part of the stored bytes, so an empty text still gives one byte.
RegValue StringValue(std::string_view text) {
  RegValue value{reg::kSz, std::string(text)};
  value.bytes += '\0';
  return value;
}

// Lowest byte first, the order FormatValue reads: 0x12345678 is stored as 78 56 34 12.
RegValue DwordValue(std::uint32_t number) {
  RegValue value{reg::kDword, std::string(4, '\0')};
  for (int i = 0; i < 4; ++i) value.bytes[i] = static_cast<char>(number >> (8 * i) & 0xFF);
  return value;
}

// Changes bytes in place and leaves non-ASCII ones alone, so the length stays the same; Subkeys
// depends on that.
std::string FoldName(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

std::string NormalizeKeyPath(std::string_view path) {
  std::string normalized;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) {
      if (!normalized.empty()) normalized += '\\';
      normalized.append(path.substr(start, end - start));
    }
    start = end + 1;
  }
  return normalized;
}

const Hive::Key* Hive::FindKey(std::string_view path) const {
  auto found = keys_.find(FoldName(NormalizeKeyPath(path)));
  return found != keys_.end() ? &found->second : nullptr;
}

// Walks the prefixes from the top: "a\b" ensures "a", then "a\b". An empty path makes one pass and
// ensures the root key, stored under the empty name. A key that exists keeps the spelling it was
// created with.
Hive::Key& Hive::EnsureKey(std::string_view path) {
  const std::string normalized = NormalizeKeyPath(path);
  Key* key = nullptr;
  std::size_t end = 0;
  do {
    end = normalized.find('\\', end + 1);
    const std::string prefix = normalized.substr(0, end);
    auto [found, inserted] = keys_.try_emplace(FoldName(prefix));
    if (inserted) found->second.path = prefix;
    key = &found->second;
  } while (end != std::string::npos);
  return *key;
}

std::vector<std::string> Hive::Subkeys(std::string_view path) const {
  const std::string parent = FoldName(NormalizeKeyPath(path));
  const std::string prefix = parent.empty() ? "" : parent + "\\";
  std::vector<std::string> names;
  for (const auto& [folded, key] : keys_) {
    // Strictly longer than the prefix, which also leaves out the root key when its own subkeys are
    // asked for.
    if (folded.size() <= prefix.size() || folded.compare(0, prefix.size(), prefix) != 0) continue;
    // The prefix was measured on the folded path but cuts the path as written. Under "Soft", the
    // key "Soft\A" leaves "A" and is listed; "Soft\A\B" leaves "A\B" and is not.
    const std::string_view rest = std::string_view(key.path).substr(prefix.size());
    if (rest.find('\\') == std::string_view::npos) names.emplace_back(rest);
  }
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return FoldName(a) < FoldName(b); });
  return names;
}

// The pointer leads into the key's own map, and is null when there is no such value.
const RegValue* Hive::FindValue(const Key& key, std::string_view name) {
  auto found = key.values.find(FoldName(name));
  return found != key.values.end() ? &found->second.second : nullptr;
}

void Hive::SetValue(Key& key, std::string_view name, RegValue value) {
  // For a name already present, try_emplace changes nothing, so the first spelling stays and only
  // the value is replaced.
  auto [found, inserted] = key.values.try_emplace(FoldName(name), std::string(name), RegValue());
  found->second.second = std::move(value);
}

Result<Hive> ParseHive(std::string_view text, const std::string& root_name) {
  return Parser(text, root_name).Parse();
}

std::string WriteHive(const Hive& hive) {
  std::string text = "REGEDIT4\n";
  // Map order puts a key ahead of the keys below it, since its folded path is a prefix of theirs.
  for (const auto& [folded, key] : hive.keys()) {
    text += "\n[" + hive.root_name() + (key.path.empty() ? "" : "\\" + key.path) + "]\n";
    for (const auto& [folded_name, named] : key.values) {
      text += FormatValue(named.first, named.second) + "\n";
    }
  }
  return text;
}

}  // namespace pagelark
