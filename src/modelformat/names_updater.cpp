// CExcelNamesUpdater: queueing, the flush through CALL, the handle table of running flushes, and the
// apply routine that runs inside the spreadsheet.
#include "modelformat/names_updater.h"

#include <map>

#include "hostbridge/addin_module.h"
#include "hostbridge/excel_application.h"
#include "hostbridge/excel_dict.h"
#include "hostbridge/excel_invoke.h"
#include "hostbridge/reference_text.h"
#include "hostbridge/scope_guards.h"

namespace {

// Flushes in progress by handle: the number that travels through CALL is checked against this
// table, never taken as an address.
struct FlushTable {
  // The pointers are borrowed: an entry stays here only while the FlushRegistration on the stack
  // of its FlushNames lives, so a pointer found here belongs to an updater that is still flushing.
  std::map<int32_t, CExcelNamesUpdater*> live;
  // Handles run from 1 to 0x7FFFFFFF, so zero and negative numbers never match an entry.
  int32_t next = 1;
};

// One table serves both FlushNames, which registers, and the export Internal_UpdateNames, which
// looks up. It is built on first use.
FlushTable& Flushes() {
  static FlushTable table;
  return table;
}

// Ties a handle to a scope. The destructor takes the entry out also when the macro call throws, so
// a handle that arrives after its flush has ended finds nothing.
class FlushRegistration {
 public:
  explicit FlushRegistration(CExcelNamesUpdater* updater) {
    FlushTable& t = Flushes();
    // Numbers still in use are skipped, which matters once the counter has wrapped: after
    // 0x7FFFFFFF comes 1 again, and a flush that still holds 1 pushes the new one on to 2.
    do {
      handle_ = t.next;
      t.next = t.next == 0x7FFFFFFF ? 1 : t.next + 1;
    } while (t.live.count(handle_));
    t.live[handle_] = updater;
  }
  ~FlushRegistration() { Flushes().live.erase(handle_); }
  // A copy would erase the entry in its destructor while the original flush is still running.
  FlushRegistration(const FlushRegistration&) = delete;
  FlushRegistration& operator=(const FlushRegistration&) = delete;
  int32_t Handle() const { return handle_; }

 private:
  int32_t handle_ = 0;
};

// The caller owns the returned BSTR and must clear it. The text must not be null: SysAllocString
// answers null for it, which would be reported here as lack of memory, so the callers substitute a
// text first.
VARIANT MakeText(const wchar_t* text) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(text);
  if (!v.bstrVal) throw Excel::CComException(E_OUTOFMEMORY);
  return v;
}

// The entry's value as text, converted in place.
const wchar_t* AsText(VARIANT& value) {
  // The returned pointer belongs to the VARIANT and is good only until that is changed or cleared.
  // A null BSTR counts as an empty text.
  if (value.vt != VT_BSTR) {
    const HRESULT hr = VariantChangeType(&value, &value, 0, VT_BSTR);
    if (FAILED(hr)) throw Excel::CComException(hr);
  }
  return value.bstrVal ? value.bstrVal : L"";
}

}  // namespace

// Without a value the entry keeps VT_EMPTY, as deletions and comment clearing do.
CUpdateEntry::CUpdateEntry(const wchar_t* name_, const VARIANT* value_, int32_t kind_)
    : name(name_ ? name_ : L""), kind(kind_) {
  // VariantCopy frees its destination first, so the destination has to be initialised before it.
  VariantInit(&value);
  if (value_) {
    const HRESULT hr = VariantCopy(&value, value_);
    if (FAILED(hr)) throw Excel::CComException(hr);
  }
}

// VariantCopy duplicates a string and adds a reference to an object, so each entry can clear its
// own value in its destructor.
CUpdateEntry::CUpdateEntry(const CUpdateEntry& other) : name(other.name), kind(other.kind) {
  VariantInit(&value);
  const HRESULT hr = VariantCopy(&value, &other.value);
  if (FAILED(hr)) throw Excel::CComException(hr);
}

CUpdateEntry::~CUpdateEntry() { VariantClear(&value); }

CExcelNamesUpdater::CExcelNamesUpdater(const Excel::CExcelWorksheet& worksheet, int autoFlush)
    : m_autoFlush(autoFlush), m_worksheet(worksheet) {}

CExcelNamesUpdater::~CExcelNamesUpdater() {
  // Without autoFlush, entries still queued are dropped here unapplied.
  if (!m_autoFlush) return;
  try {
    FlushNames();
  } catch (...) {
    // A destructor must not throw; callers that need the outcome flush explicitly first.
  }
}

void CExcelNamesUpdater::Queue(const wchar_t* name, const VARIANT* value, int32_t kind) {
  m_queue.emplace_back(name, value, kind);
}

void CExcelNamesUpdater::AddText(const wchar_t* name, const wchar_t* text) {
  VARIANT v = MakeText((text && *text) ? text : L" ");
  // Queue copies the value and can throw, so the BSTR is freed on both ways out.
  try {
    Queue(name, &v, CUpdateEntry::kAdd);
  } catch (...) {
    VariantClear(&v);
    throw;
  }
  VariantClear(&v);
}

void CExcelNamesUpdater::AddText(const wchar_t* name, UINT stringId) {
  const CString text = LoadAddinString(stringId);
  AddText(name, text.GetString());
}

void CExcelNamesUpdater::AddInt(const wchar_t* name, int32_t value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_INT;
  v.intVal = value;
  Queue(name, &v, CUpdateEntry::kAdd);
}

void CExcelNamesUpdater::AddDouble(const wchar_t* name, double value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_R8;
  v.dblVal = value;
  Queue(name, &v, CUpdateEntry::kAdd);
}

// The local VARIANT only borrows the range's pointer and is therefore not cleared; clearing it
// would release a reference that this method never took.
void CExcelNamesUpdater::AddRange(const wchar_t* name, const Excel::CExcelRange& range) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_DISPATCH;
  v.pdispVal = range.GetIDispatch();  // VariantCopy adds the entry's own reference
  Queue(name, &v, CUpdateEntry::kAdd);
}

void CExcelNamesUpdater::LookUpForChange(const wchar_t* name) {
  // A missing name throws here, before the caller queues anything, and the last reference keeps
  // its former text.
  m_lastReference = m_worksheet.GetNames().GetItem(name).GetRefersTo();
}

void CExcelNamesUpdater::QueueDeleteName(const wchar_t* name) {
  LookUpForChange(name);
  Queue(name, nullptr, CUpdateEntry::kDelete);
}

// Unlike AddText, an empty text stays empty here and is not replaced by a blank.
void CExcelNamesUpdater::QueueSetText(const wchar_t* name, const wchar_t* text) {
  LookUpForChange(name);
  VARIANT v = MakeText(text ? text : L"");
  try {
    Queue(name, &v, CUpdateEntry::kSetText);
  } catch (...) {
    VariantClear(&v);
    throw;
  }
  VariantClear(&v);
}

// The new name travels as the entry's value, where GetQueuedNames and ApplyEntry pick it up.
void CExcelNamesUpdater::QueueRename(const wchar_t* name, const wchar_t* newName) {
  LookUpForChange(name);
  VARIANT v = MakeText(newName ? newName : L"");
  try {
    Queue(name, &v, CUpdateEntry::kRename);
  } catch (...) {
    VariantClear(&v);
    throw;
  }
  VariantClear(&v);
}

void CExcelNamesUpdater::QueueClearComments(const Excel::CExcelRange& range) {
  Excel::CExcelRange copy(range);
  const CString address = copy.GetExternalAddress();
  // The entry's name field holds the address here, which ApplyEntry hands to GetRange.
  Queue(address.GetString(), nullptr, CUpdateEntry::kClearComments);
}

void CExcelNamesUpdater::DiscardQueue() { m_queue.clear(); }

std::vector<CString> CExcelNamesUpdater::GetQueuedNames() const {
  std::vector<CString> names;
  for (const CUpdateEntry& entry : m_queue) {
    // The name of such an entry is a range address, not a defined name. A queued rename of A to B,
    // by contrast, yields both A and B.
    if (entry.kind == CUpdateEntry::kClearComments) continue;
    names.push_back(entry.name);
    if (entry.kind == CUpdateEntry::kRename && entry.value.vt == VT_BSTR && entry.value.bstrVal)
      names.push_back(CString(entry.value.bstrVal));
  }
  return names;
}

bool CExcelNamesUpdater::FlushNames() {
  if (m_queue.empty()) {
    // Failures of an earlier flush would otherwise still be reported after this successful one.
    m_failures.clear();
    return true;
  }
  Excel::CExcelDisableScreenUpdating screen(&Excel::g_excelApp);
  const CString path = Ambrel::GetAddinModulePath();
  const CString separator = Excel::g_excelApp.GetListSeparator();
  const CString call = Excel::CExcelDict(Excel::g_excelApp).TranslateName(L"CALL");
  // Must be registered before the macro runs and stay alive until it returns, because the macro
  // comes back into Internal_UpdateNames with this handle.
  FlushRegistration record(this);
  CString macro;
  // With a comma as separator and handle 5 this gives CALL("path","Internal_UpdateNames", "JJ",
  // 5). CALL and the separator are taken from the running spreadsheet, as both depend on its
  // language and settings. "JJ" declares a 32-bit integer result and argument, matching the
  // export's signature.
  macro.Format(L"%s(\"%s\"%s\"Internal_UpdateNames\"%s \"JJ\"%s %d)", call.GetString(),
               DoubleQuotes(path).GetString(), separator.GetString(), separator.GetString(), separator.GetString(),
               static_cast<int>(record.Handle()));
  const LONG result = Excel::detail::TakeLong(Excel::g_excelApp.ExecuteExcel4Macro(macro));
  return result != 0 && m_failures.empty();
}

void CExcelNamesUpdater::ApplyEntry(Excel::CExcelNameCollection& names, CUpdateEntry& entry) {
  constexpr BOOL kHidden = FALSE;
  const wchar_t* name = entry.name.GetString();
  switch (entry.kind) {
    case CUpdateEntry::kAdd:
      switch (entry.value.vt & VT_TYPEMASK) {
        case VT_I4:
        // lVal and intVal share the same storage in the VARIANT, so a value queued by AddInt as
        // VT_INT is read correctly.
        case VT_INT: names.AddLong(name, entry.value.lVal, kHidden); break;
        case VT_R8: names.AddDouble(name, entry.value.dblVal, kHidden); break;
        case VT_BSTR: names.AddText(name, entry.value.bstrVal, kHidden); break;
        case VT_DISPATCH: {
          Excel::CExcelRange range(entry.value.pdispVal, FALSE);
          names.AddRange(name, range, kHidden);
          break;
        }
        default: names.AddVariant(name, entry.value, kHidden); break;
      }
      break;
    case CUpdateEntry::kDelete: {
      Excel::CExcelName existing;
      // Only the lookup is covered; an error from Delete itself goes on to ApplyQueue and is
      // recorded.
      try {
        existing = names.GetItem(name);
      } catch (const Excel::CComException&) {
        return;  // already gone: what was asked for holds
      }
      existing.Delete();
      break;
    }
    case CUpdateEntry::kAddText: names.AddText(name, AsText(entry.value), kHidden); break;
    // A name that has vanished since it was queued throws here and in the rename, and so becomes a
    // failure, unlike a deletion.
    case CUpdateEntry::kSetText: names.GetItem(name).PutRefersToLocal(AsText(entry.value)); break;
    case CUpdateEntry::kRename: names.GetItem(name).PutName(AsText(entry.value)); break;
    case CUpdateEntry::kClearComments: Excel::g_excelApp.GetRange(name).ClearComments(); break;
    default: break;
  }
}

// Works through the queue in order and goes on after a failing entry. Both returns leave the queue
// empty, so failed entries are not retried by the next flush; they remain only in m_failures.
bool CExcelNamesUpdater::ApplyQueue() {
  m_failures.clear();
  Excel::CExcelNameCollection names;
  try {
    names = m_worksheet.GetNames();
  } catch (const Excel::CComException& e) {
    // Without the Names collection nothing can be applied, so each queued entry is recorded with
    // the same error.
    for (const CUpdateEntry& entry : m_queue) m_failures.push_back({entry.name, entry.kind, e.code, e.description});
    m_queue.clear();
    return false;
  }
  for (const CUpdateEntry& queued : m_queue) {
    try {
      // AsText converts in place, so the work is done on a copy. Copying inside the try makes a
      // failed copy a failure of this entry alone.
      CUpdateEntry entry(queued);
      ApplyEntry(names, entry);
    } catch (const Excel::CComException& e) {
      m_failures.push_back({queued.name, queued.kind, e.code, e.description});
    } catch (...) {
      m_failures.push_back({queued.name, queued.kind, E_FAIL, CString()});
    }
  }
  m_queue.clear();
  return m_failures.empty();
}

// Entered from the spreadsheet during FlushNames. Exceptions are turned into 0, since none may
// cross the C boundary into the caller.
extern "C" int32_t Internal_UpdateNames(int32_t handle) {
  try {
    const auto& live = Flushes().live;
    const auto it = live.find(handle);
    if (it == live.end()) return 0;
    return it->second->ApplyQueue() ? 1 : 0;
  } catch (...) {
    return 0;
  }
}
