/*
 * Solves on a row-major copy in three passes: elimination downwards with row swaps, elimination
 * upwards, then scaling, after which the last column holds the result.
 */
#include "geometry/linear_solver.h"

#include <cmath>
#include <utility>
#include <vector>

Matrix::Matrix(int n, const double* const* rows, double* result)
    : rows_(rows), result_(result), columns_(n + 1), row_count_(n) {}

void Matrix::Resolve(int n, const double* const* rows, double* result) {
  row_count_ = n;
  columns_ = n + 1;
  rows_ = rows;
  result_ = result;
  Solve();
}

void Matrix::Solve() {
  singular_ = false;
  const int n = row_count_, c = columns_;
  // Leaves the result unwritten and Singular() false.
  if (n <= 0 || !rows_ || !result_) return;
  std::vector<double> w(static_cast<size_t>(n) * c);
  auto at = [&](int r, int k) -> double& { return w[static_cast<size_t>(r) * c + k]; };
  for (int r = 0; r < n; ++r)
    for (int k = 0; k < c; ++k) at(r, k) = rows_[r][k];

  for (int k = 0; k < n; ++k) {
    int pivot = -1;
    double best = 0;
    for (int r = k; r < n; ++r) {
      if (std::fabs(at(r, k)) > best) {
        best = std::fabs(at(r, k));
        pivot = r;
      }
    }
    if (pivot < 0) {
      singular_ = true;
      continue;
    }
    if (pivot != k)
      for (int j = 0; j < c; ++j) std::swap(at(k, j), at(pivot, j));
    // The scaled pivot can miss 1 by rounding (49 * (1.0 / 49) does), so later steps still divide
    // by it.
    double inv = 1.0 / at(k, k);
    for (int j = 0; j < c; ++j) at(k, j) *= inv;
    for (int r = k + 1; r < n; ++r) {
      // Taken before the loop, which overwrites at(r, k).
      double f = at(r, k) / at(k, k);
      if (f != 0)
        for (int j = 0; j < c; ++j) at(r, j) -= f * at(k, j);
    }
  }
  // For [2 1 | 5], [1 3 | 10] the rows are now [1 0.5 | 2.5], [0 1 | 3]; clearing the 0.5 gives 1
  // and 3.
  for (int k = n - 1; k >= 0; --k) {
    if (at(k, k) == 0) continue;
    for (int r = k - 1; r >= 0; --r) {
      double f = at(r, k) / at(k, k);
      if (f != 0)
        for (int j = 0; j < c; ++j) at(r, j) -= f * at(k, j);
    }
  }
  for (int k = 0; k < n; ++k) {
    double d = at(k, k);
    if (d != 0 && d != 1)
      for (int j = 0; j < c; ++j) at(k, j) /= d;
  }
  for (int r = 0; r < n; ++r) result_[r] = at(r, n);
}
