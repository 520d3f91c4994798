// Pieces shared by the token readers: character access, the quiet scope and the reader frame.
#pragma once

#include "rw_context.h"

inline bool RwValid(const ReadContext* c) { return c != nullptr && c->self == c; }
inline bool RwAtEnd(const ReadContext* c) { return c->pos.cursor >= c->length; }
inline char RwPeek(const ReadContext* c) { return c->text[c->pos.cursor]; }
// Consumes one character with the line accounting.
char RwTake(ReadContext* c);

bool RwIsBlank(char ch);
bool RwIsLetter(char ch);
bool RwIsDigit(char ch);
// True when the text from the cursor to the next line feed holds only white space.
bool RwLineIsWhite(const ReadContext* c);

// Reports (when reporting is on) and gives the code back.
int RwFail(ReadContext* c, int code, const char* format, ...) __attribute__((format(printf, 3, 4)));
// A new copy of `length` bytes of `text`, or null.
char* RwCopy(const char* text, size_t length);

// Scans an identifier into a buffer of kRwMaxIdentifier + 1 bytes, reporting its failures.
int RwScanIdentifier(ReadContext* c, char* buffer);

// Switches reporting off for the reads a reader makes internally.
class RwQuiet {
 public:
  explicit RwQuiet(ReadContext* c) : c_(c), report_(c->pos.report) { c->pos.report = 0; }
  ~RwQuiet() { c_->pos.report = report_; }
  RwQuiet(const RwQuiet&) = delete;
  RwQuiet& operator=(const RwQuiet&) = delete;

 private:
  ReadContext* c_;
  int32_t report_;
};

// The frame of every reader: check, save, skip, body; a failure puts the
// context back (keeping the error record), a peek puts it back on success too.
template <class Body>
int RwRun(ReadContext* c, int peek, int skip, Body body) {
  if (!RwValid(c)) return kRwIllegalContext;
  const RwPosition saved = c->pos;
  if (peek) {
    c->pos.report = 0;
    c->pos.print = 0;
  }
  RwSkip(c, skip);
  int rc = body();
  if (rc != kRwOk || peek) {
    c->pos = saved;
    return rc;
  }
  c->pos.report = saved.report;
  c->pos.print = saved.print;
  return kRwOk;
}
