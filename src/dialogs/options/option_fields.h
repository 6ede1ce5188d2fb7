// The engine options dialogs as data: each dialog's fields (control, kind, hidden name, defaults,
// limits, setter argument), the entries of its parameter visitor and the macro lines it records.
// The tables themselves are in engine_dialog_tables.cpp; CEngineDialog runs them.
#pragma once

#include <ole2.h>

#include <array>
#include <cstdint>
#include <vector>

namespace Ambrel::Macro {
struct OptionFamily;
}

enum class OptionKind {
  kCheck,       // 0 or 1, an auto check box
  kRadio,       // one of n buttons, codes 1..n in button order
  kDouble,      // a real number in a numeric edit
  kInt,         // a 32-bit integer in an integer edit
  kIntText,     // an integer held as text: empty has a meaning (no limit, no seed)
  kDoubleText,  // a real held as text: empty means no cutoff
};

// What an empty text means, for the kinds held as text.
enum class EmptyText {
  kNone,
  kNoLimit,   // the four limits: empty, 0 and 2147483647 all mean no limit
  kNoSeed,    // the random seed: empty is no seed (stored -1 or missing)
  kNoCutoff,  // the integer cutoff: empty is no cutoff (missing name)
};

struct OptionField {
  int page;                       // 0 the General page, 1 the second page
  OptionKind kind;
  std::array<int, 5> controls;    // radio: the buttons in code order; otherwise controls[0]
  int buttons;                    // radio: how many
  const wchar_t* key;             // the hidden name
  double loadDefault;             // shown when the name is missing (radio: the code)
  double resetDefault;            // set by SetDefaultOptions
  double minimum, maximum;        // the edit's limits
  bool inclusive;
  EmptyText empty;
  int storedOffset;               // radio: the stored value is the code plus this
  double shownScale;              // edits: shown = stored x this (a percentage: 100)
  int setter;                     // 0 the engine's own setter, 1 the integer/limit setter
  int argument;                   // 1-based argument of that setter
};

// A visitor entry: a public name and the field it reads and writes.
struct VisitEntry {
  const wchar_t* name;
  int field;
  const wchar_t* parameter = nullptr;  // the collection's name for it when `name` is another spelling
  bool reversed = false;               // a radio group numbered from its last button
};

// One recorded macro line: a format whose placeholders take, in order, the procedure name, then
// for each item its argument name and its value. A line may depend on whether a text field is
// empty (RandomSeed and IntCutoff appear only when given).
struct RecordItem {
  UINT nameId;  // string table
  int field;
};
struct RecordLine {
  const wchar_t* format;
  UINT procedureId;
  std::vector<RecordItem> items;
  int onlyWhenEmpty = -1;   // the line is recorded only when this field's text is empty
  int onlyWhenFilled = -1;  // ... only when it is not
};

// Arguments of a setter in order; its result (0: all stored, else the failure number).
using SetterCall = int32_t (*)(VARIANT* arguments);

struct SetterStep {
  std::vector<RecordLine> lines;  // recorded first
  SetterCall call;
  int argumentCount;
  const Ambrel::Macro::OptionFamily& (*family)();  // the setter's checks, to name a refused value
};

struct EngineDialogTable {
  UINT templateId;
  UINT helpTopic;
  std::array<UINT, 2> pageTemplates;  // General, then Integer or Limits
  std::vector<OptionField> fields;
  std::vector<VisitEntry> visits;
  std::vector<SetterStep> steps;
  int secondPageLabelId = 0;          // a label of the second page whose text this dialog replaces
  const wchar_t* secondPageLabel = nullptr;
};

const EngineDialogTable& GrgDialogTable();
const EngineDialogTable& LpqpDialogTable();
const EngineDialogTable& EvolDialogTable();
const EngineDialogTable& IntDialogTable();
const EngineDialogTable& SocpDialogTable();
