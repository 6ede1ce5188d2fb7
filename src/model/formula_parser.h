// CFormulaParser: takes a model formula (ZymObj, ZymCon, ZymVar, ZymEngine, ZymOption, ZymModel)
// apart without evaluating it: the function name, its qualifier and the argument texts, then the
// entry each kind describes, with references turned into the texts the user sees. And the two rules
// that decide which sheet's model a formula belongs to.
#pragma once

#include <afx.h>

#include <functional>
#include <optional>
#include <map>
#include <string>
#include <vector>

class CFormulaParser {
 public:
  enum Kind { kNone = -1, kObjective = 0, kConstraint = 1, kVariable = 2, kEngine = 3, kOption = 4, kModelOption = 5 };

  // A reference text to its display text; throws when the text names no range.
  using ReferenceFormatter = std::function<CString(const CString& reference)>;
  // The 0-based position of the engine of that name in the engine list, or -1.
  using EngineFinder = std::function<int(const std::wstring& name)>;

  // References go through the spreadsheet relative to the active sheet; engines through the add-in.
  CFormulaParser();
  virtual ~CFormulaParser() = default;

  void SetReferenceFormatter(ReferenceFormatter formatter) { m_format = std::move(formatter); }
  void SetEngineFinder(EngineFinder finder) { m_findEngine = std::move(finder); }

  // True when the text has the form name(arguments); with checkCounts the argument count must suit
  // the function, unless text follows the closing parenthesis.
  bool Parse(const wchar_t* text, bool checkCounts);
  int GetFunctionKind() const;
  // The argument as written (quotes kept); empty past the end; the invalid-argument exception when negative.
  CString GetArg(int index) const;
  int GetArgCount() const { return static_cast<int>(arguments.size()); }

  // sense: 1 Max, 2 Min, 3 ValueOf. valueOf is left alone unless the goal is ValueOf.
  bool GetObjective(CString& target, int& sense, CString& valueOf, CString& comment, CString& modelName);
  bool GetConstraint(CString& leftSide, int& relation, CString& rightSide, CString& comment, CString& modelName);
  bool GetVariable(CString& range, CString& comment, CString& modelName);
  bool GetEngine(CString& engineName, CString& modelName);
  bool GetOption(CString& optionName, double& value, CString& modelName);
  bool GetModelOption(CString& settingName, double& value, CString& modelName);
  // The model-name argument without its quotes; empty when absent or not quoted.
  CString GetNameArg() const;

  // The relation code of a ZymCon relation word ("<=" 1 ... "src" 8); 0 for any other text.
  static int RelationCode(const CString& word);
  // A quoted argument without its enclosing pair of double quotes; others unchanged.
  static CString Unquoted(const CString& argument);

  CString prefix;
  CString name;
  std::vector<CString> arguments;

 private:
  bool ReadArgument(const std::wstring& text, size_t& pos);
  bool GetNameAndValue(int kind, CString& optionName, double& value, CString& modelName);
  CString Display(const CString& reference) const { return m_format(reference); }

  ReferenceFormatter m_format;
  EngineFinder m_findEngine;
};

// Whether a formula on sheet `formulaSheet` naming model `modelName` belongs to the model of
// `sheetName`: the named model's sheet when a name is given (quotes and blanks around it ignored),
// else the formula's own sheet; names compared ignoring case.
bool FormulaBelongsToSheet(const CString& sheetName, const CString& formulaSheet, const CString& modelName);
// Records a model name met in a formula (the formula's sheet when it names none) under its
// upper-case form (quotes and blanks around it dropped), keeping the spelling met last.
void RecordModelName(std::map<std::wstring, CString>& table, const CString& modelName, const CString& formulaSheet);
