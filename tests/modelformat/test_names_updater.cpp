// Batched name writes flushed through one CALL of Internal_UpdateNames, played in a module that
// links the name services as the add-in does: against the scripted fake (which shows the macro text)
// and against the stand-in spreadsheet (which parses that text and runs the CALL itself).
#include <gtest/gtest.h>

#include <win32/testing.h>

#include "modelformat/names_updater.h"
#include "support/fake_excel.h"
#include "support/fixture_kinds.h"

namespace {

using RunProc = int32_t (*)(IDispatch*, IDispatch*, int32_t, int32_t*);
using testsupport::FixtureKind;

// Loads the module that plays the scenarios; the spreadsheet is the derived class's.
class ModuleRun {
 protected:
  void LoadModule() {
    module = LoadLibraryW(AMBREL_MODEL_TEST_MODULE);
    ASSERT_NE(module, nullptr);
    run = reinterpret_cast<RunProc>(GetProcAddress(module, "ModelTest_Run"));
    ASSERT_NE(run, nullptr);
  }
  void FreeModule() {
    if (module) FreeLibrary(module);
    module = nullptr;
  }
  int32_t Play(testsupport::ExcelFixture& excel, int32_t scenario) {
    return run(excel.Application(), excel.Sheet(L"Model"), scenario, &detail);
  }

  HMODULE module = nullptr;
  RunProc run = nullptr;
  int32_t detail = 0;
};

// What the two spreadsheets are expected to agree on.
class NamesUpdater : public ::testing::TestWithParam<FixtureKind>, protected ModuleRun {
 protected:
  void SetUp() override {
    owned = testsupport::MakeFixture(GetParam());
    LoadModule();
  }
  void TearDown() override { FreeModule(); }
  int32_t Run(int32_t scenario) { return Play(excel(), scenario); }
  testsupport::ExcelFixture& excel() { return *owned; }
  bool Live() const { return GetParam() == FixtureKind::live; }

  std::unique_ptr<testsupport::ExcelFixture> owned;
};

// What only the scripted fake can show: the macro texts and the calls that reached a module.
class NamesUpdaterFake : public ::testing::Test, protected ModuleRun {
 protected:
  void SetUp() override { LoadModule(); }
  void TearDown() override { FreeModule(); }
  int32_t Run(int32_t scenario) { return Play(excel, scenario); }

  testsupport::FakeExcel excel;
};

TEST_F(NamesUpdaterFake, EmptyFlushAsksNothingOfTheSpreadsheet) {
  EXPECT_EQ(Run(0), 1);
  EXPECT_TRUE(excel.Macros().empty());
}

TEST_P(NamesUpdater, FourKindsOfValueInOneCall) {
  ASSERT_EQ(Run(1), 1) << "detail " << detail;
  EXPECT_EQ(detail, 5);
  // The fake keeps what Add was given; the spreadsheet shows a text constant quoted and a range
  // absolute, as the user would see them.
  struct Expected {
    const wchar_t* name;
    const wchar_t* fake;
    const wchar_t* live;
  } expected[] = {{L"solver_num", L"=3", L"=3"},
                  {L"solver_tol", L"=0.05", L"=0.05"},
                  {L"solver_txt", L"=hello", L"=\"hello\""},
                  {L"solver_adj", L"=Model!B2", L"=Model!$B$2"},
                  {L"solver_blank", L"= ", L"=\" \""}};  // an empty text is written as one blank
  for (const Expected& e : expected) {
    EXPECT_EQ(excel().NameRefersTo(L"Model", e.name), std::wstring(Live() ? e.live : e.fake)) << e.name;
    EXPECT_EQ(excel().NameVisible(L"Model", e.name), false) << e.name;
  }
  EXPECT_EQ(excel().ScreenUpdating(), 1);
  EXPECT_EQ(excel().Calculation(), -4105);
}

TEST_F(NamesUpdaterFake, OneCallReachesTheModule) {
  ASSERT_EQ(Run(1), 1);
  EXPECT_EQ(excel.Macros().size(), 1u);
  EXPECT_EQ(excel.CallsMade(), 1);
}

TEST_F(NamesUpdaterFake, CallTextIsEnglishWithCommas) {
  Run(1);
  const std::wstring& macro = excel.Macros().at(0);
  EXPECT_EQ(macro.rfind(L"CALL(\"", 0), 0u) << std::string(macro.begin(), macro.end());
  EXPECT_NE(macro.find(L"\",\"Internal_UpdateNames\", \"JJ\", "), std::wstring::npos);
}

TEST_F(NamesUpdaterFake, CallIsSpelledInGermanWithSemicolons) {
  excel.SetLanguage(1031);
  excel.SetListSeparator(L';');
  ASSERT_EQ(Run(1), 1);
  const std::wstring& macro = excel.Macros().at(0);
  EXPECT_EQ(macro.rfind(L"AUFRUFEN(\"", 0), 0u);
  EXPECT_NE(macro.find(L"\";\"Internal_UpdateNames\"; \"JJ\"; "), std::wstring::npos);
  EXPECT_EQ(excel.NameRefersTo(L"Model", L"solver_num"), L"=3");
}

// The stand-in reads the macro text in the user's language and list separator, so a flush that
// lands there was spelled as that user's spreadsheet expects it.
TEST_P(NamesUpdater, GermanCallWithSemicolonsIsCarriedOut) {
  excel().SetLanguage(0x0407);
  excel().SetListSeparator(L';');
  excel().SetDecimalSeparator(L',');
  ASSERT_EQ(Run(1), 1) << "detail " << detail;
  EXPECT_EQ(excel().NameRefersTo(L"Model", L"solver_num"), L"=3");
  EXPECT_EQ(excel().NameRefersTo(L"Model", L"solver_tol"), L"=0,05") << "shown with the user's decimal comma";
}

TEST_P(NamesUpdater, DeletingANameAlreadyGoneCountsAsDone) {
  excel().SetName(L"Model", L"solver_a", L"=1");
  EXPECT_EQ(Run(2), 1);
  EXPECT_EQ(detail, 0);
  EXPECT_FALSE(excel().NameRefersTo(L"Model", L"solver_a").has_value());
}

TEST_P(NamesUpdater, QueueingTheDeletionOfAMissingNameThrowsAtOnce) {
  EXPECT_EQ(Run(3), -2);
  EXPECT_EQ(detail, 0) << "nothing queued";
}

TEST_P(NamesUpdater, AutoFlushDecidesWhetherTheDestructorWrites) {
  EXPECT_EQ(Run(4), 1);
  EXPECT_FALSE(excel().NameRefersTo(L"Model", L"solver_never").has_value());
  EXPECT_EQ(Run(5), 1);
  EXPECT_EQ(excel().NameRefersTo(L"Model", L"solver_auto"), L"=7");
}

TEST_P(NamesUpdater, FailedEntriesAreReportedAndTheRestApplied) {
  EXPECT_EQ(Run(6), 0);
  EXPECT_EQ(detail, 1);
  EXPECT_EQ(excel().NameRefersTo(L"Model", L"solver_ok"), L"=1");
}

TEST_P(NamesUpdater, InterpreterGuardSetsTwoAndPutsTheOldValueBack) {
  EXPECT_EQ(Run(7), 1);
  EXPECT_EQ(detail, 2) << "inside the guard";
  EXPECT_EQ(excel().NameRefersTo(L"Model", L"solver_int"), L"=1") << "a sheet without the name ends with 1";
  excel().SetName(L"Model", L"solver_int", L"=0");
  EXPECT_EQ(Run(7), 1);
  EXPECT_EQ(excel().NameRefersTo(L"Model", L"solver_int"), L"=0");
}

TEST_P(NamesUpdater, SetTextAndRenameExistingNames) {
  excel().SetName(L"Model", L"solver_x", L"=1");
  excel().SetName(L"Model", L"solver_y", L"=2");
  EXPECT_EQ(Run(8), 1);
  EXPECT_EQ(excel().NameRefersTo(L"Model", L"solver_x"), L"=5");
  EXPECT_FALSE(excel().NameRefersTo(L"Model", L"solver_y").has_value());
  EXPECT_EQ(excel().NameRefersTo(L"Model", L"solver_z"), L"=2");
}

TEST_P(NamesUpdater, TextFromTheStringTable) {
  EXPECT_EQ(Run(9), 1);
  EXPECT_EQ(excel().NameRefersTo(L"Model", L"solver_caption"), Live() ? L"=\"Ambrel V7.0\"" : L"=Ambrel V7.0");
}

TEST_F(NamesUpdaterFake, ClearsCommentsOfTheRangeByItsExternalAddress) {
  EXPECT_EQ(Run(10), 1);
  EXPECT_EQ(excel.ClearedComments(), std::vector<std::wstring>{L"Model!C3"});
}

TEST_P(NamesUpdater, ForeignHandlesChangeNothing) {
  auto update = reinterpret_cast<int32_t (*)(int32_t)>(GetProcAddress(module, MAKEINTRESOURCEA(10000)));
  ASSERT_NE(update, nullptr);
  EXPECT_EQ(update(0), 0);
  EXPECT_EQ(update(12345), 0);
  EXPECT_EQ(update(-1), 0);
}

TEST_F(NamesUpdaterFake, FailedCallLeavesTheQueueAndThrowsToTheCaller) {
  excel.SetLanguage(1049);  // the fake knows no CALL in this language: #NAME?
  EXPECT_EQ(Run(1), -1);
  EXPECT_EQ(static_cast<HRESULT>(detail), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(excel.ScreenUpdating(), 1) << "the guard put the state back";
}

INSTANTIATE_TEST_SUITE_P(BothSpreadsheets, NamesUpdater, testsupport::AllFixtureKinds(),
                         testsupport::FixtureKindName);

}  // namespace
