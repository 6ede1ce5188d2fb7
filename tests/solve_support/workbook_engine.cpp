// EngineTest.DLL: an engine library for tests, with the macros of its workbook EngineTest.xla.
//
// As an engine (ordinals 2 to 6) it binds the callbacks of the add-in module Ambrel32.xll, leaves
// 1 in every variable cell, stores as many solutions as the sheet's hidden name
// enginetest_solutions asks for (and hands over a table of texts when enginetest_table asks for
// one), stores an end-of-run report record of class 1 and qualifier 0 and ends with result 0. Limits 50, 60, 70, 80; slot words 6 and 7.
//
// Its named exports are the workbook's macros, which EngineTest.xla.macros declares: each prints
// one line on stderr, "EngineTest <macro>(<arguments>)", so that a test of the whole road sees what
// the add-in passed, and answers as a simple engine workbook would.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engineapi/callback_module.h"
#include "engineapi/records.h"
#include "ole2.h"
#include "solve_support/variant_text.h"
#include "windows.h"

namespace {

EngineCallbacks g_host;
std::vector<double> g_lower, g_upper, g_point;

int EngineLoad(void* record) {
  auto* slot = static_cast<EngineSlot*>(record);
  SetEngineCallbackModule(GetModuleHandleW(L"Ambrel32.xll"));
  if (!BindEngineCallbacks(g_host) || !g_host.reserved25 || g_host.reserved25(slot->context, slot->handle) == 0)
    return 0;
  auto* info = new EngineInfoRecord{};
  info->name = "Test Engine";
  info->version = "70";
  info->slotWord = 6;
  info->maxVariables = 50;
  info->maxConstraints = 60;
  info->thirdLimit = 70;
  info->maxIntegers = 80;
  slot->info = info;
  slot->word7 = 7;
  slot->features = kEngineFeatureCellValuesOnly;  // evaluates through the cells on every road
  slot->capabilities = 0x11;
  return 1;
}

int EngineFree(void* record) {
  auto* slot = static_cast<EngineSlot*>(record);
  delete slot->info;
  slot->info = nullptr;
  return 1;
}

int EngineSetup(void* record) {
  auto* run = static_cast<EngineRunRecord*>(record);
  const size_t n = static_cast<size_t>(std::max(run->variables, 0));
  g_lower.assign(n, 0);
  g_upper.assign(n, 100);
  g_point.assign(n, 0);
  run->lower = g_lower.data();
  run->upper = g_upper.data();
  run->point = g_point.data();
  return 1;
}

int EngineSolve(void* record) {
  static_cast<EngineRunRecord*>(record)->status = 0;
  return 1;
}

int EngineFinish(void* record) {
  auto* run = static_cast<EngineRunRecord*>(record);
  // The final point, 1 in every variable, in the run record and evaluated (which leaves it in the
  // cells on the road through the spreadsheet).
  std::fill(g_point.begin(), g_point.end(), 1.0);
  std::vector<double> x(g_point);
  std::vector<double> f(static_cast<size_t>(std::max(g_host.getIntInfo(run->context, 1), 0)) + 1);
  g_host.evalFunctions(run->context, x.data(), f.data());
  // The hidden name enginetest_solutions asks for that many stored solutions (distinct points, the
  // first variable raised by k), each with its objective as the cells give it; the report record
  // then places the variables on the sheet. enginetest_table asks for a table of texts with as
  // many solutions (kind "3", statistics 11 to 15, the variables' names, the values).
  const int32_t solutions = g_host.getNamedInt ? g_host.getNamedInt(run->context, "enginetest_solutions", 0) : 0;
  const int32_t tabled = g_host.getNamedInt ? g_host.getNamedInt(run->context, "enginetest_table", 0) : 0;
  const size_t n = x.size();
  std::vector<double> objectives, points;
  for (int32_t k = 0; k < std::max(solutions, tabled); ++k) {
    std::vector<double> point(x);
    if (n > 0) point[0] += k;
    std::vector<double> values(f.size());
    g_host.evalFunctions(run->context, point.data(), values.data());
    objectives.push_back(values.size() >= 2 ? values[values.size() - 2] : 0);  // the objective row is the last
    points.insert(points.end(), point.begin(), point.end());
  }
  g_host.evalFunctions(run->context, x.data(), f.data());
  if (solutions > 0 && g_host.storeSolutions) {
    g_host.storeSolutions(run->context, 0, nullptr, nullptr);
    g_host.storeSolutions(run->context, solutions, objectives.data(), points.data());
  }
  if (tabled > 0 && g_host.putStringTable) {
    std::vector<std::string> texts{"3", "11", "12", "13", "14", "15", std::to_string(tabled)};
    for (size_t j = 0; j < n; ++j) texts.push_back("x" + std::to_string(j + 1));
    for (double v : std::vector<double>(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(tabled * n)))
      texts.push_back(std::to_string(static_cast<int>(v)));
    const int32_t columns = 7;
    while (texts.size() % columns != 0) texts.push_back("");
    std::vector<const char*> strings;
    for (const std::string& t : texts) strings.push_back(t.c_str());
    g_host.putStringTable(run->context, 0, 0, static_cast<intptr_t>(texts.size() / columns), columns, strings.data());
  }
  if (solutions > 0 || tabled > 0) {
    std::vector<double> zeros(n, 0.0);
    EngineReportRecord first{static_cast<int32_t>(n), zeros.data(), g_point.data(), g_upper.data(), zeros.data(),
                             0, nullptr, nullptr, nullptr, nullptr};
    g_host.storeReportData(run->context, 1, 0, &first, nullptr);
  } else {
    g_host.storeReportData(run->context, 1, 0, nullptr, nullptr);
  }
  run->status = 0;
  return 1;
}

void Log(const char* macro, std::initializer_list<VARIANT> arguments) {
  std::string line = std::string("EngineTest ") + macro + "(";
  bool first = true;
  for (const VARIANT& a : arguments) {
    line += (first ? "" : ", ") + VariantText(a);
    first = false;
  }
  std::fprintf(stderr, "%s)\n", line.c_str());
  std::fflush(stderr);
}

VARIANT Text(const wchar_t* text) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(text);
  return v;
}

VARIANT Number(double x) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_R8;
  v.dblVal = x;
  return v;
}

}  // namespace

extern "C" {

// The result message for a code: the engine's own words.
VARIANT GetResultMsg(VARIANT code) {
  Log("GetResultMsg", {code});
  VARIANT number;
  VariantInit(&number);
  std::wstring text = L"Test Engine finished";
  if (SUCCEEDED(VariantChangeType(&number, &code, 0, VT_I4))) text += L" with code " + std::to_wstring(number.lVal);
  return Text((text + L".").c_str());
}

// The workbook's sheet "Reports" holds the report titles; nothing to change for a result.
VARIANT GetReports(VARIANT result, VARIANT reportClass, VARIANT qualifier) {
  Log("GetReports", {result, reportClass, qualifier});
  return Number(0);
}

// Makes the selected report itself (answer 0).
VARIANT CreateReports(VARIANT result, VARIANT reportClass, VARIANT qualifier, VARIANT outline, VARIANT selected,
                      VARIANT corner) {
  Log("CreateReports", {result, reportClass, qualifier, outline, selected, corner});
  return Number(0);
}

VARIANT SetEngineDefaults() {
  Log("SetEngineDefaults", {});
  return Number(0);
}
VARIANT SaveEngineSettings() {
  Log("SaveEngineSettings", {});
  return Number(0);
}
VARIANT GetEngineSettings() {
  Log("GetEngineSettings", {});
  return Number(0);
}
VARIANT ShowOptions(VARIANT word6, VARIANT word7, VARIANT limits, VARIANT sizes) {
  Log("ShowOptions", {word6, word7, limits, sizes});
  return Text(L"OK");
}

}  // extern "C"

namespace {
const WIN32_EXPORT kExports[] = {
    {2, nullptr, WIN32_PROC(EngineLoad)},       {3, nullptr, WIN32_PROC(EngineSetup)},
    {4, nullptr, WIN32_PROC(EngineSolve)},      {5, nullptr, WIN32_PROC(EngineFinish)},
    {6, nullptr, WIN32_PROC(EngineFree)},       {0, "GetResultMsg", WIN32_PROC(GetResultMsg)},
    {0, "GetReports", WIN32_PROC(GetReports)},  {0, "CreateReports", WIN32_PROC(CreateReports)},
    {0, "SetEngineDefaults", WIN32_PROC(SetEngineDefaults)},
    {0, "SaveEngineSettings", WIN32_PROC(SaveEngineSettings)},
    {0, "GetEngineSettings", WIN32_PROC(GetEngineSettings)},
    {0, "ShowOptions", WIN32_PROC(ShowOptions)},
};
}  // namespace

WIN32_DECLARE_MODULE_NO_RESOURCES(nullptr, kExports)
