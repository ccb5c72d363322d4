// Writes random boxes, one "left bottom right top" line each in database units (1 unit = 1 nm).
// Usage: geom_boxes COUNT [SEED] [FIELD] [MIN_SIDE] [MAX_SIDE]
// Defaults: seed 1, a 10 mm field (10000000), sides of 0.1 to 5 um (100 to 5000).
#include <cstdio>
#include <cstdlib>
#include <random>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: geom_boxes COUNT [SEED] [FIELD] [MIN_SIDE] [MAX_SIDE]\n");
    return 2;
  }
  long long count = std::atoll(argv[1]);
  unsigned seed = argc > 2 ? static_cast<unsigned>(std::atoll(argv[2])) : 1u;
  long long field = argc > 3 ? std::atoll(argv[3]) : 10000000;
  long long minSide = argc > 4 ? std::atoll(argv[4]) : 100;
  long long maxSide = argc > 5 ? std::atoll(argv[5]) : 5000;
  if (count < 0 || field <= maxSide || minSide < 1 || maxSide < minSide) {
    std::fprintf(stderr, "geom_boxes: bad arguments\n");
    return 2;
  }
  std::mt19937_64 random(seed);
  std::uniform_int_distribution<long long> side(minSide, maxSide);
  for (long long i = 0; i < count; ++i) {
    long long w = side(random), h = side(random);
    long long x = std::uniform_int_distribution<long long>(0, field - w)(random);
    long long y = std::uniform_int_distribution<long long>(0, field - h)(random);
    std::printf("%lld %lld %lld %lld\n", x, y, x + w, y + h);
  }
  return 0;
}
