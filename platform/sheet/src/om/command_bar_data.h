// Command bars as plain data: bars, popups and buttons in a tree, each button with the connection
// point of its Click event. The COM wrappers (command_bars.cpp) are made on demand over these nodes.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "ole2.h"
#include "ole/atl.h"

namespace sheet::om {

class ButtonEventPoint;

inline constexpr int kControlButton = 1;   // msoControlButton
inline constexpr int kControlPopup = 10;   // msoControlPopup
inline constexpr int kCustomControlId = 1; // the id of a control an add-in adds

struct ControlNode {
  std::wstring caption;  // a bar's name for bars
  int id = kCustomControlId;
  int type = kControlButton;
  bool isBar = false;
  bool deleted = false;
  ControlNode* parent = nullptr;
  std::vector<std::shared_ptr<ControlNode>> children;
  CComPtr<ButtonEventPoint> events;  // made when first asked for

  ControlNode* AddChild(std::wstring caption, int id, int type);
  ButtonEventPoint& Events();
};

// The bars of a fresh spreadsheet, with the menus and Tools items it starts with.
std::shared_ptr<ControlNode> MakeStandardCommandBars();

// The connection point of _CommandBarButtonEvents of one control; Fire sends Click to every sink.
class ButtonEventPoint final : public IConnectionPoint {
 public:
  ButtonEventPoint() = default;
  ~ButtonEventPoint();
  STDMETHOD(QueryInterface)(REFIID riid, void** object) override;
  STDMETHOD_(ULONG, AddRef)() override { return ++refs_; }
  STDMETHOD_(ULONG, Release)() override;
  STDMETHOD(GetConnectionInterface)(IID* iid) override;
  STDMETHOD(GetConnectionPointContainer)(IConnectionPointContainer** container) override;
  STDMETHOD(Advise)(IUnknown* sink, DWORD* cookie) override;
  STDMETHOD(Unadvise)(DWORD cookie) override;
  STDMETHOD(EnumConnections)(IEnumConnections** connections) override;

  size_t SinkCount() const;
  // Click(Ctrl, CancelDefault) to every sink; returns how many heard it.
  int FireClick(IDispatch* control);
  void DropAll();

 private:
  ULONG refs_ = 0;
  std::vector<IUnknown*> sinks_;
};

}  // namespace sheet::om
