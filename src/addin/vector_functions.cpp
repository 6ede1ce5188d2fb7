// DOTPRODUCT, QUADPRODUCT and QUADTERM: dot products, linear plus quadratic forms and bilinear
// forms over cell references, read from the spreadsheet in chunks of whole rows so that no array
// the spreadsheet builds exceeds 6553 cells.
#include <array>
#include <vector>

#include "addin/xll_exports.h"
#include "hostbridge/capi_bridge.h"
#include "hostbridge/xloper_convert.h"
#include "xlcall_functions.h"

namespace {

constexpr long kChunkCells = 6553;
// Bounds three things: the areas of an argument, its chunks, and the rows of the DotProduct12
// answer, which must fit g_dotResults.
constexpr size_t kDotLimit = 512;
constexpr size_t kQuadLimit = 32;

// Finish turns kUncalced into a null answer and kFailed into #VALUE!, so the two must stay apart
// on the way up.
enum Outcome { kOk = 0, kUncalced = 1, kFailed = 2 };

// The chunks of one argument: arrays the spreadsheet made, freed with xlFree when done.
class ChunkList {
 public:
  explicit ChunkList(size_t limit) : limit_(limit) {}
  ~ChunkList() { Free(); }
  ChunkList(const ChunkList&) = delete;
  ChunkList& operator=(const ChunkList&) = delete;

  // xlCoerce arrays belong to the spreadsheet and go back through xlFree. Clearing the list keeps
  // a later Free or the destructor from returning them twice.
  void Free() {
    for (XLOPER12& chunk : chunks_) CallExcel12(xlFree, nullptr, 1, &chunk);
    chunks_.clear();
  }

  // Starts by freeing, so one list can serve two arguments in turn, as in QuadProduct12. A read
  // that stops halfway leaves the list empty.
  Outcome Read(const XLOPER12* argument) {
    Free();
    const Outcome outcome = ReadAreas(argument);
    if (outcome != kOk) Free();
    return outcome;
  }

  size_t CellCount() const {
    size_t total = 0;
    for (const XLOPER12& chunk : chunks_) total += static_cast<size_t>(chunk.val.array.rows) * chunk.val.array.columns;
    return total;
  }

  // The number at a flattened position; false past the end or for anything but a number.
  bool Element(size_t position, double* value) const {
    // Chunks hold whole rows in order, so positions run row by row across them. With 3 columns the
    // first chunk has 2184 rows, 6552 cells; position 6553 becomes position 1 of the second chunk.
    for (const XLOPER12& chunk : chunks_) {
      const size_t cells = static_cast<size_t>(chunk.val.array.rows) * chunk.val.array.columns;
      if (position < cells) {
        const XLOPER12& cell = chunk.val.array.lparray[position];
        if (cell.xltype != xltypeNum) return false;
        *value = cell.val.num;
        return true;
      }
      position -= cells;
    }
    return false;
  }

 private:
  // Accepts references alone: a literal array or a plain number as argument ends in kFailed.
  Outcome ReadAreas(const XLOPER12* argument) {
    if (argument == nullptr) return kFailed;
    IDSHEET sheet = 0;
    std::vector<XLREF12> areas;
    if (argument->xltype == xltypeSRef) {
      areas.push_back(argument->val.sref.ref);
    } else if (argument->xltype == xltypeRef && argument->val.mref.lpmref != nullptr) {
      sheet = argument->val.mref.idSheet;
      const XLMREF12* list = argument->val.mref.lpmref;
      // Tested before the copy below; reftbl is declared with one element but is followed in
      // memory by count entries.
      if (list->count > limit_) return kFailed;
      areas.assign(list->reftbl, list->reftbl + list->count);
    } else {
      return kFailed;
    }
    for (const XLREF12& area : areas) {
      const long columns = static_cast<long>(area.colLast) - area.colFirst + 1;
      const long rows = static_cast<long>(area.rwLast) - area.rwFirst + 1;
      if (columns <= 0 || rows <= 0) return kFailed;
      // Whole rows per run: 3 columns give 6553 / 3 = 2184, so 5000 rows are read as 2184, 2184
      // and 632. More than 6553 columns would make the quotient 0 and the loop would not advance,
      // hence the other branch.
      const long perRun = columns > kChunkCells ? rows : kChunkCells / columns;
      for (long first = 0; first < rows; first += perRun) {
        // Counts the chunks of all areas together. With a limit of 32, a 448 by 448 range takes 32
        // runs of 14 rows and just fits; 449 by 449 needs a 33rd and fails.
        if (chunks_.size() >= limit_) return kFailed;
        XLMREF12 run{};
        run.count = 1;
        run.reftbl[0] = area;
        run.reftbl[0].rwFirst = static_cast<RW>(area.rwFirst + first);
        // rwLast is inclusive, hence the - 1; min cuts the last run at the end of the area.
        run.reftbl[0].rwLast = static_cast<RW>(area.rwFirst + std::min(rows, first + perRun) - 1);
        XLOPER12 reference{};
        reference.xltype = xltypeRef;
        reference.val.mref.lpmref = &run;
        reference.val.mref.idSheet = sheet;
        XLOPER12 type{};
        type.xltype = xltypeInt;
        type.val.w = xltypeMulti;
        XLOPER12 chunk{};
        const int rc = CallExcel12(xlCoerce, &chunk, 2, &reference, &type);
        // A cell in the range still awaits calculation. This is no error: the function must give
        // up quietly, and the spreadsheet calls it again once the cell is calculated.
        if (rc == xlretUncalced) return kUncalced;
        if (rc != xlretSuccess) return kFailed;
        if (chunk.xltype != xltypeMulti) {
          CallExcel12(xlFree, nullptr, 1, &chunk);
          return kFailed;
        }
        chunks_.push_back(chunk);
      }
    }
    return kOk;
  }

  size_t limit_;
  std::vector<XLOPER12> chunks_;
};

// xlAbort with FALSE clears a pending user break instead of just testing for it. The answer is not
// looked at, so a break does not stop the computation.
void ClearPendingBreak() {
  XLOPER12 no{};
  no.xltype = xltypeBool;
  no.val.xbool = FALSE;
  CallExcel12(xlAbort, nullptr, 1, &no);
}

XLOPER12 ValueError() {
  XLOPER12 error{};
  error.xltype = xltypeErr;
  error.val.err = xlerrValue;
  return error;
}

XLOPER12 Number(double value) {
  XLOPER12 number{};
  number.xltype = xltypeNum;
  number.val.num = value;
  return number;
}

// Results are static because the spreadsheet reads them after the function has returned; each is
// overwritten by the next call of its function.
std::array<XLOPER12, kDotLimit> g_dotResults{};
XLOPER12 g_dotResult{};
XLOPER12 g_quadProductResult{};
XLOPER12 g_quadTermResult{};

// The value counts just for kOk, so callers pass {} with other outcomes.
LPXLOPER12 Finish(Outcome outcome, XLOPER12& result, const XLOPER12& value) {
  if (outcome == kUncalced) return nullptr;
  result = outcome == kOk ? value : ValueError();
  return &result;
}

// Reads an argument, clearing a pending break after a successful read.
Outcome ReadArgument(ChunkList& list, const XLOPER12* argument) {
  const Outcome outcome = list.Read(argument);
  if (outcome == kOk) ClearPendingBreak();
  return outcome;
}

// Null counts as omitted too, since Excel4Call::Arg hands a null pointer through unchanged.
bool Omitted(const XLOPER12* argument) { return argument == nullptr || argument->xltype == xltypeMissing; }

}  // namespace

extern "C" {

// Applies the shorter list to each successive block of the longer one, whichever argument it came
// from. A 3-cell vector against a 4 by 3 range gives 12 / 3 = 4 sums, one per row, as a column.
LPXLOPER12 WINAPI DotProduct12(LPXLOPER12 variables, LPXLOPER12 coefficients) {
  try {
    ChunkList v(kDotLimit);
    ChunkList c(kDotLimit);
    Outcome outcome = ReadArgument(v, variables);
    if (outcome == kOk) outcome = ReadArgument(c, coefficients);
    if (outcome != kOk) return Finish(outcome, g_dotResult, {});
    const bool coefficientsShort = c.CellCount() < v.CellCount();
    const ChunkList& shortList = coefficientsShort ? c : v;
    const ChunkList& longList = coefficientsShort ? v : c;
    const size_t s = shortList.CellCount();
    const size_t total = longList.CellCount();
    // The zero test must come first, as it guards the remainder and the division.
    if (s == 0 || total % s != 0 || total / s > kDotLimit) return Finish(kFailed, g_dotResult, {});
    const size_t count = total / s;
    for (size_t k = 0; k < count; ++k) {
      double sum = 0;
      for (size_t i = 0; i < s; ++i) {
        double a = 0;
        double b = 0;
        if (!shortList.Element(i, &a) || !longList.Element(k * s + i, &b)) return Finish(kFailed, g_dotResult, {});
        sum += a * b;
      }
      g_dotResults[k] = Number(sum);
    }
    if (count == 1) return Finish(kOk, g_dotResult, g_dotResults[0]);
    // The array points into g_dotResults, not at a local, so it outlives the return.
    XLOPER12 array{};
    array.xltype = xltypeMulti;
    array.val.array.lparray = g_dotResults.data();
    array.val.array.rows = static_cast<RW>(count);
    array.val.array.columns = 1;
    return Finish(kOk, g_dotResult, array);
  } catch (...) {
    return Finish(kFailed, g_dotResult, {});
  }
}

// Adds the linear sum and the sum of q(i,j) * x(i) * x(j), without halving. For x = (2, 3), linear
// (1, 4) and quadratic rows (1, 0), (0, 2): 14 + 22 = 36. With both omitted the answer is 0.
LPXLOPER12 WINAPI QuadProduct12(LPXLOPER12 variables, LPXLOPER12 linear, LPXLOPER12 quadratic) {
  try {
    ChunkList x(kQuadLimit);
    ChunkList coefficients(kQuadLimit);
    Outcome outcome = ReadArgument(x, variables);
    if (outcome != kOk) return Finish(outcome, g_quadProductResult, {});
    const size_t n = x.CellCount();
    double total = 0;
    if (!Omitted(linear)) {
      outcome = coefficients.Read(linear);
      if (outcome != kOk) return Finish(outcome, g_quadProductResult, {});
      if (n == 0 || coefficients.CellCount() != n) return Finish(kFailed, g_quadProductResult, {});
      double sum = 0;
      for (size_t i = 0; i < n; ++i) {
        double c = 0;
        double xi = 0;
        if (!coefficients.Element(i, &c) || !x.Element(i, &xi)) return Finish(kFailed, g_quadProductResult, {});
        sum += c * xi;
      }
      total = sum + 0;
      ClearPendingBreak();
    }
    if (!Omitted(quadratic)) {
      // Replaces the linear coefficients in the same list; their sum is already in total.
      outcome = coefficients.Read(quadratic);
      if (outcome != kOk) return Finish(outcome, g_quadProductResult, {});
      if (n == 0 || coefficients.CellCount() != n * n) return Finish(kFailed, g_quadProductResult, {});
      double sum = 0;
      for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j) {
          double q = 0;
          double xi = 0;
          double xj = 0;
          if (!coefficients.Element(i * n + j, &q) || !x.Element(i, &xi) || !x.Element(j, &xj)) {
            return Finish(kFailed, g_quadProductResult, {});
          }
          sum += (q * xi) * xj;
        }
      }
      total = sum + total;
      ClearPendingBreak();
    }
    return Finish(kOk, g_quadProductResult, Number(total));
  } catch (...) {
    return Finish(kFailed, g_quadProductResult, {});
  }
}

// Sums x(i) * q(i,j) * y(j), rows of q going with the first vector. For x = (1, 2), y = (3, 4) and
// the identity matrix: 3 + 8 = 11.
LPXLOPER12 WINAPI QuadTerm12(LPXLOPER12 variables1, LPXLOPER12 variables2, LPXLOPER12 quadratic) {
  try {
    ChunkList x(kQuadLimit);
    ChunkList y(kQuadLimit);
    ChunkList q(kQuadLimit);
    Outcome outcome = ReadArgument(x, variables1);
    if (outcome != kOk) return Finish(outcome, g_quadTermResult, {});
    // Comes after the read of x, so an uncalculated or unreadable first argument is still reported
    // rather than hidden by 0.
    if (Omitted(variables2) || Omitted(quadratic)) return Finish(kOk, g_quadTermResult, Number(0));
    outcome = ReadArgument(y, variables2);
    if (outcome == kOk) outcome = ReadArgument(q, quadratic);
    if (outcome != kOk) return Finish(outcome, g_quadTermResult, {});
    const size_t n = x.CellCount();
    if (n == 0 || y.CellCount() != n || q.CellCount() != n * n) return Finish(kFailed, g_quadTermResult, {});
    double sum = 0;
    for (size_t i = 0; i < n; ++i) {
      for (size_t j = 0; j < n; ++j) {
        double qij = 0;
        double xi = 0;
        double yj = 0;
        if (!q.Element(i * n + j, &qij) || !x.Element(i, &xi) || !y.Element(j, &yj)) {
          return Finish(kFailed, g_quadTermResult, {});
        }
        sum += (qij * xi) * yj;
      }
    }
    ClearPendingBreak();
    return Finish(kOk, g_quadTermResult, Number(sum));
  } catch (...) {
    return Finish(kFailed, g_quadTermResult, {});
  }
}

}  // extern "C"

// ---- the Excel 4 forms: the arguments travel as XLOPER12 copies through the same computation ----
namespace {

// Owns the converted arguments for the length of one call; the flags limit the destructor to slots
// that ConvertXLOperToXLOper12 filled.
struct Excel4Call {
  std::array<XLOPER12, 3> args{};
  std::array<bool, 3> converted{};
  ~Excel4Call() {
    for (size_t i = 0; i < args.size(); ++i) {
      if (converted[i]) FreeXLOper12Copy(&args[i]);
    }
  }
  LPXLOPER12 Arg(size_t i, LPXLOPER source) {
    if (source == nullptr) return nullptr;
    if (ConvertXLOperToXLOper12(source, &args[i]) != 0) {
      // An error record is not a reference, so ReadAreas rejects it and the function answers
      // #VALUE!. The slot stays unflagged and is not freed.
      args[i] = XLOPER12{};
      args[i].xltype = xltypeErr;
      args[i].val.err = xlerrValue;
      return &args[i];
    }
    converted[i] = true;
    return &args[i];
  }
};

// The previous answer is released here, at the next call, because the spreadsheet still reads it
// after the return. Null, meaning uncalculated, passes through.
LPXLOPER Answer4(LPXLOPER12 answer, XLOPER& result) {
  FreeXLOperCopy(&result);
  result = XLOPER{};
  if (answer == nullptr) return nullptr;
  if (ConvertXLOper12ToXLOper(answer, &result) != 0) {
    result = XLOPER{};
    result.xltype = xltypeErr;
    result.val.err = xlerrValue;
  }
  return &result;
}

XLOPER g_dot4{};
XLOPER g_quadProduct4{};
XLOPER g_quadTerm4{};

}  // namespace

extern "C" {

LPXLOPER WINAPI DotProduct4(LPXLOPER variables, LPXLOPER coefficients) {
  try {
    Excel4Call call;
    // The Arg calls may run in any order, as each fills its own slot. The copies live until
    // Answer4 has converted the answer.
    return Answer4(DotProduct12(call.Arg(0, variables), call.Arg(1, coefficients)), g_dot4);
  } catch (...) {
    // Releases the previous answer and returns null, unlike the #VALUE! that DotProduct12 gives
    // for its own exceptions.
    return Answer4(nullptr, g_dot4);
  }
}

LPXLOPER WINAPI QuadProduct4(LPXLOPER variables, LPXLOPER linear, LPXLOPER quadratic) {
  try {
    Excel4Call call;
    return Answer4(QuadProduct12(call.Arg(0, variables), call.Arg(1, linear), call.Arg(2, quadratic)),
                   g_quadProduct4);
  } catch (...) {
    return Answer4(nullptr, g_quadProduct4);
  }
}

LPXLOPER WINAPI QuadTerm4(LPXLOPER variables1, LPXLOPER variables2, LPXLOPER quadratic) {
  try {
    Excel4Call call;
    return Answer4(QuadTerm12(call.Arg(0, variables1), call.Arg(1, variables2), call.Arg(2, quadratic)),
                   g_quadTerm4);
  } catch (...) {
    return Answer4(nullptr, g_quadTerm4);
  }
}

}  // extern "C"
