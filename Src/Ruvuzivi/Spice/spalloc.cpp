// SPDX-License-Identifier: GPL-3.0-or-later
// Creation and destruction of the matrix, its element pools, the record of
// every block it owns, and the allocation wrappers.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "Ruvuzivi/Spice/spdefs.h"

// Supplies the sparse package with memory and takes it back. spCreate makes the frame first and
// records it as an owned block, then makes the vectors and the element pools, so that FreeMatrix
// can undo a creation that fails part-way. Blocks that never move, such as the pools, are chained
// by SparseRecordAllocation; vectors that may be reallocated stay off that chain and are freed
// through their own pointers. Elements are cut from the pools in sequence and not given back
// singly, which keeps their addresses fixed until spDestroy.
thread_local long sparseAllocationsBeforeFailure = -1;

namespace {

constexpr int kElementsPerBlock = 31;
constexpr int kRecordsPerBlock = 32;

// The counter stops at 0 instead of passing below it, so later allocations fail too until it is
// set again: from 2, two allocations succeed and the third and those after it fail.
bool InjectedFailure() {
  if (sparseAllocationsBeforeFailure < 0) {
    return false;
  }
  if (sparseAllocationsBeforeFailure == 0) {
    return true;
  }
  --sparseAllocationsBeforeFailure;
  return false;
}

}  // namespace

[[noreturn]] void SparsePanic(const char* file, int line) {
  // Pushes out buffered normal output before the message, since abort does not promise to flush
  // it.
  std::fflush(stdout);
  std::fprintf(stderr, "sparse: panic in file `%s' at line %d.\n", file, line);
  std::fflush(stderr);
  std::abort();
}

std::size_t SparseBytes(std::int64_t count, std::size_t entrySize) {
  // Divides the limit instead of multiplying the count, so the test itself cannot overflow.
  // entrySize must not be 0.
  if (count < 0 ||
      static_cast<std::uint64_t>(count) > std::numeric_limits<std::size_t>::max() / entrySize) {
    throw std::bad_alloc();
  }
  return static_cast<std::size_t>(count) * entrySize;
}

void* AllocZeroed(std::size_t bytes) {
  // An empty request gives null without throwing and without using up a step of the failure
  // counter.
  if (bytes == 0) {
    return nullptr;
  }
  void* block = InjectedFailure() ? nullptr : std::malloc(bytes);
  if (block == nullptr) {
    // The message keeps the package's own diagnostic; the program's
    // out-of-memory path then takes over instead of the process ending here.
    std::fprintf(stderr, "malloc: Internal Error: can't allocate %zu bytes.\n", bytes);
    throw std::bad_alloc();
  }
  // Callers count on the zeros: a diagonal or list head that was never set must read as null.
  std::memset(block, 0, bytes);
  return block;
}

// Bytes gained by growing an existing block are not cleared, unlike those of a block made here
// from null; SparseEnlarge and SparseExpandTranslation fill the new entries themselves.
void* ReallocOrExit(void* block, std::size_t bytes) {
  if (bytes == 0) {
    FreeBlock(block);
    return nullptr;
  }
  if (block == nullptr) {
    return AllocZeroed(bytes);
  }
  void* grown = InjectedFailure() ? nullptr : std::realloc(block, bytes);
  if (grown == nullptr) {
    // The old block stays valid and owned by its matrix.
    std::fprintf(stderr, "realloc: Internal Error: can't allocate %zu bytes.\n", bytes);
    throw std::bad_alloc();
  }
  return grown;
}

void FreeBlock(void* block) {
  if (block != nullptr) {
    std::free(block);
  }
}

bool SparseGrowAllocationRecord(SMPmatrix* matrix) {
  auto* records = static_cast<SparseAllocationRecord*>(
      AllocZeroed(SparseBytes(kRecordsPerBlock, sizeof(SparseAllocationRecord))));
  if (records == nullptr) {
    matrix->error = SparseErrorNoMemory;
    return false;
  }
  // The first record of a block owns the block itself.
  records[0].block = records;
  records[0].previous = matrix->allocationListTop;
  matrix->allocationListTop = &records[0];
  // One of the 32 records is spent on the block itself, which leaves 31 for callers.
  matrix->recordsRemaining = kRecordsPerBlock - 1;
  return true;
}

// Takes over the block whatever the outcome: on failure it is freed here, so the caller must not
// free it or use it again.
bool SparseRecordAllocation(SMPmatrix* matrix, void* block) {
  if (block == nullptr) {
    matrix->error = SparseErrorNoMemory;
    return false;
  }
  if (matrix->recordsRemaining == 0) {
    bool grown = false;
    try {
      grown = SparseGrowAllocationRecord(matrix);
    } catch (...) {
      // Nothing else knows of the block yet, so it would leak if the exception passed by. When
      // spCreate records the frame, this frees the matrix itself.
      FreeBlock(block);
      throw;
    }
    if (!grown) {
      FreeBlock(block);
      return false;
    }
  }
  // Records of one block are handed out in order, each after the top.
  SparseAllocationRecord* record = matrix->allocationListTop + 1;
  record->block = block;
  record->previous = matrix->allocationListTop;
  matrix->allocationListTop = record;
  --matrix->recordsRemaining;
  return true;
}

// Both counts must be above 0, because a request of no bytes yields null and is reported as error
// 8. If the second pool fails, the first is already recorded and goes with the matrix.
bool SparseInitElementBlocks(SMPmatrix* matrix, std::int64_t elements, std::int64_t fillins) {
  auto* block = static_cast<SparseElement*>(AllocZeroed(SparseBytes(elements, sizeof(SparseElement))));
  if (!SparseRecordAllocation(matrix, block)) {
    return false;
  }
  matrix->nextAvailableElement = block;
  matrix->elementsRemaining = static_cast<int>(elements);

  block = static_cast<SparseElement*>(AllocZeroed(SparseBytes(fillins, sizeof(SparseElement))));
  if (!SparseRecordAllocation(matrix, block)) {
    return false;
  }
  matrix->nextAvailableFillin = block;
  matrix->fillinsRemaining = static_cast<int>(fillins);
  return true;
}

SparseElement* SparseAllocElement(SMPmatrix* matrix) {
  // The pool fields change only after the new block is recorded, so a failed allocation leaves the
  // pool empty but consistent.
  if (matrix->elementsRemaining == 0) {
    auto* block = static_cast<SparseElement*>(
        AllocZeroed(SparseBytes(kElementsPerBlock, sizeof(SparseElement))));
    if (!SparseRecordAllocation(matrix, block)) {
      return nullptr;
    }
    matrix->nextAvailableElement = block;
    matrix->elementsRemaining = kElementsPerBlock;
  }
  --matrix->elementsRemaining;
  return matrix->nextAvailableElement++;
}

SparseElement* SparseAllocFillin(SMPmatrix* matrix) {
  // The fill-in pool is not refilled; once it is used up, fill-ins come from the element pool.
  if (matrix->fillinsRemaining == 0) {
    return SparseAllocElement(matrix);
  }
  --matrix->fillinsRemaining;
  return matrix->nextAvailableFillin++;
}

// Clearing the pointers makes a second call harmless and lets SparseCreateInternalVectors, which
// makes just those that are null, build them again.
void SparseFreeInternalVectors(SMPmatrix* matrix) {
  FreeBlock(matrix->markowitzRow);
  FreeBlock(matrix->markowitzColumn);
  FreeBlock(matrix->markowitzProduct);
  FreeBlock(matrix->directFlags);
  FreeBlock(matrix->intermediate);
  FreeBlock(matrix->columnFinger);
  FreeBlock(matrix->rowFinger);
  matrix->markowitzRow = nullptr;
  matrix->markowitzColumn = nullptr;
  matrix->markowitzProduct = nullptr;
  matrix->directFlags = nullptr;
  matrix->intermediate = nullptr;
  matrix->columnFinger = nullptr;
  matrix->rowFinger = nullptr;
  matrix->internalVectorsAllocated = 0;
}

namespace {

// Frees the size-indexed vectors and every recorded block, the frame among
// them. Also used on a partly built frame.
void FreeMatrix(SMPmatrix* matrix) {
  // These go before the recorded blocks, because the frame that holds the pointers is one of those
  // blocks.
  FreeBlock(matrix->intToExtColMap);
  FreeBlock(matrix->intToExtRowMap);
  FreeBlock(matrix->extToIntColMap);
  FreeBlock(matrix->extToIntRowMap);
  FreeBlock(matrix->diagonal);
  FreeBlock(matrix->firstInRow);
  FreeBlock(matrix->firstInColumn);
  SparseFreeInternalVectors(matrix);

  // Runs from the newest record to the oldest. A record block is described by its own first
  // record, which is reached after the others in it. At the very end the frame, second record of
  // the first block, is freed before that block.
  SparseAllocationRecord* record = matrix->allocationListTop;
  while (record != nullptr) {
    // The link goes first: the block may hold the record itself, or the frame.
    SparseAllocationRecord* previous = record->previous;
    FreeBlock(record->block);
    record = previous;
  }
}

}  // namespace

SMPmatrix* spCreate(int size, int* error) {
  *error = SparseErrorNone;
  // A negative size is the caller's mistake and gives null with error 101; lack of memory throws
  // instead.
  if (size < 0) {
    *error = SparseErrorBadMatrix;
    return nullptr;
  }
  // Sizes 0 to 6 get a capacity of 6, and 7 or more get exactly what was asked.
  const int allocatedSize = size < 7 ? 6 : size;
  // Every size-indexed vector has allocatedSize + 2 entries at most.
  if (allocatedSize > std::numeric_limits<int>::max() - 2) {
    throw std::bad_alloc();
  }

  auto* matrix = static_cast<SMPmatrix*>(AllocZeroed(sizeof(SMPmatrix)));
  if (matrix == nullptr) {
    *error = SparseErrorNoMemory;
    return nullptr;
  }
  matrix->identifier = kSparseIdentifier;
  matrix->error = SparseErrorNone;
  // No pivot order exists yet, so the first factorisation has to choose one.
  matrix->needsOrdering = 1;
  matrix->factored = 0;
  matrix->partitioned = 0;
  matrix->rowsLinked = 0;
  matrix->internalVectorsAllocated = 0;
  matrix->size = size;
  matrix->extSize = size;
  matrix->allocatedSize = allocatedSize;
  matrix->allocatedExtSize = allocatedSize;
  // Counts the equation numbers mapped so far, not the size asked for; SparseTranslate hands out
  // internal numbers from 1 as cells are requested.
  matrix->currentSize = 0;
  // Stays in force until spOrderAndFactor is given a relative threshold above 0 and at most 1.
  matrix->relativeThreshold = 1e-3;
  matrix->absoluteThreshold = 0.0;
  matrix->allocationListTop = nullptr;
  matrix->recordsRemaining = 0;
  matrix->elementsRemaining = 0;
  matrix->fillinsRemaining = 0;

  // On failure the record step frees the frame itself.
  if (!SparseRecordAllocation(matrix, matrix)) {
    *error = SparseErrorNoMemory;
    return nullptr;
  }

  matrix->groundCell = SparseElement{};

  // From here the frame is recorded and zeroed, so FreeMatrix can clean up at any point: vectors
  // not made yet are null and are skipped.
  try {
    // Equations are numbered from 1, so index 0 needs an entry of its own.
    const std::int64_t entries = static_cast<std::int64_t>(allocatedSize) + 1;
    matrix->diagonal = static_cast<SparseElement**>(AllocZeroed(SparseBytes(entries, sizeof(SparseElement*))));
    matrix->firstInColumn =
        static_cast<SparseElement**>(AllocZeroed(SparseBytes(entries, sizeof(SparseElement*))));
    matrix->firstInRow = static_cast<SparseElement**>(AllocZeroed(SparseBytes(entries, sizeof(SparseElement*))));
    matrix->intToExtRowMap = static_cast<int*>(AllocZeroed(SparseBytes(entries, sizeof(int))));
    matrix->intToExtColMap = static_cast<int*>(AllocZeroed(SparseBytes(entries, sizeof(int))));
    matrix->extToIntRowMap = static_cast<int*>(AllocZeroed(SparseBytes(entries, sizeof(int))));
    matrix->extToIntColMap = static_cast<int*>(AllocZeroed(SparseBytes(entries, sizeof(int))));
    const bool vectorsMade = matrix->diagonal != nullptr && matrix->firstInColumn != nullptr &&
                             matrix->firstInRow != nullptr && matrix->intToExtRowMap != nullptr &&
                             matrix->intToExtColMap != nullptr && matrix->extToIntRowMap != nullptr &&
                             matrix->extToIntColMap != nullptr;
    if (vectorsMade) {
      for (int i = 0; i <= allocatedSize; ++i) {
        matrix->intToExtRowMap[i] = i;
        matrix->intToExtColMap[i] = i;
        // -1 marks an external number without an internal one; 0, ground, is mapped to itself
        // below.
        matrix->extToIntRowMap[i] = -1;
        matrix->extToIntColMap[i] = -1;
      }
      matrix->extToIntRowMap[0] = 0;
      matrix->extToIntColMap[0] = 0;
    }
    // For the smallest capacity, 6, the pools hold 36 elements and 24 fill-ins.
    if (!vectorsMade || !SparseInitElementBlocks(matrix, 6 * static_cast<std::int64_t>(allocatedSize),
                                                 4 * static_cast<std::int64_t>(allocatedSize))) {
      FreeMatrix(matrix);
      *error = SparseErrorNoMemory;
      return nullptr;
    }
  } catch (...) {
    FreeMatrix(matrix);
    throw;
  }
  return matrix;
}

void spDestroy(SMPmatrix* matrix) {
  SPARSE_CHECK(SparseIsSparse(matrix));
  // A stale handle to freed memory must not pass the check by chance.
  matrix->identifier = 0;
  FreeMatrix(matrix);
}

// A null matrix answers 8, the code for lack of memory, while a frame with a wrong identifier
// aborts.
int spError(SMPmatrix* matrix) {
  if (matrix == nullptr) {
    return SparseErrorNoMemory;
  }
  SPARSE_CHECK(SparseIsSparse(matrix));
  return matrix->error;
}
