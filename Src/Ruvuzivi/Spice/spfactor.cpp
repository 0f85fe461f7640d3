// SPDX-License-Identifier: GPL-3.0-or-later
// LU factorisation: Markowitz ordering with threshold pivoting, and
// refactorisation in the kept pivot order.
//
// Factors are left in place: each diagonal element holds the reciprocal of
// its pivot, the elements below the diagonal hold L, and those above it hold
// the unit upper factor already divided by their row's pivot.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "Ruvuzivi/Spice/spdefs.h"

namespace {

// Factors the loaded matrix in place by one of two routes. spOrderAndFactor keeps the old pivot
// order as far as it passes the threshold test; from there on it searches a pivot for each step,
// moves it to the diagonal, eliminates with fill-ins, then updates counts and fingers. spFactor
// reuses a finished order column by column, with spPartition choosing how a column is addressed.
// Both need a matrix that is not factored and carries no singular error. They overwrite the
// values, so after a failure the matrix must be cleared and loaded again.
constexpr int kCountOverflowGuard = 32767;

double Magnitude(const SparseElement* element) { return std::fabs(element->value); }

// Row count times column count; counts too large for an exact integer
// product are multiplied in floating point and capped.
int Product(int rowCount, int columnCount) {
  // Two counts of at most 32767 multiply to at most 1073676289, which fits an int. Beyond that the
  // product is capped: 40000 times 60000 would be 2400000000 and becomes 2147483647.
  if ((rowCount > kCountOverflowGuard && columnCount != 0) ||
      (columnCount > kCountOverflowGuard && rowCount != 0)) {
    const double product = static_cast<double>(rowCount) * static_cast<double>(columnCount);
    return product >= kSparseLargestProduct ? kSparseLargestProduct : static_cast<int>(product);
  }
  return rowCount * columnCount;
}

// Pairs the counts of row and column `position` whether or not a diagonal cell exists there, which
// is why SearchForSingleton also has to look off the diagonal.
int PositionProduct(const SMPmatrix* matrix, int position) {
  return Product(matrix->markowitzRow[position], matrix->markowitzColumn[position]);
}

// Keeps the singleton count in step when a product moves to or from 0.
void AdjustSingletons(SMPmatrix* matrix, int oldProduct, int newProduct) {
  // Only a change between zero and non-zero matters: 0 to 3 takes one singleton away, 3 to 0 adds
  // one, 2 to 5 changes nothing.
  if ((oldProduct == 0) != (newProduct == 0)) {
    if (oldProduct == 0) {
      --matrix->singletons;
    } else {
      ++matrix->singletons;
    }
  }
}

// Largest magnitude among the element and those below it in its column.
double LargestInColumn(const SparseElement* element) {
  // An empty list gives 0, so a pivot with nothing below it passes a relative test as long as it
  // is not 0 itself.
  double largest = 0.0;
  for (; element != nullptr; element = element->nextInColumn) {
    largest = std::max(largest, Magnitude(element));
  }
  return largest;
}

// Where the walks of an ordering start: the link after the last element of
// the eliminated part, or the head.
SparseElement** ColumnStart(SMPmatrix* matrix, int column) {
  // Returns the link rather than the element, so that the exchange routines can insert or remove
  // at that very place.
  SparseElement* finger = matrix->columnFinger[column];
  return finger != nullptr ? &finger->nextInColumn : &matrix->firstInColumn[column];
}

SparseElement** RowStart(SMPmatrix* matrix, int row) {
  SparseElement* finger = matrix->rowFinger[row];
  return finger != nullptr ? &finger->nextInRow : &matrix->firstInRow[row];
}

// Sets the fingers for an ordering that starts at `step`.
void InitFingers(SMPmatrix* matrix, int step) {
  // Relies on the lists being sorted, since the walks stop at the first element of the active
  // part. With step 1 all fingers become null; a later step occurs when a kept order failed
  // part-way.
  for (int i = 1; i <= matrix->size; ++i) {
    SparseElement* last = nullptr;
    for (SparseElement* e = matrix->firstInColumn[i]; e != nullptr && e->row < step; e = e->nextInColumn) {
      last = e;
    }
    matrix->columnFinger[i] = last;
    last = nullptr;
    for (SparseElement* e = matrix->firstInRow[i]; e != nullptr && e->column < step; e = e->nextInRow) {
      last = e;
    }
    matrix->rowFinger[i] = last;
  }
}

// After step s the pivot's row and column join the eliminated part.
void AdvanceFingers(SMPmatrix* matrix, int step) {
  // Walks the whole row from its head, not just right of the pivot: a later RowExchange also moves
  // elements in finished columns and starts from their fingers.
  for (SparseElement* e = matrix->firstInRow[step]; e != nullptr; e = e->nextInRow) {
    matrix->columnFinger[e->column] = e;
  }
  for (SparseElement* e = matrix->firstInColumn[step]; e != nullptr; e = e->nextInColumn) {
    matrix->rowFinger[e->row] = e;
  }
}

// Largest magnitude in the element's column within the active submatrix,
// leaving out the element's own row; 0 when there is none.
double LargestOtherInColumn(SMPmatrix* matrix, const SparseElement* element, int step) {
  double largest = 0.0;
  for (const SparseElement* other = *ColumnStart(matrix, element->column); other != nullptr;
       other = other->nextInColumn) {
    // Rows above the step are already factored and must not influence the choice of pivot.
    if (other->row >= step && other->row != element->row) {
      largest = std::max(largest, Magnitude(other));
    }
  }
  return largest;
}

bool Acceptable(SMPmatrix* matrix, const SparseElement* candidate, int step) {
  // Both tests are strict, so a zero never passes. With a relative threshold of 0.001 and 50 as
  // the largest other value in the column, a candidate must exceed 0.05.
  const double magnitude = Magnitude(candidate);
  return magnitude > matrix->absoluteThreshold &&
         magnitude > matrix->relativeThreshold * LargestOtherInColumn(matrix, candidate, step);
}

// Gives null when the column has nothing from row `step` downwards.
SparseElement* FirstInColumnFrom(SMPmatrix* matrix, int column, int step) {
  SparseElement* element = *ColumnStart(matrix, column);
  while (element != nullptr && element->row < step) {
    element = element->nextInColumn;
  }
  return element;
}

SparseElement* FirstInRowFrom(SMPmatrix* matrix, int row, int step) {
  SparseElement* element = *RowStart(matrix, row);
  while (element != nullptr && element->column < step) {
    element = element->nextInRow;
  }
  return element;
}

void CountMarkowitz(SMPmatrix* matrix, int step) {
  const int size = matrix->size;
  for (int row = step; row <= size; ++row) {
    // Starting at -1 leaves one element out, so the count is the number of others: three active
    // elements give 2, a lone one gives 0 and an empty row gives -1. The product of the two counts
    // bounds the fill-ins a pivot there can cause.
    int count = -1;
    for (const SparseElement* element = FirstInRowFrom(matrix, row, step); element != nullptr;
         element = element->nextInRow) {
      ++count;
    }
    matrix->markowitzRow[row] = count;
  }
  for (int column = step; column <= size; ++column) {
    int count = -1;
    for (const SparseElement* element = FirstInColumnFrom(matrix, column, step); element != nullptr;
         element = element->nextInColumn) {
      ++count;
    }
    matrix->markowitzColumn[column] = count;
  }
}

void MarkowitzProducts(SMPmatrix* matrix, int step) {
  matrix->singletons = 0;
  for (int i = step; i <= matrix->size; ++i) {
    matrix->markowitzProduct[i] = PositionProduct(matrix, i);
    // A zero product means that a row or a column is down to a single active element, so
    // eliminating with it creates no fill-in.
    if (matrix->markowitzProduct[i] == 0) {
      ++matrix->singletons;
    }
  }
}

// The diagonal searches scan positions from size + 1 down to the step, where
// size + 1 stands for the step itself: the current diagonal is looked at
// first (taking it needs no exchange), then the positions from the bottom up.
int PositionAt(const SMPmatrix* matrix, int scan, int step) { return scan == matrix->size + 1 ? step : scan; }

SparseElement* SearchForSingleton(SMPmatrix* matrix, int step) {
  const int size = matrix->size;
  int* products = matrix->markowitzProduct;
  // The extra slot behind the last position repeats the step's own product, so the downward scan
  // meets the current diagonal first. The vector is allocated one entry longer for this.
  products[size + 1] = products[step];
  const int tries = matrix->singletons;
  // The pivot found here leaves the active part, so the count drops in advance; it is restored at
  // the end if no candidate is accepted.
  --matrix->singletons;

  int scan = size + 2;
  for (int attempt = 0; attempt < tries; ++attempt) {
    // Testing the bound before the product keeps the scan from reading a position above the step.
    do {
      --scan;
    } while (scan >= step && products[scan] != 0);
    if (scan < step) {
      break;
    }
    const int i = PositionAt(matrix, scan, step);

    if (matrix->diagonal[i] != nullptr) {
      // A singleton that fails the thresholds is passed over, and the scan goes on to the next
      // zero product.
      if (Acceptable(matrix, matrix->diagonal[i], step)) {
        return matrix->diagonal[i];
      }
      continue;
    }

    // The singleton lies off the diagonal.
    SparseElement* candidate = nullptr;
    // A count of 0 means one active element in column i; as the diagonal is absent, it sits in
    // another row. If it is refused and row i also has a single element, that one gets its chance.
    if (matrix->markowitzColumn[i] == 0) {
      candidate = FirstInColumnFrom(matrix, i, step);
      if (candidate == nullptr) {
        break;
      }
      if (Acceptable(matrix, candidate, step)) {
        return candidate;
      }
      if (matrix->markowitzRow[i] == 0) {
        candidate = FirstInRowFrom(matrix, i, step);
        if (candidate == nullptr) {
          break;
        }
        if (Acceptable(matrix, candidate, step)) {
          return candidate;
        }
      }
    } else {
      // The product is 0 but the column count is not, so it must be row i that has the single
      // element.
      candidate = FirstInRowFrom(matrix, i, step);
      if (candidate == nullptr) {
        break;
      }
      if (Acceptable(matrix, candidate, step)) {
        return candidate;
      }
    }
  }
  ++matrix->singletons;
  return nullptr;
}

// Finds the diagonal with the smallest product and runs the costlier column test on the winner
// alone. If the winner fails, null sends SearchForPivot on to SearchDiagonal, which tests the
// candidates one by one.
SparseElement* QuickSearchDiagonal(SMPmatrix* matrix, int step) {
  const int size = matrix->size;
  int* products = matrix->markowitzProduct;
  products[size + 1] = products[step];
  int minimum = kSparseLargestProduct;
  SparseElement* chosen = nullptr;

  for (int scan = size + 1; scan >= step; --scan) {
    const int i = PositionAt(matrix, scan, step);
    // Equal products do not replace an earlier choice, so the current diagonal, scanned first,
    // wins ties and saves an exchange.
    if (products[scan] >= minimum) {
      continue;
    }
    SparseElement* diagonal = matrix->diagonal[i];
    if (diagonal == nullptr || Magnitude(diagonal) <= matrix->absoluteThreshold) {
      continue;
    }
    if (products[scan] == 1) {
      // A diagonal with one partner in its row and one in its column, lying
      // symmetrically, that dominates both: nothing better can be found.
      SparseElement* inRow = diagonal->nextInRow;
      SparseElement* inColumn = diagonal->nextInColumn;
      // With both successors null, the two partners lie before the diagonal and are looked up from
      // the start of the active part. For i = 5 they might be (5,3) and (3,5). If only one
      // successor is null the partners are not symmetrical, and the element stays an ordinary
      // candidate.
      if (inRow == nullptr && inColumn == nullptr) {
        inRow = FirstInRowFrom(matrix, i, step);
        while (inRow != nullptr && inRow->column == i) {
          inRow = inRow->nextInRow;
        }
        inColumn = FirstInColumnFrom(matrix, i, step);
        while (inColumn != nullptr && inColumn->row == i) {
          inColumn = inColumn->nextInColumn;
        }
      }
      if (inRow != nullptr && inColumn != nullptr && inRow->column == inColumn->row &&
          Magnitude(diagonal) >= std::max(Magnitude(inRow), Magnitude(inColumn))) {
        return diagonal;
      }
    }
    minimum = products[scan];
    chosen = diagonal;
  }

  // Failing here does not mean that no diagonal is usable; one with a larger product may still
  // pass.
  if (chosen != nullptr &&
      Magnitude(chosen) > matrix->relativeThreshold * LargestOtherInColumn(matrix, chosen, step)) {
    return chosen;
  }
  return nullptr;
}

// Applies both thresholds to each candidate before it can win, and settles equal products by the
// ratio of the column's largest other value to the candidate: the smaller the ratio, the better.
SparseElement* SearchDiagonal(SMPmatrix* matrix, int step) {
  const int size = matrix->size;
  int* products = matrix->markowitzProduct;
  products[size + 1] = products[step];
  int minimum = kSparseLargestProduct;
  SparseElement* chosen = nullptr;
  std::int64_t ties = 0;
  double acceptedRatio = 0.0;

  // Stops above the step, because the step's own diagonal was already seen in the extra slot.
  for (int scan = size + 1; scan > step; --scan) {
    const int i = PositionAt(matrix, scan, step);
    const int product = products[scan];
    if (product > minimum) {
      continue;
    }
    SparseElement* diagonal = matrix->diagonal[i];
    if (diagonal == nullptr) {
      continue;
    }
    const double magnitude = Magnitude(diagonal);
    if (!(magnitude > matrix->absoluteThreshold)) {
      continue;
    }
    const double largest = LargestOtherInColumn(matrix, diagonal, step);
    if (!(magnitude > matrix->relativeThreshold * largest)) {
      continue;
    }
    const double ratio = largest / magnitude;
    // The null test matters for a capped product, which equals the starting minimum and would
    // otherwise be handled as a tie with nothing.
    if (product < minimum || chosen == nullptr) {
      chosen = diagonal;
      minimum = product;
      acceptedRatio = ratio;
      ties = 0;
    } else {
      ++ties;
      if (ratio < acceptedRatio) {
        chosen = diagonal;
        acceptedRatio = ratio;
      }
      // Limits the time spent on ties: with a minimum product of 2 the search ends at the tenth
      // tie, with 0 at the first.
      if (ties >= 5 * static_cast<std::int64_t>(minimum)) {
        return chosen;
      }
    }
  }
  return chosen;
}

// The last resort, which looks at all active elements. It prefers the smallest product among those
// that pass the thresholds, then the smallest ratio, and remembers the largest element in case
// none passes.
SparseElement* SearchEntireMatrix(SMPmatrix* matrix, int step) {
  SparseElement* chosen = nullptr;
  SparseElement* largestElement = nullptr;
  int minimum = kSparseLargestProduct;
  std::int64_t ties = 0;
  double largestSeen = 0.0;
  double acceptedRatio = 0.0;

  for (int column = step; column <= matrix->size; ++column) {
    SparseElement* element = FirstInColumnFrom(matrix, column, step);
    const double largest = LargestInColumn(element);
    // A column of zeros offers no pivot, and skipping it also avoids dividing by a zero magnitude
    // below.
    if (!(largest != 0.0)) {
      continue;
    }
    for (; element != nullptr; element = element->nextInColumn) {
      const double magnitude = Magnitude(element);
      if (magnitude > largestSeen) {
        largestSeen = magnitude;
        largestElement = element;
      }
      const int product = Product(matrix->markowitzRow[element->row], matrix->markowitzColumn[element->column]);
      // Here `largest` includes the element itself, so with a relative threshold of 1 not even the
      // column's largest value passes this strict test, and the fallback decides.
      if (product <= minimum && magnitude > matrix->relativeThreshold * largest &&
          magnitude > matrix->absoluteThreshold) {
        const double ratio = largest / magnitude;
        if (product < minimum || chosen == nullptr) {
          chosen = element;
          minimum = product;
          acceptedRatio = ratio;
          ties = 0;
        } else {
          ++ties;
          if (ratio < acceptedRatio) {
            chosen = element;
            acceptedRatio = ratio;
          }
          if (ties >= 5 * static_cast<std::int64_t>(minimum)) {
            return chosen;
          }
        }
      }
    }
  }

  if (chosen != nullptr) {
    return chosen;
  }
  // Without one non-zero value in the active part no further step can be taken.
  if (largestElement == nullptr) {
    matrix->error = SparseErrorSingular;
    return nullptr;
  }
  // Nothing passes the thresholds: the largest element is better than none.
  matrix->error = SparseErrorNone;
  return largestElement;
}

// Runs the searches from cheapest to dearest; a null from one hands over to the next, and only the
// last can declare the matrix singular.
SparseElement* SearchForPivot(SMPmatrix* matrix, int step) {
  SparseElement* pivot = nullptr;
  if (matrix->singletons > 0) {
    pivot = SearchForSingleton(matrix, step);
    if (pivot != nullptr) {
      return pivot;
    }
  }
  pivot = QuickSearchDiagonal(matrix, step);
  if (pivot != nullptr) {
    return pivot;
  }
  pivot = SearchDiagonal(matrix, step);
  if (pivot != nullptr) {
    return pivot;
  }
  return SearchEntireMatrix(matrix, step);
}

// The diagonal element of `index` when it lies in place strictly between
// two rows (or columns) of its list: a walk from one to the other may start
// there. Mid-exchange a diagonal entry may be stale, hence the check.
SparseElement* DiagonalBetween(SMPmatrix* matrix, int index, int low, int high) {
  // The bounds are exclusive, because the elements at both ends are the ones being moved.
  if (index <= low || index >= high) {
    return nullptr;
  }
  SparseElement* diagonal = matrix->diagonal[index];
  return diagonal != nullptr && diagonal->row == index && diagonal->column == index ? diagonal : nullptr;
}

// Moves the element of row `rowA` (or none) and that of row `rowB` (or none)
// of one column so that they trade rows, keeping the column sorted.
// rowA < rowB.
void ExchangeColumnElements(SMPmatrix* matrix, int rowA, SparseElement* elementA, int rowB,
                            SparseElement* elementB, int column) {
  // rowA belongs to the active part, so the finger, whose element lies above it, is a valid
  // starting point.
  SparseElement** linkA = ColumnStart(matrix, column);
  while (*linkA != nullptr && (*linkA)->row < rowA) {
    linkA = &(*linkA)->nextInColumn;
  }
  // linkA is where an element of row rowA is, or would be.
  SparseElement* between = DiagonalBetween(matrix, column, rowA, rowB);
  if (elementA != nullptr && elementB != nullptr) {
    // Neighbours need their own relinking: in the branch below, linkB would be elementA's own
    // link, and the swap would leave both elements pointing at themselves.
    if (elementA->nextInColumn == elementB) {
      elementA->nextInColumn = elementB->nextInColumn;
      elementB->nextInColumn = elementA;
      *linkA = elementB;
    } else {
      SparseElement** linkB = between != nullptr ? &between->nextInColumn : &elementA->nextInColumn;
      while (*linkB != elementB) {
        linkB = &(*linkB)->nextInColumn;
      }
      // Swapping the successors and then the two incoming links trades the places without
      // disturbing the elements in between.
      std::swap(elementA->nextInColumn, elementB->nextInColumn);
      *linkA = elementB;
      *linkB = elementA;
    }
    elementA->row = rowB;
    elementB->row = rowA;
  } else if (elementA != nullptr) {
    // Down to just before the first element below rowB.
    *linkA = elementA->nextInColumn;
    // With elements in rows 2, 4, 6 and 9 and an exchange of rows 2 and 7, the first element is
    // unlinked, carried past 4 and 6, and put back before 9 as row 7.
    SparseElement** link = between != nullptr ? &between->nextInColumn : linkA;
    while (*link != nullptr && (*link)->row < rowB) {
      link = &(*link)->nextInColumn;
    }
    elementA->nextInColumn = *link;
    *link = elementA;
    elementA->row = rowB;
  } else if (elementB != nullptr) {
    // Up to just after the last element above rowA.
    SparseElement** linkB = between != nullptr ? &between->nextInColumn : linkA;
    while (*linkB != elementB) {
      linkB = &(*linkB)->nextInColumn;
    }
    *linkB = elementB->nextInColumn;
    // If nothing lies between the two rows, linkA and linkB are the same link; the element then
    // returns to its old place and only its row number changes.
    elementB->nextInColumn = *linkA;
    *linkA = elementB;
    elementB->row = rowA;
  }
}

// The same for the elements of two columns within one row. columnA < columnB.
void ExchangeRowElements(SMPmatrix* matrix, int columnA, SparseElement* elementA, int columnB,
                         SparseElement* elementB, int row) {
  // Mirrors ExchangeColumnElements with row lists and row fingers, so a change to the linking in
  // one needs the same change in the other.
  SparseElement** linkA = RowStart(matrix, row);
  while (*linkA != nullptr && (*linkA)->column < columnA) {
    linkA = &(*linkA)->nextInRow;
  }
  SparseElement* between = DiagonalBetween(matrix, row, columnA, columnB);
  if (elementA != nullptr && elementB != nullptr) {
    // As with columns, adjacent elements would end up linked to themselves in the general branch.
    if (elementA->nextInRow == elementB) {
      elementA->nextInRow = elementB->nextInRow;
      elementB->nextInRow = elementA;
      *linkA = elementB;
    } else {
      SparseElement** linkB = between != nullptr ? &between->nextInRow : &elementA->nextInRow;
      while (*linkB != elementB) {
        linkB = &(*linkB)->nextInRow;
      }
      std::swap(elementA->nextInRow, elementB->nextInRow);
      *linkA = elementB;
      *linkB = elementA;
    }
    elementA->column = columnB;
    elementB->column = columnA;
  } else if (elementA != nullptr) {
    *linkA = elementA->nextInRow;
    SparseElement** link = between != nullptr ? &between->nextInRow : linkA;
    while (*link != nullptr && (*link)->column < columnB) {
      link = &(*link)->nextInRow;
    }
    elementA->nextInRow = *link;
    *link = elementA;
    elementA->column = columnB;
  } else if (elementB != nullptr) {
    SparseElement** linkB = between != nullptr ? &between->nextInRow : linkA;
    while (*linkB != elementB) {
      linkB = &(*linkB)->nextInRow;
    }
    *linkB = elementB->nextInRow;
    // When linkA and linkB coincide, this puts the element back where it was, and only the column
    // number changes.
    elementB->nextInRow = *linkA;
    *linkA = elementB;
    elementB->column = columnA;
  }
}

// Merges the two rows by column and lets ExchangeColumnElements treat one column at a time. With
// row A in columns 1 and 4 and row B in columns 4 and 7, column 1 moves A's element, column 4
// trades both and column 7 moves B's. Diagonal pointers and Markowitz products are left to the
// caller.
void RowExchange(SMPmatrix* matrix, int rowA, int rowB) {
  if (rowA > rowB) {
    std::swap(rowA, rowB);
  }
  // Starts at the heads, not at the fingers, because the finished multipliers left of the step
  // have to travel with their rows.
  SparseElement* inA = matrix->firstInRow[rowA];
  SparseElement* inB = matrix->firstInRow[rowB];
  while (inA != nullptr || inB != nullptr) {
    // Read the successors first: the exchange relinks only column lists, but
    // it does so through these very elements.
    if (inB == nullptr || (inA != nullptr && inA->column < inB->column)) {
      SparseElement* next = inA->nextInRow;
      ExchangeColumnElements(matrix, rowA, inA, rowB, nullptr, inA->column);
      inA = next;
    } else if (inA == nullptr || inB->column < inA->column) {
      SparseElement* next = inB->nextInRow;
      ExchangeColumnElements(matrix, rowA, nullptr, rowB, inB, inB->column);
      inB = next;
    } else {
      SparseElement* nextA = inA->nextInRow;
      SparseElement* nextB = inB->nextInRow;
      ExchangeColumnElements(matrix, rowA, inA, rowB, inB, inA->column);
      inA = nextA;
      inB = nextB;
    }
  }
  // Counts and fingers describe the row's contents, so they follow the elements to the new
  // position.
  if (matrix->internalVectorsAllocated) {
    std::swap(matrix->markowitzRow[rowA], matrix->markowitzRow[rowB]);
    std::swap(matrix->rowFinger[rowA], matrix->rowFinger[rowB]);
  }
  std::swap(matrix->firstInRow[rowA], matrix->firstInRow[rowB]);
  // The inverse map is rewritten from the swapped one, so an external equation number still finds
  // its cells: if number 12 sat at internal row 3 and moves to 8, its entry becomes 8.
  std::swap(matrix->intToExtRowMap[rowA], matrix->intToExtRowMap[rowB]);
  matrix->extToIntRowMap[matrix->intToExtRowMap[rowA]] = rowA;
  matrix->extToIntRowMap[matrix->intToExtRowMap[rowB]] = rowB;
}

// The column counterpart of RowExchange: it relinks row lists while walking two column lists, and
// likewise leaves diagonal pointers and products to the caller.
void ColumnExchange(SMPmatrix* matrix, int columnA, int columnB) {
  if (columnA > columnB) {
    std::swap(columnA, columnB);
  }
  // Begins at the heads so that the finished part above the step moves along with its column.
  SparseElement* inA = matrix->firstInColumn[columnA];
  SparseElement* inB = matrix->firstInColumn[columnB];
  while (inA != nullptr || inB != nullptr) {
    if (inB == nullptr || (inA != nullptr && inA->row < inB->row)) {
      SparseElement* next = inA->nextInColumn;
      ExchangeRowElements(matrix, columnA, inA, columnB, nullptr, inA->row);
      inA = next;
    } else if (inA == nullptr || inB->row < inA->row) {
      SparseElement* next = inB->nextInColumn;
      ExchangeRowElements(matrix, columnA, nullptr, columnB, inB, inB->row);
      inB = next;
    } else {
      SparseElement* nextA = inA->nextInColumn;
      SparseElement* nextB = inB->nextInColumn;
      ExchangeRowElements(matrix, columnA, inA, columnB, inB, inA->row);
      inA = nextA;
      inB = nextB;
    }
  }
  if (matrix->internalVectorsAllocated) {
    std::swap(matrix->markowitzColumn[columnA], matrix->markowitzColumn[columnB]);
    std::swap(matrix->columnFinger[columnA], matrix->columnFinger[columnB]);
  }
  std::swap(matrix->firstInColumn[columnA], matrix->firstInColumn[columnB]);
  std::swap(matrix->intToExtColMap[columnA], matrix->intToExtColMap[columnB]);
  matrix->extToIntColMap[matrix->intToExtColMap[columnA]] = columnA;
  matrix->extToIntColMap[matrix->intToExtColMap[columnB]] = columnB;
}

// The search begins behind the column finger, so the row must lie in the active part. Null means
// that the cell does not exist.
SparseElement* ElementAt(SMPmatrix* matrix, int row, int column) {
  for (SparseElement* element = *ColumnStart(matrix, column); element != nullptr && element->row <= row;
       element = element->nextInColumn) {
    if (element->row == row) {
      return element;
    }
  }
  return nullptr;
}

void ExchangeRowsAndColumns(SMPmatrix* matrix, SparseElement* pivot, int step) {
  const int row = pivot->row;
  const int column = pivot->column;
  if (row == step && column == step) {
    return;
  }
  int* products = matrix->markowitzProduct;
  // A diagonal pivot moves its row and column together, so the two positions simply trade products
  // and diagonal pointers, and the number of singletons stays the same.
  if (row == column) {
    RowExchange(matrix, step, row);
    ColumnExchange(matrix, step, column);
    std::swap(products[step], products[row]);
    std::swap(matrix->diagonal[step], matrix->diagonal[row]);
    return;
  }

  // Saved before the exchanges, because the singleton count is corrected from the old and new
  // product of each position touched.
  const int oldStep = products[step];
  const int oldRow = products[row];
  const int oldColumn = products[column];
  if (row != step) {
    RowExchange(matrix, step, row);
    // Already final at this point: the column exchange that follows involves `step` and `column`,
    // neither of which is `row`.
    products[row] = PositionProduct(matrix, row);
    AdjustSingletons(matrix, oldRow, products[row]);
  }
  if (column != step) {
    ColumnExchange(matrix, step, column);
    products[column] = PositionProduct(matrix, column);
    AdjustSingletons(matrix, oldColumn, products[column]);
    // The exchange brought another element, or none, to this place; a null diagonal is valid and
    // is what the searches test for.
    matrix->diagonal[column] = ElementAt(matrix, column, column);
  }
  if (row != step) {
    matrix->diagonal[row] = ElementAt(matrix, row, row);
  }
  matrix->diagonal[step] = ElementAt(matrix, step, step);
  // Position `step` is affected by both exchanges, so its product is settled last.
  products[step] = PositionProduct(matrix, step);
  AdjustSingletons(matrix, oldStep, products[step]);
}

SparseElement* CreateFillin(SMPmatrix* matrix, int row, int column, SparseElement** columnLink,
                            SparseElement** rowLink) {
  SparseElement* fillin = SparseCreateElement(matrix, row, column, columnLink, true, rowLink);
  if (fillin == nullptr) {
    return nullptr;
  }
  ++matrix->markowitzRow[row];
  matrix->markowitzProduct[row] = PositionProduct(matrix, row);
  // The row count has just left 0; together with a non-zero column count this makes the product
  // non-zero, so a singleton is lost.
  if (matrix->markowitzRow[row] == 1 && matrix->markowitzColumn[row] != 0) {
    --matrix->singletons;
  }
  ++matrix->markowitzColumn[column];
  matrix->markowitzProduct[column] = PositionProduct(matrix, column);
  // Reads the row count after the increase above. For a fill-in on the diagonal with both counts
  // at 0, the first test fails on the column count and this one holds, so the singleton is taken
  // off once.
  if (matrix->markowitzRow[column] != 0 && matrix->markowitzColumn[column] == 1) {
    --matrix->singletons;
  }
  return fillin;
}

// Eliminates one step with the pivot on the diagonal, creating fill-ins as
// the update reaches cells that do not exist yet.
void RowColumnElimination(SMPmatrix* matrix, SparseElement* pivot) {
  // Checked before the reciprocal is taken; only an exact zero stops the step, since size was
  // judged when the pivot was chosen.
  if (pivot->value == 0.0) {
    matrix->error = SparseErrorSingular;
    return;
  }
  pivot->value = 1.0 / pivot->value;

  // Per row below the pivot, the last element reached so far: the updates of
  // one row come in ascending columns, so a fill-in's place in its row lies
  // after it. The row's element in the pivot column starts it.
  SparseScratch* reached = matrix->intermediate;
  for (SparseElement* lower = pivot->nextInColumn; lower != nullptr; lower = lower->nextInColumn) {
    reached[lower->row].element = lower;
  }

  for (SparseElement* upper = pivot->nextInRow; upper != nullptr; upper = upper->nextInRow) {
    // Scaled before use, so the update needs no division. From rows (4, 2) and (6, 5) the pivot
    // becomes 0.25, the 2 becomes 0.5 and the 5 becomes 5 - 0.5 * 6 = 2.
    upper->value *= pivot->value;
    SparseElement** link = &upper->nextInColumn;
    for (SparseElement* lower = pivot->nextInColumn; lower != nullptr; lower = lower->nextInColumn) {
      const int row = lower->row;
      // Both columns are sorted by row, so the link only moves forward and the column is passed
      // through once for all rows.
      while (*link != nullptr && (*link)->row < row) {
        link = &(*link)->nextInColumn;
      }
      SparseElement* target = *link;
      // Having reached a greater row or the end proves the cell absent, and the link is exactly
      // where it belongs. The new cell starts at 0 and then takes the update like any other.
      if (target == nullptr || target->row > row) {
        target = CreateFillin(matrix, row, upper->column, link, &reached[row].element->nextInRow);
        if (target == nullptr) {
          matrix->error = SparseErrorNoMemory;
          return;
        }
      }
      target->value -= upper->value * lower->value;
      reached[row].element = target;
      link = &target->nextInColumn;
    }
  }
}

// Removes the finished pivot's row and column from the counts: rows below it lose their element in
// the pivot column, columns to its right lose theirs in the pivot row. Fill-ins were already
// counted by CreateFillin.
void UpdateMarkowitzNumbers(SMPmatrix* matrix, const SparseElement* pivot) {
  int* rowCounts = matrix->markowitzRow;
  int* columnCounts = matrix->markowitzColumn;
  for (const SparseElement* element = pivot->nextInColumn; element != nullptr; element = element->nextInColumn) {
    const int row = element->row;
    --rowCounts[row];
    matrix->markowitzProduct[row] = PositionProduct(matrix, row);
    if (rowCounts[row] == 0) {
      ++matrix->singletons;
    }
  }
  for (const SparseElement* element = pivot->nextInRow; element != nullptr; element = element->nextInRow) {
    const int column = element->column;
    --columnCounts[column];
    matrix->markowitzProduct[column] = PositionProduct(matrix, column);
    // With a row count of 0 the product was 0 before this decrease, so the position must not be
    // counted as a new singleton.
    if (columnCounts[column] == 0 && rowCounts[column] != 0) {
      ++matrix->singletons;
    }
  }
}

int OrderAndFactor(SMPmatrix* matrix) {
  const int size = matrix->size;
  int step = 1;
  if (!matrix->internalVectorsAllocated && !SparseCreateInternalVectors(matrix)) {
    return matrix->error;
  }

  if (!matrix->needsOrdering) {
    // Try the kept order; the first step whose pivot fails the relative test
    // starts a reordering of the rest.
    for (; step <= size; ++step) {
      SparseElement* pivot = matrix->diagonal[step];
      if (pivot == nullptr) {
        break;
      }
      const double largest = LargestInColumn(pivot->nextInColumn);
      // With a threshold of 0.001 and 50 as the largest value below, a pivot of 0.02 is refused,
      // as 0.05 is not less than 0.02. A zero pivot is refused too, so it leads to a reordering
      // rather than an error.
      if (!(largest * matrix->relativeThreshold < Magnitude(pivot))) {
        break;
      }
      RowColumnElimination(matrix, pivot);
      if (matrix->error != SparseErrorNone) {
        return matrix->error;
      }
    }
    if (step > size) {
      matrix->needsOrdering = 0;
      matrix->factored = 1;
      return matrix->error;
    }
  } else {
    // Needed before the first ordering only; once rows are linked, SparseCreateElement enters new
    // cells in their row lists itself.
    if (!matrix->rowsLinked) {
      SparseLinkRows(matrix);
    }
  }
  // The reordering below may add fill-ins for the steps it chooses; until it
  // completes, the structure does not cover a kept order.
  matrix->needsOrdering = 1;

  // Steps taken in the kept order leave fingers and products behind, so all are rebuilt here. The
  // order matters: counting starts from the fingers, and the products need the counts.
  InitFingers(matrix, step);
  CountMarkowitz(matrix, step);
  MarkowitzProducts(matrix, step);
  for (; step <= size; ++step) {
    SparseElement* pivot = SearchForPivot(matrix, step);
    if (pivot == nullptr) {
      matrix->error = SparseErrorSingular;
      return SparseErrorSingular;
    }
    // The elimination expects the pivot on the diagonal at `step`, with its row and column lists
    // already in their new order.
    ExchangeRowsAndColumns(matrix, pivot, step);
    RowColumnElimination(matrix, pivot);
    if (matrix->error != SparseErrorNone) {
      return matrix->error;
    }
    UpdateMarkowitzNumbers(matrix, pivot);
    // Comes last, because the search, exchange and elimination still treat row and column `step`
    // as active.
    AdvanceFingers(matrix, step);
  }
  // Reached only when all steps are done, so the structure now holds all fill-ins of this order
  // and spFactor may rely on it.
  matrix->needsOrdering = 0;
  matrix->factored = 1;
  return matrix->error;
}

}  // namespace

// Makes only vectors that are still null, so a call after a failed attempt carries on with what is
// already there.
bool SparseCreateInternalVectors(SMPmatrix* matrix) {
  // Sized by the capacity rather than the current size: the size may grow
  // within the capacity without these being made again.
  const std::int64_t entries = static_cast<std::int64_t>(matrix->allocatedSize) + 1;
  if (matrix->markowitzRow == nullptr) {
    matrix->markowitzRow = static_cast<int*>(AllocZeroed(SparseBytes(entries, sizeof(int))));
  }
  if (matrix->markowitzColumn == nullptr) {
    matrix->markowitzColumn = static_cast<int*>(AllocZeroed(SparseBytes(entries, sizeof(int))));
  }
  if (matrix->markowitzProduct == nullptr) {
    // One entry longer than the others, for the slot at size + 1 that the diagonal searches use.
    matrix->markowitzProduct = static_cast<int*>(AllocZeroed(SparseBytes(entries + 1, sizeof(int))));
  }
  if (matrix->directFlags == nullptr) {
    matrix->directFlags = static_cast<int*>(AllocZeroed(SparseBytes(entries, sizeof(int))));
  }
  if (matrix->intermediate == nullptr) {
    matrix->intermediate = static_cast<SparseScratch*>(AllocZeroed(SparseBytes(entries, sizeof(SparseScratch))));
  }
  if (matrix->columnFinger == nullptr) {
    matrix->columnFinger = static_cast<SparseElement**>(AllocZeroed(SparseBytes(entries, sizeof(SparseElement*))));
  }
  if (matrix->rowFinger == nullptr) {
    matrix->rowFinger = static_cast<SparseElement**>(AllocZeroed(SparseBytes(entries, sizeof(SparseElement*))));
  }
  if (matrix->markowitzRow == nullptr || matrix->markowitzColumn == nullptr || matrix->markowitzProduct == nullptr ||
      matrix->directFlags == nullptr || matrix->intermediate == nullptr || matrix->columnFinger == nullptr ||
      matrix->rowFinger == nullptr) {
    matrix->error = SparseErrorNoMemory;
    return false;
  }
  // Set once all vectors exist, because RowExchange and ColumnExchange access the counts and
  // fingers on the strength of this flag.
  matrix->internalVectorsAllocated = 1;
  return true;
}

int spOrderAndFactor(SMPmatrix* matrix, double relativeThreshold, double absoluteThreshold) {
  // A matrix still marked singular fails this check and aborts, so callers must clear it first or
  // hold it back as SMPreorder does.
  SPARSE_CHECK(SparseIsValid(matrix) && !matrix->factored);
  matrix->error = SparseErrorNone;
  // A relative threshold outside the range above 0 up to 1 means keeping the last one; a negative
  // absolute threshold does the same. Accepted values are stored and outlive the call.
  if (relativeThreshold <= 0.0 || relativeThreshold > 1.0) {
    relativeThreshold = matrix->relativeThreshold;
  }
  matrix->relativeThreshold = relativeThreshold;
  if (absoluteThreshold < 0.0) {
    absoluteThreshold = matrix->absoluteThreshold;
  }
  matrix->absoluteThreshold = absoluteThreshold;

  try {
    return OrderAndFactor(matrix);
  } catch (...) {
    // Out of memory part-way: the structure may lack fill-ins of the steps
    // taken, so only a fresh ordering may follow.
    matrix->needsOrdering = 1;
    matrix->factored = 0;
    throw;
  }
}

// Works through the columns from left to right: each column is updated with the finished columns
// to its left and then gets its own pivot. No pivot is chosen and no cell is created.
int spFactor(SMPmatrix* matrix) {
  SPARSE_CHECK(SparseIsValid(matrix) && !matrix->factored);
  if (matrix->needsOrdering) {
    // The first 0 keeps the stored relative threshold, while the second is accepted as a value and
    // sets the absolute threshold to 0.
    return spOrderAndFactor(matrix, 0.0, 0.0);
  }
  if (!matrix->partitioned) {
    spPartition(matrix, 0);
  }

  const int size = matrix->size;
  SparseElement** diagonal = matrix->diagonal;
  SparseScratch* scratch = matrix->intermediate;
  auto zeroPivot = [matrix]() {
    // The matrix stays unfactored with partly reduced values, but the kept order is not discarded;
    // after a reload SMPreorder tries it again first.
    matrix->error = SparseErrorSingular;
    return SparseErrorSingular;
  };

  if (size >= 1) {
    // Column 1 has nothing above its diagonal, so it needs no update, just the reciprocal of its
    // pivot.
    if (diagonal[1] == nullptr || diagonal[1]->value == 0.0) {
      return zeroPivot();
    }
    diagonal[1]->value = 1.0 / diagonal[1]->value;
  }

  for (int k = 2; k <= size; ++k) {
    if (diagonal[k] == nullptr) {
      return zeroPivot();
    }
    double pivot = 0.0;
    if (matrix->directFlags[k]) {
      // Direct addressing: the column is spread over the scratch vector by row number, so updates
      // need no search in the list.
      for (SparseElement* element = matrix->firstInColumn[k]; element != nullptr; element = element->nextInColumn) {
        scratch[element->row].value = element->value;
      }
      // Ends at the diagonal, which was checked above to exist, so the walk cannot run off the
      // list. Ascending rows are essential: a value must have received the updates of the rows
      // before it when it becomes a factor.
      for (SparseElement* upper = matrix->firstInColumn[k]; upper->row < k; upper = upper->nextInColumn) {
        const int row = upper->row;
        const double factor = scratch[row].value * diagonal[row]->value;
        upper->value = factor;
        // Rows reached here have a cell in column k, because the ordering created the fill-ins;
        // for a missing cell the update would go to a stale scratch entry.
        for (SparseElement* lower = diagonal[row]->nextInColumn; lower != nullptr; lower = lower->nextInColumn) {
          scratch[lower->row].value -= factor * lower->value;
        }
      }
      for (SparseElement* lower = diagonal[k]->nextInColumn; lower != nullptr; lower = lower->nextInColumn) {
        lower->value = scratch[lower->row].value;
      }
      // The diagonal's updated value exists only in the scratch vector; the element itself is
      // overwritten with the reciprocal below.
      pivot = scratch[k].value;
    } else {
      for (SparseElement* element = matrix->firstInColumn[k]; element != nullptr; element = element->nextInColumn) {
        // Indirect addressing: the scratch vector holds element addresses, so updates go straight
        // into the cells and nothing is copied back. The arithmetic is the same as in the direct
        // branch.
        scratch[element->row].element = element;
      }
      for (SparseElement* upper = matrix->firstInColumn[k]; upper->row < k; upper = upper->nextInColumn) {
        const int row = upper->row;
        upper->value *= diagonal[row]->value;
        const double factor = upper->value;
        for (SparseElement* lower = diagonal[row]->nextInColumn; lower != nullptr; lower = lower->nextInColumn) {
          scratch[lower->row].element->value -= factor * lower->value;
        }
      }
      pivot = diagonal[k]->value;
    }
    // Only an exact zero is refused; a tiny pivot is accepted, because this route has no threshold
    // test.
    if (pivot == 0.0) {
      return zeroPivot();
    }
    diagonal[k]->value = 1.0 / pivot;
  }

  matrix->factored = 1;
  matrix->error = SparseErrorNone;
  return SparseErrorNone;
}

void spPartition(SMPmatrix* matrix, int mode) {
  SPARSE_CHECK(SparseIsSparse(matrix));
  (void)mode;  // only the automatic choice is used
  // The choice is made once and kept; it affects the way a column is worked on, not the result.
  if (matrix->partitioned) {
    return;
  }
  if (!matrix->internalVectorsAllocated && !SparseCreateInternalVectors(matrix)) {
    return;
  }
  matrix->partitioned = 1;

  // Scratch: the number of elements below each diagonal.
  int* belowDiagonal = matrix->markowitzProduct;
  const int size = matrix->size;
  for (int column = 1; column <= size; ++column) {
    int count = 0;
    if (matrix->diagonal[column] != nullptr) {
      for (const SparseElement* element = matrix->diagonal[column]->nextInColumn; element != nullptr;
           element = element->nextInColumn) {
        ++count;
      }
    }
    // Overwrites the Markowitz products, which is harmless between orderings because
    // MarkowitzProducts computes them afresh for the next one.
    belowDiagonal[column] = count;
  }
  for (int column = 1; column <= size; ++column) {
    std::int64_t inColumn = 0;
    std::int64_t aboveDiagonal = 0;
    std::int64_t operations = 0;
    for (const SparseElement* element = matrix->firstInColumn[column]; element != nullptr;
         element = element->nextInColumn) {
      ++inColumn;
      if (element->row < column) {
        ++aboveDiagonal;
        // Adds the updates that the inner loop of spFactor will make for this upper element, one
        // for each cell below the diagonal of column `element->row`.
        operations += belowDiagonal[element->row];
      }
    }
    // Weighs the updates against the cost of copying the column. With 5 elements, 3 of them above
    // the diagonal causing 9 updates, 12 > 9 chooses direct addressing; with 4 elements, 1 above
    // causing 2 updates, 3 > 10 fails and the column stays indirect.
    matrix->directFlags[column] = (aboveDiagonal + operations > 3 * inColumn - 2 * aboveDiagonal) ? 1 : 0;
  }
}
