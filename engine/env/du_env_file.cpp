// Reading "korvane_env.txt": the plain triples form and the encoded form.
//
// A file is parsed completely before anything reaches the store, so a file
// that is malformed half-way leaves the store exactly as it was.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "du.h"

namespace {

// ReadLine drops characters beyond this length but still consumes them, so the next read starts on
// the next line.
constexpr size_t kLineKeep = 1023;
constexpr size_t kTokenMax = 1022;
constexpr size_t kBodyTokenMax = 339;
constexpr long kMaxEncodedTriples = 100000;
// 64 MiB; ReadWholeFile accepts a file of exactly this size and refuses a larger one.
constexpr size_t kMaxFileBytes = 64u << 20;

// Refers to the text without owning it, so the string must outlive the cursor. Position is
// separate for each cursor, which lets DuEnvLoad start over on the same text. Check at_end before
// calling peek.
struct Cursor {
  const std::string& text;
  size_t pos = 0;
  bool at_end() const { return pos >= text.size(); }
  char peek() const { return text[pos]; }
};

// One line: ends at LF, CR LF or end of file; a lone CR stays a character.
bool ReadLine(Cursor& c, std::string* line) {
  // False means that nothing was left to read; an empty line returns true with empty text. "a\n"
  // therefore yields one line, not two.
  if (c.at_end()) return false;
  line->clear();
  while (!c.at_end()) {
    char ch = c.text[c.pos++];
    if (ch == '\n') break;
    if (ch == '\r' && !c.at_end() && c.peek() == '\n') {
      ++c.pos;
      break;
    }
    if (line->size() < kLineKeep) line->push_back(ch);
  }
  return true;
}

enum TokenResult { kToken = 0, kEof = 1, kTooLong = 2, kUnterminated = 3 };

// Skips blanks and '#' comments, then reads a quoted or a bare token. kEof is returned only when
// no token starts, so a token that ends with the file still counts as kToken.
TokenResult ReadToken(Cursor& c, std::string* token) {
  token->clear();
  for (;;) {
    while (!c.at_end() && (c.peek() == ' ' || c.peek() == '\t' || c.peek() == '\r' || c.peek() == '\n')) ++c.pos;
    if (c.at_end()) return kEof;
    if (c.peek() != '#') break;
    while (!c.at_end() && c.peek() != '\n') ++c.pos;
  }
  // A quoted token keeps its quotes and runs to a tab or the line end, so blanks and '#' inside it
  // are text. The closing quote must be the last character of that stretch: a blank or comment
  // after it gives kUnterminated.
  if (c.peek() == '"') {
    while (!c.at_end() && c.peek() != '\n' && c.peek() != '\r' && c.peek() != '\t') token->push_back(c.text[c.pos++]);
    if (token->size() > kTokenMax) return kTooLong;
    // The opening quote was pushed above, so back() has a character to read. A lone quote passes
    // here and is refused by the length test in ParseTriple.
    if (token->back() != '"') return kUnterminated;
    return kToken;
  }
  while (!c.at_end()) {
    char ch = c.peek();
    if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n') break;
    // A '#' ends a bare token even without a blank before it: 5#note gives 5, and the rest of the
    // line is skipped.
    if (ch == '#') {
      while (!c.at_end() && c.peek() != '\n') ++c.pos;
      break;
    }
    token->push_back(ch);
    ++c.pos;
  }
  return token->size() > kTokenMax ? kTooLong : kToken;
}

// Lenient decimal reading: leading blanks, a sign, digits; stops at anything else.
long long LenientInteger(const char* text) {
  while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\v' || *text == '\f' || *text == '\r') ++text;
  bool negative = false;
  // The postfix increment steps over the sign after it has been compared.
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  long long value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    // value is at most 2^40 before this step, so the multiplication cannot overflow. The cap still
    // lies far outside 32 bits, so ClampInt32 yields its limit. Text without digits gives 0, and
    // "12abc" gives 12.
    value = value * 10 + (*text - '0');
    if (value > (1LL << 40)) value = 1LL << 40;  // saturate; clamped below
  }
  return negative ? -value : value;
}

int32_t ClampInt32(long long v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// Holds a set that has been checked but not yet applied. The length of value must fit kind,
// because DuEnvSet is given just the pointer; for a string it includes the terminator.
struct Pending {
  std::string name;
  int kind;
  std::vector<unsigned char> value;  // the binary value, as DuEnvSet takes it
};

// Checks one triple and turns it into a pending set; the codes are those of the store.
int ParseTriple(const std::string& kind, const std::string& name, const std::string& value, Pending* out) {
  out->name = name;
  out->value.clear();
  auto put = [out](const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    out->value.assign(b, b + n);
  };
  if (kind == "byte") {
    long long v = LenientInteger(value.c_str());
    // Bytes out of range are refused, unlike int and long, which are clamped: 300 fails as a byte,
    // while 3000000000 becomes 2147483647 as an int.
    if (v < 0 || v > 255) return kDuFormat;
    uint8_t b = static_cast<uint8_t>(v);
    out->kind = kDuByte;
    put(&b, 1);
  } else if (kind == "int" || kind == "long") {
    int32_t v = ClampInt32(LenientInteger(value.c_str()));
    out->kind = kind == "int" ? kDuInt : kDuLong;
    put(&v, sizeof v);
  } else if (kind == "float") {
    float v = static_cast<float>(std::strtod(value.c_str(), nullptr));
    out->kind = kDuFloat;
    put(&v, sizeof v);
  } else if (kind == "double") {
    double v = std::strtod(value.c_str(), nullptr);
    out->kind = kDuDouble;
    put(&v, sizeof v);
  } else if (kind == "string") {
    // At least two characters are needed so that the opening and closing quote are not the same
    // one. There are no escapes; quotes further inside are kept as text.
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') return kDuFormat;
    out->kind = kDuString;
    std::string inner = value.substr(1, value.size() - 2);
    put(inner.c_str(), inner.size() + 1);
  } else {
    return kDuWrongKind;
  }
  // The name is checked last, so a triple with a bad value and a bad name reports the value.
  if (!DuEnvCheckName(name.c_str())) return kDuBadName;
  return kDuOk;
}

// The text may end only between triples; ending after a kind or a name gives kDuFormat. A text
// with no tokens is valid and sets nothing.
int ReadPlain(Cursor& c, std::vector<Pending>* pending) {
  std::string kind, name, value;
  for (;;) {
    TokenResult r = ReadToken(c, &kind);
    if (r == kEof) return kDuOk;
    if (r != kToken) return kDuFormat;
    if (ReadToken(c, &name) != kToken || ReadToken(c, &value) != kToken) return kDuFormat;
    Pending p;
    int rc = ParseTriple(kind, name, value, &p);
    if (rc != kDuOk) return rc;
    pending->push_back(std::move(p));
  }
}

int DecodeCodeToken(Cursor& c, uint32_t* number) {
  std::string token;
  if (ReadToken(c, &token) != kToken) return kDuFormat;
  size_t length = 0;
  // The first call, without a buffer, obtains the decoded length, so the second writes exactly 32
  // bytes into code and leaves its last byte zero.
  if (DuBase64Decode(token.c_str(), nullptr, &length) != 0 || length != 32) return kDuFormat;
  char code[33] = {};
  DuBase64Decode(token.c_str(), reinterpret_cast<unsigned char*>(code), &length);
  return DuEnvCodeNumber(code, number);
}

// Expects the cursor just past the header line, then reads the count token, the check token and
// the body lines, in the order DuEnvEncodeText writes them.
int ReadEncoded(Cursor& c, std::vector<Pending>* pending) {
  uint32_t count = 0, expected = 0;
  if (DecodeCodeToken(c, &count) != kDuOk || DecodeCodeToken(c, &expected) != kDuOk) return kDuFormat;
  if (count == 0 || count > kMaxEncodedTriples) return kDuFormat;
  const size_t capacity = static_cast<size_t>(count) * 1024;

  // The rest of the current line after the second token belongs to no body line.
  std::string line;
  ReadLine(c, &line);
  std::string joined;
  while (ReadLine(c, &line)) {
    // The joined text must stay shorter than 1024 characters per announced triple: with a count of
    // 2, 2048 characters are refused.
    if (joined.size() + line.size() >= capacity) return kDuFormat;
    joined += line;
  }
  size_t length = 0;
  if (DuBase64Decode(joined.c_str(), nullptr, &length) != 0) return kDuFormat;
  std::string scrambled(length, '\0');
  DuBase64Decode(joined.c_str(), reinterpret_cast<unsigned char*>(scrambled.data()), &length);
  scrambled.resize(std::strlen(scrambled.c_str()));  // the text ends at its terminator
  std::string body(scrambled.size(), '\0');
  DuEnvUnscramble(scrambled.data(), body.data(), scrambled.size());

  uint32_t check = 0;
  DuMd5(body.data(), body.size(), &check);
  // Compared before the body is split, so a damaged body or a wrong check token stops here.
  if (check != expected) return kDuFormat;

  std::vector<std::string> tokens;
  size_t pos = 0;
  while (pos < body.size()) {
    while (pos < body.size() && (body[pos] == ' ' || body[pos] == '|')) ++pos;
    size_t start = pos;
    while (pos < body.size() && body[pos] != ' ' && body[pos] != '|') ++pos;
    if (pos > start) {
      if (pos - start > kBodyTokenMax) return kDuFormat;
      tokens.emplace_back(body, start, pos - start);
    }
  }
  // Tokens beyond count * 3 are ignored; fewer are an error.
  if (tokens.size() < static_cast<size_t>(count) * 3) return kDuFormat;
  for (uint32_t i = 0; i < count; ++i) {
    Pending p;
    // The specific code from ParseTriple is replaced by kDuFormat here, whereas ReadPlain passes
    // it on.
    if (ParseTriple(tokens[3 * i], tokens[3 * i + 1], tokens[3 * i + 2], &p) != kDuOk) return kDuFormat;
    pending->push_back(std::move(p));
  }
  return kDuOk;
}

bool ReadWholeFile(FILE* file, std::string* text) {
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    if (text->size() + n > kMaxFileBytes) return false;
    text->append(buffer, n);
  }
  // fread returns 0 both at the end of the file and on an error; ferror tells them apart.
  return !std::ferror(file);
}

}  // namespace

int DuEnvLoad(const char* file_name, int allow_plain) {
  if (!file_name || !*file_name) return kDuNoFileName;
  // Binary mode leaves CR LF as it is; ReadLine and ReadToken handle both line endings themselves.
  FILE* file = std::fopen(file_name, "rb");
  if (!file) return kDuCannotOpen;
  std::string text;
  bool read_ok = ReadWholeFile(file, &text);
  std::fclose(file);
  if (!read_ok) return kDuFormat;

  Cursor c{text};
  std::string first;
  std::vector<Pending> pending;
  int rc;
  if (ReadLine(c, &first) && first == kDuEncodedHeader) {
    rc = ReadEncoded(c, &pending);
  } else if (allow_plain) {
    // Starts again at the beginning, because the first line was read to look for the header and
    // may hold data.
    Cursor plain{text};
    rc = ReadPlain(plain, &pending);
  } else {
    rc = kDuFormat;
  }
  if (rc != kDuOk) return rc;
  // Applied in file order, so for a repeated name the last triple decides. The store is locked per
  // variable, not for the whole batch. If a set fails, the loop stops and the earlier ones remain.
  for (const Pending& p : pending) {
    rc = DuEnvSet(p.name.c_str(), p.kind, p.value.data());
    if (rc != kDuOk) return rc;
  }
  return kDuOk;
}
