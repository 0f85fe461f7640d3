// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Shared definitions of the sparse matrix package: the matrix frame, its
// elements, the allocation wrappers and the operations of every piece.
// Only the package itself, the matrix layer and the package's tests include
// this header; everything else goes through SMPmatrix.h.

#include <cstddef>
#include <cstdint>

#include "Ruvuzivi/Spice/SMPmatrix.h"

// One non-zero cell. The value comes first: the address of an element is the
// address of its value, which is what callers stamp into.
struct SparseElement {
  double value;
  int row;     // internal row number
  int column;  // internal column number
  SparseElement* nextInRow;     // same row, columns ascending
  SparseElement* nextInColumn;  // same column, rows ascending
};

// A record of one block owned by the matrix, freed by spDestroy.
struct SparseAllocationRecord {
  void* block;
  SparseAllocationRecord* previous;
};

// One entry of the scratch vector: a value while solving or refactoring with
// direct addressing, an element address with indirect addressing.
union SparseScratch {
  double value;
  SparseElement* element;
};

inline constexpr std::uint32_t kSparseIdentifier = 0x772773;
inline constexpr int kSparseLargestProduct = 2147483647;

struct SMPmatrix {
  double absoluteThreshold;
  int allocatedSize;
  int allocatedExtSize;
  int currentSize;
  SparseElement** diagonal;
  int* directFlags;
  int error;
  int extSize;
  int* extToIntColMap;
  int* extToIntRowMap;
  int factored;
  SparseElement** firstInColumn;
  SparseElement** firstInRow;
  std::uint32_t identifier;
  SparseScratch* intermediate;
  int internalVectorsAllocated;
  int* intToExtColMap;
  int* intToExtRowMap;
  int* markowitzRow;
  int* markowitzColumn;
  int* markowitzProduct;
  int needsOrdering;
  int partitioned;
  double relativeThreshold;
  int rowsLinked;
  int singletons;
  int size;
  SparseElement groundCell;
  SparseAllocationRecord* allocationListTop;
  int recordsRemaining;
  SparseElement* nextAvailableElement;
  int elementsRemaining;
  SparseElement* nextAvailableFillin;
  int fillinsRemaining;
  // Kept with the internal vectors, valid only while an ordering runs at
  // step s: per column its last element above row s, per row its last
  // element left of column s (null: none). They let the ordering start its
  // list walks at the active submatrix instead of at the heads.
  SparseElement** columnFinger;
  SparseElement** rowFinger;
};

// Consistency checks. A failed one is a programming error, never something a
// circuit can cause: it reports the place and aborts.
[[noreturn]] void SparsePanic(const char* file, int line);

#define SPARSE_CHECK(condition)                   \
  do {                                            \
    if (!(condition)) {                           \
      SparsePanic(__FILE_NAME__, __LINE__);       \
    }                                             \
  } while (0)

inline bool SparseIsSparse(const SMPmatrix* matrix) {
  return matrix != nullptr && matrix->identifier == kSparseIdentifier;
}

inline bool SparseIsValid(const SMPmatrix* matrix) {
  return SparseIsSparse(matrix) && matrix->error >= 0 && matrix->error <= 100;
}

// Allocation wrappers. They never return null for a request of one byte or
// more: running out of memory throws std::bad_alloc, the program's
// out-of-memory path.
void* AllocZeroed(std::size_t bytes);
void* ReallocOrExit(void* block, std::size_t bytes);
void FreeBlock(void* block);

// Test seam for the out-of-memory path: while >= 0 it counts down with every
// allocation of the package, and the allocation that finds it at 0 fails.
extern thread_local long sparseAllocationsBeforeFailure;

// Byte count of n entries of type T; a count that cannot exist is treated as
// an allocation that cannot be satisfied.
std::size_t SparseBytes(std::int64_t count, std::size_t entrySize);

// spalloc
SMPmatrix* spCreate(int size, int* error);
void spDestroy(SMPmatrix* matrix);
int spError(SMPmatrix* matrix);
bool SparseInitElementBlocks(SMPmatrix* matrix, std::int64_t elements, std::int64_t fillins);
SparseElement* SparseAllocElement(SMPmatrix* matrix);
SparseElement* SparseAllocFillin(SMPmatrix* matrix);
bool SparseRecordAllocation(SMPmatrix* matrix, void* block);
bool SparseGrowAllocationRecord(SMPmatrix* matrix);
// Frees the vectors an ordering works with; the next ordering makes them again.
void SparseFreeInternalVectors(SMPmatrix* matrix);

// spbuild
void spClear(SMPmatrix* matrix);
double* spGetElement(SMPmatrix* matrix, int row, int column);
bool SparseTranslate(SMPmatrix* matrix, int* row, int* column);
bool SparseEnlarge(SMPmatrix* matrix, int newSize);
bool SparseExpandTranslation(SMPmatrix* matrix, int newSize);
SparseElement* SparseFindElementInColumn(SMPmatrix* matrix, SparseElement** lastAddress, int row,
                                         int column, bool create);
// rowStart, when given, is a link in the row list before the new element's
// place (after rows are linked); otherwise the row is searched from its head.
SparseElement* SparseCreateElement(SMPmatrix* matrix, int row, int column,
                                   SparseElement** lastAddress, bool fillin,
                                   SparseElement** rowStart = nullptr);
void SparseLinkRows(SMPmatrix* matrix);

// spfactor
int spOrderAndFactor(SMPmatrix* matrix, double relativeThreshold, double absoluteThreshold);
int spFactor(SMPmatrix* matrix);
void spPartition(SMPmatrix* matrix, int mode);
bool SparseCreateInternalVectors(SMPmatrix* matrix);

// spsolve
void spSolve(SMPmatrix* matrix, const double* rhs, double* solution);

// sputils
void spMNA_Preorder(SMPmatrix* matrix);
