// SPDX-License-Identifier: GPL-3.0-or-later
// Forward and back substitution on the factors, undoing the row and column
// exchanges of the pivoting on the way in and out.

#include "Ruvuzivi/Spice/spdefs.h"

void spSolve(SMPmatrix* matrix, const double* rhs, double* solution) {
  SPARSE_CHECK(SparseIsValid(matrix) && matrix->factored && !matrix->needsOrdering);
  const int size = matrix->size;
  SparseScratch* intermediate = matrix->intermediate;
  SparseElement** diagonal = matrix->diagonal;

  // The right-hand side is read completely before the solution is written,
  // so the two may be one array.
  for (int i = size; i >= 1; --i) {
    intermediate[i].value = rhs[matrix->intToExtRowMap[i]];
  }

  for (int i = 1; i <= size; ++i) {
    double value = intermediate[i].value;
    if (value != 0.0) {
      value *= diagonal[i]->value;
      intermediate[i].value = value;
      for (const SparseElement* lower = diagonal[i]->nextInColumn; lower != nullptr; lower = lower->nextInColumn) {
        intermediate[lower->row].value -= value * lower->value;
      }
    }
  }

  for (int i = size; i >= 1; --i) {
    double value = intermediate[i].value;
    for (const SparseElement* upper = diagonal[i]->nextInRow; upper != nullptr; upper = upper->nextInRow) {
      value -= upper->value * intermediate[upper->column].value;
    }
    intermediate[i].value = value;
  }

  for (int i = size; i >= 1; --i) {
    solution[matrix->intToExtColMap[i]] = intermediate[i].value;
  }
}
