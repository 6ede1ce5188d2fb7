// Turns the plan of a synchronisation (model_plan.h) into the problem's blocks: the variable and
// function collections are emptied and refilled with read-only blocks bound to the problem,
// carrying the plan's bounds, integer types, alldifferent groups and cones. A block the collection
// already held over the same cells (and, for functions, of the same kind) is bound again rather
// than replaced, so a program that declared a block and then solves reads the results from it.
#include <algorithm>

#include "objectmodel/blocks.h"
#include "objectmodel/enumerations.h"
#include "objectmodel/model_plan.h"
#include "objectmodel/problem.h"
#include "objectmodel/sdk_errors.h"

namespace Ambrel::COMSDK {
namespace {

// A vector of `size` entries: the given one when it has that length, else zeros.
std::vector<int32_t> Sized(const std::vector<int32_t>& given, int32_t size) {
  const size_t n = static_cast<size_t>(std::max(0, size));
  return given.size() == n ? given : std::vector<int32_t>(n, 0);
}

// The doubles of a plan brought to `size` entries; missing ones take `fill`.
std::vector<double> Sized(const std::vector<double>& given, int32_t size, double fill) {
  std::vector<double> out = given;
  out.resize(static_cast<size_t>(std::max(0, size)), fill);
  return out;
}

// A refers-to text as the host reads a reference: without its leading "=".
std::wstring WithoutEquals(const std::wstring& text) {
  return !text.empty() && text[0] == L'=' ? text.substr(1) : text;
}

// The held block of `old` showing the same cells as `made` (and passing `same`); it leaves `old`.
template <class Block, class Same>
Block* Reuse(std::vector<Block*>& old, Block* made, Same same) {
  const std::wstring shown = made->DisplayName();
  for (size_t i = 0; i < old.size(); ++i) {
    Block* block = old[i];
    if (block->DisplayName() != shown || !same(*block)) continue;
    old.erase(old.begin() + static_cast<ptrdiff_t>(i));
    return block;
  }
  return made;
}

// A new block of class `id`; `held` keeps it alive until a collection holds it.
template <class Block>
Block* NewBlock(ClassId id, CComPtr<IDispatch>& held) {
  if (FAILED(CreateObject(id, IID_IDispatch, reinterpret_cast<void**>(&held))) || !held)
    throw CSolverException(51);
  return dynamic_cast<Block*>(held.p);
}

void ApplyModelPlan(Problem& problem, const ModelPlan& plan) {
  VariableCollection* variables = VariablesOf(problem);
  FunctionCollection* functions = FunctionsOf(problem);
  if (variables != nullptr) {
    std::vector<Variable*> old = variables->Blocks();
    std::vector<CComPtr<IDispatch>> keep;  // the held blocks live until the refill ends
    for (Variable* block : old) keep.emplace_back(static_cast<IVariable*>(block));
    variables->ReleaseAll();
    for (const VariableBlockPlan& planned : plan.variables) {
      CComPtr<IDispatch> held;
      Variable* block = NewBlock<Variable>(ClassId::Variable, held);
      if (!block) continue;
      block->Bind(problem.Ref(), WithoutEquals(planned.reference));
      block = Reuse(old, block, [](const Variable&) { return true; });
      block->Bind(problem.Ref(), WithoutEquals(planned.reference));
      *block->Values().lower = Sized(planned.lower, planned.size, kMinusInfinity);
      *block->Values().upper = Sized(planned.upper, planned.size, kPlusInfinity);
      *block->integerTypes = Sized(planned.integerType, planned.size);
      *block->groupIndices = Sized(planned.groupIndex, planned.size);
      *block->coneTypes = Sized(planned.coneType, planned.size);
      *block->coneIndices = Sized(planned.coneIndex, planned.size);
      variables->Append(block);
    }
  }
  if (functions != nullptr) {
    std::vector<Function*> old = functions->Blocks();
    std::vector<CComPtr<IDispatch>> keep;
    for (Function* block : old) keep.emplace_back(static_cast<IFunction*>(block));
    functions->ReleaseAll();
    for (const FunctionBlockPlan& planned : plan.functions) {
      CComPtr<IDispatch> held;
      Function* block = NewBlock<Function>(ClassId::Function, held);
      if (!block) continue;
      block->Bind(problem.Ref(), planned.key, planned.reference, planned.rhsReference, planned.modelIndex);
      const int32_t type = block->Type();
      block = Reuse(old, block, [type](const Function& f) { return f.Type() == type; });
      block->Bind(problem.Ref(), planned.key, planned.reference, planned.rhsReference, planned.modelIndex);
      *block->Values().lower = Sized(planned.lower, planned.size, kMinusInfinity);
      *block->Values().upper = Sized(planned.upper, planned.size, kPlusInfinity);
      functions->Append(block);
    }
  }
}

// Installed while the module loads, like the classes themselves.
const bool g_installed = (SetModelPlanApplier(&ApplyModelPlan), true);

}  // namespace
}  // namespace Ambrel::COMSDK
