#include "platform/base/file_digest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/base/parallel_for.h"

namespace platform {
namespace {

constexpr uint64_t kP1 = 0x9E3779B185EBCA87ull, kP2 = 0xC2B2AE3D27D4EB4Full, kP3 = 0x165667B19E3779F9ull;
constexpr uint64_t kP32 = 0x9E3779B1ull;
constexpr size_t kBlock = size_t(8) << 20;  // bytes summed by one job
constexpr size_t kChunk = size_t(1) << 18;  // bytes read at once
constexpr size_t kStripe = 64;              // bytes taken in one step
constexpr size_t kRound = 16;               // stripes between two scrambles of the lanes

uint64_t Rotl(uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }

uint64_t Mix(uint64_t h) {
  h ^= h >> 33;
  h *= kP2;
  h ^= h >> 29;
  h *= kP3;
  return h ^ (h >> 32);
}

// Fixed key words: stripe s of a round takes words s to s + 7, the scramble the last eight.
struct Keys {
  uint64_t w[kRound + 8 + 8];
  constexpr Keys() : w{} {
    uint64_t x = 0x2D358DCCAA6C78A5ull;
    for (uint64_t& k : w) {
      x += kP1;
      uint64_t z = x;
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
      k = z ^ (z >> 31);
    }
  }
};
constexpr Keys kKeys;
const uint64_t* const kScrambleKey = kKeys.w + kRound + 8;

// Eight lanes over 64-byte stripes, each word keyed by its place in the round: a lane adds the product
// of its keyed word's two halves and the word of its neighbour lane, and every round the lanes are
// scrambled, so equal words at other places sum differently. A short last stripe is padded with zeros
// (the length, summed in at the end, tells it apart).
struct Lanes {
  uint64_t v[8];
  size_t stripe = 0;
  explicit Lanes(uint64_t seed)
      : v{kP32 ^ seed, kP1 + seed, kP2 ^ Rotl(seed, 17), kP3 - seed, Mix(seed + kP1), kP32 * (seed + 1), ~kP2 + seed,
          Mix(seed ^ kP3)} {}

  void Add(const unsigned char* p, size_t n) {
    if (stripe == 0 && n >= kRound * kStripe) {
      const size_t rounds = n / (kRound * kStripe);
      Rounds(v, p, rounds);
      p += rounds * kRound * kStripe;
      n -= rounds * kRound * kStripe;
    }
    for (; n >= kStripe; p += kStripe, n -= kStripe) Step(p);
    if (n > 0) {
      unsigned char last[kStripe] = {};
      std::memcpy(last, p, n);
      Step(last);
    }
  }

  // One stripe: what the whole rounds below do, one stripe at a time.
  void Step(const unsigned char* p) {
    const uint64_t* key = kKeys.w + stripe;
    uint64_t d[8];
    std::memcpy(d, p, sizeof d);
    for (int i = 0; i < 8; ++i) {
      const uint64_t dk = d[i] ^ key[i];
      v[i ^ 1] += d[i];
      v[i] += (dk & 0xFFFFFFFFu) * (dk >> 32);
    }
    if (++stripe == kRound) {
      stripe = 0;
      for (int i = 0; i < 8; ++i) v[i] = (v[i] ^ (v[i] >> 47) ^ kScrambleKey[i]) * kP32;
    }
  }
  static void Rounds(uint64_t* v, const unsigned char* p, size_t rounds);

  // Two sums of the lanes, each through 64 x 64-bit products folded to 64 bits.
  void Finish(uint64_t length, uint64_t* a, uint64_t* b) const {
    uint64_t x = length * kP1, y = ~(length * kP2);
    for (int i = 0; i < 8; i += 2) {
      const unsigned __int128 p = (unsigned __int128)(v[i] ^ kKeys.w[i + 3]) * (v[i + 1] ^ kKeys.w[i + 4]);
      const unsigned __int128 q = (unsigned __int128)(v[i] ^ kKeys.w[i + 11]) * (v[i + 1] ^ kKeys.w[i + 12]);
      x += uint64_t(p) ^ uint64_t(p >> 64);
      y += uint64_t(q) ^ uint64_t(q >> 64);
    }
    *a = Mix(x);
    *b = Mix(y);
  }
};

#if defined(__x86_64__)
// Whole rounds as Step takes them, the lanes held in vector registers: the product of a keyed word's
// halves is the unsigned 32 x 32-bit multiply, the neighbour's word a swap of the two words of 16 bytes.
__attribute__((target("avx2"))) inline __m256i StepAvx2(__m256i a, __m256i d, __m256i k) {
  const __m256i dk = _mm256_xor_si256(d, k);
  const __m256i product = _mm256_mul_epu32(dk, _mm256_shuffle_epi32(dk, _MM_SHUFFLE(0, 3, 0, 1)));
  return _mm256_add_epi64(a, _mm256_add_epi64(product, _mm256_shuffle_epi32(d, _MM_SHUFFLE(1, 0, 3, 2))));
}

__attribute__((target("avx2"))) inline __m256i ScrambleAvx2(__m256i a, __m256i key, __m256i prime) {
  a = _mm256_xor_si256(_mm256_xor_si256(a, _mm256_srli_epi64(a, 47)), key);
  const __m256i high = _mm256_mul_epu32(_mm256_srli_epi64(a, 32), prime);
  return _mm256_add_epi64(_mm256_mul_epu32(a, prime), _mm256_slli_epi64(high, 32));
}

__attribute__((target("avx2"))) void RoundsAvx2(uint64_t* v, const unsigned char* p, size_t rounds) {
  __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v));
  __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + 4));
  const __m256i s0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kScrambleKey));
  const __m256i s1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kScrambleKey + 4));
  const __m256i prime = _mm256_set1_epi64x(int64_t(kP32));
  for (; rounds > 0; --rounds) {
    for (size_t s = 0; s < kRound; ++s, p += kStripe) {
      const __m256i* d = reinterpret_cast<const __m256i*>(p);
      const __m256i* k = reinterpret_cast<const __m256i*>(kKeys.w + s);
      a0 = StepAvx2(a0, _mm256_loadu_si256(d), _mm256_loadu_si256(k));
      a1 = StepAvx2(a1, _mm256_loadu_si256(d + 1), _mm256_loadu_si256(k + 1));
    }
    a0 = ScrambleAvx2(a0, s0, prime);
    a1 = ScrambleAvx2(a1, s1, prime);
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(v), a0);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(v + 4), a1);
}
#endif

void Lanes::Rounds(uint64_t* v, const unsigned char* p, size_t rounds) {
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return RoundsAvx2(v, p, rounds);
#endif
  Lanes lanes(0);
  std::memcpy(lanes.v, v, sizeof lanes.v);
  for (size_t s = 0; s < rounds * kRound; ++s, p += kStripe) lanes.Step(p);
  std::memcpy(v, lanes.v, sizeof lanes.v);
}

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
    lanes.Finish(length, &sums[2 * k], &sums[2 * k + 1]);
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
