// A fresh engine per test: libkorvane.so and chosen country modules are copied
// into a folder of their own and the copy is opened, so every instance starts
// with its own static state and finds exactly those modules beside itself.
#pragma once

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "korvane.h"

namespace korvane_test {

inline std::filesystem::path MakeTempFolder(const char* tag) {
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(tag) + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Runs a scope in another current folder (the engine reads korvane_env.txt there).
class ScopedCurrentFolder {
 public:
  explicit ScopedCurrentFolder(const std::filesystem::path& folder) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~ScopedCurrentFolder() { std::filesystem::current_path(old_); }

 private:
  std::filesystem::path old_;
};

class EngineCopy {
 public:
  // `modules` are file names inside `module_folder` (e.g. "korvane_cm_D.so").
  EngineCopy(const std::string& library_file, const std::string& module_folder,
             const std::vector<std::string>& modules)
      : folder_(MakeTempFolder("korvane-engine")) {
    namespace fs = std::filesystem;
    fs::copy_file(library_file, folder_ / "libkorvane.so");
    for (const std::string& m : modules) fs::copy_file(fs::path(module_folder) / m, folder_ / m);
    handle_ = ::dlopen((folder_ / "libkorvane.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) throw std::runtime_error(std::string("dlopen: ") + ::dlerror());
  }
  ~EngineCopy() {
    if (handle_) ::dlclose(handle_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  EngineCopy(const EngineCopy&) = delete;
  EngineCopy& operator=(const EngineCopy&) = delete;

  template <class F>
  F* Get(const char* name) const {
    void* symbol = ::dlsym(handle_, name);
    if (!symbol) throw std::runtime_error(std::string("missing export ") + name);
    return reinterpret_cast<F*>(symbol);
  }

  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
  void* handle_ = nullptr;
};

// Resolves an export by its own name and type: KORVANE_GET(engine, KorvaneInitLibrary)(...).
#define KORVANE_GET(engine, name) (engine).Get<decltype(name)>(#name)

}  // namespace korvane_test
