/*
 * Evaluates the distribution functions listed in the member table. A call carries its shape
 * parameters first and then optional property rows, which are ranges whose first element is an
 * integer code. During the dependency scan the rows are written into the uncertainty model; in a
 * normal evaluation the shift and truncation rows are read, the parameters checked, tables loaded
 * once, and one value drawn and stored per trial. Both passes walk the same rows, and each ignores
 * the codes that belong to the other.
 */
#include "interp/uncertainty/functions/distribution_functions.h"

#include <memory>
#include <vector>

#include "interp/functions/core/argument_flattening.h"
#include "interp/functions/kernels/dense_kernels.h"
#include "interp/uncertainty/functions/distribution_table.h"

namespace interp::simulation {

namespace {

// Property codes.
constexpr int32_t kRowCollect = 1;
// Element 2 is the number of a registered correlation record and element 3 the position in it,
// counted from 1.
constexpr int32_t kRowMatrixPosition = 2;
// Element 2 names the other entry and element 3 holds the correlation coefficient.
constexpr int32_t kRowDependent = 3;
constexpr int32_t kRowIndependent = 5;
// Element 2 is the value stored in the entry, whose role is set to 0.
constexpr int32_t kRowLock = 6;
constexpr int32_t kRowName = 7;
// Shift and truncation take effect in ApplyDrawProperties; the scan lets both fall through to its
// default case.
constexpr int32_t kRowShift = 8;
constexpr int32_t kRowTruncate = 9;
constexpr int32_t kRowSeed = 11;

// The code of a property row, or false when element 1 is not an integer.
bool RowCode(const TypedValue& row, int32_t& code) {
  // The size test must come first, because element 1 of an empty range cannot be read.
  if (row.Rows() < 1 || row.Columns() < 1 || RowElement(row, 1).kind() != kKindInteger) return false;
  code = Truncate32(RowElement(row, 1).real());
  return true;
}

bool ScalarAt(const TypedValue& row, int32_t i) { return IsScalar(RowElement(row, i)); }
bool TextAt(const TypedValue& row, int32_t i) { return RowElement(row, i).kind() == kKindString; }

// Adds a two-by-two correlation record with this call at position 1 and the named entry at
// position 2.
bool ApplyCorrelationPair(C call, UncertaintyModel& model, const TypedValue& row) {
  const std::wstring& name = RowElement(row, 2).text();
  const int32_t i = call.callSite;
  const int32_t j = model.FindEntryByName(&name);
  // A pair that is already known counts as success and keeps its present coefficient.
  if (j != 0 && model.HasCorrelationPair(i, j)) return true;
  auto record = std::make_unique<CorrelationMatrix>(2);
  if (record->size != 2) return false;
  const double rho = RowElement(row, 3).real();
  record->matrix[1][1] = record->matrix[2][2] = 1;
  record->matrix[1][2] = record->matrix[2][1] = rho;
  record->entryNumbers[1] = i;
  // The name is stored even when no entry bears it yet (j is 0); the entry number is filled in
  // only for one that was found.
  record->names[2] = name;
  if (j != 0) record->entryNumbers[2] = j;
  // Ownership of the record passes to the model here.
  model.AddNamedEntry(std::move(record));
  return true;
}

// The parameter a table member reads as min or max: a range counts by its first element.
const TypedValue* BoundParameter(const TypedValue& a) {
  if (a.kind() != kKindRange) return &a;
  // An empty range has no first element; the null result becomes a number error in
  // EvalDistribution.
  if (a.Rows() < 1 || a.Columns() < 1) return nullptr;
  return &a.Element(0, 0);
}

// The arrays a table member draws from, shared by its trials.
struct Table {
  NumberArray first, second;
  std::vector<int> order;
  // Element 0 is unused, since the arrays are filled for indices 1 to n.
  int n() const { return static_cast<int>(first.size()) - 1; }
};

// Reads the table arguments of a member; false when the slot holds the error to return.
bool ReadTable(C call, const DistributionMember& member, Table& t) {
  InterpreterContext* context = call.context;
  const TypedValue* status = nullptr;
  // Forms with a min and a max have their table from argument 2 on, the discrete ones from
  // argument 0. Forms without a table return at once with t empty.
  switch (member.form) {
    case MemberForm::kCumulative:
    case MemberForm::kGeneral:
      status = &FlattenNumberPairs(call.arg(2), call.arg(3), kFlattenSkipText, t.first, t.second, context);
      break;
    case MemberForm::kHistogram:
      status = &FlattenNumbers(call.arg(2), kFlattenSkipText, t.first, context, false);
      break;
    case MemberForm::kDiscrete:
      status = &FlattenNumberPairs(call.arg(0), call.arg(1), kFlattenSkipText, t.first, t.second, context);
      break;
    case MemberForm::kDisUniform:
      status = &FlattenNumbers(call.arg(0), kFlattenSkipText, t.first, context, false);
      break;
    default:
      return true;
  }
  if (status->kind() == kKindError) return false;
  if (member.form == MemberForm::kDiscrete || member.form == MemberForm::kDisUniform) {
    // Sized like the values, including the unused element 0, so that IndexSort and SampleDiscrete
    // can share the same indices from 1.
    t.order.assign(t.first.size(), 0);
    // A sort that fails leaves no order to draw by.
    if (!IndexSort(t.n(), t.first.data(), t.order.data())) {
      Fail(call, kSheetErrorNum);
      return false;
    }
  }
  return true;
}

// The last argument of the sampler calls is the cleared zero-based flag, in keeping with arrays
// that start at 1. Forms with a single column leave t.second empty and do not use the null
// pointer; min and max do not matter to the discrete forms.
double DrawFromTable(DistributionSampler& s, const DistributionMember& member, Table& t, double min, double max,
                     const DrawSettings& d) {
  const double* second = t.second.empty() ? nullptr : t.second.data();
  switch (member.form) {
    case MemberForm::kCumulative:
      return s.SampleCumulative(min, max, t.n(), t.first.data(), second, d.lower, d.upper, d.shift, d.u, false);
    case MemberForm::kGeneral:
      return s.SampleGeneral(min, max, t.n(), t.first.data(), second, d.lower, d.upper, d.shift, d.u, false);
    case MemberForm::kHistogram:
      return s.SampleHistogram(min, max, t.n(), t.first.data(), d.lower, d.upper, d.shift, d.u, false);
    case MemberForm::kDiscrete:
      return s.SampleDiscrete(t.n(), t.first.data(), nullptr, second, t.order.data(), d.lower, d.upper, d.shift, d.u,
                              false);
    case MemberForm::kDisUniform:
      return s.SampleDiscrete(t.n(), t.first.data(), nullptr, nullptr, t.order.data(), d.lower, d.upper, d.shift,
                              d.u, false);
    default:
      return kNaN;
  }
}

// The number of shape parameters the protocol's check reads, and how.
int32_t CheckedCount(MemberForm form, int32_t shapeCount) {
  switch (form) {
    case MemberForm::kCumulative:
    case MemberForm::kGeneral:
    case MemberForm::kHistogram:
      // Min and max may vary by trial; the table behind them is read once and shared.
      return 2;
    case MemberForm::kDiscrete:
    case MemberForm::kDisUniform:
      return 0;
    default:
      return shapeCount;
  }
}

}  // namespace

void MarkUncertainFunction(C call) {
  if (call.library.uncertainty) call.library.uncertainty->MarkDistribution(call.callSite, true);
}

// The entry is set before the rows are applied, since they write their name, value and seed into
// the entry of this call site.
R RecordUncertainFunction(C call, int32_t code, int32_t firstProperty) {
  SetUncertainEntry(call, code, kClassOwn);
  if (!ApplyScanProperties(call, firstProperty)) return Fail(call, kSheetErrorNum);
  return EmptyDependency(call);
}

// Starts from the caller's defaults and overwrites them as rows are read, so the last of several
// rows with the same code wins. Arguments that are not ranges are skipped. After a false result
// the outputs may be partly changed and must not be used.
bool ApplyDrawProperties(C call, int32_t firstProperty, double& shift, double& lower, double& upper) {
  for (int32_t a = firstProperty; a < call.count; ++a) {
    const TypedValue& row = call.arg(a);
    if (row.kind() != kKindRange) continue;
    int32_t code = 0;
    if (!RowCode(row, code)) return false;
    if (code == kRowShift) {
      if (row.Columns() != 2 || !ScalarAt(row, 2)) return false;
      shift = RowElement(row, 2).real();
    } else if (code == kRowTruncate) {
      if (row.Columns() != 3 || !ScalarAt(row, 2) || !ScalarAt(row, 3)) return false;
      lower = RowElement(row, 2).real();
      upper = RowElement(row, 3).real();
      // Written as a negation so that equal bounds and NaN are refused as well.
      if (!(upper > lower)) return false;
      if (call.library.uncertainty) call.library.uncertainty->SetBounds(call.callSite, lower, upper);
    }
  }
  return true;
}

// Without a model or an entry the rows are still checked for their form, but nothing is stored.
bool ApplyScanProperties(C call, int32_t firstProperty) {
  UncertaintyModel* model = call.library.uncertainty;
  const int32_t i = call.callSite;
  for (int32_t a = firstProperty; a < call.count; ++a) {
    const TypedValue& row = call.arg(a);
    if (row.kind() != kKindRange) continue;
    int32_t code = 0;
    if (!RowCode(row, code)) return false;
    const int32_t columns = row.Columns();
    UncertainEntry* entry = model ? model->GetEntry(i) : nullptr;
    switch (code) {
      case kRowCollect:
        if (entry) entry->propertyFlag = true;
        break;
      case kRowMatrixPosition: {
        if (columns < 3 || RowElement(row, 2).kind() != kKindInteger || !ScalarAt(row, 3)) return false;
        // A row naming no registered record, or no position of it, has nowhere to go.
        CorrelationMatrix* record = model ? model->GetCorrelationMatrix(Truncate32(RowElement(row, 2).real())) : nullptr;
        const int32_t position = Truncate32(RowElement(row, 3).real());
        // Positions run from 1 to the record's size; the test guards the write to entryNumbers
        // below.
        if (!record || position < 1 || position > record->size) return false;
        record->entryNumbers[static_cast<size_t>(position)] = i;
        break;
      }
      case kRowDependent:
        if (columns != 3 || !TextAt(row, 2) || !ScalarAt(row, 3)) return false;
        if (model && !ApplyCorrelationPair(call, *model, row)) return false;
        break;
      case kRowIndependent:
      case kRowName:
        if (columns != 2 || !TextAt(row, 2)) return false;
        if (!entry) break;
        // A second name ends the reading of the call's rows.
        if (code == kRowName && entry->name) return true;
        entry->name = RowElement(row, 2).text();
        break;
      case kRowLock:
        if (columns != 2 || !ScalarAt(row, 2)) return false;
        if (!entry) break;
        entry->role = 0;
        entry->value = RowElement(row, 2).real();
        break;
      case kRowSeed:
        if (columns != 2 || !ScalarAt(row, 2)) return false;
        // The conversion goes through int32_t, so a seed of -1 is stored as 4294967295.
        if (entry) entry->seed = static_cast<uint32_t>(Truncate32(RowElement(row, 2).real()));
        break;
      // Codes with no case here are accepted without effect, among them shift and truncation.
      default:
        break;
    }
  }
  return true;
}

// The order of the stages matters: structure step and scan return before the parameters are
// checked, and PrepareTrials runs only after the parameters, tables and trial lengths have passed.
R EvalDistribution(C call) {
  const DistributionMember* found = FindDistributionMember(call.id);
  if (!found) return call.library.CallUnsupported();
  const DistributionMember& member = *found;
  const int32_t n = member.shapeCount;
  if (StructureStep(call)) {
    MarkUncertainFunction(call);
    return Slot(call);
  }
  if (ScanRunning(call)) return RecordUncertainFunction(call, member.code, n);

  // The uniform of -1 lies outside 0 to 1 and is a placeholder; the trial loop sets the real one.
  DrawSettings d{kMinusInfinity, kPlusInfinity, 0, -1};
  if (!ApplyDrawProperties(call, n, d.shift, d.lower, d.upper)) return Fail(call, kSheetErrorNum);

  // Every shape parameter must be there; the first one that offends decides.
  const int32_t checked = CheckedCount(member.form, n);
  const bool rangeBounds = member.form == MemberForm::kGeneral || member.form == MemberForm::kHistogram;
  const TypedValue* parameters[5] = {};
  // Both arguments are searched for errors before either is checked as a parameter, so an error in
  // the second wins over an unsuitable first one.
  if (rangeBounds)
    for (int32_t i = 0; i < 2 && i < call.count; ++i)
      if (call.arg(i).kind() == kKindError) return Pass(call, call.arg(i));
  for (int32_t i = 0; i < checked; ++i) {
    if (i >= call.count) return Fail(call, kSheetErrorNum);
    // For the general and histogram forms a range may stand for min or max through its first
    // element; other forms need the parameter itself.
    const TypedValue* p = rangeBounds ? BoundParameter(call.arg(i)) : &call.arg(i);
    if (p && p->kind() == kKindError && !rangeBounds) return Pass(call, *p);
    if (!p || !IsParameter(*p)) return Fail(call, kSheetErrorNum);
    parameters[i] = p;
  }
  // The table members read their tables from the positions after the checked ones.
  if (call.count < n) return Fail(call, kSheetErrorNum);

  Table table;
  // ReadTable indexes its arguments without testing that they exist, so the count test above has
  // to precede it.
  if (!ReadTable(call, member, table)) return Slot(call);

  const int32_t m = TrialsOf(call);
  // A trial vector may be longer than the call's m trials but not shorter, because the loop below
  // reads elements up to m.
  for (int32_t i = 0; i < checked; ++i)
    if (parameters[i]->kind() == kKindTrialVector && parameters[i]->PayloadAs<TrialVector>().count() < m) {
      RecordError(call.context, kInterpUnsupportedVector, L"", call.context->currentCell);
      return Fail(call, kSheetErrorNum);
    }
  if (!PrepareTrials(call, m)) return Slot(call);
  const Uniforms uniforms = UniformsOf(call);
  DistributionSampler& sampler = call.library.Sampler();
  double p[5] = {};
  for (int32_t k = 1; k <= m; ++k) {
    for (int32_t i = 0; i < checked; ++i) p[i] = TrialParameter{parameters[i]}(k);
    // Copied so that the call's shift and bounds stay as they are while the uniform changes with
    // each trial.
    DrawSettings trial = d;
    trial.u = uniforms(m, k);
    double x = kNaN;
    switch (member.form) {
      case MemberForm::kScalar:
        x = member.draw(sampler, p, trial);
        break;
      case MemberForm::kUniform:
      case MemberForm::kIntUniform: {
        // Bounds inside the range narrow it; the shift moves both ends.
        const double a = d.lower > p[0] && d.lower < p[1] ? d.lower : p[0];
        // The bounds are compared before the shift is added: for 0 to 10, bounds 2 and 15 and a
        // shift of 1, a is 2, b is 10 and the draw runs from 3 to 11.
        const double b = d.upper < p[1] && d.upper > d.lower ? d.upper : p[1];
        // The call site serves as the stream number. It matters only when the trial's uniform is
        // outside 0 to 1, and a number beyond the stream set falls back to the default stream.
        x = DrawUniform(sampler, a + d.shift, b + d.shift, member.form == MemberForm::kIntUniform, trial.u,
                        call.callSite);
        break;
      }
      default:
        x = DrawFromTable(sampler, member, table, p[0], p[1], trial);
        break;
    }
    StoreTrial(call, m, k, x);
  }
  return Slot(call);
}

}  // namespace interp::simulation
