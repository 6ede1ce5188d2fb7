// The Evaluate event and its answer rule (see evaluator_events.h).
#include "objectmodel/evaluator_events.h"

namespace Ambrel::COMSDK {
namespace {

// The failed call's exception information as the thread's error information.
void KeepErrorInfo(EXCEPINFO& info, HRESULT hr) {
  // A server may postpone filling in the strings until this callback runs, so it has to come
  // before they are read.
  if (info.pfnDeferredFillIn) info.pfnDeferredFillIn(&info);
  ICreateErrorInfo* create = nullptr;
  if (SUCCEEDED(CreateErrorInfo(&create)) && create) {
    if (info.bstrSource) create->SetSource(info.bstrSource);
    if (info.bstrDescription) create->SetDescription(info.bstrDescription);
    IErrorInfo* error = nullptr;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&error))) && error) {
      // The thread takes its own reference to the error object, so both local references are
      // released afterwards.
      SetErrorInfo(0, error);
      error->Release();
    }
    create->Release();
  }
  (void)hr;
}

}  // namespace

int32_t SendEvaluate(std::span<IDispatch* const> sinks, IDispatch* evaluator) {
  int32_t answer = kEngineActionContinue;
  if (evaluator) evaluator->AddRef();  // the evaluator lives through its own event
  for (IDispatch* sink : sinks) {
    if (!sink) continue;
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_DISPATCH;
    arg.pdispVal = evaluator;
    DISPPARAMS params{&arg, nullptr, 1, 0};
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO info{};
    const HRESULT hr = sink->Invoke(kEvaluateDispid, IID_NULL, 1024, DISPATCH_METHOD, &params, &result, &info, nullptr);
    if (FAILED(hr)) {
      // Has to run before the strings are freed, because it reads them from the same structure.
      KeepErrorInfo(info, hr);
      SysFreeString(info.bstrSource);
      SysFreeString(info.bstrDescription);
      SysFreeString(info.bstrHelpFile);
      VariantClear(&result);
      answer = kEngineActionStop;
      break;
    }
    VARIANT converted;
    VariantInit(&converted);
    uint32_t value = 0;
    // An empty result, or one that does not convert to an unsigned 32-bit number, counts as 0,
    // which means no opinion.
    if (result.vt != VT_EMPTY && SUCCEEDED(VariantChangeType(&converted, &result, 0, VT_UI4))) value = converted.ulVal;
    VariantClear(&converted);
    VariantClear(&result);
    // A zero does not undo an earlier answer: 1 followed by 0 stays 1, while 1 followed by 2
    // becomes 2.
    if (value != 0) answer = static_cast<int32_t>(value);
  }
  if (evaluator) evaluator->Release();
  return answer;
}

}  // namespace Ambrel::COMSDK
