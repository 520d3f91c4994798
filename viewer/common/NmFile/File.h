// A file path as a value: joined from a directory and a name, split into
// directory, file name and extension. Works on the text alone; never throws.
#pragma once

#include <string>

namespace NmFile {

class CmFileOS {
public:
    virtual ~CmFileOS() = default;
};

class CmFile : public CmFileOS {
public:
    explicit CmFile(std::string path) : m_Path(std::move(path)) {}
    CmFile(const std::string& directory, const std::string& name);

    const std::string& GetPath() const { return m_Path; }
    // Before the last separator ("\" or "/"); the separator itself when it
    // is the first character; empty without a separator.
    std::string GetDirectory() const;
    // After the last separator; the whole path without one.
    std::string GetFileName() const;
    // After the last "." of the file name; empty when the name has none.
    std::string GetExtension() const;
    // The file name up to the dot before its extension.
    std::string GetFileNameWithoutExtension() const;

private:
    std::string m_Path;
};

}  // namespace NmFile
