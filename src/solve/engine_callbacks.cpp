// The engine callbacks: each export runs its body under a guard that turns any exception into the
// callback's failure answer, and answers from the solve context.
#include "solve/engine_callbacks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engineapi/callback_module.h"
#include "modelformat/model_format.h"
#include "solve/callback_failures.h"
#include "solve/cell_transfer.h"
#include "solve/engine_table.h"
#include "solve/evaluation.h"
#include "solve/grown_model.h"
#include "solve/hidden_options.h"
#include "solve/infeasibility_filter.h"
#include "solve/model_reader.h"
#include "solve/option_checks.h"
#include "solve/problem_sizes.h"
#include "solve/progress.h"
#include "solve/reference_geometry.h"
#include "solve/scenarios.h"
#include "solve/sibling_notifier.h"
#include "solve/solution_store.h"
#include "solve/solve_context.h"
#include "solve/status_lines.h"

namespace {

// Result 9: an objective or constraint cell holds no number.
constexpr int32_t kResultErrorValue = 9;

// Ordinal picks the failure answer, so it must be the number of the export that calls this. A null
// context gets the same answer as an exception, which is why a body can take its context by
// reference without testing it.
template <int Ordinal, typename Body>
auto Guarded(SolveContext* context, Body body) -> decltype(body(*context)) {
  using Result = decltype(body(*context));
  try {
    if (!context) return static_cast<Result>(CallbackFailureAnswer(Ordinal));
    return body(*context);
  } catch (...) {
    return static_cast<Result>(CallbackFailureAnswer(Ordinal));
  }
}

// An index outside the slot table gives 0, so a feature test made before an engine is chosen
// simply fails instead of reading past the slots.
int32_t RunningFeatures(const SolveContext& c) {
  return c.currentEngine >= 0 && c.currentEngine < kEngineSlotCount ? c.slots[static_cast<size_t>(c.currentEngine)].features
                                                                   : 0;
}

bool InterpreterBuilt(const SolveContext& c) { return c.interpreter && c.interpreter->Built(); }

// Evaluating through the cells: the interpreter is skipped. A problem the interpreter's build grew
// has rows only the interpreter can evaluate: it goes through the cells only while suspended, and
// then the added rows still come from the interpreter (EvaluateCells).
bool ThroughCells(const SolveContext& c, bool suspendedCounts = true) {
  // Suspension is tested first and wins over a built interpreter. The one- and two-variable
  // evaluations pass false and so ignore it.
  if (suspendedCounts && c.progress.suspended) return true;
  if (!InterpreterBuilt(c)) return true;
  // Bit 0x2000 of the running engine's features asks for evaluation through the cells. A grown
  // model overrides it, since its added rows have no cells to read.
  return (RunningFeatures(c) & 0x2000) && !ModelGrew(c);
}

int32_t EvaluateCells(SolveContext& c, const double* x, double* f) {
  return ModelGrew(c) ? EvaluateGrownAt(c, x, f) : EvaluateAt(c, x, f);
}

bool SlackSet(const SolveContext& c) { return c.slack.mode != 0; }

// A count of 0 is the first solve, and a limit of 0 means no limit. With a limit of 3, counts 1
// and 2 are under way, while 0 and 3 are not. Set-up and end use this to open and close the status
// display once around a series of solves.
bool ReSolveUnderWay(const SolveContext& c) {
  return c.progress.resolveCount != 0 &&
         (c.progress.resolveLimit == 0 || static_cast<uint32_t>(c.progress.resolveCount) < c.progress.resolveLimit);
}

// Options of this kind count as on only when they hold exactly 1: a stored 2 answers 0, just as a
// stored 0 does.
int32_t Eq1(int32_t code, int32_t defaultValue = 0) { return GetOptionInt(code, defaultValue) == 1 ? 1 : 0; }

// Ends ordinal 49's run. Its finish only frees (run flag 0x40): the calling engine owns the cells
// and the reports. It is called whichever engine ran, or a record set up by a caller without
// feature 0x40 would be lost and the next problem would find a run of the wrong size.
void FinishLocalRun(SolveContext& c) {
  if (!c.local.run) return;
  // The engine's finish needs the record, so it runs before the record is freed. The pointer is
  // then cleared, which makes a second call do nothing and lets the next local solve set up a new
  // run.
  if (c.local.entries.finish) c.local.entries.finish(c.local.run);
  FreeIfNotNull(c.local.run);
  c.local.run = nullptr;
}

// The name text of one cell: REFTEXT in A1 style without dollar signs.
std::string CellName(IDSHEET sheet, int32_t row, int32_t col) {
  XLREF12 cell{row, row, col, col};
  XlValuePtr ref = NewXlRef(sheet, std::span<const XLREF12>(&cell, 1));
  XlValuePtr a1 = NewXlBool(true);
  ExcelAnswer answer;
  // An empty name is the failure sign. HostGetNames tests for it and gives up with 0.
  if (!ref || !a1 || !answer(xlfReftext, ref.get(), a1.get()) || answer.type() != xltypeStr) return {};
  std::wstring wide;
  for (wchar_t ch : XlText(answer.value()))
    if (ch != L'$') wide.push_back(ch);
  // Narrow text in the process's ANSI code page, never a byte cut out of a wide character.
  const int bytes = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  // The first conversion call only measures. Its count excludes a terminator because the length
  // was passed explicitly, so the string is sized to exactly this many bytes.
  if (bytes <= 0) return {};
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()), out.data(), bytes, nullptr, nullptr);
  return out;
}

// The length is the size of the whole buffer, terminator included, and must be at least 1, or the
// subtraction would wrap to a huge size. With length 8, a name of 10 single-byte letters keeps 7
// of them and the closing zero.
void StoreName(char* buffer, int32_t length, const std::string& name) {
  size_t n = std::min(name.size(), static_cast<size_t>(length - 1));
  // Cut only between characters: never inside a multi-byte sequence.
  while (n > 0 && n < name.size() && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
  std::memcpy(buffer, name.data(), n);
  buffer[n] = 0;
}

}  // namespace

// Reads the model from the sheet and readies the context for the other callbacks. It answers 1
// when the problem stands and 0 when it does not; the reason is then left in the context's result
// and fault fields, which is why those are cleared before the first step that can fail.
int32_t HostSetupProblem(SolveContext* context, int32_t*) {
  return Guarded<11>(context, [](SolveContext& c) -> int32_t {
    c.setupResult = 0;
    c.variableCellsOver = 0;
    c.modelFault = ModelFault{};
    c.cellFault = CellFault{};
    if (!CheckModelOptions(c)) return 0;
    c.sheetNames.clear();
    c.sheetNamesBuilt = false;
    ResetSolutionStore(c.solutions);
    ArmProgress(c);
    // The mode is checked before calculation is switched and before anything is read, since both
    // readers below take it.
    const int32_t mode = GetOptionInt(kOptRobustNum, 0);
    if (mode < 0 || mode > 2) return 0;
    if (!BuildStatusTexts(c)) return 0;
    // HostEndProblem undoes this with RestoreCalculation. It comes before the model is read.
    SaveAndSetManual(c);
    // A repeated solve keeps the status display the first one began. HostEndProblem clears it
    // under the same condition.
    if (!ReSolveUnderWay(c)) BeginStatus(c);
    ClearSiblingAreas(c);
    // The order matters through the short circuit: the functions are not read when reading the
    // variables fails.
    if (!ReadVariables(c, mode) || !ReadFunctions(c, mode)) return 0;
    if (AnyModelCellBoolean(c)) {
      c.setupResult = kResultErrorValue;
      return 0;
    }
    // The counts are taken only now because they come from what the two readers have just stored.
    const int32_t n = GetVariableCount(c), m = GetRowCount(c);
    // These arrays are scratch. The bounds are computed here only to find out early whether they
    // can be, and HostGetBounds computes them again into the engine's own arrays.
    std::vector<double> lo(static_cast<size_t>(n)), hi(static_cast<size_t>(n)), rlo(static_cast<size_t>(m)),
        rhi(static_cast<size_t>(m));
    // A binary or alldifferent contradiction is left to the engine's bound query (ordinal 19), whose
    // failure the engines report as result 19 with its own message; every other failure ends here.
    bool typeConflict = false;
    // A type conflict lets the variable bounds pass, but the constraint bounds are still computed
    // and can still end the set-up.
    if ((!GetVariableBounds(c, lo.data(), hi.data(), -kEngineInfinity, kEngineInfinity, &typeConflict) &&
         !typeConflict) ||
        !GetConstraintBounds(c, rlo.data(), rhi.data(), -kEngineInfinity, kEngineInfinity))
      return 0;
    if (!BuildSlackRows(c)) return 0;
    if (!SaveOriginalValues(c)) {
      // A variable cell holding text, an error value or a logical: the message names it.
      if (CellFault held; FindVariableFault(c, true, held)) c.cellFault = held;
      return 0;
    }
    c.recordedObjective = 0;
    c.statistics = SolveStatistics{};
    // Until the problem ends this field holds the starting tick, not a duration. HostEndProblem
    // replaces it with the elapsed time.
    c.statistics.milliseconds = GetTickCount();
    ClearSiblingAreas(c);
    return 1;
  });
}

// Ends what HostSetupProblem began. The scenario write-back and the solution store come first,
// while the variables and functions still exist; then the slack rows, functions and variables are
// freed in the reverse of the order they were built.
int32_t HostEndProblem(SolveContext* context) {
  return Guarded<12>(context, [](SolveContext& c) -> int32_t {
    if (!ReSolveUnderWay(c)) FlushTrialLine(c);  // the bar's last words are about the run's end
    c.sheetNames.clear();
    c.sheetNamesBuilt = false;
    WriteBackScenarios(c);
    FinishSolutionStore(c);
    FreeSlackRows(c);
    FreeFunctions(c);
    FreeVariables(c);
    FinishLocalRun(c);
    FreeStatusTexts(c);
    // No problem is loaded from here on, and -1 cannot be mistaken for mode 2, which HostGetNames
    // tests for.
    c.mode = -1;
    ResetProgressFlags(c);
    RestoreCalculation(c);
    if (!ReSolveUnderWay(c)) ClearStatus(c);
    // Turns the starting tick into a duration: a start of 5000 and an end of 5750 leave 750. The
    // 32-bit unsigned subtraction stays right when the tick counter wraps between the two
    // readings.
    c.statistics.milliseconds = static_cast<DWORD>(GetTickCount() - c.statistics.milliseconds);
    ClearSiblingAreas(c);
    return 1;
  });
}

// The five words are ignored. The answer is 1 for any context but null, which gets the ordinal's
// failure answer.
int32_t HostReserved13(SolveContext* context, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) {
  return Guarded<13>(context, [](SolveContext&) { return 1; });
}

// Turns the 1-based engine option into a 0-based slot index, so 4 gives 3. The value 0 means no
// explicit choice, and then the linear option picks slot 1 or slot 0. The index is not checked
// against the slot count here; HostGetEngineInfo and RunningFeatures do that for themselves.
int32_t HostGetEngineIndex(SolveContext* context) {
  return Guarded<14>(context, [](SolveContext&) -> int32_t {
    const int32_t engine = GetOptionInt(kOptEng, 0);
    if (engine == 0) return GetOptionInt(kOptLin, 0) == 1 ? 1 : 0;
    if (engine == 1) return 0;
    if (engine == 2) return 1;
    if (engine == 3) return 2;
    return engine - 1;
  });
}

int32_t HostGetFeatureFlags(SolveContext* context, int32_t) {
  return Guarded<15>(context, [](SolveContext& c) -> int32_t {
    // During a local solve the caller's own flags replace the options, so the nested engine does
    // not pick up the settings of the outer one.
    if (c.local.active) return c.local.features;
    struct Bit {
      int32_t bit, code, value, defaultValue;
    };
    // A row sets its bit when the option equals the row's value. The last number stands in for an
    // option that is not set, so rows whose default equals their value, such as kOptRbv with 1 and
    // 1, have their bit on unless the option says otherwise.
    static constexpr Bit kBits[] = {
        {0x1, kOptLin, 1, 0},      {0x2, kOptDrv, 2, 0},    {0x4, kOptEst, 2, 0},    {0x8, kOptNwt, 2, 0},
        {0x40, kOptMsl, 1, 0},     {0x80, kOptTms, 1, 0},   {0x400, kOptRbv, 1, 1},  {0x800, kOptFns, 1, 0},
        {0x1000, kOptArs, 1, 1},   {0x2000, kOptSta, 1, 0}, {0x4000, kOptMet, 2, 2}, {0x8000, kOptSoc, 1, 0},
        {0x10000, kOptPro, 1, 0},  {0x20000, kOptOfx, 1, 0}, {0x40000, kOptReo, 1, 0}, {0x80000, kOptIbd, 1, 0},
        {0x100000, kOptDua, 1, 0}, {0x200000, kOptSim, 2, 0},
    };
    int32_t bits = 0;
    for (const Bit& b : kBits)
      if (GetOptionInt(b.code, b.defaultValue) == b.value) bits |= b.bit;
    if (InterpreterBuilt(c)) {
      // These bits are set only when the interpreter is built: option 1 gives 0x30, option 2 gives
      // 0x20 and anything else 0x10.
      const int32_t drf = GetOptionInt(kOptDrf, 0);
      bits |= drf == 1 ? 0x30 : drf == 2 ? 0x20 : 0x10;
    }
    // Each of the next three bits is shared by two options, and either one sets it. The first
    // option here defaults to 1, so 0x400000 is on unless it is switched off.
    if (GetOptionInt(kOptLpt, 1) == 1 || GetOptionInt(kOptDus, 0) == 1) bits |= 0x400000;
    if (GetOptionInt(kOptLpp, 0) == 1 || GetOptionInt(kOptPhr, 0) == 1) bits |= 0x800000;
    if (GetOptionInt(kOptLva, 0) == 1 || GetOptionInt(kOptWbr, 0) == 1) bits |= 0x1000000;
    // Bits 0x100 and 0x200 form one two-bit field: 1 gives neither, 2 gives 0x100, 3 gives 0x200,
    // and other values, the default 0 included, give both.
    const int32_t loc = GetOptionInt(kOptLoc, 0);
    bits |= loc == 1 ? 0 : loc == 2 ? 0x100 : loc == 3 ? 0x200 : 0x300;
    return bits;
  });
}

// An unknown slot or code answers 0, which the caller cannot tell from a field that really holds
// 0.
int32_t HostGetEngineInfo(SolveContext* context, int32_t engineIndex, int32_t code) {
  return Guarded<16>(context, [=](SolveContext& c) -> int32_t {
    if (engineIndex < 0 || engineIndex >= kEngineSlotCount) return 0;
    const EngineSlot& s = c.slots[static_cast<size_t>(engineIndex)];
    // Codes 8 to 12 each read one four-bit group of the capabilities word, lowest first. For a
    // word of 0x321, code 8 gives 1, code 9 gives 2 and code 10 gives 3.
    if (code >= 8 && code <= 12) return (s.capabilities >> (4 * (code - 8))) & 0xF;
    // The masked bit is returned in place, not shifted down: code 16 answers 0x20 or 0, so a
    // caller must test for nonzero and not for 1. The masks are not in rising order (code 17 reads
    // 0x80, code 18 reads 0x40), and a code finds its mask by position.
    static constexpr int32_t kFeatureMasks[] = {0x4, 0x10, 0x20, 0x80, 0x40, 0x100, 0x200, 0x400, 0x800, 0x1000};
    if (code >= 14 && code <= 23) return s.features & kFeatureMasks[code - 14];
    switch (code) {
      case 1: return s.word6;
      case 2: return s.word7;
      case 3: return s.maxVariables;
      case 4: return s.maxConstraints;
      case 5: return s.thirdLimit;
      case 6: return s.maxIntegers;
      case 7: return s.capabilities;
      case 13: return s.features;
      default: return 0;
    }
  });
}

namespace {

// Every row at x on the solve's own road: the interpreter when it is built, else the cells.
int32_t EvaluateOwnRows(SolveContext& c, const double* x, double* f) {
  // Counted before evaluating, so a failed evaluation counts too, while one that a function
  // callback has handled does not reach this line.
  ++c.statistics.functionEvals;
  if (ThroughCells(c)) return EvaluateCells(c, x, f);
  // When the interpreter fails at this point, the cells still fill the row values, but the answer
  // stays 0 so that the caller knows the evaluation failed.
  if (c.interpreter->EvalReal(x, f)) return 1;
  EvaluateCells(c, x, f);
  return 0;
}

}  // namespace

int32_t HostEvalFunctions(SolveContext* context, const double* x, double* f) {
  return Guarded<17>(context, [=](SolveContext& c) -> int32_t {
    if (c.functionCallback) {
      // Starts at 1 so that a callback which leaves the flag alone counts as not having handled
      // the call. Only a flag set to 0 makes its result final, even when that result is a failure;
      // otherwise the model's own rows are evaluated.
      int32_t notHandled = 1;
      const int32_t result = c.functionCallback->Call(x, f, &notHandled);
      if (notHandled == 0) return result;
    }
    return EvaluateOwnRows(c, x, f);
  });
}

// Evaluates the model's rows without asking the function callback, so such a callback can use it
// without calling itself. The preconditions are tested outside the guard and answer a plain 0,
// while an exception gives the failure answer of ordinal 17.
int32_t EvaluateProblemFunctions(const double* x, double* f) {
  SolveContext* context = GetSolveContext();
  if (!context || !context->variablesRead || !x || !f) return 0;
  return Guarded<17>(context, [=](SolveContext& c) -> int32_t { return EvaluateOwnRows(c, x, f); });
}

int32_t HostEvalFunctionsStep(SolveContext* context, const double* x, double* f, double bound, int32_t* flags) {
  return Guarded<18>(context, [=](SolveContext& c) -> int32_t {
    // Only the interpreter sees the bound and the flags; on the cell road the flags stay as the
    // caller left them. Unlike HostEvalFunctions, an interpreter failure is passed on without a
    // second try through the cells, and the call is not counted.
    if (!ThroughCells(c)) return c.interpreter->EvalRealChecked(x, f, bound, flags);
    return EvaluateCells(c, x, f);
  });
}

int32_t HostGetBounds(SolveContext* context, double* lower, double* upper, double* rowLower, double* rowUpper) {
  return Guarded<19>(context, [=](SolveContext& c) -> int32_t {
    if (!c.variablesRead || !c.functionsRead) return 0;
    if (!lower || !upper || !rowLower || !rowUpper) return 0;
    // No conflict flag is passed here, so the binary or alldifferent contradiction that
    // HostSetupProblem let through now makes the query fail.
    if (!GetVariableBounds(c, lower, upper, -kEngineInfinity, kEngineInfinity)) return 0;
    if (!GetConstraintBounds(c, rowLower, rowUpper, -kEngineInfinity, kEngineInfinity)) return 0;
    // The non-negativity option fills in only a missing lower bound: a variable bounded below by
    // -5 keeps -5. The loop stops at the model's own variables, before the slack and added ones
    // get their bounds.
    if (GetOptionInt(kOptNeg, 0) == 1)
      for (int32_t i = 0; i < GetVariableCount(c); ++i)
        if (lower[i] <= -kEngineInfinity) lower[i] = 0;
    FillSlackBounds(c, lower, upper, rowLower, rowUpper);
    return AppendAddedBounds(c, lower, upper, rowLower, rowUpper, -kEngineInfinity, kEngineInfinity) ? 1 : 0;
  });
}

int32_t HostGetIntVector(SolveContext* context, int32_t* values) {
  return Guarded<20>(context, [=](SolveContext& c) -> int32_t {
    return values && InterpreterBuilt(c) && c.interpreter->IntegerVector(values) ? 1 : 0;
  });
}

int32_t HostGetVarTypes(SolveContext* context, int32_t* types) {
  return Guarded<21>(context, [=](SolveContext& c) -> int32_t {
    if (!c.variablesRead || !types) return 0;
    // A slack problem and a relaxed one are both solved without integer conditions, so zeros go to
    // the own, slack and added variables alike. The range written is the variable total
    // HostGetIntInfo reports for code 0, and the caller's array must hold that many.
    if (SlackSet(c) || GetOptionInt(kOptRlx, 0) == 1) {
      std::fill(types, types + GetVariableCount(c) + c.slack.count + AddedVariableCount(c), 0);
      return 1;
    }
    if (!GetIntegerTypes(c, types)) return 0;
    std::fill(types + GetVariableCount(c), types + GetVariableCount(c) + c.slack.count, 0);
    return AppendAddedTypes(c, types) ? 1 : 0;
  });
}

int32_t HostGetAlldifferentGroups(SolveContext* context, int32_t* starts, int32_t* members) {
  return Guarded<22>(context, [=](SolveContext& c) -> int32_t {
    if (SlackSet(c)) {
      // A single closing total of 0 describes an empty list of groups, matching the 0 that
      // HostGetIntInfo reports for codes 3 and 4 of a slack problem.
      if (starts) starts[0] = 0;
      if (members) members[0] = 0;
      return 1;
    }
    if (GetOptionInt(kOptRlx, 0) == 1) return 1;
    // The starts always take the closing total; the members only when a group has cells.
    if (!starts || (!members && c.counters.allDifferentCells > 0)) return 0;
    return GetAllDifferentGroups(c, starts, members) ? 1 : 0;
  });
}

int32_t HostGetConeStructure(SolveContext* context, int32_t* kinds, int32_t* starts, int32_t* members) {
  return Guarded<23>(context, [=](SolveContext& c) -> int32_t {
    // The arrays may be null only when the model has no cones.
    if (c.counters.cones > 0 && (!kinds || !starts || !members)) return 0;
    return GetCones(c, kinds, starts, members) ? 1 : 0;
  });
}

int32_t HostGetInitialValues(SolveContext* context, double* x) {
  return Guarded<24>(context, [=](SolveContext& c) -> int32_t {
    if (!c.variablesRead || !x || !GetInitialValues(c, x)) return 0;
    // Slack values go at their own offset, after GetInitialValues has filled the model's
    // variables.
    for (int32_t k = 0; k < c.slack.count; ++k) x[c.slack.first + k] = c.slack.values[static_cast<size_t>(k)];
    return AppendAddedInitialValues(c, x) ? 1 : 0;
  });
}

int32_t HostReserved25(SolveContext* context, void*) { return Guarded<25>(context, [](SolveContext&) { return 1; }); }
int32_t HostReserved26(SolveContext* context, intptr_t, intptr_t, intptr_t) {
  return Guarded<26>(context, [](SolveContext&) { return 1; });
}

// Answers one number per code. The engine sizes its arrays from the counts, so they must agree
// with what HostGetBounds, HostGetVarTypes and HostGetNames write.
int32_t HostGetIntInfo(SolveContext* context, int32_t code) {
  return Guarded<28>(context, [=](SolveContext& c) -> int32_t {
    const bool slack = SlackSet(c);
    const bool objective = HasObjective(c) || HasObjectiveRow(c);
    const bool local2000 = c.local.active && c.local.bit2000;
    switch (code) {
      case 0: return GetVariableCount(c) + c.slack.count + AddedVariableCount(c);
      // A slack problem needs an objective row, so one is counted when the model brings none of
      // its own.
      case 1: return GetRowCount(c) + AddedRowCount(c) + (slack && !HasObjectiveRow(c) ? 1 : 0);
      case 2: return CountIntegerVariables(c).value_or(0) + AddedIntegerCount(c);
      case 3: return SlackSet(c) || GetOptionInt(kOptRlx, 0) == 1 ? 0 : c.counters.allDifferentGroups;
      case 4: return SlackSet(c) || GetOptionInt(kOptRlx, 0) == 1 ? 0 : c.counters.allDifferentCells;
      case 5: return c.counters.cones;
      case 6: return c.counters.coneCells;
      case 7: return c.slack.count;
      // A local solve flagged 0x2000 runs without the objective row, so one row is taken off here,
      // and code 10 answers 0 for the same reason.
      case 8: return GetRowCount(c) + AddedRowCount(c) - (local2000 && (slack || objective) ? 1 : 0);
      case 9: return c.slack.mode;
      case 10: return local2000 || (!slack && !HasObjectiveRow(c)) ? 0 : 1;
      // A slack problem is reported as a minimization even when the model maximizes.
      case 11: return !slack && IsMaximize(c) ? 1 : 0;
      case 12: return Eq1(kOptSho);
      case 13: return c.local.active ? c.local.bit1000 : Eq1(kOptScl);
      case 14: return Eq1(kOptRlx);
      // Reversed against the simple switches: option 1 answers 0, and anything else, the default 2
      // included, answers 1.
      case 15: return GetOptionInt(kOptRep, 2) == 1 ? 0 : 1;
      case 16: return c.keptAction;
      case 17: return Eq1(kOptRsp);
      case 18: return Eq1(kOptRdp);
      case 19: return Eq1(kOptRtr);
      case 20: {
        const int32_t v = GetOptionInt(kOptMda, 0);
        return v >= 1 && v <= 4 ? v : 0;
      }
      case 21: return Eq1(kOptMtr);
      case 22: {
        const int32_t v = GetOptionInt(kOptMod, 0);
        return v >= 1 && v <= 5 ? v : 0;
      }
      case 23: return Eq1(kOptNtr);
      case 24: {
        const int32_t v = GetOptionInt(kOptDia, 0);
        // Options 2 to 5 become 1 to 4; the option value 1 answers 0, just like an unset or
        // out-of-range one.
        return v >= 2 && v <= 5 ? v - 1 : 0;
      }
      case 25: {
        const int32_t v = GetOptionInt(kOptSel, 0);
        // The choices are rotated for the engine: 1 becomes 4, while 2, 3 and 4 become 1, 2 and 3.
        // Other values give 0.
        return v == 1 ? 4 : v >= 2 && v <= 4 ? v - 1 : 0;
      }
      case 26: return Eq1(kOptIrs);
      case 27: return Eq1(kOptIfs);
      case 28: return 1;
      case 29: return Eq1(kOptIsm);
      case 30: return Eq1(kOptIao);
      case 37:
        if (!InterpreterBuilt(c)) return 0;
        if (const int32_t diagnosed = c.interpreter->ModelInfo(code)) return diagnosed;
        // The class the formulas' structure gives, whatever diagnosis the options asked for.
        return c.structureClass;
      case 31: case 32: case 33: case 34: case 35: case 36: case 39:
        return InterpreterBuilt(c) ? c.interpreter->ModelInfo(code) : 0;
      // Codes 40 and 42 return the two integers passed to HostLocalSolve, and 0 when no local
      // solve is running.
      case 40: return c.local.active ? c.local.a : 0;
      case 41: return c.local.active ? static_cast<int32_t>(reinterpret_cast<intptr_t>(c.local.caller)) : 0;
      case 42: return c.local.active ? c.local.b : 0;
      case 43: return 2;
      case 48: return Eq1(kOptVol);
      case 49: {
        const int32_t v = GetOptionInt(kOptNso, 2147483647);
        // An option of 0 means no limit and is turned into the largest 32-bit value, which is also
        // the default.
        return v == 0 ? 2147483647 : v;
      }
      default: return 0;
    }
  });
}

int32_t HostGetDoubleOption(SolveContext* context, double* value, int32_t code) {
  // Written outside the guard, so the caller finds a usable number even after a null context or an
  // exception.
  if (value) *value = 1e-8;
  return Guarded<29>(context, [=](SolveContext& c) -> int32_t {
    struct Row {
      int32_t option;
      double defaultValue;
    };
    // The code is the index into this table, so the order of the rows is part of the agreement
    // with the engines. A row inserted in the middle would shift the codes after it.
    static constexpr Row kRows[] = {{kOptPre, 1e-8}, {kOptTol, 0},    {kOptCvg, 1e-5},  {kOptMrt, 0.075},
                                    {kOptXtc, 0.5},  {kOptSol, 1e-4}, {kOptPiv, 1e-6},  {kOptRed, 1e-5},
                                    {kOptKiv, 2e30}, {kOptStp, 1e-6}, {kOptRes, 0.001}, {kOptAcc, 0.001}};
    if (!value) return 0;
    if (code < 0 || code >= static_cast<int32_t>(std::size(kRows))) {
      *value = 1e-8;
      return 0;
    }
    // A local solve replaces only codes 0 and 2, with the tolerances its caller passed. The other
    // codes still come from the options.
    if (c.local.active && code == 0) *value = c.local.tolerance1;
    else if (c.local.active && code == 2) *value = c.local.tolerance2;
    else *value = GetOptionDouble(kRows[code].option, kRows[code].defaultValue);
    return 1;
  });
}

int32_t HostGetIntLimit(SolveContext* context, int32_t code) {
  return Guarded<30>(context, [=](SolveContext&) -> int32_t {
    struct Row {
      int32_t option;
      double defaultValue;
    };
    // As in HostGetDoubleOption, the code is the row's position: code 2 reads kOptNod with a
    // default of 8000. GetOptionLimit turns the value into the integer answer.
    static constexpr Row kRows[] = {{kOptItr, 1000}, {kOptTim, 1000}, {kOptNod, 8000}, {kOptMip, 1000},
                                    {kOptSsz, 0},    {kOptMni, 30},   {kOptRsd, 0},    {kOptGct, 20},
                                    {kOptGop, 1},    {kOptCct, 20},   {kOptCgt, 1}};
    if (code < 0 || code >= static_cast<int32_t>(std::size(kRows))) return 0;
    return GetOptionLimit(kRows[code].option, kRows[code].defaultValue);
  });
}

// Writes cell names in the order the engine numbers variables and rows. Either half is skipped
// when its array is null or its length is not positive. A cell that cannot be named ends the call
// with 0, leaving the names stored so far in place.
int32_t HostGetNames(SolveContext* context, int32_t variableLength, int32_t rowLength, char** variableNames,
                     char** rowNames) {
  return Guarded<31>(context, [=](SolveContext& c) -> int32_t {
    if (variableNames && variableLength > 0) {
      // Several cells can share one variable, and the first of them names it. With a cell map of
      // 0, 1, 0 the third cell is skipped because variable 0 already has its name.
      std::vector<bool> done(static_cast<size_t>(GetVariableCellCount(c)), false);
      // Counts cells across all sheets and areas, not within one. It advances in the loop header
      // so that the skip of an already named variable cannot leave it behind.
      int32_t position = 0;
      for (const SheetAreas& s : c.variables.sheets)
        for (const XLREF12& a : s.areas)
          for (int32_t k = 0; k < AreaCells(a); ++k, ++position) {
            // An empty map means that cells and variables correspond one to one, so the position
            // is itself the variable's index.
            const int32_t var = c.variables.cellMap.empty() ? position : c.variables.cellMap[static_cast<size_t>(position)];
            if (done[static_cast<size_t>(var)]) continue;
            int32_t row = 0, col = 0;
            CellOfIndex(a, k, row, col);
            const std::string name = CellName(s.sheet, row, col);
            if (name.empty()) return 0;
            StoreName(variableNames[var], variableLength, name);
            done[static_cast<size_t>(var)] = true;
          }
      // An added variable has no cell, so no name.
      for (int32_t j = 0; j < AddedVariableCount(c); ++j) StoreName(variableNames[GetVariableCount(c) + j], variableLength, {});
    }
    if (rowNames && rowLength > 0) {
      // Shared by the passes below, so each continues the numbering where the last one stopped.
      int32_t r = 0;
      auto nameRows = [&](bool perScenario) {
        for (const ConstraintEntry& e : c.functions.entries) {
          // Bounds and the objective row are not constraint rows of the engine's numbering, so
          // they must not use up a row number here.
          if (!(e.flags & 0xFFF) || (e.flags & (kEntryObjectiveRow | kEntryBound))) continue;
          const bool dependent = (e.flags & (kEntryLhsOnScenario | kEntryRhsOnScenario)) != 0;
          // In mode 2 the rows that do not depend on a scenario come once, followed by the
          // dependent ones again for each scenario: 3 independent cells, 2 dependent cells and 4
          // scenarios give 3 + 2 * 4 = 11 names. In other modes the first pass names the rows and
          // the scenario passes name none.
          if (c.mode == 2 ? perScenario != dependent : perScenario) continue;
          for (int32_t k = 0; k < e.cells; ++k) {
            int32_t row = 0, col = 0;
            CellOfIndex(e.area, k, row, col);
            const std::string name = CellName(e.sheet, row, col);
            if (name.empty()) return false;
            StoreName(rowNames[r++], rowLength, name);
          }
        }
        return true;
      };
      if (!nameRows(false)) return 0;
      for (int32_t s = 0; s < c.functions.scenarioCount; ++s)
        if (!nameRows(true)) return 0;
      // Added rows have no cells, but they still take an empty name each so that the objective
      // after them lands on the right index.
      for (int32_t k = 0; k < AddedRowCount(c); ++k) StoreName(rowNames[r++], rowLength, {});
      // The objective's name comes last, after the constraint and added rows, and only when its
      // entry has a left side.
      for (const ConstraintEntry& e : c.functions.entries)
        if ((e.flags & kEntryObjective) && e.lhs) {
          const std::string name = CellName(e.sheet, e.area.rwFirst, e.area.colFirst);
          if (name.empty()) return 0;
          StoreName(rowNames[r++], rowLength, name);
        }
    }
    return 1;
  });
}

// Has its own handler instead of Guarded because the failure answer is the caller's default, not
// one fixed for the ordinal.
int32_t HostGetNamedInt(SolveContext* context, const char* name, int32_t defaultValue) {
  try {
    if (!context) return defaultValue;
    int32_t value = 0;
    return ReadNamedInt(name, value) ? value : defaultValue;
  } catch (...) {
    return defaultValue;
  }
}

int32_t HostGetNamedDouble(SolveContext* context, double* value, const char* name, double defaultValue) {
  return Guarded<33>(context, [=](SolveContext&) -> int32_t {
    if (!value) return 0;
    double read = 0;
    *value = ReadNamedDouble(name, read) ? read : defaultValue;
    // Success covers a name that was not found as well, since the value then holds the default.
    // Only a null value pointer or an exception fails.
    return 1;
  });
}

int32_t HostAdjustSlacks(SolveContext* context, int32_t variable, int32_t row, intptr_t word, double* point) {
  return Guarded<34>(context, [=](SolveContext& c) -> int32_t {
    return c.slackAdjuster ? c.slackAdjuster->Adjust(variable, row, word, point) : 0;
  });
}

int32_t HostProgress(SolveContext* context, int32_t flags, int32_t count, double value) {
  return Guarded<35>(context, [=](SolveContext& c) { return HostProgressStep(c, flags, count, value); });
}

int32_t HostStoreReportData(SolveContext* context, int32_t code1, int32_t code2, void* record, void* second) {
  return Guarded<36>(context, [=](SolveContext& c) -> int32_t {
    // For a slack problem the engine's record is rewritten in place before it is stored, so that
    // the report speaks of the model's own rows and variables and not of the slack columns.
    if (SlackSet(c) && record) {
      auto* r = static_cast<EngineReportRecord*>(record);
      // Cuts the count down to the columns before the first slack. The arrays still hold the slack
      // entries, which the loop below reads past this count.
      r->variables = c.slack.first;
      for (int32_t k = 0; k < c.slack.count; ++k) {
        // Slack rows are stored 1-based with a sign, so both 3 and -3 mean row index 2. A stored 0
        // gives -1 and is skipped.
        const int32_t row = std::abs(c.slack.rows[static_cast<size_t>(k)]) - 1;
        // The row gets 1 when its slack's upper bound is 0, and 0 otherwise.
        if (r->rowValues && row >= 0 && r->upper)
          r->rowValues[row] = r->upper[c.slack.first + k] == 0 ? 1.0 : 0.0;
      }
      for (int32_t j = 0; j < c.slack.first && r->variableValues && r->lower && r->upper; ++j) {
        const double a = r->lower[j], b = r->upper[j];
        // Encodes which bounds are finite: 0 for none, 1 for an upper one only, 2 for both and 3
        // for a lower one only. A variable between 0 and 10 gets 2, and one that is only at least
        // 0 gets 3.
        r->variableValues[j] = a > -kEngineInfinity ? (b >= kEngineInfinity ? 3 : 2) : (b >= kEngineInfinity ? 0 : 1);
      }
    }
    return c.reports ? c.reports->StoreReportData(code1, code2, record, second) : 0;
  });
}

int32_t HostPutStringTable(SolveContext* context, intptr_t a, intptr_t b, intptr_t d, int32_t count,
                           const char* const* strings) {
  return Guarded<37>(context, [=](SolveContext& c) -> int32_t {
    return c.reports ? c.reports->PutStringTable(a, b, d, count, strings) : 0;
  });
}

void HostReserved38(SolveContext*, intptr_t, intptr_t, intptr_t, intptr_t) {}

int32_t HostEvalTwoVariables(SolveContext* context, double* f, int32_t i, double a, int32_t j, double b) {
  return Guarded<41>(context, [=](SolveContext& c) -> int32_t {
    // Passing false keeps this step on the interpreter even while the solve is suspended. The
    // cells serve it only when the interpreter is not built or the running engine's features ask
    // for them.
    if (!ThroughCells(c, false)) return c.interpreter->EvalTwoVariables(f, i, a, j, b);
    return EvaluateAfterTwo(c, f, i, a, j, b);
  });
}

int32_t HostEvalOneVariable(SolveContext* context, double* f, int32_t i, double a) {
  return Guarded<42>(context, [=](SolveContext& c) -> int32_t {
    if (!ThroughCells(c, false)) return c.interpreter->EvalOneVariable(f, i, a);
    return EvaluateAfterOne(c, f, i, a);
  });
}

int32_t HostEvalObjectiveGradient(SolveContext* context, const double* x, double* f, double* gradient) {
  return Guarded<43>(context, [=](SolveContext& c) -> int32_t {
    // There is no cell road for derivatives: without a built interpreter the answer is 0 and the
    // outputs stay untouched.
    return InterpreterBuilt(c) ? c.interpreter->EvalObjectiveGradient(x, f, gradient) : 0;
  });
}

int32_t HostGetLinearCoefficients(SolveContext* context, void* user, EngineCoefficientSink sink, intptr_t extra) {
  return Guarded<44>(context, [=](SolveContext& c) -> int32_t {
    return c.structure ? c.structure->LinearCoefficients(user, sink, extra) : 0;
  });
}

int32_t HostGetQuadraticObjective(SolveContext* context, void* user, EngineCoefficientSink sink, intptr_t extra) {
  return Guarded<45>(context, [=](SolveContext& c) -> int32_t {
    return c.structure ? c.structure->QuadraticObjective(user, sink, extra) : 0;
  });
}

int32_t HostEvalJacobian(SolveContext* context, void* user, void* callback, intptr_t word, const double* x,
                         int32_t flags) {
  return Guarded<46>(context, [=](SolveContext& c) -> int32_t {
    if (c.jacobianCallback) {
      // Same protocol as in HostEvalFunctions: the flag must be set to 0 for the callback's answer
      // to count.
      int32_t notHandled = 1;
      const int32_t result = c.jacobianCallback->Call(user, callback, word, x, flags, &notHandled);
      if (notHandled == 0) return result;
    }
    // Counts the requests the callback did not take, including those that then answer 0 because no
    // interpreter is built.
    ++c.statistics.jacobianEvals;
    return InterpreterBuilt(c) ? c.interpreter->Jacobian(user, callback, word, x, flags) : 0;
  });
}

int32_t HostEnumDependents(SolveContext* context, void* user, void* callback, void* data, intptr_t word) {
  return Guarded<47>(context, [=](SolveContext& c) -> int32_t {
    // Needs a finished diagnosis, and tests only that an interpreter exists, not that it is built.
    return c.diagnosisDone && c.interpreter ? c.interpreter->EnumerateDependencies(user, callback, data, word) : 0;
  });
}

int32_t HostEvalHessian(SolveContext* context, void* user, void* callback, intptr_t word, const double* x,
                        int32_t row, intptr_t last) {
  return Guarded<48>(context, [=](SolveContext& c) -> int32_t {
    if (c.hessianCallback) {
      int32_t notHandled = 1;
      const int32_t result = c.hessianCallback->Call(user, callback, word, x, row, last, &notHandled);
      if (notHandled == 0) return result;
    }
    ++c.statistics.hessianEvals;
    return InterpreterBuilt(c) ? c.interpreter->Hessian(user, callback, word, x, row, last) : 0;
  });
}

// Runs a nested solve for the calling engine. The first call sets up a run that later calls reuse
// with new bounds and a new starting point, until HostEndProblem frees it. The answer is 13 when
// the engine's entries are not available, 11 when the record cannot be allocated, and otherwise
// the status of the run.
int32_t HostLocalSolve(SolveContext* context, void* caller, int32_t a, int32_t b, int32_t features, double tol1,
                       double tol2, double* objective, double* x, double* lower, double* upper) {
  return Guarded<49>(context, [=](SolveContext& c) -> int32_t {
    LocalSolveState& l = c.local;
    // The built-in GRG engine's entries, also when no engine was loaded through Solve (a program
    // driving the callbacks itself).
    if (!l.entries.setup || !l.entries.solve || !l.entries.finish) InstallBuiltinEngines(c);
    if (!l.entries.setup || !l.entries.solve || !l.entries.finish) return 13;
    l.tolerance1 = tol1;
    l.tolerance2 = tol2;
    l.a = a;
    l.b = b;
    l.caller = caller;
    // Set before the engine's set-up, because the local engine asks the same callbacks as the
    // outer one and must already get the local answers for features, tolerances and counts.
    l.active = true;
    // Bits 0x1000 and 0x2000 are taken out of the flags the engine sees and kept on their own for
    // HostGetIntInfo. Features of 0x3041 leave 0x41 with both bits set to 1.
    l.features = features & ~0x3000;
    l.bit1000 = (features & 0x1000) ? 1 : 0;
    l.bit2000 = (features & 0x2000) ? 1 : 0;
    // Clears the flag on each way out, the early returns and exceptions included. If it stayed
    // set, the outer engine would be answered with the local solve's settings.
    struct Deactivate {
      LocalSolveState& state;
      ~Deactivate() { state.active = false; }
    } deactivate{l};
    if (!l.run) {
      l.run = static_cast<EngineRunRecord*>(CallocOrNull(sizeof(EngineRunRecord)));
      if (!l.run) return 11;
      // The local engine binds its callbacks from this module, as a loaded engine does.
      if (c.module) SetEngineCallbackModule(c.module);
      l.run->context = &c;
      l.run->variables = HostGetIntInfo(&c, 0);
      l.run->flags = 0x41;
      if (l.entries.setup(l.run) == 0) {
        // Copied out first, because the record holding it is freed before the return.
        const int32_t status = l.run->status;
        l.entries.finish(l.run);  // frees what a failed set-up left
        FreeIfNotNull(l.run);
        // With the pointer cleared, the next call sets up again and FinishLocalRun does not finish
        // this record a second time.
        l.run = nullptr;
        return status;
      }
    }
    // The size is the one the run was set up with, so the caller's point and bound arrays must
    // hold at least this many entries.
    const int32_t n = l.run->variables;
    // The caller's point goes in as the warm start (entries 1..n); the run's point and bound
    // arrays are the engine's views indexed from 0.
    std::vector<double> start(static_cast<size_t>(n) + 1, 0.0);
    if (x) {
      std::copy(x, x + n, start.begin() + 1);
      l.run->snapshot = start.data();
    }
    // Copied on each call because the run is reused. A null array leaves the bounds the run
    // already holds.
    if (l.run->lower && lower) std::copy(lower, lower + n, l.run->lower);
    if (l.run->upper && upper) std::copy(upper, upper + n, l.run->upper);
    l.entries.solve(l.run);
    // The warm start belongs to the local vector, so it must be detached before the free below. A
    // different pointer here is a point the engine allocated itself, and that one is to be freed.
    if (l.run->snapshot == start.data()) l.run->snapshot = nullptr;
    if (objective) *objective = l.run->objective;
    // The point array goes both ways: the caller's start is overwritten with the final point,
    // whatever the status.
    if (l.run->point && x) std::copy(l.run->point, l.run->point + n, x);
    // The final point the engine leaves after status 0 or 1 is freed, not only cleared: the
    // next call starts from its caller's point.
    FreeIfNotNull(l.run->snapshot);
    l.run->snapshot = nullptr;
    return l.run->status;
  });
}

// Answers null on failure, so it catches exceptions itself instead of using an ordinal's failure
// number. The context is not used, so a null one does no harm.
void* HostAlloc(SolveContext*, size_t bytes) {
  try {
    return CallocOrNull(bytes);
  } catch (...) {
    return nullptr;
  }
}

// The counterpart of HostAlloc, using the same release routine that this code applies to its own
// CallocOrNull blocks. A null block is allowed.
void HostFree(SolveContext*, void* block) { FreeIfNotNull(block); }

int32_t HostStoreSolutions(SolveContext* context, int32_t count, const double* objectives, const double* points) {
  return Guarded<52>(context, [=](SolveContext& c) { return StoreSolutions(c, count, objectives, points); });
}
