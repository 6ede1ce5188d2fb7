// A stand-in workbook with the interpreter's front end over it: the reader, the function library
// behind the catalogue interface, the parser, the variable and function tables, and the evaluator,
// made on demand.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <sheet/workbook.h>

#include "interp/frontend/cell_formula_parser.h"
#include "interp/frontend/formula_evaluator.h"
#include "interp/functions/core/library_catalogue.h"
#include "interp/values/error_codes.h"
#include "interp/values/interpreter_context.h"
#include "stand_in_converter.h"
#include "support/stand_in_reader.h"

namespace frontend_test {

// A node's compiled code as opcodes, each operand after its opcode, without the end opcode.
inline std::vector<int32_t> Instructions(interp::CellNode* node) {
  std::vector<int32_t> out;
  interp::ByteCodeBuffer* code = node ? node->Code() : nullptr;
  if (!code) return out;
  code->Rewind();
  int32_t operand = 0;
  for (int32_t op = code->NextOpcode(operand); op != interp::kOpEnd; op = code->NextOpcode(operand)) {
    out.push_back(op);
    if (interp::HasOperand(op)) out.push_back(operand);
  }
  return out;
}

class FrontendFixture : public ::testing::Test {
 protected:
  FrontendFixture() : book(app.AddWorkbook(L"Book1")), reader(book) {
    context.textConverter = &converter;
    library.reader = &reader;
  }

  sheet::Sheet& Sheet(int i = 0) {
    while (book.SheetCount() <= static_cast<size_t>(i)) book.AddSheet();
    return book.sheet(static_cast<size_t>(i));
  }
  // Enters a formula or constant in English form into a cell given as "B3" on sheet i.
  void Put(const std::wstring& address, const std::wstring& text, int i = 0) {
    const auto areas = app.ResolveReference(address, &Sheet(i));
    ASSERT_TRUE(areas && areas->size() == 1) << "bad address";
    const auto& a = areas->front().area;
    ASSERT_TRUE(Sheet(i).SetFormula(a.row1, a.col1, text).ok) << "not accepted: " << std::string(text.begin(), text.end());
  }
  static interp::CellRange Cell(int32_t sheetIndex, int32_t row, int32_t column) {
    return interp::CellRange{0, static_cast<uint8_t>(sheetIndex), row, static_cast<int16_t>(column), row,
                             static_cast<int16_t>(column)};
  }
  interp::CellRange At(const std::wstring& address, int i = 0) {
    const auto areas = app.ResolveReference(address, &Sheet(i));
    const auto& a = areas->front().area;
    return Cell(i + 1, a.row1 + 1, a.col1 + 1);
  }
  void AddFunction(const interp::CellRange& cell, int32_t kind = interp::kFunctionObjective) {
    interp::ProblemFunction f;
    f.cell = cell;
    f.kind = kind;
    functions.functions.push_back(std::move(f));
  }
  void AddVariable(const std::wstring& address, double lower = -1e30, double upper = 1e30, int i = 0) {
    const interp::CellRange r = At(address, i);
    const auto areas = app.ResolveReference(address, &Sheet(i));
    const auto& a = areas->front().area;
    const sheet::Value v = Sheet(i).GetValue(a.row1, a.col1);
    variables.Add(interp::CellRef{0, r.sheet, r.firstRow, r.firstColumn}, v.IsNumber() ? v.number() : 0, lower, upper);
  }
  // Parses the model with the given flags (and another catalogue when given); the evaluator is made
  // when it succeeds.
  bool Build(int32_t flags = interp::kBridgeParserFlags, interp::FunctionCatalogue* other = nullptr) {
    parser = std::make_unique<interp::CellFormulaParser>(&context, &reader, other ? other : &catalogue);
    if (!parser->PrepareModel(&functions, &variables, 0, flags)) return false;
    if (!parser->ParseAll()) return false;
    evaluator = std::make_unique<interp::FormulaEvaluator>(&context, parser.get(), &functions, &variables);
    return true;
  }
  std::vector<double> Point() const {
    std::vector<double> x;
    for (int32_t j = 1; j <= variables.count(); ++j) x.push_back(variables[j].currentLower);
    return x;
  }

  sheet::Application app;
  sheet::Workbook& book;
  interp::InterpreterContext context;
  interp_test::StandInConverter converter;
  testsupport::StandInReader reader;
  interp::FunctionLibrary library{&context};
  interp::LibraryCatalogue catalogue{library};
  interp::FunctionTable functions;
  interp::VariableTable variables;
  std::unique_ptr<interp::CellFormulaParser> parser;
  std::unique_ptr<interp::FormulaEvaluator> evaluator;
};

}  // namespace frontend_test
