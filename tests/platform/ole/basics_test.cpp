// BSTR lengths, GUID texts, error information per thread and DispGetParam.
#include <gtest/gtest.h>

#include <thread>

#include "ole/atl.h"

namespace {

// Calls the string, identifier, error-object and argument-lookup functions directly and compares
// their results and codes with fixed values. Each test stands alone and frees the memory it is
// given. The error object is the one piece of state kept outside the tests: it belongs to a
// thread, has to be set before it can be read, and is gone once read.
TEST(Bstr, LengthsKeepEmbeddedZeros) {
  const wchar_t withZero[] = {L'a', 0, L'b'};
  BSTR b = SysAllocStringLen(withZero, 3);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(SysStringLen(b), 3u);
  EXPECT_EQ(SysStringByteLen(b), 3 * sizeof(wchar_t));
  EXPECT_EQ(b[1], 0);
  EXPECT_EQ(b[3], 0);  // terminated
  ASSERT_TRUE(SysReAllocString(&b, L"longer text"));
  EXPECT_EQ(SysStringLen(b), 11u);
  // "longer " takes seven characters, so b + 7 points at "text" within the buffer being replaced.
  // The source has to be copied before the old string is freed.
  ASSERT_TRUE(SysReAllocStringLen(&b, b + 7, 4));  // from inside itself
  EXPECT_STREQ(b, L"text");
  SysFreeString(b);
  BSTR bytes = SysAllocStringByteLen("abc", 3);
  EXPECT_EQ(SysStringByteLen(bytes), 3u);
  // The character count is the byte count divided by sizeof(wchar_t), rounded down: with a
  // four-byte wchar_t, 3 / 4 gives 0.
  EXPECT_EQ(SysStringLen(bytes), 0u);
  SysFreeString(bytes);
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  SysFreeString(nullptr);
  BSTR zeros = SysAllocStringLen(nullptr, 2);
  EXPECT_EQ(SysStringLen(zeros), 2u);
  SysFreeString(zeros);
  CComBSTR owned(L"abc");
  owned += L"def";
  EXPECT_EQ(owned.Length(), 6u);
  EXPECT_TRUE(owned == L"abcdef");
}

TEST(Guid, TextFormBothWays) {
  wchar_t text[CHARS_IN_GUID];
  EXPECT_EQ(StringFromGUID2(IID_IDispatch, text, CHARS_IN_GUID), 39);
  EXPECT_STREQ(text, L"{00020400-0000-0000-C000-000000000046}");
  // The text has 38 characters and the count includes the terminator, so 39 is the smallest buffer
  // that works; one less gives 0.
  EXPECT_EQ(StringFromGUID2(IID_IDispatch, text, 38), 0);
  IID iid;
  EXPECT_EQ(IIDFromString(L"{b196b284-bab4-101a-b69c-00aa00341d07}", &iid), S_OK);
  EXPECT_TRUE(IsEqualGUID(iid, IID_IConnectionPointContainer));
  // The last group is one digit short here, and the next string lacks its braces.
  EXPECT_EQ(IIDFromString(L"{B196B284-BAB4-101A-B69C-00AA00341D0}", &iid), CO_E_IIDSTRING);
  EXPECT_EQ(IIDFromString(L"B196B284-BAB4-101A-B69C-00AA00341D07", &iid), CO_E_IIDSTRING);
  CLSID clsid;
  // G is no hexadecimal digit. The same kind of mistake has a different code here than in
  // IIDFromString.
  EXPECT_EQ(CLSIDFromString(L"{G196B284-BAB4-101A-B69C-00AA00341D07}", &clsid), CO_E_CLASSSTRING);
  EXPECT_EQ(CLSIDFromString(nullptr, &clsid), E_INVALIDARG);
  wchar_t* allocated = nullptr;
  ASSERT_EQ(StringFromCLSID(DIID_AppEvents, &allocated), S_OK);
  EXPECT_STREQ(allocated, L"{00024413-0000-0000-C000-000000000046}");
  CoTaskMemFree(allocated);
  GUID a, b;
  ASSERT_EQ(CoCreateGuid(&a), S_OK);
  ASSERT_EQ(CoCreateGuid(&b), S_OK);
  EXPECT_FALSE(a == b);
  // The top four bits of Data3 hold the GUID version; 4 marks a random one.
  EXPECT_EQ(a.Data3 >> 12, 4);
}

TEST(ErrorInfo, SetAndReadBackPerThread) {
  CComPtr<ICreateErrorInfo> create;
  ASSERT_EQ(CreateErrorInfo(&create), S_OK);
  create->SetSource(const_cast<LPOLESTR>(L"Lib.Class.1"));
  create->SetDescription(const_cast<LPOLESTR>(L"It failed."));
  create->SetGUID(IID_IDispatch);
  CComQIPtr<IErrorInfo> info(create.p);
  ASSERT_TRUE(info);
  ASSERT_EQ(SetErrorInfo(0, info), S_OK);
  std::thread other([] {
    IErrorInfo* none = nullptr;
    EXPECT_EQ(GetErrorInfo(0, &none), S_FALSE);  // another thread has its own
    EXPECT_EQ(none, nullptr);
  });
  // Joined before the read below, so the other thread has looked while the object was still set on
  // this one.
  other.join();
  CComPtr<IErrorInfo> read;
  ASSERT_EQ(GetErrorInfo(0, &read), S_OK);
  CComBSTR source, description;
  read->GetSource(&source);
  read->GetDescription(&description);
  EXPECT_TRUE(source == L"Lib.Class.1");
  EXPECT_TRUE(description == L"It failed.");
  GUID guid;
  read->GetGUID(&guid);
  EXPECT_TRUE(guid == IID_IDispatch);
  IErrorInfo* again = nullptr;
  EXPECT_EQ(GetErrorInfo(0, &again), S_FALSE);  // reading took it
  EXPECT_EQ(GetErrorInfo(0, nullptr), E_INVALIDARG);
  EXPECT_EQ(SetErrorInfo(1, nullptr), E_INVALIDARG);
}

TEST(DispGetParam, PositionsCountFromTheEndAndNamedArgumentsWin) {
  CComVariant args[3];
  args[0] = CComVariant(L"named");  // named argument with DISPID 5
  args[1] = CComVariant(L"2.5");    // the second positional parameter
  args[2] = CComVariant(7);         // the first positional parameter
  DISPID named[] = {5};
  // rgvarg holds named arguments first, then the positional ones in reverse. With three arguments,
  // position 0 is at index 2 and position 1 at index 1.
  DISPPARAMS params{args, named, 3, 1};
  CComVariant out;
  ASSERT_EQ(DispGetParam(&params, 0, VT_I4, &out, nullptr), S_OK);
  EXPECT_EQ(out.lVal, 7);
  ASSERT_EQ(DispGetParam(&params, 1, VT_R8, &out, nullptr), S_OK);
  EXPECT_EQ(out.dblVal, 2.5);
  ASSERT_EQ(DispGetParam(&params, 5, VT_BSTR, &out, nullptr), S_OK);
  EXPECT_STREQ(out.bstrVal, L"named");
  // Position 2 would land on index 0, but that argument is named 5 and does not count as
  // positional.
  EXPECT_EQ(DispGetParam(&params, 2, VT_I4, &out, nullptr), DISP_E_PARAMNOTFOUND);
  UINT argErr = 99;
  EXPECT_EQ(DispGetParam(&params, 5, VT_I4, &out, &argErr), DISP_E_TYPEMISMATCH);
  // The index refers to rgvarg, where the text that cannot become a number is at 0.
  EXPECT_EQ(argErr, 0u);
  EXPECT_EQ(DispGetParam(nullptr, 0, VT_I4, &out, nullptr), E_INVALIDARG);
}

}  // namespace
