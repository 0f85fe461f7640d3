// SPDX-License-Identifier: GPL-3.0-or-later
// Preordering of a freshly built modified-nodal matrix: the +-1 entries that
// a branch equation (a voltage source, an inductor) puts into its node rows
// and its own row are moved onto the diagonal, where the ordering could not
// otherwise find a pivot for the branch column.

#include <cmath>
#include <utility>

#include "Ruvuzivi/Spice/spdefs.h"

namespace {

// Counts the twin pairs of a column without a diagonal, stopping at 2. The
// first pair found is handed back, with each element's column field set to
// the column it lies in.
int CountTwins(SMPmatrix* matrix, int column, SparseElement** twin1, SparseElement** twin2) {
  int twins = 0;
  for (SparseElement* element = matrix->firstInColumn[column]; element != nullptr;
       element = element->nextInColumn) {
    if (std::fabs(element->value) != 1.0) {
      continue;
    }
    const int row = element->row;
    SparseElement* partner = matrix->firstInColumn[row];
    while (partner != nullptr && partner->row < column) {
      partner = partner->nextInColumn;
    }
    if (partner == nullptr || partner->row != column || std::fabs(partner->value) != 1.0) {
      continue;
    }
    if (++twins >= 2) {
      return twins;
    }
    element->column = column;
    partner->column = row;
    *twin1 = element;
    *twin2 = partner;
  }
  return twins;
}

// Exchanges the two columns holding a twin pair; both land on the diagonal.
void SwapColumns(SMPmatrix* matrix, SparseElement* twin1, SparseElement* twin2) {
  const int column1 = twin1->column;
  const int column2 = twin2->column;
  std::swap(matrix->firstInColumn[column1], matrix->firstInColumn[column2]);
  std::swap(matrix->intToExtColMap[column1], matrix->intToExtColMap[column2]);
  matrix->extToIntColMap[matrix->intToExtColMap[column1]] = column1;
  matrix->extToIntColMap[matrix->intToExtColMap[column2]] = column2;
  matrix->diagonal[column1] = twin2;
  matrix->diagonal[column2] = twin1;
}

}  // namespace

void spMNA_Preorder(SMPmatrix* matrix) {
  SPARSE_CHECK(SparseIsValid(matrix) && !matrix->factored);
  if (matrix->rowsLinked) {
    return;
  }
  const int size = matrix->size;
  int startAt = 1;
  bool anotherPassNeeded = false;
  do {
    anotherPassNeeded = false;
    bool swapped = false;
    SparseElement* twin1 = nullptr;
    SparseElement* twin2 = nullptr;

    // Columns with exactly one pair can be settled at once.
    for (int column = startAt; column <= size; ++column) {
      if (matrix->diagonal[column] != nullptr) {
        continue;
      }
      const int twins = CountTwins(matrix, column, &twin1, &twin2);
      if (twins == 1) {
        SwapColumns(matrix, twin1, twin2);
        swapped = true;
      } else if (twins > 1 && !anotherPassNeeded) {
        anotherPassNeeded = true;
        startAt = column;
      }
    }

    // Otherwise settle the first ambiguous column with its first pair; each
    // exchange gives at least one more column a diagonal, so passes end.
    if (anotherPassNeeded) {
      for (int column = startAt; !swapped && column <= size; ++column) {
        if (matrix->diagonal[column] != nullptr) {
          continue;
        }
        if (CountTwins(matrix, column, &twin1, &twin2) > 0) {
          SwapColumns(matrix, twin1, twin2);
          swapped = true;
        }
      }
    }
  } while (anotherPassNeeded);
}
