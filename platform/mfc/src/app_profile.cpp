// CWinApp's profile: per-user settings under HKEY_CURRENT_USER\Software\<registry key>\<profile
// name>\<section>, read and written through the Win32 registry.
#include <vector>

#include "mfc/app.h"

namespace {

// Closes a registry key when the scope ends.
class KeyHolder {
 public:
  explicit KeyHolder(HKEY key = nullptr) noexcept : key_(key) {}
  ~KeyHolder() {
    if (key_) RegCloseKey(key_);
  }
  // Copying is barred because two holders of one handle would close it twice.
  KeyHolder(const KeyHolder&) = delete;
  KeyHolder& operator=(const KeyHolder&) = delete;
  HKEY get() const noexcept { return key_; }

 private:
  HKEY key_;
};

// Opens the key if it exists and creates it otherwise, so reading a setting can also create the
// keys on the way to it. The caller owns the returned handle; null means failure.
HKEY CreateSubKey(HKEY parent, LPCWSTR name) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyExW(parent, name, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr, &key,
                      &disposition) != ERROR_SUCCESS)
    return nullptr;
  return key;
}

bool Usable(LPCWSTR text) { return text && *text; }

}  // namespace

void CWinApp::SetRegistryKey(LPCWSTR lpszRegistryKey) {
  if (!Usable(lpszRegistryKey)) return;
  m_registryKey = lpszRegistryKey;
  // The public pointer refers to the buffer of m_registryKey, so it must be taken anew after every
  // assignment to that string.
  m_pszRegistryKey = m_registryKey.c_str();
  // The profile is now the application's own area under the key.
  if (m_pszAppName) {
    m_profileName = m_pszAppName;
    m_pszProfileName = m_profileName.c_str();
  }
}

void CWinApp::SetRegistryKey(UINT nIDRegistryKey) {
  CString key;
  if (key.LoadString(m_hInstance ? m_hInstance : AfxGetResourceHandle(), nIDRegistryKey)) SetRegistryKey(key);
}

// Descends one level at a time. The holders close the intermediate keys on return, while the last
// key belongs to the caller. Without a registry key or profile name the result is null, which
// makes reads give their defaults and writes fail.
HKEY CWinApp::GetAppRegistryKey() {
  if (!Usable(m_pszRegistryKey) || !Usable(m_pszProfileName)) return nullptr;
  KeyHolder software(CreateSubKey(HKEY_CURRENT_USER, L"Software"));
  if (!software.get()) return nullptr;
  KeyHolder company(CreateSubKey(software.get(), m_pszRegistryKey));
  if (!company.get()) return nullptr;
  return CreateSubKey(company.get(), m_pszProfileName);
}

HKEY CWinApp::GetSectionKey(LPCWSTR lpszSection) {
  if (!Usable(lpszSection)) return nullptr;
  KeyHolder app(GetAppRegistryKey());
  if (!app.get()) return nullptr;
  return CreateSubKey(app.get(), lpszSection);
}

UINT CWinApp::GetProfileInt(LPCWSTR lpszSection, LPCWSTR lpszEntry, int nDefault) {
  if (!lpszEntry) return static_cast<UINT>(nDefault);
  KeyHolder section(GetSectionKey(lpszSection));
  if (!section.get()) return static_cast<UINT>(nDefault);
  DWORD value = 0;
  DWORD type = 0;
  DWORD size = sizeof(value);
  const LSTATUS status = RegQueryValueExW(section.get(), lpszEntry, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
  // A value of another type or size counts as absent, so a string stored under this name yields
  // the default.
  if (status != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(value)) return static_cast<UINT>(nDefault);
  return value;
}

BOOL CWinApp::WriteProfileInt(LPCWSTR lpszSection, LPCWSTR lpszEntry, int nValue) {
  if (!lpszEntry) return FALSE;
  KeyHolder section(GetSectionKey(lpszSection));
  if (!section.get()) return FALSE;
  // Negative numbers keep their bits: -1 is stored as 0xFFFFFFFF, and GetProfileInt returns the
  // same bits as a UINT.
  const DWORD value = static_cast<DWORD>(nValue);
  return RegSetValueExW(section.get(), lpszEntry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)) ==
         ERROR_SUCCESS;
}

CString CWinApp::GetProfileString(LPCWSTR lpszSection, LPCWSTR lpszEntry, LPCWSTR lpszDefault) {
  const CString fallback(lpszDefault);
  if (!lpszEntry) return fallback;
  KeyHolder section(GetSectionKey(lpszSection));
  if (!section.get()) return fallback;
  DWORD type = 0;
  DWORD size = 0;
  // The first query asks only for type and size, in bytes.
  if (RegQueryValueExW(section.get(), lpszEntry, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
    return fallback;
  // The extra element leaves room for a terminator, since registry strings may be stored without
  // one: 6 bytes give 4 characters.
  std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
  size = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
  // The type is tested again because the value may change between the two queries; if it has
  // outgrown the buffer, the query fails and the default is returned.
  if (RegQueryValueExW(section.get(), lpszEntry, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size) !=
          ERROR_SUCCESS ||
      type != REG_SZ)
    return fallback;
  buffer.back() = L'\0';
  return CString(buffer.data());
}

// A null entry deletes the whole section and a null value deletes the one entry. RegDeleteKeyW
// refuses a section that still has subkeys.
BOOL CWinApp::WriteProfileString(LPCWSTR lpszSection, LPCWSTR lpszEntry, LPCWSTR lpszValue) {
  if (!Usable(lpszSection)) return FALSE;
  if (!lpszEntry) {
    KeyHolder app(GetAppRegistryKey());
    return app.get() && RegDeleteKeyW(app.get(), lpszSection) == ERROR_SUCCESS;
  }
  KeyHolder section(GetSectionKey(lpszSection));
  if (!section.get()) return FALSE;
  if (!lpszValue) return RegDeleteValueW(section.get(), lpszEntry) == ERROR_SUCCESS;
  const std::wstring_view value(lpszValue);
  // The size is in bytes and includes the terminator: "ab" is written as 6 bytes.
  return RegSetValueExW(section.get(), lpszEntry, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.data()),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}
