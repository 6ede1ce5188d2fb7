// CObject and the run-time class chain behind IsKindOf.
#include "mfc/object.h"

// Answers run-time type questions by walking class records through m_pBaseClass until the wanted
// one or null is reached.
CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), 0xFFFF, nullptr, nullptr};

CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const {
  return pClass && GetRuntimeClass()->IsDerivedFrom(pClass) ? TRUE : FALSE;
}

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const {
  // Starts at this record, so a class counts as derived from itself.
  for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
    if (c == pBaseClass) return TRUE;
  return FALSE;
}
