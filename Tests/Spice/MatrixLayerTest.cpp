// SPDX-License-Identifier: GPL-3.0-or-later
// The matrix layer as the analyzer drives it: circuit-shaped systems, the
// branch-row preordering, singular circuits and running out of memory.

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <new>
#include <random>
#include <vector>

#include "SparseFixtures.h"

namespace {

using namespace sparse_test;

TEST(MatrixLayer, GroundCellsSharedCellsClearAndInPlaceSolve) {
  Built built;
  ASSERT_EQ(SMPnewMatrix(&built.matrix), 0);
  double* ground = SMPmakeElt(built.matrix, 0, 5);
  EXPECT_EQ(SMPmakeElt(built.matrix, 5, 0), ground);
  double* a = SMPmakeElt(built.matrix, 1, 1);
  double* b = SMPmakeElt(built.matrix, 1, 1);
  double* d = SMPmakeElt(built.matrix, 2, 2);
  EXPECT_EQ(a, b);

  for (int pass = 0; pass < 2; ++pass) {
    SMPclear(built.matrix);
    EXPECT_EQ(*a, 0.0);
    EXPECT_EQ(*d, 0.0);
    EXPECT_EQ(*ground, 0.0);
    EXPECT_EQ(spError(built.matrix), 0);
    *a += 1.5;  // two models stamping one cell
    *b += 0.5;
    *d += 4.0;
    *ground += 1e6;  // discarded
    if (pass == 0) {
      EXPECT_EQ(SMPpreOrder(built.matrix), 0);
      ASSERT_EQ(SMPreorder(built.matrix, 1e-13, 1e-3, 0.0), 0);
    } else {
      ASSERT_EQ(SMPluFac(built.matrix, 1e-13, 0.0), 0);
    }
    double x[3] = {123.0, 4.0, 2.0};
    SMPsolve(built.matrix, x, nullptr);
    EXPECT_EQ(x[0], 123.0);
    EXPECT_DOUBLE_EQ(x[1], 2.0);
    EXPECT_DOUBLE_EQ(x[2], 0.5);
  }
}

TEST(MatrixLayer, DiagonalGminIsAddedToExistingDiagonalsOnly) {
  for (double gmin : {0.0, 1e-12}) {
    Built built;
    SMPnewMatrix(&built.matrix);
    double* d1 = SMPmakeElt(built.matrix, 1, 1);
    double* d2 = SMPmakeElt(built.matrix, 2, 2);
    double* off = SMPmakeElt(built.matrix, 3, 1);
    double* d3 = SMPmakeElt(built.matrix, 3, 3);
    SMPclear(built.matrix);
    *d1 = 1.0;
    *d2 = 2.0;
    *d3 = 1.0;
    *off = 0.0;
    AddGminToDiagonal(built.matrix, gmin);
    EXPECT_EQ(*d1, 1.0 + gmin);
    EXPECT_EQ(*d2, 2.0 + gmin);
    EXPECT_EQ(*off, 0.0);

    // Through the factorisation entries: the reciprocal pivots show it.
    SMPclear(built.matrix);
    *d1 = 1.0;
    *d2 = 2.0;
    *d3 = 1.0;
    ASSERT_EQ(SMPreorder(built.matrix, 1e-13, 1e-3, gmin), 0);
    EXPECT_EQ(*d1, 1.0 / (1.0 + gmin));
    EXPECT_EQ(*d2, 1.0 / (2.0 + gmin));
    SMPclear(built.matrix);
    *d1 = 1.0;
    *d2 = 2.0;
    *d3 = 1.0;
    ASSERT_EQ(SMPluFac(built.matrix, 1e-13, gmin), 0);
    EXPECT_EQ(*d2, 1.0 / (2.0 + gmin));
  }
}

// Circuits as the analyzer numbers them: nodes first, then branches.
System Ladder(int sections) {
  System system;
  int previous = 0;
  const int top = system.AddUnknown();
  system.VoltageSource(top, 0, 10.0);
  previous = top;
  for (int i = 0; i < sections; ++i) {
    const int node = system.AddUnknown();
    system.Conductance(previous, node, 1.0 / 100.0);
    system.Conductance(node, 0, 1.0 / 220.0);
    previous = node;
  }
  return system;
}

System SourcesAndBranches() {
  System s;
  const int n1 = s.AddUnknown();
  const int n2 = s.AddUnknown();
  const int n3 = s.AddUnknown();
  const int n4 = s.AddUnknown();
  s.VoltageSource(n1, 0, 9.0);
  s.Conductance(n1, n2, 1e-3);
  s.VoltageSource(n2, n3, 1.5);  // floating source between two nodes
  s.Conductance(n3, 0, 2e-3);
  s.VoltageSource(n3, n4, 0.0);  // a branch of zero volts, as an inductor at DC
  s.Conductance(n4, 0, 1e-2);
  s.Current(n2, 0, 1e-3);
  return s;
}

struct CircuitCase {
  const char* name;
  System system;
};

class MatrixLayerCircuits : public testing::TestWithParam<CircuitCase> {};

TEST_P(MatrixLayerCircuits, MatchDenseSolver) {
  const System& system = GetParam().system;
  Built built;
  ASSERT_EQ(BuildAndOrder(system, built), 0);
  const auto dense = DenseSolve(system);
  ASSERT_TRUE(dense.has_value());
  ExpectSameSolution(*dense, SolveCopy(system, built));
  // A later Newton iteration with the same values: kept order.
  Load(system, built);
  ASSERT_EQ(SMPluFac(built.matrix, 1e-13, 0.0), 0);
  ExpectSameSolution(*dense, SolveCopy(system, built));
}

INSTANTIATE_TEST_SUITE_P(Shapes, MatrixLayerCircuits,
                         testing::Values(CircuitCase{"Grid8x8", Grid(8, 8)}, CircuitCase{"Grid3x17", Grid(3, 17, 1e-3)},
                                         CircuitCase{"Ladder200", Ladder(200)},
                                         CircuitCase{"SourcesAndBranches", SourcesAndBranches()}),
                         [](const testing::TestParamInfo<CircuitCase>& info) { return info.param.name; });

TEST(MatrixLayer, PreorderPutsASourceBranchOnTheDiagonal) {
  // A source from node 1 to ground with a conductance at node 1; branch 2.
  System system;
  const int node = system.AddUnknown();
  system.Conductance(node, 0, 0.5);
  const int branch = system.VoltageSource(node, 0, 3.0);
  Built built;
  SMPnewMatrix(&built.matrix);
  MakeCells(system, built);
  Load(system, built);
  SMPmatrix* m = built.matrix;
  ASSERT_EQ(m->diagonal[m->extToIntColMap[branch]], nullptr);

  EXPECT_EQ(SMPpreOrder(m), 0);
  EXPECT_EQ(m->intToExtColMap[1], branch);
  EXPECT_EQ(m->intToExtColMap[2], node);
  EXPECT_EQ(m->intToExtRowMap[1], node) << "rows are not moved";
  ASSERT_NE(m->diagonal[1], nullptr);
  ASSERT_NE(m->diagonal[2], nullptr);
  EXPECT_EQ(m->diagonal[1]->value, 1.0);
  EXPECT_EQ(m->diagonal[2]->value, 1.0);

  ASSERT_EQ(SMPreorder(m, 1e-13, 1e-3, 0.0), 0);
  std::vector<double> x = SolveCopy(system, built);
  EXPECT_DOUBLE_EQ(x[node], 3.0);
  EXPECT_DOUBLE_EQ(x[branch], -1.5);

  // Once ordered, preordering again changes nothing.
  const int before[3] = {0, m->intToExtColMap[1], m->intToExtColMap[2]};
  Load(system, built);
  SMPpreOrder(m);
  EXPECT_EQ(m->intToExtColMap[1], before[1]);
  EXPECT_EQ(m->intToExtColMap[2], before[2]);
}

TEST(MatrixLayer, OnlyExactUnitEntriesAreTwins) {
  for (double unit : {0.999, 1.001}) {
    Built built;
    SMPnewMatrix(&built.matrix);
    *SMPmakeElt(built.matrix, 1, 1) = 0.5;
    *SMPmakeElt(built.matrix, 1, 2) = unit;
    *SMPmakeElt(built.matrix, 2, 1) = 1.0;
    SMPpreOrder(built.matrix);
    EXPECT_EQ(built.matrix->intToExtColMap[1], 1) << unit;
    EXPECT_EQ(built.matrix->diagonal[2], nullptr) << unit;
  }
  Built negative;
  SMPnewMatrix(&negative.matrix);
  *SMPmakeElt(negative.matrix, 1, 1) = 0.5;
  *SMPmakeElt(negative.matrix, 1, 2) = -1.0;
  *SMPmakeElt(negative.matrix, 2, 1) = -1.0;
  SMPpreOrder(negative.matrix);
  EXPECT_EQ(negative.matrix->intToExtColMap[1], 2);
}

struct SingularCase {
  const char* name;
  System system;
};

System FloatingPart() {
  // Two resistors joined to each other and to nothing else.
  System s;
  const int n1 = s.AddUnknown();
  const int n2 = s.AddUnknown();
  const int n3 = s.AddUnknown();
  s.Conductance(n1, 0, 1.0);
  s.Conductance(n2, n3, 1.0);
  s.Current(n1, 0, 1.0);
  return s;
}

System SourceLoop() {
  // Two ideal sources in parallel across one resistor.
  System s;
  const int n1 = s.AddUnknown();
  s.Conductance(n1, 0, 1.0);
  s.VoltageSource(n1, 0, 1.0);
  s.VoltageSource(n1, 0, 2.0);
  return s;
}

System NodeOnlyOnACurrentSource() {
  // The node's cells exist but hold nothing.
  System s;
  const int n1 = s.AddUnknown();
  const int n2 = s.AddUnknown();
  s.Conductance(n1, 0, 1.0);
  s.Stamp(n2, n2, 0.0);
  s.Current(n2, 0, 1e-3);
  return s;
}

System EmptyColumn() {
  // Unknown 2 has a row but not a single cell in its column.
  System s;
  s.AddUnknown();
  s.AddUnknown();
  s.Stamp(1, 1, 1.0);
  s.Stamp(2, 1, 1.0);
  s.rhs[1] = 1.0;
  return s;
}

class MatrixLayerSingular : public testing::TestWithParam<SingularCase> {};

TEST_P(MatrixLayerSingular, ReportsSingularAndNeverSolves) {
  const System& system = GetParam().system;
  ASSERT_FALSE(DenseSolve(system).has_value());
  Built built;
  EXPECT_EQ(BuildAndOrder(system, built), SparseErrorSingular);
  EXPECT_EQ(built.matrix->factored, 0);

  // Solving is refused quietly; the right-hand side stays.
  std::vector<double> x = system.rhs;
  SMPsolve(built.matrix, x.data(), nullptr);
  EXPECT_EQ(x, system.rhs);

  // Asking again without a reload changes nothing and reports the same.
  EXPECT_EQ(SMPreorder(built.matrix, 1e-13, 1e-3, 0.0), SparseErrorSingular);
  EXPECT_EQ(SMPluFac(built.matrix, 1e-13, 0.0), SparseErrorSingular);

  // Reloaded, it is still singular, by either road.
  for (int round = 0; round < 2; ++round) {
    Load(system, built);
    const int result =
        round == 0 ? SMPluFac(built.matrix, 1e-13, 0.0) : SMPreorder(built.matrix, 1e-13, 1e-3, 0.0);
    EXPECT_EQ(result, SparseErrorSingular);
    SMPsolve(built.matrix, x.data(), nullptr);
    EXPECT_EQ(x, system.rhs);
  }
}

INSTANTIATE_TEST_SUITE_P(Circuits, MatrixLayerSingular,
                         testing::Values(SingularCase{"FloatingPart", FloatingPart()},
                                         SingularCase{"SourceLoop", SourceLoop()},
                                         SingularCase{"NodeOnlyOnACurrentSource", NodeOnlyOnACurrentSource()},
                                         SingularCase{"EmptyColumn", EmptyColumn()},
                                         SingularCase{"ZeroOneByOne", [] {
                                           System s;
                                           s.AddUnknown();
                                           s.Stamp(1, 1, 0.0);
                                           return s;
                                         }()},
                                         SingularCase{"RankOne", [] {
                                           System s;
                                           s.AddUnknown();
                                           s.AddUnknown();
                                           s.Conductance(1, 2, 1.0);
                                           return s;
                                         }()}),
                         [](const testing::TestParamInfo<SingularCase>& info) { return info.param.name; });

TEST(MatrixLayer, KeptPivotTurningZeroGives102ThenReorderRecovers) {
  System good;
  good.AddUnknown();
  good.AddUnknown();
  good.Stamp(1, 1, 2.0);
  good.Stamp(1, 2, 1.0);
  good.Stamp(2, 1, 1.0);
  good.Stamp(2, 2, 2.0);
  good.rhs = {0.0, 3.0, 3.0};
  Built built;
  ASSERT_EQ(BuildAndOrder(good, built), 0);

  // The second pivot becomes 0.5 - 1 * 1 / 2 = 0 in the kept order.
  System bad = good;
  bad.entries[3].value = 0.5;
  Load(bad, built);
  EXPECT_EQ(SMPluFac(built.matrix, 1e-13, 0.0), SparseErrorSingular);
  EXPECT_EQ(built.matrix->factored, 0);
  std::vector<double> x = bad.rhs;
  SMPsolve(built.matrix, x.data(), nullptr);
  EXPECT_EQ(x, bad.rhs);

  // The analyzer's road: reload, reorder. The matrix is singular, honestly.
  Load(bad, built);
  EXPECT_EQ(SMPreorder(built.matrix, 1e-13, 1e-3, 0.0), SparseErrorSingular);

  // Good values again: a fresh ordering and the right answer.
  Load(good, built);
  ASSERT_EQ(SMPreorder(built.matrix, 1e-13, 1e-3, 0.0), 0);
  ExpectSameSolution({0.0, 1.0, 1.0}, SolveCopy(good, built));
  Load(good, built);
  ASSERT_EQ(SMPluFac(built.matrix, 1e-13, 0.0), 0);
  ExpectSameSolution({0.0, 1.0, 1.0}, SolveCopy(good, built));
}

// Every allocation of building, ordering and solving in turn fails once.
// Each failure comes out as std::bad_alloc, leaks nothing (the sanitizer
// build checks) and leaves a matrix that can still be finished and solved.
TEST(MatrixLayer, OutOfMemoryThrowsAndLeavesAUsableMatrix) {
  const System system = Grid(9, 9);
  const std::vector<double> expected = *DenseSolve(system);
  bool completedWithoutFailure = false;
  for (long failAt = 0; !completedWithoutFailure && failAt < 1000; ++failAt) {
    Built built;
    bool failed = false;
    sparseAllocationsBeforeFailure = failAt;
    try {
      BuildAndOrder(system, built);
    } catch (const std::bad_alloc&) {
      failed = true;
    }
    sparseAllocationsBeforeFailure = -1;
    if (!failed) {
      completedWithoutFailure = true;
      ExpectSameSolution(expected, SolveCopy(system, built));
      continue;
    }
    if (built.matrix == nullptr) {
      // Creation itself failed; nothing to finish.
      continue;
    }
    // Finish the same work; cells already made are found again.
    MakeCells(system, built);
    Load(system, built);
    SMPpreOrder(built.matrix);
    ASSERT_EQ(SMPreorder(built.matrix, 1e-13, 1e-3, 0.0), 0) << "failure at allocation " << failAt;
    ExpectSameSolution(expected, SolveCopy(system, built));
  }
  EXPECT_TRUE(completedWithoutFailure);
}

}  // namespace

namespace {

// Whatever a circuit puts into its cells (zeros, huge and tiny values, not
// numbers at all) and whatever its shape, the analyzer's road through the
// layer ends in 0 or 102 and never in a crash; a solve only follows a 0.
TEST(MatrixLayer, AnyValuesAndShapesFollowTheAnalyzersRoadSafely) {
  const double values[] = {0.0, 1.0, -1.0, 1e-20, 1e20, 3.5, -0.25, std::nan(""), HUGE_VAL};
  std::mt19937 random(2024);
  for (int round = 0; round < 400; ++round) {
    const int size = 1 + static_cast<int>(random() % 12);
    System system;
    for (int i = 0; i < size; ++i) {
      system.AddUnknown();
    }
    const int cells = static_cast<int>(random() % (3 * size + 1));
    for (int k = 0; k < cells; ++k) {
      system.Stamp(static_cast<int>(random() % (size + 1)), static_cast<int>(random() % (size + 1)), 0.0);
    }
    if (system.entries.empty()) {
      continue;
    }
    Built built;
    SMPnewMatrix(&built.matrix);
    MakeCells(system, built);
    for (int iteration = 0; iteration < 4; ++iteration) {
      for (Entry& e : system.entries) {
        e.value = values[random() % std::size(values)];
      }
      Load(system, built);
      if (iteration == 0) {
        SMPpreOrder(built.matrix);
      }
      int result = iteration % 2 == 0 ? SMPreorder(built.matrix, 1e-13, 1e-3, 0.0)
                                      : SMPluFac(built.matrix, 1e-13, 0.0);
      if (result != 0 && iteration % 2 == 1) {
        Load(system, built);
        result = SMPreorder(built.matrix, 1e-13, 1e-3, 0.0);
      }
      ASSERT_TRUE(result == 0 || result == SparseErrorSingular) << result;
      std::vector<double> x = system.rhs;
      SMPsolve(built.matrix, x.data(), nullptr);
      EXPECT_EQ(built.matrix->factored, result == 0 ? 1 : 0);
    }
  }
}

}  // namespace
