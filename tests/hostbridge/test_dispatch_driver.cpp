// Excel::CDispatchDriver and Excel::CComException against a recording dispatch, and the late-bound
// helpers.
#include <gtest/gtest.h>

#include "hostbridge/dispatch_driver.h"
#include "hostbridge/late_bound.h"
#include "support/recording_dispatch.h"

namespace {

using testsupport::Answer;
using testsupport::RecordedCall;
using testsupport::RecordingDispatch;
using testsupport::Var;

// Runs Excel::CDispatchDriver and the late-bound helpers against a RecordingDispatch, which
// answers by member id and keeps its calls for inspection. InvokeHelper reads its variable
// arguments by the VTS_ string, sends them as variants and converts the answer to the requested
// type. The tests therefore look at both ends: the recorded arguments and the caller's output
// variable. Failures of the driver surface as CComException, while the late-bound functions return
// an HRESULT.
TEST(DispatchDriver, BoolPropertyReadsOneAndBoolArgumentIsSentAsMinusOne) {
  auto obj = RecordingDispatch::Create();
  obj->Property(7, Var::Bool(true));
  Excel::CDispatchDriver d(obj, FALSE);
  BOOL value = 5;
  d.InvokeHelper(7, DISPATCH_PROPERTYGET, VT_BOOL, &value, VTS_NONE);
  EXPECT_EQ(value, 1);
  d.InvokeHelper(7, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, VTS_BOOL, 1);
  const RecordedCall& put = obj->Calls().back();
  ASSERT_EQ(put.args.size(), 1u);
  EXPECT_EQ(put.args[0].v.vt, VT_BOOL);
  EXPECT_EQ(put.args[0].v.boolVal, VARIANT_TRUE);
  ASSERT_EQ(put.named.size(), 1u);
  EXPECT_EQ(put.named[0], DISPID_PROPERTYPUT);
}

TEST(DispatchDriver, ArgumentsArriveInOrderWithTheirTypes) {
  auto obj = RecordingDispatch::Create();
  obj->On(9, [](const RecordedCall&) { return Answer::Value(Var()); });
  Excel::CDispatchDriver d(obj, FALSE);
  VARIANT extra;
  VariantInit(&extra);
  extra.vt = VT_I4;
  extra.lVal = 77;
  // The VTS_ literals join into one string that must match the arguments in number and type, since
  // the compiler cannot check it. Small integers travel as int and are cut to size: 70000 arrives
  // as the 16-bit 4464, and 0x1FF as the byte 0xFF.
  d.InvokeHelper(9, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_I2 VTS_I4 VTS_R8 VTS_BSTR VTS_VARIANT VTS_UI1, 70000,
                 -5, 2.5, L"text", &extra, 0x1FF);
  const RecordedCall& call = obj->Calls().back();
  ASSERT_EQ(call.args.size(), 6u);
  // The recorder lists arguments in call order, although IDispatch itself receives them last
  // first.
  EXPECT_EQ(call.args[0].v.vt, VT_I2);
  EXPECT_EQ(call.args[0].v.iVal, static_cast<SHORT>(70000 & 0xFFFF));
  EXPECT_EQ(call.args[1].v.lVal, -5);
  EXPECT_EQ(call.args[2].v.dblVal, 2.5);
  EXPECT_EQ(call.args[3].AsText(), L"text");
  EXPECT_EQ(call.args[4].v.lVal, 77);
  EXPECT_EQ(call.args[5].v.bVal, 0xFF);
}

TEST(DispatchDriver, TextResultIsConvertedFromANumber) {
  auto obj = RecordingDispatch::Create();
  // The property holds a double, but VT_BSTR asks for text, so the driver must convert the value
  // before it fills the CString.
  obj->Property(3, Var::Double(4.5));
  Excel::CDispatchDriver d(obj, FALSE);
  CString text;
  d.InvokeHelper(3, DISPATCH_PROPERTYGET, VT_BSTR, &text, VTS_NONE);
  EXPECT_EQ(text, CString(L"4.5"));
}

TEST(DispatchDriver, EmptyWrapperIsQuietAndValueInitialisesItsResult) {
  Excel::CDispatchDriver d;
  // All three outputs start with stale values, so the zero, empty and null results show that they
  // were reset. The fake pointer 0x1 may only be overwritten; releasing it would crash.
  LONG number = 99;
  CString text(L"stale");
  IDispatch* object = reinterpret_cast<IDispatch*>(0x1);
  EXPECT_NO_THROW(d.InvokeHelper(1, DISPATCH_PROPERTYGET, VT_I4, &number, VTS_NONE));
  EXPECT_NO_THROW(d.InvokeHelper(1, DISPATCH_PROPERTYGET, VT_BSTR, &text, VTS_NONE));
  EXPECT_NO_THROW(d.InvokeHelper(1, DISPATCH_PROPERTYGET, VT_DISPATCH, &object, VTS_NONE));
  EXPECT_EQ(number, 0);
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_EQ(object, nullptr);
}

TEST(DispatchDriver, FailureWithoutDescriptionCarriesTheSystemText) {
  auto obj = RecordingDispatch::Create();
  obj->On(4, [](const RecordedCall&) { return Answer::Fail(E_ACCESSDENIED); });
  Excel::CDispatchDriver d(obj, FALSE);
  try {
    d.InvokeHelper(4, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, VTS_I4, 1);
    // Reached only if nothing was thrown; without it the test would pass without checking
    // anything.
    FAIL() << "no exception";
  } catch (Excel::CComException& e) {
    EXPECT_EQ(e.code, E_ACCESSDENIED);
    EXPECT_TRUE(e.description.IsEmpty());
    // Only the length is checked, because the system's wording depends on its language.
    EXPECT_GT(std::wcslen(e.GetErrorMessage()), 0u);
  }
}

TEST(DispatchDriver, ExceptionInformationIsFilledFirstAndReportsScodeWhenWCodeIsZero) {
  auto obj = RecordingDispatch::Create();
  obj->On(5, [](const RecordedCall&) {
    Answer a;
    a.scode = E_INVALIDARG;
    // The recorder supplies its texts only through the deferred fill-in callback, so the driver
    // must call that before it reads the exception information. With no wCode set, the reported
    // code comes from scode.
    a.deferredFill = true;
    return a;
  });
  obj->On(6, [](const RecordedCall&) {
    Answer a;
    a.wCode = 1004;
    a.description = L"Cannot do that";
    return a;
  });
  Excel::CDispatchDriver d(obj, FALSE);
  try {
    d.InvokeHelper(5, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_NONE);
    FAIL();
  } catch (Excel::CComException& e) {
    EXPECT_EQ(e.code, E_INVALIDARG);
    EXPECT_EQ(e.description, CString(L"filled by deferred fill-in"));
    EXPECT_EQ(e.source, CString(L"Recorder"));
  }
  try {
    d.InvokeHelper(6, DISPATCH_METHOD, VT_EMPTY, nullptr, VTS_NONE);
    FAIL();
  } catch (Excel::CComException& e) {
    EXPECT_EQ(e.code, 1004);
    // When the server gives a description, it is the message, and no system text replaces it.
    EXPECT_STREQ(e.GetErrorMessage(), L"Cannot do that");
  }
}

TEST(DispatchDriver, UnconvertibleResultThrowsInvalidArgAndLeavesTheOutputEmpty) {
  auto obj = RecordingDispatch::Create();
  obj->Property(8, Var::Text(L"not a number"));
  Excel::CDispatchDriver d(obj, FALSE);
  // Starts at 12 and must end at 0: the output is cleared even though the conversion fails and the
  // call throws.
  LONG value = 12;
  try {
    d.InvokeHelper(8, DISPATCH_PROPERTYGET, VT_I4, &value, VTS_NONE);
    FAIL();
  } catch (const Excel::CComException& e) {
    EXPECT_EQ(e.code, E_INVALIDARG);
  }
  EXPECT_EQ(value, 0);
}

TEST(DispatchDriver, CopiesShareAndReleaseTheirReference) {
  auto obj = RecordingDispatch::Create();
  const LONG before = obj->RefCount();
  {
    // This reference is the one that owner, built with TRUE, takes over and releases. Owner, copy
    // and assigned then hold one each, hence before + 3, and the count returns to before when the
    // block ends.
    obj->AddRef();
    Excel::CDispatchDriver owner(obj, TRUE);
    Excel::CDispatchDriver copy(owner);
    Excel::CDispatchDriver assigned;
    assigned = copy;
    // Self-assignment must leave the count unchanged and the object attached.
    assigned = assigned;
    EXPECT_EQ(obj->RefCount(), before + 3);
  }
  EXPECT_EQ(obj->RefCount(), before);
}

TEST(DispatchDriver, ByNameLooksTheIdUp) {
  auto obj = RecordingDispatch::Create();
  obj->Name(L"LanguageID", 42).Property(42, Var::Long(1031));
  Excel::CDispatchDriver d(obj, FALSE);
  LONG id = 0;
  d.InvokeHelperByName(L"LanguageID", DISPATCH_PROPERTYGET, VT_I4, &id, VTS_NONE);
  EXPECT_EQ(id, 1031);
  // A name the object does not know fails in the lookup and is thrown like any other failure.
  EXPECT_THROW(d.InvokeHelperByName(L"Nothing", DISPATCH_PROPERTYGET, VT_I4, &id, VTS_NONE), Excel::CComException);
}

TEST(LateBound, NullObjectsGiveEPointer) {
  VARIANT v;
  VariantInit(&v);
  // An invalid preset shows that the output is set to null even when the call is refused.
  IDispatch* out = reinterpret_cast<IDispatch*>(0x1);
  LONG number = 5;
  EXPECT_EQ(GetPropertyByName(nullptr, L"Name", &v), E_POINTER);
  EXPECT_EQ(GetDispatchPropertyByName(nullptr, L"Parent", &out), E_POINTER);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(GetLongPropertyByName(nullptr, L"Count", &number), E_POINTER);
  EXPECT_EQ(number, 0);
  EXPECT_EQ(InvokeMethodByName(nullptr, L"Activate", &v, 0), E_POINTER);
}

TEST(LateBound, MethodCallIsRetriedAsPropertyGet) {
  auto obj = RecordingDispatch::Create();
  auto item = RecordingDispatch::Create(L"item");
  obj->Name(L"Item", 0xAA).On(
      0xAA, [&](const RecordedCall& c) {
        // Refuses a pure method call only. The retry carries both flags, which this test does not
        // match, and it must send the index 2 again.
        if (c.flags == DISPATCH_METHOD) return Answer::Fail(DISP_E_MEMBERNOTFOUND);
        return Answer::Value(Var::Object(item));
      });
  IDispatch* found = nullptr;
  ASSERT_EQ(GetDispatchItemByIndex(obj, L"Item", &found, 2), S_OK);
  EXPECT_EQ(found, static_cast<IDispatch*>(item));
  // The returned object carries a reference that belongs to the caller.
  found->Release();
  const auto calls = obj->CallsOf(0xAA);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].flags, DISPATCH_METHOD | DISPATCH_PROPERTYGET);
  EXPECT_EQ(calls[1].args.at(0).v.lVal, 2);
}

TEST(LateBound, NonObjectResultIsEPointer) {
  auto obj = RecordingDispatch::Create();
  obj->Name(L"Parent", 0x96).Property(0x96, Var::Long(3));
  IDispatch* out = nullptr;
  // The call itself succeeds, but a number is no object. The text getter below accepts the same
  // answer and converts 3 to "3", in a BSTR the caller must free.
  EXPECT_EQ(GetDispatchPropertyByName(obj, L"Parent", &out), E_POINTER);
  EXPECT_EQ(out, nullptr);
  BSTR text = nullptr;
  ASSERT_EQ(GetStringPropertyByName(obj, L"Parent", &text), S_OK);
  EXPECT_STREQ(text, L"3");
  SysFreeString(text);
}

}  // namespace
