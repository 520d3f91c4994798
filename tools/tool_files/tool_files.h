// File handling shared by the data tools.
#pragma once

#include <string>
#include <vector>

namespace tool_files {

// The lines of a plan file with '#' comments and blank lines removed; throws
// std::runtime_error when the file cannot be read.
std::vector<std::string> ReadInputLines(const std::string& path);

// Writes the text beside the path and renames it into place, so a failed run never
// leaves half a data file; false on failure.
bool WriteAtomically(const std::string& path, const std::string& text);

}  // namespace tool_files
