// The macro interface's test fixture (see macroapi_fixture.h).
#include "macroapi_fixture.h"

#include <sstream>
#include <utility>

namespace macrotest {
namespace {

// The index is ignored: expanding this over a pack of three indices yields VARIANT, VARIANT,
// VARIANT, which is how a parameter list of a chosen length is spelled.
template <size_t>
using VariantArg = VARIANT;

// The cast is unchecked, so the pack length must equal the export's real parameter count, and args
// must hold at least that many elements.
template <class R, size_t... I>
R CallWith(void* proc, VARIANT* args, std::index_sequence<I...>) {
  using Function = R (*)(VariantArg<I>...);
  return reinterpret_cast<Function>(proc)(args[I]...);
}

// Turns a run-time count into a compile-time one. The fold tries N = 0, 1, 2 and so on; for count
// 6 the first six tests are false, the seventh makes the call and yields true, and || stops there,
// so the export runs once.
template <class R, size_t... N>
R CallWithCount(size_t count, void* proc, VARIANT* args, std::index_sequence<N...>) {
  // Stays zero when no N matches, in which case nothing was called.
  R result{};
  ((count == N ? (result = CallWith<R>(proc, args, std::make_index_sequence<N>{}), true) : false) || ...);
  return result;
}

}  // namespace

std::wstring Result::Describe() const {
  std::wostringstream s;
  // Written before std::hex, which sticks to the stream, so the type stays decimal: an omitted
  // argument reads "vt 10 scode 0x80020004".
  s << L"vt " << v_.vt;
  if (v_.vt == VT_ERROR) s << L" scode 0x" << std::hex << static_cast<uint32_t>(v_.scode);
  if (v_.vt == VT_INT) s << L" " << v_.intVal;
  if (v_.vt == VT_R8) s << L" " << v_.dblVal;
  if (v_.vt == VT_BSTR) s << L" " << (v_.bstrVal ? v_.bstrVal : L"");
  return s.str();
}

void MacroApiTest::SetUp() {
  // Installed before the add-in loads, so boxes raised during start-up are also recorded and
  // answered. The lambda captures this, so TearDown must take it out.
  previousHook = win32::SetMessageBoxHook([this](const win32::MessageBoxRequest& request) {
    boxes.push_back(request.text);
    return IDOK;
  });
  excel.Activate(L"Sheet1");
  std::wstring error;
  ASSERT_TRUE(sheet::LoadXll(excel.App(), AMBREL32_XLL_PATH, &error)) << Narrow(error);
  // Takes no reference of its own; the handle is good only until UnloadXll.
  addin = GetModuleHandleW(AMBREL32_XLL_PATH);
  ASSERT_NE(addin, nullptr);
  auto reg = reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void (*)()>(GetProcAddress(addin, "DllRegisterServer")));
  ASSERT_EQ(reg(), S_OK);
  ASSERT_EQ(excel.Model().ConnectComAddIn(L"Ambrelite.Addin"), S_OK);
  // The companion workbook opened in front; the user's workbook comes back.
  excel.App().Activate(excel.Book());
  excel.Activate(L"Sheet1");
}

// Undoes SetUp in reverse: the spreadsheet shuts down while the add-in's code is still loaded, and
// the hook goes last to catch any closing boxes.
void MacroApiTest::TearDown() {
  excel.Model().ShutDown();
  sheet::UnloadXll(excel.App(), AMBREL32_XLL_PATH);
  CoFreeUnusedLibraries();
  win32::SetMessageBoxHook(previousHook);
}

void* MacroApiTest::Export(const char* name) {
  void* proc = reinterpret_cast<void*>(GetProcAddress(addin, name));
  EXPECT_NE(proc, nullptr) << name;
  return proc;
}

// Values are copied shallowly, so the caller's Text and Array objects must outlive the call. The
// count must be 0 to 39, the range of the index sequence below.
int32_t MacroApiTest::Set(const char* name, int count, std::vector<VARIANT> given) {
  std::vector<VARIANT> args(static_cast<size_t>(count), V());
  for (size_t i = 0; i < given.size() && i < args.size(); ++i) args[i] = given[i];
  void* proc = Export(name);
  // Nonzero, so a missing export cannot pass for success.
  if (!proc) return -12345;
  return CallWithCount<int32_t>(args.size(), proc, args.data(), std::make_index_sequence<40>{});
}

int32_t MacroApiTest::SetAt(const char* name, int count, std::map<int, VARIANT> given) {
  std::vector<VARIANT> args(static_cast<size_t>(count), V());
  // Positions must lie in 1 to count; {2, V(1)} fills args[1].
  for (const auto& [position, value] : given) args[static_cast<size_t>(position - 1)] = value;
  return Set(name, count, args);
}

// The caller owns the returned VARIANT, usually by wrapping it in a Result.
VARIANT MacroApiTest::Get(const char* name, VARIANT item, VARIANT sheetName) {
  VARIANT args[2] = {item, sheetName};
  void* proc = Export(name);
  if (!proc) return V();
  return CallWith<VARIANT>(proc, args, std::make_index_sequence<2>{});
}

std::map<std::wstring, std::wstring> MacroApiTest::Names(const std::wstring& sheetName) {
  std::map<std::wstring, std::wstring> out;
  // Matching on scope leaves out workbook-level names and those of other sheets.
  sheet::Sheet* scope = &excel.CoreSheet(sheetName);
  for (sheet::DefinedName* n : excel.Book().Names())
    if (n->scope() == scope && (n->name().rfind(L"solver_", 0) == 0 || n->name().rfind(L"coin_", 0) == 0))
      out[n->name()] = n->RefersToLocal();
  return out;
}

void MacroApiTest::ClearNames(const std::wstring& sheetName) {
  // Names returns a separate map, so deleting does not disturb the iteration.
  for (const auto& [name, text] : Names(sheetName)) excel.Book().DeleteName(name, &excel.CoreSheet(sheetName));
}

std::wstring MacroApiTest::NameText(const std::wstring& name, const std::wstring& sheetName) {
  const auto names = Names(sheetName);
  const auto it = names.find(name);
  return it == names.end() ? L"(none)" : it->second;
}

void MacroApiTest::FillProductMix() {
  sheet::Sheet& s = excel.CoreSheet(L"Sheet1");
  const double profit[3] = {20, 25, 35};
  const double use[3][3] = {{4, 3, 5}, {2, 2, 3}, {1, 2, 1}};
  const double available[3] = {200, 120, 60};
  for (int j = 0; j < 3; ++j) {
    // Rows and columns count from 0 here, so (3, 1) is B4.
    s.SetValue(3, 1 + j, sheet::Value::Num(10));
    s.SetValue(4, 1 + j, sheet::Value::Num(profit[j]));
    for (int i = 0; i < 3; ++i) s.SetValue(7 + i, 1 + j, sheet::Value::Num(use[i][j]));
  }
  for (int i = 0; i < 3; ++i) {
    // Formula text counts rows from 1, hence 8 + i: E8 sums over B8:D8 and starts at 40 + 30 + 50
    // = 120.
    s.SetFormula(7 + i, 4, L"=SUMPRODUCT($B$4:$D$4,B" + std::to_wstring(8 + i) + L":D" + std::to_wstring(8 + i) + L")");
    s.SetValue(7 + i, 5, sheet::Value::Num(available[i]));
  }
  s.SetFormula(11, 5, L"=SUMPRODUCT($B$4:$D$4,B5:D5)");
}

void MacroApiTest::DefineProductMix() {
  Text objective(L"$F$12"), variables(L"$B$4:$D$4"), rows(L"$E$8:$E$10"), limits(L"$F$8:$F$10");
  // Resetting first lets a test call this repeatedly without piling up constraints.
  ASSERT_EQ(Set("SolvReset", 0, {}), 0);
  ASSERT_EQ(SetAt("SolvOK", 6, {{1, objective}, {2, V(1)}, {4, variables}, {5, V(2)}}), 0);
  ASSERT_EQ(Set("SolvAdd", 5, {rows, V(1), limits}), 0);
  ASSERT_EQ(SetAt("SolvOptions", 19, {{12, VBool(true)}}), 0);  // AssumeNonNeg
}

}  // namespace macrotest
