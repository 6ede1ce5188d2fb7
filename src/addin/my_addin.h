// The Office COM add-in object CMyAddin, its class factory, and the process-wide state every
// subsystem reaches through it (engine list, open model dialog, last result, decimal separator).
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "hostbridge/excel_commandbars.h"
#include "modelformat/event_listener.h"
#include "ole/office.h"
#include "ole2.h"
#include "solve/engine_list.h"

class CButtonHandler;
class CMainDlg;  // the Solver Parameters dialog of a later layer

class CMyAddin final : public IDTExtensibility2 {
 public:
  CMyAddin();
  CMyAddin(const CMyAddin&) = delete;
  CMyAddin& operator=(const CMyAddin&) = delete;

  STDMETHOD(QueryInterface)(REFIID riid, void** object) override;
  STDMETHOD_(ULONG, AddRef)() override;
  STDMETHOD_(ULONG, Release)() override;
  STDMETHOD(GetTypeInfoCount)(UINT* count) override;
  STDMETHOD(GetTypeInfo)(UINT index, LCID lcid, ITypeInfo** info) override;
  STDMETHOD(GetIDsOfNames)(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
  STDMETHOD(Invoke)(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                    EXCEPINFO* exception, UINT* argError) override;
  STDMETHOD(OnConnection)(IDispatch* application, ext_ConnectMode mode, IDispatch* addInInst,
                          SAFEARRAY** custom) override;
  STDMETHOD(OnDisconnection)(ext_DisconnectMode mode, SAFEARRAY** custom) override;
  STDMETHOD(OnAddInsUpdate)(SAFEARRAY** custom) override;
  STDMETHOD(OnStartupComplete)(SAFEARRAY** custom) override;
  STDMETHOD(OnBeginShutdown)(SAFEARRAY** custom) override;

  // The engine list, built on first use (again when rebuild is true).
  const std::vector<std::unique_ptr<CEngineInfo>>& GetEngineList(bool rebuild = false) { return engines.Get(rebuild); }
  // The 0-based position of the engine named (trimmed, any case), or -1.
  int FindEngine(const wchar_t* name) { return engines.Find(name ? name : L""); }
  bool LoadVbaMacros(bool quiet);

  CButtonHandler* buttonHandler = nullptr;
  bool macrosLoaded = false;
  CEngineList engines;
  Excel::CExcelCommandBarControl menuControl;
  CMainDlg* mainDialog = nullptr;
  int32_t lastResult = 0;
  bool hasLastResult = false;  // lastResult was stored by a solve or a check of the model
  double objectiveValue = 0;  // the objective cell's value at the last check of the model
  Excel::CExcelAppEventListener eventListener;
  wchar_t decimalSeparator = L'.';
  bool suppressMacroRecording = false;

 private:
  ~CMyAddin();
  std::atomic<ULONG> m_refs{0};
};

class CMyAddinCF final : public IClassFactory {
 public:
  STDMETHOD(QueryInterface)(REFIID riid, void** object) override;
  STDMETHOD_(ULONG, AddRef)() override;
  STDMETHOD_(ULONG, Release)() override;
  STDMETHOD(CreateInstance)(IUnknown* outer, REFIID riid, void** object) override;
  STDMETHOD(LockServer)(BOOL lock) override;

 private:
  ~CMyAddinCF() = default;
  std::atomic<ULONG> m_refs{0};
};

extern CMyAddin* g_pAddin;
extern std::atomic<LONG> g_addinObjectCount;
extern std::atomic<LONG> g_addinLockCount;
extern std::atomic<bool> g_uninstallWorkerRunning;
