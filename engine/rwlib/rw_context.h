// The token reader of the engine's text formats: a whole text in memory, a
// cursor with line accounting, and readers that either take a token and move
// on, or report one message and leave the context where they found it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Codes with their printed names; codes 36 to 38 are returned but have no name.
#define RW_CODE_TABLE(X)                           \
  X(0, "READ_SUCCESS")                             \
  X(1, "READ_ERROR_MISSING_IDENTIFIER")            \
  X(2, "READ_ERROR_UNEXPECTED_END_OF_DATA")        \
  X(3, "READ_ERROR_WRONG_IDENTIFIER_FORMAT")       \
  X(4, "READ_ERROR_MISSING_COMMENT_LINE")          \
  X(5, "READ_ERROR_WRONG_EMPTY_LINE_FORMAT")       \
  X(6, "READ_ERROR_MISSING_TOKEN")                 \
  X(7, "READ_ERROR_MISSING_NAMED_TOKEN")           \
  X(8, "READ_ERROR_MISSING_ALNUM_TOKEN")           \
  X(9, "READ_ERROR_WRONG_RELEASE_FORMAT")          \
  X(10, "READ_ERROR_MISSING_DATE")                 \
  X(11, "READ_ERROR_WRONG_DATE_FORMAT")            \
  X(12, "READ_ERROR_MISSING_STRING")               \
  X(13, "READ_ERROR_WRONG_STRING_FORMAT")          \
  X(14, "READ_ERROR_MISSING_EMPTY_LINE")           \
  X(15, "READ_ERROR_IDENTIFIER_TOO_LONG")          \
  X(16, "READ_ERROR_MISSING_LINE")                 \
  X(17, "READ_ERROR_LINE_TOO_LONG")                \
  X(18, "READ_ERROR_WRONG_COMMENT_LINE_FORMAT")    \
  X(19, "READ_ERROR_MISSING_INTEGER")              \
  X(20, "READ_ERROR_WRONG_INTEGER_FORMAT")         \
  X(21, "READ_ERROR_MISSING_CHARACTER")            \
  X(22, "READ_ERROR_INTEGER_TOO_LONG")             \
  X(23, "READ_ERROR_INTEGER_TOO_LARGE")            \
  X(24, "READ_ERROR_ILLEGAL_READ_CONTEXT")         \
  X(25, "READ_ERROR_OUT_OF_MEMORT")                \
  X(26, "READ_ERROR_MISSING_FILENAME")             \
  X(27, "READ_ERROR_CANNOT_OPEN_FILE")             \
  X(28, "READ_ERROR_CANNOT_OPEN_LOGFILE")          \
  X(29, "READ_ERROR_CANNOT_CLOSE_FILE")            \
  X(30, "READ_ERROR_CANNOT_READ_FILE")             \
  X(31, "READ_ERROR_ILLEGAL_XML_TAG")              \
  X(32, "READ_ERROR_MISSING_XML_TAG")              \
  X(34, "READ_ERROR_ILLEGAL_XML_ELEMENT")          \
  X(35, "READ_ERROR_MISSING_XML_ELEMENT")

enum RwCode {
  kRwOk = 0,
  kRwMissingIdentifier = 1,
  kRwEndOfData = 2,
  kRwWrongIdentifier = 3,
  kRwMissingCommentLine = 4,
  kRwWrongEmptyLine = 5,
  kRwMissingToken = 6,
  kRwMissingNamedToken = 7,
  kRwMissingAlnum = 8,
  kRwWrongString = 13,
  kRwMissingEmptyLine = 14,
  kRwIdentifierTooLong = 15,
  kRwLineTooLong = 17,
  kRwWrongCommentLine = 18,
  kRwMissingInteger = 19,
  kRwWrongInteger = 20,
  kRwMissingCharacter = 21,
  kRwIntegerTooLong = 22,
  kRwIntegerTooLarge = 23,
  kRwIllegalContext = 24,
  kRwNoMemory = 25,
  kRwMissingFileName = 26,
  kRwCannotOpen = 27,
  kRwCannotOpenLog = 28,
  kRwCannotClose = 29,
  kRwCannotRead = 30,
  kRwIllegalTag = 31,
  kRwMissingTag = 32,
  kRwIllegalElement = 34,
  kRwWrongElementName = 36,
  kRwNullOutput = 37,
  kRwAlnumTooLong = 38,
};

// Skip modes: what a reader passes over before its token.
enum RwSkip {
  kRwSkipNone = 0,
  kRwSkipBlanks = 1,
  kRwSkipEmptyLines = 2,
  kRwSkipComments = 3,
  kRwSkipCommentsAndEmpty = 4,
  kRwSkipEmptyThenBlanks = 5,
  kRwSkipAll = 6,  // comments and empty lines in any mix, then blanks
  kRwSkipRestOfLine = 7,
  kRwSkipToEnd = 8,
};

constexpr int kRwMessageSize = 1024;
constexpr int kRwMaxLine = 1022;        // longest line RwReadLine takes
constexpr int kRwMaxIdentifier = 126;   // identifiers and alnum tokens
constexpr int kRwMaxIntegerChars = 10;  // sign included
constexpr int kRwMaxString = 1022;
// Files larger than this are refused before anything is allocated.
constexpr int64_t kRwMaxFileSize = int64_t{256} << 20;

// The part of a context that a failed reader puts back.
struct RwPosition {
  size_t cursor;
  int32_t line;
  int32_t column;
  int32_t at_line_start;
  int32_t print;
  int32_t report;
};

struct ReadContext {
  ReadContext* self;
  FILE* caller_file;
  char* source_name;
  FILE* caller_messages;
  char* message_file_name;
  FILE* file;      // opened here, closed by RwClose
  FILE* messages;  // the caller's stream or one opened here
  char* text;
  size_t length;
  RwPosition pos;
  int32_t error_pending;
  int32_t last_error;
  char* message;  // kRwMessageSize bytes: the last formatted message
};

// A name table for RwReadIntegerOrName: pairs ending with a null name.
struct RwName {
  const char* name;
  int32_t value;
};

const char* RwCodeName(int code);

int RwOpen(FILE* caller_file, const char* source_name, const char* text, FILE* caller_messages,
           const char* message_file_name, ReadContext** out);
int RwOpenFile(FILE* caller_file, const char* source_name, FILE* caller_messages, const char* message_file_name,
               ReadContext** out);
int RwOpenBuffer(const char* text, ReadContext** out);
int RwClose(ReadContext* context);

void RwReportError(ReadContext* context, int code, const char* format, ...) __attribute__((format(printf, 3, 4)));
int RwSkip(ReadContext* context, int mode);

// Text outputs are new copies the caller frees with free().
int RwReadLine(ReadContext* context, char** text, int peek);
int RwReadCommentLine(ReadContext* context, char** text, int peek);
int RwReadEmptyLine(ReadContext* context, char** text, int peek);
int RwReadChar(ReadContext* context, char* character, int peek, int skip);
int RwExpectChar(ReadContext* context, char character, int peek, int skip);
int RwReadIdentifier(ReadContext* context, char** text, int peek, int skip);
int RwReadInteger(ReadContext* context, int32_t* value, int peek, int skip);
int RwExpectToken(ReadContext* context, const char* token, int peek, int skip);
int RwReadIntegerOrName(ReadContext* context, const RwName* names, int32_t* value, int peek, int skip);
int RwReadString(ReadContext* context, char** text, int peek, int skip);
int RwReadAlnumToken(ReadContext* context, char** text, int peek, int skip);
int RwReadOpeningTag(ReadContext* context, char** name, int peek, int skip);
int RwExpectOpeningTag(ReadContext* context, const char* name, int peek, int skip);
int RwReadClosingTag(ReadContext* context, char** name, int peek, int skip);
int RwExpectClosingTag(ReadContext* context, const char* name, int peek, int skip);
int RwReadElementVersion(ReadContext* context, char** name, int32_t* version, int peek, int skip);
int RwExpectElementVersion(ReadContext* context, const char* name, int32_t* version, int peek, int skip);
int RwReadIntElement(ReadContext* context, const char* name, const RwName* names, int32_t* value, int peek,
                     int skip);
