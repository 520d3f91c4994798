/*
 * Builds errors as a chain in which each error owns a deep copy of the one it wraps, and renders
 * that chain as text or as printed lines. Copying, describing and printing the nested error go
 * through virtual calls, so each link keeps its own class and head line. Printing passes each line
 * through one process-wide converter. System errors put their text into the message at
 * construction, so later changes of errno do not affect them.
 */
#include "NmError/Error.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <iostream>

namespace NmError {

// For example "A::B", "x.cpp" and 12 give "A::B (line x.cpp, 12)".
std::string MakeLocation(const char* method, const char* file, int line) {
    return std::string(method) + " (line " + file + ", " + std::to_string(line) + ")";
}

namespace {
std::atomic<CmPrintConverter> g_PrintConverter{nullptr};
}  // namespace

void SetPrintConverter(CmPrintConverter converter) { g_PrintConverter = converter; }

CmError::CmError(std::string location, std::string message)
    : m_Location(std::move(location)), m_Message(std::move(message)) {}

// Clone keeps the nested error's real class, and the copy outlives the handler that caught the
// original.
CmError::CmError(std::string location, std::string message, const CmError& nested)
    : m_Location(std::move(location)), m_Message(std::move(message)), m_Nested(nested.Clone()) {}

CmError::CmError(const CmError& other)
    : std::exception(other),
      m_Location(other.m_Location),
      m_Message(other.m_Message),
      m_Nested(other.m_Nested ? other.m_Nested->Clone() : nullptr) {}

CmError& CmError::operator=(const CmError& other) {
    if (this != &other) {
        // Cloned before any member changes: a failed clone leaves this error intact, and other may
        // itself sit inside the m_Nested chain that the last step destroys.
        std::unique_ptr<CmError> nested(other.m_Nested ? other.m_Nested->Clone() : nullptr);
        m_Location = other.m_Location;
        m_Message = other.m_Message;
        m_Nested = std::move(nested);
    }
    return *this;
}

CmError::~CmError() = default;

const char* CmError::what() const noexcept { return m_Message.c_str(); }

// The caller owns the result. A subclass without its own override would be cut down to its base
// when nested.
CmError* CmError::Clone() const { return new CmError(*this); }

std::string CmError::GetHeadLine() const { return m_Location + ": " + m_Message; }

void CmError::AppendNestedDescription(std::string& text) const {
    if (m_Nested) {
        text += "\n";
        text += m_Nested->GetDescription();
    }
}

std::string CmError::GetDescription() const {
    std::string text = GetHeadLine();
    AppendNestedDescription(text);
    return text;
}

void CmError::PrintChain(const std::string& head) const {
    // Read once, so the null test and the call use the same pointer even if another thread
    // replaces it in between.
    const CmPrintConverter converter = g_PrintConverter;
    std::cerr << (converter ? converter(head) : head) << '\n' << std::flush;
    if (m_Nested) m_Nested->Print();
}

void CmError::Print() const { PrintChain(GetHeadLine()); }

namespace {

// The system's text for an error number, or nothing when the system knows
// no text for the number.
std::string SystemText(int code) {
    // Asked first because strerror_r makes up an "Unknown error" text for unknown numbers instead
    // of failing.
    if (strerrordesc_np(code) == nullptr) return {};
    char buffer[256];
    // This strerror_r returns the text's address, which need not be the buffer, so the return
    // value is what counts.
    return strerror_r(code, buffer, sizeof buffer);
}

// Texts lose a trailing line break, so every error prints as one line.
std::string WithText(std::string message, std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    if (text.empty()) return message + " : Further error description unavaliable!";
    return message + " : " + text;
}

}  // namespace

CmSystemError::CmSystemError(std::string location, std::string message)
    : CmSystemError(std::move(location), std::move(message), errno) {}

CmSystemError::CmSystemError(std::string location, std::string message, int systemCode)
    : CmError(std::move(location), WithText(std::move(message), SystemText(systemCode))), m_Code(systemCode) {}

// The given text replaces the system lookup; systemCode is only stored.
CmSystemError::CmSystemError(std::string location, std::string message, int systemCode,
                             const std::string& systemText)
    : CmError(std::move(location), WithText(std::move(message), systemText)), m_Code(systemCode) {}

CmError* CmSystemError::Clone() const { return new CmSystemError(*this); }

}  // namespace NmError
