// The model queries through the exports: SolvGet and SolvOKGet items on sheets with and without a
// model (missing names, counts read with a default, arrays with empty elements, the engine name),
// and SolvModelGet before any model check.
#include "macroapi_fixture.h"

using namespace macrotest;

namespace {

class Queries : public MacroApiTest {
 protected:
  // The elements of a one-dimensional text array result.
  std::vector<std::wstring> Texts(const Result& r) {
    std::vector<std::wstring> out;
    if (r->vt != (VT_ARRAY | VT_BSTR)) return {L"(not a text array)"};
    LONG low = 0, high = -1;
    SafeArrayGetLBound(r->parray, 1, &low);
    SafeArrayGetUBound(r->parray, 1, &high);
    for (LONG i = low; i <= high; ++i) {
      BSTR item = nullptr;
      SafeArrayGetElement(r->parray, &i, &item);
      out.push_back(item ? item : L"");
      SysFreeString(item);
    }
    return out;
  }
};

TEST_F(Queries, ASheetWithoutAModel) {
  Result count(Get("SolvGet", V(5), V()));
  EXPECT_EQ(count->scode, E_NOINTERFACE);
  Result objective(Get("SolvGet", V(1), V()));
  EXPECT_EQ(objective->scode, E_INVALIDARG);
  for (int item : {6, 7, 8}) {
    Result r(Get("SolvGet", V(item), V()));
    EXPECT_TRUE(Texts(r).empty()) << item;
  }
  for (int item : {0, 31}) {
    Result r(Get("SolvGet", V(item), V()));
    EXPECT_EQ(r->scode, E_INVALIDARG) << item;
  }
  Result beyond(Get("SolvOKGet", V(16), V()));
  EXPECT_EQ(beyond->scode, E_INVALIDARG);
  // No model check has run since the add-in was loaded.
  Result stats(Get("SolvModelGet", V(28), V()));
  ASSERT_EQ(stats->vt, VT_INT);
  EXPECT_EQ(stats->intVal, 0);
}

TEST_F(Queries, ConstraintArraysAndCounts) {
  Name(L"solver_num", L"=3.9");  // read as 3
  for (int k = 1; k <= 3; ++k) {
    Name(L"solver_lhs" + std::to_wstring(k), L"=Sheet1!$B$" + std::to_wstring(k));
    Name(L"solver_rel" + std::to_wstring(k), k == 2 ? L"=4" : L"=1");
  }
  Name(L"solver_rhs1", L"=10");
  Name(L"solver_rhs3", L"=Sheet1!$C$3");
  Name(L"solver_cir1", L"=1");
  Name(L"solver_cir2", L"=0");
  Name(L"solver_cir3", L"=2");
  Name(L"solver_val", L"=2.75");
  Result rhs(Get("SolvGet", V(8), V()));
  EXPECT_EQ(Texts(rhs), (std::vector<std::wstring>{L"10", L"", L"Sheet1!$C$3"}));
  Result lhs(Get("SolvGet", V(6), V()));
  EXPECT_EQ(Texts(lhs), (std::vector<std::wstring>{L"$B$1", L"$B$2", L"$B$3"}));
  Result plusOne(Get("SolvGet", V(30), V()));
  EXPECT_EQ(plusOne->intVal, 4);  // the stored count read as an integer, plus 1
  Result target(Get("SolvGet", V(3), V()));
  ASSERT_EQ(target->vt, VT_R8);  // a fractional target stays whole
  EXPECT_EQ(target->dblVal, 2.75);
  Result flags(Get("SolvOKGet", V(13), V()));
  ASSERT_EQ(flags->vt, VT_ARRAY | VT_BOOL);
  VARIANT_BOOL* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(flags->parray, reinterpret_cast<void**>(&data)), S_OK);
  EXPECT_EQ(data[0], VARIANT_TRUE);
  EXPECT_EQ(data[1], VARIANT_FALSE);
  EXPECT_EQ(data[2], VARIANT_FALSE);
  SafeArrayUnaccessData(flags->parray);
  excel.Book().DeleteName(L"solver_lhs2", &excel.CoreSheet(L"Sheet1"));
  Result broken(Get("SolvGet", V(6), V()));
  EXPECT_EQ(broken->scode, E_NOINTERFACE);
  Name(L"solver_num", L"=-2");  // a negative count is no constraint
  Result none(Get("SolvGet", V(7), V()));
  EXPECT_TRUE(Texts(none).empty());
}

TEST_F(Queries, EngineNameFollowsTheModelsEngine) {
  Result first(Get("SolvOKGet", V(11), V()));
  ASSERT_EQ(first->vt, VT_BSTR);
  const std::wstring firstName = first->bstrVal;
  Name(L"solver_eng", L"=9");  // beyond the list: the first engine
  Result beyond(Get("SolvOKGet", V(11), V()));
  EXPECT_EQ(std::wstring(beyond->bstrVal), firstName);
  Name(L"solver_eng", L"=0");  // the automatic choice: the LP engine for a linear model
  Name(L"solver_lin", L"=1");
  Result automatic(Get("SolvOKGet", V(11), V()));
  Name(L"solver_eng", L"=2");
  Result second(Get("SolvOKGet", V(11), V()));
  ASSERT_EQ(automatic->vt, VT_BSTR);
  EXPECT_EQ(std::wstring(automatic->bstrVal), std::wstring(second->bstrVal));
  EXPECT_NE(std::wstring(second->bstrVal), firstName);
}

}  // namespace
