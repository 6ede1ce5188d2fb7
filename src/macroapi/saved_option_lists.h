// The option lists of a saved model: the engine options cell and the model options cell as SolvSave
// writes them (array constants of the stored option values), and the decoder that reads them back,
// together with the older list forms, into option-setter calls. Decoding only plans the calls; the
// load applies the plan once the whole range has been read, so a list that is too short changes
// nothing.
#pragma once

#include <afx.h>
#include <ole2.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hostbridge/excel_workbook.h"

class CEngineInfo;

namespace Ambrel::Macro {

// The setters a plan calls.
enum class OptionSetter { kGeneral, kGrg, kLp, kEv, kIg, kSocp, kInt, kLim, kModel };

// One step of a plan: a setter with its arguments (VT_R8 values; absent arguments omitted), an
// engine selection, or an add-in engine's own list handed to its macro workbook.
struct PlannedOption {
  enum Kind { kSetter, kSelectEngine, kEngineMacro } kind = kSetter;
  OptionSetter setter = OptionSetter::kGeneral;
  std::vector<VARIANT> arguments;  // one per setter argument, VT_ERROR (omitted) where no element feeds it
  int engine = 0;                  // kSelectEngine, kEngineMacro: 0-based position in the engine list
  CString text;                    // kEngineMacro: the list text, engine name included
};

// What the decoder carries from cell to cell of one load.
struct OptionListState {
  bool engineList = false, secondList = false, thirdList = false;
  bool keptSet = false;
  double kept = 0;            // the last element of a second list (evolutionary engine)
  int currentEngine = 0;      // 0-based engine the older second and third lists belong to
  int builtInEngines = 0;     // built-in engines; later positions are add-in engines
  std::vector<std::wstring> engineNames;  // the engine list, in order
};

// Thrown when a list lacks an element that its layout reads; the load then changes nothing.
struct ShortOptionList {
  CString text;
};

// Decodes one option cell into `plan`; false when reading ends after it (a classic twelve-element
// list). `varCell`: the text came from a "=VAR(" cell with the function names and ")" removed.
bool DecodeOptionCell(const CString& text, bool varCell, OptionListState& state, std::vector<PlannedOption>& plan);

// Runs a plan's setter step; the setter's answer is not used.
void RunPlannedSetter(PlannedOption& step);
// Frees the plan's argument values.
void ClearPlan(std::vector<PlannedOption>& plan);

// The classic engine options cell of a built-in engine: ={"name", values...}, each value read from
// the hidden names of `sheet` (a missing name gives the value the engine uses for it). Numbers are
// written with "." and as many digits as read back the same double.
CString EngineOptionsText(const CEngineInfo& engine, const Excel::CDispatchDriver& sheet);
// The classic model options cell: ={14 values}.
CString ModelOptionsText(const Excel::CDispatchDriver& sheet);

}  // namespace Ambrel::Macro
