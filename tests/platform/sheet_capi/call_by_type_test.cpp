// Calls by type text into the test module: every letter family as argument and as result,
// doubles and integers interleaved beyond the registers, in-place results, ownership bits of
// returned records, and refusals that give an error value instead of a call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "record_text.h"
#include "sheet/capi/call_by_type.h"
#include "sheet/capi/diagnostics.h"
#include "sheet/capi/ownership.h"
#include "sheet/capi/records.h"
#include "win32/api.h"

using namespace sheet::capi;

namespace {

// The tests here call exported functions of a loaded module through CallByTypeText and compare the
// returned record as text. The module handle is static and shared by the suite, while the reports
// are cleared before each test. Call is the common path: it looks up the function, passes the
// records, frees them, then takes over the result and turns it into text. Tables hold the cases,
// and each row builds its arguments afresh because Call frees what it is given.
class CallByTypeTest : public ::testing::Test {
 protected:
  // The path is widened byte by byte, which is right only for ASCII. A failed load leaves a null
  // handle, which SetUp then turns into a failure of each test.
  static void SetUpTestSuite() {
    const std::string path = SHEET_CAPI_TEST_MODULE;
    module_ = LoadLibraryW(std::wstring(path.begin(), path.end()).c_str());
  }
  static void TearDownTestSuite() {
    if (module_ != nullptr) FreeLibrary(module_);
    module_ = nullptr;
  }
  // A fatal assertion in SetUp keeps the test body from running, so no test looks up functions
  // through a null handle.
  void SetUp() override {
    ASSERT_NE(module_, nullptr) << "test module not loaded";
    ClearReports();
  }

  // A misspelt name gives null, which shows up as CallStatus::noProcedure rather than as a crash.
  static FARPROC Proc(const char* name) { return GetProcAddress(module_, name); }

  // Calls and returns the result's text; `status` receives the outcome.
  std::string Call(const char* proc, std::string_view type, std::vector<XLOPER12> args,
                   CallStatus* status = nullptr, const CallOptions& options = {}) {
    XLOPER12 result{};
    const CallOutcome outcome = CallByTypeText(Proc(proc), type, args, result, options);
    // The arguments are freed after refused calls too, and before the result is read. A result
    // must therefore not point into an argument, which matters most for echoed and in-place
    // results.
    for (XLOPER12& a : args) FreeContents(a);
    if (status != nullptr) *status = outcome.status;
    // The record takes over the result, so its contents are released on return, after the text has
    // been built.
    Record12 owned(result);
    return RecordText(owned.get());
  }

  static HMODULE module_;
};

HMODULE CallByTypeTest::module_ = nullptr;

// Values fill the grid row by row, so Grid(2, 3, {1, 2, 3, 4, 5, 6}) has 1, 2, 3 as its first row.
// There must be no more values than cells, since the loop does not check; with fewer, the
// remaining cells stay as MakeMulti left them.
XLOPER12 Grid(RW rows, COL columns, std::initializer_list<double> values) {
  XLOPER12 m = MakeMulti(rows, columns);
  auto e = Elements(m);
  std::size_t i = 0;
  for (double v : values) e[i++] = MakeNum(v);
  return m;
}

// `args` is a function rather than a list because Call frees the records: they come into being
// only when their row runs.
struct Case {
  const char* proc;
  const char* type;
  std::function<std::vector<XLOPER12>()> args;
  std::string expected;
};

// The first letter of a type text is the result and the rest are the arguments, so "BBB" takes two
// doubles and returns one. A % after a letter selects its wide form: "Grüße" counts 7 bytes
// through C but 5 characters through C%. Numbers for J are cut toward zero: -21.9 becomes -21 and
// doubles to -42, where rounding would have given -44.
TEST_F(CallByTypeTest, EveryLetterFamily) {
  const Case cases[] = {
      // numbers by value
      {"AddB", "BBB", [] { return std::vector{MakeNum(1.25), MakeNum(2)}; }, "3.25"},
      {"AddB", "BBB", [] { return std::vector{MakeStr(L" 4.5 "), MakeBool(true)}; }, "5.5"},
      {"AddB", "BBB", [] { return std::vector{MakeInt(2)}; }, "2"},  // a missing B is 0
      {"NotA", "AA", [] { return std::vector{MakeBool(true)}; }, "FALSE"},
      {"NotA", "AA", [] { return std::vector{MakeStr(L"false")}; }, "TRUE"},
      {"TwiceJ", "JJ", [] { return std::vector{MakeNum(-21.9)}; }, "-42"},
      {"NextH", "HH", [] { return std::vector{MakeNum(65534)}; }, "65535"},
      {"NegateI", "II", [] { return std::vector{MakeNum(-32768)}; }, "-32768"},  // wraps in the add-in's short
      {"NotANumber", "B", [] { return std::vector<XLOPER12>{}; }, "#NUM!"},
      // by reference
      {"ReadE", "BE", [] { return std::vector{MakeNum(7.5)}; }, "7.5"},
      {"DoubleE", "EE", [] { return std::vector{MakeNum(7.5)}; }, "15"},
      {"NullE", "E", [] { return std::vector<XLOPER12>{}; }, "#NUM!"},
      // texts
      {"BytesC", "JC", [] { return std::vector{MakeStr(L"Grüße")}; }, "7"},
      {"BytesC", "JC", [] { return std::vector{MakeNum(1.5)}; }, "3"},  // "1.5"
      {"GreetC", "CC", [] { return std::vector{MakeStr(L"Zoë")}; }, "\"Hello, Zoë\""},
      {"CharsCw", "JC%", [] { return std::vector{MakeStr(L"Grüße")}; }, "5"},
      {"GreetCw", "C%C%", [] { return std::vector{MakeBool(false)}; }, "\"Hello, FALSE\""},
      {"CountD", "JD", [] { return std::vector{MakeStr(L"€uro")}; }, "6"},
      {"ShoutD", "DD", [] { return std::vector{MakeStr(L"hé")}; }, "\"hé!\""},
      {"CountDw", "JD%", [] { return std::vector{MakeStr(L"€uro")}; }, "4"},
      {"FirstCharDw", "D%D%", [] { return std::vector{MakeStr(L"€uro")}; }, "\"€\""},
      {"ReverseF", "FF", [] { return std::vector{MakeStr(L"stressed")}; }, "\"desserts\""},
      {"UpperFw", "F%F%", [] { return std::vector{MakeStr(L"ambré")}; }, "\"AMBRé\""},
      {"AppendG", "GG", [] { return std::vector{MakeStr(L"why")}; }, "\"why?\""},
      {"AppendGw", "G%G%", [] { return std::vector{MakeStr(L"wer")}; }, "\"wer?\""},
      // arrays
      {"SumK", "BK", [] { return std::vector{Grid(2, 2, {1, 2, 3, 4})}; }, "10"},
      {"SumK", "BK", [] { return std::vector{MakeNum(6)}; }, "6"},
      {"SumKw", "BK%", [] { return std::vector{Grid(1, 3, {1, 1, 1})}; }, "6"},
      {"TransposeK", "KK", [] { return std::vector{Grid(2, 3, {1, 2, 3, 4, 5, 6})}; }, "{1, 4; 2, 5; 3, 6}"},
      {"SumO", "BO", [] { return std::vector{Grid(3, 1, {1, 2, 4})}; }, "7"},
      {"SumOw", "BO%", [] { return std::vector{Grid(1, 2, {0.5, 0.25})}; }, "0.75"},
      // records
      {"TypeOfP", "PP", [] { return std::vector{MakeStr(L"x")}; }, "2"},
      {"TypeOfP", "PP", [] { return std::vector<XLOPER12>{}; }, "128"},  // missing
      {"EchoR", "RR", [] { return std::vector{MakeSRef({4, 5, 6, 7})}; }, "sref R5:6C7:8"},
      {"EchoQ", "QQ", [] { return std::vector{Grid(1, 2, {1, 2})}; }, "{1, 2}"},
      {"EchoU", "UU", [] {
         // Indices are zero-based and the printed text is one-based, so row 99999 appears as
         // R100000. The array ends with the lambda, so the record relies on MakeRef having copied
         // the areas.
         const XLREF12 areas[] = {{0, 0, 0, 0}, {99999, 99999, 16383, 16383}};
         return std::vector{MakeRef(8, areas)};
       },
       "ref 8 [R1:1C1:1, R100000:100000C16384:16384]"},
      {"EchoU", "UU", [] { return std::vector{MakeErr(xlerrDiv0)}; }, "#DIV/0!"},  // errors reach records
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.proc) + " " + c.type);
    ClearReports();
    CallStatus status{};
    EXPECT_EQ(Call(c.proc, c.type, c.args(), &status), c.expected);
    EXPECT_EQ(status, CallStatus::ok);
    // The streamed text is evaluated only when the expectation fails, that is when there is a
    // report, so front() is never called on an empty list.
    EXPECT_TRUE(Reports().empty()) << Reports().front().text;
  }
}

TEST_F(CallByTypeTest, DoublesAndIntegersInterleavedBeyondTheRegisters) {
  // Argument k (1-based) is k + 0.5 for doubles and k for integers; the function weighs it by k.
  std::vector<XLOPER12> args;
  // Seven integers and eleven doubles. The System V x86-64 convention has six integer and eight
  // floating-point registers for arguments, so there the 13th, 16th, 17th and 18th arguments go on
  // the stack. The letters must stay in step with the parameters of Mixed.
  const std::string letters = "JBIBHBJBJBJBJBBBBB";
  double expected = 0;
  for (std::size_t i = 0; i < letters.size(); ++i) {
    const double k = static_cast<double>(i + 1);
    const double v = letters[i] == 'B' ? k + 0.5 : k;
    args.push_back(MakeNum(v));
    // Weighting by position makes swapped or shifted arguments change the sum. The squares of 1 to
    // 18 give 2109, and half of the double positions' sum of 122 adds 61, so the expected result
    // is 2170, exact in a double.
    expected += k * v;
  }
  CallStatus status{};
  EXPECT_EQ(Call("Mixed", "B" + letters, std::move(args), &status), RecordText(MakeNum(expected)));
  EXPECT_EQ(status, CallStatus::ok);
}

// A leading digit names the argument that the function overwrites with its result: "2BE"
// multiplies the first argument, 4.5, by ten and stores 45 in the second. For arrays the function
// may also shrink the size, as when a 2 by 2 grid comes back as the single row {2, 4}.
TEST_F(CallByTypeTest, InPlaceResults) {
  const Case cases[] = {
      {"SquareE", "1E", [] { return std::vector{MakeNum(-3)}; }, "9"},
      {"TenTimesInto", "2BE", [] { return std::vector{MakeNum(4.5), MakeNum(0)}; }, "45"},
      {"FlipL", "1L", [] { return std::vector{MakeBool(false)}; }, "TRUE"},
      {"DecrementM", "1M", [] { return std::vector{MakeNum(-32767)}; }, "-32768"},
      {"IncrementN", "1N", [] { return std::vector{MakeNum(41)}; }, "42"},
      {"FirstRowDoubledK", "1K", [] { return std::vector{Grid(2, 2, {1, 2, 3, 4})}; }, "{2, 4}"},
      {"NegateO", "OO", [] { return std::vector{Grid(1, 2, {1, -2})}; }, "{-1, 2}"},
      {"ClearU", "1U", [] { return std::vector{MakeStr(L"replaced")}; }, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.proc) + " " + c.type);
    CallStatus status{};
    EXPECT_EQ(Call(c.proc, c.type, c.args(), &status), c.expected);
    EXPECT_EQ(status, CallStatus::ok);
  }
}

// Limits are tested just past their edge: 128 times é is 256 UTF-8 bytes, one more than a count
// byte can hold. An error given to a value letter is handed on as itself, #DIV/0! here, while the
// other refusals give #VALUE!. With badResult it is what the function hands back that is refused,
// not an argument.
TEST_F(CallByTypeTest, RefusalsGiveAnErrorValueAndNoCall) {
  struct Refusal {
    const char* proc;
    std::string type;
    std::function<std::vector<XLOPER12>()> args;
    CallStatus status;
    std::string expected;
  };
  const Refusal cases[] = {
      {"AddB", "BBZ", [] { return std::vector<XLOPER12>{}; }, CallStatus::badTypeText, "#VALUE!"},
      {"AddB", "", [] { return std::vector<XLOPER12>{}; }, CallStatus::badTypeText, "#VALUE!"},
      {"AddB", "BB" + std::string(255, 'B'), [] { return std::vector<XLOPER12>{}; }, CallStatus::badTypeText,
       "#VALUE!"},
      {"AddB", "BBB", [] { return std::vector{MakeNum(1), MakeNum(2), MakeNum(3)}; }, CallStatus::tooManyArguments,
       "#VALUE!"},
      {"AddB", "BBB", [] { return std::vector{MakeStr(L"abc"), MakeNum(1)}; }, CallStatus::badArgument, "#VALUE!"},
      {"AddB", "BBB", [] { return std::vector{MakeErr(xlerrDiv0), MakeNum(1)}; }, CallStatus::errorArgument,
       "#DIV/0!"},
      {"NextH", "HH", [] { return std::vector{MakeNum(-1)}; }, CallStatus::badArgument, "#VALUE!"},
      {"NegateI", "II", [] { return std::vector{MakeNum(40000)}; }, CallStatus::badArgument, "#VALUE!"},
      {"TwiceJ", "JJ", [] { return std::vector{MakeNum(3e9)}; }, CallStatus::badArgument, "#VALUE!"},
      {"NotA", "AA", [] { return std::vector{MakeStr(L"maybe")}; }, CallStatus::badArgument, "#VALUE!"},
      {"CountD", "JD", [] { return std::vector{MakeStr(std::wstring(128, L'é'))}; }, CallStatus::badArgument,
       "#VALUE!"},
      {"ReverseF", "FF", [] { return std::vector{MakeStr(std::wstring(256, L'x'))}; }, CallStatus::badArgument,
       "#VALUE!"},
      {"SumK", "BK", [] {
         // Grid takes only doubles, so it fills the first cell and the text is put into the second
         // by hand. One cell that is not a number refuses the whole array for K.
         XLOPER12 m = Grid(1, 2, {1});
         Elements(m)[1] = MakeStr(L"two");
         return std::vector{m};
       },
       CallStatus::badArgument, "#VALUE!"},
      {"TypeOfP", "PP", [] { return std::vector{MakeStr(std::wstring(300, L'x'))}; }, CallStatus::badArgument,
       "#VALUE!"},
      {"AddB", "BBB", [] { return std::vector{MakeSRef({0, 0, 0, 0}), MakeNum(1)}; }, CallStatus::badArgument,
       "#VALUE!"},  // a reference without a way to read it
      {"GrowK", "1K", [] { return std::vector{Grid(1, 1, {1})}; }, CallStatus::badResult, "#VALUE!"},
  };
  for (const Refusal& c : cases) {
    // The shortened type keeps the 257-letter row from flooding the trace.
    SCOPED_TRACE(std::string(c.proc) + " " + c.type.substr(0, 10));
    CallStatus status{};
    EXPECT_EQ(Call(c.proc, c.type, c.args(), &status), c.expected);
    EXPECT_EQ(status, c.status);
  }
  XLOPER12 result{};
  EXPECT_EQ(CallByTypeText(nullptr, "B", {}, result).status, CallStatus::noProcedure);
  EXPECT_EQ(RecordText(result), "#VALUE!");
}

// A type text that does not match the function: it returns 80 where a pointer is read, reads 40 as
// the address of its array or record, or leaves a record pointing nowhere; an address not aligned
// for what it should hold (42) is refused unread. Each call ends with #VALUE! and a reason, and
// the process goes on.
TEST_F(CallByTypeTest, MemoryFaultsOfAMismatchedTypeTextAreErrorValues) {
  struct Mismatch {
    const char* proc;
    const char* type;
    std::function<std::vector<XLOPER12>()> args;
  };
  // 40 and the doubled 80 are multiples of 8, so they pass an alignment check and reach the actual
  // read, which faults because such low addresses are normally unmapped. 21 doubles to 42, which
  // is not even a multiple of 4.
  const auto forty = [] { return std::vector{MakeNum(40)}; };
  const auto twentyOne = [] { return std::vector{MakeNum(21)}; };
  const Mismatch cases[] = {
      {"TwiceJ", "CJ", forty},      {"TwiceJ", "C%J", forty},     {"TwiceJ", "DJ", forty},
      {"TwiceJ", "D%J", forty},     {"TwiceJ", "EJ", forty},      {"TwiceJ", "LJ", forty},
      {"TwiceJ", "MJ", forty},      {"TwiceJ", "NJ", forty},      {"TwiceJ", "KJ", forty},
      {"TwiceJ", "K%J", forty},     {"TwiceJ", "PJ", forty},      {"TwiceJ", "RJ", forty},
      {"TwiceJ", "QJ", forty},      {"TwiceJ", "UJ", forty},      {"SumK", "BJ", forty},
      {"SumKw", "BJ", forty},       {"TypeOfP", "PJ", forty},     {"TwiceJ", "QJ", twentyOne},
      {"TwiceJ", "EJ", twentyOne},  {"TwiceJ", "C%J", twentyOne},
      {"SpoilU", "1U", [] { return std::vector{MakeNum(1)}; }},
  };
  for (const Mismatch& c : cases) {
    SCOPED_TRACE(std::string(c.proc) + " " + c.type);
    ClearReports();
    CallStatus status{};
    EXPECT_EQ(Call(c.proc, c.type, c.args(), &status), "#VALUE!");
    EXPECT_EQ(status, CallStatus::faulted);
    // Exactly one report must come from each fault. The assertion is fatal because the next line
    // indexes the list.
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_NE(Reports()[0].text.find("does the type text match"), std::string::npos) << Reports()[0].text;
  }
  // The same functions with their own type texts still answer.
  EXPECT_EQ(Call("TwiceJ", "JJ", {MakeNum(21)}), "42");
  EXPECT_EQ(Call("SumK", "BK", {Grid(1, 2, {1, 2})}), "3");
}

TEST_F(CallByTypeTest, ReferencesAreReadThroughTheHookForValueLetters) {
  CallOptions options;
  int reads = 0;
  // The hook stands in for reading cells: first row index 2 becomes 200, and adding 1 gives the
  // 201 expected below. It holds `reads` by reference, so the counter must outlive both calls.
  options.dereference = [&](const XLOPER12& ref, XLOPER12& value) {
    ++reads;
    value = MakeNum(ref.val.sref.ref.rwFirst * 100.0);
    return true;
  };
  EXPECT_EQ(Call("AddB", "BBB", {MakeSRef({2, 2, 0, 0}), MakeNum(1)}, nullptr, options), "201");
  EXPECT_EQ(Call("EchoU", "UU", {MakeSRef({2, 2, 0, 0})}, nullptr, options), "sref R3:3C1:1");
  EXPECT_EQ(reads, 1);  // U takes the reference itself
}

TEST_F(CallByTypeTest, ResultMarkedForTheAddInGoesBackThroughXlAutoFree12) {
  // The step through void (*)() avoids GCC's -Wcast-function-type warning, which accepts that type
  // as matching any function pointer.
  const auto calls = reinterpret_cast<std::int32_t (*)()>(reinterpret_cast<void (*)()>(Proc("AutoFreeCalls")));
  // The count belongs to the module, which stays loaded for the whole suite, so only the
  // difference is meaningful. The release must have happened once, no more, by the time Call
  // returns.
  const int before = calls();
  CallOptions options;
  options.module = module_;
  EXPECT_EQ(Call("OwnText", "Q", {}, nullptr, options), "\"owned\"");
  EXPECT_EQ(calls(), before + 1);
}

}  // namespace
