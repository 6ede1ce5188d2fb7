// Problem driven late bound: binding to a sheet (Init), the names it writes itself (solver_typ,
// solver_ver, solver_eng, solver_lin), stored values, Load and Save argument checks, null objects,
// bad sheets, and children that outlive their problem.
#include "om_fixture.h"
#include "objectmodel/problem.h"

namespace omtest {
namespace {

// An engine as the problem sees one: an object with an Index.
class FakeEngine : public IDispatch {
 public:
  explicit FakeEngine(int32_t index) : m_index(index) {}
  // Answers for the two interfaces a late-bound caller needs and clears the pointer for others, as
  // COM requires. The reference handed out is counted.
  STDMETHOD(QueryInterface)(REFIID riid, void** object) override {
    if (riid != IID_IUnknown && riid != IID_IDispatch) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = this;
    AddRef();
    return S_OK;
  }
  STDMETHOD_(ULONG, AddRef)() override { return ++m_refs; }
  STDMETHOD_(ULONG, Release)() override { return --m_refs; }  // lives on the test's stack
  STDMETHOD(GetTypeInfoCount)(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  // Looks at the first name only and compares it exactly, so "index" would not be found. The id 7
  // is this class's own choice and has to match the one in Invoke.
  STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR* names, UINT, LCID, DISPID* ids) override {
    *ids = std::wstring(names[0]) == L"Index" ? 7 : DISPID_UNKNOWN;
    return *ids == 7 ? S_OK : DISP_E_UNKNOWNNAME;
  }
  // Ignores the call flags and arguments and writes straight to result, so a caller must pass one.
  STDMETHOD(Invoke)(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override {
    if (id != 7) return DISP_E_MEMBERNOTFOUND;
    result->vt = VT_I4;
    result->lVal = m_index;
    return S_OK;
  }
  // Starts at one for the stack variable itself. Release only counts down and never deletes.
  ULONG m_refs = 1;

 private:
  int32_t m_index;
};

class ProblemTest : public ObjectModelTest {
 protected:
  CComPtr<IDispatch> NewProblem() {
    CComPtr<IDispatch> p = Create(L"Ambrel32.Problem");
    // The fatal ASSERT macros work only in functions returning void, so a failed creation is
    // recorded here and the null pointer still goes back to the test.
    EXPECT_TRUE(p);
    return p;
  }
};

// Init without an argument binds to Sheet1 here and writes both names. On Sheet2 an existing
// solver_typ marks a model, so Init leaves the type at 1 and adds no solver_ver either.
TEST_F(ProblemTest, InitOnASheetWithoutModelLeavesVisibleTypeAndVersion) {
  CComPtr<IDispatch> p = NewProblem();
  ASSERT_EQ(Do(p, L"Init").hr, S_OK);
  EXPECT_EQ(NameText(L"Sheet1", L"solver_typ"), L"=2");
  EXPECT_EQ(NameText(L"Sheet1", L"solver_ver"), L"=70");
  EXPECT_EQ(excel.NameVisible(L"Sheet1", L"solver_typ"), true);
  // A sheet that has a model keeps its type.
  excel.SetName(L"Sheet2", L"solver_typ", L"=1");
  ASSERT_EQ(Do(p, L"Init", {Var(excel.Sheet(L"Sheet2"))}).hr, S_OK);
  EXPECT_EQ(NameText(L"Sheet2", L"solver_typ"), L"=1");
  EXPECT_EQ(NameText(L"Sheet2", L"solver_ver"), L"<none>");
  EXPECT_EQ(Get(p, L"Name").value.v.bstrVal, std::wstring(L"Sheet2"));
}

TEST_F(ProblemTest, StoredValuesAreKeptUncheckedAndObjectiveIndexIsAlwaysZero) {
  CComPtr<IDispatch> p = NewProblem();
  // 256 and 0 are the values before anything is put, and reading them needs no Init.
  EXPECT_EQ(Get(p, L"ProblemType").value.v.lVal, 256);
  EXPECT_EQ(Get(p, L"ProblemConvex").value.v.lVal, 0);
  ASSERT_EQ(Put(p, L"ProblemType", Var(12345)).hr, S_OK);
  ASSERT_EQ(Put(p, L"ProblemConvex", Var(-7)).hr, S_OK);
  // The put is accepted with S_OK but has no effect on what is read back below.
  ASSERT_EQ(Put(p, L"ObjectiveIndex", Var(3)).hr, S_OK);
  EXPECT_EQ(Get(p, L"ProblemType").value.v.lVal, 12345);
  EXPECT_EQ(Get(p, L"ProblemConvex").value.v.lVal, -7);
  EXPECT_EQ(Get(p, L"ObjectiveIndex").value.v.lVal, 0);
}

TEST_F(ProblemTest, NameRenamesTheSheetAndAHostRefusalIsReported) {
  CComPtr<IDispatch> p = NewProblem();
  ASSERT_EQ(Put(p, L"Name", Var(L"Plan")).hr, S_OK);
  EXPECT_EQ(excel.ActiveSheetName(), L"Plan");
  // The slash is not allowed in a sheet name, so the host refuses it. The refusal must reach the
  // caller as the problem's own error, with the earlier name still in place.
  Call bad = Put(p, L"Name", Var(L"bad/name"));
  EXPECT_EQ(bad.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(bad.source, L"Ambrel32.Problem.1");
  EXPECT_FALSE(bad.description.empty());
  EXPECT_EQ(Get(p, L"Name").value.v.bstrVal, std::wstring(L"Plan"));
}

TEST_F(ProblemTest, EnginePutWritesTheEngineAndTheLinearFlag) {
  CComPtr<IDispatch> p = NewProblem();
  struct Case {
    int32_t index;
    const wchar_t* eng;
    const wchar_t* lin;
  };
  // solver_eng holds the engine's index plus one: index 2 gives 3. solver_lin is 1 for index 1 and
  // 2 for the others. Because one problem takes all three in this order, the flag has to go from 2
  // to 1 and back again.
  for (const Case& c : {Case{2, L"=3", L"=2"}, Case{1, L"=2", L"=1"}, Case{0, L"=1", L"=2"}}) {
    FakeEngine engine(c.index);
    ASSERT_EQ(Put(p, L"Engine", Var(static_cast<IDispatch*>(&engine))).hr, S_OK);
    EXPECT_EQ(NameText(L"Sheet1", L"solver_eng"), c.eng);
    EXPECT_EQ(NameText(L"Sheet1", L"solver_lin"), c.lin);
  }
}

TEST_F(ProblemTest, NullObjectsForPutMembersGiveEPointerAndChangeNothing) {
  CComPtr<IDispatch> p = NewProblem();
  for (const wchar_t* member : {L"Engine", L"Solver", L"Case", L"VarDecision", L"FcnConstraint", L"FcnObjective"}) {
    Var none;
    // An object variant with a null pointer is how a Visual Basic program's Nothing arrives.
    none.v.vt = VT_DISPATCH;
    none.v.pdispVal = nullptr;
    Call put = Put(p, member, none);
    // The error may come back as the call's own result or inside the exception information; either
    // is accepted.
    EXPECT_TRUE(put.hr == E_POINTER || put.scode == E_POINTER) << std::wstring(member).size();
  }
  EXPECT_EQ(NameText(L"Sheet1", L"solver_eng"), L"<none>");
}

TEST_F(ProblemTest, LoadAndSaveRefuseWhatTheyDoNotTake) {
  CComPtr<IDispatch> p = NewProblem();
  ASSERT_EQ(Do(p, L"Init").hr, S_OK);
  // Taken after Init, which writes solver_typ itself, so that any later difference comes from a
  // refused call.
  const auto before = std::make_pair(NameText(L"Sheet1", L"solver_typ"), NameText(L"Sheet1", L"solver_adj"));
  struct Case {
    const wchar_t* member;
    std::vector<Var> args;
    const wchar_t* text;
  };
  CComPtr<IDispatch> range = Get(excel.Sheet(L"Sheet1"), L"Range", {Var(L"A1:A3")}).value.v.pdispVal;
  // The format is wrong in the first two rows. The next three pass other format numbers and fail
  // on the place instead: a number, a range object with format 5, and a text that names no range.
  // The Save texts end without a full stop, unlike those of Load.
  const Case cases[] = {
      {L"Load", {Var(L"A1:A4"), Var(1)}, L"Not supported file format."},
      {L"Load", {Var(L"A1:A4"), Var(0)}, L"Not supported file format."},
      {L"Load", {Var(5.0), Var(4)}, L"Wrong input parameter."},
      {L"Load", {Var(static_cast<IDispatch*>(range)), Var(5)}, L"Wrong input parameter."},
      {L"Load", {Var(L"no such place!"), Var(4)}, L"Wrong input parameter."},
      {L"Save", {Var(L"A1"), Missing(), Var(2)}, L"Not supported file format"},
      {L"Save", {Var(L"A1"), Missing(), Var(L"text")}, L"Not supported file format"},
  };
  for (const Case& c : cases) {
    Call call = Do(p, c.member, c.args);
    EXPECT_EQ(call.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(call.description, c.text);
  }
  EXPECT_EQ(std::make_pair(NameText(L"Sheet1", L"solver_typ"), NameText(L"Sheet1", L"solver_adj")), before);
}

TEST_F(ProblemTest, SaveThenLoadBringsTheModelBack) {
  CComPtr<IDispatch> p = NewProblem();
  excel.SetName(L"Sheet1", L"solver_adj", L"=Sheet1!$B$4:$D$4");
  excel.SetName(L"Sheet1", L"solver_opt", L"=Sheet1!$F$12");
  excel.SetName(L"Sheet1", L"solver_typ", L"=2");
  excel.SetName(L"Sheet1", L"solver_num", L"=0");
  ASSERT_EQ(Do(p, L"Save", {Var(L"Sheet1!$J$1")}).hr, S_OK);
  // Changes the variables between saving and loading, so the final check can pass only if Load
  // wrote the saved reference back.
  excel.SetName(L"Sheet1", L"solver_adj", L"=Sheet1!$A$1");
  Call load = Do(p, L"Load", {Var(L"Sheet1!$J$1:$J$4"), Var(4)});
  ASSERT_EQ(load.hr, S_OK) << std::string(load.description.begin(), load.description.end());
  EXPECT_EQ(NameText(L"Sheet1", L"solver_adj"), L"=Sheet1!$B$4:$D$4");
}

// A chart sheet is an object of the wrong kind, while a number and a sheet's name are no objects
// at all. All three give the same error, even though the text names an existing sheet.
TEST_F(ProblemTest, InitRefusesWhatIsNoWorksheet) {
  excel.Book().AddSheet(L"Chart1", sheet::SheetType::Chart);
  CComPtr<IDispatch> book = Get(excel.Application(), L"ActiveWorkbook").value.v.pdispVal;
  CComPtr<IDispatch> sheets = Get(book, L"Sheets").value.v.pdispVal;
  CComPtr<IDispatch> chart = Get(sheets, L"Item", {Var(L"Chart1")}).value.v.pdispVal;
  ASSERT_TRUE(chart);
  CComPtr<IDispatch> p = NewProblem();
  for (Var bad : {Var(static_cast<IDispatch*>(chart)), Var(12), Var(L"Sheet1")}) {
    Call init = Do(p, L"Init", {bad});
    EXPECT_EQ(init.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(init.description, L"Invalid Worksheed.");
  }
  EXPECT_EQ(Get(p, L"Name").value.v.bstrVal, std::wstring(L"Sheet1")) << "still bound to its sheet";
}

TEST_F(ProblemTest, AChildOutlivingItsProblemAnswersAsAFreeObject) {
  CComPtr<IDispatch> child;
  {
    CComPtr<IDispatch> p = NewProblem();
    Call c = Get(p, L"Case");
    ASSERT_EQ(c.hr, S_OK);
    // Holds a reference that outlasts the block, while the problem's own last reference in this
    // test ends with p.
    child = c.Object();
    EXPECT_EQ(Get(child, L"Problem").hr, S_OK);
    EXPECT_EQ(Get(p, L"Case").Object(), static_cast<IDispatch*>(child)) << "the same case twice";
  }
  // The child must not keep its problem alive: once p is gone it reports the missing owner as an
  // error under its own ProgID.
  Call owner = Get(child, L"Problem");
  EXPECT_EQ(owner.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(owner.description, L"Problem not defined.");
  EXPECT_EQ(owner.source, L"Ambrel32.Case.1");
}

TEST_F(ProblemTest, CasesAreAlwaysEmptyAndNotImplemented) {
  CComPtr<IDispatch> p = NewProblem();
  CComPtr<IDispatch> cases = Get(p, L"Cases").Object();
  ASSERT_TRUE(cases);
  // The collection itself can be fetched, but its members answer with plain E_NOTIMPL and not with
  // an exception carrying a description.
  for (const wchar_t* member : {L"Count", L"Clear", L"Item"}) EXPECT_EQ(Get(cases, member).hr, E_NOTIMPL);
  for (const wchar_t* member : {L"VarUncertain", L"FcnCase", L"FcnSoftConst", L"VarRecourse"})
    EXPECT_EQ(Get(p, member).hr, E_NOTIMPL);
}

// Inside the quoted path each quote is written twice, so a"b becomes a""b. The function word and
// the separator are passed in, as they differ between Excel's languages: CALL with a comma,
// AUFRUFEN with a semicolon. A blank follows the second separator but not the first.
TEST(ProblemCallText, TheModulePathHasItsQuotesDoubled) {
  EXPECT_EQ(Ambrel::COMSDK::AddinCallText(L"CALL", L"C:\\a\"b\\Ambrel32.xll", L",", L"__RunProblem"),
            L"CALL(\"C:\\a\"\"b\\Ambrel32.xll\",\"__RunProblem\", \"J\")");
  EXPECT_EQ(Ambrel::COMSDK::AddinCallText(L"AUFRUFEN", L"x.xll", L";", L"__StopProblem"),
            L"AUFRUFEN(\"x.xll\";\"__StopProblem\"; \"J\")");
}

}  // namespace
}  // namespace omtest
