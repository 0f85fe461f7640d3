// SPDX-License-Identifier: GPL-3.0-or-later
// Building the matrix: element lookup and creation, clearing, translation of
// the caller's equation numbers and growth of the size-indexed vectors.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>

#include "Ruvuzivi/Spice/spdefs.h"

namespace {

// New capacity when a vector of `allocated` entries must hold `needed`:
// geometric growth by one half, never less than asked.
int GrownCapacity(int needed, int allocated) {
  const std::int64_t grown = std::max<std::int64_t>(needed, static_cast<std::int64_t>(1.5 * allocated));
  // Each vector keeps up to two entries beyond its capacity.
  if (grown > std::numeric_limits<int>::max() - 2) {
    throw std::bad_alloc();
  }
  return static_cast<int>(grown);
}

template <typename T>
T* Regrow(T* block, int capacity) {
  return static_cast<T*>(ReallocOrExit(block, SparseBytes(static_cast<std::int64_t>(capacity) + 1, sizeof(T))));
}

}  // namespace

void spClear(SMPmatrix* matrix) {
  SPARSE_CHECK(SparseIsSparse(matrix));
  for (int column = matrix->size; column >= 1; --column) {
    for (SparseElement* element = matrix->firstInColumn[column]; element != nullptr;
         element = element->nextInColumn) {
      element->value = 0.0;
    }
  }
  matrix->groundCell.value = 0.0;
  matrix->error = SparseErrorNone;
  matrix->factored = 0;
}

double* spGetElement(SMPmatrix* matrix, int row, int column) {
  SPARSE_CHECK(SparseIsSparse(matrix) && row >= 0 && column >= 0);
  if (row == 0 || column == 0) {
    return &matrix->groundCell.value;
  }
  if (!SparseTranslate(matrix, &row, &column)) {
    return nullptr;
  }
  if (row == column && matrix->diagonal[row] != nullptr) {
    return &matrix->diagonal[row]->value;
  }
  SparseElement* element =
      SparseFindElementInColumn(matrix, &matrix->firstInColumn[column], row, column, true);
  return element != nullptr ? &element->value : nullptr;
}

bool SparseTranslate(SMPmatrix* matrix, int* row, int* column) {
  const int externalRow = *row;
  const int externalColumn = *column;
  const int largest = std::max(externalRow, externalColumn);
  if (largest > matrix->allocatedExtSize) {
    if (!SparseExpandTranslation(matrix, largest)) {
      return false;
    }
  }
  if (largest > matrix->extSize) {
    matrix->extSize = largest;
  }

  // A new external number takes the next internal number for its row and
  // column alike. The vectors grow before anything is entered, so a failed
  // growth leaves the maps as they were.
  auto assign = [matrix](int external) {
    const int internal = matrix->currentSize + 1;
    if (internal > matrix->size && !SparseEnlarge(matrix, internal)) {
      return false;
    }
    matrix->currentSize = internal;
    matrix->extToIntRowMap[external] = internal;
    matrix->extToIntColMap[external] = internal;
    matrix->intToExtRowMap[internal] = external;
    matrix->intToExtColMap[internal] = external;
    return true;
  };

  int internalRow = matrix->extToIntRowMap[externalRow];
  if (internalRow == -1) {
    if (!assign(externalRow)) {
      return false;
    }
    internalRow = matrix->extToIntRowMap[externalRow];
  }
  int internalColumn = matrix->extToIntColMap[externalColumn];
  if (internalColumn == -1) {
    if (!assign(externalColumn)) {
      return false;
    }
    internalColumn = matrix->extToIntColMap[externalColumn];
  }
  *row = internalRow;
  *column = internalColumn;
  return true;
}

bool SparseEnlarge(SMPmatrix* matrix, int newSize) {
  const int oldAllocated = matrix->allocatedSize;
  if (newSize <= oldAllocated) {
    matrix->size = newSize;
    return true;
  }
  const int capacity = GrownCapacity(newSize, oldAllocated);

  // Each vector is complete for the new capacity as soon as it is grown; the
  // capacity and size are raised only when all of them are, so a failure
  // part-way leaves a consistent (if roomier) matrix.
  matrix->intToExtRowMap = Regrow(matrix->intToExtRowMap, capacity);
  matrix->intToExtColMap = Regrow(matrix->intToExtColMap, capacity);
  matrix->diagonal = Regrow(matrix->diagonal, capacity);
  matrix->firstInColumn = Regrow(matrix->firstInColumn, capacity);
  matrix->firstInRow = Regrow(matrix->firstInRow, capacity);
  if (matrix->intToExtRowMap == nullptr || matrix->intToExtColMap == nullptr || matrix->diagonal == nullptr ||
      matrix->firstInColumn == nullptr || matrix->firstInRow == nullptr) {
    matrix->error = SparseErrorNoMemory;
    return false;
  }
  for (int i = oldAllocated + 1; i <= capacity; ++i) {
    matrix->intToExtRowMap[i] = i;
    matrix->intToExtColMap[i] = i;
    matrix->diagonal[i] = nullptr;
    matrix->firstInColumn[i] = nullptr;
    matrix->firstInRow[i] = nullptr;
  }

  // The ordering recreates these at the new capacity.
  SparseFreeInternalVectors(matrix);

  matrix->allocatedSize = capacity;
  matrix->size = newSize;
  return true;
}

bool SparseExpandTranslation(SMPmatrix* matrix, int newSize) {
  const int oldAllocated = matrix->allocatedExtSize;
  const int capacity = GrownCapacity(newSize, oldAllocated);
  matrix->extToIntRowMap = Regrow(matrix->extToIntRowMap, capacity);
  if (matrix->extToIntRowMap == nullptr) {
    matrix->error = SparseErrorNoMemory;
    return false;
  }
  for (int i = oldAllocated + 1; i <= capacity; ++i) {
    matrix->extToIntRowMap[i] = -1;
  }
  matrix->extToIntColMap = Regrow(matrix->extToIntColMap, capacity);
  if (matrix->extToIntColMap == nullptr) {
    matrix->error = SparseErrorNoMemory;
    return false;
  }
  for (int i = oldAllocated + 1; i <= capacity; ++i) {
    matrix->extToIntColMap[i] = -1;
  }
  matrix->allocatedExtSize = capacity;
  return true;
}

SparseElement* SparseFindElementInColumn(SMPmatrix* matrix, SparseElement** lastAddress, int row,
                                         int column, bool create) {
  SparseElement* element = *lastAddress;
  while (element != nullptr && element->row < row) {
    lastAddress = &element->nextInColumn;
    element = *lastAddress;
  }
  if (element != nullptr && element->row == row) {
    return element;
  }
  if (!create) {
    return nullptr;
  }
  return SparseCreateElement(matrix, row, column, lastAddress, false);
}

SparseElement* SparseCreateElement(SMPmatrix* matrix, int row, int column, SparseElement** lastAddress,
                                   bool fillin, SparseElement** rowStart) {
  SparseElement* element = nullptr;
  if (matrix->rowsLinked) {
    if (fillin) {
      element = SparseAllocFillin(matrix);
    } else {
      element = SparseAllocElement(matrix);
      // A structural change after the first ordering: the kept order no
      // longer covers every fill-in, so the next factorisation starts afresh.
      if (element != nullptr) {
        matrix->needsOrdering = 1;
      }
    }
  } else {
    element = SparseAllocElement(matrix);
  }
  if (element == nullptr) {
    return nullptr;
  }

  element->value = 0.0;
  element->row = row;
  element->column = column;
  element->nextInRow = nullptr;
  element->nextInColumn = *lastAddress;
  *lastAddress = element;
  if (row == column) {
    matrix->diagonal[row] = element;
  }

  if (matrix->rowsLinked) {
    SparseElement** rowAddress = rowStart != nullptr ? rowStart : &matrix->firstInRow[row];
    while (*rowAddress != nullptr && (*rowAddress)->column < column) {
      rowAddress = &(*rowAddress)->nextInRow;
    }
    element->nextInRow = *rowAddress;
    *rowAddress = element;
  }
  return element;
}

void SparseLinkRows(SMPmatrix* matrix) {
  for (int row = matrix->size; row >= 1; --row) {
    matrix->firstInRow[row] = nullptr;
  }
  for (int column = matrix->size; column >= 1; --column) {
    for (SparseElement* element = matrix->firstInColumn[column]; element != nullptr;
         element = element->nextInColumn) {
      element->column = column;
      element->nextInRow = matrix->firstInRow[element->row];
      matrix->firstInRow[element->row] = element;
    }
  }
  matrix->rowsLinked = 1;
}
