// The uncertainty model tables: entries and their index, correlation records, names, cell
// bindings, and a model of many entries filled and cleared (LeakSanitizer watches the test).
#include "interp/uncertainty/uncertainty_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>

using namespace interp;

namespace {

// A cell value for BindCell: a reference, its own binding and one binding per cell.
class FakeValue : public CellValueBinding {
 public:
  explicit FakeValue(const CellRange& r) : range_(r) {}
  // Succeeds for any value, so the tests below never reach BindCell's handling of a value without
  // a reference.
  bool Reference(CellRange* range) const override {
    *range = range_;
    return true;
  }
  // Stays false even after SetBinding, so a refused second binding has to be noticed through
  // Binding or ElementBinding.
  bool HasUncertainBinding() const override { return false; }
  const UncertainVariableRecord* Binding() const override { return binding_; }
  void SetBinding(const UncertainVariableRecord* record) override { binding_ = record; }
  // Keys are the sheet's own row and column, not offsets into the range: the block starting at
  // column 2 is read back below as (1, 2) and (2, 2). A cell without a binding gives null, and
  // find keeps the lookup from inserting one.
  const UncertainVariableRecord* ElementBinding(int32_t row, int32_t column) const override {
    auto it = elements_.find({row, column});
    return it == elements_.end() ? nullptr : it->second;
  }
  void SetElementBinding(int32_t row, int32_t column, const UncertainVariableRecord* record) override {
    elements_[{row, column}] = record;
  }
  void RecordError(int code) override { errors_.push_back(code); }

  CellRange range_;
  // Bindings are borrowed: the records belong to the model's variableEntries, so the model must
  // outlive their use here.
  const UncertainVariableRecord* binding_ = nullptr;
  std::map<std::pair<int32_t, int32_t>, const UncertainVariableRecord*> elements_;
  std::vector<int> errors_;
};

// Book and sheet are fixed at 1, so two ranges made here differ only in rows and columns.
CellRange Range(int r1, int c1, int r2, int c2) {
  CellRange r;
  r.book = 1;
  r.sheet = 1;
  r.firstRow = r1;
  r.firstColumn = static_cast<int16_t>(c1);
  r.lastRow = r2;
  r.lastColumn = static_cast<int16_t>(c2);
  return r;
}

}  // namespace

TEST(UncertaintyModel, EntriesNeedTheIndex) {
  UncertaintyModel model;
  CellRef cell;
  cell.book = 1;
  cell.sheet = 2;
  cell.row = 3;
  cell.column = 4;
  UncertainEntry* first = model.AddEntry(1, &cell);
  model.AddEntry(2, nullptr);
  EXPECT_EQ(first->state, 3u);
  EXPECT_EQ(first->role, 3u);
  // NaN compares unequal to itself, so an equality check could not pass here.
  EXPECT_TRUE(std::isnan(first->value));
  EXPECT_EQ(first->bounds[0], -INFINITY);
  EXPECT_EQ(first->cell.row, 3);
  EXPECT_EQ(model.GetEntry(1), nullptr);  // before the first BuildIndex
  // The test never sets functionCount itself; after two AddEntry calls and this build it must be
  // 2, and entry numbers 1 and 2 resolve while 0 and 3 fall just outside.
  ASSERT_TRUE(model.BuildIndex());
  EXPECT_EQ(model.functionCount, 2);
  EXPECT_EQ(model.GetEntry(1), first);
  EXPECT_EQ(model.GetEntry(0), nullptr);
  EXPECT_EQ(model.GetEntry(3), nullptr);
  // Entry 2 was added without a cell, so column 4 below can only come from this call.
  model.SetEntry(2, 17, 4, true, &cell, -1, 5);
  EXPECT_EQ(model.GetEntry(2)->code, 17);
  EXPECT_EQ(model.GetEntry(2)->cell.column, 4);
  EXPECT_EQ(model.GetEntry(2)->bounds[1], 5);
  model.SetEntry(9, 17, 4, true, &cell, -1, 5);  // ignored
  model.MarkDistribution(1, true);
  model.SetBounds(1, 0, 1);
  EXPECT_TRUE(first->isDistribution);
  EXPECT_EQ(first->bounds[0], 0);
  // The name is set after BuildIndex and must be found without another build. Entry numbers start
  // at 1, which leaves 0 free to mean not found.
  first->name = L"Demand";
  const std::wstring demand = L"Demand", lower = L"demand";
  EXPECT_EQ(model.FindEntryByName(&demand), 1);
  EXPECT_EQ(model.FindEntryByName(&lower), 0);  // case-sensitive
  EXPECT_EQ(model.FindEntryByName(nullptr), 0);
  model.variableCount = 1;  // no variable records: the index is refused and kept
  EXPECT_FALSE(model.BuildIndex());
  EXPECT_EQ(model.GetEntry(1), first);
}

TEST(UncertaintyModel, CorrelationRecords) {
  UncertaintyModel model;
  auto pair = std::make_unique<CorrelationMatrix>(2);
  ASSERT_EQ(pair->size, 2);
  // Slots count from 1. The pair is stored as 3, 5 and queried as 5, 3, so the order of the two
  // numbers must not matter.
  pair->entryNumbers[1] = 3;
  pair->entryNumbers[2] = 5;
  // The move hands the record to the model and leaves pair null, so the number is read through the
  // returned pointer.
  EXPECT_EQ(model.AddNamedEntry(std::move(pair))->number, 1);
  EXPECT_TRUE(model.HasCorrelationPair(5, 3));
  EXPECT_FALSE(model.HasCorrelationPair(3, 4));
  auto named = std::make_unique<CorrelationMatrix>(3);
  named->range = Range(1, 1, 3, 3);
  named->name = L"M";
  EXPECT_EQ(model.AddNamedEntry(std::move(named))->number, 2);
  EXPECT_EQ(model.GetCorrelationMatrix(2)->size, 3);
  const std::wstring m = L"M";
  EXPECT_NE(model.FindCorrelationMatrix(Range(1, 1, 3, 3), 3, 0, &m), nullptr);
  EXPECT_EQ(model.FindCorrelationMatrix(Range(1, 1, 3, 3), 3, 0, nullptr), nullptr);  // a name on one side only
  EXPECT_EQ(model.FindCorrelationMatrix(Range(1, 1, 3, 3), 3, 1, &m), nullptr);
  model.Clear();
  EXPECT_EQ(model.GetCorrelationMatrix(1), nullptr);
  EXPECT_EQ(model.AddNamedEntry(std::make_unique<CorrelationMatrix>(2))->number, 3);  // numbers go on
  // A size below 2 leaves the record empty, with size 0 and no matrix, rather than a 1 x 1 one.
  CorrelationMatrix one(1);
  EXPECT_EQ(one.size, 0);
  EXPECT_EQ(one.matrix, nullptr);
  EXPECT_TRUE(one.entryNumbers.empty());
}

TEST(UncertaintyModel, BindCellBindsOnceAndReportsTwice) {
  UncertaintyModel model;
  model.variableRanges = {Range(1, 1, 2, 2)};  // four cells, numbered row by row
  for (int i = 1; i <= 4; ++i) model.variableEntries.push_back(std::make_unique<UncertainVariableRecord>(i));
  model.variableCount = 4;
  ASSERT_TRUE(model.BuildIndex());
  FakeValue single(Range(2, 1, 2, 1));
  EXPECT_TRUE(model.BindCell(single));
  // Cell (2, 1) follows the two cells of row 1, so its number is 2 + 1 = 3.
  EXPECT_EQ(single.binding_->index, 3);
  FakeValue block(Range(1, 2, 2, 2));
  EXPECT_TRUE(model.BindCell(block));
  EXPECT_EQ(block.ElementBinding(1, 2)->index, 2);
  EXPECT_EQ(block.ElementBinding(2, 2)->index, 4);
  // For a block of several cells the value's own binding is the record of its first cell, (1, 2).
  EXPECT_EQ(block.binding_->index, 2);
  EXPECT_TRUE(block.errors_.empty());
  // The same cell listed twice among the variables: the second binding is refused with error 36.
  model.variableRanges.push_back(Range(2, 1, 2, 1));
  // The extra range adds one cell, so one more record and a count of 5 keep ranges, records and
  // count in step for the rebuild.
  model.variableEntries.push_back(std::make_unique<UncertainVariableRecord>(5));
  model.variableCount = 5;
  ASSERT_TRUE(model.BuildIndex());
  FakeValue twice(Range(2, 1, 2, 1));
  // The return value says that the cell is a variable, not that the binding was free of errors: it
  // is still true here, and the first record, 3, stays bound instead of 5.
  EXPECT_TRUE(model.BindCell(twice));
  EXPECT_EQ(twice.binding_->index, 3);
  EXPECT_EQ(twice.errors_, std::vector<int>{kErrorVariableDefinedTwice});
  FakeValue elsewhere(Range(9, 9, 9, 9));
  EXPECT_FALSE(model.BindCell(elsewhere));
}

TEST(UncertaintyModel, TrialTablesAndManyEntriesClearCleanly) {
  auto model = std::make_unique<UncertaintyModel>();
  EXPECT_EQ(model->GetTrialBuffer(1), nullptr);
  for (int i = 1; i <= 5000; ++i) {
    UncertainEntry* e = model->AddEntry(i, nullptr);
    e->name = L"entry " + std::to_wstring(i);
    e->columnName = L"column";
    // The vector's heap block is freed only if the entry is properly destroyed, so a lost entry
    // shows up as a leak.
    e->results.assign(11, 1.5);
    e->resultCount = 10;
  }
  for (int i = 0; i < 200; ++i) {
    // Sizes run from 2 to 6; a size of 1 would give an empty record, with no slot 1 to rely on for
    // the name below.
    auto record = std::make_unique<CorrelationMatrix>(2 + i % 5);
    record->names[1] = L"partner";
    record->name = L"matrix";
    model->AddNamedEntry(std::move(record));
  }
  model->nameTable.push_back(std::make_unique<NameTableEntry>(NameTableEntry{L"n", {}, {L"x"}}));
  model->scanItems.push_back(std::make_unique<ScanItem>());
  EXPECT_NE(model->FindNameTableEntry(L"n"), nullptr);
  ASSERT_TRUE(model->BuildIndex());
  ASSERT_TRUE(model->AllocateTrialTables(7));
  ASSERT_NE(model->GetTrialBuffer(5000), nullptr);
  // Writes at the trial count itself, so the buffer for 7 trials must hold index 7, that is at
  // least 8 elements.
  model->GetTrialBuffer(5000)[7] = 1;
  EXPECT_EQ(model->GetTrialBuffer(5001), nullptr);
  EXPECT_EQ(model->GetSampleArray(1), nullptr);  // no uncertain variables
  model->Clear();
  EXPECT_EQ(model->GetEntry(1), nullptr);  // the index does not outlive its entries
  EXPECT_TRUE(model->functionEntries.empty());
  // Leaves an entry in the model after Clear, so the destructor too has something to free.
  model->AddEntry(1, nullptr);
  model.reset();  // the tables and the rest go with the model
}
