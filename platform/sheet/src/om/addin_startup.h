// Add-ins at start-up and exit, as the spreadsheet finds them in the registry: XLLs listed as
// OPEN, OPEN1, ... under the Office version's Options key, and COM add-ins under the Office add-in
// key, created by ProgID and connected through IDTExtensibility2.
#pragma once
#include <string>

#include "ole2.h"

namespace sheet::om {

class ApplicationObject;

void StartUpAddIns(ApplicationObject& app);
void ShutDownAddIns(ApplicationObject& app);
HRESULT ConnectComAddIn(ApplicationObject& app, const std::wstring& progId, int mode);
HRESULT DisconnectComAddIn(ApplicationObject& app, const std::wstring& progId, int mode);

// "/R "C:\x\a.xll"" -> C:\x\a.xll
std::wstring PathFromOpenValue(const std::wstring& value);

}  // namespace sheet::om
