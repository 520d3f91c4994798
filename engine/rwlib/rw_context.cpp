// Making and closing read contexts, the message report and the skip modes.
#include <sys/types.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "rw_internal.h"
#include "rw_library.h"

namespace {

struct CodeName {
  int code;
  const char* name;
};
#define RW_CODE_NAME_ENTRY(code, name) {code, name},
constexpr CodeName kCodeNames[] = {RW_CODE_TABLE(RW_CODE_NAME_ENTRY)};
#undef RW_CODE_NAME_ENTRY

// The text must not be null, as strlen reads it at once; callers test optional names first.
// FreeContext releases the copies that a context keeps.
char* CopyText(const char* text) {
  size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(n));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

// Also serves a context that Build left half made: RwOpen zeroes it, so fields not reached are
// null and free ignores them. The caller's own file and message stream stay open.
void FreeContext(ReadContext* c) {
  if (!c) return;
  c->self = nullptr;
  if (c->file) std::fclose(c->file);
  if (c->messages && c->messages != c->caller_messages) std::fclose(c->messages);
  std::free(c->source_name);
  std::free(c->message_file_name);
  std::free(c->text);
  std::free(c->message);
  std::free(c);
}

// Reads the whole of `file` from its start into c->text; the caller holds the file mutex.
int ReadWholeFile(ReadContext* c, FILE* file) {
  const char* name = c->source_name ? c->source_name : "---";
  if (fseeko(file, 0, SEEK_END) != 0) {
    RwReportError(c, kRwCannotRead, "cannot read all the data from file \"%s\"", name);
    return kRwCannotRead;
  }
  off_t end = ftello(file);
  // Zero or less covers both a failed ftello and an empty file, so an empty file cannot be opened,
  // while an empty buffer can.
  if (end <= 0 || fseeko(file, 0, SEEK_SET) != 0) {
    RwReportError(c, kRwCannotRead, "cannot read all the data from file \"%s\"", name);
    return kRwCannotRead;
  }
  int64_t length = end;
  // The extra byte holds the terminator. A file above 268435456 bytes skips malloc and is reported
  // as kRwNoMemory.
  char* text = length <= kRwMaxFileSize ? static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1)) : nullptr;
  if (!text) {
    RwReportError(c, kRwNoMemory, "not enough memory to copy the contents of file \"%s\"", name);
    return kRwNoMemory;
  }
  if (std::fread(text, 1, static_cast<size_t>(length), file) != static_cast<size_t>(length)) {
    std::free(text);
    RwReportError(c, kRwCannotRead, "cannot read all the data from file \"%s\"", name);
    return kRwCannotRead;
  }
  text[length] = '\0';
  c->text = text;
  // A zero byte inside the file ends the text, as for a caller's buffer.
  c->length = std::strlen(text);
  return kRwOk;
}

int Build(ReadContext* c, FILE* caller_file, const char* source_name, const char* buffer,
          const char* message_file_name) {
  // Messages are set up first so that later failures in Build can be printed. A caller's stream
  // wins over a file name: the name is then only copied and no file is opened.
  if (c->caller_messages) {
    c->messages = c->caller_messages;
  } else if (message_file_name) {
    c->messages = std::fopen(message_file_name, "w");
    if (!c->messages) return kRwCannotOpenLog;
  }
  if (message_file_name && !(c->message_file_name = CopyText(message_file_name))) return kRwNoMemory;
  c->pos.print = c->messages ? 1 : 0;

  if (caller_file) {
    c->caller_file = caller_file;
    if (!(c->source_name = CopyText(source_name && *source_name ? source_name : "---"))) {
      RwReportError(c, kRwNoMemory, "cannot copy filename (out of memory)");
      return kRwNoMemory;
    }
    // A buffer given along with a file takes precedence: the file is not read and the text is
    // copied below.
    if (!buffer) {
      OsMutexGuard guard(&g_rw_file_mutex);
      return ReadWholeFile(c, caller_file);
    }
  } else if (!buffer) {
    if (!source_name || !*source_name) {
      RwReportError(c, kRwMissingFileName, "NULL or empty filename");
      return kRwMissingFileName;
    }
    if (!(c->source_name = CopyText(source_name))) {
      RwReportError(c, kRwNoMemory, "cannot copy filename (out of memory)");
      return kRwNoMemory;
    }
    OsMutexGuard guard(&g_rw_file_mutex);
    c->file = std::fopen(source_name, "rb");
    if (!c->file) {
      RwReportError(c, kRwCannotOpen, "cannot open file \"%s\"", c->source_name);
      return kRwCannotOpen;
    }
    return ReadWholeFile(c, c->file);
  }
  if (!(c->text = CopyText(buffer))) {
    RwReportError(c, kRwNoMemory, "not enough memory to copy the contents of the buffer");
    return kRwNoMemory;
  }
  c->length = std::strlen(c->text);
  return kRwOk;
}

bool IsWhite(char ch) { return RwIsBlank(ch) || ch == '\n'; }

}  // namespace

// Codes without a table entry, such as kRwWrongElementName (36), get the fallback text.
const char* RwCodeName(int code) {
  for (const CodeName& entry : kCodeNames)
    if (entry.code == code) return entry.name;
  return "READ_ILLEGAL_ERROR_CODE";
}

bool RwIsBlank(char ch) { return ch == ' ' || ch == '\t' || ch == '\v' || ch == '\f' || ch == '\r'; }
bool RwIsLetter(char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }
bool RwIsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// Has no bounds check, so callers test RwAtEnd first. A line feed belongs to the line it ends: it
// only sets at_line_start, and the next take raises the line. With "a\nb", line is still 1 after
// the line feed and becomes 2 when b is taken.
char RwTake(ReadContext* c) {
  char ch = c->text[c->pos.cursor++];
  if (c->pos.at_line_start) {
    ++c->pos.line;
    c->pos.column = 1;
    c->pos.at_line_start = 0;
  } else {
    ++c->pos.column;
  }
  if (ch == '\n') c->pos.at_line_start = 1;
  return ch;
}

int RwOpen(FILE* caller_file, const char* source_name, const char* text, FILE* caller_messages,
           const char* message_file_name, ReadContext** out) {
  if (!out) return kRwNullOutput;
  *out = nullptr;
  auto* c = static_cast<ReadContext*>(std::calloc(1, sizeof(ReadContext)));
  char* message = static_cast<char*>(std::calloc(1, kRwMessageSize));
  if (!c || !message) {
    std::free(c);
    std::free(message);
    return kRwNoMemory;
  }
  c->self = c;
  c->message = message;
  c->caller_messages = caller_messages;
  // Reporting is on before Build runs, so a failed open can still reach the message stream; the
  // context itself is then freed and the caller gets just the code.
  c->pos.report = 1;
  c->pos.line = 1;
  c->pos.column = 1;
  // A text that starts with a line feed still has that line feed on line 1.
  c->pos.at_line_start = 0;
  int rc = Build(c, caller_file, source_name, text, message_file_name);
  if (rc != kRwOk) {
    FreeContext(c);
    return rc;
  }
  *out = c;
  return kRwOk;
}

int RwOpenFile(FILE* caller_file, const char* source_name, FILE* caller_messages, const char* message_file_name,
               ReadContext** out) {
  return RwOpen(caller_file, source_name, nullptr, caller_messages, message_file_name, out);
}

int RwOpenBuffer(const char* text, ReadContext** out) {
  if (!out) return kRwNullOutput;
  *out = nullptr;
  if (!text) return kRwMissingFileName;  // "NULL or empty filename": there is no stream to show it on
  return RwOpen(nullptr, nullptr, text, nullptr, nullptr, out);
}

int RwClose(ReadContext* c) {
  if (!c) return kRwOk;
  if (!RwValid(c)) return kRwIllegalContext;
  // A failing fclose is reported but does not change the result. c->file is cleared first so that
  // FreeContext does not close it again, and the report comes before FreeContext because it needs
  // the name and the stream.
  if (c->file) {
    FILE* file = c->file;
    c->file = nullptr;
    if (std::fclose(file) != 0)
      RwReportError(c, kRwCannotClose, "cannot close file \"%s\"", c->source_name ? c->source_name : "---");
  }
  FreeContext(c);
  return kRwOk;
}

namespace {
void ReportV(ReadContext* c, int code, const char* format, va_list args) {
  // With reporting off nothing is touched: error_pending, last_error and message keep the previous
  // failure, so internal probing leaves no trace.
  if (!c->pos.report) return;
  c->error_pending = 1;
  c->last_error = code;
  // A finished message looks like this: a.txt(3): error READ_ERROR_MISSING_INTEGER, missing
  // integer.
  char detail[kRwMessageSize];
  std::vsnprintf(detail, sizeof detail, format, args);
  // Cut to the buffer: an over-long source name or token shortens the message, never overruns it.
  std::snprintf(c->message, kRwMessageSize, "%s(%d): error %s, %s", c->source_name ? c->source_name : "---",
                c->pos.line, RwCodeName(code), detail);
  if (c->pos.print && c->messages) {
    std::fprintf(c->messages, "%s\n", c->message);
    std::fflush(c->messages);
  }
}
}  // namespace

void RwReportError(ReadContext* c, int code, const char* format, ...) {
  va_list args;
  va_start(args, format);
  ReportV(c, code, format, args);
  va_end(args);
}

int RwFail(ReadContext* c, int code, const char* format, ...) {
  va_list args;
  va_start(args, format);
  ReportV(c, code, format, args);
  va_end(args);
  return code;
}

char* RwCopy(const char* text, size_t length) {
  char* copy = static_cast<char*>(std::malloc(length + 1));
  if (!copy) return nullptr;
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

int RwSkip(ReadContext* c, int mode) {
  if (!RwValid(c)) return kRwIllegalContext;
  // The line loops below run until a reader fails, so that expected failure must not be reported.
  RwQuiet quiet(c);
  auto empty_lines = [c] {
    bool any = false;
    while (RwReadEmptyLine(c, nullptr, 0) == kRwOk) any = true;
    return any;
  };
  auto comments = [c] {
    bool any = false;
    while (RwReadCommentLine(c, nullptr, 0) == kRwOk) any = true;
    return any;
  };
  auto blanks = [c] {
    while (!RwAtEnd(c) && RwIsBlank(RwPeek(c))) RwTake(c);
  };
  // One pass is not enough when the kinds alternate. For an empty line, a comment, an empty line
  // and a comment, two passes take all four, and a third takes neither and ends the loop.
  auto mixed = [&] {
    for (;;) {
      bool a = empty_lines();
      bool b = comments();
      if (!a && !b) break;
    }
  };
  switch (mode) {
    case kRwSkipBlanks:
      blanks();
      break;
    case kRwSkipEmptyLines:
      empty_lines();
      break;
    case kRwSkipComments:
      comments();
      break;
    case kRwSkipCommentsAndEmpty:
      mixed();
      break;
    case kRwSkipEmptyThenBlanks:
      empty_lines();
      blanks();
      break;
    // Blanks go last, so a comment indented by blanks is not passed over: on "  # c" mixed takes
    // nothing, and blanks stops at the #.
    case kRwSkipAll:
      mixed();
      blanks();
      break;
    case kRwSkipRestOfLine:
      while (!RwAtEnd(c) && RwTake(c) != '\n') {
      }
      break;
    case kRwSkipToEnd:
      while (!RwAtEnd(c)) RwTake(c);
      break;
    // kRwSkipNone ends here and so ends the recursion: the line readers called above run in RwRun,
    // which calls RwSkip again with that mode.
    default:
      break;
  }
  return kRwOk;
}

// Looks from the cursor, not from the start of the line, and gives true at the end of the text, so
// RwReadEmptyLine tests RwAtEnd first.
bool RwLineIsWhite(const ReadContext* c) {
  for (size_t i = c->pos.cursor; i < c->length && c->text[i] != '\n'; ++i)
    if (!IsWhite(c->text[i])) return false;
  return true;
}
