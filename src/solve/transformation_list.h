// The lists a model build that transformed the model leaves for the Transformation report: result
// buffer 2 lists the artificial variables, buffer 3 the artificial constraints. Each item has the
// cell it was created for, the construct it came from and its type.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SolveContext;

// Origins of an artificial item.
enum TransformationOrigin : int32_t {
  kOriginNone = 0, kOriginIf = 1, kOriginNot = 2, kOriginAnd = 3, kOriginOr = 4, kOriginMax = 5, kOriginMin = 6,
  kOriginAbs = 7, kOriginGreater = 8, kOriginLess = 9, kOriginBinaryProduct = 10,
};
// Types: of a variable 2 binary, 3 integer, 4 continuous; of a constraint 4 "<= 0", 6 ">= 0", 1 "= 0"
// (the report names the first two only).
enum TransformationType : int32_t {
  kAddedBinary = 2, kAddedInteger = 3, kAddedContinuous = 4, kAddedLessEqual = 4, kAddedGreaterEqual = 6,
  kAddedEqual = 1,
};

struct TransformationItem {
  int32_t type = 0;
  int32_t origin = 0;
  std::wstring cell;  // the created cell's reference, "Sheet1!$C$5" or "[Book]Sheet1!$C$5"
};

// What a buffer holds: the counts, then per artificial item its type, origin and cell text.
struct TransformationList {
  int32_t artificial;
  int32_t original;  // variables or constraints of the model before the transformation
  const int32_t* types;
  const int32_t* origins;
  const wchar_t* const* cells;
};

inline constexpr int kAddedVariablesBuffer = 2;
inline constexpr int kAddedConstraintsBuffer = 3;

// Copies the list into result buffer `buffer` (tagged as a transformation list); 1, or 0 when the
// buffer cannot be allocated (the buffer is then empty).
int32_t StoreTransformationList(SolveContext& context, int buffer, int32_t original,
                                const std::vector<TransformationItem>& items);
// The model build's added variables and rows: both lists stored when both are non-empty, nothing
// otherwise. 1, or 0 when a buffer cannot be allocated (neither list is then left).
int32_t StorePatterns(SolveContext& context, int32_t originalVariables, int32_t originalConstraints,
                      const std::vector<TransformationItem>& variables, const std::vector<TransformationItem>& rows);
// The list in result buffer `buffer`, or null when the buffer holds something else.
const TransformationList* GetTransformationList(int buffer);
