#pragma once
// The byte archive of the clipboard: little-endian values, each object preceded by its class name. The
// bytes may come from another running editor, so every read is checked against what remains; a failed
// read sets the archive's error and yields zeros.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

class CObj;

class CArchive {
 public:
  CArchive() : storing_(true) {}                                       // for writing
  explicit CArchive(std::string_view bytes) : storing_(false), in_(bytes) {}  // for reading

  bool IsStoring() const { return storing_; }
  bool IsLoading() const { return !storing_; }
  bool Failed() const { return failed_; }
  void SetFailed() { failed_ = true; }
  const std::string& Bytes() const { return out_; }
  // The written bytes, moved out (the archive is empty afterwards).
  std::string TakeBytes() { return std::move(out_); }
  size_t Remaining() const { return in_.size() - pos_; }

  void WriteU8(uint8_t v) { out_.push_back(static_cast<char>(v)); }
  void WriteI32(int32_t v);
  void WriteBytes(const void* data, size_t n) { out_.append(static_cast<const char*>(data), n); }
  void WriteString(std::string_view s);  // uint32 length, then the bytes
  // Int32 values one after another, as WriteI32 writes each.
  void WriteI32s(const int32_t* values, size_t n);
  // Room for `n` bytes in all, so that a large archive grows once (and fills huge pages).
  void Reserve(size_t n);

  uint8_t ReadU8();
  int32_t ReadI32();
  // `n` values written by WriteI32s; false (and zeros) when fewer bytes remain.
  bool ReadI32s(int32_t* values, size_t n);
  bool ReadBytes(void* data, size_t n);
  bool ReadString(std::string* s, size_t max_length = 4096);

 private:
  bool storing_;
  bool failed_ = false;
  std::string out_;
  std::string_view in_;
  size_t pos_ = 0;
};

// Writes the object's class name, then the object. Null writes an empty name.
void WriteObject(CArchive& ar, const CObj* obj);
// Reads one object written by WriteObject: a new object of the named class (null for an empty name, an
// unknown class or a failed read; *ok tells the last two from the first).
CObj* ReadObject(CArchive& ar, bool* ok = nullptr);
// Creates a default object of a class by name ("CBox", "CBoundary", ...); null for unknown names.
CObj* CreateObjectByClassName(std::string_view name);
// Registers a creation function for a class name; object classes register themselves.
using ObjectFactory = CObj* (*)();
void RegisterObjectClass(std::string_view name, ObjectFactory factory);
