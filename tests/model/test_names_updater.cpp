// Batched name writes flushed through one CALL of Internal_UpdateNames, played in a module that
// links the model layer as the add-in does.
#include <gtest/gtest.h>

#include <win32/testing.h>

#include "model/names_updater.h"
#include "support/fake_excel.h"

namespace {

using RunProc = int32_t (*)(IDispatch*, IDispatch*, int32_t, int32_t*);

// Loads the test module and plays its scenarios through the ModelTest_Run export. The module
// receives the fake's application and Model sheet, a flush there makes the fake run a CALL macro,
// and the tests then inspect the fake's names and macro list. Scenario numbers must match the
// module's Scenario enum.
class NamesUpdater : public ::testing::Test {
 protected:
  void SetUp() override {
    module = LoadLibraryW(AMBREL_MODEL_TEST_MODULE);
    // A fatal failure in SetUp skips the test body but not TearDown, which is why TearDown checks
    // module for null.
    ASSERT_NE(module, nullptr);
    run = reinterpret_cast<RunProc>(GetProcAddress(module, "ModelTest_Run"));
    ASSERT_NE(run, nullptr);
  }
  void TearDown() override {
    if (module) FreeLibrary(module);
  }
  int32_t Run(int32_t scenario) { return run(excel.Application(), excel.Sheet(L"Model"), scenario, &detail); }

  HMODULE module = nullptr;
  RunProc run = nullptr;
  int32_t detail = 0;
  testsupport::FakeExcel excel;
};

TEST_F(NamesUpdater, EmptyFlushAsksNothingOfTheSpreadsheet) {
  EXPECT_EQ(Run(0), 1);
  EXPECT_TRUE(excel.Macros().empty());
}

TEST_F(NamesUpdater, FourKindsOfValueInOneCall) {
  ASSERT_EQ(Run(1), 1) << "detail " << detail;
  // The queue length taken just before the flush: five entries that then travel in the single
  // macro counted below.
  EXPECT_EQ(detail, 5);
  ASSERT_EQ(excel.Macros().size(), 1u);
  EXPECT_EQ(excel.CallsMade(), 1);
  EXPECT_EQ(excel.NameRefersTo(L"Model", L"solver_num"), L"=3");
  EXPECT_EQ(excel.NameRefersTo(L"Model", L"solver_tol"), L"=0.05");
  EXPECT_EQ(excel.NameRefersTo(L"Model", L"solver_txt"), L"=hello");
  EXPECT_EQ(excel.NameRefersTo(L"Model", L"solver_adj"), L"=Model!B2");
  EXPECT_EQ(excel.NameRefersTo(L"Model", L"solver_blank"), L"= ") << "an empty text is written as one blank";
  for (const wchar_t* name : {L"solver_num", L"solver_tol", L"solver_txt", L"solver_adj", L"solver_blank"})
    EXPECT_EQ(excel.NameVisible(L"Model", name), false) << name;
  EXPECT_EQ(excel.ScreenUpdating(), 1);
  EXPECT_EQ(excel.Calculation(), -4105);
}

TEST_F(NamesUpdater, CallTextIsEnglishWithCommas) {
  Run(1);
  const std::wstring& macro = excel.Macros().at(0);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(macro.rfind(L"CALL(\"", 0), 0u) << std::string(macro.begin(), macro.end());
  // In the type text, the first J is the 32-bit integer result and the second the one 32-bit
  // integer argument. The export's signature has to agree with it.
  EXPECT_NE(macro.find(L"\",\"Internal_UpdateNames\", \"JJ\", "), std::wstring::npos);
}

// Function name and list separator come from two separate settings, and both must be right for the
// macro to be understood. The names written do not depend on either.
TEST_F(NamesUpdater, CallIsSpelledInGermanWithSemicolons) {
  excel.SetLanguage(1031);
  excel.SetListSeparator(L';');
  ASSERT_EQ(Run(1), 1);
  const std::wstring& macro = excel.Macros().at(0);
  EXPECT_EQ(macro.rfind(L"AUFRUFEN(\"", 0), 0u);
  EXPECT_NE(macro.find(L"\";\"Internal_UpdateNames\"; \"JJ\"; "), std::wstring::npos);
  EXPECT_EQ(excel.NameRefersTo(L"Model", L"solver_num"), L"=3");
}

// Both deletions are accepted because the name exists while they are queued. The second finds
// nothing during the flush, yet adds no failure.
TEST_F(NamesUpdater, DeletingANameAlreadyGoneCountsAsDone) {
  excel.SetName(L"Model", L"solver_a", L"=1");
  EXPECT_EQ(Run(2), 1);
  EXPECT_EQ(detail, 0);
  EXPECT_FALSE(excel.NameRefersTo(L"Model", L"solver_a").has_value());
}

// Existence is checked when the deletion is queued, not at the flush, so the exception reaches the
// queueing caller.
TEST_F(NamesUpdater, QueueingTheDeletionOfAMissingNameThrowsAtOnce) {
  EXPECT_EQ(Run(3), -2);
  EXPECT_EQ(detail, 0) << "nothing queued";
}

// Neither scenario calls FlushNames. The updater's second constructor argument, 0 or 1, is the
// only thing that decides what happens at the end of its scope.
TEST_F(NamesUpdater, AutoFlushDecidesWhetherTheDestructorWrites) {
  EXPECT_EQ(Run(4), 1);
  EXPECT_FALSE(excel.NameRefersTo(L"Model", L"solver_never").has_value());
  EXPECT_EQ(Run(5), 1);
  EXPECT_EQ(excel.NameRefersTo(L"Model", L"solver_auto"), L"=7");
}

// A name with a space is invalid in Excel, so the first entry fails. The flush returns false with
// one failure, but still goes on to the entry behind it.
TEST_F(NamesUpdater, FailedEntriesAreReportedAndTheRestApplied) {
  EXPECT_EQ(Run(6), 0);
  EXPECT_EQ(detail, 1);
  EXPECT_EQ(excel.NameRefersTo(L"Model", L"solver_ok"), L"=1");
}

TEST_F(NamesUpdater, InterpreterGuardSetsTwoAndPutsTheOldValueBack) {
  EXPECT_EQ(Run(7), 1);
  EXPECT_EQ(detail, 2) << "inside the guard";
  EXPECT_EQ(excel.NameRefersTo(L"Model", L"solver_int"), L"=1") << "a sheet without the name ends with 1";
  // The second run starts from 0, so the guard has to restore a value that differs from the 1 it
  // leaves when the name was missing.
  excel.SetName(L"Model", L"solver_int", L"=0");
  EXPECT_EQ(Run(7), 1);
  EXPECT_EQ(excel.NameRefersTo(L"Model", L"solver_int"), L"=0");
}

TEST_F(NamesUpdater, SetTextAndRenameExistingNames) {
  excel.SetName(L"Model", L"solver_x", L"=1");
  excel.SetName(L"Model", L"solver_y", L"=2");
  EXPECT_EQ(Run(8), 1);
  EXPECT_EQ(excel.NameRefersTo(L"Model", L"solver_x"), L"=5");
  EXPECT_FALSE(excel.NameRefersTo(L"Model", L"solver_y").has_value());
  // Renaming keeps the definition: the 2 of solver_y now stands under solver_z.
  EXPECT_EQ(excel.NameRefersTo(L"Model", L"solver_z"), L"=2");
}

TEST_F(NamesUpdater, TextFromTheStringTable) {
  EXPECT_EQ(Run(9), 1);
  EXPECT_EQ(excel.NameRefersTo(L"Model", L"solver_caption"), L"=Ambrel V7.0");
}

TEST_F(NamesUpdater, ClearsCommentsOfTheRangeByItsExternalAddress) {
  EXPECT_EQ(Run(10), 1);
  EXPECT_EQ(excel.ClearedComments(), std::vector<std::wstring>{L"Model!C3"});
}

TEST_F(NamesUpdater, ForeignHandlesChangeNothing) {
  // MAKEINTRESOURCEA passes a number where a name is expected, so the export is looked up by
  // ordinal.
  auto update = reinterpret_cast<int32_t (*)(int32_t)>(GetProcAddress(module, MAKEINTRESOURCEA(10000)));
  ASSERT_NE(update, nullptr);
  // Numbers that belong to no running flush are answered with 0 and must not be used as pointers.
  EXPECT_EQ(update(0), 0);
  EXPECT_EQ(update(12345), 0);
  EXPECT_EQ(update(-1), 0);
}

TEST_F(NamesUpdater, FailedCallLeavesTheQueueAndThrowsToTheCaller) {
  excel.SetLanguage(1049);  // the fake knows no CALL in this language: #NAME?
  EXPECT_EQ(Run(1), -1);
  // The scenario had already stored its queue length of 5 in detail; the HRESULT of the escaped
  // exception replaces it.
  EXPECT_EQ(static_cast<HRESULT>(detail), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(excel.ScreenUpdating(), 1) << "the guard put the state back";
}

}  // namespace
