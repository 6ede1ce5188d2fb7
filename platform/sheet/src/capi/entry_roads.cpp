// The C API entries (MdCallBack12, Excel12v, Excel4v, XLCallVer), the common call they end in,
// and their registration as the program's module and as "XLCall32.dll".
//
// The entries are not exported symbols of this library: an add-in finds them only through the
// export tables registered here, so a road the host did not choose cannot be found by accident.
#include "sheet/capi/entry_roads.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "sheet/capi/convert.h"
#include "sheet/capi/diagnostics.h"
#include "sheet/capi/dispatcher.h"
#include "sheet/capi/ownership.h"
#include "sheet/capi/records.h"
#include "forced_answer.h"
#include "win32/api.h"

namespace sheet::capi {
namespace {

// Both the registration and the removal of the library go by this one name, so the two cannot
// drift apart.
constexpr wchar_t kLibraryName[] = L"XLCall32.dll";

std::atomic<EntryRoad> currentRoad{EntryRoad::host};

// Works for the old and the new record type alike. With a count of 0 the array itself may be null;
// otherwise one null entry refuses the whole call. The callers reject a negative count first,
// because the loop here would pass it as complete.
template <class Record>
bool ArgumentsPresent(int count, Record* const* args) {
  if (count == 0) return true;
  if (args == nullptr) return false;
  for (int i = 0; i < count; ++i)
    if (args[i] == nullptr) return false;
  return true;
}

// Freeing a record that owns nothing counts as success, so an add-in may pass xlFree a plain
// number; other outcomes mean the record cannot be released.
int ReleaseOutcomeCode(ReleaseOutcome outcome) {
  return outcome == ReleaseOutcome::released || outcome == ReleaseOutcome::nothingOwned ? xlretSuccess
                                                                                         : xlretInvXloper;
}

ForcedAnswerPlan<CallFault>& Faults() {
  static ForcedAnswerPlan<CallFault> plan;
  return plan;
}

// The dispatcher's part of a call, shared by every road; the result is left to the caller.
int Dispatch(int xlfn, int count, XLOPER12* const* args, XLOPER12* result) {
  Dispatcher* dispatcher = InstalledDispatcher();
  // Without an installed dispatcher an entry still answers, with a failure code, so an add-in that
  // kept the address gets a defined result.
  if (dispatcher == nullptr) return xlretFailed;
  if (IsCommand(xlfn) && !InMacroContext()) return xlretFailed;
  // A forced answer comes after the two refusals above, so a refused call does not use it up. It
  // returns before the dispatcher runs and leaves the result unwritten.
  if (const auto forced = Faults().Take([xlfn](const CallFault& f) { return f.xlfn == xlfn; })) return forced->code;
  // The result is not touched before the call: callers often pass an argument as the result.
  try {
    return dispatcher->Call12(xlfn, count, args, result);
  } catch (...) {
    return xlretFailed;
  }
}

// ---- the library's export tables, one per road ----
const WIN32_EXPORT kLibraryExports4[] = {
    {1, "Excel4v", WIN32_PROC(EntryExcel4v)},
    {3, "XLCallVer", WIN32_PROC(EntryXLCallVer)},
};
const WIN32_EXPORT kLibraryExports12[] = {
    {1, "Excel4v", WIN32_PROC(EntryExcel4v)},
    {2, "Excel12v", WIN32_PROC(EntryExcel12v)},
    {3, "XLCallVer", WIN32_PROC(EntryXLCallVer)},
};
const WIN32_MODULE_DESCRIPTOR kLibrary4{nullptr, kLibraryExports4, std::size(kLibraryExports4), nullptr, 0};
const WIN32_MODULE_DESCRIPTOR kLibrary12{nullptr, kLibraryExports12, std::size(kLibraryExports12), nullptr, 0};

// The program's module: its own exports, plus MdCallBack12 on the host road. Kept alive here
// because the stand-in reads the table whenever GetProcAddress asks.
struct ProgramModule {
  std::mutex mutex;
  std::vector<WIN32_EXPORT> exports;
  // Points into the storage of exports, so it has to be rebuilt after each change to that vector.
  WIN32_MODULE_DESCRIPTOR descriptor{};
  bool libraryRegistered = false;
};

ProgramModule& Program() {
  static ProgramModule program;
  return program;
}

}  // namespace

int CApiVersion(EntryRoad road) { return road == EntryRoad::excel4v ? kCApiVersion4 : kCApiVersion12; }
EntryRoad CurrentEntryRoad() { return currentRoad.load(); }

// The order matters: count, then pointers, then xlFree, then the dispatcher. Each step relies on
// the one before it, and exceptions become xlretFailed because the callers are C code.
int CallEntry12(int xlfn, int count, XLOPER12* const* args, XLOPER12* result) {
  try {
    if (count < 0 || count > kMaxArguments) return xlretInvCount;
    if (!ArgumentsPresent(count, args)) return xlretInvXloper;
    // Release is answered here and not by the dispatcher, so it works even when none is installed.
    if (xlfn == xlFree) {
      int code = xlretSuccess;
      for (int i = 0; i < count; ++i) {
        const int one = ReleaseOutcomeCode(Tracker().Release(*args[i]));
        // The loop goes on after a failure. With three records of which the second is refused, the
        // first and third are still released and the call returns xlretInvXloper.
        if (one != xlretSuccess) code = one;
      }
      return code;
    }
    const int code = Dispatch(xlfn, count, args, result);
    // Only a successful result that the caller asked for is put under the tracker, the same one
    // xlFree consults.
    if (code == xlretSuccess && result != nullptr) Tracker().Adopt(*result, xlfn);
    return code;
  } catch (...) {
    return xlretFailed;
  }
}

int EntryMdCallBack12(int xlfn, int count, LPXLOPER12* opers, LPXLOPER12 result) {
  return CallEntry12(xlfn, count, opers, result);
}

int EntryExcel12v(int xlfn, LPXLOPER12 result, int count, LPXLOPER12 opers[]) {
  return CallEntry12(xlfn, count, opers, result);
}

int EntryExcel4v(int xlfn, LPXLOPER result, int count, LPXLOPER opers[]) {
  try {
    if (count < 0 || count > kMaxArguments) return xlretInvCount;
    if (!ArgumentsPresent(count, opers)) return xlretInvXloper;
    // Handled before any conversion: the tracker must see the caller's own records, not converted
    // copies of them.
    if (xlfn == xlFree) {
      int code = xlretSuccess;
      for (int i = 0; i < count; ++i) {
        const int one = ReleaseOutcomeCode(Tracker().Release(*opers[i]));
        if (one != xlretSuccess) code = one;
      }
      return code;
    }
    // Owns the converted arguments until the call ends. Both vectors get their full size up front,
    // since growing this one would move the records that args points to.
    std::vector<Record12> converted(static_cast<std::size_t>(count));
    std::vector<XLOPER12*> args(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      XLOPER12 one{};
      const ConvertCode c = ConvertToXloper12(*opers[i], one);
      // Handed to its owner before the code is checked, so a failed conversion leaves through the
      // same cleanup as a good one.
      converted[static_cast<std::size_t>(i)].Reset(one);
      if (c != ConvertCode::ok) {
        AddReport(ReportKind::conversion, "Excel4v argument " + std::to_string(i + 1) + " of function " +
                                              std::to_string(xlfn) + ": " + std::string(Describe(c)));
        return xlretInvXloper;
      }
      args[static_cast<std::size_t>(i)] = converted[static_cast<std::size_t>(i)].ptr();
    }
    // The dispatcher writes into this record, and the caller's is filled only by the conversion
    // back. After a failed call the caller's result is therefore unchanged.
    Record12 result12;
    const int code = Dispatch(xlfn, count, args.data(), result != nullptr ? result12.ptr() : nullptr);
    if (result == nullptr || code != xlretSuccess) return code;
    const ConvertCode c = ConvertToXloper(result12.get(), *result);
    if (c != ConvertCode::ok) {
      AddReport(ReportKind::conversion,
                "Excel4v result of function " + std::to_string(xlfn) + ": " + std::string(Describe(c)));
      return xlretFailed;
    }
    // The caller holds the old-style record, so that is the one tracked, not result12, which ends
    // with this function.
    Tracker().Adopt(*result, xlfn);
    return code;
  } catch (...) {
    return xlretFailed;
  }
}

void ArmCallFault(const CallFault& fault) { Faults().Arm(fault); }
void DisarmCallFault() { Faults().Disarm(); }
bool CallFaultFired() { return Faults().Fired(); }

int EntryXLCallVer() { return CApiVersion(CurrentEntryRoad()); }

void InstallEntryRoad(EntryRoad road, std::wstring_view programPath, std::span<const WIN32_EXPORT> programExports) {
  ProgramModule& program = Program();
  std::lock_guard lock(program.mutex);
  currentRoad.store(road);
  // Replaces the earlier list, so installing again does not pile up a second MdCallBack12.
  program.exports.assign(programExports.begin(), programExports.end());
  if (road == EntryRoad::host) program.exports.push_back({0, "MdCallBack12", WIN32_PROC(EntryMdCallBack12)});
  // Built after the last push_back, which may have moved the vector's storage.
  program.descriptor = WIN32_MODULE_DESCRIPTOR{nullptr, program.exports.data(), program.exports.size(), nullptr, 0};
  // A string_view need not end in a null character, and the registration takes a C string.
  const std::wstring path(programPath);
  Win32RegisterHostModule(path.c_str(), &program.descriptor);
  if (program.libraryRegistered) Win32UnregisterNamedModule(kLibraryName);
  // The host road gets the table without Excel12v too, so there an add-in finds the newer
  // interface only through MdCallBack12 in the program's module.
  Win32RegisterNamedModule(kLibraryName, road == EntryRoad::excel12v ? &kLibrary12 : &kLibrary4);
  program.libraryRegistered = true;
}

void UninstallEntryRoad() {
  ProgramModule& program = Program();
  std::lock_guard lock(program.mutex);
  // The flag makes a second call harmless. Only the library name is withdrawn here; the program's
  // module stays registered, and its descriptor stays alive in Program().
  if (program.libraryRegistered) Win32UnregisterNamedModule(kLibraryName);
  program.libraryRegistered = false;
}

}  // namespace sheet::capi
