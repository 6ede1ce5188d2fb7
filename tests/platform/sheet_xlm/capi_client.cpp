// The tests' add-in side of the C API and the fixture.
#include "capi_client.h"

#include <filesystem>

#include "sheet/capi/ownership.h"
#include "sheet/xlm.h"
#include "win32/api.h"

namespace xlmtest {
namespace {

// An add-in's way through the C API, in pieces the tests put together. Args collects host-built
// records, Excel passes their pointers to Call12, and Call12 finds an entry and calls it. The
// result comes back in an Answer, whose destructor sends it to xlFree. HostTest offers the entry
// before each test and withdraws it afterwards, then checks that no result is still outstanding.
template <class Proc>
Proc As(FARPROC p) {
  return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(p));
}

int Call12(int xlfn, XLOPER12* result, std::vector<XLOPER12*>& args) {
  if (auto md = As<MDCALLBACK12_PROC>(GetProcAddress(GetModuleHandleW(nullptr), "MdCallBack12")))
    return md(xlfn, static_cast<int>(args.size()), args.data(), result);
  // The lookup runs on every call, so a road offered in the middle of a test takes effect at the
  // next one.
  HMODULE library = LoadLibraryW(L"XLCall32.dll");
  if (library == nullptr) return -1;
  auto excel12v = As<EXCEL12V_PROC>(GetProcAddress(library, "Excel12v"));
  const int code = excel12v ? excel12v(xlfn, result, static_cast<int>(args.size()), args.data()) : -1;
  FreeLibrary(library);
  return code;
}

// ExecuteMacroForTest has no parameter for the application, so the fixture leaves it here between
// SetUp and TearDown.
sheet::Application* macroApp = nullptr;

double ExecuteMacroForTest(const wchar_t* text) {
  if (macroApp == nullptr) return -1;
  const sheet::Value v = sheet::ExecuteExcel4Macro(*macroApp, text);
  return v.IsNumber() ? v.number() : -1;
}

const WIN32_EXPORT kProgramExports[] = {{0, "ExecuteMacroForTest", WIN32_PROC(ExecuteMacroForTest)}};

}  // namespace

// The source becomes a nil record without payload, so only the new owner releases the result.
Answer::Answer(Answer&& other) noexcept : code(other.code), record(other.record) { other.record.xltype = xltypeNil; }

Answer::~Answer() {
  if (code == xlretSuccess && sheet::capi::HasPayload(record)) {
    std::vector<XLOPER12*> one{&record};
    Call12(xlFree, nullptr, one);
  }
}

Args& Args::num(double n) { return record(sheet::capi::MakeNum(n)); }
Args& Args::str(std::wstring_view s) { return record(sheet::capi::MakeStr(s)); }
Args& Args::boolean(bool b) { return record(sheet::capi::MakeBool(b)); }
Args& Args::missing() { return record(sheet::capi::MakeMissing()); }
Args& Args::ref(IDSHEET sheet, int row1, int col1, int row2, int col2) {
  // XLREF12 takes both rows first and then both columns, unlike the parameters.
  const XLREF12 area{row1, row2, col1, col2};
  return record(sheet::capi::MakeRef(sheet, {&area, 1}));
}
Args& Args::sref(int row1, int col1, int row2, int col2) {
  return record(sheet::capi::MakeSRef(XLREF12{row1, row2, col1, col2}));
}
Args& Args::record(XLOPER12 hostBuilt) {
  records_.emplace_back(hostBuilt);
  return *this;
}
std::vector<XLOPER12*> Args::pointers() {
  std::vector<XLOPER12*> out;
  // The pointers are taken once all records are in, since a growing vector may move its elements.
  for (auto& r : records_) out.push_back(r.ptr());
  return out;
}

Answer Excel(int xlfn, Args& args) {
  Answer a;
  a.record.xltype = xltypeNil;
  std::vector<XLOPER12*> pointers = args.pointers();
  a.code = Call12(xlfn, &a.record, pointers);
  return a;
}
Answer Excel(int xlfn) {
  Args none;
  return Excel(xlfn, none);
}

std::wstring ProgramPath() {
  return std::filesystem::read_symlink("/proc/self/exe").wstring();
}

void HostTest::SetUp() {
  book = &app.AddWorkbook(L"Book1", 2);
  sheet1 = &book->sheet(0);
  sheet2 = &book->sheet(1);
  book->Activate(*sheet1);
  macroApp = &app;
  Offer(sheet::capi::EntryRoad::host);
}

void HostTest::Offer(sheet::capi::EntryRoad road) {
  sheet::capi::OfferCApi(app, road, ProgramPath(), kProgramExports);
}

void HostTest::TearDown() {
  sheet::capi::WithdrawCApi(app);
  macroApp = nullptr;
  // The test body's Answers are gone by now, so a remaining count is a real leak.
  EXPECT_EQ(sheet::capi::Tracker().Outstanding(), 0u) << "a result was never released with xlFree";
}

}  // namespace xlmtest
