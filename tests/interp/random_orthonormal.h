// A random orthonormal matrix for tests that need symmetric matrices of a known spectrum:
// sum over k of lambda_k q_k q_k' has exactly the eigenvalues lambda_k.
#pragma once
#include <cmath>
#include <random>
#include <vector>

namespace interp_test {

// Columns q[.][k] of a random orthonormal n x n matrix (Gram-Schmidt over uniform draws), 0-based.
inline std::vector<std::vector<double>> RandomOrthonormal(int n, std::mt19937& random) {
  std::uniform_real_distribution<double> unit(-1, 1);
  std::vector<std::vector<double>> q(n, std::vector<double>(n));
  for (int k = 0; k < n; ++k) {
    for (;;) {
      for (int i = 0; i < n; ++i) q[i][k] = unit(random);
      for (int l = 0; l < k; ++l) {
        double dot = 0;
        for (int i = 0; i < n; ++i) dot += q[i][k] * q[i][l];
        for (int i = 0; i < n; ++i) q[i][k] -= dot * q[i][l];
      }
      double norm = 0;
      for (int i = 0; i < n; ++i) norm += q[i][k] * q[i][k];
      if (norm < 1e-6) continue;
      for (int i = 0; i < n; ++i) q[i][k] /= std::sqrt(norm);
      break;
    }
  }
  return q;
}

}  // namespace interp_test
