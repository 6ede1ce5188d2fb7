// The five engine options dialogs as data: fields with hidden names, load and reset defaults, field
// limits and setter arguments; visitor entries; recorded macro lines (names from the string table).
//
// Load defaults are what the engines receive from the solve core for a missing name, so a dialog
// never shows a value the engine does not use: the GRG and evolutionary Max Time 1000, Precision
// 1e-8 and Convergence 1e-5; on every Integer page Max Subproblems 8000, Max Integer Solutions 1000
// and Integer Tolerance 0; the LP dialog's Strong Branching and Probing clear. Reset defaults are
// the dialogs' own; for every option an engine reads they are its value for a missing name too, so
// that a model solves the same before and after Reset All.
#include <climits>
#include <cmath>

#include "dialogs/options/option_fields.h"
#include "macroapi/macro_exports.h"
#include "macroapi/option_tables.h"

namespace {

using Ambrel::Macro::OptionFamily;
// Held as a double because the range members of OptionField serve whole and real options alike; a
// double represents 2147483647 exactly, so the upper limit loses nothing.
constexpr double kIntMax = INT_MAX;
// NaN marks an empty cutoff because the numbers from -1e30 to 1e30 are all valid ones. It compares
// unequal even to itself, so a test for it needs std::isnan and not ==.
constexpr double kNoCutoff = NAN;

// ---- field builders --------------------------------------------------------------------------

OptionField Check(int page, int id, const wchar_t* key, bool load, bool reset, int setter, int argument) {
  // A check box is held as a number like the other kinds, 1.0 for set and 0.0 for clear, within 0
  // to 1. The initializer is positional, so a member added to or moved in OptionField has to be
  // followed in all these builders.
  return {page, OptionKind::kCheck, {id, 0, 0, 0}, 0, key, load ? 1.0 : 0.0, reset ? 1.0 : 0.0, 0, 1, true,
          EmptyText::kNone, 0, 1, setter, argument};
}
// The value is the one-based place of the chosen button in ids, so the order of ids decides the
// code; slots past the button count stay 0. storedOffset is the distance from that code to the
// stored number: with -1, button 4 is stored as 3.
OptionField Radio(int page, std::array<int, 5> ids, int buttons, const wchar_t* key, int load, int reset, int setter,
                  int argument, int storedOffset = 0) {
  // The range runs from 1 to the number of buttons, so 0 is outside it. A count that disagrees
  // with ids would admit a code without a button or refuse a real one.
  return {page, OptionKind::kRadio, ids, buttons, key, static_cast<double>(load), static_cast<double>(reset), 1,
          static_cast<double>(buttons), true, EmptyText::kNone, storedOffset, 1, setter, argument};
}
// One flag covers both ends of the range. Precision is built with 0, 1 and false, which puts 0 and
// 1 themselves outside; Integer Tolerance has true, which its default of 0 needs.
OptionField Real(int page, int id, const wchar_t* key, double load, double reset, double minimum, double maximum,
                 bool inclusive, int setter, int argument, double shownScale = 1) {
  return {page, OptionKind::kDouble, {id, 0, 0, 0}, 0, key, load, reset, minimum, maximum, inclusive,
          EmptyText::kNone, 0, shownScale, setter, argument};
}
// Takes doubles although the option is whole, since its defaults and limits travel in the same
// members as those of a real option. The minimum is the caller's choice: the root cut passes use
// -1, the other whole options 0.
OptionField Whole(int page, int id, const wchar_t* key, double load, double reset, double minimum, double maximum,
                  bool inclusive, int setter, int argument) {
  return {page, OptionKind::kInt, {id, 0, 0, 0}, 0, key, load, reset, minimum, maximum, inclusive,
          EmptyText::kNone, 0, 1, setter, argument};
}
// The four limits: empty, 0 and 2147483647 are no limit.
OptionField Limit(int page, int id, const wchar_t* key, double load, double reset, int setter, int argument) {
  // The text kind lets the box be empty, but the defaults passed in are ordinary numbers such as
  // 1000 or 8000, so an empty box comes from the user or the model and not from a default. Both
  // ends are accepted because both have a meaning.
  return {page, OptionKind::kIntText, {id, 0, 0, 0}, 0, key, load, reset, 0, kIntMax, true,
          EmptyText::kNoLimit, 0, 1, setter, argument};
}
// The default -1 lies below the accepted range of 0 to 2147483647, so it can mark an empty box
// without taking a seed away from the user: 0 can still be typed. Key and defaults are fixed here,
// which keeps the GRG and evolutionary dialogs alike.
OptionField Seed(int page, int id, int setter, int argument) {
  return {page, OptionKind::kIntText, {id, 0, 0, 0}, 0, L"solver_rsd", -1, -1, 0, kIntMax, true,
          EmptyText::kNoSeed, 0, 1, setter, argument};
}
// Unlike a seed, a cutoff may be negative, so -1 could not mean empty here; both defaults are
// therefore NaN, which lies outside the range by nature.
OptionField Cutoff(int page, int id, int setter, int argument) {
  return {page, OptionKind::kDoubleText, {id, 0, 0, 0}, 0, L"solver_kiv", kNoCutoff, kNoCutoff, -1e30, 1e30, true,
          EmptyText::kNoCutoff, 0, 1, setter, argument};
}

// ---- the setters, their arguments in order ---------------------------------------------------

int32_t CallGrg(VARIANT* a) {
  // The array counts from zero while the fields count arguments from one: argument 17, the search
  // option, is a[16]. Nothing here checks the length, so the count given in the SetterStep must
  // cover the highest index used.
  return SolvGRGOptions(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12], a[13], a[14],
                        a[15], a[16]);
}
int32_t CallLp(VARIANT* a) {
  // The LP fields fill arguments 1, 2 and 6 to 13. Arguments 3 to 5, which are a[2] to a[4], have
  // no field in that table but keep their places in the call, so the array still needs 13 entries.
  return SolvLPOptions(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12]);
}
int32_t CallEv(VARIANT* a) {
  return SolvEVOptions(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12], a[13]);
}
int32_t CallIg(VARIANT* a) {
  return SolvIGOptions(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12], a[13], a[14]);
}
int32_t CallSocp(VARIANT* a) {
  return SolvSOCPOptions(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10]);
}
int32_t CallInt(VARIANT* a) {
  // The shared Integer page fills arguments 1 to 5, the LP dialog 1 to 5 and 16 to 32; 6 to 15
  // have no field in either. Both steps ask for 32 entries because a[31] is read whichever dialog
  // calls.
  return SolvIntOptions(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12], a[13], a[14],
                        a[15], a[16], a[17], a[18], a[19], a[20], a[21], a[22], a[23], a[24], a[25], a[26], a[27],
                        a[28], a[29], a[30], a[31]);
}
int32_t CallLim(VARIANT* a) { return SolvLimOptions(a[0], a[1], a[2], a[3], a[4]); }

// ---- string table ids of the recorded names --------------------------------------------------

enum : UINT {
  // The names count up from the last explicit value, so their order is part of the data: from
  // 4046, kSolverGRGOptions comes to 4061 and kSolveWithout to 4083. A name put in the middle
  // shifts the ones after it up to the next explicit value, and recorded lines would then load the
  // wrong strings.
  kSolverEVOptions = 4046, kMaxTime, kIterations, kPrecision, kConvergence, kPopulationSize, kMutationRate,
  kRandomSeed, kRequireBounds, kStepThru, kScaling, kAssumeNonNeg, kBypassReports, kLocalSearch, kFixNonSmooth,
  kSolverGRGOptions, kRecognizeLinear, kMultiStart, kTopoSearch, kEstimates, kDerivatives, kSearchOption,
  kSolverIGOptions, kAccuracy, kResolution, kMaxTimeNoImp, kAbsRelStop, kAssumeStationary, kMethod, kSecondOrder,
  kLPTest, kLPPhaseII, kSolverIntOptions, kMaxSubproblems, kMaxIntegerSols, kIntTolerance, kIntCutoff,
  kSolveWithout,
  // The run restarts here, leaving out 4084 to 4092, and again at 4114, leaving out 4112 and 4113.
  // Without the explicit values the later names would slide down into those gaps.
  kMaxRootCutPasses = 4093, kMaxTreeCutPasses, kStrongBranching, kLiftAndCoverCuts, kRoundingCuts, kKnapsackCuts,
  kGomoryCuts, kProbingCuts, kOddHoleCuts, kCliqueCuts, kFlowCoverCuts, kMirCuts, kTwoMirCuts, kRoundingHeur,
  kLocalHeur, kRedSplitCuts, kSOSCuts, kSolverLimOptions, kSolverLPOptions,
  kPrimalTolerance = 4114, kDualTolerance, kPreSolve, kMaxFeasibleSols, kTolerance, kSolverSOCPOptions,
  kGapTolerance, kFeasibilityTolerance, kStepSizeFactor, kSearchDirection, kPowerIndex,
};

// The "Integer" page the GRG, interval and SOCP dialogs share (template 122), from field `first`,
// written by the second setter; its recorded lines and the visitor entries for it.
void AddGrgIntegerPage(EngineDialogTable& table) {
  // Taken before the first push, so it is the number the page's first field will get: 17 for GRG,
  // 15 for interval, 11 for SOCP. The caller must already have filled in its own fields, visitor
  // entries and step. Assigning the lists afterwards would wipe what is added here, and this step
  // must land at index 1 because its fields name setter 1.
  const int first = static_cast<int>(table.fields.size());
  table.fields.push_back(Limit(1, 1091, L"solver_nod", 8000, 8000, 1, 1));
  table.fields.push_back(Limit(1, 1085, L"solver_mip", 1000, 1000, 1, 2));
  table.fields.push_back(Real(1, 1086, L"solver_tol", 0, 0, 0, 1, true, 1, 3));
  table.fields.push_back(Cutoff(1, 1092, 1, 4));
  table.fields.push_back(Check(1, 1088, L"solver_rlx", false, false, 1, 5));
  // These numbers repeat the order of the five pushes above, 17 to 21 for GRG. A field inserted
  // among them without a change here would make the visitor entries and recorded lines point at
  // its neighbour.
  const int nod = first, mip = first + 1, tol = first + 2, kiv = first + 3, rlx = first + 4;
  SetterStep step{{}, CallInt, 32, &Ambrel::Macro::IntFamily};
  // After the leading %s for the procedure, each %s:= group takes the next pair of name and field.
  // The letter goes with the kind of field: %g for Real, %d for Whole, %s for check boxes and
  // options held as text. Radios with two buttons use %s, those with four %d.
  RecordLine empty{L"%s %s:=%s, %s:=%s, %s:=%g, %s:=%s", kSolverIntOptions,
                   {{kMaxSubproblems, nod}, {kMaxIntegerSols, mip}, {kIntTolerance, tol}, {kSolveWithout, rlx}}};
  // The two lines are alternatives keyed on the cutoff field and differ only in IntCutoff, which
  // has no value to write when the box is empty. Any other argument changed in one has to be
  // changed in the other.
  empty.onlyWhenEmpty = kiv;
  RecordLine filled{L"%s %s:=%s, %s:=%s, %s:=%g, %s:=%s, %s:=%s", kSolverIntOptions,
                    {{kMaxSubproblems, nod}, {kMaxIntegerSols, mip}, {kIntTolerance, tol}, {kIntCutoff, kiv},
                     {kSolveWithout, rlx}}};
  filled.onlyWhenFilled = kiv;
  step.lines = {empty, filled};
  table.steps.push_back(std::move(step));
  // Three cutoff names lead to the one cutoff box. The order of the entries counts as well,
  // because MakeSocp inserts another one among them by position.
  for (VisitEntry e : std::initializer_list<VisitEntry>{{L"MaxSubProblems", nod}, {L"MaxIntegerSols", mip},
                                                        {L"IntTolerance", tol},
                                                        {L"IntCutoffLow", kiv}, {L"IntCutoffHigh", kiv},
                                                        {L"IntCutoff", kiv}, {L"SolveWithout", rlx}})
    table.visits.push_back(e);
}

EngineDialogTable MakeGrg() {
  // The second template must stay 122, since AddGrgIntegerPage uses the control ids of that page.
  // Another template would need its own field list, as the LP and evolutionary dialogs have.
  EngineDialogTable s{110, 570, {119, 122}, {}, {}, {}};
  // A field's place in this list is the number that the visitor entries and recorded lines use, so
  // the trailing notes must stay true. A field added in the middle renumbers those after it; one
  // added at the end moves just the shared page, which reads its start from the list size.
  s.fields = {
      Limit(0, 1075, L"solver_tim", 1000, 1000, 0, 1),                      // 0
      Limit(0, 1076, L"solver_itr", 1000, 1000, 0, 2),                     // 1
      Real(0, 1077, L"solver_pre", 1e-8, 1e-8, 0, 1, false, 0, 3),         // 2
      Real(0, 1078, L"solver_cvg", 1e-5, 1e-5, 0, 1, false, 0, 4),         // 3
      Whole(0, 1079, L"solver_ssz", 0, 0, 0, kIntMax, true, 0, 5),         // 4
      Seed(0, 1081, 0, 6),                                                 // 5
      Check(0, 1066, L"solver_sho", false, false, 0, 7),                   // 6
      Check(0, 1067, L"solver_scl", false, false, 0, 8),                   // 7
      Check(0, 1068, L"solver_neg", false, false, 0, 9),                   // 8
      Check(0, 1069, L"solver_rep", false, false, 0, 10),                  // 9
      Check(0, 1090, L"solver_lva", false, false, 0, 11),                  // 10
      Check(0, 1033, L"solver_msl", false, false, 0, 12),                  // 11
      Check(0, 1030, L"solver_tms", false, false, 0, 13),                  // 12
      Check(0, 1070, L"solver_rbv", true, true, 0, 14),                    // 13
      Radio(0, {1014, 1050, 0, 0, 0}, 2, L"solver_est", 1, 1, 0, 15),         // 14
      Radio(0, {1108, 1109, 0, 0, 0}, 2, L"solver_drv", 1, 1, 0, 16),         // 15
      Radio(0, {1018, 1019, 0, 0, 0}, 2, L"solver_nwt", 1, 1, 0, 17),         // 16
  };
  // ShowIterations and StepThru are two names for field 6. The numbers are written by hand and end
  // at 16; the entries for the Integer page are appended later by AddGrgIntegerPage.
  s.visits = {{L"MaxTime", 0},       {L"Iterations", 1},      {L"Precision", 2},      {L"Convergence", 3},
              {L"PopulationSize", 4}, {L"RandomSeed", 5},     {L"ShowIterations", 6}, {L"StepThru", 6},
              {L"Scaling", 7},       {L"AssumeNonNeg", 8},    {L"BypassReports", 9},  {L"RecognizeLinear", 10},
              {L"MultiStart", 11},   {L"TopoSearch", 12},     {L"RequireBounds", 13}, {L"Estimates", 14},
              {L"Derivatives", 15},  {L"SearchOption", 16}};
  SetterStep own{{}, CallGrg, 17, &Ambrel::Macro::GrgFamily};
  // The same kind of pair as for the cutoff, keyed on the seed in field 5: this line has six
  // arguments, its twin five. If the seed moves in the field list, its number changes in the pair
  // list, in both conditions and in the visitor entries.
  RecordLine seeded{L"%s %s:=%s, %s:=%s, %s:=%s, %s:=%s, %s:=%s, %s:=%s", kSolverGRGOptions,
                    {{kRandomSeed, 5}, {kScaling, 7}, {kAssumeNonNeg, 8}, {kBypassReports, 9}, {kRecognizeLinear, 10},
                     {kMultiStart, 11}}};
  seeded.onlyWhenFilled = 5;
  RecordLine unseeded{L"%s %s:=%s, %s:=%s, %s:=%s, %s:=%s, %s:=%s", kSolverGRGOptions,
                      {{kScaling, 7}, {kAssumeNonNeg, 8}, {kBypassReports, 9}, {kRecognizeLinear, 10}, {kMultiStart, 11}}};
  unseeded.onlyWhenEmpty = 5;
  // Of these four lines three apply at a time: the first and last carry no condition, and the seed
  // picks one of the middle two. With a seed, the three together name all 17 fields of the first
  // page.
  own.lines = {
      {L"%s %s:=%s, %s:=%s, %s:=%g, %s:=%g, %s:=%d, %s:=%s", kSolverGRGOptions,
       {{kMaxTime, 0}, {kIterations, 1}, {kPrecision, 2}, {kConvergence, 3}, {kPopulationSize, 4}, {kStepThru, 6}}},
      seeded,
      unseeded,
      {L"%s %s:=%s, %s:=%s, %s:=%s, %s:=%s, %s:=%s", kSolverGRGOptions,
       {{kTopoSearch, 12}, {kRequireBounds, 13}, {kEstimates, 14}, {kDerivatives, 15}, {kSearchOption, 16}}},
  };
  s.steps.push_back(std::move(own));
  AddGrgIntegerPage(s);
  return s;
}

// The second page has its own template and the cut options, so its Integer fields are listed here
// and AddGrgIntegerPage is not used; the integer solutions box is control 1110 here, not 1085.
// Setter arguments do not follow field order: Primal Tolerance is field 2 but argument 11.
EngineDialogTable MakeLpqp() {
  EngineDialogTable s{111, 568, {121, 120}, {}, {}, {}};
  // Fields 0 to 9 go to setter 0, fields 10 to 31 to setter 1. The root cut passes default to -1,
  // which their minimum admits as an ordinary value, so the option is a Whole and needs no marker
  // for an empty box.
  s.fields = {
      Limit(0, 1075, L"solver_tim", 1000, 1000, 0, 1),                     // 0
      Limit(0, 1076, L"solver_itr", 1000, 1000, 0, 2),                     // 1
      Real(0, 1105, L"coin_primaltol", 1e-7, 1e-7, 0, 1, false, 0, 11),    // 2
      Real(0, 1106, L"coin_dualtol", 1e-7, 1e-7, 0, 1, false, 0, 12),      // 3
      Check(0, 1066, L"solver_sho", false, false, 0, 6),                   // 4
      Check(0, 1067, L"solver_scl", false, false, 0, 7),                   // 5
      Check(0, 1068, L"solver_neg", false, false, 0, 8),                   // 6
      Check(0, 1096, L"solver_rep", false, false, 0, 9),                   // 7
      Check(0, 1107, L"coin_presolve1", true, true, 0, 13),                // 8
      Radio(0, {1108, 1109, 0, 0, 0}, 2, L"solver_drv", 1, 1, 0, 10),         // 9
      Limit(1, 1091, L"solver_nod", 8000, 8000, 1, 1),                     // 10
      Limit(1, 1110, L"solver_mip", 1000, 1000, 1, 2),                     // 11
      Real(1, 1086, L"solver_tol", 0, 0, 0, 1, true, 1, 3),             // 12
      Cutoff(1, 1092, 1, 4),                                               // 13
      Check(1, 1088, L"solver_rlx", false, false, 1, 5),                   // 14
      Whole(1, 1111, L"coin_rootcuts", -1, -1, -1, kIntMax, true, 1, 16),  // 15
      Whole(1, 1112, L"coin_treecuts", 10, 10, 0, kIntMax, true, 1, 17),   // 16
      Check(1, 1113, L"coin_strong", false, true, 1, 18),                  // 17
      Check(1, 1114, L"coin_lift", false, false, 1, 19),                   // 18
      Check(1, 1032, L"coin_round", false, false, 1, 20),                  // 19
      Check(1, 1115, L"coin_knap", false, false, 1, 21),                   // 20
      Check(1, 1037, L"coin_gom", false, false, 1, 22),                    // 21
      Check(1, 1038, L"coin_prob", false, true, 1, 23),                    // 22
      Check(1, 1039, L"coin_odd", false, false, 1, 24),                    // 23
      Check(1, 1040, L"coin_clq", false, false, 1, 25),                    // 24
      Check(1, 1042, L"coin_heur1", false, false, 1, 26),                  // 25
      Check(1, 1036, L"coin_heur2", false, false, 1, 27),                  // 26
      Check(1, 1041, L"coin_flow", false, false, 1, 28),                   // 27
      Check(1, 1116, L"coin_mir", false, false, 1, 29),                    // 28
      Check(1, 1117, L"coin_2mir", false, false, 1, 30),                   // 29
      Check(1, 1043, L"coin_redsplit", false, false, 1, 31),               // 30
      Check(1, 1044, L"coin_sos", false, true, 1, 32),                     // 31
  };
  // Match names by number and not by place: the two heuristics are fields 25 and 26, ahead of the
  // flow cover cuts at 27, yet here and in the recorded line they come after the MIR cuts.
  s.visits = {{L"MaxTime", 0},          {L"Iterations", 1},       {L"PrimalTolerance", 2}, {L"DualTolerance", 3},
              {L"ShowIterations", 4},   {L"StepThru", 4},         {L"Scaling", 5},         {L"AssumeNonNeg", 6},
              {L"BypassReports", 7},    {L"Presolve", 8},         {L"MaxSubProblems", 10}, {L"MaxIntegerSols", 11},
              {L"IntTolerance", 12},    {L"IntCutoffLow", 13},    {L"IntCutoffHigh", 13},  {L"IntCutoff", 13},
              {L"SolveWithout", 14},    {L"LiftAndCoverCuts", 18}, {L"RoundingCuts", 19},  {L"KnapsackCuts", 20},
              {L"GomoryCuts", 21},      {L"ProbingCuts", 22},     {L"OddHoleCuts", 23},    {L"CliqueCuts", 24},
              {L"FlowCoverCuts", 27},   {L"MirCuts", 28},         {L"TwoMirCuts", 29},     {L"RoundingHeur", 25},
              {L"LocalHeur", 26},       {L"StrongBranching", 17}, {L"MaxRootCutPasses", 15}, {L"MaxTreeCutPasses", 16},
              {L"RedSplitCuts", 30},    {L"SOSCuts", 31},         {L"Derivatives", 9}};
  SetterStep own{{}, CallLp, 13, &Ambrel::Macro::LpFamily};
  // One unconditional line takes all ten fields of the first page, since this dialog has no random
  // seed to leave out.
  own.lines = {{L"%s %s:=%s, %s:=%s, %s:=%g, %s:=%g, %s:=%s, %s:=%s, %s:=%s, %s:=%s, %s:=%s, %s:=%s", kSolverLPOptions,
                {{kMaxTime, 0}, {kIterations, 1}, {kPrimalTolerance, 2}, {kDualTolerance, 3}, {kStepThru, 4},
                 {kScaling, 5}, {kAssumeNonNeg, 6}, {kBypassReports, 7}, {kDerivatives, 9}, {kPreSolve, 8}}}};
  s.steps.push_back(std::move(own));
  SetterStep integer{{}, CallInt, 32, &Ambrel::Macro::IntFamily};
  // This line has ten arguments and the filled one eleven, the cutoff being the difference. The
  // cuts line has no condition and follows whichever of the two applies; filled and cuts together
  // name all 22 fields of the second page.
  RecordLine empty{L"%s %s:=%s, %s:=%s, %s:=%g, %s:=%s, %s:=%d, %s:=%d, %s:=%s, %s:=%s, %s:=%s, %s:=%s",
                   kSolverIntOptions,
                   {{kMaxSubproblems, 10}, {kMaxIntegerSols, 11}, {kIntTolerance, 12}, {kSolveWithout, 14},
                    {kMaxRootCutPasses, 15}, {kMaxTreeCutPasses, 16}, {kStrongBranching, 17}, {kLiftAndCoverCuts, 18},
                    {kRoundingCuts, 19}, {kKnapsackCuts, 20}}};
  empty.onlyWhenEmpty = 13;
  RecordLine filled{L"%s %s:=%s, %s:=%s, %s:=%g, %s:=%s, %s:=%s, %s:=%d, %s:=%d, %s:=%s, %s:=%s, %s:=%s, %s:=%s",
                    kSolverIntOptions,
                    {{kMaxSubproblems, 10}, {kMaxIntegerSols, 11}, {kIntTolerance, 12}, {kIntCutoff, 13},
                     {kSolveWithout, 14}, {kMaxRootCutPasses, 15}, {kMaxTreeCutPasses, 16}, {kStrongBranching, 17},
                     {kLiftAndCoverCuts, 18}, {kRoundingCuts, 19}, {kKnapsackCuts, 20}}};
  filled.onlyWhenFilled = 13;
  RecordLine cuts{L"%s %s:=%s, %s:=%s, %s:=%s, %s:=%s, %s:=%s, %s:=%s, %s:=%s, %s:=%s, %s:=%s, %s:=%s, %s:=%s",
                  kSolverIntOptions,
                  {{kGomoryCuts, 21}, {kProbingCuts, 22}, {kOddHoleCuts, 23}, {kCliqueCuts, 24}, {kFlowCoverCuts, 27},
                   {kMirCuts, 28}, {kTwoMirCuts, 29}, {kRoundingHeur, 25}, {kLocalHeur, 26}, {kRedSplitCuts, 30},
                   {kSOSCuts, 31}}};
  integer.lines = {empty, filled, cuts};
  s.steps.push_back(std::move(integer));
  return s;
}

// The second page has a time without improvement where the shared Integer page has a cutoff, so it
// has its own template and is written through the five-argument limits setter and not through
// CallInt.
EngineDialogTable MakeEvol() {
  EngineDialogTable s{112, 573, {123, 118}, {}, {}, {}};
  // Mutation Rate accepts 0 and 1 themselves, while Precision and Convergence must lie strictly
  // between them. Local Search starts at code 4, the last of its four buttons, control 1056.
  s.fields = {
      Limit(0, 1075, L"solver_tim", 1000, 1000, 0, 1),                                     // 0
      Limit(0, 1076, L"solver_itr", 1000, 1000, 0, 2),                                    // 1
      Real(0, 1077, L"solver_pre", 1e-8, 1e-8, 0, 1, false, 0, 3),                        // 2
      Real(0, 1078, L"solver_cvg", 1e-5, 1e-5, 0, 1, false, 0, 4),                        // 3
      Whole(0, 1079, L"solver_ssz", 0, 0, 0, kIntMax, true, 0, 5),                        // 4
      Real(0, 1080, L"solver_mrt", 0.075, 0.075, 0, 1, true, 0, 6),                       // 5
      Seed(0, 1081, 0, 7),                                                                // 6
      Check(0, 1070, L"solver_rbv", true, true, 0, 8),                                    // 7
      Check(0, 1066, L"solver_sho", false, false, 0, 9),                                  // 8
      Check(0, 1067, L"solver_scl", false, false, 0, 10),                                 // 9
      Check(0, 1068, L"solver_neg", false, false, 0, 11),                                 // 10
      Check(0, 1069, L"solver_rep", false, false, 0, 12),                                 // 11
      Radio(0, {1071, 1072, 1073, 1056, 0}, 4, L"solver_loc", 4, 4, 0, 13),                  // 12
      Check(0, 1074, L"solver_fns", false, false, 0, 14),                                 // 13
      Limit(1, 1084, L"solver_nod", 8000, 8000, 1, 1),                                    // 14
      Limit(1, 1085, L"solver_mip", 1000, 1000, 1, 2),                                    // 15
      Real(1, 1086, L"solver_tol", 0, 0, 0, 1, true, 1, 3),                         // 16
      Whole(1, 1087, L"solver_mni", 30, 30, 0, kIntMax, false, 1, 4),                     // 17
      Check(1, 1088, L"solver_rlx", false, false, 1, 5),                                  // 18
  };
  // MaxIntegerSols and MaxFeasibleSols both reach field 15, so either name finds the same box.
  s.visits = {{L"MaxTime", 0},         {L"Iterations", 1},      {L"Precision", 2},       {L"Convergence", 3},
              {L"PopulationSize", 4},  {L"MutationRate", 5},    {L"RandomSeed", 6},      {L"ShowIterations", 8},
              {L"StepThru", 8},        {L"Scaling", 9},         {L"AssumeNonNeg", 10},   {L"BypassReports", 11},
              {L"RequireBounds", 7},   {L"LocalSearch", 12},    {L"FixNonSmooth", 13},   {L"MaxSubProblems", 14},
              {L"MaxIntegerSols", 15}, {L"MaxFeasibleSols", 15}, {L"IntTolerance", 16},  {L"MaxTimeNoImp", 17},
              {L"SolveWithout", 18}};
  SetterStep own{{}, CallEv, 14, &Ambrel::Macro::EvFamily};
  // Keyed on the seed in field 6, with eight arguments here and seven in the twin below.
  RecordLine seeded{L"%s %s:=%s, %s:=%s, %s:=%s, %s:=%s, %s:=%s,%s:=%s,%s:=%d,%s:=%s", kSolverEVOptions,
                    {{kRandomSeed, 6}, {kRequireBounds, 7}, {kStepThru, 8}, {kScaling, 9}, {kAssumeNonNeg, 10},
                     {kBypassReports, 11}, {kLocalSearch, 12}, {kFixNonSmooth, 13}}};
  seeded.onlyWhenFilled = 6;
  RecordLine unseeded{L"%s %s:=%s, %s:=%s, %s:=%s, %s:=%s,%s:=%s,%s:=%d,%s:=%s", kSolverEVOptions,
                      {{kRequireBounds, 7}, {kStepThru, 8}, {kScaling, 9}, {kAssumeNonNeg, 10}, {kBypassReports, 11},
                       {kLocalSearch, 12}, {kFixNonSmooth, 13}}};
  unseeded.onlyWhenEmpty = 6;
  own.lines = {{L"%s %s:=%s, %s:=%s, %s:=%g, %s:=%g, %s:=%d, %s:=%g", kSolverEVOptions,
                {{kMaxTime, 0}, {kIterations, 1}, {kPrecision, 2}, {kConvergence, 3}, {kPopulationSize, 4},
                 {kMutationRate, 5}}},
               seeded,
               unseeded};
  s.steps.push_back(std::move(own));
  // Pushed second, this becomes setter 1, the one fields 14 to 18 name, and its five entries match
  // a[0] to a[4] in CallLim. Fields 15 and 16 are recorded as feasible solutions and tolerance,
  // not under the names the shared Integer page uses.
  SetterStep limits{{}, CallLim, 5, &Ambrel::Macro::LimFamily};
  limits.lines = {{L"%s %s:=%s, %s:=%s, %s:=%g, %s:=%d,%s:=%s", kSolverLimOptions,
                   {{kMaxSubproblems, 14}, {kMaxFeasibleSols, 15}, {kTolerance, 16}, {kMaxTimeNoImp, 17},
                    {kSolveWithout, 18}}}};
  s.steps.push_back(std::move(limits));
  return s;
}

EngineDialogTable MakeInt() {
  EngineDialogTable s{113, 572, {124, 122}, {}, {}, {}};
  s.secondPageLabelId = 1195;
  // Template 122 serves three dialogs, so a text meant for this one cannot be put in the template;
  // the table carries it with its control id. The & makes the following a the access key.
  s.secondPageLabel = L"M&ax Integer solutions:";
  // The time without improvement sits on the first page here, as field 4 and argument 5.
  // Resolution is the one field in these tables with a shown scale other than 1.
  s.fields = {
      Limit(0, 1075, L"solver_tim", 100, 1000, 0, 1),                          // 0
      Limit(0, 1076, L"solver_itr", 1000, 1000, 0, 2),                         // 1
      Real(0, 1094, L"solver_acc", 0.001, 0.001, 0, 1, false, 0, 3),           // 2
      Real(0, 1095, L"solver_res", 5, 5, 0, 1e30, false, 0, 4, 100),           // 3 shown in percent
      Whole(0, 1087, L"solver_mni", 30, 30, 0, kIntMax, false, 0, 5),          // 4
      Check(0, 1066, L"solver_sho", false, false, 0, 6),                       // 5
      Check(0, 1068, L"solver_neg", false, false, 0, 7),                       // 6
      Check(0, 1096, L"solver_rep", false, false, 0, 8),                       // 7
      Check(0, 1097, L"solver_ars", false, true, 0, 9),                        // 8
      Check(0, 1098, L"solver_sta", false, false, 0, 10),                      // 9
      Radio(0, {1099, 1100, 0, 0, 0}, 2, L"solver_met", 1, 1, 0, 11),             // 10
      Check(0, 1101, L"solver_soc", false, false, 0, 12),                      // 11
      Check(0, 1102, L"solver_lpt", false, false, 0, 13),                      // 12
      Check(0, 1103, L"solver_lpp", false, false, 0, 14),                      // 13
      Check(0, 1067, L"solver_scl", false, false, 0, 15),                      // 14
  };
  s.visits = {{L"MaxTime", 0},       {L"Iterations", 1},    {L"Accuracy", 2},       {L"Resolution", 3},
              {L"MaxTimeNoImp", 4},  {L"AbsRelStop", 8},    {L"AssumeStationary", 9}, {L"ShowIterations", 5},
              {L"StepThru", 5},      {L"Scaling", 14},      {L"AssumeNonNeg", 6},   {L"BypassReports", 7},
              {L"SecondOrder", 11},  {L"LPTest", 12},       {L"LPPhaseII", 13},     {L"Method", 10}};
  SetterStep own{{}, CallIg, 15, &Ambrel::Macro::IgFamily};
  own.lines = {{L"%s %s:=%s, %s:=%s, %s:=%g, %s:=%g, %s:=%d, %s:=%s, %s:=%s", kSolverIGOptions,
                {{kMaxTime, 0}, {kIterations, 1}, {kAccuracy, 2}, {kResolution, 3}, {kMaxTimeNoImp, 4},
                 {kStepThru, 5}, {kAssumeNonNeg, 6}}},
               {L"%s %s:=%s, %s:=%s, %s:=%s, %s:=%s, %s:=%s, %s:=%s, %s:=%s", kSolverIGOptions,
                {{kBypassReports, 7}, {kAbsRelStop, 8}, {kAssumeStationary, 9}, {kMethod, 10}, {kSecondOrder, 11},
                 {kLPTest, 12}, {kLPPhaseII, 13}}}};
  s.steps.push_back(std::move(own));
  AddGrgIntegerPage(s);
  return s;
}

EngineDialogTable MakeSocp() {
  EngineDialogTable s{114, 569, {125, 122}, {}, {}, {}};
  // The ids of the search direction buttons do not run in sequence, and 1138 between them belongs
  // to field 10, so the code comes from the place in the list and not from id arithmetic. Step
  // Size Factor must stay below 0.999; its default is 0.99.
  s.fields = {
      Limit(0, 1075, L"solver_tim", 100, 100, 0, 1),                                       // 0
      Limit(0, 1132, L"solver_itr", 1000, 1000, 0, 2),                                     // 1
      Check(0, 1067, L"solver_scl", false, false, 0, 3),                                   // 2
      Real(0, 1133, L"solver_gap", 1e-6, 1e-7, 0, 1, false, 0, 4),                         // 3
      Real(0, 1135, L"solver_fea", 1e-6, 1e-6, 0, 1, false, 0, 5),                         // 4
      Real(0, 1134, L"solver_ips", 0.99, 0.99, 0, 0.999, false, 0, 6),                     // 5
      Check(0, 1066, L"solver_sho", false, false, 0, 7),                                   // 6
      Check(0, 1068, L"solver_neg", false, false, 0, 8),                                   // 7
      Check(0, 1096, L"solver_rep", false, false, 0, 9),                                   // 8
      Radio(0, {10000, 1137, 1139, 1140, 0}, 4, L"solver_ipd", 4, 4, 0, 10, -1),              // 9 stored code-1
      Whole(0, 1138, L"solver_ipi", 1, 1, 0, kIntMax, true, 0, 11),                        // 10
  };
  s.visits = {{L"MaxTime", 0},        {L"Iterations", 1},     {L"GapTolerance", 3}, {L"FeasibilityTolerance", 4},
              {L"StepSizeFactor", 5}, {L"PowerIndex", 10},    {L"ShowIterations", 6}, {L"StepThru", 6},
              {L"Scaling", 2},        {L"AssumeNonNeg", 7},   {L"BypassReports", 8}, {L"SearchDirection", 9}};
  SetterStep own{{}, CallSocp, 11, &Ambrel::Macro::SocpFamily};
  // All eleven fields of the first page go out in one line, in field order.
  own.lines = {{L"%s %s:=%s, %s:=%s, %s:=%s, %s:=%g, %s:=%g, %s:=%g, %s:=%s, %s:=%s, %s:=%s, %s:=%d, %s:=%d",
                kSolverSOCPOptions,
                {{kMaxTime, 0}, {kIterations, 1}, {kScaling, 2}, {kGapTolerance, 3}, {kFeasibilityTolerance, 4},
                 {kStepSizeFactor, 5}, {kStepThru, 6}, {kAssumeNonNeg, 7}, {kBypassReports, 8},
                 {kSearchDirection, 9}, {kPowerIndex, 10}}}};
  s.steps.push_back(std::move(own));
  // The insert below relies on this call having run: after the twelve entries above,
  // MaxSubProblems lands at 12 and MaxIntegerSols at 13, so position 14 comes right after them.
  // Field 12 is the shared page's integer solutions, 11 + 1. An entry or field added above changes
  // these numbers.
  AddGrgIntegerPage(s);
  // This dialog also knows the Integer page's Max Feasible Sols by its other name.
  s.visits.insert(s.visits.begin() + 14, VisitEntry{L"MaxFeasibleSols", 12});
  return s;
}

// Each table is built once, on first use.
template <EngineDialogTable (*Make)()>
const EngineDialogTable& Built() {
  // The static belongs to one instantiation, so each Make function has its own table. C++ runs the
  // initializer once even when threads arrive together, and the reference stays valid until the
  // program ends.
  static const EngineDialogTable table = Make();
  return table;
}

}  // namespace

// Callers share one const object per dialog, so values being edited must be kept elsewhere, while
// references to its fields may be held.
const EngineDialogTable& GrgDialogTable() { return Built<MakeGrg>(); }
const EngineDialogTable& LpqpDialogTable() { return Built<MakeLpqp>(); }
const EngineDialogTable& EvolDialogTable() { return Built<MakeEvol>(); }
const EngineDialogTable& IntDialogTable() { return Built<MakeInt>(); }
const EngineDialogTable& SocpDialogTable() { return Built<MakeSocp>(); }
