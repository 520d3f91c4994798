// Error classes of the H.264 parser and the least of the viewer's error framework it needs.
// The framework classes keep the viewer's names so the common libraries can take them over.
#pragma once

#include <exception>
#include <memory>
#include <string>

namespace NmError {

// Base of every viewer error: a location text, a message and an optional nested error.
class CmError : public std::exception {
 public:
  CmError(std::string location, std::string message);
  CmError(std::string location, std::string message, const CmError& nested);
  CmError(const CmError& other);
  CmError& operator=(const CmError& other);
  ~CmError() override;

  std::string GetMessage() const { return m_message; }
  const std::string& GetLocation() const { return m_location; }
  virtual std::string GetDescription() const;
  virtual void Print() const;
  virtual CmError* Clone() const { return new CmError(*this); }
  const char* what() const noexcept override;

 protected:
  std::string NestedDescription() const;
  void PrintNested() const;

  std::string m_location;
  std::string m_message;
  std::unique_ptr<CmError> m_nested;
  mutable std::string m_what;
};

// An error that also carries an integer code of the code class.
template <class Code, class Base>
class CmGenericError : public Base {
 public:
  CmGenericError(std::string location, std::string message, Code code)
      : Base(std::move(location), std::move(message)), m_code(code) {}
  const Code& GetCode() const { return m_code; }
  int GetCodeValue() const { return m_code.GetCode(); }
  std::string GetDescription() const override {
    return this->m_location + ": " + this->m_message + ": error code " + std::to_string(m_code.GetCode()) +
           this->NestedDescription();
  }
  void Print() const override;
  CmError* Clone() const override { return new CmGenericError(*this); }

 private:
  Code m_code;
};

void PrintErrorLine(const std::string& line);

template <class Code, class Base>
void CmGenericError<Code, Base>::Print() const {
  PrintErrorLine(this->m_location + ": " + this->m_message + ": error code " + std::to_string(m_code.GetCode()));
  this->PrintNested();
}

// Location text of a throw site: qualified method, " (line ", source path, ", ", line, ")".
std::string MakeLocation(const char* method, const char* path, int line);

}  // namespace NmError

namespace NmMediaProcessing {

class CmMediaProcessingError : public NmError::CmError {
 public:
  using NmError::CmError::CmError;
  CmError* Clone() const override { return new CmMediaProcessingError(*this); }
};

class CmVideoParserErrorCode {
 public:
  explicit CmVideoParserErrorCode(int code = 0) : m_code(code) {}
  int GetCode() const { return m_code; }

 private:
  int m_code;
};

using CmVideoParserError = NmError::CmGenericError<CmVideoParserErrorCode, CmMediaProcessingError>;

// Codes of the parser's errors.
enum : int {
  kParserErrorRange = 1,      // element out of range, unknown parameter set, missing VUI, unsupported SEI
  kParserErrorShortUnit = 3,  // no Annex B start, unit too short for what is read
  kParserErrorGolomb = 4,     // Exp-Golomb code too long
  kParserErrorPosition = 5,   // unit where the access-unit order forbids it
};

[[noreturn]] void ThrowParserError(const char* method, const char* path, int line, const char* message, int code);

}  // namespace NmMediaProcessing

#define KV_PARSER_THROW(method, path, message, code) \
  ::NmMediaProcessing::ThrowParserError(method, path, __LINE__, message, code)
