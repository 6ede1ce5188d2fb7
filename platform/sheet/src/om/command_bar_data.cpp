// The command-bar tree, the bars a fresh spreadsheet shows, and the Click connection point.
#include "om/command_bar_data.h"

namespace sheet::om {
namespace {

// Builds the starting tree of bars, menus and buttons from a flat table and gives a node its Click
// connection point. MakeStandardCommandBars puts the bars under a root, then hangs each table row
// on its bar or menu through AddChild, so a menu's row has to come before the rows that name it. A
// parent owns its children; a child points back without owning. Events() makes the point on first
// request, Advise stores sinks in it, FireClick calls them, and Unadvise or DropAll releases them.
struct StandardControl {
  const wchar_t* bar;
  const wchar_t* caption;
  int id;
  int type;
  const wchar_t* menu;  // null: directly on the bar
};

// Office control ids of the menus and items a worksheet menu bar starts with.
const StandardControl kStandardControls[] = {
    {L"Worksheet Menu Bar", L"&File", 30002, kControlPopup, nullptr},
    {L"Worksheet Menu Bar", L"&Edit", 30003, kControlPopup, nullptr},
    {L"Worksheet Menu Bar", L"&View", 30004, kControlPopup, nullptr},
    {L"Worksheet Menu Bar", L"&Insert", 30005, kControlPopup, nullptr},
    {L"Worksheet Menu Bar", L"F&ormat", 30006, kControlPopup, nullptr},
    {L"Worksheet Menu Bar", L"&Tools", 30007, kControlPopup, nullptr},
    {L"Worksheet Menu Bar", L"&Data", 30011, kControlPopup, nullptr},
    {L"Worksheet Menu Bar", L"&Window", 30009, kControlPopup, nullptr},
    {L"Worksheet Menu Bar", L"&Help", 30010, kControlPopup, nullptr},
    {L"Worksheet Menu Bar", L"&Spelling...", 2, kControlButton, L"&Tools"},
    {L"Worksheet Menu Bar", L"&Goal Seek...", 855, kControlButton, L"&Tools"},
    {L"Worksheet Menu Bar", L"Sce&narios...", 868, kControlButton, L"&Tools"},
    {L"Worksheet Menu Bar", L"Add-&Ins...", 943, kControlButton, L"&Tools"},
    {L"Worksheet Menu Bar", L"&Options...", 522, kControlButton, L"&Tools"},
    {L"Chart Menu Bar", L"&File", 30002, kControlPopup, nullptr},
    {L"Chart Menu Bar", L"&Tools", 30007, kControlPopup, nullptr},
    {L"Chart Menu Bar", L"&Options...", 522, kControlButton, L"&Tools"},
    {L"Standard", L"&New", 2520, kControlButton, nullptr},
    {L"Standard", L"&Save", 3, kControlButton, nullptr},
    {L"Formatting", L"&Bold", 113, kControlButton, nullptr},
};

// The order here is the order of the bars by index. A table row whose bar is not spelled exactly
// like one of these is dropped without an error.
const wchar_t* const kStandardBars[] = {L"Worksheet Menu Bar", L"Chart Menu Bar", L"Standard", L"Formatting"};

}  // namespace

// The pointer returned is borrowed: the only owner at this point is the entry in `children`, so a
// caller that keeps the node needs a shared_ptr from that list.
ControlNode* ControlNode::AddChild(std::wstring text, int controlId, int controlType) {
  auto node = std::make_shared<ControlNode>();
  node->caption = std::move(text);
  node->id = controlId;
  node->type = controlType;
  node->parent = this;
  children.push_back(node);
  return node.get();
}

ButtonEventPoint& ControlNode::Events() {
  // The count starts at 0 and the CComPtr takes the first reference, so the point lives as long as
  // the node or any client that still holds it.
  if (!events) events = new ButtonEventPoint();  // reference-counted COM object
  return *events;
}

std::shared_ptr<ControlNode> MakeStandardCommandBars() {
  auto root = std::make_shared<ControlNode>();
  root->isBar = true;
  for (const wchar_t* name : kStandardBars) {
    ControlNode* bar = root->AddChild(name, 0, 0);
    bar->isBar = true;
  }
  for (const StandardControl& c : kStandardControls) {
    for (auto& bar : root->children) {
      if (bar->caption != c.bar) continue;
      ControlNode* target = bar.get();
      // The menu is looked up within this bar only, by its exact caption with the ampersand:
      // "&Options..." of the Chart Menu Bar goes under that bar's own "&Tools". With no such menu
      // the item stays on the bar itself.
      if (c.menu)
        for (auto& m : bar->children)
          if (m->caption == c.menu) target = m.get();
      target->AddChild(c.caption, c.id, c.type);
    }
  }
  return root;
}

ButtonEventPoint::~ButtonEventPoint() { DropAll(); }

HRESULT ButtonEventPoint::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (riid != IID_IUnknown && riid != IID_IConnectionPoint) return E_NOINTERFACE;
  *object = static_cast<IConnectionPoint*>(this);
  AddRef();
  return S_OK;
}

ULONG ButtonEventPoint::Release() {
  // The count is copied because refs_ is gone once the object has deleted itself.
  ULONG count = --refs_;
  if (count == 0) delete this;
  return count;
}

HRESULT ButtonEventPoint::GetConnectionInterface(IID* iid) {
  if (!iid) return E_POINTER;
  *iid = DIID__CommandBarButtonEvents;
  return S_OK;
}

HRESULT ButtonEventPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
  if (!container) return E_POINTER;
  *container = nullptr;
  // The point keeps no link back to its control, so it has no container to give.
  return E_NOTIMPL;
}

HRESULT ButtonEventPoint::Advise(IUnknown* sink, DWORD* cookie) {
  // Cleared first, so that a failed call leaves 0, a cookie Unadvise refuses.
  if (cookie) *cookie = 0;
  if (!sink || !cookie) return E_POINTER;
  // The event interface is asked for first, then plain IDispatch. The reference QueryInterface
  // returns is the one the slot keeps, so no further AddRef is made.
  IUnknown* held = nullptr;
  if (FAILED(sink->QueryInterface(DIID__CommandBarButtonEvents, reinterpret_cast<void**>(&held))) || !held) {
    if (FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&held))) || !held)
      return CONNECT_E_CANNOTCONNECT;
  }
  // The first empty slot is used again, and a cookie is its slot + 1. With cookies 1, 2 and 3
  // given out, Unadvise(2) empties slot 1 and the next Advise returns 2.
  size_t slot = 0;
  while (slot < sinks_.size() && sinks_[slot]) ++slot;
  if (slot == sinks_.size()) sinks_.push_back(nullptr);
  sinks_[slot] = held;
  *cookie = static_cast<DWORD>(slot + 1);
  return S_OK;
}

HRESULT ButtonEventPoint::Unadvise(DWORD cookie) {
  if (cookie == 0 || cookie > sinks_.size() || !sinks_[cookie - 1]) return CONNECT_E_NOCONNECTION;
  IUnknown* sink = sinks_[cookie - 1];
  // Emptied, not erased, so that the other cookies stay valid, and before Release, which may run
  // sink code that calls back here.
  sinks_[cookie - 1] = nullptr;
  sink->Release();
  return S_OK;
}

HRESULT ButtonEventPoint::EnumConnections(IEnumConnections** connections) {
  if (!connections) return E_POINTER;
  std::vector<CONNECTDATA> data;
  for (size_t i = 0; i < sinks_.size(); ++i)
    if (sinks_[i]) data.push_back({sinks_[i], static_cast<DWORD>(i + 1)});
  return ole::atl::CreateEnumerator<IEnumConnections, CONNECTDATA>(data.data(), data.size(), connections);
}

size_t ButtonEventPoint::SinkCount() const {
  // The vector's size would also count the slots Unadvise emptied.
  size_t n = 0;
  for (IUnknown* s : sinks_)
    if (s) ++n;
  return n;
}

int ButtonEventPoint::FireClick(IDispatch* control) {
  // References to the sinks are taken before the first call: a handler may Advise or Unadvise
  // without upsetting the loop or freeing a sink still to be called.
  std::vector<CComPtr<IUnknown>> sinks;
  for (IUnknown* s : sinks_)
    if (s) sinks.emplace_back(s);
  int heard = 0;
  for (auto& sink : sinks) {
    CComQIPtr<IDispatch> d(sink.p);
    if (!d) continue;
    VARIANT_BOOL cancel = VARIANT_FALSE;
    VARIANT args[2];
    VariantInit(&args[0]);
    VariantInit(&args[1]);
    args[1].vt = VT_DISPATCH;  // Ctrl: the first parameter is the last element
    // Lent without an AddRef; the arguments are not cleared afterwards, so the count stays
    // balanced.
    args[1].pdispVal = control;
    args[0].vt = VT_BOOL | VT_BYREF;
    args[0].pboolVal = &cancel;
    DISPPARAMS params{args, nullptr, 2, 0};
    d->Invoke(DISPID_COMMANDBARBUTTONEVENTS_CLICK, IID_NULL, 0x0400, DISPATCH_METHOD, &params, nullptr, nullptr,
              nullptr);
    // Counts the sinks called, whatever Invoke returned; those without IDispatch were skipped.
    ++heard;
  }
  return heard;
}

void ButtonEventPoint::DropAll() {
  std::vector<IUnknown*> sinks;
  // The list is emptied before the first Release, so a sink that calls back finds no connections,
  // and a second DropAll does nothing.
  sinks.swap(sinks_);
  for (IUnknown* s : sinks)
    if (s) s->Release();
}

}  // namespace sheet::om
