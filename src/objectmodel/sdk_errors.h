// The object model's numbered errors: the built-in table of texts (themes 1 and 5), the
// process-wide map over it that the file AmbrelSDK.err beside the add-in can override text by text,
// and the exception with which internal objects signal such an error.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>

namespace Ambrel {

// One record of the table.
struct SDKErr {
  int32_t theme = 0;
  int32_t error = 0;
  std::wstring text;
};

// The object model's own errors are theme 1; theme 5 holds the messages of the function-call
// interface for other programs, which nothing here raises.
inline constexpr int32_t kObjectModelTheme = 1;
namespace SDKError {
inline constexpr int32_t kInvalidIndex = 27;
inline constexpr int32_t kOutOfBounds = 43;
inline constexpr int32_t kInvalidValue = 44;
}  // namespace SDKError

// The built-in records, in table order.
std::span<const SDKErr> BuiltInErrorTable();
// The key of a record: error << 4 | theme.
inline uint32_t ErrorKey(int32_t theme, int32_t error) {
  return (static_cast<uint32_t>(error) << 4) | static_cast<uint32_t>(theme);
}

// The map: the built-in records, overridden by the file read once, on the first lookup.
class CErrorMap {
 public:
  explicit CErrorMap(std::string overrideFile) : m_overrideFile(std::move(overrideFile)) {}
  virtual ~CErrorMap() = default;
  std::wstring GetText(int32_t theme, int32_t error);
  void Load();
  void Clear() { m_records.clear(); }

 private:
  std::string m_overrideFile;
  std::map<uint32_t, SDKErr> m_records;
  bool m_loaded = false;
};

// The text of an error, from the process's map (AmbrelSDK.err beside the add-in).
std::wstring GetSDKErrorText(int32_t theme, int32_t error);

namespace Internal {

// The base of the object model's internal reference-counted objects: the creator holds the first
// reference; the last Release deletes the object.
class CRootObject {
 public:
  CRootObject() = default;
  CRootObject(const CRootObject&) = delete;
  CRootObject& operator=(const CRootObject&) = delete;
  virtual ~CRootObject() = default;
  virtual int32_t AddRef() { return ++m_refCount; }
  virtual int32_t Release() {
    const int32_t count = --m_refCount;
    if (count == 0) delete this;
    return count;
  }
  virtual bool IsKindOf() const { return false; }

 private:
  int32_t m_refCount = 1;
};

class CSolverExceptionInternal : public CRootObject {
 public:
  explicit CSolverExceptionInternal(int32_t error) : error(error) {}
  const int32_t error;
};

}  // namespace Internal

// An error of theme 1, thrown by value; copies share one counted record.
class CSolverException {
 public:
  explicit CSolverException(int32_t error) : m_record(new Internal::CSolverExceptionInternal(error)) {}
  CSolverException(const CSolverException& other) : m_record(other.m_record) { m_record->AddRef(); }
  CSolverException& operator=(const CSolverException&) = delete;
  virtual ~CSolverException() { m_record->Release(); }
  int32_t GetError() const { return m_record->error; }

 private:
  Internal::CSolverExceptionInternal* m_record;
};

}  // namespace Ambrel
