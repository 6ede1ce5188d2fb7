// The process's error map over the built-in table, with the override file read on first use.
#include <afx.h>

#include <cstdlib>
#include <cwchar>

#include "hostbridge/addin_module.h"
#include "hostbridge/text_helpers.h"
#include "objectmodel/sdk_errors.h"
#include "objectmodel/tag_file_reader.h"

namespace Ambrel {

// Turns a theme and an error number into message text. The first lookup fills the map from the
// built-in table and then from the override file, whose records replace built-in ones with the
// same key; later lookups only search. A pair found in neither source gets a general sentence that
// carries both numbers. GetSDKErrorText keeps one static map, so its callers share a single load.
std::wstring CErrorMap::GetText(int32_t theme, int32_t error) {
  Load();
  const auto found = m_records.find(ErrorKey(theme, error));
  if (found != m_records.end()) return found->second.text;
  wchar_t text[256] = {};
  std::swprintf(text, 256, L"AmbrelSDK: Unexpected error. Please contact Technical Support. Error = %d, Theme = %d",
                error, theme);
  return text;  // up to the first NUL: no padding reaches the caller
}

void CErrorMap::Load() {
  if (m_loaded) return;
  Clear();
  for (const SDKErr& record : BuiltInErrorTable()) m_records[ErrorKey(record.theme, record.error)] = record;
  try {
    CTagFileReader reader(m_overrideFile);
    SDKErr pending;
    bool inside = false;
    std::string lastStart;
    while (reader.ReadToken()) {
      switch (reader.GetTokenKind()) {
        case TagTokenKind::StartTag:
          // Remembered because the text arrives as a later token, and this name decides which
          // field it fills.
          lastStart = reader.GetTagName();
          if (lastStart == "TErrors") inside = true;
          break;
        case TagTokenKind::EndTag:
          if (reader.GetTagName() == "TErrors") {
            m_records[ErrorKey(pending.theme, pending.error)] = pending;
            inside = false;
          }
          break;
        case TagTokenKind::Text:
          if (!inside) break;
          if (lastStart == "Theme")
            pending.theme = std::atoi(reader.GetText().c_str());
          else if (lastStart == "ID")
            pending.error = std::atoi(reader.GetText().c_str());
          else if (lastStart == "Error")
            pending.text = ::WidenString(reader.GetText().c_str()).GetString();
          break;
        default:
          break;
      }
    }
  } catch (...) {
    // A missing or malformed file keeps what was read before the fault.
  }
  // Set even after a fault in the file, so the file is tried once per map.
  m_loaded = true;
}

namespace {

// The add-in's folder with forward slashes, computed once.
const std::wstring& ModuleFolder() {
  static const std::wstring folder = [] {
    wchar_t path[1040] = {};
    const DWORD length = GetModuleFileNameW(GetAddinModule(), path, 1040);
    // A result equal to the buffer size means the path was cut off; it is dropped, which leaves
    // the folder empty.
    std::wstring text(path, length < 1040 ? length : 0);
    const size_t cut = text.find_last_of(L"\\/");
    // The separator stays, so a file name can be appended directly: C:\A\x.dll gives C:/A/ after
    // the loop below.
    text = cut == std::wstring::npos ? std::wstring() : text.substr(0, cut + 1);
    for (wchar_t& c : text)
      if (c == L'\\') c = L'/';
    return text;
  }();
  return folder;
}

}  // namespace

std::wstring GetSDKErrorText(int32_t theme, int32_t error) {
  static CErrorMap map(::NarrowString((ModuleFolder() + L"AmbrelSDK.err").c_str()).GetString());
  return map.GetText(theme, error);
}

}  // namespace Ambrel
