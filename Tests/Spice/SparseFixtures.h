// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Systems for the sparse matrix tests, and a dense solver to check them by.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "Ruvuzivi/Spice/SMPmatrix.h"
#include "Ruvuzivi/Spice/spdefs.h"

namespace sparse_test {

struct Entry {
  int row;
  int column;
  double value;
};

// A linear system in equation numbers 1 .. size; entry 0 of rhs is ground.
// Entries may repeat a cell: the stamps add up, as the models' do.
struct System {
  int size = 0;
  std::vector<Entry> entries;
  std::vector<double> rhs{0.0};

  int AddUnknown() {
    rhs.push_back(0.0);
    return ++size;
  }
  void Stamp(int row, int column, double value) {
    if (row != 0 && column != 0) {
      entries.push_back({row, column, value});
    }
  }
  void Conductance(int a, int b, double g) {
    Stamp(a, a, g);
    Stamp(b, b, g);
    Stamp(a, b, -g);
    Stamp(b, a, -g);
  }
  // A current of `amps` driven into node a out of node b.
  void Current(int a, int b, double amps) {
    rhs[a] += amps;
    rhs[b] -= amps;
    rhs[0] = 0.0;
  }
  // An ideal source holding V(a) - V(b) = volts, with its own branch row.
  int VoltageSource(int a, int b, double volts) {
    const int branch = AddUnknown();
    Stamp(a, branch, 1.0);
    Stamp(b, branch, -1.0);
    Stamp(branch, a, 1.0);
    Stamp(branch, b, -1.0);
    rhs[branch] = volts;
    return branch;
  }
};

// Gaussian elimination with partial pivoting; nothing for a singular matrix.
inline std::optional<std::vector<double>> DenseSolve(const System& system) {
  const int n = system.size;
  std::vector<std::vector<double>> a(n, std::vector<double>(n + 1, 0.0));
  for (const Entry& e : system.entries) {
    a[e.row - 1][e.column - 1] += e.value;
  }
  for (int i = 0; i < n; ++i) {
    a[i][n] = system.rhs[i + 1];
  }
  for (int k = 0; k < n; ++k) {
    int best = k;
    for (int i = k + 1; i < n; ++i) {
      if (std::fabs(a[i][k]) > std::fabs(a[best][k])) {
        best = i;
      }
    }
    if (std::fabs(a[best][k]) < 1e-300) {
      return std::nullopt;
    }
    std::swap(a[k], a[best]);
    for (int i = k + 1; i < n; ++i) {
      const double f = a[i][k] / a[k][k];
      for (int j = k; j <= n; ++j) {
        a[i][j] -= f * a[k][j];
      }
    }
  }
  std::vector<double> x(n + 1, 0.0);
  for (int i = n - 1; i >= 0; --i) {
    double s = a[i][n];
    for (int j = i + 1; j < n; ++j) {
      s -= a[i][j] * x[j + 1];
    }
    x[i + 1] = s / a[i][i];
  }
  return x;
}

// A package matrix that destroys itself.
struct MatrixDeleter {
  void operator()(SMPmatrix* m) const { spDestroy(m); }
};
using MatrixPtr = std::unique_ptr<SMPmatrix, MatrixDeleter>;

// A matrix built through the layer, with the cell address of every entry.
struct Built {
  SMPmatrix* matrix = nullptr;
  std::vector<double*> cells;

  Built() = default;
  Built(const Built&) = delete;
  Built& operator=(const Built&) = delete;
  ~Built() {
    if (matrix != nullptr) {
      SMPdestroy(matrix);
    }
  }
};

inline void MakeCells(const System& system, Built& built) {
  built.cells.clear();
  for (const Entry& e : system.entries) {
    built.cells.push_back(SMPmakeElt(built.matrix, e.row, e.column));
  }
}

inline void Load(const System& system, Built& built) {
  SMPclear(built.matrix);
  for (std::size_t i = 0; i < system.entries.size(); ++i) {
    *built.cells[i] += system.entries[i].value;
  }
}

// The analyzer's first iteration on a new matrix: cells, load, preorder,
// reorder. Returns the reorder's result.
inline int BuildAndOrder(const System& system, Built& built) {
  SMPnewMatrix(&built.matrix);
  MakeCells(system, built);
  Load(system, built);
  SMPpreOrder(built.matrix);
  return SMPreorder(built.matrix, 1e-13, 1e-3, 0.0);
}

inline std::vector<double> SolveCopy(const System& system, Built& built) {
  std::vector<double> x = system.rhs;
  SMPsolve(built.matrix, x.data(), nullptr);
  return x;
}

inline void ExpectSameSolution(const std::vector<double>& expected, const std::vector<double>& actual,
                               double tolerance = 1e-9) {
  ASSERT_EQ(expected.size(), actual.size());
  for (std::size_t i = 1; i < expected.size(); ++i) {
    EXPECT_NEAR(expected[i], actual[i], tolerance * std::max(1.0, std::fabs(expected[i]))) << "unknown " << i;
  }
}

// Resistor grid of rows x columns nodes, unit conductances, one corner tied
// to ground and a current driven in at the far corner.
inline System Grid(int rows, int columns, double conductance = 1.0) {
  System system;
  for (int i = 0; i < rows * columns; ++i) {
    system.AddUnknown();
  }
  auto node = [columns](int r, int c) { return r * columns + c + 1; };
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      if (c + 1 < columns) {
        system.Conductance(node(r, c), node(r, c + 1), conductance);
      }
      if (r + 1 < rows) {
        system.Conductance(node(r, c), node(r + 1, c), conductance);
      }
    }
  }
  system.Conductance(node(0, 0), 0, conductance);
  system.Current(node(rows - 1, columns - 1), 0, 1.0);
  return system;
}

// A random system that is far from singular but whose diagonal is mostly
// empty: a dominant entry per row placed by a random permutation, plus
// scattered entries, stamped in random order.
inline System RandomSystem(int size, double density, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::vector<int> permutation(size);
  for (int i = 0; i < size; ++i) {
    permutation[i] = i + 1;
  }
  std::shuffle(permutation.begin(), permutation.end(), random);
  System system;
  for (int i = 0; i < size; ++i) {
    system.AddUnknown();
  }
  for (int i = 1; i <= size; ++i) {
    const double dominant = unit(random);
    system.Stamp(i, permutation[i - 1], (dominant < 0 ? -2.0 : 2.0) + dominant);
  }
  std::bernoulli_distribution present(density);
  for (int i = 1; i <= size; ++i) {
    for (int j = 1; j <= size; ++j) {
      if (present(random)) {
        system.Stamp(i, j, 0.5 * unit(random) / std::sqrt(1.0 + density * size));
      }
    }
    system.rhs[i] = unit(random) * 10.0;
  }
  std::shuffle(system.entries.begin(), system.entries.end(), random);
  return system;
}

}  // namespace sparse_test
