// SPDX-License-Identifier: GPL-3.0-or-later
// The simulator's inner loop on resistor grids of n x n nodes: building,
// ordering, factoring and solving the sparse matrix, and refactoring in the
// kept order, each beside a plain dense LU of the very same matrix.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "Ruvuzivi/Spice/SMPmatrix.h"

namespace {

struct Stamp {
  int row;
  int column;
  double value;
};

struct GridSystem {
  int unknowns = 0;
  std::vector<Stamp> stamps;
  std::vector<double> rhs;  // entry 0 is ground
};

// Unit resistors between neighbours, one corner to ground, a current into
// the far corner: the shape of a child's board full of wires.
GridSystem MakeGrid(int n) {
  GridSystem grid;
  grid.unknowns = n * n;
  grid.rhs.assign(grid.unknowns + 1, 0.0);
  auto node = [n](int r, int c) { return r * n + c + 1; };
  auto conductance = [&grid](int a, int b, double g) {
    grid.stamps.push_back({a, a, g});
    if (b != 0) {
      grid.stamps.push_back({b, b, g});
      grid.stamps.push_back({a, b, -g});
      grid.stamps.push_back({b, a, -g});
    }
  };
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) {
      if (c + 1 < n) {
        conductance(node(r, c), node(r, c + 1), 1.0);
      }
      if (r + 1 < n) {
        conductance(node(r, c), node(r + 1, c), 1.0);
      }
    }
  }
  conductance(node(0, 0), 0, 1.0);
  grid.rhs[node(n - 1, n - 1)] = 1.0;
  return grid;
}

struct SparseGrid {
  SMPmatrix* matrix = nullptr;
  std::vector<double*> cells;

  explicit SparseGrid(const GridSystem& grid) {
    SMPnewMatrix(&matrix);
    cells.reserve(grid.stamps.size());
    for (const Stamp& s : grid.stamps) {
      cells.push_back(SMPmakeElt(matrix, s.row, s.column));
    }
  }
  ~SparseGrid() { SMPdestroy(matrix); }
  SparseGrid(const SparseGrid&) = delete;
  SparseGrid& operator=(const SparseGrid&) = delete;

  void Load(const GridSystem& grid) {
    SMPclear(matrix);
    for (std::size_t i = 0; i < cells.size(); ++i) {
      *cells[i] += grid.stamps[i].value;
    }
  }
};

// Building, preordering, ordering with factoring, solving: a rebuild of the
// circuit followed by its first Newton iteration.
std::vector<double> SparseBuildFactorSolve(const GridSystem& grid) {
  SparseGrid sparse(grid);
  sparse.Load(grid);
  SMPpreOrder(sparse.matrix);
  if (SMPreorder(sparse.matrix, 1e-13, 1e-3, 0.0) != 0) {
    std::fprintf(stderr, "grid matrix reported singular\n");
    std::abort();
  }
  std::vector<double> x = grid.rhs;
  SMPsolve(sparse.matrix, x.data(), nullptr);
  return x;
}

// Plain dense LU with partial pivoting, row-major.
class DenseLU {
 public:
  explicit DenseLU(const GridSystem& grid) : n_(grid.unknowns), a_(static_cast<std::size_t>(n_) * n_) {}

  std::vector<double> AssembleFactorSolve(const GridSystem& grid) {
    std::fill(a_.begin(), a_.end(), 0.0);
    for (const Stamp& s : grid.stamps) {
      a_[static_cast<std::size_t>(s.row - 1) * n_ + (s.column - 1)] += s.value;
    }
    std::vector<int> pivots(n_);
    for (int k = 0; k < n_; ++k) {
      int best = k;
      for (int i = k + 1; i < n_; ++i) {
        if (std::fabs(At(i, k)) > std::fabs(At(best, k))) {
          best = i;
        }
      }
      pivots[k] = best;
      if (best != k) {
        for (int j = 0; j < n_; ++j) {
          std::swap(At(k, j), At(best, j));
        }
      }
      const double inverse = 1.0 / At(k, k);
      double* rowK = &At(k, 0);
      for (int i = k + 1; i < n_; ++i) {
        double* rowI = &At(i, 0);
        const double factor = rowI[k] * inverse;
        rowI[k] = factor;
        // No skipping of zero rows: a dense solver knows nothing of the
        // structure, which is the point of the comparison.
        for (int j = k + 1; j < n_; ++j) {
          rowI[j] -= factor * rowK[j];
        }
      }
    }
    std::vector<double> x(grid.rhs.begin() + 1, grid.rhs.end());
    for (int k = 0; k < n_; ++k) {
      std::swap(x[k], x[pivots[k]]);
      for (int i = k + 1; i < n_; ++i) {
        x[i] -= At(i, k) * x[k];
      }
    }
    for (int i = n_ - 1; i >= 0; --i) {
      double sum = x[i];
      for (int j = i + 1; j < n_; ++j) {
        sum -= At(i, j) * x[j];
      }
      x[i] = sum / At(i, i);
    }
    x.insert(x.begin(), 0.0);
    return x;
  }

 private:
  double& At(int i, int j) { return a_[static_cast<std::size_t>(i) * n_ + j]; }
  int n_;
  std::vector<double> a_;
};

void BM_SparseBuildFactorSolve(benchmark::State& state) {
  const GridSystem grid = MakeGrid(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(SparseBuildFactorSolve(grid));
  }
  state.counters["unknowns"] = grid.unknowns;
}

void BM_SparseRefactorSolve(benchmark::State& state) {
  const GridSystem grid = MakeGrid(static_cast<int>(state.range(0)));
  SparseGrid sparse(grid);
  sparse.Load(grid);
  SMPpreOrder(sparse.matrix);
  SMPreorder(sparse.matrix, 1e-13, 1e-3, 0.0);
  std::vector<double> x(grid.rhs.size());
  for (auto _ : state) {
    sparse.Load(grid);
    if (SMPluFac(sparse.matrix, 1e-13, 0.0) != 0) {
      state.SkipWithError("refactorisation failed");
      break;
    }
    x = grid.rhs;
    SMPsolve(sparse.matrix, x.data(), nullptr);
    benchmark::DoNotOptimize(x.data());
  }
  state.counters["unknowns"] = grid.unknowns;
}

void BM_DenseFactorSolve(benchmark::State& state) {
  const GridSystem grid = MakeGrid(static_cast<int>(state.range(0)));
  DenseLU dense(grid);
  // Both roads must give the same answer before their times mean anything.
  const std::vector<double> sparse = SparseBuildFactorSolve(grid);
  const std::vector<double> check = dense.AssembleFactorSolve(grid);
  for (std::size_t i = 1; i < check.size(); ++i) {
    if (std::fabs(check[i] - sparse[i]) > 1e-9 * std::max(1.0, std::fabs(check[i]))) {
      state.SkipWithError("dense and sparse solutions differ");
      return;
    }
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(dense.AssembleFactorSolve(grid));
  }
  state.counters["unknowns"] = grid.unknowns;
}

BENCHMARK(BM_SparseBuildFactorSolve)->Arg(10)->Arg(30)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SparseRefactorSolve)->Arg(10)->Arg(30)->Arg(100)->Unit(benchmark::kMicrosecond);
// The dense comparison stops at 50 x 50 (2500 unknowns, 50 MB, seconds per
// factorisation): its cost grows with the cube of the unknowns, so the
// sparse rows' 100 x 100 would take 800 MB and many minutes per iteration.
// The rows it shares with the sparse ones show the gap well enough.
BENCHMARK(BM_DenseFactorSolve)->Arg(10)->Arg(30)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DenseFactorSolve)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace
