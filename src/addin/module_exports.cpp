// Ambrel32.xll's module declaration: its export table (engine callbacks, the names updater, the
// solve entry points, the XLL entry points and worksheet functions, the COM server, the help
// actions by ordinal) and its compiled-in resources. The application object's attach and detach
// run through AfxDllMain.
#include <afxwin.h>

#include "addin/com_registration.h"
#include "addin/companion_workbook.h"
#include "addin/xll_exports.h"
#include "addin_resources.inc"
#include "macroapi/macro_exports.h"
#include "modelformat/names_updater.h"
#include "objectmodel/type_library.h"
#include "solve/callback_exports.h"
#include "solve/solve_entry.h"

namespace {

// Everything the module offers to callers outside is listed as data here: a table of exports, a
// table of resources and one declaration that hands both to the module framework. Each export row
// gives an ordinal, a name and the procedure behind it; a row with a null name can be reached by
// its ordinal alone. The first four entries are macros that bring in the rows of other layers, so
// a new ordinal must not clash with theirs either. Callers bind to these names and numbers, so
// changing one breaks them.
const WIN32_EXPORT kExports[] = {
    AMBREL_SOLVE_EXPORTS,
    AMBREL_ENGINE_CALLBACK_EXPORTS,
    AMBREL_MODEL_EXPORTS,
    AMBREL_MACROAPI_EXPORTS,
    {200, "xlAutoOpen", WIN32_PROC(xlAutoOpen)},
    {201, "xlAutoClose", WIN32_PROC(xlAutoClose)},
    {202, "xlAutoRegister", WIN32_PROC(xlAutoRegister)},
    {203, "xlAutoAdd", WIN32_PROC(xlAutoAdd)},
    {204, "xlAutoRemove", WIN32_PROC(xlAutoRemove)},
    {205, "xlAddInManagerInfo", WIN32_PROC(xlAddInManagerInfo)},
    {206, "xlAutoRegister12", WIN32_PROC(xlAutoRegister12)},
    {207, "xlAddInManagerInfo12", WIN32_PROC(xlAddInManagerInfo12)},
    {210, "ZymVar4", WIN32_PROC(ZymVar4)},
    {211, "ZymVar12", WIN32_PROC(ZymVar12)},
    {212, "ZymObj4", WIN32_PROC(ZymObj4)},
    {213, "ZymObj12", WIN32_PROC(ZymObj12)},
    {214, "ZymCon4", WIN32_PROC(ZymCon4)},
    {215, "ZymCon12", WIN32_PROC(ZymCon12)},
    {216, "ZymEngine4", WIN32_PROC(ZymEngine4)},
    {217, "ZymEngine12", WIN32_PROC(ZymEngine12)},
    {218, "ZymOption4", WIN32_PROC(ZymOption4)},
    {219, "ZymOption12", WIN32_PROC(ZymOption12)},
    {220, "ZymModel4", WIN32_PROC(ZymModel4)},
    {221, "ZymModel12", WIN32_PROC(ZymModel12)},
    {500, "DotProduct4", WIN32_PROC(DotProduct4)},
    {501, "QuadProduct4", WIN32_PROC(QuadProduct4)},
    {502, "QuadTerm4", WIN32_PROC(QuadTerm4)},
    {530, "DotProduct12", WIN32_PROC(DotProduct12)},
    {531, "QuadProduct12", WIN32_PROC(QuadProduct12)},
    {532, "QuadTerm12", WIN32_PROC(QuadTerm12)},
    {560, "lx", WIN32_PROC(lx)},
    {561, "gexp", WIN32_PROC(gexp)},
    {562, "poly3", WIN32_PROC(poly3)},
    {0, "DllGetClassObject", WIN32_PROC(DllGetClassObject)},
    {0, "DllCanUnloadNow", WIN32_PROC(DllCanUnloadNow)},
    {0, "DllRegisterServer", WIN32_PROC(DllRegisterServer)},
    {0, "DllUnregisterServer", WIN32_PROC(DllUnregisterServer)},
    {10003, nullptr, WIN32_PROC(RegisterExcelComAddin)},
    {10004, nullptr, WIN32_PROC(UnregisterExcelComAddin)},
    {0, "SolvExternalHelp", WIN32_PROC(SolvExternalHelp)},
    {10010, nullptr, WIN32_PROC(OpenExampleWorkbook)},
    {10011, nullptr, WIN32_PROC(OpenOnlineExamples)},
    {10012, nullptr, WIN32_PROC(OpenOnlineTutorial)},
};

// Joins the add-in's own resources and those of the object model in one table, since the
// declaration below takes a single list.
const WIN32_RESOURCE kResources[] = {AMBREL_ADDIN_RESOURCES, AMBREL_OBJECTMODEL_RESOURCES};

}  // namespace

// Stands at global scope, outside the unnamed namespace, and receives the packed resource data
// beside the two tables. A row missing from the tables is not part of what is declared here.
AFX_DECLARE_MODULE_PACKED(kExports, kResources, ambrel_resources::kPackedResources, ambrel_resources::kPackedBlock);
