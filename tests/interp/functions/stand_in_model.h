// A model on a stand-in workbook for the front end's road: variables B1:B3 (0.3, 0.7, 1.4) and one
// formula per function in a column, parsed and evaluated with this library as the catalogue.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "interp/frontend/cell_formula_parser.h"
#include "interp/frontend/formula_evaluator.h"
#include "interp/functions/core/library_catalogue.h"
#include "interp/functions/lookup/run_time_references.h"
#include "sheet/workbook.h"
#include "stand_in_converter.h"
#include "support/stand_in_reader.h"
#include "win32/text.h"

namespace interp_test {

class StandInModel : public ::testing::Test {
 protected:
  static constexpr double kStart[3] = {0.3, 0.7, 1.4};

  StandInModel() : book(app.AddWorkbook(L"Book1")), reader(book) {
    context.textConverter = &converter;
    for (int32_t r = 0; r < 3; ++r) {
      sheet().SetValue(r, 1, sheet::Value::Num(kStart[r]));
      variables.Add(interp::CellRef{0, 1, r + 1, 2}, kStart[r]);
    }
  }

  sheet::Sheet& sheet() { return book.sheet(0); }

  // Puts the formulas in the column (0-based) from row 1 down and builds the model with each as a
  // function. A formula written "{...}" is entered as an array formula of its cell.
  void Build(const std::vector<std::wstring>& formulas, int16_t column) {
    for (size_t i = 0; i < formulas.size(); ++i) {
      const int32_t row = static_cast<int32_t>(i);
      const std::wstring& text = formulas[i];
      const bool array = text.size() > 2 && text.front() == L'{' && text.back() == L'}';
      const sheet::Area cell = sheet::Area::Cell(row, column);
      ASSERT_TRUE(array ? sheet().SetArrayFormula(cell, L"=" + text.substr(1, text.size() - 2)).ok
                        : sheet().SetFormula(row, column, L"=" + text).ok)
          << win32::WideToUtf8(text);
      interp::ProblemFunction f;
      const int16_t col = static_cast<int16_t>(column + 1);
      f.cell = interp::CellRange{0, 1, row + 1, col, row + 1, col};
      functions.functions.push_back(std::move(f));
    }
    parser = std::make_unique<interp::CellFormulaParser>(&context, &reader, &catalogue);
    references = std::make_unique<interp::ParserReferences>(&context, parser.get(), &reader);
    library.references = references.get();
    ASSERT_TRUE(parser->PrepareModel(&functions, &variables, 0, interp::kBridgeParserFlags));
    ASSERT_TRUE(parser->ParseAll()) << "error " << int(context.firstErrorCode);
    evaluator = std::make_unique<interp::FormulaEvaluator>(&context, parser.get(), &functions, &variables);
  }

  sheet::Application app;
  sheet::Workbook& book;
  interp::InterpreterContext context;
  StandInConverter converter;
  testsupport::StandInReader reader;
  interp::FunctionLibrary library{&context};
  interp::LibraryCatalogue catalogue{library};
  interp::FunctionTable functions;
  interp::VariableTable variables;
  std::unique_ptr<interp::CellFormulaParser> parser;
  std::unique_ptr<interp::ParserReferences> references;
  std::unique_ptr<interp::FormulaEvaluator> evaluator;
};

}  // namespace interp_test
