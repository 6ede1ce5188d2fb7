// Result messages from the add-in's string table (see result_message.h).
#include "result_message.h"

namespace xlhost {

namespace {

constexpr UINT kFirstResultText = 1300;
constexpr int kLastTabledResult = 24;
constexpr int kUnexpectedError = 999;
constexpr UINT kUnexpectedErrorText = 1747;

}  // namespace

std::wstring ResultMessage(HMODULE addin, int code) {
  if (addin == nullptr) return {};
  UINT id = 0;
  if (code >= 0 && code <= kLastTabledResult)
    id = kFirstResultText + static_cast<UINT>(code);
  else if (code == kUnexpectedError)
    id = kUnexpectedErrorText;
  else
    return {};
  const wchar_t* text = nullptr;
  const int length = LoadStringW(addin, id, reinterpret_cast<LPWSTR>(&text), 0);
  if (length <= 0 || text == nullptr) return {};
  std::wstring message(text, static_cast<size_t>(length));
  // A format waits for the details (the interpreter's error and its cell) that only the add-in has.
  if (message.find(L'%') != std::wstring::npos) return {};
  return message;
}

}  // namespace xlhost
