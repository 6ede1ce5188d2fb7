// The result records an engine's report data leaves for the report writers and model queries:
// the report record in result buffer 1 with its arrays (buffers 13 to 16), the worksheet items of
// variables and rows (buffer 17, their right sides' texts in buffer 28), the bound items (buffer 19,
// texts in buffer 20) and the distinct sheets (buffer 21). The stores behind ordinals 36 and 37.
#pragma once

#include <windows.h>

#include "xlcall.h"

#include <cstdint>

#include "solve/solve_services.h"

struct SolveContext;

// One variable, row or bound: its cell, its area or constraint number and its kind.
struct ResultItem {
  int32_t row;
  int32_t column;
  IDSHEET sheet;
  uint16_t number;
  const wchar_t* text;  // the right side's text, or null
  int32_t kind;
  int32_t variable;  // bound items: the variable of the cell; -1 otherwise
};

struct ReportRecord {
  int32_t code1, code2;
  int32_t hasFirst, hasSecond;
  int32_t n;
  double *lower, *point, *upper, *variableValues;
  int32_t m;
  double *rowLower, *rowValues, *rowUpper, *rowExtra;
  int32_t p;
  double* perVariable[9];
  int32_t q;
  double* perRow[3];
  int32_t boundCount;
  ResultItem* variableItems;
  ResultItem* rowItems;
  ResultItem* boundItems;
  int32_t sheetCount;
  IDSHEET* sheetIds;
  const wchar_t** sheetNames;
  const double* savedValues;
  int64_t startTime;
  int64_t storeTime;
  // The run's counts as its statistics give them: iterations over every subproblem and local
  // solve, subproblems, and integer solutions found.
  int32_t iterations, subproblems, integerSolutions;
  int32_t objectiveZero;
};

// Result buffer 2 after ordinal 37: the engine's two words, the table's shape and its strings (in
// buffer 22: rows x columns pointers, then the narrow texts, row by row).
struct StringTableHeader {
  intptr_t word1, word2;
  int32_t rows, columns;
  const char* const* strings;
};

class ResultRecordStore : public ReportStore {
 public:
  explicit ResultRecordStore(SolveContext& context) : m_context(context) {}
  int32_t StoreReportData(int32_t code1, int32_t code2, void* record, void* second) override;
  int32_t PutStringTable(intptr_t a, intptr_t b, intptr_t c, int32_t count, const char* const* strings) override;

 private:
  bool Store(int32_t code1, int32_t code2, void* record, void* second);
  SolveContext& m_context;
};
