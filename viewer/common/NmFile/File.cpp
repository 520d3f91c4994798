/*
 * Joins and splits paths purely as text, accepting both separators on every platform. The file
 * name is what follows the last separator, and the extension and bare name are both cut at that
 * name's last dot, so the two agree.
 */
#include "NmFile/File.h"

namespace NmFile {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::size_t LastSeparator(const std::string& path) { return path.find_last_of("\\/"); }

}  // namespace

CmFile::CmFile(const std::string& directory, const std::string& name) {
    if (directory.empty()) {
        m_Path = name;
    } else if (name.empty()) {
        m_Path = directory;
    } else if (IsSeparator(directory.back())) {
        m_Path = directory + name;
    } else {
        // Join in the directory's own style; a directory without separators
        // gets the platform's.
        const bool backslashes = directory.find('\\') != std::string::npos && directory.find('/') == std::string::npos;
        // "C:\x" and "a" give "C:\x\a"; a directory that mixes both separators gets "/".
        m_Path = directory + (backslashes ? '\\' : '/') + name;
    }
}

std::string CmFile::GetDirectory() const {
    const std::size_t pos = LastSeparator(m_Path);
    if (pos == std::string::npos) return {};
    // Keeps the root: "/a" gives "/" rather than an empty directory.
    if (pos == 0) return m_Path.substr(0, 1);
    return m_Path.substr(0, pos);
}

std::string CmFile::GetFileName() const {
    const std::size_t pos = LastSeparator(m_Path);
    // A path that ends in a separator has an empty file name.
    return pos == std::string::npos ? m_Path : m_Path.substr(pos + 1);
}

std::string CmFile::GetExtension() const {
    // A dot in a directory name is no extension of the file.
    const std::string name = GetFileName();
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string CmFile::GetFileNameWithoutExtension() const {
    const std::string name = GetFileName();
    const std::size_t dot = name.rfind('.');
    // Only the last dot counts: "a.tar.gz" gives "a.tar", and ".profile" gives an empty name.
    return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace NmFile
