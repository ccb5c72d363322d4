#pragma once
// A plain file the benchmarks stream generated input into: no temporary and no rename, since the
// write itself is not what they time.

#include <cstdio>
#include <string>

#include "formats/big_endian.h"

class CFileSink : public formats::CByteSink {
 public:
  explicit CFileSink(const std::string& path) : f_(std::fopen(path.c_str(), "wb")) {}
  ~CFileSink() override {
    if (f_) std::fclose(f_);
  }
  CFileSink(const CFileSink&) = delete;
  CFileSink& operator=(const CFileSink&) = delete;
  bool Write(const void* data, size_t size) override { return f_ && std::fwrite(data, 1, size, f_) == size; }
  bool Patch(uint64_t, const void*, size_t) override { return false; }
  uint64_t Position() const override { return 0; }

 private:
  std::FILE* f_;
};
