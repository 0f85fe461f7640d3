// SPDX-License-Identifier: GPL-3.0-or-later
// Building the matrix: cells, ground, translation, growth, clearing.

#include <gtest/gtest.h>

#include "SparseFixtures.h"

namespace {

using namespace sparse_test;

// Builds matrices through the sp calls and then reads the matrix's own fields to check maps,
// capacities and flags. Callers keep the pointers that spGetElement returns and write values
// through them. Once a matrix is factored, it has to be cleared and loaded again before the next
// factorisation. Create starts the error at -1, so its check proves that spCreate really stored 0.
MatrixPtr Create(int size) {
  int error = -1;
  MatrixPtr matrix(spCreate(size, &error));
  EXPECT_EQ(error, 0);
  return matrix;
}

TEST(SparseBuild, CreationErrorsAndCapacity) {
  int error = 0;
  EXPECT_EQ(spCreate(-1, &error), nullptr);
  EXPECT_EQ(error, SparseErrorBadMatrix);
  EXPECT_EQ(spError(nullptr), SparseErrorNoMemory);

  MatrixPtr small = Create(3);
  // Capacity has a floor of 6, while a request for 40 is taken as it stands. The element counts
  // below follow the capacity and not the requested size: 6 x 6 = 36 and 4 x 6 = 24.
  EXPECT_EQ(small->allocatedSize, 6);
  EXPECT_EQ(small->size, 3);
  EXPECT_EQ(small->needsOrdering, 1);
  EXPECT_EQ(small->relativeThreshold, 1e-3);
  EXPECT_EQ(small->absoluteThreshold, 0.0);
  // Room for six elements and four fill-ins per row.
  EXPECT_EQ(small->elementsRemaining, 36);
  EXPECT_EQ(small->fillinsRemaining, 24);
  EXPECT_EQ(Create(40)->allocatedSize, 40);
}

TEST(SparseBuild, GroundCellAndRepeatedRequests) {
  MatrixPtr matrix = Create(0);
  double* ground = spGetElement(matrix.get(), 0, 5);
  EXPECT_EQ(ground, &matrix->groundCell.value);
  EXPECT_EQ(spGetElement(matrix.get(), 3, 0), ground);
  EXPECT_EQ(spGetElement(matrix.get(), 0, 0), ground);
  EXPECT_EQ(matrix->currentSize, 0) << "ground requests translate nothing";

  double* cell = spGetElement(matrix.get(), 2, 1);
  // The count of unused elements shows whether a request allocated: a cell that is found again
  // must leave it unchanged.
  const int remaining = matrix->elementsRemaining;
  EXPECT_EQ(spGetElement(matrix.get(), 2, 1), cell);
  EXPECT_EQ(matrix->elementsRemaining, remaining) << "a second request creates nothing";
  double* diagonal = spGetElement(matrix.get(), 1, 1);
  EXPECT_EQ(spGetElement(matrix.get(), 1, 1), diagonal);

  *ground = 7.0;
  *cell = 3.0;
  *diagonal = 4.0;
  // Set by hand so that the check after spClear can see the error being reset.
  matrix->error = SparseErrorSingular;
  spClear(matrix.get());
  EXPECT_EQ(*ground, 0.0);
  EXPECT_EQ(*cell, 0.0);
  EXPECT_EQ(*diagonal, 0.0);
  EXPECT_EQ(spError(matrix.get()), 0);
  EXPECT_EQ(matrix->factored, 0);
}

TEST(SparseBuild, TranslationInOrderOfFirstAppearance) {
  MatrixPtr matrix = Create(0);
  spGetElement(matrix.get(), 5, 5);
  // The row is translated before the column, so 2 gets number 2 and 9 gets number 3. External 3
  // was not requested and stays at -1.
  spGetElement(matrix.get(), 2, 9);
  EXPECT_EQ(matrix->extToIntRowMap[5], 1);
  EXPECT_EQ(matrix->extToIntRowMap[2], 2);
  EXPECT_EQ(matrix->extToIntColMap[9], 3);
  EXPECT_EQ(matrix->extToIntRowMap[9], 3) << "one number for row and column alike";
  EXPECT_EQ(matrix->intToExtColMap[2], 2);
  EXPECT_EQ(matrix->intToExtRowMap[3], 9);
  EXPECT_EQ(matrix->extToIntRowMap[3], -1);
  EXPECT_EQ(matrix->size, 3);
  EXPECT_EQ(matrix->extSize, 9);
}

TEST(SparseBuild, MapsAndVectorsGrowGeometrically) {
  MatrixPtr matrix = Create(0);
  spGetElement(matrix.get(), 7, 7);
  // Asking for 7 leaves room to spare, but 20 outgrows the next step and gets exactly 20.
  EXPECT_EQ(matrix->allocatedExtSize, 9);
  spGetElement(matrix.get(), 20, 1);
  EXPECT_EQ(matrix->allocatedExtSize, 20);

  // Many new numbers push the internal vectors past their capacity several
  // times; every earlier cell keeps its address and its value.
  std::vector<double*> cells;
  for (int i = 1; i <= 100; ++i) {
    cells.push_back(spGetElement(matrix.get(), i, i));
    *cells.back() = i;
  }
  // Exactly 100, because 7, 20 and 1 from above lie within the loop's range and keep the numbers
  // they already had.
  EXPECT_EQ(matrix->size, 100);
  EXPECT_GE(matrix->allocatedSize, 100);
  for (int i = 1; i <= 100; ++i) {
    EXPECT_EQ(spGetElement(matrix.get(), i, i), cells[i - 1]);
    EXPECT_EQ(*cells[i - 1], i);
  }
}

TEST(SparseBuild, CellAfterFactorisationJoinsRowAndForcesReordering) {
  MatrixPtr matrix = Create(0);
  *spGetElement(matrix.get(), 1, 1) = 2.0;
  *spGetElement(matrix.get(), 2, 2) = 4.0;
  ASSERT_EQ(spOrderAndFactor(matrix.get(), 1e-3, 1e-13), 0);
  EXPECT_EQ(matrix->needsOrdering, 0);
  EXPECT_EQ(matrix->rowsLinked, 1);

  double* late = spGetElement(matrix.get(), 1, 2);
  EXPECT_EQ(matrix->needsOrdering, 1);
  // Linked into its row after the diagonal.
  const int row = matrix->extToIntRowMap[1];
  // Stops the test here if there is no diagonal, since the next line dereferences it.
  ASSERT_NE(matrix->diagonal[row], nullptr);
  EXPECT_EQ(&matrix->diagonal[row]->nextInRow->value, late);

  // The factorisation overwrote the cells with factors, so the values have to be loaded again.
  spClear(matrix.get());
  *spGetElement(matrix.get(), 1, 1) = 2.0;
  *spGetElement(matrix.get(), 2, 2) = 4.0;
  *late = 1.0;
  // No new spOrderAndFactor call comes first, so spFactor itself must deal with the pending
  // reordering.
  ASSERT_EQ(spFactor(matrix.get()), 0);
  double x[3] = {0.0, 5.0, 8.0};
  spSolve(matrix.get(), x, x);
  EXPECT_DOUBLE_EQ(x[2], 2.0);
  EXPECT_DOUBLE_EQ(x[1], 1.5);  // (5 - 1 * 2) / 2
}

TEST(SparseBuild, NewUnknownsAfterOrderingAreFactoredAndSolved) {
  // Unknowns added after the first ordering, within the capacity and beyond
  // it: the ordering's own vectors must cover them either way.
  MatrixPtr matrix = Create(0);
  *spGetElement(matrix.get(), 1, 1) = 2.0;
  *spGetElement(matrix.get(), 2, 2) = 2.0;
  ASSERT_EQ(spOrderAndFactor(matrix.get(), 1e-3, 1e-13), 0);
  for (int last : {4, 30}) {
    // Also resets the factored flag left by the previous factorisation; spFactor panics on a
    // matrix that is still factored.
    spClear(matrix.get());
    for (int i = 1; i <= last; ++i) {
      *spGetElement(matrix.get(), i, i) = 2.0;
      if (i > 1) {
        *spGetElement(matrix.get(), i, i - 1) = 1.0;
      }
    }
    ASSERT_EQ(spFactor(matrix.get()), 0);
    std::vector<double> x(last + 1, 0.0);
    // Row 1 has no cell to the left of its diagonal, so its right-hand side is 2 * 1 = 2.
    x[1] = 2.0;
    for (int i = 2; i <= last; ++i) {
      x[i] = 3.0;  // 1 * x[i - 1] + 2 * x[i] with every x = 1
    }
    spSolve(matrix.get(), x.data(), x.data());
    for (int i = 1; i <= last; ++i) {
      EXPECT_DOUBLE_EQ(x[i], 1.0) << i;
    }
  }
}

TEST(SparseBuildDeathTest, ChecksGuardProgrammingErrors) {
  MatrixPtr matrix = Create(0);
  // EXPECT_DEATH runs its statement in a child process, so the matrix here survives the panic and
  // serves the later checks.
  EXPECT_DEATH(spGetElement(matrix.get(), -1, 1), "sparse: panic in file `spbuild.cpp' at line [0-9]+\\.");
  EXPECT_DEATH(spGetElement(nullptr, 1, 1), "sparse: panic in file `spbuild.cpp'");
  *spGetElement(matrix.get(), 1, 1) = 1.0;
  double x[2] = {0.0, 1.0};
  EXPECT_DEATH(spSolve(matrix.get(), x, x), "sparse: panic in file `spsolve.cpp'") << "not factored";
  ASSERT_EQ(spOrderAndFactor(matrix.get(), 0.0, -1.0), 0);
  EXPECT_DEATH(spFactor(matrix.get()), "sparse: panic in file `spfactor.cpp'") << "already factored";
  // Never went through spCreate, so spClear has to reject it.
  SMPmatrix forged{};
  EXPECT_DEATH(spClear(&forged), "sparse: panic");
}

}  // namespace
