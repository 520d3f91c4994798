// Text between the plug-in's UTF-8, UTF-16 (the XML library's and the host's
// form) and the system's default code page, through ICU.
#pragma once

#include <cstdint>
#include <string>

namespace NmCommon {

std::u16string ToWideString(const std::string& utf8);
std::string ToUTF8String(const std::u16string& wide);
// Unchanged when the default code page is UTF-8.
std::string ToLocalString(const std::string& utf8);
// UTF-8 text in the named code page ("UTF-8" returns it unchanged).
std::string ToCodePage(const std::string& utf8, const char* codePage);
// Case-insensitive with default case folding: negative, 0 (equal) or positive.
int CompareNoCase(const std::string& a, const std::string& b);
std::string ToString(std::int64_t value);

}  // namespace NmCommon
