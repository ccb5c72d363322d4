#include "platform/base/file_digest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

#include "platform/base/parallel_for.h"

namespace platform {
namespace {

constexpr uint64_t kP1 = 0x9E3779B185EBCA87ull, kP2 = 0xC2B2AE3D27D4EB4Full, kP3 = 0x165667B19E3779F9ull;
constexpr size_t kBlock = size_t(8) << 20;  // bytes summed by one job
constexpr size_t kChunk = size_t(1) << 20;  // bytes read at once

uint64_t Rotl(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

uint64_t Mix(uint64_t h) {
  h ^= h >> 33;
  h *= kP2;
  h ^= h >> 29;
  h *= kP3;
  return h ^ (h >> 32);
}

// Four lanes over 32-byte stripes; a short last stripe is padded with zeros (the length tells it apart).
struct Lanes {
  uint64_t v[4];
  explicit Lanes(uint64_t seed) : v{seed + kP1, seed ^ kP2, seed * kP3 + 1, ~seed * kP1} {}
  void Add(const unsigned char* p, size_t n) {
    for (; n >= 32; p += 32, n -= 32) Stripe(p);
    if (n > 0) {
      unsigned char last[32] = {};
      std::memcpy(last, p, n);
      Stripe(last);
    }
  }
  void Stripe(const unsigned char* p) {
    uint64_t w[4];
    std::memcpy(w, p, sizeof w);
    for (int i = 0; i < 4; ++i) v[i] = Rotl(v[i] + w[i] * kP2, 31) * kP1;
  }
};

struct OpenFile {
  int fd = -1;
  uint64_t size = 0;
  size_t first_block = 0;
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::vector<FileDigest> DigestFiles(const std::vector<std::string>& paths) {
  std::vector<FileDigest> out(paths.size());
  std::vector<OpenFile> files(paths.size());
  size_t blocks = 0;
  for (size_t i = 0; i < paths.size(); ++i) {
    OpenFile& f = files[i];
    struct stat st {};
    f.fd = ::open(paths[i].c_str(), O_RDONLY | O_CLOEXEC);
    if (f.fd < 0 || ::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) continue;
    f.size = uint64_t(st.st_size);
    f.first_block = blocks;
    blocks += (f.size + kBlock - 1) / kBlock;
    out[i].readable = true;
    out[i].size = f.size;
  }
  // Each block's two sums, from lanes seeded by the block's place in its file.
  std::unique_ptr<uint64_t[]> sums(new uint64_t[2 * blocks + 1]);
  std::unique_ptr<std::atomic<bool>[]> failed(new std::atomic<bool>[paths.size() + 1]);
  std::vector<size_t> owner(blocks);
  for (size_t i = 0; i < paths.size(); ++i) {
    failed[i] = false;
    if (!out[i].readable) continue;
    for (size_t k = files[i].first_block, e = k + (files[i].size + kBlock - 1) / kBlock; k < e; ++k) owner[k] = i;
  }
  ParallelFor(blocks, [&](size_t k) {
    const size_t i = owner[k];
    const uint64_t index = k - files[i].first_block, start = index * kBlock;
    const size_t length = size_t(std::min<uint64_t>(kBlock, files[i].size - start));
    thread_local std::unique_ptr<unsigned char[]> buffer(new unsigned char[kChunk]);
    Lanes lanes(index);
    for (size_t done = 0; done < length;) {
      const size_t want = std::min(kChunk, length - done);
      // A short read (the file shrank, or a signal came) leaves the file untold: its digest is then
      // never equal to one taken before, which only costs a step its reuse.
      if (::pread(files[i].fd, buffer.get(), want, off_t(start + done)) != ssize_t(want)) {
        failed[i] = true;
        return;
      }
      lanes.Add(buffer.get(), want);
      done += want;
    }
    sums[2 * k] = Mix(lanes.v[0] + Rotl(lanes.v[1], 17) + length);
    sums[2 * k + 1] = Mix(lanes.v[2] + Rotl(lanes.v[3], 17) + length * kP3);
  });
  for (size_t i = 0; i < paths.size(); ++i) {
    FileDigest& d = out[i];
    if (!d.readable) continue;
    // A file that grew or shrank while it was read is not told as anything.
    struct stat st {};
    if (failed[i] || ::fstat(files[i].fd, &st) != 0 || uint64_t(st.st_size) != d.size) {
      d = FileDigest{};
      continue;
    }
    uint64_t a = d.size ^ kP1, b = d.size * kP2;
    for (size_t k = files[i].first_block, e = k + (d.size + kBlock - 1) / kBlock; k < e; ++k) {
      a = Rotl(a ^ sums[2 * k], 29) * kP1 + kP3;
      b = Rotl(b ^ sums[2 * k + 1], 29) * kP2 + kP1;
    }
    d.sum[0] = Mix(a);
    d.sum[1] = Mix(b ^ a);
  }
  return out;
}

}  // namespace platform
