// A stand-in workbook with the interpreter's front end over it: the reader, a small catalogue
// (SUM, IF, ABS, SUMPRODUCT, RAND, OFFSET records; SUM, ABS and IF computed on reals), the parser,
// the variable and function tables, and the evaluator, made on demand.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <sheet/workbook.h>

#include "interp/frontend/cell_formula_parser.h"
#include "interp/frontend/formula_evaluator.h"
#include "interp/values/error_codes.h"
#include "interp/values/interpreter_context.h"
#include "stand_in_converter.h"
#include "support/stand_in_reader.h"

namespace frontend_test {

class TestCatalogue : public interp::FunctionCatalogue {
 public:
  void LookupFunction(std::wstring_view name, interp::CatalogueRecord& out) override {
    out = interp::CatalogueRecord();
    out.name.assign(name);
    struct Entry {
      std::wstring_view name;
      int16_t id, count, optional;
      int32_t flags;
    };
    static constexpr Entry kEntries[] = {{L"sum", 4, -1, 0, 0},        {L"abs", 1, 1, 0, 0},
                                         {L"if", 703, 3, 1, 0},        {L"sumproduct", 53, -1, 0, 0},
                                         {L"rand", 38, 0, 0, 1},       {L"offset", 812, 5, 2, 0},
                                         {L"now", 311, 0, 0, 1}};
    for (const Entry& e : kEntries)
      if (e.name == name) {
        out.id = e.id, out.argumentCount = e.count, out.optionalCount = e.optional, out.flags = e.flags;
        return;
      }
    unknown.LookupFunction(name, out);
  }
  const interp::TypedValue& CallWithTrials(int32_t id, int32_t count, const interp::TypedValue* const* args, int32_t,
                                           interp::InterpreterContext* context) override {
    interp::TypedValue& slot = context->Result();
    auto number = [](const interp::TypedValue& v, double& x) {
      if (!interp::IsScalarKind(v.kind())) return false;
      x = v.real();
      return true;
    };
    if (id == 4) {  // SUM of numbers, ranges of numbers
      double total = 0;
      for (int32_t k = 0; k < count; ++k) {
        const interp::TypedValue& a = *args[k];
        if (a.kind() == interp::kKindError) return slot.SetScalar(interp::kKindError, a.real());
        if (a.kind() == interp::kKindRange) {
          for (int32_t i = 0; i < a.Rows(); ++i)
            for (int32_t j = 0; j < a.Columns(); ++j) {
              const interp::TypedValue& e = a.Element(i, j);
              if (e.kind() == interp::kKindError) return slot.SetScalar(interp::kKindError, e.real());
              if (e.kind() == interp::kKindInteger || e.kind() == interp::kKindReal) total += e.real();
            }
        } else if (double x = 0; number(a, x)) {
          total += x;
        } else {
          return slot.SetError(interp::kSheetErrorValue);
        }
      }
      return slot.SetReal(total);
    }
    if (id == 1) {
      double x = 0;
      if (args[0]->kind() == interp::kKindError) return slot.SetScalar(interp::kKindError, args[0]->real());
      return number(*args[0], x) ? slot.SetReal(std::fabs(x)) : slot.SetError(interp::kSheetErrorValue);
    }
    if (id == 703) {
      double c = 0;
      if (args[0]->kind() == interp::kKindError) return slot.SetScalar(interp::kKindError, args[0]->real());
      if (!number(*args[0], c)) return slot.SetError(interp::kSheetErrorValue);
      if (c != 0) return slot.Assign(*args[1]);
      if (count < 3) return slot.SetBool(0);
      return slot.Assign(*args[2]);
    }
    return slot.SetError(interp::kSheetErrorNA);
  }
  bool IsScalarFunction(int32_t id) const override { return id == 1; }

  interp::UnknownNamesCatalogue unknown;
};

class FrontendFixture : public ::testing::Test {
 protected:
  FrontendFixture() : book(app.AddWorkbook(L"Book1")), reader(book) { context.textConverter = &converter; }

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
  // Parses the model with the given flags; the evaluator is made when it succeeds.
  bool Build(int32_t flags = interp::kBridgeParserFlags) {
    parser = std::make_unique<interp::CellFormulaParser>(&context, &reader, &catalogue);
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
  TestCatalogue catalogue;
  interp::FunctionTable functions;
  interp::VariableTable variables;
  std::unique_ptr<interp::CellFormulaParser> parser;
  std::unique_ptr<interp::FormulaEvaluator> evaluator;
};

}  // namespace frontend_test
