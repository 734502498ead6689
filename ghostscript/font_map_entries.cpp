#include "ghostscript/font_map_entries.h"

#include <cstddef>
#include <optional>

namespace pagelark {

namespace {

struct Token {
  enum class Type { kName, kString, kDictOpen, kDictClose, kWord };
  Type type;
  std::string text;
};

bool IsWhite(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0';
}

bool IsDelimiter(char c) {
  return IsWhite(c) || c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' ||
         c == '{' || c == '}' || c == '/' || c == '%';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class Tokenizer {
 public:
  explicit Tokenizer(std::string_view text) : text_(text) {}

  std::optional<Token> Next() {
    SkipWhiteAndComments();
    if (at_ >= text_.size()) return std::nullopt;
    const char c = text_[at_];
    if (c == '/') {
      ++at_;
      return Token{Token::Type::kName, ReadName()};
    }
    if (c == '(') {
      ++at_;
      return Token{Token::Type::kString, ReadString()};
    }
    if (text_.substr(at_, 2) == "<<") {
      at_ += 2;
      return Token{Token::Type::kDictOpen, "<<"};
    }
    if (text_.substr(at_, 2) == ">>") {
      at_ += 2;
      return Token{Token::Type::kDictClose, ">>"};
    }
    if (c == '<') {
      ++at_;
      return Token{Token::Type::kString, ReadHexString()};
    }
    if (IsDelimiter(c)) {
      ++at_;
      return Token{Token::Type::kWord, std::string(1, c)};
    }
    const std::size_t start = at_;
    while (at_ < text_.size() && !IsDelimiter(text_[at_])) ++at_;
    return Token{Token::Type::kWord, std::string(text_.substr(start, at_ - start))};
  }

 private:
  void SkipWhiteAndComments() {
    while (at_ < text_.size()) {
      if (IsWhite(text_[at_])) {
        ++at_;
      } else if (text_[at_] == '%') {
        while (at_ < text_.size() && text_[at_] != '\n' && text_[at_] != '\r') ++at_;
      } else {
        return;
      }
    }
  }

  std::string ReadName() {
    std::string name;
    while (at_ < text_.size() && !IsDelimiter(text_[at_])) {
      const char c = text_[at_++];
      if (c == '#' && at_ + 1 < text_.size()) {
        const int high = HexValue(text_[at_]);
        const int low = HexValue(text_[at_ + 1]);
        if (high >= 0 && low >= 0) {
          name += static_cast<char>(high * 16 + low);
          at_ += 2;
          continue;
        }
      }
      name += c;
    }
    return name;
  }

  std::string ReadString() {
    std::string value;
    int depth = 1;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '\\' && at_ < text_.size()) {
        const char e = text_[at_++];
        switch (e) {
          case 'n':
            value += '\n';
            break;
          case 'r':
            value += '\r';
            break;
          case 't':
            value += '\t';
            break;
          case 'b':
            value += '\b';
            break;
          case 'f':
            value += '\f';
            break;
          case '\r':
            if (at_ < text_.size() && text_[at_] == '\n') ++at_;
            break;
          case '\n':
            break;
          default:
            if (e >= '0' && e <= '7') {
              int code = e - '0';
              for (int i = 0; i < 2 && at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '7';
                   ++i) {
                code = code * 8 + (text_[at_++] - '0');
              }
              value += static_cast<char>(code);
            } else {
              value += e;  // "\\", "\(", "\)", and any other character as itself
            }
        }
        continue;
      }
      if (c == '(') ++depth;
      if (c == ')' && --depth == 0) break;
      value += c;
    }
    return value;
  }

  std::string ReadHexString() {
    std::string value;
    int high = -1;
    while (at_ < text_.size() && text_[at_] != '>') {
      const int digit = HexValue(text_[at_++]);
      if (digit < 0) continue;
      if (high < 0) {
        high = digit;
      } else {
        value += static_cast<char>(high * 16 + digit);
        high = -1;
      }
    }
    if (high >= 0) value += static_cast<char>(high * 16);
    if (at_ < text_.size()) ++at_;
    return value;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

bool IsKey(const Token& token) {
  return token.type == Token::Type::kName || token.type == Token::Type::kString;
}

bool IsEnd(const std::optional<Token>& token) {
  return token && token->type == Token::Type::kWord && token->text == ";";
}

}  // namespace

std::vector<FontMapEntry> ReadFontMapEntries(std::string_view text) {
  std::vector<Token> tokens;
  Tokenizer tokenizer(text);
  for (std::optional<Token> token = tokenizer.Next(); token; token = tokenizer.Next()) {
    tokens.push_back(std::move(*token));
  }
  std::vector<FontMapEntry> entries;
  for (std::size_t i = 0; i < tokens.size();) {
    if (!IsKey(tokens[i]) || i + 1 >= tokens.size()) {
      ++i;
      continue;
    }
    const Token& key = tokens[i];
    const Token& value = tokens[i + 1];
    if (value.type == Token::Type::kName || value.type == Token::Type::kString) {
      if (i + 2 < tokens.size() && IsEnd(tokens[i + 2])) {
        entries.push_back({key.text,
                           value.type == Token::Type::kName ? FontMapEntry::Kind::kAlias
                                                            : FontMapEntry::Kind::kFile,
                           value.text});
        i += 3;
        continue;
      }
    } else if (value.type == Token::Type::kDictOpen) {
      // The record up to its ">>" (records do not nest), then ";".
      std::size_t close = i + 2;
      std::optional<std::string> path;
      while (close < tokens.size() && tokens[close].type != Token::Type::kDictClose) {
        if (tokens[close].type == Token::Type::kName && tokens[close].text == "Path" &&
            close + 1 < tokens.size() && tokens[close + 1].type == Token::Type::kString) {
          path = tokens[close + 1].text;
        }
        ++close;
      }
      if (close + 1 < tokens.size() && IsEnd(tokens[close + 1])) {
        if (path) entries.push_back({key.text, FontMapEntry::Kind::kRecord, *path});
        i = close + 2;
        continue;
      }
    }
    ++i;
  }
  return entries;
}

std::string PostScriptString(std::string_view text) {
  std::string quoted = "(";
  for (char c : text) {
    if (c == '\\' || c == '(' || c == ')') quoted += '\\';
    quoted += c;
  }
  return quoted + ")";
}

}  // namespace pagelark
