// The recalculation engine: keeps the dependency graph up to date as formulas come and go, marks
// what depends on a change, and recomputes dirty formulas once each in dependency order, detecting
// circular references instead of looping (or iterating them when the application allows it).
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <unordered_map>
#include <vector>

#include "calc/formula_node.h"
#include "calc/range_results.h"
#include "sheet/iteration.h"
#include "sheet/workbook.h"

namespace sheet {

class CalcEngine {
 public:
  explicit CalcEngine(Application& app);
  ~CalcEngine();

  // Puts a compiled formula on a cell (or over an array area); the old content must be gone.
  FormulaNode& Attach(Sheet& sheet, CellPos anchor, const Area& area, bool isArray, std::shared_ptr<Formula> f);
  // Removes the formula of a node (its cells keep their last values until overwritten).
  void Detach(FormulaNode& node);
  // Cells whose content changed: their dependents become dirty.
  void CellsChanged(Sheet& sheet, const Area& area);
  // A name was defined, redefined or deleted: its users are relinked and become dirty.
  void NameChanged(Workbook& book, const std::wstring& key);
  // A sheet or workbook is going away: formulas elsewhere that read it get #REF!.
  void SheetRemoving(Sheet& sheet);
  // After the sheet left the workbook's order (while it still exists): formulas whose 3-D
  // references spanned it are linked again without it.
  void SheetRemoved();
  // After an edit: recalculates in automatic mode (while held, once at the last release).
  void AfterEdit();
  // Edits made while a hold lives recalculate once, when the last hold is released.
  void HoldRecalc() { ++held_; }
  // Without `recalculate` the recalculation stays due, for the next edit.
  void ReleaseRecalc(bool recalculate);
  // Computes one node now (manual-mode entry of a formula).
  void EvaluateNow(FormulaNode& node);
  // Takes a node off the dirty list without computing it: its cells keep the values put in (a
  // formula loaded with its cached value).
  void Settle(FormulaNode& node) { RemoveDirty(node); }

  void Calculate();
  void CalculateFull();
  // The rules a sheet's formulas are computed by changed: each of them, and what depends on it,
  // becomes dirty.
  void SheetRulesChanged(Sheet& sheet);

  const std::vector<CellRef>& circular() const { return circular_; }
  uint64_t evaluations() const { return evaluations_; }
  void SetTrace(std::function<void(const CellRef&)> t) { trace_ = std::move(t); }

  std::vector<CellRef> Precedents(Sheet& sheet, const Area& area, bool allLevels) const;
  std::vector<RangeRef> PrecedentAreas(Sheet& sheet, std::span<const Area> areas, bool allLevels) const;
  std::vector<CellRef> Dependents(Sheet& sheet, const Area& area, bool allLevels) const;

  // Every area a formula reads (relative parts resolved for its cell), names included.
  void CollectReads(const FormulaNode& node, std::vector<RangeRef>& out) const;

 private:
  // Whether a formula refers to a sheet (a reference or a qualified name), and the same formula
  // made to give #REF! there, for a sheet that goes away.
  static bool ReadsSheet(const Formula& f, const Sheet& sheet);
  static void ForgetSheet(Formula& f, const Sheet& sheet);
  void Register(FormulaNode& node);
  void Unregister(FormulaNode& node);
  void RegisterArea(FormulaNode& node, Sheet* sheet, const Area& area);
  void CollectFormulaReads(const Formula& f, Sheet* sheet, CellPos cell, Workbook* book, int depth,
                           std::vector<RangeRef>& out, std::vector<std::pair<Workbook*, std::wstring>>* names,
                           std::vector<std::pair<const DefinedName*, int>>& followed) const;
  void MarkNode(FormulaNode& node);
  void MarkFrom(std::vector<FormulaNode*>& stack);
  void PushCellDependents(Sheet& sheet, int32_t row, int32_t col, std::vector<FormulaNode*>& stack);
  void PushListener(RangeListener& l, std::vector<FormulaNode*>& stack);
  void AddDirty(FormulaNode& node);
  void RemoveDirty(FormulaNode& node);
  void Evaluate(FormulaNode& node);
  // Computes a circular chain again and again, up to the iteration limit or until no value
  // changes by more than the allowed change.
  void Iterate(std::span<FormulaNode*> chain, const IterationSettings& iteration);
  template <class F>
  void ForEachDependentVertex(const FormulaNode& node, F&& f) const;
  void ForEachNode(const std::function<void(FormulaNode&)>& fn) const;

  Application& app_;
  std::vector<FormulaNode*> dirty_;
  std::vector<FormulaNode*> volatile_;
  std::vector<FormulaNode*> spanningRemoved_;
  std::unordered_map<Workbook*, std::unordered_map<std::wstring, std::vector<FormulaNode*>>> nameUsers_;
  std::vector<CellRef> circular_;
  RangeResults results_;  // kept while a pass runs
  uint32_t epoch_ = 1;
  uint64_t evaluations_ = 0;
  bool calculating_ = false;
  int held_ = 0;
  bool recalcDue_ = false;  // an edit came while held
  std::function<void(const CellRef&)> trace_;
};

}  // namespace sheet
