// CommandBars, CommandBar, CommandBarControls and CommandBarControl (buttons and popups) over the
// command-bar tree; a control is the connection point container of its Click event.
#include "om/objects.h"

namespace sheet::om {
namespace {

using Bs = CommandBarsObject;
using B = CommandBarObject;
using Cs = ControlsObject;
using Ct = ControlObject;

// Exposes the command-bar tree to automation clients through thin objects, each holding a shared
// node; the tables bind member names and ids to their methods. A client goes from the bars to a
// bar, to its controls and to one control, and each step makes a new object over the same tree, so
// a caption changed through one is seen through the others. Delete marks the node, which makes
// objects still holding it refuse further use. Clients connect to Click through
// FindConnectionPoint, and Execute fires it.
const Member kBarsMembers[] = {
    Get<&Bs::GetItem>(0, L"Item", L"Index"),
    Get<&Bs::GetCount>(0x60030003, L"Count"),
    Get<&Bs::GetApplication>(0x60020000, L"Application"),
};

// Id 0 is the default member in automation, so a bar used as a plain value gives its name.
const Member kBarMembers[] = {
    Get<&B::GetControls>(0x60040003, L"Controls"),
    Get<&B::GetName>(0x6004000E, L"Name"),
    Get<&B::GetName>(0, L"_Default"),
    Get<&B::GetApplication>(0x60020000, L"Application"),
};

// The order of the argument names sets the positions Add reads: Type is 0, Id 1 and Before 3.
const Member kControlsMembers[] = {
    Get<&Cs::GetItem>(0, L"Item", L"Index"),
    Get<&Cs::Add>(0x60030000, L"Add", L"Type,Id,Parameter,Before,Temporary"),
    Get<&Cs::GetCount>(0x60030001, L"Count"),
    Get<&Cs::GetApplication>(0x60020000, L"Application"),
};

const Member kControlMembers[] = {
    Get<&Ct::GetCaption>(0, L"_Default"),
    Prop<&Ct::GetCaption, &Ct::PutCaption>(0x60040003, L"Caption"),
    Get<&Ct::Delete>(0x60040007, L"Delete", L"Temporary"),
    Get<&Ct::Execute>(0x6004000A, L"Execute"),
    Get<&Ct::GetId>(0x60040013, L"Id"),
    Prop<&Ct::GetTag, &Ct::PutTag>(0x60040019, L"Tag"),
    Get<&Ct::GetType>(0x6004001C, L"Type"),
    Get<&Ct::GetControls>(0x60050001, L"Controls"),
    Get<&Ct::GetApplication>(0x60020000, L"Application"),
};

// Finds the shared_ptr that already owns a node by searching its parent's list. Wrapping the raw
// pointer in a new shared_ptr would create a second owner and free the node twice. Null for a node
// without a parent.
std::shared_ptr<ControlNode> Shared(ControlNode& node) {
  if (node.parent)
    for (auto& child : node.parent->children)
      if (child.get() == &node) return child;
  return nullptr;
}

}  // namespace

std::span<const Member> CommandBarsObject::Members() const { return kBarsMembers; }
std::span<const Member> CommandBarObject::Members() const { return kBarMembers; }
std::span<const Member> ControlsObject::Members() const { return kControlsMembers; }
std::span<const Member> ControlObject::Members() const { return kControlMembers; }

void Bs::GetCount(Call& c) { c.SetLong(static_cast<int32_t>(S().CommandBars().children.size())); }

void Bs::GetItem(Call& c) {
  auto& bars = S().CommandBars().children;
  std::shared_ptr<ControlNode> found;
  if (c.IsText(0)) {
    std::wstring name = c.Text(0);
    for (auto& b : bars)
      if (CompareTextNoCase(b->caption, name) == 0) found = b;
  } else {
    int32_t index = c.Long(0);
    // Indexes count from 1. The lower bound is tested first, so a negative index is never cast to
    // a huge size_t.
    if (index >= 1 && size_t(index) <= bars.size()) found = bars[size_t(index - 1)];
  }
  if (!found) throw ArgError(DISP_E_BADINDEX, 0);
  c.SetObject(Make<CommandBarObject>(app_, found));
}

// The collection shares the bar's node and keeps no list of its own, so it shows later additions
// and deletions.
void B::GetControls(Call& c) { c.SetObject(Make<ControlsObject>(app_, node_)); }
void B::GetName(Call& c) { c.SetText(node_->caption); }

void Cs::GetCount(Call& c) { c.SetLong(static_cast<int32_t>(owner_->children.size())); }

void Cs::GetItem(Call& c) {
  // A collection can outlive its popup: the node stays alive through owner_, and only this flag
  // tells that it was deleted.
  if (owner_->deleted) Fail(L"The control has been deleted.");
  std::shared_ptr<ControlNode> found;
  if (c.IsText(0)) {
    std::wstring caption = c.Text(0);
    for (auto& n : owner_->children)
      if (!found && CompareTextNoCase(n->caption, caption) == 0) found = n;
  } else {
    int32_t index = c.Long(0);
    if (index >= 1 && size_t(index) <= owner_->children.size()) found = owner_->children[size_t(index - 1)];
  }
  // Asked at every start of the add-in for a menu item that is not there yet.
  if (!found) return c.RefuseArgument(DISP_E_BADINDEX, 0);
  c.SetObject(Make<ControlObject>(app_, found));
}

void Cs::Add(Call& c) {
  if (owner_->deleted) Fail(L"The control has been deleted.");
  int32_t type = c.Long(0, kControlButton);
  if (type != kControlButton && type != kControlPopup) Fail(L"Method 'Add' of object 'CommandBarControls' failed.");
  int32_t id = c.Long(1, kCustomControlId);
  // The control is appended with an empty caption, which the client sets afterwards through
  // Caption.
  ControlNode* node = owner_->AddChild(L"", id, type);
  if (c.Has(3)) {
    // Before: a position from 1; the new control moves there.
    int32_t before = c.Long(3);
    auto& list = owner_->children;
    // The size already includes the new control. With three controls present and Before 2, the
    // list is a, b, c, new and becomes a, new, b, c. A position equal to the size is where it
    // already stands, and one out of range leaves it at the end too.
    if (before >= 1 && size_t(before) < list.size()) {
      // This copy keeps the node alive between pop_back and insert.
      auto added = list.back();
      list.pop_back();
      list.insert(list.begin() + (before - 1), added);
    }
  }
  c.SetObject(Make<ControlObject>(app_, Shared(*node)));
}

// Members that go through here fail once the control is deleted, whichever object deleted it.
ControlNode& Ct::node() const {
  if (node_->deleted) Fail(L"Method of object 'CommandBarControl' failed: the control has been deleted.");
  return *node_;
}

void Ct::GetId(Call& c) { c.SetLong(node().id); }
void Ct::GetType(Call& c) { c.SetLong(node().type); }
void Ct::GetCaption(Call& c) { c.SetText(node().caption); }
void Ct::PutCaption(Call& c) {
  Var v;
  if (FAILED(Call::Convert(c.PutValue(), VT_BSTR, v))) throw ArgError(DISP_E_TYPEMISMATCH, c.PutPosition());
  // Copied by its stored length, so embedded null characters are kept; a null BSTR is an empty
  // caption.
  node().caption = v.bstrVal ? std::wstring(v.bstrVal, SysStringLen(v.bstrVal)) : L"";
}
void Ct::GetTag(Call& c) { c.SetText(tag_); }
void Ct::PutTag(Call& c) {
  Var v;
  if (FAILED(Call::Convert(c.PutValue(), VT_BSTR, v))) throw ArgError(DISP_E_TYPEMISMATCH, c.PutPosition());
  tag_ = v.bstrVal ? std::wstring(v.bstrVal, SysStringLen(v.bstrVal)) : L"";
}

void Ct::Delete(Call&) {
  ControlNode& n = node();
  ControlNode* parent = n.parent;
  // Dropping the sinks may run client code that releases this object, and the erase drops the
  // parent's reference; this one keeps `n` valid to the end.
  std::shared_ptr<ControlNode> keep = node_;
  // Marked and detached before the sinks go, so code they run on release already finds the control
  // deleted.
  n.deleted = true;
  n.parent = nullptr;
  if (n.events) n.events->DropAll();
  if (parent)
    std::erase_if(parent->children, [&](const std::shared_ptr<ControlNode>& child) { return child.get() == &n; });
}

void Ct::GetControls(Call& c) {
  // To a client a button looks as if it had no Controls member at all.
  if (node().type != kControlPopup) throw MemberNotFound();
  c.SetObject(Make<ControlsObject>(app_, node_));
}

void Ct::Execute(Call&) {
  ControlNode& n = node();
  // Reads `events` directly, not through Events(), so that no connection point is made for a
  // control nobody has connected to.
  if (n.events) n.events->FireClick(this);
}

void* Ct::QueryExtra(REFIID riid) {
  if (riid == IID_IConnectionPointContainer) return static_cast<IConnectionPointContainer*>(this);
  return nullptr;
}

HRESULT Ct::EnumConnectionPoints(IEnumConnectionPoints** points) {
  if (!points) return E_POINTER;
  *points = nullptr;
  // Tests the flag itself instead of calling node(), which reports by exception where this method
  // has to return an HRESULT.
  if (node_->deleted) return E_FAIL;
  IConnectionPoint* list[] = {&node_->Events()};
  return ole::atl::CreateEnumerator<IEnumConnectionPoints, IConnectionPoint*>(list, 1, points);
}

// Only the button's Click interface is offered. The point is made on the first request, and the
// caller gets its own reference, so it may keep the point after the node is gone.
HRESULT Ct::FindConnectionPoint(REFIID riid, IConnectionPoint** point) {
  if (!point) return E_POINTER;
  *point = nullptr;
  if (riid != DIID__CommandBarButtonEvents) return CONNECT_E_NOCONNECTION;
  if (node_->deleted) return E_FAIL;
  *point = &node_->Events();
  (*point)->AddRef();
  return S_OK;
}

}  // namespace sheet::om
