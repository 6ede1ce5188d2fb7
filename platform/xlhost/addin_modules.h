// The add-in modules of one xlhost run beyond what start-up opens: the --addin modules, each
// loaded by its kind (an XLL through xlAutoOpen, a COM add-in module whose registered Office
// add-ins are connected, or a bare module kept loaded for CALL), and the hand-over of the
// Application object to modules that export SolveX.
#pragma once
#include <string>
#include <vector>

#include "ole2.h"
#include "sheet/object_model.h"
#include "windows.h"

namespace xlhost {

class AddInModules {
 public:
  AddInModules(sheet::Application& app, sheet::ObjectModel& model) : app_(app), model_(model) {}
  ~AddInModules();
  AddInModules(const AddInModules&) = delete;
  AddInModules& operator=(const AddInModules&) = delete;

  // Loads one module by its kind. Throws HostError when it cannot be loaded.
  void Load(const std::wstring& path);
  // Every add-in module open now: the XLLs (start-up first), then the other --addin modules.
  std::vector<std::wstring> Paths() const;
  // Hands the Application to every open module that exports SolveX, as the add-in's own
  // connection will.
  void HandOverApplication(IDispatch* application) const;
  // The first open module that exports `name`, with its path; null when none does.
  FARPROC FindExport(const char* name, std::wstring* path) const;

 private:
  struct Held {
    std::wstring path;
    HMODULE module;
  };
  sheet::Application& app_;
  sheet::ObjectModel& model_;
  std::vector<Held> held_;  // COM add-in and bare modules, one LoadLibrary reference each
};

// A module path as the add-ins see it: absolute, in native form.
std::wstring AbsoluteModulePath(const std::wstring& path);

}  // namespace xlhost
