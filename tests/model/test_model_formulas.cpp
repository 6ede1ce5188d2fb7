// Models as model formulas (the Zym style), with the add-in's worksheet functions computing them:
// the scan that merges them into the model, and the round trip through formulas. The product mix
// at its known optimum (Chairs 15, Desks 30; profit 1425) makes every constraint cell show TRUE.
#include "memory_fixture.h"

namespace modeltest {
namespace {

class ModelFormulas : public MemoryTest {
 protected:
  void SetUp() override {
    MemoryTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(LoadFunctions());
    // Tables, Chairs, Desks in B4:D4; profit per unit in B5:D5; use per unit in B8:D10; limits F8:F10.
    const std::pair<const wchar_t*, double> numbers[] = {
        {L"B4", 0},  {L"C4", 15}, {L"D4", 30}, {L"B5", 20}, {L"C5", 25}, {L"D5", 35}, {L"B8", 8},
        {L"C8", 6},  {L"D8", 1},  {L"B9", 4},  {L"C9", 2},  {L"D9", 3},  {L"B10", 2}, {L"C10", 2},
        {L"D10", 1}, {L"F8", 200}, {L"F9", 120}, {L"F10", 60}};
    for (const auto& [cell, value] : numbers) excel.SetCellNumber(L"Sheet1", cell, value);
    Formula(L"Sheet1", L"F12", L"=SUMPRODUCT(B4:D4,B5:D5)");
    Formula(L"Sheet1", L"E8", L"=SUMPRODUCT($B$4:$D$4,B8:D8)");
    Formula(L"Sheet1", L"E9", L"=SUMPRODUCT($B$4:$D$4,B9:D9)");
    Formula(L"Sheet1", L"E10", L"=SUMPRODUCT($B$4:$D$4,B10:D10)");
    Name(L"solver_typ", L"=1");
    Name(L"solver_num", L"=0");
    Name(L"solver_zym", L"=1");
  }
  void ModelFormulasInCells() {
    Formula(L"Sheet1", L"H1", L"=ZymObj($F$12,\"Max\")");
    Formula(L"Sheet1", L"H2", L"=ZymVar(B4:D4,\"units\")");
    Formula(L"Sheet1", L"H3", L"=ZymCon(E8:E10,\"<=\",F8:F10,\"capacity, \"\"hard\"\"\")");
    Formula(L"Sheet1", L"H4", L"=ZymCon(B4:D4,\">=\",0)");
    Formula(L"Sheet1", L"H5", L"=ZymCon(C4,\"int\")");
    excel.App().Calculate();
  }
  void SameModelInNames(const std::wstring& sheetName) {
    Name(L"solver_opt", L"=Sheet1!$F$12", sheetName);
    Name(L"solver_typ", L"=1", sheetName);
    Name(L"solver_adj", L"=Sheet1!$B$4:$D$4", sheetName);
    Name(L"solver_var", L"=\"units\"", sheetName);
    Name(L"solver_num", L"=3", sheetName);
    Name(L"solver_lhs1", L"=Sheet1!$E$8:$E$10", sheetName);
    Name(L"solver_rel1", L"=1", sheetName);
    Name(L"solver_rhs1", L"=Sheet1!$F$8:$F$10", sheetName);
    Name(L"solver_con1", L"=\"capacity, \"\"hard\"\"\"", sheetName);
    Name(L"solver_lhs2", L"=Sheet1!$B$4:$D$4", sheetName);
    Name(L"solver_rel2", L"=3", sheetName);
    Name(L"solver_rhs2", L"=0", sheetName);
    Name(L"solver_lhs3", L"=Sheet1!$C$4", sheetName);
    Name(L"solver_rel3", L"=4", sheetName);
  }
  sheet::Value ValueAt(const std::wstring& cell) {
    const auto areas = excel.App().ResolveReference(cell, &Sheet());
    const sheet::CellPos at = areas->front().area.TopLeft();
    return Sheet().GetValue(at.row, at.col);
  }
  // The model's text without its formula cells and mode, for comparing with the names' model.
  static std::wstring Entries(const std::wstring& text) {
    std::wstring out;
    size_t start = 0;
    while (start < text.size()) {
      const size_t end = text.find(L'\n', start);
      std::wstring line = text.substr(start, end - start);
      if (line.rfind(L"mode", 0) != 0 && line.rfind(L"modelname", 0) != 0) {
        // Keep the fields up to the report flag.
        const bool con = line.rfind(L"con\t", 0) == 0, var = line.rfind(L"var\t", 0) == 0, obj = line.rfind(L"objective\t", 0) == 0;
        const int keep = con ? 6 : var ? 4 : obj ? 2 : 99;
        size_t pos = 0;
        for (int i = 0; i < keep && pos != std::wstring::npos; ++i) pos = line.find(L'\t', pos + 1);
        if (pos != std::wstring::npos) line = line.substr(0, pos);
        out += line + L"\n";
      }
      if (end == std::wstring::npos) break;
      start = end + 1;
    }
    return out;
  }
};

TEST_F(ModelFormulas, ConstraintCellsHoldAtTheOptimum) {
  ModelFormulasInCells();
  EXPECT_EQ(ValueAt(L"F12").number(), 1425);
  for (const wchar_t* cell : {L"H3", L"H4", L"H5"}) {
    ASSERT_EQ(ValueAt(cell).type(), sheet::Value::Type::Boolean) << Narrow(cell);
    EXPECT_TRUE(ValueAt(cell).boolean()) << Narrow(cell);
  }
}

TEST_F(ModelFormulas, ReadAsTheSameModelAsTheNames) {
  ModelFormulasInCells();
  const Outcome fromFormulas = Do(L"read");
  ASSERT_EQ(fromFormulas.result, 1) << Narrow(fromFormulas.text);
  EXPECT_EQ(fromFormulas.text,
            L"objective\t$F$12\t$H$1\t\n"
            L"goal\t1\t0\n"
            L"mode\t1\n"
            L"var\t$B$4:$D$4\tunits\t1\t$H$2\t\n"
            L"con\t$E$8:$E$10\t1\t$F$8:$F$10\tcapacity, \"hard\"\t1\t$H$3\t\n"
            L"con\t$B$4:$D$4\t3\t0\t\t1\t$H$4\t\n"
            L"con\t$C$4\t4\t\t\t1\t$H$5\t\n"
            L"modelname\tSheet1\n");
  // The same model in hidden names, with the formulas no longer read.
  SameModelInNames(L"Sheet1");
  Name(L"solver_zym", L"=0");
  const Outcome fromNames = Do(L"read");
  ASSERT_EQ(fromNames.result, 1) << Narrow(fromNames.text);
  EXPECT_EQ(Entries(fromNames.text), Entries(fromFormulas.text));
}

// Written back in formula mode, the formulas parse to the same entries; a formula whose cell
// changed moves; ZYMObj written in capitals reads back as ZymObj.
TEST_F(ModelFormulas, RoundTripThroughFormulas) {
  ModelFormulasInCells();
  const Outcome first = Do(L"read");
  ASSERT_EQ(first.result, 1);
  ASSERT_EQ(Do(L"write").result, 1) << Narrow(boxes.empty() ? L"" : boxes[0]);
  EXPECT_EQ(FormulaAt(L"Sheet1", L"H1"), L"=ZymObj($F$12, \"Max\",0, \"\", \"\")");
  EXPECT_EQ(FormulaAt(L"Sheet1", L"H3"), L"=ZymCon($E$8:$E$10, \"<=\", $F$8:$F$10, \"capacity, \"\"hard\"\"\")");
  EXPECT_EQ(excel.NameRefersTo(L"Sheet1", L"solver_cfun2").value_or(L""), L"=Sheet1!$H$4");
  excel.App().Calculate();
  EXPECT_TRUE(ValueAt(L"H3").boolean());
  ASSERT_EQ(Do(L"new").result, 1);
  const Outcome second = Do(L"read");
  EXPECT_EQ(Entries(second.text), Entries(first.text));
  EXPECT_NE(second.text.find(L"con\t$B$4:$D$4\t3\t0\t\t1\t$H$4\t$H$4\n"), std::wstring::npos) << Narrow(second.text);

  // The second constraint's formula moves to J4.
  std::wstring moved = second.text;
  moved.replace(moved.find(L"\t$H$4\t$H$4"), 10, L"\t$J$4\t$H$4");
  std::wstring lines;
  for (wchar_t c : moved) lines += c == L'\n' ? L'|' : c;
  lines.erase(lines.find(L"|modelname"));
  ASSERT_EQ(Do(L"load " + lines).result, 1);
  ASSERT_EQ(Do(L"write").result, 1);
  EXPECT_EQ(FormulaAt(L"Sheet1", L"H4"), L"");
  EXPECT_EQ(FormulaAt(L"Sheet1", L"J4"), L"=ZymCon($B$4:$D$4, \">=\", \"0\", \"\")");
  EXPECT_EQ(excel.NameRefersTo(L"Sheet1", L"solver_cfun2").value_or(L""), L"=Sheet1!$J$4");
  ASSERT_EQ(Do(L"new").result, 1);
  EXPECT_EQ(Entries(Do(L"read").text), Entries(first.text));
}

TEST_F(ModelFormulas, WhichFormulasBelong) {
  ModelFormulasInCells();
  excel.Sheet(L"Sheet2");
  Formula(L"Sheet2", L"A1", L"=ZymCon(Sheet1!$B$4,\"<=\",100)");             // Sheet2's model
  Formula(L"Sheet2", L"A2", L"=ZymCon(Sheet1!$C$4,\"<=\",100,\"\",\" sheet1 \")");  // Sheet1's
  Formula(L"Sheet2", L"A3", L"=ZymVar(Sheet1!$E$1,\"\",\"Plan\")");
  Formula(L"Sheet2", L"A4", L"=ZymVar(Sheet1!$E$2,\"\",\"PLAN\")");
  excel.App().Calculate();
  const Outcome o = Do(L"read");
  ASSERT_EQ(o.result, 1);
  EXPECT_NE(o.text.find(L"con\t$C$4\t1\t100\t\t1\tSheet2!$A$2\t\n"), std::wstring::npos) << Narrow(o.text);
  EXPECT_EQ(o.text.find(L"con\t$B$4\t"), std::wstring::npos);
  // Plan and PLAN are one model, spelt as met last (sheets from the last, cells in search order);
  // " sheet1 " names Sheet1's model.
  EXPECT_NE(o.text.find(L"modelname\tPLAN\nmodelname\tSheet1\nmodelname\tSheet2\n"), std::wstring::npos)
      << Narrow(o.text);
}

TEST_F(ModelFormulas, ScanMergesAndRemoves) {
  ModelFormulasInCells();
  SameModelInNames(L"Sheet1");
  Name(L"solver_num", L"=4");
  Name(L"solver_afun", L"=Sheet1!$H$2");
  Name(L"solver_cfun1", L"=Sheet1!$H$3");
  Name(L"solver_cfun2", L"=Sheet1!$K$1");  // its cell holds a plain formula now
  Name(L"solver_lhs4", L"=Sheet1!$D$4");
  Name(L"solver_rel4", L"=1");
  Name(L"solver_rhs4", L"=40");              // no formula cell: never removed by the scan
  Formula(L"Sheet1", L"K1", L"=1+1");
  Formula(L"Sheet1", L"H6", L"=ZymVar(B5,\"new\")");
  Formula(L"Sheet1", L"H7", L"=ZymCon(B9/0,\"<=\",1)");  // shows an error value: skipped
  Name(L"solver_cfun3", L"=Sheet1!$H$7");
  Formula(L"Sheet1", L"H8", L"=ZymObj($F$12,\"Min\")");  // two objectives: the one met last (by rows) counts
  excel.App().Calculate();
  const Outcome o = Do(L"read");
  ASSERT_EQ(o.result, 1);
  EXPECT_EQ(o.text,
            L"objective\t$F$12\t$H$8\t\n"
            L"goal\t2\t0\n"
            L"mode\t1\n"
            L"var\t$B$4:$D$4\tunits\t1\t$H$2\t$H$2\n"
            L"var\t$B$5\tnew\t1\t$H$6\t\n"
            L"con\t$E$8:$E$10\t1\t$F$8:$F$10\tcapacity, \"hard\"\t1\t$H$3\t$H$3\n"
            L"con\t$D$4\t1\t40\t\t1\t\t\n"
            L"con\t$B$4:$D$4\t3\t0\t\t1\t$H$4\t\n"
            L"con\t$C$4\t4\t\t\t1\t$H$5\t\n"
            L"modelname\tSheet1\n")
      << Narrow(o.text);
}

TEST_F(ModelFormulas, NothingScannedWithoutTheStyle) {
  ModelFormulasInCells();
  Formula(L"Sheet1", L"H9", L"=ZymOption(\"MaxTime\",5)");
  excel.App().Calculate();
  ASSERT_EQ(Do(L"read").result, 1);
  Name(L"solver_zym", L"=0");
  const Outcome o = Do(L"read");
  EXPECT_EQ(o.text, L"objective\t\t\t\ngoal\t1\t0\nmode\t0\nmodelname\tSheet1\n");  // names kept from the last scan
}

// With ";" between areas and "," as decimal separator the model holds the user's notation, and
// the formulas written read back as the same entries.
TEST_F(ModelFormulas, FormulasInTheUsersNotation) {
  excel.SetDecimalSeparator(L',');
  excel.SetListSeparator(L';');
  ASSERT_EQ(Do(L"new").result, 1);
  ASSERT_EQ(Do(L"load objective\t$F$12\t$H$1\t|goal\t3\t1425,5|mode\t1|var\t$B$4:$C$4;$D$4\tunits\t1\t$H$2\t|"
               L"con\t$E$8:$E$10\t1\t$F$8:$F$10\t\t1\t$H$3\t|con\t$C$4\t3\t0,5\t\t1\t$H$4\t")
                .result,
            1);
  ASSERT_EQ(Do(L"write").result, 1) << Narrow(boxes.empty() ? L"" : boxes[0]);
  EXPECT_EQ(FormulaAt(L"Sheet1", L"H1"), L"=ZymObj(Sheet1!$F$12, \"ValueOf\",1425.5, \"\", \"\")");
  EXPECT_EQ(FormulaAt(L"Sheet1", L"H2"), L"=ZymVar((Sheet1!$B$4:$C$4,Sheet1!$D$4), \"units\")");
  EXPECT_EQ(FormulaAt(L"Sheet1", L"H4"), L"=ZymCon(Sheet1!$C$4, \">=\", \"0.5\", \"\")");
  excel.App().Calculate();
  ASSERT_EQ(Do(L"new").result, 1);
  const Outcome o = Do(L"read");
  ASSERT_EQ(o.result, 1);
  EXPECT_EQ(o.text,
            L"objective\t$F$12\t$H$1\t$H$1\n"
            L"goal\t3\t1425,5\n"
            L"mode\t1\n"
            L"var\t$B$4:$C$4;$D$4\tunits\t1\t$H$2\t$H$2\n"
            L"con\t$E$8:$E$10\t1\t$F$8:$F$10\t\t1\t$H$3\t$H$3\n"
            L"con\t$C$4\t3\t0.5\t\t1\t$H$4\t$H$4\n"
            L"modelname\tSheet1\n")
      << Narrow(o.text);
  // Written again from what the formulas gave: the same names and formulas.
  ASSERT_EQ(Do(L"write").result, 1) << Narrow(boxes.empty() ? L"" : boxes[0]);
  EXPECT_EQ(excel.NameRefersTo(L"Sheet1", L"solver_rhs2"), L"=0,5");
  EXPECT_EQ(excel.NameRefersTo(L"Sheet1", L"solver_val"), L"=1425,5");
  EXPECT_EQ(FormulaAt(L"Sheet1", L"H4"), L"=ZymCon(Sheet1!$C$4, \">=\", \"0.5\", \"\")");
}

}  // namespace
}  // namespace modeltest
