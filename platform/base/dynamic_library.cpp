/*
 * Wraps one dlopen handle that the object owns: moving transfers it, and a new load or destruction
 * closes it. Load must succeed before Symbol can find anything, and addresses taken from Symbol
 * must not be used after Unload.
 */
#include "platform/base/dynamic_library.h"

#include <dlfcn.h>

#include "platform/base/paths.h"

namespace platform {

CDynamicLibrary::CDynamicLibrary(CDynamicLibrary&& other) noexcept
    : handle_(other.handle_), path_(std::move(other.path_)), error_(std::move(other.error_)) {
  // Without this both objects would close the same handle.
  other.handle_ = nullptr;
}

CDynamicLibrary& CDynamicLibrary::operator=(CDynamicLibrary&& other) noexcept {
  if (this != &other) {
    Unload();
    handle_ = other.handle_;
    path_ = std::move(other.path_);
    error_ = std::move(other.error_);
    other.handle_ = nullptr;
  }
  return *this;
}

bool CDynamicLibrary::Load(const std::string& path) {
  // The old library goes first, so a failed load leaves nothing loaded.
  Unload();
  error_.clear();
  if (!IsAbsolutePath(path)) {
    error_ = "Cannot load '" + path + "': not an absolute path";
    return false;
  }
  std::string native = NormalizeSeparators(path);
  handle_ = dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* text = dlerror();
    error_ = "Cannot load '" + native + "': " + (text ? text : "unknown error");
    return false;
  }
  path_ = native;
  return true;
}

void* CDynamicLibrary::Symbol(const char* name) {
  if (!handle_) {
    error_ = std::string("Cannot look up '") + name + "': no library loaded";
    return nullptr;
  }
  // Discards an earlier error, so the text read below belongs to this lookup.
  dlerror();
  void* address = dlsym(handle_, name);
  if (!address) {
    const char* text = dlerror();
    error_ = std::string("Cannot find '") + name + "' in '" + path_ + "'" + (text ? std::string(": ") + text : "");
  }
  return address;
}

void CDynamicLibrary::Unload() {
  if (handle_) dlclose(handle_);
  handle_ = nullptr;
  path_.clear();
}

}  // namespace platform
