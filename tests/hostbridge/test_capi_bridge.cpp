// The C API bridge on the three entry roads of the stand-in, with a scripted spreadsheet side.
#include <gtest/gtest.h>

#include <sheet/capi/ownership.h>
#include <sheet/capi/records.h>

#include "hostbridge/capi_bridge.h"
#include "support/fake_capi.h"

namespace {

using sheet::capi::EntryRoad;
using testsupport::CApiRoadScope;
using testsupport::RecordingCApi;

// Drives CallExcel12 along the three entry roads against a RecordingCApi whose handler plays the
// spreadsheet. A test opens a CApiRoadScope for its road, sets the handler, makes the call and
// then inspects the returned record and the recorded calls. The parameterised tests demand the
// same outcome on every road; the later ones pin down where roads differ, chiefly the narrower
// records of the Excel 4 form. Text, array and reference results go back through xlFree, and some
// tests then check that the tracker counts nothing outstanding.
XLOPER12 Num(double v) {
  XLOPER12 x{};
  x.xltype = xltypeNum;
  x.val.num = v;
  return x;
}

// A counted wide text owned by the test.
struct Text12 {
  // Length first, then the characters: "für dich" is stored as 8 followed by its 8 characters.
  // oper points into this buffer, so a copied or moved Text12 would still point at the old
  // object's storage; keep it where it was built.
  std::wstring buffer;
  XLOPER12 oper{};
  explicit Text12(std::wstring_view text) {
    buffer.push_back(static_cast<wchar_t>(text.size()));
    buffer.append(text);
    oper.xltype = xltypeStr;
    // Taken last, because the append above may reallocate the buffer and leave an earlier pointer
    // dangling.
    oper.val.str = buffer.data();
  }
};

// Each test runs once per road with a new fixture, so capi.calls starts empty and the sizes
// checked below count only that test's calls.
class CApiRoads : public ::testing::TestWithParam<EntryRoad> {
 protected:
  RecordingCApi capi;
};

// The umlauts and ß lie outside ASCII on the way in and on the way out, so a road that narrows
// texts must convert them in both directions without loss.
TEST_P(CApiRoads, TextResultComesBackWideAndIsFreed) {
  CApiRoadScope scope(GetParam(), &capi);
  capi.handler = [](int, std::span<XLOPER12* const> args, XLOPER12* result) {
    *result = sheet::capi::MakeStr(std::wstring(L"Grüße ") + std::wstring(sheet::capi::Text(*args[0])));
    return xlretSuccess;
  };
  Text12 arg(L"für dich");
  XLOPER12 result{};
  ASSERT_EQ(CallExcel12(xlfConcatenate, &result, 1, &arg.oper), xlretSuccess);
  // The mask drops the high ownership bits, such as xlbitXLFree, which may be set on a result and
  // say nothing about its type.
  ASSERT_EQ(result.xltype & 0xFFF, static_cast<DWORD>(xltypeStr));
  // str[0] is the count, here 14, and the text starts at str[1]; the terminator checked below is
  // therefore at str[15].
  const std::wstring text(result.val.str + 1, static_cast<size_t>(result.val.str[0]));
  EXPECT_EQ(text, L"Grüße für dich");
  EXPECT_EQ(result.val.str[result.val.str[0] + 1], 0) << "a text arrives terminated";
  ASSERT_EQ(capi.calls.size(), 1u);
  EXPECT_EQ(capi.calls[0].argTexts[0], L"für dich");
  XLOPER12 freed{};
  EXPECT_EQ(CallExcel12(xlFree, &freed, 1, &result), xlretSuccess);
  EXPECT_EQ(sheet::capi::Tracker().Outstanding(), 0u);
}

TEST_P(CApiRoads, CountZeroPassesAnEmptyList) {
  CApiRoadScope scope(GetParam(), &capi);
  // The handler returns the number of arguments it was given, so 0.0 in the result shows that the
  // list arrived empty.
  capi.handler = [](int, std::span<XLOPER12* const> args, XLOPER12* result) {
    *result = sheet::capi::MakeNum(static_cast<double>(args.size()));
    return xlretSuccess;
  };
  XLOPER12 result{};
  ASSERT_EQ(CallExcel12(xlfNow, &result, 0), xlretSuccess);
  EXPECT_EQ(result.xltype, static_cast<DWORD>(xltypeNum));
  EXPECT_EQ(result.val.num, 0.0);
  ASSERT_EQ(capi.calls.size(), 1u);
  EXPECT_TRUE(capi.calls[0].argTypes.empty());
}

TEST_P(CApiRoads, MultiResultArrivesElementByElement) {
  CApiRoadScope scope(GetParam(), &capi);
  capi.handler = [](int, std::span<XLOPER12* const>, XLOPER12* result) {
    // Elements run row by row: in this 2 by 2 array items[2] is the first cell of the second row.
    // The four types differ, so an element converted as its neighbour would show up.
    XLOPER12 multi = sheet::capi::MakeMulti(2, 2);
    auto items = sheet::capi::Elements(multi);
    items[0] = sheet::capi::MakeNum(1.5);
    items[1] = sheet::capi::MakeStr(L"x");
    items[2] = sheet::capi::MakeBool(true);
    items[3] = sheet::capi::MakeErr(xlerrNA);
    *result = multi;
    return xlretSuccess;
  };
  XLOPER12 result{};
  ASSERT_EQ(CallExcel12(xlfEvaluate, &result, 0), xlretSuccess);
  ASSERT_EQ(result.xltype & 0xFFF, static_cast<DWORD>(xltypeMulti));
  ASSERT_EQ(result.val.array.rows, 2);
  ASSERT_EQ(result.val.array.columns, 2);
  const XLOPER12* e = result.val.array.lparray;
  EXPECT_EQ(e[0].val.num, 1.5);
  EXPECT_EQ(e[1].xltype, static_cast<DWORD>(xltypeStr));
  EXPECT_EQ(e[1].val.str[1], L'x');
  EXPECT_EQ(e[2].xltype, static_cast<DWORD>(xltypeBool));
  EXPECT_NE(e[2].val.xbool, 0);
  EXPECT_EQ(e[3].val.err, xlerrNA);
  // One xlFree on the array is enough, with no separate call for the string inside it. It also has
  // to succeed without a result record.
  EXPECT_EQ(CallExcel12(xlFree, nullptr, 1, &result), xlretSuccess);
}

TEST_P(CApiRoads, ReferenceResultKeepsEveryArea) {
  CApiRoadScope scope(GetParam(), &capi);
  capi.handler = [](int, std::span<XLOPER12* const>, XLOPER12* result) {
    // The order is first row, last row, first column, last column, zero-based. XLMREF12 declares
    // room for a single area, so the checks on reftbl[1] catch a copy that takes only the declared
    // size.
    const XLREF12 areas[] = {{0, 1, 0, 2}, {9, 9, 5, 5}};
    *result = sheet::capi::MakeRef(77, areas);
    return xlretSuccess;
  };
  XLOPER12 result{};
  ASSERT_EQ(CallExcel12(xlfEvaluate, &result, 0), xlretSuccess);
  ASSERT_EQ(result.xltype & 0xFFF, static_cast<DWORD>(xltypeRef));
  EXPECT_EQ(result.val.mref.idSheet, 77u);
  ASSERT_EQ(result.val.mref.lpmref->count, 2);
  EXPECT_EQ(result.val.mref.lpmref->reftbl[1].rwFirst, 9);
  EXPECT_EQ(result.val.mref.lpmref->reftbl[1].colLast, 5);
  EXPECT_EQ(CallExcel12(xlFree, nullptr, 1, &result), xlretSuccess);
}

TEST_P(CApiRoads, HostFailureCodeComesBackUnchanged) {
  CApiRoadScope scope(GetParam(), &capi);
  capi.handler = [](int, std::span<XLOPER12* const>, XLOPER12*) { return xlretAbort; };
  // Only the return code is checked here; the test sets no expectation for what becomes of this
  // record.
  XLOPER12 result = Num(3);
  EXPECT_EQ(CallExcel12(xlAbort, &result, 0), xlretAbort);
}

INSTANTIATE_TEST_SUITE_P(AllRoads, CApiRoads,
                         ::testing::Values(EntryRoad::host, EntryRoad::excel12v, EntryRoad::excel4v),
                         [](const auto& info) {
                           switch (info.param) {
                             case EntryRoad::host: return std::string("Host");
                             case EntryRoad::excel12v: return std::string("Excel12v");
                             default: return std::string("Excel4v");
                           }
                         });

TEST(CApiBridge, HostRoadPassesTheCallersRecordsAndNeverLoadsTheLibrary) {
  RecordingCApi capi;
  CApiRoadScope scope(EntryRoad::host, &capi);
  XLOPER12* seen = nullptr;
  // The handler keeps the address it receives. Comparing it with &arg proves that the record
  // itself was passed, which equal values could not.
  capi.handler = [&](int, std::span<XLOPER12* const> args, XLOPER12* result) {
    seen = args[0];
    *result = sheet::capi::MakeNum(1);
    return xlretSuccess;
  };
  XLOPER12 arg = Num(4);
  XLOPER12 result{};
  ASSERT_EQ(CallExcel12(xlfAbs, &result, 1, &arg), xlretSuccess);
  EXPECT_EQ(seen, &arg) << "the host's own entry takes the caller's record, unconverted";
  EXPECT_EQ(Ambrel::CApi::CurrentRoad(), Ambrel::CApi::Road::host);
}

TEST(CApiBridge, RoadsAreRecognised) {
  RecordingCApi capi;
  capi.handler = [](int, std::span<XLOPER12* const>, XLOPER12*) { return xlretSuccess; };
  {
    // Each scope ends with its block, before the next one opens, so the second half has to find
    // its own road.
    CApiRoadScope scope(EntryRoad::excel12v, &capi);
    EXPECT_EQ(CallExcel12(xlfNow, nullptr, 0), xlretSuccess);
    EXPECT_EQ(Ambrel::CApi::CurrentRoad(), Ambrel::CApi::Road::excel12v);
    // The major version sits in the high byte: 0x0C00 >> 8 is 12.
    EXPECT_EQ(CallXLCallVer() >> 8, 12);
  }
  {
    CApiRoadScope scope(EntryRoad::excel4v, &capi);
    EXPECT_EQ(CallExcel12(xlfNow, nullptr, 0), xlretSuccess);
    EXPECT_EQ(Ambrel::CApi::CurrentRoad(), Ambrel::CApi::Road::excel4v);
    EXPECT_LT(CallXLCallVer() >> 8, 12);
  }
}

TEST(CApiBridge, WithoutAnyEntryTheCallFailsAndFixesNothing) {
  sheet::capi::InstallEntryRoad(EntryRoad::excel4v, testsupport::ProgramPath());  // a host without MdCallBack12
  sheet::capi::UninstallEntryRoad();                                             // and without XLCall32.dll
  // A road remembered from an earlier test in this process would defeat the expectation of
  // Road::none below.
  Ambrel::CApi::ResetForTesting();
  EXPECT_EQ(CallExcel12(xlfNow, nullptr, 0), xlretFailed);
  EXPECT_EQ(Ambrel::CApi::CurrentRoad(), Ambrel::CApi::Road::none);
  EXPECT_EQ(CallExcel4v(xlfNow, nullptr, 0), xlretFailed);
}

// On the Excel 4 road, what the Excel 4 form cannot hold is refused, never cut.
struct Refusal {
  // Also becomes the test's name, with an underscore for each character that is not alphanumeric,
  // so texts must still differ after that replacement.
  const char* what;
  // A function rather than a finished record, so that each test builds its own argument and can
  // free it at the end.
  std::function<XLOPER12()> make;
};

class Excel4Refusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(Excel4Refusals, AreRefusedWithInvalidRecord) {
  RecordingCApi capi;
  CApiRoadScope scope(EntryRoad::excel4v, &capi);
  capi.handler = [](int, std::span<XLOPER12* const>, XLOPER12*) { return xlretSuccess; };
  XLOPER12 arg = GetParam().make();
  // The preset number makes any write to the result visible when the call is refused.
  XLOPER12 result = Num(42);
  EXPECT_EQ(CallExcel12(xlfAbs, &result, 1, &arg), xlretInvXloper);
  EXPECT_TRUE(capi.calls.empty()) << "the spreadsheet is not called";
  EXPECT_EQ(result.xltype, static_cast<DWORD>(xltypeNum)) << "the result is left as it was";
  sheet::capi::FreeContents(arg);
}

// The limit counts bytes: 200 characters would pass a check on length in characters, but their 400
// bytes must not.
std::wstring g_longText(200, L'é');  // 200 characters, 400 UTF-8 bytes

INSTANTIATE_TEST_SUITE_P(
    Excel4Road, Excel4Refusals,
    ::testing::Values(
        Refusal{"row beyond 65536", [] { return sheet::capi::MakeSRef(XLREF12{65536, 65536, 0, 0}); }},
        Refusal{"column beyond 256", [] { return sheet::capi::MakeSRef(XLREF12{0, 0, 256, 256}); }},
        Refusal{"area of a Ref beyond the grid",
                [] {
                  // The first area fits and the second breaks the limit only in its last row, so
                  // every area and both of its ends must be checked.
                  const XLREF12 a[] = {{0, 0, 0, 0}, {0, 70000, 0, 0}};
                  return sheet::capi::MakeRef(1, a);
                }},
        Refusal{"integer beyond 16 bits",
                [] {
                  XLOPER12 x{};
                  x.xltype = xltypeInt;
                  // The largest signed 16-bit value is 32767; cut to 16 bits, 40000 would arrive
                  // as -25536.
                  x.val.w = 40000;
                  return x;
                }},
        Refusal{"array beyond 65535 rows", [] { return sheet::capi::MakeMulti(70000, 1); }},
        Refusal{"text beyond 255 bytes", [] { return sheet::capi::MakeStr(g_longText); }}),
    [](const auto& info) {
      std::string name;
      // The cast matters because isalnum is undefined for negative char values. "row beyond 65536"
      // becomes row_beyond_65536.
      for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

TEST(CApiBridge, Excel4RoadTakesTextsUpTo255Bytes) {
  RecordingCApi capi;
  CApiRoadScope scope(EntryRoad::excel4v, &capi);
  capi.handler = [](int, std::span<XLOPER12* const> args, XLOPER12* result) {
    *result = sheet::capi::MakeNum(static_cast<double>(sheet::capi::Text(*args[0]).size()));
    return xlretSuccess;
  };
  // 127 characters of two bytes and one of a single byte make 254 + 1 = 255, exactly the limit.
  // The handler sees 128 characters, so the text was decoded again on its side.
  Text12 fits(std::wstring(127, L'é') + L"a");  // 255 bytes
  XLOPER12 result{};
  ASSERT_EQ(CallExcel12(xlfLen, &result, 1, &fits.oper), xlretSuccess);
  EXPECT_EQ(result.val.num, 128.0);
  EXPECT_EQ(capi.calls.at(0).argTexts.at(0), std::wstring(127, L'é') + L"a");
}

TEST(CApiBridge, Excel4RoadFreeOfAResultLeavesAnErrorZero) {
  RecordingCApi capi;
  CApiRoadScope scope(EntryRoad::excel4v, &capi);
  capi.handler = [](int, std::span<XLOPER12* const>, XLOPER12* result) {
    *result = sheet::capi::MakeStr(L"abc");
    return xlretSuccess;
  };
  XLOPER12 result{};
  ASSERT_EQ(CallExcel12(xlfEvaluate, &result, 0), xlretSuccess);
  // A record of its own for the outcome of xlFree, apart from the one being freed. The single
  // recorded call is the xlfEvaluate above.
  XLOPER12 after{};
  ASSERT_EQ(CallExcel12(xlFree, &after, 1, &result), xlretSuccess);
  EXPECT_EQ(after.xltype, static_cast<DWORD>(xltypeErr));
  EXPECT_EQ(after.val.err, 0);
  EXPECT_EQ(capi.calls.size(), 1u) << "xlFree on the Excel 4 road releases the bridge's copy only";
  EXPECT_EQ(sheet::capi::Tracker().Outstanding(), 0u);
}

TEST(CApiBridge, FailedExcel4CallLeavesAnErrorResultNotGarbage) {
  RecordingCApi capi;
  CApiRoadScope scope(EntryRoad::excel4v, &capi);
  capi.handler = [](int, std::span<XLOPER12* const>, XLOPER12*) { return xlretInvXlfn; };
  // The handler writes no result, so a bridge that converted this record back after the failure
  // would follow a null string pointer.
  XLOPER12 result{};
  result.xltype = xltypeStr;  // stale content must not be read back
  result.val.str = nullptr;
  EXPECT_EQ(CallExcel12(xlfEvaluate, &result, 0), xlretInvXlfn);
  EXPECT_EQ(result.xltype, static_cast<DWORD>(xltypeErr));
}

}  // namespace
