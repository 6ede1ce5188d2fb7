// XLL loading: xlAutoOpen registers worksheet functions that compute in cells, the Add-In
// Manager's name, xlfCaller and xlCoerce from inside a function, registration and removal through
// the C API, and closing, after which the functions are gone.
#include "capi_client.h"

#include "sheet/xll.h"

using namespace sheet;
using namespace xlmtest;

namespace {

class Xll : public HostTest, public ::testing::WithParamInterface<capi::EntryRoad> {
 protected:
  static std::wstring Module() {
    const std::string path = SHEET_XLM_TEST_XLL;
    return std::wstring(path.begin(), path.end());
  }
};

TEST_P(Xll, RegisteredFunctionsComputeInCellsUntilClosed) {
  Offer(GetParam());
  std::wstring error;
  ASSERT_TRUE(LoadXll(app, Module(), &error)) << std::string(error.begin(), error.end());
  EXPECT_EQ(LoadedXlls(app), std::vector<std::wstring>{Module()});
  EXPECT_EQ(XllDisplayName(app, Module()), std::optional<std::wstring>(L"Test Functions"));
  EXPECT_FALSE(LoadXll(app, Module(), &error));  // open already

  sheet1->SetValue(0, 0, Value::Num(2));
  ASSERT_TRUE(sheet1->SetFormula(0, 1, L"=twicesum(A1,3)"));
  EXPECT_EQ(sheet1->GetFormula(0, 1), L"=TWICESUM(A1,3)");
  EXPECT_EQ(sheet1->GetValue(0, 1), Value::Num(10));
  sheet1->SetValue(0, 0, Value::Num(5));
  EXPECT_EQ(sheet1->GetValue(0, 1), Value::Num(16));
  ASSERT_TRUE(sheet1->SetFormula(4, 2, L"=CALLERROW()"));
  EXPECT_EQ(sheet1->GetValue(4, 2), Value::Num(5));
  sheet1->SetValue(1, 0, Value::Num(4));
  ASSERT_TRUE(sheet1->SetFormula(6, 0, L"=SUMOFRANGE(A1:A2)"));
  EXPECT_EQ(sheet1->GetValue(6, 0), Value::Num(9));

  ASSERT_TRUE(UnloadXll(app, Module()));
  EXPECT_TRUE(LoadedXlls(app).empty());
  app.CalculateFull();
  EXPECT_EQ(sheet1->GetValue(0, 1), Value::Err(ErrorCode::Name));
  EXPECT_FALSE(UnloadXll(app, Module()));
}

INSTANTIATE_TEST_SUITE_P(Roads, Xll, ::testing::Values(capi::EntryRoad::host, capi::EntryRoad::excel12v));

TEST_F(HostTest, LoadingWhatIsNoAddInFails) {
  std::wstring error;
  EXPECT_FALSE(LoadXll(app, L"/no/such/addin.xll", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(LoadedXlls(app).empty());
}

TEST_F(HostTest, RegisterAndUnregisterThroughTheCApi) {
  const std::string path = SHEET_XLM_TEST_XLL;
  const std::wstring module(path.begin(), path.end());
  Answer id = Excel(xlfRegister, Args().str(module).str(L"TwiceSum").str(L"BBB").str(L"DOUBLESUM").str(L"a,b").num(1));
  ASSERT_EQ(id.code, xlretSuccess);
  ASSERT_EQ(id.type(), static_cast<DWORD>(xltypeNum));
  ASSERT_TRUE(sheet1->SetFormula(0, 0, L"=DOUBLESUM(1,2)"));
  EXPECT_EQ(sheet1->GetValue(0, 0), Value::Num(6));
  EXPECT_EQ(Excel(xlUDF, Args().num(id.num()).num(3).num(4)).num(), 14);
  // A built-in name cannot be taken, nor an export that is missing.
  EXPECT_EQ(Excel(xlfRegister, Args().str(module).str(L"TwiceSum").str(L"BBB").str(L"SUM")).type(),
            static_cast<DWORD>(xltypeErr));
  EXPECT_EQ(Excel(xlfRegister, Args().str(module).str(L"Missing").str(L"BBB").str(L"MISSING")).type(),
            static_cast<DWORD>(xltypeErr));
  EXPECT_TRUE(Excel(xlfUnregister, Args().num(id.num())).record.val.xbool);
  EXPECT_FALSE(Excel(xlfUnregister, Args().num(id.num())).record.val.xbool);
  app.CalculateFull();
  EXPECT_EQ(sheet1->GetValue(0, 0), Value::Err(ErrorCode::Name));
  EXPECT_EQ(Excel(xlfCaller).type(), static_cast<DWORD>(xltypeErr));  // no calling cell
}

// The C API's state goes with its Application: closing it closes the XLLs and removes the
// dispatcher, without a WithdrawCApi first.
TEST(XllLifetime, ClosingTheApplicationWithdrawsTheCApi) {
  const std::string path = SHEET_XLM_TEST_XLL;
  const std::wstring module(path.begin(), path.end());
  {
    Application own;
    Sheet& sheet = own.AddWorkbook().sheet(0);
    capi::OfferCApi(own, capi::EntryRoad::host, ProgramPath());
    std::wstring error;
    ASSERT_TRUE(LoadXll(own, module, &error)) << std::string(error.begin(), error.end());
    ASSERT_TRUE(sheet.SetFormula(0, 0, L"=TWICESUM(1,2)"));
    EXPECT_EQ(sheet.GetValue(0, 0), Value::Num(6));
    EXPECT_NE(capi::InstalledDispatcher(), nullptr);
  }
  EXPECT_EQ(capi::InstalledDispatcher(), nullptr);
  // A new application starts with nothing open.
  Application next;
  EXPECT_TRUE(LoadedXlls(next).empty());
}

}  // namespace
