// The user's locale: the host's International settings (English by default), plus the published
// separators of a few named locales for callers that ask about one explicitly.
#include <cstdio>
#include <mutex>
#include <string>

#include "common/guard.h"
#include "win32/testing.h"

namespace {

// Answers locale queries from one set of user settings, guarded by a mutex, and a constant table
// of named locales. SetLocaleSettings replaces the user's set, and GetLocaleSettings returns a
// copy that the other functions work from without holding the lock. GetLocaleInfoW lets
// SettingsFor choose the set, then formats the one item asked for.
struct State {
  std::mutex mutex;
  win32::LocaleSettings settings;
};
State& S() {
  static State s;
  return s;
}

struct KnownLocale {
  LCID id;
  win32::LocaleSettings settings;
};
// Each row gives the decimal, list and thousands separators, then the language id; 0x00A0 is a
// no-break space.
constexpr KnownLocale kKnownLocales[] = {
    {0x0409, {L'.', L',', L',', 0x0409}},    // English (United States)
    {0x0809, {L'.', L',', L',', 0x0809}},    // English (United Kingdom)
    {0x0407, {L',', L';', L'.', 0x0407}},    // German (Germany)
    {0x040C, {L',', L';', 0x00A0, 0x040C}},  // French (France)
    {0x0410, {L',', L';', L'.', 0x0410}},    // Italian (Italy)
    {0x0C0A, {L',', L';', L'.', 0x0C0A}},    // Spanish (Spain)
    {0x0413, {L',', L';', L'.', 0x0413}},    // Dutch (Netherlands)
};

bool SettingsFor(LCID locale, win32::LocaleSettings* out) {
  win32::LocaleSettings user = win32::GetLocaleSettings();
  // The user's settings come before the table: if the host set language 0x0407 with its own
  // separators, asking for 0x0407 returns those and not the German row.
  if (locale == LOCALE_USER_DEFAULT || locale == LOCALE_SYSTEM_DEFAULT || locale == 0 || locale == user.languageId) {
    *out = user;
    return true;
  }
  for (const auto& k : kKnownLocales)
    if (k.id == locale) {
      *out = k.settings;
      return true;
    }
  return false;
}

}  // namespace

namespace win32 {
void SetLocaleSettings(const LocaleSettings& settings) {
  std::lock_guard lock(S().mutex);
  S().settings = settings;
}
LocaleSettings GetLocaleSettings() {
  std::lock_guard lock(S().mutex);
  return S().settings;
}
}  // namespace win32

// An LCID with the default sort order has the same number as its language id, so one field serves
// both calls.
WIN32_API LCID GetUserDefaultLCID() { return win32::GetLocaleSettings().languageId; }
WIN32_API LANGID GetUserDefaultLangID() { return win32::GetLocaleSettings().languageId; }

WIN32_API int GetLocaleInfoW(LCID locale, DWORD type, LPWSTR data, int size) {
  using namespace win32::detail;
  return Guarded(0, [&]() -> int {
    if (size < 0 || (size > 0 && !data)) return Fail(ERROR_INVALID_PARAMETER, 0);
    win32::LocaleSettings settings;
    if (!SettingsFor(locale, &settings)) return Fail(ERROR_INVALID_PARAMETER, 0);
    std::wstring value;
    switch (type) {
      case LOCALE_SDECIMAL: value = settings.decimalSeparator; break;
      case LOCALE_SLIST: value = settings.listSeparator; break;
      case LOCALE_STHOUSAND: value = settings.thousandSeparator; break;
      case LOCALE_ILANGUAGE: {
        wchar_t buf[8];
        // Four hex digits, padded and in lower case: 0x040C becomes "040c".
        std::swprintf(buf, 8, L"%04x", static_cast<unsigned>(settings.languageId));
        value = buf;
        break;
      }
      default: return Fail(ERROR_INVALID_FLAGS, 0);
    }
    // Counts the terminator, so "040c" needs 5. Size 0 asks for this number; a buffer of 4 fails
    // before anything is written to it.
    int needed = static_cast<int>(value.size()) + 1;
    if (size == 0) return needed;
    if (size < needed) return Fail(ERROR_INSUFFICIENT_BUFFER, 0);
    std::copy(value.begin(), value.end(), data);
    data[value.size()] = 0;
    return needed;
  });
}
