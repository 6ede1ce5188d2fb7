// The host's entry to the object model.
#include "sheet/object_model.h"

#include "om/addin_startup.h"
#include "om/idle.h"
#include "om/objects.h"
#include "om/user_code.h"

namespace sheet {

using om::ApplicationObject;

namespace {
// The search goes depth first and tests a control before its children, so the first match in menu
// order wins. Bars are never returned themselves, but their contents are searched.
om::ControlNode* FindControl(om::ControlNode& node, const std::function<bool(const om::ControlNode&)>& match) {
  for (auto& child : node.children) {
    if (!child->isBar && match(*child)) return child.get();
    if (om::ControlNode* found = FindControl(*child, match)) return found;
  }
  return nullptr;
}

bool FireControlClick(ApplicationObject& app, om::ControlNode* node) {
  if (!node) return false;
  // The caller has a plain pointer, so the owning one is taken from the parent's list. It keeps
  // the node alive while the click handlers run, even if one of them removes the control.
  std::shared_ptr<om::ControlNode> shared;
  for (auto& c : node->parent->children)
    if (c.get() == node) shared = c;
  CComPtr<om::ControlObject> control = om::Make<om::ControlObject>(app.Self(), shared);
  // The click counts as an outside call: calls made by its handlers are inner ones, and the idle
  // pass waits until they are done. The scope is declared last, so it ends while the control
  // object still exists.
  om::CallScope scope;
  if (node->events) node->events->FireClick(control);
  // True means that the control was found, even if nothing listens to its click.
  return true;
}
}  // namespace

ObjectModel::ObjectModel(Application& app) : app_(om::Make<ApplicationObject>(app)) {
  // Formulas find the workbooks' user-defined functions through the object model's macro runner.
  SetUserFunctionResolver(app, om::MakeUserCodeResolver(*app_));
}

ObjectModel::~ObjectModel() {
  // An exception leaving a destructor would end the program, so failures of add-ins during
  // shutdown are swallowed and the cleanup below still runs.
  try {
    ShutDown();
  } catch (...) {
  }
  // The resolver was built on the application object, so it is removed before Detach. An object
  // already detached is skipped, because the session is needed to reach the application.
  if (!app_->detached()) SetUserFunctionResolver(app_->session().app, nullptr);
  app_->Detach();
}

Application& ObjectModel::app() const { return app_->session().app; }
IDispatch* ObjectModel::Dispatch() const { return app_.p; }
om::ApplicationObject& ObjectModel::object() const { return *app_; }

void ObjectModel::StartUp() {
  // One scope around the whole startup makes the add-ins' calls inner ones, so the idle pass comes
  // after the last add-in and not between them.
  om::CallScope scope;
  om::StartUpAddIns(*app_);
}

void ObjectModel::ShutDown() { om::ShutDownAddIns(*app_); }

const std::vector<std::wstring>& ObjectModel::StartupMessages() const { return app_->session().startupMessages; }

HRESULT ObjectModel::ConnectComAddIn(const std::wstring& progId) {
  om::CallScope scope;
  HRESULT hr = om::ConnectComAddIn(*app_, progId, ext_cm_AfterStartup);
  return hr;
}

HRESULT ObjectModel::DisconnectComAddIn(const std::wstring& progId) {
  om::CallScope scope;
  return om::DisconnectComAddIn(*app_, progId, ext_dm_UserClosed);
}

// The caption must match exactly, including letter case and any ampersand stored in it.
bool ObjectModel::ClickControl(std::wstring_view caption) {
  auto& root = app_->session().CommandBars();
  return FireControlClick(*app_, FindControl(root, [&](const om::ControlNode& n) { return n.caption == caption; }));
}

std::vector<std::wstring> ObjectModel::MenuItemCaptions() const {
  std::vector<std::wstring> out;
  std::function<void(const om::ControlNode&)> walk = [&](const om::ControlNode& node) {
    for (auto& child : node.children) {
      // A deleted entry is skipped together with everything below it. Popups and bars are not
      // listed, but the walk goes on into them.
      if (child->deleted) continue;
      if (!child->isBar && child->type == om::kControlButton) out.push_back(child->caption);
      walk(*child);
    }
  };
  walk(app_->session().CommandBars());
  return out;
}

bool ObjectModel::ClickControlById(int id) {
  auto& root = app_->session().CommandBars();
  return FireControlClick(*app_, FindControl(root, [&](const om::ControlNode& n) { return n.id == id; }));
}

// Only the direct children of the popup are listed, whatever their type. If several bars or popups
// match, their captions are joined in order; no match gives an empty list.
std::vector<std::wstring> ObjectModel::MenuCaptions(std::wstring_view bar, int popupId) const {
  std::vector<std::wstring> out;
  for (auto& b : app_->session().CommandBars().children) {
    if (b->caption != bar) continue;
    for (auto& popup : b->children)
      if (popup->id == popupId)
        for (auto& c : popup->children) out.push_back(c->caption);
  }
  return out;
}

int ObjectModel::PumpIdle() { return om::RunIdle(); }

void ObjectModel::RegisterMacro(const std::wstring& name, MacroFunction function) {
  app_->session().macros[name] = std::move(function);
}

MacroRunner& ObjectModel::runner() { return app_->session().runner; }

bool ObjectModel::LoadCompanionModule(const std::wstring& workbookName, const std::wstring& path, std::wstring* error) {
  MacroModule module;
  // The session is touched only after the file has loaded, so a failure leaves its modules as they
  // were. The workbook name is set after loading, so the caller's name is the one that counts.
  if (!LoadMacroModuleFile(path, module, error)) return false;
  module.workbook = workbookName;
  om::AddCodeModule(app_->session(), std::move(module));
  return true;
}

std::wstring PathFromOpenValue(const std::wstring& value) { return om::PathFromOpenValue(value); }

void ObjectModel::SetWorkbookOpener(WorkbookOpener opener) { app_->session().workbookOpener = std::move(opener); }
const std::vector<std::wstring>& ObjectModel::RecordedMacros() const { return app_->session().recordedMacros; }
const std::vector<std::wstring>& ObjectModel::FormatLog() const { return app_->session().formatLog; }

void ObjectModel::SetProjectAccessTrusted(bool trusted) { om::SetProjectAccessTrusted(app_->session(), trusted); }

void ObjectModel::SetSheetProtected(const Sheet& sheet, bool protectedContents) {
  // The session records the sheet's address; the sheet itself is not changed.
  if (protectedContents)
    app_->session().protectedSheets.insert(&sheet);
  else
    app_->session().protectedSheets.erase(&sheet);
}

void ObjectModel::SetWorkbookShared(const Workbook& book, bool shared) {
  if (shared)
    app_->session().sharedBooks.insert(&book);
  else
    app_->session().sharedBooks.erase(&book);
}

void ObjectModel::SetAddInTitle(const std::wstring& path, const std::wstring& title) {
  app_->session().addInTitles[path] = title;
}

}  // namespace sheet
