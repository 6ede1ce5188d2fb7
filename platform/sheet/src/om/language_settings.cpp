// LanguageSettings: the language ids Office reports (user interface, install, help, ...), all the
// spreadsheet's language here.
#include "om/objects.h"

namespace sheet::om {
namespace {
using L = LanguageSettingsObject;
const Member kLanguageSettingsMembers[] = {
    Get<&L::GetLanguageID>(1, L"LanguageID", L"Id"),
    Get<&L::GetApplication>(0x60020000, L"Application"),
};
}  // namespace

std::span<const Member> LanguageSettingsObject::Members() const { return kLanguageSettingsMembers; }

void L::GetLanguageID(Call& c) {
  int32_t kind = c.Long(0);
  // MsoAppLanguageID: 1 install, 2 user interface, 3 help, 4 exe mode, 5 UI previous.
  if (kind < 1 || kind > 5) throw ArgError(DISP_E_TYPEMISMATCH, 0);
  c.SetLong(S().app.international.language);
}

}  // namespace sheet::om
