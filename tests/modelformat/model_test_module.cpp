// A module built like the add-in as far as the name services go: it links the name services, exports
// Internal_UpdateNames and carries the add-in's resources, so that a flush's CALL reaches this very
// module. ModelTest_Run plays one scenario with the module's own copy of the libraries.
#include <windows.h>

#include <cstdint>

#include "addin_resources.inc"
#include "hostbridge/excel_application.h"
#include "modelformat/interpreter_guard.h"
#include "modelformat/name_reads.h"
#include "modelformat/names_updater.h"

namespace {

// Numbers passed to ModelTest_Run and on to Play. The tests send them as plain integers, so a
// changed value here has to be changed there too.
enum Scenario : int32_t {
  kEmpty = 0,
  kFourKinds = 1,
  kDeleteTwice = 2,
  kDeleteMissing = 3,
  kNoAutoFlush = 4,
  kAutoFlush = 5,
  kOneEntryFails = 6,
  kInterpreterGuard = 7,
  kSetTextAndRename = 8,
  kStringTableText = 9,
  kClearComments = 10,
};

// Plays one scenario with an updater or guard local to its case. A return value is computed before
// those locals are destroyed, so whatever a destructor writes happens after the result is fixed
// and is visible only in the spreadsheet.
int32_t Play(const Excel::CExcelWorksheet& sheet, int32_t scenario, int32_t* detail) {
  switch (scenario) {
    case kEmpty: {
      CExcelNamesUpdater u(sheet, 1);
      return u.FlushNames() ? 1 : 0;
    }
    case kFourKinds: {
      CExcelNamesUpdater u(sheet, 0);
      u.AddInt(L"solver_num", 3);
      u.AddDouble(L"solver_tol", 0.05);
      u.AddText(L"solver_txt", L"hello");
      // GetRange is called on a copy because the sheet arrives as a const reference.
      Excel::CExcelWorksheet copy(sheet);
      u.AddRange(L"solver_adj", copy.GetRange(L"B2"));
      u.AddText(L"solver_blank", L"");
      *detail = static_cast<int32_t>(u.GetQueueLength());
      const bool ok = u.FlushNames();
      // Success needs both a true result and an emptied queue; a flush that left entries behind
      // would give 0.
      return ok && u.GetQueueLength() == 0 ? 1 : 0;
    }
    case kDeleteTwice: {
      CExcelNamesUpdater u(sheet, 0);
      u.QueueDeleteName(L"solver_a");
      u.QueueDeleteName(L"solver_a");
      const bool ok = u.FlushNames();
      *detail = static_cast<int32_t>(u.GetFailures().size());
      return ok ? 1 : 0;
    }
    case kDeleteMissing: {
      CExcelNamesUpdater u(sheet, 0);
      // Caught here so that the expected refusal gives -2. Left to ModelTest_Run, it would look
      // like any other escaped exception and give -1.
      try {
        u.QueueDeleteName(L"missing");
      } catch (const Excel::CComException&) {
        *detail = static_cast<int32_t>(u.GetQueueLength());
        return -2;
      }
      // Reached only when the missing name was accepted, which the test reports as a failure.
      return 0;
    }
    case kNoAutoFlush: {
      CExcelNamesUpdater u(sheet, 0);
      u.AddInt(L"solver_never", 1);
      return 1;
    }
    case kAutoFlush: {
      CExcelNamesUpdater u(sheet, 1);
      u.AddInt(L"solver_auto", 7);
      // The 1 says only that queueing worked. The write follows in the destructor, so the test
      // checks the name itself.
      return 1;
    }
    case kOneEntryFails: {
      CExcelNamesUpdater u(sheet, 0);
      // The failing entry goes first, so that solver_ok shows whether the flush continues past it.
      u.AddInt(L"bad name", 1);
      u.AddInt(L"solver_ok", 1);
      const bool ok = u.FlushNames();
      *detail = static_cast<int32_t>(u.GetFailures().size());
      return ok ? 1 : 0;
    }
    case kInterpreterGuard: {
      // The guard lives to the end of the case: the read below sees the value it set, and its
      // destructor restores the old one afterwards. A default of -1 would reveal a missing name.
      Excel::CDisableZYMInterpreter guard(sheet);
      guard.Disable();
      *detail = static_cast<int32_t>(GetNameNumber(L"solver_int", sheet, -1));
      return 1;
    }
    case kSetTextAndRename: {
      CExcelNamesUpdater u(sheet, 0);
      u.QueueSetText(L"solver_x", L"=5");
      u.QueueRename(L"solver_y", L"solver_z");
      return u.FlushNames() ? 1 : 0;
    }
    case kStringTableText: {
      CExcelNamesUpdater u(sheet, 0);
      // The unsigned argument selects the overload that takes a string-table id instead of text.
      u.AddText(L"solver_caption", 2001u);
      return u.FlushNames() ? 1 : 0;
    }
    case kClearComments: {
      CExcelNamesUpdater u(sheet, 0);
      Excel::CExcelWorksheet copy(sheet);
      Excel::CExcelRange range = copy.GetRange(L"C3");
      range.SetSingleArea(true);
      u.QueueClearComments(range);
      return u.FlushNames() ? 1 : 0;
    }
    default:
      return 0;
  }
}

}  // namespace

// Plays a scenario: 1 or 0 as the scenario's outcome, -2 for an expected refusal, -1 with the
// HRESULT in *detail when an Excel::CComException escaped.
extern "C" int32_t ModelTest_Run(IDispatch* app, IDispatch* sheet, int32_t scenario, int32_t* detail) {
  *detail = 0;
  // This sets the module's own g_excelApp, which is separate from the one in the test program.
  Excel::g_excelApp.AttachDispatch(app, FALSE);
  int32_t result = 0;
  try {
    // The wrapper takes over a reference and releases it, so one is added first and the caller's
    // count stays balanced.
    if (sheet) sheet->AddRef();
    Excel::CExcelWorksheet wrapped(sheet, TRUE);
    result = Play(wrapped, scenario, detail);
  } catch (const Excel::CComException& e) {
    *detail = e.code;
    result = -1;
  }
  // Runs after the try block has destroyed the sheet wrapper, and on the exception path too, so no
  // pointer to the caller's application remains.
  Excel::g_excelApp.AttachDispatch(nullptr, FALSE);
  return result;
}

namespace {
// The add-in's exports are listed beside the test's own entry, so that a CALL can find
// Internal_UpdateNames in this module. The resources below supply the text for kStringTableText.
const WIN32_EXPORT kExports[] = {AMBREL_MODEL_EXPORTS, {1, "ModelTest_Run", WIN32_PROC(ModelTest_Run)}};
const WIN32_RESOURCE kResources[] = {AMBREL_ADDIN_RESOURCES};
}  // namespace

WIN32_DECLARE_MODULE_PACKED(nullptr, kExports, kResources, ambrel_resources::kPackedResources,
                            ambrel_resources::kPackedBlock)
