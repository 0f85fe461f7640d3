// SPDX-License-Identifier: GPL-3.0-or-later
// The matrix layer over the sparse package.

#include "Ruvuzivi/Spice/SMPmatrix.h"

#include "Ruvuzivi/Spice/spdefs.h"

int SMPnewMatrix(SMPmatrix** matrix) {
  int error = SparseErrorNone;
  *matrix = spCreate(0, &error);
  return error;
}

double* SMPmakeElt(SMPmatrix* matrix, int row, int column) { return spGetElement(matrix, row, column); }

void SMPclear(SMPmatrix* matrix) { spClear(matrix); }

int SMPpreOrder(SMPmatrix* matrix) {
  spMNA_Preorder(matrix);
  return spError(matrix);
}

int SMPreorder(SMPmatrix* matrix, double pivotAbsTol, double pivotRelTol, double diagonalGmin) {
  // A matrix left singular by the last factorisation holds partly reduced
  // values; only a reload (SMPclear) makes it worth factoring again.
  if (SparseIsSparse(matrix) && matrix->error == SparseErrorSingular) {
    return SparseErrorSingular;
  }
  AddGminToDiagonal(matrix, diagonalGmin);
  return spOrderAndFactor(matrix, pivotRelTol, pivotAbsTol);
}

int SMPluFac(SMPmatrix* matrix, double pivotAbsTol, double diagonalGmin) {
  (void)pivotAbsTol;
  if (SparseIsSparse(matrix) && matrix->error == SparseErrorSingular) {
    return SparseErrorSingular;
  }
  AddGminToDiagonal(matrix, diagonalGmin);
  return spFactor(matrix);
}

void SMPsolve(SMPmatrix* matrix, double* rhs, double* spare) {
  (void)spare;
  // A singular circuit leaves the matrix unfactored; there is nothing to
  // solve with, and the right-hand side stays as it is.
  if (SparseIsSparse(matrix) && (!matrix->factored || matrix->needsOrdering)) {
    return;
  }
  spSolve(matrix, rhs, rhs);
}

void SMPdestroy(SMPmatrix* matrix) { spDestroy(matrix); }

void AddGminToDiagonal(SMPmatrix* matrix, double conductance) {
  if (conductance == 0.0) {
    return;
  }
  SPARSE_CHECK(SparseIsSparse(matrix));
  for (int i = matrix->size; i >= 1; --i) {
    if (matrix->diagonal[i] != nullptr) {
      matrix->diagonal[i]->value += conductance;
    }
  }
}
