// Excel::CComException: the description, or the system's message text for the HRESULT.
#include "hostbridge/com_exception.h"

#include <cwchar>

namespace Excel {

CComException::CComException(HRESULT code_) : code(code_), helpContext(0), message{} {}

// A null string is stored as an empty one, so the members can be read without null checks.
CComException::CComException(HRESULT code_, const wchar_t* description_, const wchar_t* source_,
                             const wchar_t* helpFile_, DWORD helpContext_)
    : code(code_),
      description(description_ ? description_ : L""),
      source(source_ ? source_ : L""),
      helpFile(helpFile_ ? helpFile_ : L""),
      helpContext(helpContext_),
      message{} {}

// The pointer belongs to this object and is valid only while the exception lives unchanged.
const wchar_t* CComException::GetErrorMessage() {
  if (!description.IsEmpty()) return description.GetString();
  message[0] = 0;
  // Inserts are ignored because no arguments are passed for them.
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                 static_cast<DWORD>(code), 0, message, static_cast<DWORD>(std::size(message)), nullptr);
  // Without a system text, code 0x800A03EC reads "Error 0x800A03EC".
  if (n == 0) std::swprintf(message, std::size(message), L"Error 0x%08X", static_cast<unsigned>(code));
  return message;
}

}  // namespace Excel
