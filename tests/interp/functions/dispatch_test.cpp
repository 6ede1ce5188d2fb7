// The call dispatch and the per-trial wrapper: refused ids, TRUE and FALSE, user-defined
// functions in each mode, argument counts outside the catalogue, per-trial loops, fixed call
// sites and the recording of per-trial results.
#include <gtest/gtest.h>

#include <cmath>

#include "interp/frontend/workbook_reader.h"
#include "interp/functions/core/function_library.h"
#include "interp/uncertainty/uncertainty_model.h"
#include "interp/values/dependency_classes.h"
#include "interp/values/error_codes.h"
#include "interp/values/trial_vector.h"

namespace {

using namespace interp;

// A workbook whose macro project holds "double" (twice its first argument) and "volatile".
class MacroReader : public WorkbookReader {
 public:
  CellNode* ReadCellNode(int32_t, int32_t, std::wstring_view) override { return nullptr; }
  CellNode* ReadRangeNode(const CellRange&) override { return nullptr; }
  bool IsExternalReference(std::wstring_view) override { return false; }
  bool FindVbaFunction(std::wstring_view name, bool& found, bool& isVolatile) override {
    found = name == L"double" || name == L"volatile";
    isVolatile = name == L"volatile";
    return true;
  }
  bool RunVbaFunction(int32_t, int32_t functionId, int32_t count, const TypedValue* const* arguments,
                      TypedValue& out) override {
    ++runs;
    lastId = functionId;
    if (count < 1 || !IsScalarKind(arguments[0]->kind())) return false;
    out.SetReal(2 * arguments[0]->real());
    return true;
  }
  int32_t runs = 0;
  int32_t lastId = 0;
};

class ProjectHost : public FunctionHost {
 public:
  bool VbaProjectAccessible() override { return accessible; }
  bool ReadFormulas(const CellRange&, std::vector<std::wstring>&) override { return false; }
  bool CallWorksheetFunction(std::wstring_view, std::span<const SheetArgument>, TypedValue&) override { return false; }
  bool accessible = true;
};

class Dispatch : public ::testing::Test {
 protected:
  Dispatch() {
    context.mode = 4;
    library.reader = &reader;
    library.host = &host;
  }
  int16_t Id(std::wstring_view name) {
    FunctionInfo info;
    EXPECT_TRUE(library.Lookup(name, info));
    return info.id;
  }
  TypedValue& Make() {
    values.push_back(std::make_unique<TypedValue>(&context));
    return *values.back();
  }
  TypedValue& Real(double x) { return Make().SetReal(x); }
  TypedValue& Trials(std::vector<double> v) {
    TypedValue& t = Make();
    EXPECT_TRUE(t.ChangeKind(kKindTrialVector));
    TrialVector& p = t.PayloadAs<TrialVector>();
    EXPECT_TRUE(p.Resize(static_cast<int32_t>(v.size()), &context));
    for (size_t i = 0; i < v.size(); ++i) p.at(static_cast<int32_t>(i) + 1) = v[i];
    return t;
  }
  void Clear() {
    ResetFirstError(&context);
    context.errorCount = 0;
    context.diagnostics = DiagnosticsSummary{};
  }
  std::vector<double> TrialsOf(const TypedValue& v) {
    std::vector<double> out;
    if (v.kind() != kKindTrialVector) return out;
    const TrialVector& t = v.PayloadAs<TrialVector>();
    for (int32_t i = 1; i <= t.count(); ++i) out.push_back(t.at(i));
    return out;
  }

  InterpreterContext context;
  FunctionLibrary library{&context};
  MacroReader reader;
  ProjectHost host;
  std::vector<std::unique_ptr<TypedValue>> values;
};

TEST_F(Dispatch, RefusedIdsGiveNAAndError39) {
  // TABLE, which only a data table computes, is refused with error 39.
  Clear();
  TypedValue refused(&context);
  const TypedValue* one[] = {&Real(1)};
  library.CallWithTrials(Id(L"table"), 1, one, 0, refused);
  EXPECT_EQ(refused.kind(), kKindError);
  EXPECT_EQ(refused.real(), kErrorNA);
  EXPECT_EQ(context.firstErrorCode, kInterpUnsupportedSheetFunction);
  // The spreadsheet's functions the interpreter refuses are #NAME? in their cells, an error value
  // IFERROR may catch; the name is noted for a message should the value reach the model.
  for (const wchar_t* name : {L"cubevalue", L"info"}) {
    Clear();
    TypedValue result(&context);
    library.CallWithTrials(Id(name), 1, one, 0, result);
    EXPECT_EQ(result.kind(), kKindError);
    EXPECT_EQ(result.real(), kErrorName);
    EXPECT_EQ(context.errorCount, 0);
    EXPECT_EQ(context.firstErrorFunction, name);
    EXPECT_EQ(reader.runs, 0);
  }
  // NPV of a rate alone is #N/A too, but from its own body: nothing is refused.
  Clear();
  TypedValue result(&context);
  const TypedValue* args[] = {&Real(1)};
  library.CallWithTrials(Id(L"npv"), 1, args, 0, result);
  EXPECT_EQ(result.real(), kErrorNA);
  EXPECT_NE(context.firstErrorCode, kInterpUnsupportedSheetFunction);
}

TEST_F(Dispatch, TrueAndFalseAreBooleans) {
  TypedValue result(&context);
  library.CallWithTrials(Id(L"true"), 0, nullptr, 0, result);
  EXPECT_EQ(result.kind(), kKindBoolean);
  EXPECT_EQ(result.real(), 1.0);
  library.CallWithTrials(Id(L"false"), 0, nullptr, 0, result);
  EXPECT_EQ(result.kind(), kKindBoolean);
  EXPECT_EQ(result.real(), 0.0);
}

TEST_F(Dispatch, ArgumentCountsOutsideTheCatalogueAreValueErrors) {
  TypedValue result(&context);
  const TypedValue* two[] = {&Real(1), &Real(2)};
  library.CallWithTrials(Id(L"exp"), 2, two, 0, result);
  EXPECT_EQ(result.real(), kErrorValue);
  library.CallWithTrials(Id(L"exp"), 0, two, 0, result);
  EXPECT_EQ(result.real(), kErrorValue);
  library.CallWithTrials(Id(L"atan2"), 1, two, 0, result);
  EXPECT_EQ(result.real(), kErrorValue);
  std::vector<const TypedValue*> many(257, &Real(1));
  library.CallWithTrials(Id(L"sum"), 257, many.data(), 0, result);
  EXPECT_EQ(result.real(), kErrorValue);
  library.CallWithTrials(Id(L"sum"), 256, many.data(), 0, result);
  EXPECT_EQ(result.real(), 256.0);
}

TEST_F(Dispatch, UserDefinedFunctionsRunInPlainModes) {
  const int16_t id = Id(L"double");
  EXPECT_EQ(id, -1);
  ASSERT_TRUE(library.externals.BuildIndex());
  TypedValue result(&context);
  const TypedValue* args[] = {&Real(21)};
  Clear();
  library.CallWithTrials(id, 1, args, 0, result);
  EXPECT_EQ(result.real(), 42.0);
  EXPECT_EQ(reader.lastId, -1);
  EXPECT_EQ(context.errorCount, 0);
  EXPECT_EQ(context.diagnostics.firstType, kDiagUnknownFunction) << "every external call is diagnosed";

  // A range argument while the project cannot be read: #N/A and error 46; numbers still run.
  host.accessible = false;
  TypedValue& range = Make();
  ASSERT_TRUE(range.ResizeRange(2, 1));
  const TypedValue* rangeArgs[] = {&range};
  Clear();
  library.CallWithTrials(id, 1, rangeArgs, 0, result);
  EXPECT_EQ(result.real(), kErrorNA);
  EXPECT_EQ(context.firstErrorCode, kInterpVbaProjectDenied);
  Clear();
  library.CallWithTrials(id, 1, args, 0, result);
  EXPECT_EQ(result.real(), 42.0);

  // A function the workbook fails to run is #VALUE! in its cell, as in the spreadsheet, and
  // noted by name.
  const TypedValue* text[] = {&Make().SetString(L"x")};
  Clear();
  library.CallWithTrials(id, 1, text, 0, result);
  EXPECT_EQ(result.real(), kErrorValue);
  EXPECT_EQ(context.errorCount, 0);
  EXPECT_EQ(context.firstErrorFunction, L"double");
}

TEST_F(Dispatch, UserDefinedFunctionsHaveNoDerivativesAndAreUnknownInStructurePasses) {
  const int16_t id = Id(L"double");
  ASSERT_TRUE(library.externals.BuildIndex());
  TypedValue result(&context);
  const TypedValue* args[] = {&Real(21)};
  for (int32_t mode : {6, 7, 8, 12}) {
    context.mode = mode;
    Clear();
    library.CallWithTrials(id, 1, args, 0, result);
    EXPECT_EQ(result.real(), kErrorNA) << mode;
    EXPECT_EQ(context.firstErrorCode, kInterpUnknownFunction) << mode;
  }
  EXPECT_EQ(reader.runs, 0);

  // Dependency pass: every variable behind the arguments becomes class 5, no error.
  context.mode = 16;
  context.derivativeLength = 2;
  TypedValue& x = Make();
  ASSERT_TRUE(x.SetVariable(2, 1.0, 0, 10));
  ASSERT_EQ(x.kind(), kKindDependency);
  const TypedValue* dependent[] = {&x};
  Clear();
  library.CallWithTrials(id, 1, dependent, 0, result);
  EXPECT_EQ(context.errorCount, 0);
  ASSERT_EQ(result.kind(), kKindDependency);
  const auto& classes = result.PayloadAs<DependencyClasses>();
  EXPECT_EQ(classes.at(2), 5);
  EXPECT_EQ(classes.at(1), 0);
}

TEST_F(Dispatch, PerTrialRunsOfFunctionsThatCannotTakeVectors) {
  context.mode = 5;
  context.trialCount = 3;
  TypedValue result(&context);
  const TypedValue* round[] = {&Trials({1.26, 2.5, -0.4}), &Real(1)};
  library.CallWithTrials(Id(L"round"), 2, round, 0, result);
  EXPECT_EQ(TrialsOf(result), (std::vector<double>{1.3, 2.5, -0.4}));

  // ABS takes the vector itself.
  const TypedValue* abs[] = {&Trials({-1, 2, -3})};
  library.CallWithTrials(Id(L"abs"), 1, abs, 0, result);
  EXPECT_EQ(TrialsOf(result), (std::vector<double>{1, 2, 3}));

  // A range whose second element is a per-trial vector: only that element changes per trial.
  TypedValue& range = Make();
  ASSERT_TRUE(range.ResizeRange(1, 3));
  range.Element(0, 0).SetReal(10);
  range.Element(0, 1).Assign(Trials({1, 2, 3}));
  range.Element(0, 2).SetReal(4);
  const TypedValue* gcd[] = {&range};
  library.CallWithTrials(Id(L"gcd"), 1, gcd, 0, result);
  EXPECT_EQ(TrialsOf(result), (std::vector<double>{1, 2, 1}));

  // An error in a trial is NaN there.
  const TypedValue* mod[] = {&Real(5), &Trials({2, 0, 3})};
  library.CallWithTrials(Id(L"mod"), 2, mod, 0, result);
  const std::vector<double> m = TrialsOf(result);
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0], 1);
  EXPECT_TRUE(std::isnan(m[1]));
  EXPECT_EQ(m[2], 2);

  // A per-trial run that gives a range: error 42 and the Integer 0.
  Clear();
  const TypedValue* minverse[] = {nullptr};
  TypedValue& square = Make();
  ASSERT_TRUE(square.ResizeRange(1, 1));
  square.Element(0, 0).Assign(Trials({2, 4, 8}));
  minverse[0] = &square;
  library.CallWithTrials(Id(L"minverse"), 1, minverse, 0, result);
  EXPECT_EQ(result.kind(), kKindInteger);
  EXPECT_EQ(result.real(), 0.0);
  EXPECT_EQ(context.firstErrorCode, kInterpUnsupportedVector);

  // No trials: an empty vector.
  context.trialCount = 0;
  library.CallWithTrials(Id(L"round"), 2, round, 0, result);
  EXPECT_EQ(result.kind(), kKindTrialVector);
  EXPECT_TRUE(TrialsOf(result).empty());
}

TEST_F(Dispatch, VolatileUserFunctionsRunPerTrialWithoutVectorArguments) {
  context.mode = 5;
  context.trialCount = 2;
  const int16_t id = Id(L"volatile");
  ASSERT_TRUE(library.externals.BuildIndex());
  TypedValue result(&context);
  const TypedValue* args[] = {&Real(4)};
  library.cell.perTrial = true;
  library.CallWithTrials(id, 1, args, 0, result);
  EXPECT_EQ(TrialsOf(result), (std::vector<double>{8, 8}));
  library.cell.perTrial = false;
  library.CallWithTrials(id, 1, args, 0, result);
  EXPECT_EQ(result.kind(), kKindReal);
}

TEST_F(Dispatch, FixedCallSitesAndRecordedTrials) {
  UncertaintyModel model;
  library.uncertainty = &model;
  UncertainEntry* entry = model.AddEntry(1, nullptr);
  model.functionCount = 1;
  ASSERT_TRUE(model.BuildIndex());
  ASSERT_EQ(model.GetEntry(1), entry);
  TypedValue result(&context);
  // Fixed to a value: the function does not run.
  entry->role = 0;
  entry->value = 0.25;
  library.CallWithTrials(Id(L"rand"), 0, nullptr, 1, result);
  EXPECT_EQ(result.kind(), kKindReal);
  EXPECT_EQ(result.real(), 0.25);
  // An unknown call site: error 44, the result untouched.
  Clear();
  result.SetReal(7);
  library.CallWithTrials(Id(L"rand"), 0, nullptr, 9, result);
  EXPECT_EQ(context.firstErrorCode, kInterpInvalidVariableIndex);
  EXPECT_EQ(result.real(), 7.0);
  // Recorded: three trials of RAND in the entry's buffer.
  entry->role = 3;
  model.trialCount = 3;
  context.mode = 5;
  context.trialCount = 3;
  library.CallWithTrials(Id(L"rand"), 0, nullptr, 1, result);
  const std::vector<double> draws = TrialsOf(result);
  ASSERT_EQ(draws.size(), 3u);
  ASSERT_EQ(entry->resultCount, 3);
  for (int32_t t = 1; t <= 3; ++t) EXPECT_EQ(entry->results[t], draws[static_cast<size_t>(t) - 1]);
  // Call site 0 never touches the model.
  entry->resultCount = 0;
  library.CallWithTrials(Id(L"abs"), 1, std::vector<const TypedValue*>{&Real(1)}.data(), 0, result);
  EXPECT_EQ(entry->resultCount, 0);
}

}  // namespace
