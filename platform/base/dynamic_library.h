#pragma once
// Shared libraries loaded at run time (the hatch plug-ins). Loads take an absolute path only: a bare name
// would be searched along the library path, never in a chosen folder. Symbols are resolved at load
// (a missing symbol fails the load) and kept local, so plug-ins exporting the same names do not clash.
// Loading the same file twice shares one copy of its globals; each load is counted and needs its Unload.

#include <string>

namespace platform {

class CDynamicLibrary {
 public:
  CDynamicLibrary() = default;
  ~CDynamicLibrary() { Unload(); }
  CDynamicLibrary(const CDynamicLibrary&) = delete;
  CDynamicLibrary& operator=(const CDynamicLibrary&) = delete;
  CDynamicLibrary(CDynamicLibrary&& other) noexcept;
  CDynamicLibrary& operator=(CDynamicLibrary&& other) noexcept;

  // Unloads what was loaded before. False with Error() set when the path is not absolute or the loader
  // fails (the loader's own text).
  bool Load(const std::string& path);
  bool IsLoaded() const { return handle_ != nullptr; }
  // The address of `name`, or null with Error() set.
  void* Symbol(const char* name);
  template <class Fn>
  Fn Function(const char* name) { return reinterpret_cast<Fn>(Symbol(name)); }
  void Unload();

  const std::string& Path() const { return path_; }
  const std::string& Error() const { return error_; }

 private:
  void* handle_ = nullptr;
  std::string path_;
  std::string error_;
};

}  // namespace platform
