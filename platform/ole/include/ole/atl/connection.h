// Connection points of an event source: the container mixin answering FindConnectionPoint and
// EnumConnectionPoints, and the points with their sinks (Advise/Unadvise by cookie, first free slot
// reused), and the firing of an event to every sink through IDispatch::Invoke.
#pragma once

#include <memory>
#include <vector>

#include "ole/atl/enum.h"
#include "ole/atl/ptr.h"

namespace ole::atl {

// One outgoing interface's connection point. It lives inside its container and counts references
// on the container, so a client holding the point keeps the source alive.
class ConnectionPoint final : public IConnectionPoint {
 public:
  ConnectionPoint(IConnectionPointContainer* owner, REFIID iid) : m_owner(owner), m_iid(iid) {}
  ConnectionPoint(const ConnectionPoint&) = delete;
  ConnectionPoint& operator=(const ConnectionPoint&) = delete;
  ~ConnectionPoint() {
    for (IUnknown* sink : m_sinks)
      if (sink) sink->Release();
  }

  STDMETHOD(QueryInterface)(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (riid != IID_IUnknown && riid != IID_IConnectionPoint) return E_NOINTERFACE;
    *object = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHOD_(ULONG, AddRef)() override { return m_owner->AddRef(); }
  STDMETHOD_(ULONG, Release)() override { return m_owner->Release(); }

  STDMETHOD(GetConnectionInterface)(IID* iid) override {
    if (!iid) return E_POINTER;
    *iid = m_iid;
    return S_OK;
  }
  STDMETHOD(GetConnectionPointContainer)(IConnectionPointContainer** container) override {
    if (!container) return E_POINTER;
    *container = m_owner;
    m_owner->AddRef();
    return S_OK;
  }
  // The sink is asked for the outgoing interface (CONNECT_E_CANNOTCONNECT without it).
  STDMETHOD(Advise)(IUnknown* sink, DWORD* cookie) override {
    if (cookie) *cookie = 0;
    if (!sink || !cookie) return E_POINTER;
    IUnknown* held = nullptr;
    if (FAILED(sink->QueryInterface(m_iid, reinterpret_cast<void**>(&held))) || !held) return CONNECT_E_CANNOTCONNECT;
    size_t slot = 0;
    while (slot < m_sinks.size() && m_sinks[slot]) ++slot;
    if (slot == m_sinks.size()) m_sinks.push_back(nullptr);
    m_sinks[slot] = held;
    *cookie = static_cast<DWORD>(slot + 1);
    return S_OK;
  }
  STDMETHOD(Unadvise)(DWORD cookie) override {
    if (cookie == 0 || cookie > m_sinks.size() || !m_sinks[cookie - 1]) return CONNECT_E_NOCONNECTION;
    IUnknown* sink = m_sinks[cookie - 1];
    m_sinks[cookie - 1] = nullptr;
    sink->Release();
    return S_OK;
  }
  STDMETHOD(EnumConnections)(IEnumConnections** connections) override {
    if (!connections) return E_POINTER;
    std::vector<CONNECTDATA> data;
    for (size_t i = 0; i < m_sinks.size(); ++i)
      if (m_sinks[i]) data.push_back({m_sinks[i], static_cast<DWORD>(i + 1)});
    return CreateEnumerator<IEnumConnections, CONNECTDATA>(data.data(), data.size(), connections);
  }

  const IID& Iid() const { return m_iid; }
  // The connected sinks in slot order, each with a reference (safe while sinks unadvise themselves).
  std::vector<CComPtr<IUnknown>> Sinks() const {
    std::vector<CComPtr<IUnknown>> sinks;
    for (IUnknown* sink : m_sinks)
      if (sink) sinks.emplace_back(sink);
    return sinks;
  }
  // Calls IDispatch::Invoke(id, DISPATCH_METHOD, params) on every sink in slot order; the first
  // failure is returned after all sinks have heard the event.
  HRESULT Fire(DISPID id, DISPPARAMS* params) const {
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    HRESULT result = S_OK;
    for (const CComPtr<IUnknown>& sink : Sinks()) {
      CComQIPtr<IDispatch> dispatch(sink.p);
      if (!dispatch) continue;
      HRESULT hr = dispatch->Invoke(id, IID_NULL, 0x0400 /* LOCALE_USER_DEFAULT */, DISPATCH_METHOD,
                                    params ? params : &none, nullptr, nullptr, nullptr);
      if (FAILED(hr) && SUCCEEDED(result)) result = hr;
    }
    return result;
  }

 private:
  IConnectionPointContainer* m_owner;
  IID m_iid;
  std::vector<IUnknown*> m_sinks;  // null: a free slot
};

// The container mixin of an event source: a class derives from it, lists it in its COM map and adds
// its outgoing interfaces (AddConnectionPoint) in its constructor or FinalConstruct.
class CConnectionPointContainer : public IConnectionPointContainer {
 public:
  STDMETHOD(EnumConnectionPoints)(IEnumConnectionPoints** points) override {
    if (!points) return E_POINTER;
    std::vector<IConnectionPoint*> list;
    for (const auto& point : m_points) list.push_back(point.get());
    return CreateEnumerator<IEnumConnectionPoints, IConnectionPoint*>(list.data(), list.size(), points);
  }
  STDMETHOD(FindConnectionPoint)(REFIID riid, IConnectionPoint** point) override {
    if (!point) return E_POINTER;
    *point = nullptr;
    ConnectionPoint* found = Find(riid);
    if (!found) return CONNECT_E_NOCONNECTION;
    *point = found;
    found->AddRef();
    return S_OK;
  }

  void AddConnectionPoint(REFIID riid) {
    if (!Find(riid)) m_points.push_back(std::make_unique<ConnectionPoint>(this, riid));
  }
  ConnectionPoint* Find(REFIID riid) const {
    for (const auto& point : m_points)
      if (point->Iid() == riid) return point.get();
    return nullptr;
  }
  // Sends an event to every sink of the outgoing interface `riid`.
  HRESULT FireEvent(REFIID riid, DISPID id, DISPPARAMS* params) const {
    ConnectionPoint* point = Find(riid);
    return point ? point->Fire(id, params) : CONNECT_E_NOCONNECTION;
  }

 private:
  std::vector<std::unique_ptr<ConnectionPoint>> m_points;
};

}  // namespace ole::atl

using CConnectionPointContainer = ole::atl::CConnectionPointContainer;
