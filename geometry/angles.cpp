#include "geometry/angles.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>

bool NearlyEqual(double a, double b) { return !(std::fabs(a - b) >= 1e-6); }

void SinCosDegrees(double degrees, double* sine, double* cosine) {
  constexpr double r = 0.7071067811865476;
  struct Exact {
    double angle, s, c;
  };
  static constexpr Exact kExact[] = {
      {0, 0, 1},    {360, 0, 1},  {180, 0, -1}, {90, 1, 0},  {45, r, r},
      {135, r, -r}, {225, -r, -r}, {270, -1, 0}, {315, -r, r},
  };
  double a = std::fmod(degrees, 360.0);
  if (a < 0) a += 360.0;
  for (const Exact& e : kExact) {
    if (NearlyEqual(a, e.angle)) {
      *sine = e.s;
      *cosine = e.c;
      return;
    }
  }
  double rad = a * 0.017453292519943295;
  *sine = std::sin(rad);
  *cosine = std::cos(rad);
}

double ParseDecimalText(std::string_view text) {
  size_t point = text.find('.');
  std::string_view whole = text.substr(0, point);
  // Integer part from its last character to its first. Any byte may stand where a digit is expected, so
  // each contributes (code - '0') in [-48, 207]; 128-bit sums hold 18 such places without overflow, and
  // places beyond them go through a double.
  __int128 integer = 0;
  int64_t place = 1;
  double high = 0, high_place = 1e18;
  int k = 0;
  for (size_t i = whole.size(); i-- > 0; ++k) {
    int digit = static_cast<unsigned char>(whole[i]) - '0';
    if (k < 18) {
      integer += static_cast<__int128>(digit) * place;
      place *= 10;
    } else {
      high += digit * high_place;
      high_place *= 10;
    }
  }
  double fraction = 0;
  if (point != std::string_view::npos) {
    // The fraction digits as one exact integer over a power of ten; digits past the 18th are below the
    // precision of the result.
    __int128 numerator = 0;
    double denominator = 1;
    int used = 0;
    for (size_t i = point + 1; i < text.size() && used < 18; ++i, ++used) {
      numerator = numerator * 10 + (static_cast<unsigned char>(text[i]) - '0');
      denominator *= 10;
    }
    fraction = static_cast<double>(numerator) / denominator;
  }
  return static_cast<double>(integer) + high + fraction;
}

bool ParseDecimalTextChecked(std::string_view text, double* value) {
  int digits = 0, points = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.' && points == 0) {
      ++points;
    } else {
      return false;
    }
  }
  if (digits == 0) return false;
  if (value) *value = ParseDecimalText(text);
  return true;
}

int FileExists(const std::string& path) {
  if (path.empty()) return 0;
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return 1;
  if (path.find_first_of("*?") == std::string::npos) return 0;
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  std::string pattern = slash == std::string::npos ? path : path.substr(slash + 1);
  if (folder.find_first_of("*?") != std::string::npos) return 0;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return 0;
  int found = 0;
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.' && (e->d_name[1] == 0 || (e->d_name[1] == '.' && e->d_name[2] == 0))) continue;
    if (fnmatch(pattern.c_str(), e->d_name, FNM_CASEFOLD) == 0) {
      found = 1;
      break;
    }
  }
  closedir(dir);
  return found;
}
