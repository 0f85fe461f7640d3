// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The matrix layer: the analyzer and the device models reach the sparse
// matrix only through these calls. One matrix belongs to one circuit set-up;
// it is created empty, grown by the models' cell requests, preordered once,
// reordered when the analyzer asks and otherwise refactored in the kept
// pivot order, then solved in place on the right-hand side.
//
// Running out of memory throws std::bad_alloc; the matrix stays consistent
// and can still be used or destroyed. A singular circuit never ends the
// program here: it shows as the result 102.

// The matrix frame. Its layout is private to the sparse package.
struct SMPmatrix;

// Error codes of the sparse package and of the calls below.
inline constexpr int SparseErrorNone = 0;
inline constexpr int SparseErrorNoMemory = 8;
inline constexpr int SparseErrorBadMatrix = 101;
inline constexpr int SparseErrorSingular = 102;

// Creates an empty matrix into *matrix (null on failure); returns 0 or 8.
int SMPnewMatrix(SMPmatrix** matrix);

// Address of the cell (row, column), created when absent. Row or column 0 is
// ground: every such request gives the one ground cell, whose contents are
// discarded. An address stays valid and names the same cell until the matrix
// is destroyed.
double* SMPmakeElt(SMPmatrix* matrix, int row, int column);

// Every value 0, error 0, not factored; structure and pivot order are kept.
void SMPclear(SMPmatrix* matrix);

// Moves the +-1 entries of branch equations onto the diagonal. Run once,
// after the first load. Returns the matrix's error afterwards.
int SMPpreOrder(SMPmatrix* matrix);

// Chooses the pivots afresh and factors. Returns 0, 102 (singular: the matrix
// stays unfactored and SMPsolve does nothing with it) or 8. After a 102 this
// and SMPluFac answer 102 again without work until the matrix is reloaded.
int SMPreorder(SMPmatrix* matrix, double pivotAbsTol, double pivotRelTol, double diagonalGmin);

// Factors in the kept pivot order. Returns 0 or 102 (a zero pivot; reload and
// call SMPreorder). The absolute tolerance is not used here.
int SMPluFac(SMPmatrix* matrix, double pivotAbsTol, double diagonalGmin);

// Solves in place: rhs (indexed by equation number, entry 0 untouched)
// becomes the solution. spare is not used. On a matrix that is not factored
// (after a 102) it leaves rhs as it is.
void SMPsolve(SMPmatrix* matrix, double* rhs, double* spare);

// Frees the matrix and every cell of it.
void SMPdestroy(SMPmatrix* matrix);

// Adds the conductance to every existing diagonal cell; 0 does nothing.
void AddGminToDiagonal(SMPmatrix* matrix, double conductance);
