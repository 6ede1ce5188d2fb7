// A recording IDispatch for tests: it keeps every Invoke (DISPID, flags, arguments in the caller's
// order, named arguments) and answers through handlers registered per DISPID, so a test can see
// which members a wrapper calls with which flags and arguments, and script the answers.
#pragma once

#include <ole2.h>
#include <ole/atl/ptr.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

// An owned copy of a VARIANT.
class Var {
 public:
  Var() { VariantInit(&v); }
  explicit Var(const VARIANT& src);
  Var(const Var& other) : Var(other.v) {}
  Var& operator=(const Var& other);
  ~Var() { VariantClear(&v); }
  static Var Text(const wchar_t* text);
  static Var Long(LONG value);
  static Var Double(double value);
  static Var Bool(bool value);
  static Var Error(SCODE code);
  static Var Object(IDispatch* object);  // adds a reference
  std::wstring AsText() const;           // the value converted to text ("" when it cannot be)
  VARIANT v;
};

struct RecordedCall {
  DISPID id;
  WORD flags;
  std::vector<Var> args;  // first parameter first; an object argument is kept as a null VT_DISPATCH
  std::vector<IDispatch*> objects;  // the object arguments themselves, unowned (null for others)
  std::vector<DISPID> named;
};

// What a handler answers: S_OK with a result, or a failure with optional exception information.
struct Answer {
  HRESULT hr = S_OK;
  Var result;
  std::wstring description;  // non-empty: DISP_E_EXCEPTION with this EXCEPINFO description
  WORD wCode = 0;
  SCODE scode = 0;
  bool deferredFill = false;  // the description is filled only by the deferred fill-in
  static Answer Value(const Var& v) { return Answer{S_OK, v, {}, 0, 0, false}; }
  static Answer Fail(HRESULT hr) { return Answer{hr, Var(), {}, 0, 0, false}; }
};

class RecordingDispatch : public IDispatch {
 public:
  using Handler = std::function<Answer(const RecordedCall&)>;

  // A new object with one reference, owned by the returned pointer.
  static CComPtr<RecordingDispatch> Create(std::wstring label = L"");

  // Answers calls of `id` (any flags when `flags` is 0).
  RecordingDispatch& On(DISPID id, Handler handler, WORD flags = 0);
  // A property with state: get answers the current value, put stores the new one.
  RecordingDispatch& Property(DISPID id, const Var& initial);
  const Var& PropertyValue(DISPID id) const;
  // Names answered by GetIDsOfNames.
  RecordingDispatch& Name(const std::wstring& name, DISPID id);

  const std::vector<RecordedCall>& Calls() const { return calls_; }
  std::vector<RecordedCall> CallsOf(DISPID id) const;
  void ClearCalls() { calls_.clear(); }
  const std::wstring& Label() const { return label_; }
  LONG RefCount() const { return refs_; }

  STDMETHOD(QueryInterface)(REFIID riid, void** object) override;
  STDMETHOD_(ULONG, AddRef)() override;
  STDMETHOD_(ULONG, Release)() override;
  STDMETHOD(GetTypeInfoCount)(UINT* count) override;
  STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override;
  STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
  STDMETHOD(Invoke)(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* info,
                    UINT* argErr) override;

 private:
  explicit RecordingDispatch(std::wstring label) : label_(std::move(label)) {}
  virtual ~RecordingDispatch() = default;

  LONG refs_ = 0;
  std::wstring label_;
  std::vector<RecordedCall> calls_;
  std::map<DISPID, std::vector<std::pair<WORD, Handler>>> handlers_;
  std::map<DISPID, Var> properties_;
  std::map<std::wstring, DISPID> names_;
};

}  // namespace testsupport
