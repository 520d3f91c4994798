// Line, character, identifier, integer, string and alnum readers.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "rw_internal.h"

namespace {

// Hands a scanned token out as a new copy; 25 when there is no memory for it.
int GiveCopy(ReadContext* c, const char* token, size_t length, char** out) {
  // A null out lets a caller check and pass over a token without a copy.
  if (!out) return kRwOk;
  char* copy = RwCopy(token, length);
  if (!copy) return RwFail(c, kRwNoMemory, "not enough memory for a token");
  *out = copy;
  return kRwOk;
}

bool IsIdentifierChar(char ch) { return RwIsLetter(ch) || RwIsDigit(ch) || ch == '_'; }

}  // namespace

// Scans an identifier at the cursor into `buffer` (kRwMaxIdentifier + 1 bytes), reporting its failures.
int RwScanIdentifier(ReadContext* c, char* buffer) {
  // A failure does not put the cursor back here; the caller's RwRun frame or saved position must
  // do that.
  if (RwAtEnd(c)) return RwFail(c, kRwMissingIdentifier, "unexpected end of data, missing identifier");
  char first = RwPeek(c);
  if (!RwIsLetter(first) && first != '_')
    return RwFail(c, kRwWrongIdentifier, "wrong identifier format (found '%c' at first position)", first);
  int n = 0;
  while (!RwAtEnd(c) && IsIdentifierChar(RwPeek(c))) {
    // Tested before the store, so 126 characters fit with their terminator and the 127th is
    // refused.
    if (n == kRwMaxIdentifier)
      return RwFail(c, kRwIdentifierTooLong, "identifier too long (max length is %d)", kRwMaxIdentifier + 1);
    buffer[n++] = RwTake(c);
  }
  buffer[n] = '\0';
  return kRwOk;
}

int RwReadLine(ReadContext* c, char** text, int peek) {
  return RwRun(c, peek, kRwSkipNone, [&] {
    if (RwAtEnd(c)) return RwFail(c, kRwEndOfData, "unexpected end of data, missing line");
    // Counts ahead without moving the cursor, so the length is checked before anything is taken.
    // The line feed is neither counted nor copied, but a carriage return before it is: "ab\r\n"
    // gives three characters.
    size_t n = 0;
    while (c->pos.cursor + n < c->length && c->text[c->pos.cursor + n] != '\n') ++n;
    if (n > static_cast<size_t>(kRwMaxLine))
      return RwFail(c, kRwLineTooLong, "line to long (%ld characters allowed)", long{kRwMaxLine + 1});
    char* copy = nullptr;
    // The copy starts at the cursor, so it must be made before RwSkip moves on. The caller's
    // pointer is set only on success.
    if (text && !(copy = RwCopy(c->text + c->pos.cursor, n)))
      return RwFail(c, kRwNoMemory, "not enough memory for a line");
    RwSkip(c, kRwSkipRestOfLine);
    if (text) *text = copy;
    return static_cast<int>(kRwOk);
  });
}

int RwReadCommentLine(ReadContext* c, char** text, int peek) {
  return RwRun(c, peek, kRwSkipNone, [&] {
    if (RwAtEnd(c))
      return RwFail(c, kRwMissingCommentLine, "unexpected end of data, missing comment line at line %d", c->pos.line);
    if (RwPeek(c) != '#')
      return RwFail(c, kRwWrongCommentLine, "wrong comment line format, must start with '#' (found '%c') at line %d",
                    RwPeek(c), c->pos.line);
    // The copy keeps the '#', since RwReadLine starts at the cursor.
    int rc;
    {
      RwQuiet quiet(c);
      rc = RwReadLine(c, text, 0);
    }
    // The inner read was quiet, so the over-long line is reported here, once the quiet scope has
    // ended.
    if (rc == kRwLineTooLong)
      return RwFail(c, rc, "line to long (%ld characters allowed)", long{kRwMaxLine + 1});
    return rc;
  });
}

int RwReadEmptyLine(ReadContext* c, char** text, int peek) {
  return RwRun(c, peek, kRwSkipNone, [&] {
    if (RwAtEnd(c))
      return RwFail(c, kRwEndOfData, "unexpected end of data, missing empty line at line %d", c->pos.line);
    // Whiteness first: the skip modes try this reader before every token, and a long
    // line must not be copied each time only to be refused.
    if (!RwLineIsWhite(c))
      return RwFail(c, kRwWrongEmptyLine, "missing empty line (found a non empty line) at line %d", c->pos.line);
    char* line = nullptr;
    int rc;
    {
      RwQuiet quiet(c);
      rc = RwReadLine(c, &line, 0);
    }
    // A white line can still fail here: 2000 blanks pass RwLineIsWhite but exceed kRwMaxLine.
    if (rc != kRwOk)
      return RwFail(c, kRwMissingEmptyLine, "missing empty line (found a illegal line) at line %d", c->pos.line);
    // The copy passes to the caller, who frees it, or is freed here when no text is wanted.
    if (text)
      *text = line;
    else
      std::free(line);
    return static_cast<int>(kRwOk);
  });
}

// Takes whatever character follows the skip, a line feed included.
int RwReadChar(ReadContext* c, char* character, int peek, int skip) {
  return RwRun(c, peek, skip, [&] {
    if (!character) return static_cast<int>(kRwNullOutput);
    if (RwAtEnd(c)) return RwFail(c, kRwEndOfData, "unexpected end of data, missing character");
    *character = RwTake(c);
    return static_cast<int>(kRwOk);
  });
}

int RwExpectChar(ReadContext* c, char character, int peek, int skip) {
  return RwRun(c, peek, skip, [&] {
    if (RwAtEnd(c)) return RwFail(c, kRwEndOfData, "unexpected end of data, missing character '%c'", character);
    if (RwPeek(c) != character)
      return RwFail(c, kRwMissingCharacter, "wrong character, found '%c' instead of '%c'", RwPeek(c), character);
    RwTake(c);
    return static_cast<int>(kRwOk);
  });
}

int RwReadIdentifier(ReadContext* c, char** text, int peek, int skip) {
  return RwRun(c, peek, skip, [&] {
    char buffer[kRwMaxIdentifier + 1];
    int rc = RwScanIdentifier(c, buffer);
    return rc != kRwOk ? rc : GiveCopy(c, buffer, std::strlen(buffer), text);
  });
}

int RwReadInteger(ReadContext* c, int32_t* value, int peek, int skip) {
  return RwRun(c, peek, skip, [&] {
    if (!value) return static_cast<int>(kRwNullOutput);
    if (RwAtEnd(c)) return RwFail(c, kRwMissingInteger, "unexpected end of data, integer required");
    // A leading plus sign is refused. Reading stops at the first non-digit, so "12ab" gives 12 and
    // leaves the cursor at a.
    char first = RwPeek(c);
    if (!RwIsDigit(first) && first != '-')
      return RwFail(c, kRwWrongInteger, "wrong integer format, must start with digit or minus sign (found '%d')",
                    static_cast<int>(first));
    char token[kRwMaxIntegerChars + 1];
    int n = 0;
    token[n++] = RwTake(c);
    while (!RwAtEnd(c) && RwIsDigit(RwPeek(c))) {
      // The minus sign counts: -123456789 has ten characters and passes, -1234567890 has eleven
      // and is refused before conversion.
      if (n == kRwMaxIntegerChars)
        return RwFail(c, kRwIntegerTooLong, "integer too long (maximum length is %d characters)",
                      kRwMaxIntegerChars + 1);
      token[n++] = RwTake(c);
    }
    token[n] = '\0';
    if (n == 1 && token[0] == '-') return RwFail(c, kRwWrongInteger, "wrong integer format, only minus sign fond");
    long long wide = std::strtoll(token, nullptr, 10);
    // The conversion saturates at the 32-bit limits, and a saturated value is refused.
    int32_t v = wide >= INT32_MAX ? INT32_MAX : wide <= INT32_MIN ? INT32_MIN : static_cast<int32_t>(wide);
    *value = v;
    // Both limits count as too large: 2147483646 is accepted, while 2147483647 and 3000000000 are
    // refused. The output has been written by then, so callers must go by the code.
    if (v == INT32_MAX || v == INT32_MIN)
      return RwFail(c, kRwIntegerTooLarge, "integer value too large (must be between %ld and %ld)",
                    static_cast<long>(INT32_MIN), static_cast<long>(INT32_MAX));
    return static_cast<int>(kRwOk);
  });
}

// Compares a whole identifier, so the token "end" does not match the text "ending". On a mismatch
// RwRun puts the cursor back and the caller can try another token.
int RwExpectToken(ReadContext* c, const char* token, int peek, int skip) {
  return RwRun(c, peek, skip, [&] {
    if (!token) return static_cast<int>(kRwNullOutput);
    if (RwAtEnd(c)) return RwFail(c, kRwEndOfData, "unexpected end of data, missing \"%s\" token", token);
    char found[kRwMaxIdentifier + 1];
    int rc;
    {
      // The braces end the quiet scope before the RwFail calls below, which would otherwise report
      // nothing. The caller then gets one message that names the wanted token.
      RwQuiet quiet(c);
      rc = RwScanIdentifier(c, found);
    }
    if (rc != kRwOk) return RwFail(c, kRwMissingToken, "missing \"%s\" token", token);
    if (std::strcmp(found, token) != 0)
      return RwFail(c, kRwMissingNamedToken, "missing \"%s\" token (found \"%s\")", token, found);
    return static_cast<int>(kRwOk);
  });
}

int RwReadIntegerOrName(ReadContext* c, const RwName* names, int32_t* value, int peek, int skip) {
  return RwRun(c, peek, skip, [&] {
    if (!value) return static_cast<int>(kRwNullOutput);
    if (RwAtEnd(c)) return RwFail(c, kRwEndOfData, "unexpected end of data, missing integer value");
    bool found = false;
    {
      RwQuiet quiet(c);
      int32_t number = 0;
      char name[kRwMaxIdentifier + 1];
      // RwReadInteger restores the cursor when it fails, so the name scan starts at the same
      // place. It writes to a local number because it may store a value it refuses.
      if (RwReadInteger(c, &number, 0, kRwSkipNone) == kRwOk) {
        *value = number;
        found = true;
      } else if (names) {
        // Scan without moving: a name outside the table must leave the cursor alone.
        const RwPosition before = c->pos;
        if (RwScanIdentifier(c, name) == kRwOk) {
          // The table must end with a null name; the first match wins if a name occurs twice.
          for (const RwName* n = names; n->name && !found; ++n)
            if (std::strcmp(n->name, name) == 0) {
              *value = n->value;
              found = true;
            }
        }
        if (!found) c->pos = before;
      }
    }
    return found ? static_cast<int>(kRwOk) : RwFail(c, kRwMissingInteger, "missing integer");
  });
}

int RwReadString(ReadContext* c, char** text, int peek, int skip) {
  return RwRun(c, peek, skip, [&] {
    if (RwAtEnd(c)) return RwFail(c, kRwEndOfData, "unexpected end of data, missing string");
    int rc;
    {
      RwQuiet quiet(c);
      rc = RwExpectChar(c, '"', 0, kRwSkipNone);
    }
    if (rc != kRwOk) return RwFail(c, kRwWrongString, "missing opening '\"'");
    static const char kTooLong[] = "wrong string format, string too long or missing closing '\"'";
    char kept[kRwMaxString + 1];
    int n = 0;
    for (;;) {
      // Line feeds are accepted inside a string, so a missing closing quote is noticed only at the
      // end of the data or at the length limit, unless a later quote ends the string.
      if (RwAtEnd(c)) return RwFail(c, kRwWrongString, "%s", kTooLong);
      char ch = RwTake(c);
      if (ch == '"') break;
      // The character after a backslash is taken at once, so an escaped quote does not end the
      // string: "a\"b" yields the three characters a, quote and b.
      if (ch == '\\') {
        if (RwAtEnd(c)) return RwFail(c, kRwWrongString, "%s", kTooLong);
        switch (char e = RwTake(c)) {
          case 'n': ch = '\n'; break;
          case 'r': ch = '\r'; break;
          case 't': ch = '\t'; break;
          case 'v': ch = '\v'; break;
          default: ch = e; break;  // '"', '\'', '\\' and any other character stand for themselves
        }
      }
      // Counts decoded characters, so an escape counts as one. The closing quote is tested
      // earlier, so a string of exactly 1022 characters passes.
      if (n == kRwMaxString) return RwFail(c, kRwWrongString, "%s", kTooLong);
      kept[n++] = ch;
    }
    return GiveCopy(c, kept, static_cast<size_t>(n), text);
  });
}

// Unlike an identifier, the token may start with a digit and ends at an underscore: "3ab_c" gives
// 3ab and leaves the cursor at the underscore.
int RwReadAlnumToken(ReadContext* c, char** text, int peek, int skip) {
  return RwRun(c, peek, skip, [&] {
    if (RwAtEnd(c)) return RwFail(c, kRwEndOfData, "unexpected end of data, missing alnum token");
    auto alnum = [](char ch) { return RwIsLetter(ch) || RwIsDigit(ch); };
    if (!alnum(RwPeek(c))) return RwFail(c, kRwMissingAlnum, "missing alnum token (found '%c')", RwPeek(c));
    char token[kRwMaxIdentifier + 1];
    int n = 0;
    while (!RwAtEnd(c) && alnum(RwPeek(c))) {
      // As with identifiers, 126 characters are accepted and the next one is refused; RwRun then
      // puts the cursor back before the token.
      if (n == kRwMaxIdentifier)
        return RwFail(c, kRwAlnumTooLong, "alnum token too long (max length is %d)", kRwMaxIdentifier + 1);
      token[n++] = RwTake(c);
    }
    return GiveCopy(c, token, static_cast<size_t>(n), text);
  });
}
