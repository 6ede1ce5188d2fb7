#include "interp/frontend/model_tables.h"

namespace interp {

namespace {
uint64_t CellKey(const CellRef& c) {
  return (static_cast<uint64_t>(c.book) << 56) | (static_cast<uint64_t>(c.sheet) << 48) |
         (static_cast<uint64_t>(static_cast<uint32_t>(c.row)) << 16) | static_cast<uint16_t>(c.column);
}
}  // namespace

VariableRecord& VariableTable::Add(const CellRef& cell, double value, double lower, double upper) {
  auto record = std::make_unique<VariableRecord>();
  record->bindingKind = kBindingVariable;
  record->derivativeMark = kMarkDerivativeSlot;
  record->derivativeSlot = count() + 1;
  record->currentLower = record->currentUpper = value;
  record->cell = cell;
  record->lower = lower;
  record->upper = upper;
  byCell_[CellKey(cell)] = record.get();
  records_.push_back(std::move(record));
  return *records_.back();
}

VariableRecord& VariableTable::AddGenerated(int32_t type, const TransformOrigin& origin, double lower, double upper) {
  auto record = std::make_unique<VariableRecord>();
  record->bindingKind = kBindingVariable;
  record->derivativeMark = kMarkDerivativeSlot;
  record->derivativeSlot = count() + 1;
  record->lower = lower;
  record->upper = upper;
  record->type = type;
  record->generated = true;
  record->origin = origin;
  records_.push_back(std::move(record));
  ++generated_;
  return *records_.back();
}

VariableRecord* VariableTable::Find(const CellRef& cell) const {
  auto it = byCell_.find(CellKey(cell));
  return it == byCell_.end() ? nullptr : it->second;
}

void VariableTable::SetValues(const std::vector<double>& x) {
  for (size_t i = 0; i < records_.size() && i < x.size(); ++i) records_[i]->currentLower = records_[i]->currentUpper = x[i];
}

void VariableTable::SetIntervals(const std::vector<double>& lower, const std::vector<double>& upper) {
  for (size_t i = 0; i < records_.size() && i < lower.size() && i < upper.size(); ++i) {
    records_[i]->currentLower = lower[i];
    records_[i]->currentUpper = upper[i];
  }
}

}  // namespace interp
