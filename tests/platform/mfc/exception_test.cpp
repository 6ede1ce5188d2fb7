// The exceptions: thrown by pointer and caught as CException*, their run-time classes, their
// messages (copied and cut to the caller's buffer), Delete for static and allocated ones, and
// ReportError through the message-box hook.
#include <gtest/gtest.h>

#include "afx.h"
#include "win32/testing.h"

namespace {

// Returns the exception without deleting it, so that is left to the caller. Null means that
// thrower returned normally. The parameter is a plain function pointer, which only lambdas without
// captures convert to.
CException* Catch(void (*thrower)()) {
  try {
    thrower();
  } catch (CException* e) {
    return e;
  }
  return nullptr;
}

TEST(ExceptionTest, ThrowFunctionsAndRuntimeClasses) {
  struct Case {
    void (*thrower)();
    CRuntimeClass* cls;
    SCODE sc;
  };
  // The last column is the code that COleException::Process gives: a COleException yields the code
  // it was thrown with, the others one that goes with their class.
  const Case cases[] = {
      {[] { AfxThrowMemoryException(); }, RUNTIME_CLASS(CMemoryException), E_OUTOFMEMORY},
      {[] { AfxThrowNotSupportedException(); }, RUNTIME_CLASS(CNotSupportedException), E_NOTIMPL},
      {[] { AfxThrowInvalidArgException(); }, RUNTIME_CLASS(CInvalidArgException), E_INVALIDARG},
      {[] { AfxThrowUserException(); }, RUNTIME_CLASS(CUserException), E_UNEXPECTED},
      {[] { AfxThrowOleException(DISP_E_TYPEMISMATCH); }, RUNTIME_CLASS(COleException), DISP_E_TYPEMISMATCH},
  };
  for (const Case& c : cases) {
    CException* e = Catch(c.thrower);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->IsKindOf(c.cls)) << c.cls->m_lpszClassName;
    EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CException)));
    EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CObject)));
    // IsKindOf also accepts base classes; this pins down the exact class.
    EXPECT_EQ(e->GetRuntimeClass(), c.cls);
    EXPECT_EQ(COleException::Process(e), c.sc);
    e->Delete();  // frees the allocated one; the static ones stay (LeakSanitizer checks both)
  }
  // The caught objects are not deleted here, since these two kinds are static and nothing was
  // allocated.
  EXPECT_FALSE(Catch([] { AfxThrowInvalidArgException(); })->IsKindOf(RUNTIME_CLASS(CMemoryException)));
  EXPECT_FALSE(Catch([] { AfxThrowMemoryException(); })->IsKindOf(nullptr));
  EXPECT_EQ(COleException::Process(nullptr), E_UNEXPECTED);
}

TEST(ExceptionTest, TheSimpleExceptionsAreOneObjectPerKind) {
  CException* a = Catch([] { AfxThrowInvalidArgException(); });
  CException* b = Catch([] { AfxThrowInvalidArgException(); });
  EXPECT_EQ(a, b);
  // With m_bAutoDelete false, Delete does not free the object, so the two calls below do no harm.
  EXPECT_FALSE(a->m_bAutoDelete);
  a->Delete();
  a->Delete();  // harmless
}

TEST(ExceptionTest, GetErrorMessageCopiesAndCuts) {
  // FALSE turns auto-delete off, as an object on the stack needs.
  CInvalidArgException e(FALSE);
  wchar_t buffer[64];
  // Starts at 99 so that the 0 expected below must have been written by the call.
  UINT help = 99;
  EXPECT_TRUE(e.GetErrorMessage(buffer, 64, &help));
  EXPECT_STREQ(buffer, L"An invalid argument was encountered.");
  EXPECT_EQ(help, 0u);
  wchar_t small[4];
  EXPECT_TRUE(e.GetErrorMessage(small, 4));
  // Four places hold three characters and the terminator.
  EXPECT_STREQ(small, L"An ");
  EXPECT_FALSE(e.GetErrorMessage(nullptr, 10));
  EXPECT_FALSE(e.GetErrorMessage(buffer, 0));

  CUserException user(FALSE);
  // Puts a character in first, to show that a call without a message still empties the buffer.
  buffer[0] = L'x';
  EXPECT_FALSE(user.GetErrorMessage(buffer, 64));
  EXPECT_STREQ(buffer, L"");

  EXPECT_TRUE(CMemoryException(FALSE).GetErrorMessage(buffer, 64));
  EXPECT_STREQ(buffer, L"Out of memory.");
}

TEST(ExceptionTest, OleExceptionsTellTheSystemTextOfTheirCode) {
  COleException e(E_INVALIDARG, FALSE);
  wchar_t expected[256] = {};
  // Asks the system for the text, so the test does not depend on its wording.
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                 static_cast<DWORD>(E_INVALIDARG), 0, expected, 256, nullptr);
  // Without this, two empty texts would compare as equal.
  ASSERT_GT(n, 0u);
  wchar_t buffer[256];
  EXPECT_TRUE(e.GetErrorMessage(buffer, 256));
  EXPECT_STREQ(buffer, expected);
  EXPECT_EQ(e.m_sc, E_INVALIDARG);
}

TEST(ExceptionTest, ReportErrorShowsTheMessage) {
  std::vector<win32::MessageBoxRequest> shown;
  auto previous = win32::SetMessageBoxHook([&](const win32::MessageBoxRequest& r) {
    shown.push_back(r);
    return IDOK;
  });
  CNotSupportedException notSupported(FALSE);
  EXPECT_EQ(notSupported.ReportError(MB_OK | MB_ICONERROR), IDOK);
  CUserException user(FALSE);
  // This class has no message of its own, so ReportError falls back to a general text.
  user.ReportError();
  // Done before the ASSERT, which could leave the test early with a hook that refers to the dead
  // vector.
  win32::SetMessageBoxHook(previous);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].text, L"The operation is not supported.");
  EXPECT_EQ(shown[0].type, MB_OK | MB_ICONERROR);
  EXPECT_EQ(shown[1].text, L"No error message is available.");
}

}  // namespace
