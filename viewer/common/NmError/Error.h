// Error family of the viewer and the plug-in: every failure is thrown as a
// CmError (or a subclass) by value and caught by reference; a handler that
// catches a lower-level error wraps a copy of it as the nested error of its own.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

namespace NmError {

// "Ns::Cls::Method (line <file>, <line>)". The word "line" stands before the
// file name; callers and logs compare this layout.
std::string MakeLocation(const char* method, const char* file, int line);

// Converts each printed line before it reaches the standard error stream. The
// plug-in, whose texts are UTF-8, sets the conversion to the local code page;
// null prints the texts as they are.
using CmPrintConverter = std::string (*)(const std::string&);
void SetPrintConverter(CmPrintConverter converter);

class CmError : public std::exception {
public:
    CmError(std::string location, std::string message);
    CmError(std::string location, std::string message, const CmError& nested);
    CmError(const CmError& other);
    CmError& operator=(const CmError& other);
    ~CmError() override;

    // The message alone, without location or code.
    const char* what() const noexcept override;
    virtual CmError* Clone() const;
    // One line per error of the chain, outermost first, joined by "\n".
    virtual std::string GetDescription() const;
    // The same lines to the standard error stream, flushed after each.
    virtual void Print() const;

    std::string GetLocation() const { return m_Location; }
    std::string GetMessage() const { return m_Message; }
    const CmError* GetNested() const { return m_Nested.get(); }

protected:
    // The first line of the description (location, ": ", message and, in the
    // classes that show one, the code parts).
    virtual std::string GetHeadLine() const;
    void AppendNestedDescription(std::string& text) const;
    void PrintChain(const std::string& head) const;

private:
    std::string m_Location;
    std::string m_Message;
    std::unique_ptr<CmError> m_Nested;
};

// An error with one 32-bit code that its description does not show.
// Self is the concrete class, so Clone copies the class that was thrown.
template <class Self>
class CmCodedError : public CmError {
public:
    CmCodedError(std::string location, std::string message, std::int32_t code)
        : CmError(std::move(location), std::move(message)), m_Code(code) {}
    CmCodedError(std::string location, std::string message, std::int32_t code, const CmError& nested)
        : CmError(std::move(location), std::move(message), nested), m_Code(code) {}

    CmError* Clone() const override { return new Self(static_cast<const Self&>(*this)); }
    std::int32_t GetCode() const { return m_Code; }

private:
    std::int32_t m_Code;
};

// An operating-system failure: takes the calling thread's errno at
// construction and appends the system's text for it to the message.
class CmSystemError : public CmError {
public:
    CmSystemError(std::string location, std::string message);
    // For calls that return their error number instead of setting errno
    // (the pthread family).
    CmSystemError(std::string location, std::string message, int systemCode);
    // For services with texts of their own (the dynamic loader); an empty
    // text reads as no description.
    CmSystemError(std::string location, std::string message, int systemCode, const std::string& systemText);

    CmError* Clone() const override;
    std::int32_t GetCode() const { return m_Code; }

private:
    std::int32_t m_Code;
};

// Code holder of the generic errors: the code part of a CmGenericError.
struct CmErrorCode {
    explicit CmErrorCode(std::int32_t code) : m_Code(code) {}
    std::int32_t GetCode() const { return m_Code; }

protected:
    std::int32_t m_Code;
};

// Argument and state errors of the media, decoder and socket libraries.
struct CmIntegrityErrorCode : CmErrorCode {
    enum : std::int32_t {
        kFormatNotSupported = 0,   // the operation is not possible for the given formats
        kInvalidState = 1,         // the object's state or the data do not allow it
        kArgumentOutOfRange = 2,   // an argument is out of range or invalid
        kArgumentsMismatch = 3,    // arguments do not fit together, input missing, no implementation
    };
    using CmErrorCode::CmErrorCode;
};

// An error that shows its code: "<location>: <message>: error code <n>".
template <class CodeClass, class BaseError>
class CmGenericError : public BaseError, public CodeClass {
public:
    CmGenericError(std::string location, std::string message, std::int32_t code)
        : BaseError(std::move(location), std::move(message)), CodeClass(code) {}
    CmGenericError(std::string location, std::string message, std::int32_t code, const CmError& nested)
        : BaseError(std::move(location), std::move(message), nested), CodeClass(code) {}

    CmError* Clone() const override { return new CmGenericError(*this); }
    std::string GetDescription() const override {
        std::string text = GetHeadLine();
        this->AppendNestedDescription(text);
        return text;
    }
    void Print() const override { this->PrintChain(GetHeadLine()); }
    std::int32_t GetErrorCode() const { return CodeClass::GetCode(); }

protected:
    std::string GetHeadLine() const override {
        return BaseError::GetHeadLine() + ": error code " + std::to_string(CodeClass::GetCode());
    }
};

// A generic error whose base generic error always carries BaseCode, with an
// own code besides: "...: error code <own>: base error code <base>".
template <class CodeClass, class BaseError, std::int32_t BaseCode>
class CmGenericErrorWithBaseErrorCode : public BaseError, public CodeClass {
public:
    CmGenericErrorWithBaseErrorCode(std::string location, std::string message, std::int32_t code)
        : BaseError(std::move(location), std::move(message), BaseCode), CodeClass(code) {}

    CmError* Clone() const override { return new CmGenericErrorWithBaseErrorCode(*this); }
    std::string GetDescription() const override {
        std::string text = GetHeadLine();
        this->AppendNestedDescription(text);
        return text;
    }
    void Print() const override { this->PrintChain(GetHeadLine()); }
    std::int32_t GetErrorCode() const { return CodeClass::GetCode(); }
    std::int32_t GetBaseErrorCode() const { return BaseError::GetErrorCode(); }

protected:
    std::string GetHeadLine() const override {
        return this->CmError::GetHeadLine() + ": error code " + std::to_string(CodeClass::GetCode()) +
               ": base error code " + std::to_string(BaseError::GetErrorCode());
    }
};

using CmIntegrityError = CmGenericError<CmIntegrityErrorCode, CmError>;

}  // namespace NmError

// Location of the current source line for the named method.
#define NM_LOCATION(method) ::NmError::MakeLocation(method, __FILE__, __LINE__)
