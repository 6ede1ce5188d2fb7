// The three entry roads as an add-in finds and uses them, with a fake dispatcher behind them:
// which entries each road offers and what XLCallVer answers, calls and xlFree through each road,
// the Excel 4 road's conversions, commands outside the macro context, and malformed calls.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "record_text.h"
#include "sheet/capi/call_by_type.h"
#include "sheet/capi/diagnostics.h"
#include "sheet/capi/dispatcher.h"
#include "sheet/capi/entry_roads.h"
#include "sheet/capi/ownership.h"
#include "sheet/capi/records.h"
#include "win32/api.h"

using namespace sheet::capi;

namespace {

// Each test installs an entry road, looks up its entries as an add-in would, and calls through the
// pointers it found. Behind them stands FakeDispatcher, which the fixture installs before and
// removes after each test. The road must be installed before FindEntries runs, and the library
// found there is released at the end. Results count as outstanding in a shared tracker until
// xlFree returns them, so the tests compare that count with its value at the start.
template <class Proc>
Proc As(FARPROC p) {
  return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(p));
}

// Answers a few function numbers as the spreadsheet would; remembers what reached it.
class FakeDispatcher : public Dispatcher {
 public:
  // The number is noted before the switch, so `calls` also shows requests that are then refused.
  // An empty list proves that the entry turned a call away by itself.
  int Call12(int xlfn, int count, XLOPER12* const* args, XLOPER12* result) override {
    calls.push_back(xlfn);
    switch (xlfn) {
      // The echo is a copy, so result and argument own separate contents and each can be freed on
      // its own.
      case xlCoerce:  // echoes its argument
        if (count < 1 || result == nullptr) return xlretInvCount;
        *result = CopyRecord(*args[0]);
        return xlretSuccess;
      case xlGetName:
        if (result == nullptr) return xlretSuccess;
        *result = MakeStr(L"/opt/addins/Ambrel32.xll");
        return xlretSuccess;
      case xlfEvaluate:  // a text the Excel 4 form cannot hold
        if (result == nullptr) return xlretSuccess;
        *result = MakeStr(std::wstring(300, L'x'));
        return xlretSuccess;
      case xlcCalculateNow:
        if (result != nullptr) *result = MakeBool(true);
        return xlretSuccess;
      // Tests that an exception from the dispatcher becomes a return code instead of leaving
      // through the entry into the add-in.
      case xlAbort:
        throw std::runtime_error("the spreadsheet failed");
      default:
        return xlretInvXlfn;
    }
  }
  std::vector<int> calls;
};

// On Linux this link names the running executable. As with the module path, widening byte by byte
// keeps only ASCII paths intact.
std::wstring ProgramPath() {
  const std::string path = std::filesystem::read_symlink("/proc/self/exe").string();
  return std::wstring(path.begin(), path.end());
}

// The add-in's view of a road: the entries it can find.
struct Found {
  // A null pointer means that the road does not offer the entry, which some tests check for.
  MDCALLBACK12_PROC md = nullptr;
  EXCEL12V_PROC excel12v = nullptr;
  EXCEL4V_PROC excel4v = nullptr;
  XLCALLVER_PROC version = nullptr;
  HMODULE library = nullptr;
};

// MdCallBack12 is looked up in the program itself, the others in XLCall32.dll. LoadLibraryW takes
// a reference that the caller must give back with FreeLibrary; GetModuleHandleW takes none.
Found FindEntries() {
  Found f;
  f.md = As<MDCALLBACK12_PROC>(GetProcAddress(GetModuleHandleW(nullptr), "MdCallBack12"));
  f.library = LoadLibraryW(L"XLCall32.dll");
  if (f.library != nullptr) {
    f.excel12v = As<EXCEL12V_PROC>(GetProcAddress(f.library, "Excel12v"));
    f.excel4v = As<EXCEL4V_PROC>(GetProcAddress(f.library, "Excel4v"));
    f.version = As<XLCALLVER_PROC>(GetProcAddress(f.library, "XLCallVer"));
  }
  return f;
}

class EntryRoads : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = InstallDispatcher(&fake);
    ClearReports();
    // Earlier tests in the process may have left results outstanding, so the starting count is the
    // baseline.
    outstandingBefore_ = Tracker().Outstanding();
  }
  // The previous dispatcher goes back first, because `fake` is a member and ends with the fixture.
  void TearDown() override {
    InstallDispatcher(previous_);
    UninstallEntryRoad();
  }
  // Calls in the Excel 2007 form through whichever entry the road offers.
  int Call12(const Found& f, int xlfn, XLOPER12* result, std::vector<XLOPER12*> args) {
    // The two entries take the same values in a different order: MdCallBack12 has the result last,
    // Excel12v has it second. One of them must have been found, so this helper does not suit the
    // Excel 4 road.
    if (f.md != nullptr) return f.md(xlfn, static_cast<int>(args.size()), args.data(), result);
    return f.excel12v(xlfn, result, static_cast<int>(args.size()), args.data());
  }
  // The difference is unsigned: if fewer results were outstanding than at the start, it would wrap
  // to a huge number and still fail a comparison with 0.
  std::size_t NewlyOutstanding() const { return Tracker().Outstanding() - outstandingBefore_; }

  FakeDispatcher fake;
  Dispatcher* previous_ = nullptr;
  std::size_t outstandingBefore_ = 0;
};

TEST_F(EntryRoads, EachRoadOffersItsEntriesAndVersion) {
  struct Case {
    EntryRoad road;
    bool md, excel12v;
    int version;
  };
  const Case cases[] = {
      {EntryRoad::host, true, false, 0x0C00},
      {EntryRoad::excel12v, false, true, 0x0C00},
      {EntryRoad::excel4v, false, false, 0x0500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.road));
    // Nothing uninstalls the road between rows, so each installation must fully replace the one
    // before. Otherwise MdCallBack12 from the host row would still be found in the next.
    InstallEntryRoad(c.road, ProgramPath());
    const Found f = FindEntries();
    ASSERT_NE(f.library, nullptr);
    EXPECT_EQ(f.md != nullptr, c.md);
    EXPECT_EQ(f.excel12v != nullptr, c.excel12v);
    EXPECT_NE(f.excel4v, nullptr);
    ASSERT_NE(f.version, nullptr);
    EXPECT_EQ(f.version(), c.version);
    FreeLibrary(f.library);
  }
}

TEST_F(EntryRoads, ProgramsOwnExportsStayBesideMdCallBack12) {
  // The table is static because the road stays installed until TearDown, after the test's local
  // variables are gone.
  static const WIN32_EXPORT kOwn[] = {{0, "HostVersion", WIN32_PROC(EntryXLCallVer)}};
  InstallEntryRoad(EntryRoad::host, ProgramPath(), kOwn);
  EXPECT_NE(GetProcAddress(GetModuleHandleW(nullptr), "HostVersion"), nullptr);
  EXPECT_NE(GetProcAddress(GetModuleHandleW(nullptr), "MdCallBack12"), nullptr);
}

TEST_F(EntryRoads, ResultIsTrackedUntilXlFreeOnTheExcel2007Roads) {
  for (EntryRoad road : {EntryRoad::host, EntryRoad::excel12v}) {
    SCOPED_TRACE(static_cast<int>(road));
    InstallEntryRoad(road, ProgramPath());
    const Found f = FindEntries();
    XLOPER12 text = MakeStr(L"Grüße");
    XLOPER12 result{};
    ASSERT_EQ(Call12(f, xlCoerce, &result, {&text}), xlretSuccess);
    EXPECT_EQ(RecordText(result), "\"Grüße\"");
    EXPECT_EQ(NewlyOutstanding(), 1u);
    // As add-ins do: the record is both the result and the argument of xlFree.
    EXPECT_EQ(Call12(f, xlFree, &result, {&result}), xlretSuccess);
    EXPECT_EQ(NewlyOutstanding(), 0u);
    EXPECT_TRUE(Reports().empty());
    // A second xlFree of the same record must be recognised and refused, not carried out again.
    // TakeReports then empties the list, which the next road's check for no reports depends on.
    EXPECT_EQ(Call12(f, xlFree, nullptr, {&result}), xlretInvXloper);
    const auto reports = TakeReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].kind, ReportKind::doubleFree);
    FreeContents(text);
    FreeLibrary(f.library);
  }
}

TEST_F(EntryRoads, Excel4RoadConvertsBothWaysAndFreesItsOwnCopy) {
  InstallEntryRoad(EntryRoad::excel4v, ProgramPath());
  const Found f = FindEntries();
  ASSERT_NE(f.excel4v, nullptr);
  // The literal is split before the e because a hex escape takes every hex digit that follows:
  // \x9Fe would be read as one escape.
  XLOPER text = MakeStr4("Gr\xC3\xBC\xC3\x9F" "e");  // "Grüße" in UTF-8
  XLOPER* args[] = {&text};
  XLOPER result{};
  ASSERT_EQ(f.excel4v(xlCoerce, &result, 1, args), xlretSuccess);
  EXPECT_EQ(RecordText(result), "\"Grüße\"");
  // G, r and e take one byte each, ü and ß two each: 7 in all.
  EXPECT_EQ(static_cast<unsigned char>(result.val.str[0]), 7);
  EXPECT_EQ(NewlyOutstanding(), 1u);
  XLOPER* toFree[] = {&result};
  EXPECT_EQ(f.excel4v(xlFree, nullptr, 1, toFree), xlretSuccess);
  EXPECT_EQ(NewlyOutstanding(), 0u);
  EXPECT_TRUE(Reports().empty());
  FreeContents(text);
  FreeLibrary(f.library);
}

TEST_F(EntryRoads, Excel4RoadCarriesArraysAndReferences) {
  InstallEntryRoad(EntryRoad::excel4v, ProgramPath());
  const Found f = FindEntries();
  XLOPER array = MakeMulti4(2, 2);
  auto e = Elements(array);
  e[0] = MakeNum4(1), e[1] = MakeStr4("\xE2\x82\xAC"), e[2] = MakeErr4(xlerrNA), e[3] = MakeBool4(false);
  // Row 65535 and column 255 are the last the Excel 4 form can name, so the areas touch its edges.
  const XLREF areas[] = {{0, 65535, 0, 0}, {2, 3, 254, 255}};
  XLOPER ref = MakeRef4(77, areas);
  for (XLOPER* value : {&array, &ref}) {
    XLOPER* args[] = {value};
    XLOPER result{};
    ASSERT_EQ(f.excel4v(xlCoerce, &result, 1, args), xlretSuccess);
    // The value is widened for the dispatcher and its echo narrowed again, so equal text shows
    // that both conversions kept it.
    EXPECT_EQ(RecordText(result), RecordText(*value));
    XLOPER* toFree[] = {&result};
    EXPECT_EQ(f.excel4v(xlFree, nullptr, 1, toFree), xlretSuccess);
  }
  EXPECT_EQ(NewlyOutstanding(), 0u);
  FreeContents(array);
  FreeContents(ref);
  FreeLibrary(f.library);
}

TEST_F(EntryRoads, Excel4RoadReportsWhatItCannotConvert) {
  InstallEntryRoad(EntryRoad::excel4v, ProgramPath());
  const Found f = FindEntries();
  XLOPER result{};
  // The dispatcher succeeds here and only the narrowing of its result fails. Nothing may stay
  // outstanding, since the caller is left with an error value and has nothing to give to xlFree.
  EXPECT_EQ(f.excel4v(xlfEvaluate, &result, 0, nullptr), xlretFailed);  // a 300-character result
  EXPECT_EQ(RecordText(result), "#VALUE!");
  EXPECT_EQ(NewlyOutstanding(), 0u);

  // A count of one, then FF, a byte that never occurs in UTF-8. The text is a local array, so the
  // record is not freed. A bad argument answers xlretInvXloper, unlike the bad result above with
  // xlretFailed.
  char notUtf8[] = "\x01\xFF";
  XLOPER bad{};
  bad.xltype = xltypeStr;
  bad.val.str = notUtf8;
  XLOPER* args[] = {&bad};
  EXPECT_EQ(f.excel4v(xlCoerce, &result, 1, args), xlretInvXloper);

  const auto reports = TakeReports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].kind, ReportKind::conversion);
  EXPECT_NE(reports[0].text.find("255 bytes"), std::string::npos) << reports[0].text;
  EXPECT_EQ(reports[1].kind, ReportKind::conversion);
  FreeLibrary(f.library);
}

TEST_F(EntryRoads, CommandsOnlyInsideTheMacroContext) {
  InstallEntryRoad(EntryRoad::host, ProgramPath());
  const Found f = FindEntries();
  XLOPER12 result{};
  // The refusal comes from the entry itself: the dispatcher has seen no call.
  EXPECT_EQ(f.md(xlcCalculateNow, 0, nullptr, &result), xlretFailed);
  EXPECT_TRUE(fake.calls.empty());
  {
    MacroContextScope macro;
    {
      // The end of the inner scope must not end the outer one; a plain flag cleared on exit would
      // fail the checks that follow.
      MacroContextScope nested;
    }
    EXPECT_TRUE(InMacroContext());
    EXPECT_EQ(f.md(xlcCalculateNow, 0, nullptr, &result), xlretSuccess);
    EXPECT_EQ(RecordText(result), "TRUE");
    XLOPER result4{};
    EXPECT_EQ(f.excel4v(xlcCalculateNow, &result4, 0, nullptr), xlretSuccess);
    EXPECT_EQ(RecordText(result4), "TRUE");
  }
  EXPECT_FALSE(InMacroContext());
  XLOPER result4{};
  EXPECT_EQ(f.excel4v(xlcCalculateNow, &result4, 0, nullptr), xlretFailed);
  // Only the two calls made inside the scope arrived, one through each entry; the refused ones
  // before and after it did not.
  EXPECT_EQ(fake.calls.size(), 2u);
  FreeLibrary(f.library);
}

TEST_F(EntryRoads, MalformedCallsGetTheirReturnCodes) {
  InstallEntryRoad(EntryRoad::host, ProgramPath());
  const Found f = FindEntries();
  XLOPER12 result{};
  // 256 arguments are one more than a call may have. The pointers in `many` refer to elements of
  // `values`, so that vector must not grow after they are taken.
  std::vector<XLOPER12> values(256, MakeNum(1));
  std::vector<XLOPER12*> many;
  for (XLOPER12& v : values) many.push_back(&v);
  EXPECT_EQ(f.md(xlCoerce, 256, many.data(), &result), xlretInvCount);
  EXPECT_EQ(f.md(xlCoerce, -1, many.data(), &result), xlretInvCount);
  XLOPER12* withNull[] = {nullptr};
  EXPECT_EQ(f.md(xlCoerce, 1, withNull, &result), xlretInvXloper);
  // A count of one without an argument array is refused like an array holding a null pointer.
  EXPECT_EQ(f.md(xlCoerce, 1, nullptr, &result), xlretInvXloper);
  EXPECT_EQ(f.md(12345, 0, nullptr, &result), xlretInvXlfn);
  EXPECT_EQ(f.md(xlAbort, 0, nullptr, &result), xlretFailed);  // the dispatcher threw
  EXPECT_EQ(f.md(xlGetName, 0, nullptr, nullptr), xlretSuccess);  // no result wanted
  // With no dispatcher installed the entry must still answer. TearDown puts the previous one back.
  InstallDispatcher(nullptr);
  EXPECT_EQ(f.md(xlGetName, 0, nullptr, &result), xlretFailed);
  EXPECT_EQ(NewlyOutstanding(), 0u);
  FreeLibrary(f.library);
}

TEST_F(EntryRoads, ForgottenResultIsReportedAsALeak) {
  InstallEntryRoad(EntryRoad::host, ProgramPath());
  const Found f = FindEntries();
  XLOPER12 result{};
  ASSERT_EQ(f.md(xlGetName, 0, nullptr, &result), xlretSuccess);
  Tracker().CheckLeaks();
  const auto reports = TakeReports();
  // The check reports each outstanding result, those left from before this test included, so the
  // baseline is added. The newest comes last.
  ASSERT_EQ(reports.size(), outstandingBefore_ + 1);
  EXPECT_EQ(reports.back().kind, ReportKind::leak);
  // Reporting a leak does not release it, so xlFree must still succeed. The temporary vector lives
  // until the end of the full expression, which keeps its data valid during the call.
  EXPECT_EQ(f.md(xlFree, 1, std::vector<XLOPER12*>{&result}.data(), nullptr), xlretSuccess);
  FreeLibrary(f.library);
}

TEST_F(EntryRoads, ResultMarkedXlFreeComesBackToTheHost) {
  // A worksheet function gets a result from the host and returns it marked xlbitXLFree: after
  // reading it, the host releases it, so nothing stays outstanding.
  InstallEntryRoad(EntryRoad::host, ProgramPath());
  const std::string path = SHEET_CAPI_TEST_MODULE;
  const HMODULE module = LoadLibraryW(std::wstring(path.begin(), path.end()).c_str());
  ASSERT_NE(module, nullptr);
  XLOPER12 result{};
  const CallOutcome outcome = CallByTypeText(GetProcAddress(module, "NameFromHost"), "Q", {}, result);
  Record12 owned(result);
  EXPECT_TRUE(outcome.ok()) << outcome.message;
  EXPECT_EQ(RecordText(owned.get()), "\"/opt/addins/Ambrel32.xll\"");
  // `owned` is still alive here, so the host's record must have been released already and the text
  // just read cannot depend on it.
  EXPECT_EQ(NewlyOutstanding(), 0u);
  EXPECT_TRUE(Reports().empty());
  FreeLibrary(module);
}

}  // namespace
