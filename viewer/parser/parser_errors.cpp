/*
 * Builds, copies and prints parser errors, which can nest another error. A throw site goes through
 * ThrowParserError, which joins its location text and throws a CmVideoParserError. Each error owns
 * a clone of its nested error, so descriptions and printing walk down the chain from the outer
 * error inwards.
 */
#include "parser_errors.h"

#include <cstdio>

namespace NmError {

CmError::CmError(std::string location, std::string message)
    : m_location(std::move(location)), m_message(std::move(message)) {}

// Clone() is virtual, so the nested copy keeps its dynamic type and, with it, any error code.
CmError::CmError(std::string location, std::string message, const CmError& nested)
    : m_location(std::move(location)), m_message(std::move(message)), m_nested(nested.Clone()) {}

CmError::CmError(const CmError& other)
    : std::exception(other),
      m_location(other.m_location),
      m_message(other.m_message),
      m_nested(other.m_nested ? other.m_nested->Clone() : nullptr) {}

CmError& CmError::operator=(const CmError& other) {
  if (this != &other) {
    m_location = other.m_location;
    m_message = other.m_message;
    m_nested.reset(other.m_nested ? other.m_nested->Clone() : nullptr);
  }
  return *this;
}

CmError::~CmError() = default;

std::string CmError::NestedDescription() const { return m_nested ? "\n" + m_nested->GetDescription() : std::string(); }

std::string CmError::GetDescription() const { return m_location + ": " + m_message + NestedDescription(); }

void PrintErrorLine(const std::string& line) {
  std::fputs(line.c_str(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

void CmError::PrintNested() const {
  if (m_nested) m_nested->Print();
}

void CmError::Print() const {
  PrintErrorLine(m_location + ": " + m_message);
  PrintNested();
}

// The text lives in m_what, so the pointer holds until the next what() on this object. If building
// it throws, the bare message is returned.
const char* CmError::what() const noexcept {
  try {
    m_what = GetDescription();
    return m_what.c_str();
  } catch (...) {
    return m_message.c_str();
  }
}

std::string MakeLocation(const char* method, const char* path, int line) {
  return std::string(method) + " (line " + path + ", " + std::to_string(line) + ")";
}

}  // namespace NmError

namespace NmMediaProcessing {

void ThrowParserError(const char* method, const char* path, int line, const char* message, int code) {
  throw CmVideoParserError(NmError::MakeLocation(method, path, line), message, CmVideoParserErrorCode(code));
}

}  // namespace NmMediaProcessing
