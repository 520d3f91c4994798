// Loads a dynamic library by path, looks up exports by name, unloads it at
// the latest on destruction.
#pragma once

#include <string>

#include "NmError/LibraryErrors.h"
#include "NmFile/File.h"

namespace NmLibrary {

// The system calls, overridable so callers can stand in for the loader.
class CmLibraryOS {
public:
    virtual ~CmLibraryOS() = default;

protected:
    // Null on failure, with the loader's text in error.
    virtual void* OpenModule(const std::string& path, std::string& error);
    // False on failure, with the loader's text in error.
    virtual bool CloseModule(void* module, std::string& error);
    virtual void* FindSymbol(void* module, const std::string& name);
};

class CmLibrary : public CmLibraryOS {
public:
    CmLibrary() = default;
    // Unloads; an error doing so is ignored.
    ~CmLibrary() override;
    CmLibrary(const CmLibrary&) = delete;
    CmLibrary& operator=(const CmLibrary&) = delete;

    // Unloads the library held first. Throws CmLibraryError 0 when either
    // step fails; then nothing is loaded and the name keeps its old value.
    void Load(const NmFile::CmFile& file);
    // Throws CmLibraryError 1 when the system refuses; the module stays held.
    void Unload();
    // Null when nothing is loaded or the export is missing. Never throws.
    void* GetProcAddress(const std::string& name);

    bool IsLoaded() const { return m_Module != nullptr; }
    // The file name without its extension, from the last successful load.
    const std::string& GetName() const { return m_Name; }

private:
    void* m_Module = nullptr;
    std::string m_Name;
};

}  // namespace NmLibrary
