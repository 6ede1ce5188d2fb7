// The model writer: the in-memory model into hidden names (and, in the Zym style, model formulas
// into cells), the old entries' names removed, right-hand sides by kind, and every refusal leaving
// names, cells and the in-memory model as they were.
#include "memory_fixture.h"

namespace modeltest {
namespace {

// The spreadsheet's Application, counting the macro texts it is asked to run (each batch of name
// changes is one).
class CountingApplication final : public IDispatch {
 public:
  explicit CountingApplication(IDispatch* inner) : m_inner(inner) {}
  int macros = 0;
  bool refuseFirst = false;  // the first macro of a write fails, as a spreadsheet refusing a batch
  STDMETHOD(QueryInterface)(REFIID riid, void** object) override {
    if (riid == IID_IUnknown || riid == IID_IDispatch) {
      *object = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    return m_inner->QueryInterface(riid, object);
  }
  STDMETHOD_(ULONG, AddRef)() override { return ++m_refs; }
  STDMETHOD_(ULONG, Release)() override { return --m_refs; }  // lives on the test's stack
  STDMETHOD(GetTypeInfoCount)(UINT* count) override { return m_inner->GetTypeInfoCount(count); }
  STDMETHOD(GetTypeInfo)(UINT index, LCID lcid, ITypeInfo** info) override {
    return m_inner->GetTypeInfo(index, lcid, info);
  }
  STDMETHOD(GetIDsOfNames)(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override {
    return m_inner->GetIDsOfNames(riid, names, count, lcid, ids);
  }
  STDMETHOD(Invoke)(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                    EXCEPINFO* exception, UINT* argError) override {
    if (id == 0x15E && ++macros == 1 && refuseFirst) {  // ExecuteExcel4Macro
      if (exception) {
        *exception = EXCEPINFO{};
        exception->bstrDescription = SysAllocString(L"The spreadsheet is busy.");
        exception->scode = E_FAIL;
      }
      return DISP_E_EXCEPTION;
    }
    return m_inner->Invoke(id, riid, lcid, flags, params, result, exception, argError);
  }

 private:
  IDispatch* m_inner;
  ULONG m_refs = 1;
};

class ModelWriter : public MemoryTest {
 protected:
  // A model from text lines joined by "|" (see model_text.h).
  void Load(const std::wstring& text) {
    ASSERT_EQ(Do(L"new").result, 1);
    ASSERT_EQ(Do(L"load " + text).result, 1) << Narrow(text);
  }
  std::wstring RefersTo(const std::wstring& name) { return excel.NameRefersTo(L"Sheet1", name).value_or(L"<none>"); }
};

TEST_F(ModelWriter, WritesEveryPart) {
  Load(L"objective\t$F$12|goal\t2\t|var\t$B$4:$D$4\tplan\t1|var\t$A$1:$A$3,$C$1\t\t0|"
       L"con\t$E$8\t1\t$F$8\tcap, \"hard\"\t1|con\t$B$4:$D$4\t4\t\t\t0");
  const Outcome o = Do(L"write");
  ASSERT_EQ(o.result, 1) << Narrow(o.text);
  EXPECT_TRUE(boxes.empty());
  const std::map<std::wstring, std::wstring> expected = {
      {L"solver_opt", L"=Sheet1!$F$12"},
      {L"solver_typ", L"=2"},
      {L"solver_val", L"=0"},
      {L"solver_ver", L"=7"},
      {L"solver_adj", L"=Sheet1!$B$4:$D$4"},
      {L"solver_var", L"=\"plan\""},
      {L"solver_vir", L"=1"},
      {L"solver_adj1", L"=Sheet1!$A$1:$A$3,Sheet1!$C$1"},
      {L"solver_var1", L"=\" \""},  // an empty comment is stored as one blank
      {L"solver_vir1", L"=0"},
      {L"solver_num", L"=2"},
      {L"solver_lhs1", L"=Sheet1!$E$8"},
      {L"solver_rel1", L"=1"},
      {L"solver_rhs1", L"=Sheet1!$F$8"},
      {L"solver_con1", L"=\"cap, \"\"hard\"\"\""},
      {L"solver_cir1", L"=1"},
      {L"solver_lhs2", L"=Sheet1!$B$4:$D$4"},
      {L"solver_rel2", L"=4"},
      {L"solver_con2", L"=\" \""},
      {L"solver_cir2", L"=0"},
  };
  EXPECT_EQ(Names(), expected);
}

TEST_F(ModelWriter, RightHandSidesByKind) {
  excel.SetCellNumber(L"Sheet1", L"B2", 4);
  Load(L"objective\t$F$1|goal\t1\t|var\t$A$1\t\t1|con\t$A$1\t1\t10\t\t1|con\t$A$1\t2\t=B2*2\t\t1|"
       L"con\t$A$1\t3\t$C$5\t\t1|con\t$A$1\t1\t1e3\t\t1|con\t$A$1\t1\t-2.5\t\t1");
  ASSERT_EQ(Do(L"write").result, 1);
  EXPECT_EQ(RefersTo(L"solver_rhs1"), L"=10");
  EXPECT_EQ(RefersTo(L"solver_rhs2"), L"=Sheet1!B2*2");
  EXPECT_EQ(RefersTo(L"solver_rhs3"), L"=Sheet1!$C$5");
  EXPECT_EQ(RefersTo(L"solver_rhs4"), L"=1e3");
  EXPECT_EQ(RefersTo(L"solver_rhs5"), L"=-2.5");
  // The formula's equals sign leaves the entry.
  EXPECT_NE(Do(L"dump").text.find(L"con\t$A$1\t2\tB2*2\t"), std::wstring::npos);
}

// In a spreadsheet with "," as decimal separator a number right-hand side or target value is read
// in that notation.
TEST_F(ModelWriter, NumbersInTheUsersNotation) {
  excel.SetDecimalSeparator(L',');
  excel.SetListSeparator(L';');
  Load(L"objective\t$F$1|goal\t3\t2,5|var\t$A$1\t\t1|con\t$A$1\t1\t0,25\t\t1");
  ASSERT_EQ(Do(L"write").result, 1) << Narrow(boxes.empty() ? L"" : boxes[0]);
  EXPECT_EQ(RefersTo(L"solver_val"), L"=2,5");
  EXPECT_EQ(RefersTo(L"solver_rhs1"), L"=0,25");
}

TEST_F(ModelWriter, GoalValueOf) {
  Load(L"objective\t$F$1|goal\t3\t25|var\t$A$1\t\t1");
  ASSERT_EQ(Do(L"write").result, 1);
  EXPECT_EQ(RefersTo(L"solver_typ"), L"=3");
  EXPECT_EQ(RefersTo(L"solver_val"), L"=25");
  Load(L"objective\t$F$1|goal\t3\t|var\t$A$1\t\t1");
  ASSERT_EQ(Do(L"write").result, 1);
  EXPECT_EQ(RefersTo(L"solver_val"), L"=0");
}

// A hidden model has no engine list box: solver_eng and solver_lin stay as stored.
TEST_F(ModelWriter, HiddenModelLeavesTheEngine) {
  Name(L"solver_eng", L"=3");
  Name(L"solver_lin", L"=2");
  Load(L"objective\t$F$1|goal\t1\t|var\t$A$1\t\t1");
  ASSERT_EQ(Do(L"write").result, 1);
  EXPECT_EQ(RefersTo(L"solver_eng"), L"=3");
  EXPECT_EQ(RefersTo(L"solver_lin"), L"=2");
  Load(L"goal\t1\t|var\t$A$1\t\t1");
  sheet::Sheet* scope = &Sheet();
  excel.Book().DeleteName(L"solver_eng", scope);
  ASSERT_EQ(Do(L"write").result, 1);
  EXPECT_EQ(RefersTo(L"solver_eng"), L"<none>");
}

TEST_F(ModelWriter, ShrinkingRemovesTheOldEntries) {
  Load(L"objective\t$F$1|goal\t1\t|var\t$A$1\ta\t1|var\t$A$2\tb\t0|var\t$A$3\tc\t0|"
       L"con\t$B$1\t1\t1\t\t1|con\t$B$2\t1\t2\t\t1|con\t$B$3\t1\t3\t\t1|con\t$B$4\t1\t4\t\t1|con\t$B$5\t1\t5\t\t1");
  ASSERT_EQ(Do(L"write").result, 1);
  Name(L"solver_cfun4", L"=Sheet1!$H$4");
  Name(L"solver_cfun5", L"=Sheet1!$H$5");
  Load(L"objective\t$F$1|goal\t1\t|var\t$A$1\ta\t1|con\t$B$1\t1\t1\t\t1|con\t$B$2\t1\t2\t\t1|con\t$B$3\t1\t3\t\t1");
  ASSERT_EQ(Do(L"write").result, 1);
  const auto names = Names();
  for (const wchar_t* gone : {L"solver_adj1", L"solver_adj2", L"solver_var1", L"solver_var2", L"solver_cfun4",
                              L"solver_cfun5"})
    EXPECT_EQ(names.count(gone), 0u) << Narrow(gone);
  // Stale report flags and the other names of constraints 4 and 5 stay; readers stop at solver_num.
  for (const wchar_t* kept : {L"solver_vir1", L"solver_vir2", L"solver_lhs4", L"solver_rhs5", L"solver_rel5"})
    EXPECT_EQ(names.count(kept), 1u) << Narrow(kept);
  EXPECT_EQ(RefersTo(L"solver_num"), L"=3");
  const Outcome read = Do(L"read");
  EXPECT_EQ(read.text,
            L"objective\t$F$1\t\t\ngoal\t1\t0\nmode\t0\nvar\t$A$1\ta\t1\t\t\ncon\t$B$1\t1\t1\t\t1\t\t\n"
            L"con\t$B$2\t1\t2\t\t1\t\t\ncon\t$B$3\t1\t3\t\t1\t\t\n");
}

// Bad input is refused before anything is written: a message, the names and the in-memory model
// as they were.
TEST_F(ModelWriter, RefusalsChangeNothing) {
  Load(L"objective\t$F$1|goal\t1\t|var\t$A$1:$A$3\tx\t1|con\t$A$1\t1\t10\t\t1");
  ASSERT_EQ(Do(L"write").result, 1);
  const auto before = Names();
  struct Case {
    const wchar_t* model;
    const wchar_t* message;  // a part of the message
  } cases[] = {
      {L"objective\tNoSuchPlace\t|goal\t1\t|var\t$A$1\t\t1", L"is not a reference"},
      {L"objective\t$F$1|goal\t1\t|var\t$A$1\t\t1|var\t#REF!\t\t1", L"is not a reference"},
      {L"objective\t$F$1|goal\t1\t|var\t$A$1\t\t1|con\tnope\t1\t1\t\t1", L"is not a reference"},
      {L"objective\t$F$1|goal\t1\t|var\t$A$1\t\t1|con\t$A$1\t3\t\t\t1", L"constraint 1 is empty"},
      {L"objective\t$F$1|goal\t1\t|var\t$A$1\t\t1|con\t$A$1\t2\t=\t\t1", L"constraint 1 is empty"},
      {L"objective\t$F$1|goal\t3\tabc|var\t$A$1\t\t1", L"\"abc\" is not a number"},
      {L"objective\t$F$1|goal\t1\t12x|var\t$A$1\t\t1", L"\"12x\" is not a number"},
      // A formula the spreadsheet cannot read, with its reason.
      {L"objective\t$F$1|goal\t1\t|var\t$A$1\t\t1|con\t$A$1\t1\tB2*\t\t1", L"contains an error"},
  };
  for (const Case& c : cases) {
    Load(c.model);
    const std::wstring model = Do(L"dump").text;
    boxes.clear();
    EXPECT_EQ(Do(L"write").result, 0) << Narrow(c.model);
    ASSERT_EQ(boxes.size(), 1u) << Narrow(c.model);
    EXPECT_NE(boxes[0].find(c.message), std::wstring::npos) << Narrow(boxes[0]);
    EXPECT_EQ(Names(), before) << Narrow(c.model);
    EXPECT_EQ(Do(L"dump").text, model) << Narrow(c.model);
  }
}

// Zym style without the add-in's functions loaded: the formula cells are written and named, the
// formula that moved leaves its old cell, and an empty objective takes its formula away even when
// solver_opt is already gone.
TEST_F(ModelWriter, FormulaCellsMoveAndGo) {
  Name(L"solver_zym", L"=1");
  Load(L"objective\t$F$1\t$H$1\t|goal\t3\t25|mode\t1|var\t$A$1:$A$3,$C$1\tsay \"x\"\t1\t$H$2\t|"
       L"con\t$B$1\t1\t10\tc\t1\t$H$3\t|con\t$B$2\t2\t=B2*2\t\t1\t$H$4\t|con\t$B$3\t3\t$C$5\t\t1\t$H$5\t|"
       L"con\t$B$4\t4\t\t\t1\t$H$6\t|con\t$B$4,$B$6\t1\t$C$1:$C$2,$D$1\t\t1\t$H$7\t");
  ASSERT_EQ(Do(L"write").result, 1) << Narrow(boxes.empty() ? L"" : boxes[0]);
  // References of several areas stay one argument.
  EXPECT_EQ(FormulaAt(L"Sheet1", L"H7"), L"=ZymCon(($B$4,$B$6), \"<=\", ($C$1:$C$2,$D$1), \"\")");
  EXPECT_EQ(FormulaAt(L"Sheet1", L"H1"), L"=ZYMObj($F$1, \"ValueOf\",25, \"\", \"\")");
  EXPECT_EQ(FormulaAt(L"Sheet1", L"H2"), L"=ZymVar(($A$1:$A$3,$C$1), \"say \"\"x\"\"\")");
  EXPECT_EQ(FormulaAt(L"Sheet1", L"H3"), L"=ZymCon($B$1, \"<=\", \"10\", \"c\")");
  EXPECT_EQ(FormulaAt(L"Sheet1", L"H4"), L"=ZymCon($B$2, \"=\", \"B2*2\", \"\")");
  EXPECT_EQ(FormulaAt(L"Sheet1", L"H5"), L"=ZymCon($B$3, \">=\", $C$5, \"\")");
  EXPECT_EQ(FormulaAt(L"Sheet1", L"H6"), L"=ZymCon($B$4, \"int\", \"\", \"\")");
  EXPECT_EQ(RefersTo(L"solver_ofun"), L"=Sheet1!$H$1");
  EXPECT_EQ(RefersTo(L"solver_afun"), L"=Sheet1!$H$2");
  EXPECT_EQ(RefersTo(L"solver_cfun1"), L"=Sheet1!$H$3");
  EXPECT_EQ(RefersTo(L"solver_cfun4"), L"=Sheet1!$H$6");
  // After the write the previous cell of every entry is its cell.
  const std::wstring written = Do(L"dump").text;
  EXPECT_NE(written.find(L"objective\t$F$1\t$H$1\t$H$1\n"), std::wstring::npos) << Narrow(written);
  EXPECT_NE(written.find(L"con\t$B$1\t1\t10\tc\t1\t$H$3\t$H$3\n"), std::wstring::npos);

  // Two formulas trade places (H3 and H4), one moves to a new cell (H5 to J5).
  Load(L"objective\t$F$1\t$H$1\t$H$1|goal\t1\t|mode\t1|var\t$A$1:$A$3,$C$1\t\t1\t$H$2\t$H$2|"
       L"con\t$B$1\t1\t10\tc\t1\t$H$4\t$H$3|con\t$B$2\t2\tB2*2\t\t1\t$H$3\t$H$4|con\t$B$3\t3\t$C$5\t\t1\t$J$5\t$H$5");
  ASSERT_EQ(Do(L"write").result, 1);
  EXPECT_EQ(FormulaAt(L"Sheet1", L"H4"), L"=ZymCon($B$1, \"<=\", \"10\", \"c\")");
  EXPECT_EQ(FormulaAt(L"Sheet1", L"H3"), L"=ZymCon($B$2, \"=\", \"B2*2\", \"\")");
  EXPECT_EQ(FormulaAt(L"Sheet1", L"H5"), L"");
  EXPECT_EQ(FormulaAt(L"Sheet1", L"J5"), L"=ZymCon($B$3, \">=\", $C$5, \"\")");
  EXPECT_EQ(RefersTo(L"solver_cfun3"), L"=Sheet1!$J$5");
  EXPECT_EQ(RefersTo(L"solver_cfun4"), L"<none>");  // the model has three constraints now

  // No objective, and solver_opt already gone: the objective's formula and solver_ofun go all the same.
  sheet::Sheet* scope = &Sheet();
  ASSERT_TRUE(excel.Book().DeleteName(L"solver_opt", scope));
  Load(L"objective\t\t\t$H$1|goal\t1\t|mode\t1|var\t$A$1\t\t1\t$H$2\t$H$2");
  ASSERT_EQ(Do(L"write").result, 1);
  EXPECT_EQ(FormulaAt(L"Sheet1", L"H1"), L"");
  EXPECT_EQ(RefersTo(L"solver_ofun"), L"<none>");
  EXPECT_EQ(RefersTo(L"solver_opt"), L"<none>");
}

// All the name changes of a write go to the spreadsheet in one batch; a refused batch is put back
// with a second; a write refused by its own checks asks nothing.
TEST_F(ModelWriter, AtMostTwoBatches) {
  CountingApplication counting(excel.Application());
  const auto write = [&](const std::wstring& model, bool refuse = false) {
    Load(model);
    counting.macros = 0;
    counting.refuseFirst = refuse;
    std::vector<wchar_t> buffer(4096);
    const int32_t result = run(&counting, L"write", buffer.data(), static_cast<int32_t>(buffer.size()));
    return std::make_pair(result, counting.macros);
  };
  const wchar_t* model = L"objective\t$F$1|goal\t1\t|var\t$A$1\ta\t1|var\t$A$2\tb\t1|con\t$B$1\t1\t1\t\t1|"
                         L"con\t$B$2\t3\t$C$2\t\t1|con\t$B$3\t5\t\t\t1|con\t$B$4\t1\t=C4*2\t\t1";
  EXPECT_EQ(write(model), std::make_pair(1, 1));
  EXPECT_EQ(write(L"objective\t$F$1|goal\t1\t|var\t$A$1\t\t1"), std::make_pair(1, 1));  // shrinking too
  // The batch refused: a second one puts back what the first may have changed; nothing else.
  const auto before = Names();
  boxes.clear();
  EXPECT_EQ(write(model, true), std::make_pair(0, 2));
  EXPECT_EQ(Names(), before);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], L"The spreadsheet is busy.");
  // Refused by the writer's own checks or the spreadsheet's reading of a formula: no batch at all.
  EXPECT_EQ(write(L"objective\tnowhere|goal\t1\t|var\t$A$1\t\t1"), std::make_pair(0, 0));
  EXPECT_EQ(write(L"objective\t$F$1|goal\t1\t|var\t$A$1\t\t1|con\t$A$1\t1\tB2*\t\t1"), std::make_pair(0, 0));
  Do(L"new");  // the module's model goes while the real Application is attached, before `counting`
}

// A refused batch after formulas were put into cells puts the cells back too.
TEST_F(ModelWriter, RefusedBatchPutsCellsBack) {
  Name(L"solver_zym", L"=1");
  Formula(L"Sheet1", L"H3", L"=1+1");
  Load(L"objective\t$F$1|goal\t1\t|mode\t1|var\t$A$1\t\t1\t$H$2\t|con\t$B$1\t1\t5\t\t1\t$H$3\t");
  const auto before = Names();
  CountingApplication refusing(excel.Application());
  refusing.refuseFirst = true;
  std::vector<wchar_t> buffer(4096);
  EXPECT_EQ(run(&refusing, L"write", buffer.data(), static_cast<int32_t>(buffer.size())), 0);
  EXPECT_EQ(FormulaAt(L"Sheet1", L"H3"), L"=1+1");
  EXPECT_EQ(FormulaAt(L"Sheet1", L"H2"), L"");
  EXPECT_EQ(Names(), before);
  Do(L"new");
}

}  // namespace
}  // namespace modeltest
