// The application events: the core's change and calculate notifications, raised through the
// Application's connection point to every sink, while EnableEvents is on. Sinks run inside the
// action that raised the event: their object-model calls do not end with an idle pass.
#include "om/idle.h"
#include "om/objects.h"

namespace sheet::om {

void ApplicationObject::FireSheetEvent(DISPID id, Sheet& sheet, const Area* target) {
  if (!session_ || !app_.enableEvents) return;
  ole::atl::ConnectionPoint* point = Find(DIID_AppEvents);
  if (!point || point->Sinks().empty()) return;
  CComPtr<ApplicationObject> keep(this);
  CComPtr<IDispatch> sheetObject = MakeSheetObject(*this, sheet);
  CComPtr<IDispatch> range;
  VARIANT args[2];
  VariantInit(&args[0]);
  VariantInit(&args[1]);
  UINT count = 1;
  if (target) {
    range = MakeRange(*this, {RangeRef{&sheet, *target}});
    // Arguments in reverse: the sheet (first parameter) is the last element.
    args[0].vt = VT_DISPATCH;
    args[0].pdispVal = range;
    args[1].vt = VT_DISPATCH;
    args[1].pdispVal = sheetObject;
    count = 2;
  } else {
    args[0].vt = VT_DISPATCH;
    args[0].pdispVal = sheetObject;
  }
  DISPPARAMS params{args, nullptr, count, 0};
  EventScope scope;
  point->Fire(id, &params);
}

void ApplicationObject::OnSheetChange(Sheet& sheet, const Area& area) {
  FireSheetEvent(DISPID_APPEVENTS_SHEETCHANGE, sheet, &area);
}

void ApplicationObject::OnSheetCalculate(Sheet& sheet) { FireSheetEvent(DISPID_APPEVENTS_SHEETCALCULATE, sheet, nullptr); }

}  // namespace sheet::om
