// The entry array of the in-memory model.
#include "model/var_con_info.h"

#include <afx.h>

// The array keeps ownership. The pointer stays valid while other entries are added or removed,
// since only the owning pointers move, and ends with its own entry.
VarConInfo* CVarConInfoArray::GetAt(int index) const {
  if (index < 0 || index >= GetSize()) AfxThrowInvalidArgException();
  return m_entries[static_cast<size_t>(index)].get();
}

VarConInfo* CVarConInfoArray::Add(std::unique_ptr<VarConInfo> entry) {
  m_entries.push_back(std::move(entry));
  return m_entries.back().get();
}

void CVarConInfoArray::RemoveAll() {
  while (!m_entries.empty()) m_entries.pop_back();
}

void CVarConInfoArray::RemoveAt(int index) {
  if (index < 0 || index >= GetSize()) AfxThrowInvalidArgException();
  m_entries.erase(m_entries.begin() + index);
}

bool CVarConInfoArray::Remove(const VarConInfo* entry) {
  for (size_t i = m_entries.size(); i-- > 0;)
    if (m_entries[i].get() == entry) {
      m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
  return false;
}

// A null cell is compared as empty text and so finds the last entry without a formula cell.
VarConInfo* CVarConInfoArray::FindByFormulaCell(const wchar_t* cell) const {
  for (size_t i = m_entries.size(); i-- > 0;)
    if (m_entries[i]->formulaCell.CompareNoCase(cell ? cell : L"") == 0) return m_entries[i].get();
  return nullptr;
}

// Going backwards, an erase shifts only entries already visited. The seen flags are read but not
// reset here, so they must be cleared before the next scan.
void CVarConInfoArray::RemoveUnseen() {
  for (size_t i = m_entries.size(); i-- > 0;)
    if (!m_entries[i]->seen && !m_entries[i]->formulaCell.IsEmpty())
      m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(i));
}
