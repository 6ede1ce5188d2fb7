// Events through the Application's connection point, the idle pass after outside calls, Run of host
// macros, ExecuteExcel4Macro, and a COM add-in registered under the Office add-in key that the
// spreadsheet creates at start-up, connects in order, and whose Tools-menu button it clicks.
#include <vector>

#include "om_support.h"
#include "win32/testing.h"
#include "windows.h"

using namespace omtest;

namespace {

// ---- an application-events sink ----
class EventSink : public CComObjectRootEx<CComSingleThreadModel>, public IDispatch {
 public:
  // A dispinterface is called through IDispatch::Invoke, so a QueryInterface for DIID_AppEvents
  // can be answered with the same IDispatch pointer. Without the second entry, a source that asks
  // its sink for the event interface itself would be refused.
  BEGIN_COM_MAP(EventSink)
  COM_INTERFACE_ENTRY(IDispatch)
  COM_INTERFACE_ENTRY_IID(DIID_AppEvents, IDispatch)
  END_COM_MAP()
  STDMETHOD(GetTypeInfoCount)(UINT*) override { return E_NOTIMPL; }
  STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  // Turns an event into one line of text: the DISPID, then the sheet's name if the first parameter
  // is an object, then the range's address if there are two parameters. A change of A1 on Sheet1
  // becomes "<id>:Sheet1:$A$1", a recalculation "<id>:Sheet1".
  STDMETHOD(Invoke)(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    std::wstring what = std::to_wstring(id);
    // The sheet is the last element (the first parameter).
    if (params && params->cArgs >= 1 && params->rgvarg[params->cArgs - 1].vt == VT_DISPATCH) {
      Var name = Get(params->rgvarg[params->cArgs - 1].pdispVal, 0x6E);
      what += L":" + name.AsText();
    }
    // DISPPARAMS holds its arguments in reverse, so with two of them rgvarg[0] is the second
    // parameter, here the changed range, and 0xEC gives its address.
    if (params && params->cArgs == 2) what += L":" + Get(params->rgvarg[0].pdispVal, 0xEC).AsText();
    events.push_back(what);
    return S_OK;
  }
  // Events in order of arrival. The test clears the list just before the step it checks, so that
  // earlier events cannot satisfy or spoil the expectation.
  std::vector<std::wstring> events;
};

class Events : public OmTest {};

TEST_F(Events, SinkSeesSheetChangeAndSheetCalculate) {
  CComQIPtr<IConnectionPointContainer> container(App());
  ASSERT_TRUE(container);
  CComPtr<IConnectionPoint> point;
  ASSERT_EQ(container->FindConnectionPoint(DIID_AppEvents, &point), S_OK);
  CComPtr<CComObject<EventSink>> sink;
  ASSERT_EQ(ole::atl::MakeObject(sink), S_OK);
  DWORD cookie = 0;
  ASSERT_EQ(point->Advise(sink->GetUnknown(), &cookie), S_OK);
  // Rows and columns count from 0, so this is B1. Its formula depends on A1, which is what makes
  // the later write to A1 cause a recalculation as well as a change.
  Sheet1().SetFormula(0, 1, L"=A1+1");
  sink->events.clear();
  Put(Range(L"Sheet1!A1"), 0x56C, Var::Double(5));
  // Two flags rather than a fixed sequence: the test asks that both events arrive with the right
  // sheet and address, and leaves their order and further events open.
  bool sawChange = false, sawCalculate = false;
  for (const std::wstring& e : sink->events) {
    if (e == std::to_wstring(DISPID_APPEVENTS_SHEETCHANGE) + L":Sheet1:$A$1") sawChange = true;
    if (e == std::to_wstring(DISPID_APPEVENTS_SHEETCALCULATE) + L":Sheet1") sawCalculate = true;
  }
  EXPECT_TRUE(sawChange);
  EXPECT_TRUE(sawCalculate);
  // EnableEvents off: no events.
  Put(App(), 0x4BC, Var::Long(0));
  sink->events.clear();
  Put(Range(L"Sheet1!A1"), 0x56C, Var::Double(6));
  EXPECT_TRUE(sink->events.empty());
  // Events are switched back on before the sink is detached. Unadvise needs the cookie that Advise
  // returned for this connection.
  Put(App(), 0x4BC, Var::Long(1));
  EXPECT_EQ(point->Unadvise(cookie), S_OK);
}

// A timer callback has no parameter for the caller's own data, so the count is a global, and the
// test resets it before use.
int g_timerCalls = 0;
void CALLBACK CountTimer(HWND, UINT, UINT_PTR, DWORD) { ++g_timerCalls; }

TEST_F(Events, IdlePassFollowsEachOutsideCall) {
  win32::UseDrivenClock();
  g_timerCalls = 0;
  UINT_PTR timer = SetTimer(nullptr, 0, 10, &CountTimer);
  ASSERT_NE(timer, 0u);
  // Moves the driven clock past the 10 ms interval. The timer is now due, but its callback waits
  // for an idle pass, so the count is still 0 on the next line.
  win32::AdvanceClock(20);
  EXPECT_EQ(g_timerCalls, 0);
  Get(App(), 0x188);  // any outside call ends with the idle pass
  EXPECT_EQ(g_timerCalls, 1);
  win32::AdvanceClock(20);
  // The clock moved by 20 ms, two intervals, yet one pass makes one call: the count goes from 1 to
  // 2, not to 3, and PumpIdle returns 1.
  EXPECT_EQ(sheet::ObjectModel::PumpIdle(), 1);
  EXPECT_EQ(g_timerCalls, 2);
  // The timer and the driven clock outlive the test body unless undone here; a timer left behind
  // would go on counting in the idle passes of later tests.
  KillTimer(nullptr, timer);
  win32::UseRealClock();
}

TEST_F(Events, RunReachesRegisteredMacros) {
  std::vector<double> seen;
  model.RegisterMacro(L"Book1!ShowRef", [&](std::span<const VARIANT> args, VARIANT& result) {
    for (const VARIANT& a : args) {
      // The arguments arrive as const VARIANTs, while the conversion to a number belongs to Var.
      // VariantCopy gives the local Var its own copy, so the caller's argument stays untouched.
      Var copy;
      VariantCopy(&copy, &a);
      seen.push_back(copy.AsDouble());
    }
    result.vt = VT_I4;
    result.lVal = 42;
  });
  Var r = Call(App(), 0x103, {Var::Text(L"Book1!ShowRef"), Var::Long(3), Var::Double(1.5)});
  EXPECT_EQ(r.AsDouble(), 42);
  // The macro's name is taken off the front and the rest arrive in calling order, 3 and then 1.5,
  // although DISPPARAMS carries them reversed.
  EXPECT_EQ(seen, (std::vector<double>{3, 1.5}));
  // Workbook-qualified names also reach a macro registered without its workbook.
  model.RegisterMacro(L"Plain", [](std::span<const VARIANT>, VARIANT& result) {
    result.vt = VT_BOOL;
    result.boolVal = VARIANT_TRUE;
  });
  EXPECT_EQ(Call(App(), 0x103, {Var::Text(L"'Book1'!Plain")}).boolVal, VARIANT_TRUE);
}

TEST_F(Events, ExecuteExcel4MacroReachesTheMacroSide) {
  Sheet1().SetValue(0, 0, sheet::Value::Num(4));
  Var v = Call(App(), 0x15E, {Var::Text(L"SUM(1,2)")});
  EXPECT_EQ(v.AsDouble(), 3);
  // References in macro text are R1C1.
  Var cell = Call(App(), 0x15E, {Var::Text(L"Sheet1!R1C1*2")});
  // Cell A1 was set to 4 above, so R1C1*2 gives 8.
  EXPECT_EQ(cell.AsDouble(), 8);
}

// ---- a COM add-in ----
struct Trace {
  std::vector<std::wstring> calls;
  int clicks = 0;
};
// The add-in is created through its class factory, so the test holds no pointer to it, and both
// sides meet in this global instead. It must point to a live Trace from before StartUp until the
// model has shut down, because the add-in's connection methods write to it without a check.
Trace* g_trace = nullptr;

class ClickSink : public CComObjectRootEx<CComSingleThreadModel>, public IDispatch {
 public:
  BEGIN_COM_MAP(ClickSink)
  COM_INTERFACE_ENTRY(IDispatch)
  COM_INTERFACE_ENTRY_IID(DIID__CommandBarButtonEvents, IDispatch)
  END_COM_MAP()
  STDMETHOD(GetTypeInfoCount)(UINT*) override { return E_NOTIMPL; }
  STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHOD(Invoke)(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    // Click has two parameters, the button and a by-reference cancel flag. In reversed order the
    // button is rgvarg[1]. Other events, or a click with no trace set, are accepted and ignored.
    if (id == 1 && params && params->cArgs == 2 && g_trace) {
      ++g_trace->clicks;
      // The control is the first parameter: its caption.
      g_trace->calls.push_back(L"Click " + Get(params->rgvarg[1].pdispVal, 0x60040003).AsText());
    }
    return S_OK;
  }
};

// Records each call from the host and mirrors its set-up on the way out: OnConnection keeps the
// application, OnStartupComplete uses it to add the button and its click sink, OnBeginShutdown
// removes both, and OnDisconnection lets the application go.
class TestAddIn : public CComObjectRootEx<CComSingleThreadModel>, public IDTExtensibility2 {
 public:
  BEGIN_COM_MAP(TestAddIn)
  COM_INTERFACE_ENTRY(IDTExtensibility2)
  COM_INTERFACE_ENTRY(IDispatch)
  END_COM_MAP()
  STDMETHOD(GetTypeInfoCount)(UINT*) override { return E_NOTIMPL; }
  STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  // Late-bound calls are refused, so the host has to call the IDTExtensibility2 methods through
  // the interface's own vtable.
  STDMETHOD(Invoke)(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }

  STDMETHOD(OnConnection)(IDispatch* application, ext_ConnectMode mode, IDispatch*, SAFEARRAY**) override {
    app_ = application;
    g_trace->calls.push_back(L"OnConnection " + std::to_wstring(mode) + L" " + Get(app_, 0x188).AsText());
    return S_OK;
  }
  STDMETHOD(OnDisconnection)(ext_DisconnectMode mode, SAFEARRAY**) override {
    g_trace->calls.push_back(L"OnDisconnection " + std::to_wstring(mode));
    // Drops the reference taken in OnConnection, so that the add-in and the application do not
    // keep each other alive after the disconnection.
    app_ = nullptr;
    return S_OK;
  }
  STDMETHOD(OnAddInsUpdate)(SAFEARRAY**) override {
    g_trace->calls.push_back(L"OnAddInsUpdate");
    return S_OK;
  }
  STDMETHOD(OnStartupComplete)(SAFEARRAY**) override {
    g_trace->calls.push_back(L"OnStartupComplete");
    // As the add-in does it: walk the bars from the last, find the Tools popup, add a button.
    CComPtr<IDispatch> bars = GetObj(app_, 0x59F);
    int count = static_cast<int>(Get(bars, 0x60030003).AsDouble());
    // Positions in these collections run from 1 to the count, hence the start at count and the end
    // at 1.
    for (int i = count; i >= 1; --i) {
      CComPtr<IDispatch> bar = GetObj(bars, 0, {Var::Int(i)});
      if (Get(bar, 0x6004000E).AsText() != L"Worksheet Menu Bar") continue;
      CComPtr<IDispatch> controls = GetObj(bar, 0x60040003);
      int n = static_cast<int>(Get(controls, 0x60030001).AsDouble());
      for (int k = n; k >= 1; --k) {
        CComPtr<IDispatch> control = GetObj(controls, 0, {Var::Int(k)});
        // The popup is recognised by its control id, not its caption. The tests pass the same
        // 30007 to MenuCaptions to list this menu.
        if (Get(control, 0x60040013).AsDouble() != 30007) continue;
        CComPtr<IDispatch> menu = GetObj(control, 0x60050001);
        // Leftovers of an earlier run are deleted until the look-up fails.
        while (true) {
          // The qualification is needed: inside this class a plain Invoke would name the IDispatch
          // method above, not the test helper.
          Outcome old = omtest::Invoke(menu, 0, DISPATCH_PROPERTYGET, {Var::Text(L"Ambre&lite...")});
          if (FAILED(old.hr)) break;
          Call(Obj(old.value), 0x60040007);
        }
        button_ = Obj(Call(menu, 0x60030000));
        Put(button_, 0x60040003, Var::Text(L"Ambre&lite..."));
        CComQIPtr<IConnectionPointContainer> cpc(button_.p);
        if (!cpc || FAILED(cpc->FindConnectionPoint(DIID__CommandBarButtonEvents, &point_))) return S_OK;
        // The local pointer goes out of scope at the return. After Advise the connection point
        // holds its own reference, and that keeps the sink alive until Unadvise.
        CComPtr<CComObject<ClickSink>> sink;
        ole::atl::MakeObject(sink);
        point_->Advise(sink->GetUnknown(), &cookie_);
        return S_OK;
      }
    }
    return S_OK;
  }
  STDMETHOD(OnBeginShutdown)(SAFEARRAY**) override {
    g_trace->calls.push_back(L"OnBeginShutdown");
    // The sink is detached while the button, its event source, still exists; then the button is
    // deleted. The checks cover a start-up that found no Tools menu or no connection point.
    if (point_) point_->Unadvise(cookie_);
    point_ = nullptr;
    if (button_) Call(button_, 0x60040007);
    button_ = nullptr;
    return S_OK;
  }

 private:
  CComPtr<IDispatch> app_;
  CComPtr<IDispatch> button_;
  CComPtr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
};

// SetUp writes this id to the registry under the ProgID and registers the class factory under it,
// so the look-up from ProgID to object ends at TestAddIn.
constexpr CLSID kTestAddInClsid{0x6F1D2A4B, 0x0000, 0x4000, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0xA0, 0x01}};

void SetDword(HKEY root, const std::wstring& key, const wchar_t* name, DWORD value) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr), ERROR_SUCCESS);
  RegSetValueExW(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
  RegCloseKey(k);
}

class ComAddIn : public OmTest {
 protected:
  void SetUp() override {
    win32::SetRegistryFile(L"");
    g_trace = &trace;
    wchar_t clsid[64];
    StringFromGUID2(kTestAddInClsid, clsid, 64);
    SetText(HKEY_CLASSES_ROOT, L"Test.OmAddin\\CLSID", nullptr, clsid);
    // LoadBehavior 3 asks the host to load the add-in at start-up. A 0, as for Off.Addin in the
    // last test, leaves it unloaded.
    SetDword(HKEY_CURRENT_USER, L"Software\\Microsoft\\Office\\Excel\\Addins\\Test.OmAddin", L"LoadBehavior", 3);
    CComPtr<IUnknown> factory;
    ASSERT_EQ(ole::atl::CreateClassFactory(&ole::atl::CreateInstance<TestAddIn>, IID_IUnknown,
                                           reinterpret_cast<void**>(&factory)),
              S_OK);
    // Registering the factory in this process lets COM create the class without a DLL path in the
    // registry. The cookie is what TearDown revokes.
    ASSERT_EQ(CoRegisterClassObject(kTestAddInClsid, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
  }
  void TearDown() override {
    // Shutdown comes first because it still calls into the add-in, which needs g_trace. A test may
    // have shut the model down already, so this can be the second call.
    model.ShutDown();
    CoRevokeClassObject(cookie);
    win32::ClearRegistry();
    g_trace = nullptr;
  }
  Trace trace;
  DWORD cookie = 0;
};

TEST_F(ComAddIn, CreatedConnectedInOrderAndClicked) {
  model.StartUp();
  EXPECT_TRUE(model.StartupMessages().empty());
  ASSERT_GE(trace.calls.size(), 3u);
  EXPECT_EQ(trace.calls[0], L"OnConnection 1 12.0");
  EXPECT_EQ(trace.calls[1], L"OnAddInsUpdate");
  EXPECT_EQ(trace.calls[2], L"OnStartupComplete");
  std::vector<std::wstring> tools = model.MenuCaptions(L"Worksheet Menu Bar", 30007);
  ASSERT_FALSE(tools.empty());
  EXPECT_EQ(tools.back(), L"Ambre&lite...");
  EXPECT_TRUE(model.ClickControl(L"Ambre&lite..."));
  EXPECT_EQ(trace.clicks, 1);
  EXPECT_EQ(trace.calls.back(), L"Click Ambre&lite...");
  EXPECT_FALSE(model.ClickControl(L"No such item"));
  model.ShutDown();
  ASSERT_GE(trace.calls.size(), 2u);
  EXPECT_EQ(trace.calls[trace.calls.size() - 2], L"OnBeginShutdown");
  EXPECT_EQ(trace.calls.back(), L"OnDisconnection 0");
  // The item is gone after shutdown.
  tools = model.MenuCaptions(L"Worksheet Menu Bar", 30007);
  // Either an empty menu or a different last item passes, since what else the menu holds is not
  // the point here.
  EXPECT_TRUE(tools.empty() || tools.back() != L"Ambre&lite...");
}

// Controls.Item names a control by caption or position; one that is not there is a bad index of
// the first argument (asked at every start for a menu item that is not there yet).
TEST_F(Events, ControlsItemAnswersAControlOrABadIndex) {
  CComPtr<IDispatch> bar = GetObj(GetObj(App(), 0x59F), 0, {Var::Text(L"Worksheet Menu Bar")});
  CComPtr<IDispatch> tools;
  CComPtr<IDispatch> controls = GetObj(bar, 0x60040003);
  for (int k = static_cast<int>(Get(controls, 0x60030001).AsDouble()); k >= 1 && !tools; --k) {
    CComPtr<IDispatch> control = GetObj(controls, 0, {Var::Int(k)});
    if (Get(control, 0x60040013).AsDouble() == 30007) tools = GetObj(control, 0x60050001);
  }
  ASSERT_TRUE(tools);
  CComPtr<IDispatch> added = Obj(Call(tools, 0x60030000));
  Put(added, 0x60040003, Var::Text(L"Ambre&lite..."));
  // Counted after the addition. New controls go to the end, so the added button is at position
  // count.
  const int count = static_cast<int>(Get(tools, 0x60030001).AsDouble());

  struct Case {
    Var key;
    HRESULT hr;
  };
  // The caption matches without regard to case but must match whole: "Ambre&lite" without the dots
  // finds nothing. Positions 0 and count + 1 lie just outside the valid range of 1 to count.
  Case cases[] = {{Var::Text(L"AMBRE&LITE..."), S_OK}, {Var::Int(count), S_OK},  {Var::Text(L"Ambre&lite"), DISP_E_BADINDEX},
                  {Var::Int(count + 1), DISP_E_BADINDEX},     {Var::Int(0), DISP_E_BADINDEX}};
  for (Case& c : cases) {
    Outcome item = omtest::Invoke(tools, 0, DISPATCH_PROPERTYGET, {std::move(c.key)});
    EXPECT_EQ(item.hr, c.hr);
    if (c.hr == S_OK) {
      EXPECT_EQ(Get(Obj(item.value), 0x60040003).AsText(), L"Ambre&lite...");
    } else {
      EXPECT_EQ(item.argErr, 0u);
      EXPECT_EQ(item.value.vt, VT_EMPTY);
    }
  }
}

TEST_F(ComAddIn, UnknownProgIdIsReportedNotFatal) {
  SetDword(HKEY_CURRENT_USER, L"Software\\Microsoft\\Office\\Excel\\Addins\\Missing.Addin", L"LoadBehavior", 3);
  SetDword(HKEY_CURRENT_USER, L"Software\\Microsoft\\Office\\Excel\\Addins\\Off.Addin", L"LoadBehavior", 0);
  SetText(HKEY_CURRENT_USER, L"Software\\Microsoft\\Office\\12.0\\Excel\\Options", L"OPEN", L"/R \"/nowhere/none.xll\"");
  model.StartUp();
  ASSERT_EQ(model.StartupMessages().size(), 2u);  // the missing XLL and the missing class
  // The good add-in registered in SetUp is still connected in spite of the two failures.
  EXPECT_EQ(trace.calls.front(), L"OnConnection 1 12.0");
}

}  // namespace
