/*
 * Solves small linear systems with known answers, including ones that need row exchanges and one
 * that is singular. The solver gets row pointers and writes its answer to the caller's array, so
 * the tests also check that the rows themselves stay unchanged and that one solver object can take
 * a second system.
 */
#include "geometry/linear_solver.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Each row is n coefficients followed by the right side. The pointers lead into rows, so rows must
// stay in place and keep their size while a solver uses them.
struct System {
  std::vector<std::vector<double>> rows;
  std::vector<const double*> ptrs;
  explicit System(std::vector<std::vector<double>> r) : rows(std::move(r)) {
    for (auto& row : rows) ptrs.push_back(row.data());
  }
  int n() const { return static_cast<int>(rows.size()); }
};

TEST(MatrixTest, Table) {
  struct Case {
    const char* what;
    std::vector<std::vector<double>> rows;
    std::vector<double> x;
    bool singular;
  } cases[] = {
      {"1x1", {{2, 4}}, {2}, false},
      {"zero first pivot swaps", {{0, 1, 2}, {1, 1, 3}}, {1, 2}, false},
      {"3x3", {{2, 1, -1, 8}, {-3, -1, 2, -11}, {-2, 1, 2, -3}}, {2, 3, -1}, false},
      {"all zero gives the right-hand side", {{0, 0, 5}, {0, 0, 7}}, {5, 7}, true},
      // A tiny first pivot loses everything without row exchanges.
      {"small pivot", {{1e-20, 1, 1}, {1, 1, 2}}, {1, 1}, false},
  };
  for (const Case& c : cases) {
    System s(c.rows);
    // The filler -99 makes an unknown that was never written stand out.
    std::vector<double> x(c.x.size(), -99);
    Matrix m(s.n(), s.ptrs.data(), x.data());
    m.Solve();
    EXPECT_EQ(m.Singular(), c.singular) << c.what;
    for (size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(x[i], c.x[i], 1e-12) << c.what << " x" << i;
  }
}

TEST(MatrixTest, ResolveLeavesTheInputAlone) {
  System a({{2, 0, 4}, {0, 4, 8}});
  System b({{1, 1, 3}, {1, -1, 1}});
  std::vector<double> x(2);
  Matrix m(a.n(), a.ptrs.data(), x.data());
  m.Solve();
  EXPECT_EQ(x, (std::vector<double>{2, 2}));
  m.Resolve(b.n(), b.ptrs.data(), x.data());
  EXPECT_EQ(x, (std::vector<double>{2, 1}));
  EXPECT_EQ(a.rows[0], (std::vector<double>{2, 0, 4}));
  EXPECT_EQ(b.rows[1], (std::vector<double>{1, -1, 1}));
}

}  // namespace
