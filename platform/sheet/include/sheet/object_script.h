// Object lines of the macro runner: the part of the macro language that drives COM objects late
// bound, beside the recorder lines (macro_runner.h) that call companion procedures.
//
//     Set p = CreateObject("Ambrel32.Problem")   ' CLSIDFromProgID and CoCreateInstance
//     p.Init ActiveSheet                         ' a member called as a statement
//     x = p.Variables.Item(0).Size               ' member chains; obj(i) is the default member
//     p.Engine = e                               ' a property put (Set p.Engine = e as well)
//     For Each v In p.Variables                  ' _NewEnum and IEnumVARIANT
//       Print v.Name, v.Size                     ' values separated by a tab, one line
//     Next v
//     For i = 0 To 2 ... Next i                  ' a counted loop
//     On Error Resume Next / On Error GoTo 0     ' Err.Number, Err.Source, Err.Description, Err.Clear
//
// Names that are not variables or built-ins (CreateObject, Array, Nothing, Empty, True, False, Err,
// TypeName) are members of the spreadsheet's Application object (ActiveSheet, Worksheets("S"),
// Range("A1"), ...). Expressions take & + - * / and the comparisons = <> < > <= >=. A failed call
// stops the script with the error information the object left: its source and description.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "ole2.h"

namespace sheet {

class ObjectScript {
 public:
  struct Failure {
    size_t line = 0;  // 1-based
    long number = 0;
    std::wstring source;
    std::wstring description;
  };
  // `application` answers the global names; `print` receives each Print line; `recorderLine`
  // runs a line that is not an object line (true when it ran; else it fills the description).
  ObjectScript(IDispatch* application, std::function<void(const std::wstring&)> print,
               std::function<bool(std::wstring_view line, std::wstring* error)> recorderLine);
  ~ObjectScript();
  ObjectScript(const ObjectScript&) = delete;
  ObjectScript& operator=(const ObjectScript&) = delete;

  // Runs the script; false with the failure of the line that ended it.
  bool Run(std::wstring_view script, Failure* failure);

  // The break key: `poll` answers true once for each press not yet taken. A running script stops
  // before its next line with "Code execution has been interrupted" (error 18). nullptr: none.
  static void SetBreakPoll(bool (*poll)());
  // Ends every script that is running, not only the one the error arose in (an interrupt, running
  // out of stack or memory): each stops before its next line with it, even where it came back
  // through a formula that turned it into an error value. It is cleared when the outermost ends.
  static void AbandonAll(long number, const std::wstring& description);

  // Variables the script starts with (a procedure's arguments) and reads back after it ran (a
  // function's result, the variable of its own name). Names compare without case.
  void SetVariable(std::wstring_view name, const VARIANT& value);
  // False when the script has no such variable.
  bool GetVariable(std::wstring_view name, VARIANT* out) const;

 private:
  struct State;
  State* m_state;
};

}  // namespace sheet
