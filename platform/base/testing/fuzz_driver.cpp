/*
 * Turns seed inputs into a repeatable stream of damaged ones and feeds both to a reader's entry
 * point. One generator, seeded once, serves all mutants of a call, so adding or removing a draw
 * anywhere shifts the inputs that follow. Everything runs in one process, so an abort on one input
 * ends the run there.
 */
#include "platform/base/testing/fuzz_driver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace platform::testing {

namespace {

// Overwrites in place and never grows the string: a word placed two bytes before the end writes
// only its first two bytes.
void PutWord(std::string* s, size_t at, uint32_t v, bool big_endian) {
  for (int i = 0; i < 4 && at + size_t(i) < s->size(); ++i)
    (*s)[at + size_t(i)] = char(big_endian ? (v >> (24 - 8 * i)) & 0xFF : (v >> (8 * i)) & 0xFF);
}

std::string RepeatLines(const std::string& s, std::mt19937& rng) {
  // A line of the seed, repeated a few hundred times in place.
  const size_t start = s.empty() ? std::string::npos : s.rfind('\n', rng() % s.size());
  const size_t from = start == std::string::npos ? 0 : start + 1;
  size_t end = s.find('\n', from);
  end = end == std::string::npos ? s.size() : end + 1;
  std::string line = s.substr(from, end - from);
  // The pick can land on a final newline with nothing after it, and the line is then a bare
  // newline.
  if (line.empty() || line.back() != '\n') line += '\n';
  std::string out = s.substr(0, end);
  const int times = 100 + int(rng() % 400);
  for (int i = 0; i < times; ++i) out += line;
  return out + s.substr(end);
}

std::string Mutate(const std::vector<std::string>& seeds, size_t which, std::mt19937& rng) {
  std::string s = seeds[which];
  static const uint32_t kWords[] = {0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0u, 0x7FFFu, 0x8000u, 0xFFFFu, 1u};
  const int edits = 1 + int(rng() % 3);
  for (int e = 0; e < edits; ++e) {
    // Drawn afresh for each edit because earlier ones change the length. It is below the size, or
    // 0 for an empty string, so resize and insert stay in range.
    const size_t at = s.empty() ? 0 : rng() % s.size();
    switch (rng() % 7) {
      case 0:  // bit flips
        if (!s.empty()) s[at] = char(s[at] ^ (1 << (rng() % 8)));
        break;
      case 1:  // truncation
        s.resize(at);
        break;
      case 2:  // a huge or negative word, both byte orders
        PutWord(&s, at, kWords[rng() % 8], rng() % 2 == 0);
        break;
      case 3:  // a 16-bit length made huge
        // The bytes 7F FF read as 32767 in big-endian order and as 65407 in little-endian order.
        if (at + 1 < s.size()) {
          s[at] = char(0x7F);
          s[at + 1] = char(0xFF);
        }
        break;
      case 4:
        s = RepeatLines(s, rng);
        break;
      case 5: {  // extreme values as text, where numbers are words
        static const char* const kText[] = {"2147483647", "-2147483648", "4294967296", "-1", "1e308", "nan"};
        s.insert(at, kText[rng() % 6]);
        break;
      }
      default: {  // splice: a piece of another seed
        const std::string& other = seeds[rng() % seeds.size()];
        if (other.empty()) break;
        const size_t from = rng() % other.size();
        // Takes 0 to 63 bytes, fewer near the other seed's end; the seed drawn may be the mutant's
        // own.
        s.insert(at, other.substr(from, rng() % 64));
        break;
      }
    }
  }
  return s;
}

}  // namespace

std::vector<std::string> DeterministicMutations(const std::vector<std::string>& seeds, int count, uint32_t seed) {
  std::vector<std::string> out;
  // Also keeps the modulo below from dividing by zero.
  if (seeds.empty()) return out;
  std::mt19937 rng(seed);
  out.reserve(size_t(count));
  // With three seeds, mutants 0 to 4 start from seeds 0, 1, 2, 0, 1.
  for (int i = 0; i < count; ++i) out.push_back(Mutate(seeds, size_t(i) % seeds.size(), rng));
  return out;
}

int RunFuzzCorpus(FuzzEntry entry, const std::vector<std::string>& seeds, int count) {
  int runs = 0;
  auto run = [&](const std::string& s) {
    // The entry's return value is ignored; failures show through its own checks or a crash.
    entry(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    ++runs;
  };
  for (const std::string& s : seeds) run(s);
  for (const std::string& s : DeterministicMutations(seeds, count)) run(s);
  return runs;
}

void FuzzRequire(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

}  // namespace platform::testing
