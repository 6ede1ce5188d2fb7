// The object model's calls into the C API side of the library: ExecuteExcel4Macro and XLL loading.
// Kept behind one file so that the object model builds whether or not those parts are present.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/value.h"

namespace sheet {
class Application;
}

namespace sheet::om {

bool HostHasMacroSheetSupport();
// The value of a macro formula; #VALUE! when the C API side is absent.
Value RunExcel4Macro(Application& app, std::wstring_view macroText);
bool HostLoadXll(Application& app, const std::wstring& path, std::wstring* error);
bool HostUnloadXll(Application& app, const std::wstring& path);
std::vector<std::wstring> HostLoadedXlls(const Application& app);
// The name the XLL gives the Add-Ins list (xlAddInManagerInfo), when it gives one.
std::optional<std::wstring> HostXllTitle(Application& app, const std::wstring& path);

}  // namespace sheet::om
