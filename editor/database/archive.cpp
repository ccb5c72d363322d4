/*
 * Turns integers, strings and whole layout objects into a byte string and back. WriteObject stores
 * a class name and lets the object's Serialize write the rest; ReadObject finds the name in the
 * registry, creates an object and lets the same Serialize fill it. Reads share one position and
 * one failure flag: after the first failure each later read fails too, so Serialize can run to its
 * end and ReadObject checks once.
 */
#include "editor/database/archive.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "editor/database/boundary.h"
#include "editor/database/box.h"
#include "editor/database/circle.h"
#include "editor/database/ellipse.h"
#include "editor/database/instance.h"
#include "editor/database/label.h"
#include "editor/database/path.h"
#include "editor/database/pin.h"
#include "platform/base/large_memory.h"

namespace {
// Works on the unsigned value, so the bytes do not depend on the machine's byte order or on the
// sign: -2 is stored as FE FF FF FF.
void PutLittleEndian(char* at, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((u >> (8 * i)) & 0xff);
}
int32_t GetLittleEndian(const unsigned char* b) {
  return static_cast<int32_t>(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) |
                              (uint32_t(b[3]) << 24));
}
}  // namespace

void CArchive::WriteI32(int32_t v) {
  char b[4];
  PutLittleEndian(b, v);
  out_.append(b, 4);
}

void CArchive::Reserve(size_t n) {
  out_.reserve(n);
  // Tens of megabytes filled at once: a few huge pages instead of thousands of small page faults.
  if (out_.capacity() >= 4 * platform::kLargePageBytes) platform::AdviseHugePages(out_.data(), out_.capacity());
}

void CArchive::WriteI32s(const int32_t* values, size_t n) {
  const size_t at = out_.size();
  out_.resize(at + 4 * n);
  for (size_t i = 0; i < n; ++i) PutLittleEndian(&out_[at + 4 * i], values[i]);
}

bool CArchive::ReadI32s(int32_t* values, size_t n) {
  // The remaining size is divided, since 4 * n could wrap round for a huge n. With 10 bytes left,
  // two values can be read and three fail.
  if (failed_ || n > Remaining() / 4) {
    failed_ = true;
    std::memset(values, 0, n * sizeof(int32_t));
    return false;
  }
  const auto* b = reinterpret_cast<const unsigned char*>(in_.data() + pos_);
  for (size_t i = 0; i < n; ++i) values[i] = GetLittleEndian(b + 4 * i);
  pos_ += 4 * n;
  return true;
}

void CArchive::WriteString(std::string_view s) {
  WriteI32(static_cast<int32_t>(s.size()));
  out_.append(s);
}

uint8_t CArchive::ReadU8() {
  uint8_t v = 0;
  ReadBytes(&v, 1);
  return v;
}

int32_t CArchive::ReadI32() {
  unsigned char b[4] = {0, 0, 0, 0};
  if (!ReadBytes(b, 4)) return 0;
  return GetLittleEndian(b);
}

bool CArchive::ReadBytes(void* data, size_t n) {
  if (failed_ || n > Remaining()) {
    failed_ = true;
    std::memset(data, 0, n);
    return false;
  }
  std::memcpy(data, in_.data() + pos_, n);
  pos_ += n;
  return true;
}

bool CArchive::ReadString(std::string* s, size_t max_length) {
  int32_t n = ReadI32();
  // The sign is tested before the casts, because -1 as size_t would be a huge length. On failure
  // `*s` keeps its old value, though the four length bytes may already be consumed.
  if (failed_ || n < 0 || static_cast<size_t>(n) > max_length || static_cast<size_t>(n) > Remaining()) {
    failed_ = true;
    return false;
  }
  s->assign(in_.data() + pos_, static_cast<size_t>(n));
  pos_ += static_cast<size_t>(n);
  return true;
}

namespace {

// A function-local static, so it is built on first use even when another file registers a class
// during static initialisation. The names have to equal what GetRuntimeClass writes.
std::vector<std::pair<std::string, ObjectFactory>>& Registry() {
  static std::vector<std::pair<std::string, ObjectFactory>> registry = {
      {"CBox", &CreateBox},
      {"CBoundary", &CreateBoundary},
      // Listed here rather than only by registrars in their own files: a static library may leave
      // those object files out of a program that never names their classes.
      {"CPath", []() -> CObj* { return new CPath; }},
      {"CText", []() -> CObj* { return new CText; }},
      {"CCircle", []() -> CObj* { return new CCircle; }},
      {"CEllipse", []() -> CObj* { return new CEllipse; }},
      {"CPin", []() -> CObj* { return new CPin; }},
      {"CInstance", []() -> CObj* { return new CInstance; }},
  };
  return registry;
}

}  // namespace

void RegisterObjectClass(std::string_view name, ObjectFactory factory) {
  for (auto& entry : Registry()) {
    // Registering a known name again replaces its factory, so a name has one entry.
    if (entry.first == name) {
      entry.second = factory;
      return;
    }
  }
  Registry().emplace_back(std::string(name), factory);
}

CObj* CreateObjectByClassName(std::string_view name) {
  for (const auto& entry : Registry()) {
    if (entry.first == name) return entry.second();
  }
  return nullptr;
}

void WriteObject(CArchive& ar, const CObj* obj) {
  if (!obj) {
    ar.WriteString("");
    return;
  }
  ar.WriteString(obj->GetRuntimeClass());
  // Storing does not change the object.
  const_cast<CObj*>(obj)->Serialize(ar);
}

CObj* ReadObject(CArchive& ar, bool* ok) {
  if (ok) *ok = false;
  std::string name;
  if (!ar.ReadString(&name, 64)) return nullptr;
  if (name.empty()) {
    if (ok) *ok = true;
    return nullptr;
  }
  CObj* obj = CreateObjectByClassName(name);
  if (!obj) {
    // The stored form has no object length, so an unknown class cannot be skipped and the whole
    // archive is marked failed.
    ar.SetFailed();
    return nullptr;
  }
  obj->Serialize(ar);
  if (ar.Failed()) {
    // A partly filled object is not handed out; on success the caller owns the new object.
    delete obj;
    return nullptr;
  }
  if (ok) *ok = true;
  return obj;
}
