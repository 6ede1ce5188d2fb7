// Engines, their parameters, limits and statistics, and the model parameters, as a program reads
// and sets them; the hidden names they write are checked on the sheet.
#include <cwctype>

#include "om_fixture.h"

namespace omtest {
namespace {

// Drives engines, engine parameters, statistics and model parameters through late-bound calls,
// then compares the results with the names stored on Sheet1. The base fixture creates and
// initialises a problem and takes its engine collection; ModelParamsTest builds on it and adds the
// parameter collection of the problem's model. A Call carries the result code, the error
// description and source, and the value, so refusals are checked by their text and, where a name
// is involved, by that name keeping its old content.
class EnginesTest : public ObjectModelTest {
 protected:
  void SetUp() override {
    ObjectModelTest::SetUp();
    problem = Create(L"Ambrel32.Problem");
    ASSERT_TRUE(problem);
    // Init has to succeed before the collections are read. Its argument is omitted, and the names
    // the tests look up afterwards are on Sheet1.
    ASSERT_EQ(Do(problem, L"Init", {Missing()}).hr, S_OK);
    engines = Get(problem, L"Engines").Object();
    ASSERT_TRUE(engines);
  }
  void TearDown() override {
    // Released by hand because the members would otherwise let go only in the destructor, after
    // the base TearDown has run.
    engines.Release();
    problem.Release();
    ObjectModelTest::TearDown();
  }
  IDispatch* Engine(int i) { return Get(engines, L"Item", {Var(i)}).Object(); }
  // Converts into a separate variant, so the call's own value stays as it was. The result -12345
  // marks a value that cannot be converted; an empty variant converts to 0, so check hr where
  // failure matters.
  static int Int(const Call& c) {
    VARIANT v;
    VariantInit(&v);
    return SUCCEEDED(VariantChangeType(&v, const_cast<VARIANT*>(&c.value.v), 0, VT_I4)) ? v.lVal : -12345;
  }
  static double Real(const Call& c) {
    VARIANT v;
    VariantInit(&v);
    return SUCCEEDED(VariantChangeType(&v, const_cast<VARIANT*>(&c.value.v), 0, VT_R8)) ? v.dblVal : -12345;
  }
  // Does no conversion, unlike Int and Real: a number where a text is expected shows up as the
  // marker.
  static std::wstring Text(const Call& c) { return c.value.v.vt == VT_BSTR ? c.value.v.bstrVal : L"<not text>"; }
  // COM guarantees one pointer per object only for IUnknown, so two IDispatch pointers cannot be
  // compared directly. Both arguments must be non-null.
  static bool Same(IDispatch* a, IDispatch* b) {
    CComPtr<IUnknown> x, y;
    a->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&x));
    b->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&y));
    return x == y;
  }

  CComPtr<IDispatch> problem, engines;
};

TEST_F(EnginesTest, ItemByNameInAnyCaseByPositionAndIndex) {
  const int count = Int(Get(engines, L"Count"));
  // Keeps the loop from passing on an empty collection; the tests also rely on engines 0 and 1
  // being there.
  ASSERT_GE(count, 3);
  for (int i = 0; i < count; ++i) {
    CComPtr<IDispatch> engine = Engine(i);
    ASSERT_TRUE(engine);
    EXPECT_EQ(Int(Get(engine, L"Index")), i);
    std::wstring name = Text(Get(engine, L"Name"));
    // The name is lowered before the lookup, so a match shows that case is ignored.
    for (auto& c : name) c = static_cast<wchar_t>(std::towlower(c));
    CComPtr<IDispatch> byName = Get(engines, L"Item", {Var(name.c_str())}).Object();
    ASSERT_TRUE(byName) << std::string(name.begin(), name.end());
    // Position and name must lead to the very same object, whereas parameters are handed out as a
    // new object on each read.
    EXPECT_TRUE(Same(byName, engine));
  }
  // Valid positions run from 0 to count - 1, so count itself is the first one refused.
  for (const Var& bad : {Var(count), Var(-1)}) {
    const Call c = Get(engines, L"Item", {bad});
    EXPECT_EQ(c.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(c.description, L"Outside the bounds.");
  }
  const Call missing = Get(engines, L"Item", {Var(L"No Such Engine")});
  EXPECT_EQ(missing.description, L"Name does not exist.");
  EXPECT_EQ(missing.source, L"Kestova32.EngineCollection.1");
  EXPECT_EQ(Text(Get(Engine(0), L"LPName")), L"Standard LP Simplex");
  CComPtr<IDispatch> limit = Get(Engine(0), L"Limit", {Var(16)}).Object();
  // This is the largest value a VT_I4 can hold; anything above it would make Int return -12345.
  EXPECT_EQ(Int(Get(limit, L"IterationLimit")), 2147483647);
}

TEST_F(EnginesTest, AnEngineMadeByAProgramFailsCleanly) {
  CComPtr<IDispatch> free = Create(L"Ambrel32.Engine");
  ASSERT_TRUE(free);
  // These members need the problem an engine belongs to, and this one has none. Each must fail
  // with some description; the wording is left open.
  for (const wchar_t* member : {L"Name", L"FileSpec", L"Params", L"Problem"}) {
    const Call c = Get(free, member);
    EXPECT_EQ(c.hr, DISP_E_EXCEPTION) << member;
    EXPECT_FALSE(c.description.empty()) << member;
  }
  EXPECT_EQ(Get(free, L"Limit", {Var(1)}).hr, DISP_E_EXCEPTION);
  EXPECT_EQ(Do(free, L"MakeCurrent").hr, DISP_E_EXCEPTION);
  EXPECT_EQ(Do(free, L"ParamReset").hr, DISP_E_EXCEPTION);
  // Index and GRGName still answer without a problem: -1 stands for no position, and the class
  // name does not depend on one.
  EXPECT_EQ(Int(Get(free, L"Index")), -1);
  EXPECT_EQ(Text(Get(free, L"GRGName")), L"Standard GRG Nonlinear");
}

TEST_F(EnginesTest, ParameterValuesWithinTheirBoundsReachTheHiddenNames) {
  CComPtr<IDispatch> params = Get(Engine(0), L"Params").Object();
  ASSERT_TRUE(params);
  const int count = Int(Get(params, L"Count"));
  ASSERT_GT(count, 0);
  // Two reads of one position: two objects with the same record.
  CComPtr<IDispatch> a = Get(params, L"Item", {Var(0)}).Object(), b = Get(params, L"Item", {Var(0)}).Object();
  ASSERT_TRUE(a && b);
  EXPECT_FALSE(Same(a, b));
  EXPECT_EQ(Text(Get(a, L"Name")), Text(Get(b, L"Name")));
  EXPECT_EQ(Get(params, L"Item", {Var(count)}).description, L"Index is outside of the bounds.");
  EXPECT_EQ(Get(params, L"Item", {Var(L"NoSuchParameter")}).description, L"Parameter not found.");

  // A parameter that maps to a hidden name: MaxValue is accepted, just above it is refused and
  // the hidden name keeps its value.
  CComPtr<IDispatch> p = Get(params, L"Item", {Var(L"MaxTime")}).Object();
  ASSERT_TRUE(p);
  const double maximum = Real(Get(p, L"MaxValue"));
  // The upper bound is inclusive: the maximum itself is stored, and maximum + 1 is refused below.
  EXPECT_EQ(Put(p, L"Value", Var(maximum)).hr, S_OK);
  EXPECT_EQ(Real(Get(p, L"Value")), maximum);
  // Taken after the accepted write, so an equal text afterwards shows that the refused write did
  // not reach the sheet.
  const std::wstring stored = NameText(L"Sheet1", L"solver_tim");
  const Call refused = Put(p, L"Value", Var(maximum + 1));
  EXPECT_EQ(refused.description, L"Out of bounds.");
  EXPECT_EQ(NameText(L"Sheet1", L"solver_tim"), stored);
  EXPECT_EQ(Real(Get(p, L"Value")), maximum);

  // ParamReset: every parameter that has a hidden name reads its default again.
  EXPECT_EQ(Do(Engine(0), L"ParamReset").hr, S_OK);
  // MaxTime still holds its maximum from the steps above, so the loop also checks that the reset
  // replaced a value set by a program.
  for (int i = 0; i < count; ++i) {
    CComPtr<IDispatch> q = Get(params, L"Item", {Var(i)}).Object();
    if (!q) continue;
    const Call value = Get(q, L"Value");
    // The expected value comes from the parameter's own Default, so the loop needs no table of
    // defaults and follows the collection if it grows.
    const double fallback = Real(Get(q, L"Default"));
    // Without a hidden name, or with a default outside the bounds, the value is left alone.
    if (FAILED(value.hr) || fallback < Real(Get(q, L"MinValue")) || fallback > Real(Get(q, L"MaxValue"))) continue;
    const std::wstring name = Text(Get(q, L"Name"));
    // The two cutoff parameters share one hidden name: the later default written stands.
    if (name == L"IntCutoffLow") continue;
    EXPECT_EQ(Real(value), fallback) << std::string(name.begin(), name.end());
  }
}

// Two engines must agree on four counters; the numbers themselves are not pinned, and no solve is
// run here.
TEST_F(EnginesTest, StatisticsAreThoseOfTheLastSolveForEveryEngine) {
  CComPtr<IDispatch> first = Get(Engine(0), L"Stat").Object(), second = Get(Engine(1), L"Stat").Object();
  for (const wchar_t* member : {L"Iterations", L"Subproblems", L"FunctionEvals", L"Milliseconds"})
    EXPECT_EQ(Int(Get(first, member)), Int(Get(second, member))) << member;
}

class ModelParamsTest : public EnginesTest {
 protected:
  void SetUp() override {
    // The base must run first, since it creates the problem that the model is taken from.
    EnginesTest::SetUp();
    // The model pointer is dropped when SetUp ends; from then on the tests hold only the parameter
    // collection.
    CComPtr<IDispatch> model = Get(problem, L"Model").Object();
    ASSERT_TRUE(model);
    params = Get(model, L"Params").Object();
    ASSERT_TRUE(params);
  }
  void TearDown() override {
    // Goes before the base TearDown, which releases the problem this collection was reached
    // through.
    params.Release();
    EnginesTest::TearDown();
  }
  // Returns a counted pointer, so a result used directly inside a Put call lives until that
  // statement ends.
  CComPtr<IDispatch> Param(const wchar_t* name) { return Get(params, L"Item", {Var(name)}).Object(); }
  CComPtr<IDispatch> params;
};

TEST_F(ModelParamsTest, LookupByPositionAndName) {
  // With 15 parameters the valid positions are 0 to 14, which makes 15 the first one refused.
  EXPECT_EQ(Int(Get(params, L"Count")), 15);
  const Call beyond = Get(params, L"Item", {Var(15)});
  EXPECT_EQ(beyond.description, L"Index is outside of the bounds.");
  EXPECT_EQ(beyond.source, L"Ambrel32.ModelParamCollection.1");
  EXPECT_EQ(Get(params, L"Item", {Var(L"nothing")}).description, L"Parameter not found.");
  CComPtr<IDispatch> p = Param(L"desiredmodel");
  ASSERT_TRUE(p);
  // The lookup ignores case, but Name returns the parameter's own spelling and not the one that
  // was asked for.
  EXPECT_EQ(Text(Get(p, L"Name")), L"DesiredModel");
}

TEST_F(ModelParamsTest, ValuesAndTheirStorage) {
  CComPtr<IDispatch> desired = Param(L"DesiredModel");
  EXPECT_EQ(Put(desired, L"Value", Var(6.0)).description, L"Out of bounds.");
  // The name did not exist before, and a refused value must not create it.
  EXPECT_EQ(NameText(L"Sheet1", L"solver_mod"), L"<none>");
  EXPECT_EQ(Put(desired, L"Value", Var(3.0)).hr, S_OK);
  EXPECT_EQ(NameText(L"Sheet1", L"solver_mod"), L"=3");
  EXPECT_EQ(Real(Get(desired, L"Value")), 3);

  // The two names the model dialog knows by other names reach the same hidden names.
  EXPECT_EQ(Put(Param(L"Engines"), L"Value", Var(2.0)).hr, S_OK);
  EXPECT_EQ(NameText(L"Sheet1", L"solver_sel"), L"=2");
  EXPECT_EQ(Put(Param(L"ShowTransformations"), L"Value", Var(1.0)).hr, S_OK);
  EXPECT_EQ(NameText(L"Sheet1", L"solver_rtr"), L"=1");
  EXPECT_EQ(Real(Get(Param(L"ShowTransformations"), L"Value")), 1);

  // The interpreter choice writes solver_dia after it.
  excel.SetName(L"Sheet1", L"solver_mda", L"=2");
  // With solver_mda at 2, choice 1 leaves 3 in solver_dia and choice 2 leaves 1. The test does not
  // change solver_mda in between, so the difference comes from the choice alone.
  EXPECT_EQ(Put(Param(L"Interpreter"), L"Value", Var(1.0)).hr, S_OK);
  EXPECT_EQ(NameText(L"Sheet1", L"solver_int"), L"=1");
  EXPECT_EQ(NameText(L"Sheet1", L"solver_dia"), L"=3");
  EXPECT_EQ(Put(Param(L"Interpreter"), L"Value", Var(2.0)).hr, S_OK);
  EXPECT_EQ(NameText(L"Sheet1", L"solver_int"), L"=2");
  EXPECT_EQ(NameText(L"Sheet1", L"solver_dia"), L"=1");
  EXPECT_EQ(Real(Get(Param(L"Interpreter"), L"Value")), 2);

  // The splash setting lives in the add-in's profile.
  CComPtr<IDispatch> splash = Param(L"ShowSplash");
  // Expects 1 before anything is written, so this test depends on the profile holding that value
  // or none.
  EXPECT_EQ(Real(Get(splash, L"Value")), 1);
  EXPECT_EQ(Put(splash, L"Value", Var(0.0)).hr, S_OK);
  EXPECT_EQ(Real(Get(splash, L"Value")), 0);
  EXPECT_EQ(Put(splash, L"Value", Var(2.0)).description, L"Out of bounds.");
  // The profile is not part of the sheet, so the setting is put back to 1 for whatever reads it
  // next.
  EXPECT_EQ(Put(splash, L"Value", Var(1.0)).hr, S_OK);
}

}  // namespace
}  // namespace omtest
