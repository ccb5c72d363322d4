#pragma once
// Dense solver of A x = b given as an augmented n x (n + 1) matrix [A|b] of doubles. Gauss-Jordan
// elimination with partial pivoting (largest remaining entry of the column). The caller's rows are only
// read; each solution works on its own copy.

class Matrix {
 public:
  // `rows` points to n row pointers of n + 1 doubles each; `result` to n doubles. Neither is owned.
  Matrix(int n, const double* const* rows, double* result);
  virtual ~Matrix() = default;

  // Writes n values into the result. A column without a non-zero pivot is skipped: its row is not
  // normalised and its result is what stands in its last column after the other eliminations (an
  // all-zero system gives the right-hand side); Singular() then reports it.
  void Solve();
  void Resolve(int n, const double* const* rows, double* result);
  bool Singular() const { return singular_; }

 private:
  const double* const* rows_;
  double* result_;
  int columns_;
  int row_count_;
  bool singular_ = false;
};
