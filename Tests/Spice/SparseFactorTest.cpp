// SPDX-License-Identifier: GPL-3.0-or-later
// Pivot choice, factorisation, refactorisation in the kept order, solving.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "SparseFixtures.h"

namespace {

using namespace sparse_test;

// A matrix holding exactly the given cells.
MatrixPtr FromEntries(const std::vector<Entry>& entries) {
  int error = 0;
  MatrixPtr matrix(spCreate(0, &error));
  for (const Entry& e : entries) {
    *spGetElement(matrix.get(), e.row, e.column) += e.value;
  }
  return matrix;
}

System AsSystem(const std::vector<Entry>& entries, std::vector<double> rhs) {
  System system;
  system.size = static_cast<int>(rhs.size());
  system.entries = entries;
  system.rhs.insert(system.rhs.end(), rhs.begin(), rhs.end());
  return system;
}

TEST(SparseFactor, OneByOne) {
  MatrixPtr zero = FromEntries({{1, 1, 0.0}});
  EXPECT_EQ(spOrderAndFactor(zero.get(), 1e-3, 1e-13), SparseErrorSingular);
  EXPECT_EQ(zero->factored, 0);
  EXPECT_EQ(zero->needsOrdering, 1);

  MatrixPtr four = FromEntries({{1, 1, 4.0}});
  ASSERT_EQ(spOrderAndFactor(four.get(), 1e-3, 1e-13), 0);
  EXPECT_EQ(four->diagonal[1]->value, 0.25);
  double rhs[2] = {-3.0, 2.0};
  double x[2] = {-7.0, 0.0};
  spSolve(four.get(), rhs, x);
  EXPECT_EQ(x[1], 0.5);
  EXPECT_EQ(x[0], -7.0) << "entry 0 is ground and never written";
}

TEST(SparseFactor, OffDiagonalSingletonsNeedOneRowExchangeAndTheOrderIsKept) {
  MatrixPtr matrix = FromEntries({{1, 2, 1.0}, {2, 1, 1.0}});
  ASSERT_EQ(matrix->diagonal[1], nullptr);
  ASSERT_EQ(spOrderAndFactor(matrix.get(), 1e-3, 1e-13), 0);
  EXPECT_EQ(matrix->intToExtRowMap[1], 2);
  EXPECT_EQ(matrix->intToExtRowMap[2], 1);
  EXPECT_EQ(matrix->intToExtColMap[1], 1) << "columns stay";
  EXPECT_EQ(matrix->intToExtColMap[2], 2);

  spClear(matrix.get());
  *spGetElement(matrix.get(), 1, 2) = 3.0;
  *spGetElement(matrix.get(), 2, 1) = 5.0;
  ASSERT_EQ(spFactor(matrix.get()), 0);
  EXPECT_EQ(matrix->intToExtRowMap[1], 2);
  double x[3] = {0.0, 6.0, 10.0};
  spSolve(matrix.get(), x, x);
  EXPECT_DOUBLE_EQ(x[1], 2.0);
  EXPECT_DOUBLE_EQ(x[2], 2.0);
}

struct PivotCase {
  const char* name;
  std::vector<Entry> entries;
  double relative;
  double absolute;
  int firstPivotRow;  // external row that ends up at step 1
  int firstPivotColumn;
};

class SparsePivotChoice : public testing::TestWithParam<PivotCase> {};

TEST_P(SparsePivotChoice, FirstStepAndSolution) {
  const PivotCase& c = GetParam();
  MatrixPtr matrix = FromEntries(c.entries);
  ASSERT_EQ(spOrderAndFactor(matrix.get(), c.relative, c.absolute), 0);
  EXPECT_EQ(matrix->intToExtRowMap[1], c.firstPivotRow);
  EXPECT_EQ(matrix->intToExtColMap[1], c.firstPivotColumn);
  EXPECT_EQ(matrix->relativeThreshold, c.relative);
  EXPECT_EQ(matrix->absoluteThreshold, c.absolute);

  const System system = AsSystem(c.entries, {1.0, -2.0});
  std::vector<double> x = system.rhs;
  spSolve(matrix.get(), x.data(), x.data());
  ExpectSameSolution(*DenseSolve(system), x);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SparsePivotChoice,
    testing::Values(
        // 1e-4 is not larger than a thousandth of the 1 below it.
        PivotCase{"RelativeFails", {{1, 1, 1e-4}, {1, 2, 1.0}, {2, 1, 1.0}, {2, 2, 1.0}}, 1e-3, 0.0, 2, 2},
        PivotCase{"RelativePasses", {{1, 1, 2e-3}, {1, 2, 1.0}, {2, 1, 1.0}, {2, 2, 1.0}}, 1e-3, 0.0, 1, 1},
        // A strictly larger magnitude than the absolute threshold is needed.
        PivotCase{"AbsoluteFails", {{1, 1, 1e-13}, {1, 2, 1e-12}, {2, 1, 1e-12}, {2, 2, 1.0}}, 1e-3, 1e-13, 2, 2},
        PivotCase{"AbsolutePasses", {{1, 1, 2e-13}, {1, 2, 1e-12}, {2, 1, 1e-12}, {2, 2, 1.0}}, 1e-3, 1e-13, 1, 1},
        // Equal products: the current step's diagonal wins although the
        // other is larger.
        PivotCase{"TieKeepsCurrentStep", {{1, 1, 0.5}, {1, 2, 1.0}, {2, 1, 1.0}, {2, 2, 3.0}}, 1e-3, 0.0, 1, 1},
        // Nothing passes: the largest element is taken, without an error.
        PivotCase{"LargestWhenNonePasses", {{1, 1, 0.1}, {1, 2, 0.2}, {2, 1, 0.3}, {2, 2, 0.4}}, 1e-3, 1.0, 2, 2},
        PivotCase{"LargestOffDiagonal", {{1, 1, 0.1}, {1, 2, 0.2}, {2, 1, 0.5}, {2, 2, 0.4}}, 1e-3, 1.0, 2, 1}),
    [](const testing::TestParamInfo<PivotCase>& info) { return info.param.name; });

TEST(SparseFactor, OutOfRangeThresholdsKeepTheStoredOnes) {
  MatrixPtr matrix = FromEntries({{1, 1, 2.0}});
  ASSERT_EQ(spOrderAndFactor(matrix.get(), 1.5, -1.0), 0);
  EXPECT_EQ(matrix->relativeThreshold, 1e-3);
  EXPECT_EQ(matrix->absoluteThreshold, 0.0);
  spClear(matrix.get());
  *spGetElement(matrix.get(), 1, 1) = 2.0;
  ASSERT_EQ(spOrderAndFactor(matrix.get(), 0.5, 1e-9), 0);
  EXPECT_EQ(matrix->relativeThreshold, 0.5);
  EXPECT_EQ(matrix->absoluteThreshold, 1e-9);
}

// A chain 2 - 1 - 3 - 4 of four unknowns. With the first values the ends 2
// and 4 are too small to pass the relative threshold, so the ordering
// starts at 1 and goes down the diagonal (filling in 2-3). With the second
// values 1 still passes at step 1, but eliminating it leaves exactly 0 in
// the pivot of 2 (0.25 - 1 x 1 / 4); and a fresh look at the now filled
// structure would start at 4, the only diagonal with one partner each way.
const std::vector<Entry> kChainFirst = {{1, 1, 4}, {1, 2, 1}, {1, 3, 1}, {2, 1, 1}, {2, 2, 1e-6},
                                        {3, 1, 1}, {3, 3, 4}, {3, 4, 1}, {4, 3, 1}, {4, 4, 1e-6}};
const std::vector<Entry> kChainSecond = {{1, 1, 4}, {1, 2, 1}, {1, 3, 1}, {2, 1, 1}, {2, 2, 0.25},
                                         {3, 1, 1}, {3, 3, 4}, {3, 4, 1}, {4, 3, 1}, {4, 4, 4}};

void Reload(SMPmatrix* matrix, const std::vector<Entry>& entries) {
  spClear(matrix);
  for (const Entry& e : entries) {
    *spGetElement(matrix, e.row, e.column) += e.value;
  }
}

TEST(SparseFactor, FailingKeptPivotReordersOnlyTheRest) {
  MatrixPtr matrix = FromEntries(kChainFirst);
  ASSERT_EQ(spOrderAndFactor(matrix.get(), 1e-3, 1e-13), 0);
  for (int step = 1; step <= 4; ++step) {
    ASSERT_EQ(matrix->intToExtRowMap[step], step);
    ASSERT_EQ(matrix->intToExtColMap[step], step);
  }

  Reload(matrix.get(), kChainSecond);
  ASSERT_EQ(matrix->needsOrdering, 0);
  ASSERT_EQ(spOrderAndFactor(matrix.get(), 1e-3, 1e-13), 0);
  // Step 1 is kept; the steps from the failed one on are chosen afresh.
  EXPECT_EQ(matrix->intToExtRowMap[1], 1);
  EXPECT_EQ(matrix->intToExtColMap[1], 1);
  EXPECT_NE(matrix->intToExtRowMap[2], 2);

  const System system = AsSystem(kChainSecond, {1.0, 2.0, 3.0, 4.0});
  std::vector<double> x = system.rhs;
  spSolve(matrix.get(), x.data(), x.data());
  ExpectSameSolution(*DenseSolve(system), x);

  // The new order serves a refactorisation with the same values.
  Reload(matrix.get(), kChainSecond);
  ASSERT_EQ(spFactor(matrix.get()), 0);
  std::vector<double> again = system.rhs;
  spSolve(matrix.get(), again.data(), again.data());
  ExpectSameSolution(x, again, 1e-14);

  // The same matrix reordered from the start would not begin at 1, so the
  // order above is the kept one and not a full reordering.
  MatrixPtr full = FromEntries(kChainFirst);
  ASSERT_EQ(spOrderAndFactor(full.get(), 1e-3, 1e-13), 0);
  Reload(full.get(), kChainSecond);
  full->needsOrdering = 1;
  ASSERT_EQ(spOrderAndFactor(full.get(), 1e-3, 1e-13), 0);
  EXPECT_EQ(full->intToExtRowMap[1], 4);
  EXPECT_EQ(full->intToExtColMap[1], 4);
}

TEST(SparseFactor, ReloadAfterAFailedRefactorisationKeepsTheGoodSteps) {
  // Through the layer, as the analyzer does it: a refactorisation in the
  // kept order meets the zero pivot, the matrix is loaded again and
  // reordered, and the reordering keeps step 1.
  Built built;
  System first = AsSystem(kChainFirst, {1.0, 2.0, 3.0, 4.0});
  System second = AsSystem(kChainSecond, {1.0, 2.0, 3.0, 4.0});
  ASSERT_EQ(BuildAndOrder(first, built), 0);
  Load(second, built);
  EXPECT_EQ(SMPluFac(built.matrix, 1e-13, 0.0), SparseErrorSingular);
  Load(second, built);
  ASSERT_EQ(SMPreorder(built.matrix, 1e-13, 1e-3, 0.0), 0);
  EXPECT_EQ(built.matrix->intToExtRowMap[1], 1);
  EXPECT_EQ(built.matrix->intToExtColMap[1], 1);
  ExpectSameSolution(*DenseSolve(second), SolveCopy(second, built));
}

struct RandomCase {
  int size;
  double density;
  unsigned seed;
};

class SparseRandomSystems : public testing::TestWithParam<RandomCase> {};

TEST_P(SparseRandomSystems, MatchDenseSolverAndRefactorLikeFreshOrder) {
  const RandomCase& c = GetParam();
  const System system = RandomSystem(c.size, c.density, c.seed);
  const auto dense = DenseSolve(system);
  ASSERT_TRUE(dense.has_value());

  // Threshold pivoting accepts pivots down to a thousandth of their column
  // to keep fill-in low; on random values that costs digits (factor entries
  // grow up to about 1e8 here), so these compare more loosely than circuits.
  const double tolerance = 1e-6;
  Built built;
  ASSERT_EQ(BuildAndOrder(system, built), 0);
  const std::vector<double> x = SolveCopy(system, built);
  ExpectSameSolution(*dense, x, tolerance);

  // Into a separate array, the same numbers; the right-hand side untouched.
  std::vector<double> separate(system.rhs.size(), -1.0);
  spSolve(built.matrix, system.rhs.data(), separate.data());
  EXPECT_EQ(separate[0], -1.0);
  for (std::size_t i = 1; i < x.size(); ++i) {
    EXPECT_EQ(separate[i], x[i]);
  }

  // New values on the same structure: the kept order must give what a fresh
  // ordering of a new matrix gives.
  System changed = system;
  std::mt19937 random(c.seed + 1000);
  std::uniform_real_distribution<double> scale(0.5, 1.5);
  for (Entry& e : changed.entries) {
    e.value *= scale(random);
  }
  Load(changed, built);
  ASSERT_EQ(SMPluFac(built.matrix, 1e-13, 0.0), 0);
  const std::vector<double> refactored = SolveCopy(changed, built);
  Built fresh;
  ASSERT_EQ(BuildAndOrder(changed, fresh), 0);
  ExpectSameSolution(SolveCopy(changed, fresh), refactored, tolerance);
  ExpectSameSolution(*DenseSolve(changed), refactored, tolerance);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SparseRandomSystems,
                         testing::Values(RandomCase{1, 0.0, 1}, RandomCase{2, 0.5, 2}, RandomCase{5, 0.3, 3},
                                         RandomCase{20, 0.1, 4}, RandomCase{20, 0.5, 5}, RandomCase{60, 0.05, 6},
                                         RandomCase{150, 0.02, 7}, RandomCase{150, 0.2, 8},
                                         RandomCase{400, 0.005, 9}));

TEST(SparseFactor, GridRefactorsInKeptOrderWithBothAddressingModes) {
  System grid = Grid(12, 12);
  Built built;
  ASSERT_EQ(BuildAndOrder(grid, built), 0);
  ExpectSameSolution(*DenseSolve(grid), SolveCopy(grid, built));

  // The first kept-order factorisation chooses the addressing per column;
  // a grid's columns call for both kinds.
  Load(grid, built);
  ASSERT_EQ(SMPluFac(built.matrix, 1e-13, 0.0), 0);
  int direct = 0;
  for (int k = 1; k <= built.matrix->size; ++k) {
    direct += built.matrix->directFlags[k];
  }
  EXPECT_GT(direct, 0);
  EXPECT_LT(direct, built.matrix->size);

  std::mt19937 random(42);
  std::uniform_real_distribution<double> scale(0.1, 10.0);
  for (int round = 0; round < 3; ++round) {
    System changed = grid;
    for (std::size_t i = 0; i < changed.entries.size(); i += 4) {
      const double s = scale(random);
      for (std::size_t j = i; j < i + 4 && j < changed.entries.size(); ++j) {
        changed.entries[j].value *= s;  // each conductance's four stamps alike
      }
    }
    Load(changed, built);
    ASSERT_EQ(SMPluFac(built.matrix, 1e-13, 0.0), 0);
    ExpectSameSolution(*DenseSolve(changed), SolveCopy(changed, built), 1e-9);
  }
}

}  // namespace
