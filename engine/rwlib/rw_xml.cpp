// The small XML dialect of the settings file: tags, the versioned root element
// and one-integer elements. White space, empty lines and comment lines may
// stand between the parts of a tag.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "rw_internal.h"

namespace {

using Name = char[kRwMaxIdentifier + 1];

// Reads "name>" after the tag's opening characters; `after` names them in messages.
int TagRest(ReadContext* c, char* name, const char* missing_end, const char* after) {
  // The opening characters are already taken here, so "< name" and a name on the next line are
  // accepted as well.
  RwSkip(c, kRwSkipAll);
  int rc;
  {
    // The scanner's own report is held back. The block ends before RwFail, so the message reported
    // is the one that names the tag's opening characters.
    RwQuiet quiet(c);
    rc = RwScanIdentifier(c, name);
  }
  if (rc != kRwOk) return RwFail(c, kRwIllegalTag, "missing or illegal element name after '%s' in XML tag", after);
  RwSkip(c, kRwSkipAll);
  if (RwAtEnd(c)) return RwFail(c, kRwEndOfData, "%s", missing_end);
  if (RwPeek(c) != '>') {
    // Two codes are in play: kRwIllegalTag is reported and stays in last_error, while the caller
    // gets kRwIllegalElement. For "<x y>" the character found is 'y'.
    RwReportError(c, kRwIllegalTag, "illegal XML tag, missing '>', found '%c'", RwPeek(c));
    return kRwIllegalElement;
  }
  RwTake(c);
  return kRwOk;
}

// Takes '<' and leaves the name and '>' to TagRest. Leading white space is not skipped here, so
// the caller must have passed it. At "</x>" the '<' is accepted and TagRest then fails on the '/'.
int OpeningTag(ReadContext* c, char* name) {
  static const char kEnd[] = "unexpected end of data, missing XML opening tag";
  if (RwAtEnd(c)) return RwFail(c, kRwEndOfData, "%s", kEnd);
  if (RwPeek(c) != '<') return RwFail(c, kRwMissingTag, "missing XML opening tag, missing '<', found '%c'", RwPeek(c));
  RwTake(c);
  return TagRest(c, name, kEnd, "<");
}

// White space may also stand between '<' and '/', so "< / x >" closes x. The end of data is tested
// before each RwPeek, so a tag cut off at any point gives kRwEndOfData.
int ClosingTag(ReadContext* c, char* name) {
  static const char kEnd[] = "unexpected end of data, missing XML closing tag";
  if (RwAtEnd(c)) return RwFail(c, kRwEndOfData, "%s", kEnd);
  if (RwPeek(c) != '<') return RwFail(c, kRwMissingTag, "missing XML closing tag, missing '<', found '%c'", RwPeek(c));
  RwTake(c);
  RwSkip(c, kRwSkipAll);
  if (RwAtEnd(c)) return RwFail(c, kRwEndOfData, "%s", kEnd);
  if (RwPeek(c) != '/') return RwFail(c, kRwIllegalTag, "missing XML closing tag, missing '/', found '%c'", RwPeek(c));
  RwTake(c);
  return TagRest(c, name, kEnd, "</");
}

// Hands the name over as a heap copy that the caller releases with free; a null `out` means the
// name is not wanted. It runs after the whole tag has been read, so a malformed tag sets no name.
int GiveName(ReadContext* c, const char* name, char** out) {
  if (!out) return kRwOk;
  char* copy = RwCopy(name, std::strlen(name));
  if (!copy) return RwFail(c, kRwNoMemory, "not enough memory for an element name");
  *out = copy;
  return kRwOk;
}

// The root element: '<' name [version = "n"] '>'.
int ElementVersion(ReadContext* c, char* name, int32_t* version) {
  if (RwAtEnd(c)) return RwFail(c, kRwEndOfData, "unexpected end of data, missing XML-element");
  int rc;
  {
    // Each step runs quietly and its failure is reported after the block, so a malformed root
    // element gives kRwIllegalElement whichever step refused it.
    RwQuiet q(c);
    rc = RwExpectChar(c, '<', 0, kRwSkipNone);
  }
  if (rc != kRwOk) return RwFail(c, kRwIllegalElement, "illegal XML element, missing '<'");
  {
    RwQuiet q(c);
    RwSkip(c, kRwSkipAll);
    rc = RwScanIdentifier(c, name);
  }
  if (rc != kRwOk) return RwFail(c, kRwIllegalElement, "cannot read a valid XML-element after the '<'");
  int32_t value = 0;
  int has_version;
  {
    RwQuiet q(c);
    // A failed match is not an error: it means there is no version attribute. The value stays 0
    // and the '>' check below refuses anything else that stands there.
    has_version = RwExpectToken(c, "version", 0, kRwSkipAll) == kRwOk;
  }
  if (has_version) {
    {
      RwQuiet q(c);
      rc = RwExpectChar(c, '=', 0, kRwSkipAll);
    }
    if (rc != kRwOk) return RwFail(c, kRwIllegalElement, "missing '=' character after the version attribute");
    char* text = nullptr;
    {
      RwQuiet q(c);
      rc = RwReadString(c, &text, 0, kRwSkipAll);
    }
    if (rc != kRwOk) return RwFail(c, kRwIllegalElement, "missing XML-attribute value for the version");
    // The number at the start of the text; the conversion stops at the first other character.
    int64_t number = -1;
    // Without a leading digit number stays -1, so "x1", "-1" and an empty text are refused below.
    if (RwIsDigit(text[0])) {
      number = 0;
      // The bound stops the loop once number exceeds INT32_MAX, so a text of any length fits in 64
      // bits: the largest result is 2147483647 * 10 + 9 = 21474836479.
      for (const char* p = text; RwIsDigit(*p) && number <= INT32_MAX; ++p) number = number * 10 + (*p - '0');
    }
    // INT32_MAX itself is refused, so 2147483646 is the largest version accepted.
    if (number < 0 || number >= INT32_MAX) {
      // The message prints text, so text is freed only after RwFail.
      rc = RwFail(c, kRwIllegalElement,
                  "invalid value for the version attribute, found \"%s\", must be an integer between 0 and %ld", text,
                  static_cast<long>(INT32_MAX));
      std::free(text);
      return rc;
    }
    std::free(text);
    value = static_cast<int32_t>(number);
  }
  {
    RwQuiet q(c);
    rc = RwExpectChar(c, '>', 0, kRwSkipAll);
  }
  if (rc != kRwOk) return RwFail(c, kRwIllegalElement, "illegal XML element, missing '>'");
  *version = value;
  return kRwOk;
}

}  // namespace

int RwReadOpeningTag(ReadContext* c, char** name, int peek, int skip) {
  return RwRun(c, peek, skip, [&] {
    Name found;
    int rc = OpeningTag(c, found);
    return rc != kRwOk ? rc : GiveName(c, found, name);
  });
}

int RwExpectOpeningTag(ReadContext* c, const char* name, int peek, int skip) {
  return RwRun(c, peek, skip, [&] {
    // The casts make each return of the lambda an int, because a deduced return type must be the
    // same in all of them.
    if (!name) return static_cast<int>(kRwNullOutput);
    Name found;
    int rc = OpeningTag(c, found);
    if (rc != kRwOk) return rc;
    if (std::strcmp(found, name) != 0)
      return RwFail(c, kRwIllegalElement, "wrong XML-element, found <%s> <%s> expected", found, name);
    return static_cast<int>(kRwOk);
  });
}

int RwReadClosingTag(ReadContext* c, char** name, int peek, int skip) {
  return RwRun(c, peek, skip, [&] {
    // A null name is refused here, whereas RwReadOpeningTag accepts one.
    if (!name) return static_cast<int>(kRwNullOutput);
    Name found;
    int rc = ClosingTag(c, found);
    return rc != kRwOk ? rc : GiveName(c, found, name);
  });
}

int RwExpectClosingTag(ReadContext* c, const char* name, int peek, int skip) {
  return RwRun(c, peek, skip, [&] {
    if (!name) return static_cast<int>(kRwNullOutput);
    Name found;
    int rc = ClosingTag(c, found);
    if (rc != kRwOk) return rc;
    if (std::strcmp(found, name) != 0)
      return RwFail(c, kRwIllegalElement, "wrong XML-element, found </%s> </%s> expected", found, name);
    return static_cast<int>(kRwOk);
  });
}

int RwReadElementVersion(ReadContext* c, char** name, int32_t* version, int peek, int skip) {
  return RwRun(c, peek, skip, [&] {
    if (!version) return static_cast<int>(kRwNullOutput);
    Name found;
    int rc = ElementVersion(c, found, version);
    return rc != kRwOk ? rc : GiveName(c, found, name);
  });
}

int RwExpectElementVersion(ReadContext* c, const char* name, int32_t* version, int peek, int skip) {
  return RwRun(c, peek, skip, [&] {
    if (!name || !version) return static_cast<int>(kRwNullOutput);
    Name found;
    // The version goes to a local first, so *version is untouched when the element has the wrong
    // name.
    int32_t value = 0;
    int rc = ElementVersion(c, found, &value);
    if (rc != kRwOk) return rc;
    if (std::strcmp(found, name) != 0)
      return RwFail(c, kRwIllegalElement, "wrong XML-element found <%s>, <%s> expected", found, name);
    *version = value;
    return static_cast<int>(kRwOk);
  });
}

int RwReadIntElement(ReadContext* c, const char* name, const RwName* names, int32_t* value, int peek, int skip) {
  return RwRun(c, peek, skip, [&] {
    if (!name || !value) return static_cast<int>(kRwNullOutput);
    // Tested ahead of the quiet block below, which would turn the end of data into
    // kRwIllegalElement.
    if (RwAtEnd(c))
      return RwFail(c, kRwEndOfData, "unexpected end of data, missing <%s>int</%s> XML-element", name, name);
    Name found;
    int rc;
    {
      RwQuiet quiet(c);
      rc = OpeningTag(c, found);
    }
    if (rc != kRwOk) return RwFail(c, kRwIllegalElement, "illegal XML element, wrong opening tag");
    if (std::strcmp(found, name) != 0)
      return RwFail(c, kRwWrongElementName, "wrong XML opening tag, found <%s>, needed <%s>", found, name);
    int32_t number = 0;
    {
      RwQuiet quiet(c);
      rc = RwReadIntegerOrName(c, names, &number, 0, kRwSkipAll);
    }
    if (rc != kRwOk) return RwFail(c, kRwIllegalElement, "illegal integer XML element value");
    {
      RwQuiet quiet(c);
      // ClosingTag expects '<' at once, so the white space after the number is passed here.
      RwSkip(c, kRwSkipAll);
      rc = ClosingTag(c, found);
    }
    if (rc != kRwOk) return RwFail(c, kRwIllegalElement, "illegal XML element, wrong closing tag");
    // `found` now holds the closing name. *value is set only after this check, so "<min>1</max>"
    // leaves it alone.
    if (std::strcmp(found, name) != 0)
      return RwFail(c, kRwWrongElementName, "wrong XML closing tag, found </%s>, needed </%s>", found, name);
    *value = number;
    return static_cast<int>(kRwOk);
  });
}
