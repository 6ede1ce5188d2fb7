// Events run inside the action that raised them: a sink that posts a window message and calls
// back into the object model does not see its message dispatched during the event; the message
// waits for the idle pass that follows the action.
#include <functional>

#include "om_support.h"
#include "sheet/capi/dispatcher.h"
#include "sheet/capi/host.h"
#include "sheet/capi/records.h"
#include "windows.h"

using namespace omtest;

namespace {

int g_delivered = 0;
constexpr UINT kPosted = WM_USER + 7;

LRESULT CALLBACK CountingProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kPosted) {
    ++g_delivered;
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Runs `onChange` with the changed sheet's object for every SheetChange event.
class ChangeSink : public CComObjectRootEx<CComSingleThreadModel>, public IDispatch {
 public:
  BEGIN_COM_MAP(ChangeSink)
  COM_INTERFACE_ENTRY(IDispatch)
  COM_INTERFACE_ENTRY_IID(DIID_AppEvents, IDispatch)
  END_COM_MAP()
  STDMETHOD(GetTypeInfoCount)(UINT*) override { return E_NOTIMPL; }
  STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHOD(Invoke)(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    if (id == DISPID_APPEVENTS_SHEETCHANGE && params && params->cArgs == 2 && onChange)
      onChange(params->rgvarg[1].pdispVal);
    return S_OK;
  }
  std::function<void(IDispatch*)> onChange;
};

class EventIdle : public OmTest {
 protected:
  void SetUp() override {
    WNDCLASSW wc{};
    wc.lpfnWndProc = CountingProcedure;
    wc.lpszClassName = L"OmEventIdleWindow";
    RegisterClassW(&wc);
    window = CreateWindowExW(0, L"OmEventIdleWindow", L"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    g_delivered = 0;
    CComQIPtr<IConnectionPointContainer> container(App());
    ASSERT_TRUE(container);
    ASSERT_EQ(container->FindConnectionPoint(DIID_AppEvents, &point), S_OK);
    ASSERT_EQ(ole::atl::MakeObject(sink), S_OK);
    ASSERT_EQ(point->Advise(sink->GetUnknown(), &cookie), S_OK);
    // The sink posts a message, then calls back into the object model (the sheet's name), and
    // notes how many messages had been dispatched when its call returned.
    sink->onChange = [this](IDispatch* sheetObject) {
      ++events;
      PostMessageW(window, kPosted, 0, 0);
      name = Get(sheetObject, 0x6E).AsText();
      deliveredDuringEvent += g_delivered;
    };
  }
  void TearDown() override {
    point->Unadvise(cookie);
    DestroyWindow(window);
    UnregisterClassW(L"OmEventIdleWindow", nullptr);
  }

  HWND window = nullptr;
  CComPtr<IConnectionPoint> point;
  CComPtr<CComObject<ChangeSink>> sink;
  DWORD cookie = 0;
  int events = 0;
  int deliveredDuringEvent = 0;
  std::wstring name;
};

TEST_F(EventIdle, CoreEditDefersTheIdlePassToTheNextOne) {
  Sheet1().SetValue(0, 0, sheet::Value::Num(5));
  EXPECT_EQ(events, 1);
  EXPECT_EQ(name, L"Sheet1");
  EXPECT_EQ(deliveredDuringEvent, 0);
  EXPECT_EQ(g_delivered, 0);  // nothing ran an idle pass since
  EXPECT_EQ(sheet::ObjectModel::PumpIdle(), 1);
  EXPECT_EQ(g_delivered, 1);
}

TEST_F(EventIdle, CoreEditFollowedByAnOutsideCallDispatchesAtItsEnd) {
  Sheet1().SetValue(0, 0, sheet::Value::Num(5));
  EXPECT_EQ(g_delivered, 0);
  Get(App(), 0x188);  // any outside call ends with the idle pass
  EXPECT_EQ(g_delivered, 1);
}

TEST_F(EventIdle, CApiEditInsideAMacroWaitsForTheReturnToIdle) {
  {
    sheet::capi::MacroContextScope macro;
    XLREF12 cell{0, 0, 0, 0};
    XLOPER12 target = sheet::capi::MakeRef(sheet::capi::SheetIdOf(Sheet1()), std::span<const XLREF12>(&cell, 1));
    XLOPER12 value = sheet::capi::MakeNum(7);
    XLOPER12* args[] = {&target, &value};
    EXPECT_EQ(sheet::capi::CallHost(app, xlSet, args, nullptr), xlretSuccess);
    sheet::capi::FreeContents(target);
    EXPECT_EQ(Sheet1().GetValue(0, 0).number(), 7);
    EXPECT_EQ(events, 1);
    // An object-model call of the macro does not reach idle either.
    Get(App(), 0x188);
    EXPECT_EQ(g_delivered, 0);
  }
  EXPECT_EQ(deliveredDuringEvent, 0);
  EXPECT_EQ(g_delivered, 0);
  EXPECT_EQ(sheet::ObjectModel::PumpIdle(), 1);  // the host's return to idle
  EXPECT_EQ(g_delivered, 1);
}

TEST_F(EventIdle, ObjectModelCallsInsideAMacroLeaveQueuedMessagesQueued) {
  PostMessageW(window, kPosted, 0, 0);
  {
    sheet::capi::MacroContextScope macro;
    Put(Range(L"Sheet1!A2"), 0x56C, Var::Double(1));
    EXPECT_EQ(Get(Range(L"Sheet1!A2"), 0x6).AsDouble(), 1);
    EXPECT_EQ(g_delivered, 0);
    EXPECT_EQ(events, 1);
  }
  EXPECT_EQ(g_delivered, 0);
  Get(App(), 0x188);  // an outside call afterwards ends at idle
  EXPECT_EQ(g_delivered, 2);
}

TEST_F(EventIdle, ObjectModelEditDispatchesWhenTheCallEnds) {
  Put(Range(L"Sheet1!A1"), 0x56C, Var::Double(6));
  EXPECT_EQ(events, 1);
  EXPECT_EQ(deliveredDuringEvent, 0);
  EXPECT_EQ(g_delivered, 1);
}

}  // namespace
