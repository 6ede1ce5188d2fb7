// One entry of the in-memory model (the objective, a variable block or a constraint) and the array
// that owns the entries of one kind in model order.
#pragma once

#include <afx.h>

#include <cstdint>
#include <memory>
#include <vector>

struct VarConInfo {
  VarConInfo() = default;
  VarConInfo(const VarConInfo&) = delete;
  VarConInfo& operator=(const VarConInfo&) = delete;

  CString comment;
  int32_t relation = 0;  // constraint relation 1 to 8; 0 for blocks and the objective
  bool report = true;    // include the entry in reports
  CString reference;     // variable cells, a constraint's left-hand side, or the objective cell
  CString rhs;           // a constraint's right-hand side: reference, number or formula text
  bool changed = true;   // new or changed since read from the workbook or written to it
  int number = 0;        // a constraint's number in the names the writer last wrote; 0 for none
  CString previousFormulaCell;  // the formula cell written or read last
  CString formulaCell;          // the cell holding the entry's model formula; empty when none
  bool seen = false;            // set by a model-formula scan that found the entry's formula
};

class CVarConInfoArray {
 public:
  CVarConInfoArray() = default;
  CVarConInfoArray(const CVarConInfoArray&) = delete;
  CVarConInfoArray& operator=(const CVarConInfoArray&) = delete;
  CVarConInfoArray(CVarConInfoArray&&) = default;
  CVarConInfoArray& operator=(CVarConInfoArray&&) = default;
  ~CVarConInfoArray() { RemoveAll(); }

  int GetSize() const { return static_cast<int>(m_entries.size()); }
  bool IsEmpty() const { return m_entries.empty(); }
  // Throws the class library's invalid-argument exception for an index outside the array.
  VarConInfo* GetAt(int index) const;
  VarConInfo* operator[](int index) const { return GetAt(index); }
  // Takes ownership; returns the entry.
  VarConInfo* Add(std::unique_ptr<VarConInfo> entry);
  VarConInfo* Add() { return Add(std::make_unique<VarConInfo>()); }

  // Deletes every entry, last to first.
  void RemoveAll();
  // Deletes the entry and closes the gap; the invalid-argument exception for an index outside the array.
  void RemoveAt(int index);
  // Deletes the entry (found by identity, searching from the end); false when it is not here.
  bool Remove(const VarConInfo* entry);
  // The last entry whose formula cell equals the text ignoring case; null when none.
  VarConInfo* FindByFormulaCell(const wchar_t* cell) const;
  // Deletes, last to first, every entry a scan did not see although it has a formula cell.
  void RemoveUnseen();

 private:
  std::vector<std::unique_ptr<VarConInfo>> m_entries;
};
