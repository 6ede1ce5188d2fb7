// The engine list (see engine_list.h).
#include "solve/engine_list.h"

#include <cwctype>
#include <set>
#include <string>

#include "hostbridge/excel_application.h"
#include "modelformat/run_in_excel.h"
#include "solve/engine_table.h"

namespace {

// Narrows the view from both ends and copies once at the end. Testing for empty first keeps
// front() and back() valid, and a text of blanks alone gives an empty string.
std::wstring Trimmed(std::wstring_view s) {
  while (!s.empty() && std::iswspace(s.front())) s.remove_prefix(1);
  while (!s.empty() && std::iswspace(s.back())) s.remove_suffix(1);
  return std::wstring(s);
}

bool SameIgnoringCase(const std::wstring& a, const std::wstring& b) {
  // Equal lengths are settled first, so the loop can index both strings by the same i.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

// A counted name of the engine table (length in its first character), bounded by the entry.
std::wstring Counted(const wchar_t* entry) {
  // The stored length is capped at kEngineNameChars - 1 because the count itself takes one
  // character; the last one read is then still inside the entry. A zero character ends the name
  // sooner.
  const size_t length = std::min<size_t>(static_cast<size_t>(entry[0]), kEngineNameChars - 1);
  size_t n = 0;
  while (n < length && entry[1 + n] != 0) ++n;
  return std::wstring(entry + 1, n);
}

std::wstring Terminated(const wchar_t* entry) {
  // An entry without a terminator gives all its kEngineNameChars characters instead of running
  // into the next one.
  size_t n = 0;
  while (n < kEngineNameChars && entry[n] != 0) ++n;
  return std::wstring(entry, n);
}

}  // namespace

EngineDialogKind DialogKindOfFile(const std::wstring& fileName) {
  static const std::pair<const wchar_t*, EngineDialogKind> kDialogs[] = {{L"Norquil.DLL", EngineDialogKind::Grg},
                                                                         {L"Halvet.DLL", EngineDialogKind::Lpqp},
                                                                         {L"Tembrow.DLL", EngineDialogKind::Evol},
                                                                         {L"Ospreel.DLL", EngineDialogKind::Int},
                                                                         {L"Culvane.DLL", EngineDialogKind::Socp}};
  // Case matters here, unlike in the engine name search: "norquil.dll" gives None.
  for (const auto& [file, kind] : kDialogs)
    if (fileName == file) return kind;
  return EngineDialogKind::None;
}

CEngineInfo::~CEngineInfo() = default;

void CEngineInfo::ReloadDialogOptions() {
  if (m_dialog) m_dialog->ReloadOptions();
}

void CEngineInfo::ApplyDialogOptions() {
  if (m_dialog) m_dialog->ApplyOptions();
}

void CEngineInfo::SetDialogDefaults() {
  if (m_dialog) m_dialog->SetDefaultOptions();
}

bool CEngineInfo::GetParamValue(const std::wstring& publicName, double& value,
                                const Excel::CDispatchDriver& names) const {
  // The :: picks the free function; without it the lookup would stop at this member, which takes
  // other arguments.
  return ::GetParamValue(m_params, m_engineName, publicName, names, value);
}

void CEngineInfo::GetChangedParams(std::vector<CEngineParam>& out) const {
  out.clear();
  std::unique_ptr<Excel::CExcelWorksheet> sheet;
  // A name the common table and the engine's own both list is one option, listed once.
  std::set<std::wstring> listed;
  for (const CEngineParam* p : m_params.Params()) {
    std::wstring upper = p->m_name;
    for (wchar_t& c : upper) c = static_cast<wchar_t>(std::towupper(c));
    // The key is upper case, so names that differ only in case count as one. The first in index
    // order stays, and its default is the one compared below.
    if (!listed.insert(upper).second) continue;
    double value = 0;
    bool known = false;
    if (m_dialog) {
      known = m_dialog->GetParamValue(p->m_name, value);
    } else {
      try {
        // The sheet is fetched on first need and then reused. If the fetch throws, `sheet` stays
        // null and the next parameter tries again.
        if (!sheet) sheet = std::make_unique<Excel::CExcelWorksheet>(Excel::g_excelApp.GetActiveSheet());
        known = GetParamValue(p->m_name, value, *sheet);
      } catch (...) {
        known = false;  // no active sheet: nothing can be told changed
      }
    }
    // The comparison is exact: with a default of 100, a value of 100 is left out and 200 is
    // listed. A parameter whose value is not known is left out too.
    if (known && value != p->m_default) {
      // The current value goes into a copy, so the entry's own parameter keeps its m_value.
      CEngineParam copy = *p;
      copy.m_value = value;
      out.push_back(std::move(copy));
    }
  }
}

bool CEngineInfo::SetParamValue(const std::wstring& publicName, double value) {
  // The dialog's answer is final: when it refuses, the sheet is not tried.
  if (m_dialog) return m_dialog->SetParamValue(publicName, value);
  try {
    return WriteParamName(m_engineName, publicName, value, Excel::g_excelApp.GetActiveSheet());
  } catch (...) {
    return false;
  }
}

EngineTableAccess DefaultEngineTableAccess() {
  EngineTableAccess a;
  a.runSolve = [](int32_t action) { return Ambrel::RunInExcel(action); };
  a.enumerate = [](wchar_t(*files)[32], wchar_t(*workbooks)[32], wchar_t(*engines)[32]) {
    // The casts rely on EngineNameTable having the same layout as rows of 32 characters.
    return EnumerateEngines(reinterpret_cast<EngineNameTable*>(files), reinterpret_cast<EngineNameTable*>(workbooks),
                            reinterpret_cast<EngineNameTable*>(engines));
  };
  a.limits = [](int32_t index, int32_t l[8]) {
    // Build reads these eight words by position, so their order must match its l[0] to l[7].
    return GetEngineLimits(index, &l[0], &l[1], &l[2], &l[3], &l[4], &l[5], &l[6], &l[7]);
  };
  a.openParams = [](int32_t index) { return OpenEngineParams(index); };
  a.closeParams = [] { CloseEngineParams(); };
  return a;
}

const std::vector<std::unique_ptr<CEngineInfo>>& CEngineList::Get(bool rebuild) {
  // A rebuild destroys the old entries, so pointers to a CEngineInfo from an earlier call must not
  // be kept across it.
  if (!m_built || rebuild) Build();
  return m_entries;
}

int CEngineList::Find(const std::wstring& name) {
  Get(false);
  return FindEngineIndex(m_entries, name);
}

void CEngineList::Build() {
  m_entries.clear();
  // Stays false until the end, so if an exception leaves Build half done, the next Get starts
  // again.
  m_built = false;
  // Action 8 writes the engine table for the macro workbooks; its count is kept. The list itself
  // comes from the engine table, so a spreadsheet that cannot run the macro still gets it.
  m_engineCount = 0;
  try {
    // The remainder keeps the last decimal digit: an answer of 23 counts as 3. The loop below does
    // not depend on it.
    if (m_access.runSolve) m_engineCount = m_access.runSolve(8) % 10;
  } catch (...) {
    m_engineCount = 0;
  }
  EngineNameTable files{}, workbooks{}, engines{};
  // This must come before the limits and parameters: EnumerateEngines records the library files in
  // the context and loads each engine once, which fills the slots they read. It answers 0 when an
  // engine that has a load entry fails, and the list is then empty but still counts as built.
  const int32_t count = m_access.enumerate ? m_access.enumerate(files, workbooks, engines) : 0;
  for (int32_t i = 0; i < count && i < static_cast<int32_t>(std::size(files)); ++i) {
    auto info = std::make_unique<CEngineInfo>();
    info->m_fileName = Terminated(files[i]);
    info->m_workbookName = Counted(workbooks[i]);
    info->m_engineName = Trimmed(Counted(engines[i]));
    info->m_index = i + 1;
    // GetEngineLimits writes nothing when it fails, and its result is not looked at here, so the
    // zeros stand for an engine without limits.
    int32_t l[8] = {};
    if (m_access.limits) m_access.limits(i, l);
    info->m_maxVariables = l[0];
    info->m_maxConstraints = l[1];
    info->m_thirdLimit = l[2];
    info->m_maxIntegers = l[3];
    info->m_word6 = l[4];
    info->m_word7 = l[5];
    info->m_capabilities = l[6];
    info->m_features = l[7];
    // The factory is called for kind None as well. At this point the entry has its names, limits
    // and features, but its parameters are not loaded yet.
    if (m_dialogs) info->m_dialog = m_dialogs(DialogKindOfFile(info->m_fileName), *info);
    // The common parameters, then the engine's own (none when it cannot be opened).
    const EngineParamEntry* own = m_access.openParams ? m_access.openParams(i) : nullptr;
    // Load has to run before closeParams, which frees the engine that `own` belongs to.
    info->m_params.Load(own, true);
    if (m_access.closeParams) m_access.closeParams();
    m_entries.push_back(std::move(info));
  }
  m_built = true;
}

int FindEngineIndex(const std::vector<std::unique_ptr<CEngineInfo>>& entries, const std::wstring& name) {
  const std::wstring wanted = Trimmed(name);
  // Testing i before lowering it visits 2, 1, 0 for three entries and does not wrap round on an
  // empty list. Going backwards, the later of two equal names wins.
  for (size_t i = entries.size(); i-- > 0;)
    if (entries[i] && SameIgnoringCase(entries[i]->m_engineName, wanted)) return static_cast<int>(i);
  return -1;
}
