// Platform half of the library loader, over dlopen.
#include "NmLibrary/Library.h"

#include <dlfcn.h>

#include <cerrno>

namespace NmLibrary {

namespace {

// dlerror clears the text it returns, so a second call would find nothing.
std::string LastLoaderText() {
    const char* text = dlerror();
    return text ? text : "";
}

}  // namespace

void* CmLibraryOS::OpenModule(const std::string& path, std::string& error) {
    // Paths may come with either separator.
    std::string native = path;
    for (char& c : native) {
        if (c == '\\') c = '/';
    }
    // Drops any older error, so the text read after a failure belongs to this dlopen.
    dlerror();
    // RTLD_NOW makes unresolved functions fail here instead of at their first call; RTLD_LOCAL
    // keeps the exports out of symbol lookup for libraries loaded later.
    void* module = dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) error = LastLoaderText();
    return module;
}

bool CmLibraryOS::CloseModule(void* module, std::string& error) {
    dlerror();
    if (dlclose(module) == 0) return true;
    error = LastLoaderText();
    return false;
}

void* CmLibraryOS::FindSymbol(void* module, const std::string& name) { return dlsym(module, name.c_str()); }

// Virtual calls no longer reach a subclass here, so one that overrides CloseModule has to unload
// in its own destructor.
CmLibrary::~CmLibrary() {
    try {
        Unload();
    } catch (const NmError::CmError&) {
    }
}

void CmLibrary::Load(const NmFile::CmFile& file) {
    const std::string location = NM_LOCATION("NmLibrary::CmLibrary::Load");
    const std::string message = "Error loading library '" + file.GetPath() + "'!";
    try {
        // A failure here is caught below too, and its code 1 error ends up nested in one with code
        // 0.
        Unload();
        std::string error;
        const int savedErrno = errno;
        // dlopen need not set errno. Zeroing it shows whether this load did; if not, ENOENT stands
        // in. The caller's errno is restored on both paths.
        errno = 0;
        void* module = OpenModule(file.GetPath(), error);
        if (!module) {
            const int code = errno ? errno : ENOENT;
            errno = savedErrno;
            throw NmError::CmSystemError(location, "LoadLibrary failed!", code, error);
        }
        errno = savedErrno;
        m_Module = module;
        m_Name = file.GetFileNameWithoutExtension();
    } catch (const NmError::CmError& error) {
        throw CmLibraryError(location, message, 0, error);
    }
}

void CmLibrary::Unload() {
    // Makes repeated calls harmless, so Load and the destructor can call without asking.
    if (!m_Module) return;
    std::string error;
    if (!CloseModule(m_Module, error)) {
        const std::string location = NM_LOCATION("NmLibrary::CmLibrary::Unload");
        throw CmLibraryError(location, "Error unloading library '" + m_Name + "'!", 1,
                             NmError::CmSystemError(location, "FreeLibrary failed!", errno, error));
    }
    m_Module = nullptr;
}

void* CmLibrary::GetProcAddress(const std::string& name) {
    if (!m_Module) return nullptr;
    return FindSymbol(m_Module, name);
}

}  // namespace NmLibrary
