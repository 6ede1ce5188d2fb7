// Constants: the numbers the object model uses for plus and minus infinity (finite doubles).
#include "objectmodel/enumerations.h"
#include "objectmodel/om_object.h"

// Publishes two read-only numbers, PINF and MINF, to Automation callers: the member table maps
// each name to its getter, and the class binding at the end attaches that table to the class id.
AMBREL_OM_INTERFACE(IConstants, ClassId::Constants);

namespace Ambrel::COMSDK {

namespace {

class Constants : public CDispatchObject<Constants, IConstants, ClassId::Constants> {
 public:
  AMBREL_OM_COM_MAP(Constants)
  HRESULT get_PINF(double* value) {
    // A null out pointer is refused before anything is written.
    if (value == nullptr) return E_POINTER;
    *value = kPlusInfinity;
    return S_OK;
  }
  HRESULT get_MINF(double* value) {
    if (value == nullptr) return E_POINTER;
    *value = kMinusInfinity;
    return S_OK;
  }
};

// Only getters are listed, so neither value can be assigned.
const OleMemberDesc kMembers[] = {
    ole::atl::PropGet<&Constants::get_PINF>(1, L"PINF", L"", L"Plus infinity value for Ambrel SDK."),
    ole::atl::PropGet<&Constants::get_MINF>(2, L"MINF", L"", L"Minus infinity value for Ambrel SDK."),
};
const OleTypeDesc kInterface =
    AMBREL_OM_INTERFACE_DESC(ClassId::Constants, kMembers, L"Defines constants for Ambrel SDK.");

}  // namespace

AMBREL_OM_CLASS(Constants, kInterface)

}  // namespace Ambrel::COMSDK
