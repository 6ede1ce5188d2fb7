// Values as xlhost prints them (see value_text.h).
#include "value_text.h"

#include "sheet/locale_data.h"

namespace xlhost {

// Turns a cell value into display text by its type, taking separators and words from the
// application's International settings. A blank gives an empty string. Arrays recurse for their
// non-text elements; text is quoted inside an array but returned bare on its own.
std::wstring ValueText(const sheet::Application& app, const sheet::Value& value) {
  const sheet::International& intl = app.international;
  switch (value.type()) {
    case sheet::Value::Type::Blank: return {};
    case sheet::Value::Type::Number: return sheet::NumberToText(value.number(), intl.decimalSeparator);
    case sheet::Value::Type::Text: return value.text();
    case sheet::Value::Type::Boolean: return std::wstring(sheet::LocalBoolean(intl.language, value.boolean()));
    case sheet::Value::Type::Error: {
      std::wstring_view local = sheet::LocalErrorText(intl.language, int(value.error()));
      // A language without its own text for this error falls back to the general one.
      return std::wstring(local.empty() ? sheet::ErrorText(value.error()) : local);
    }
    case sheet::Value::Type::Array: {
      sheet::FormulaDialect d = intl.LocalDialect();
      const sheet::ValueArray& a = value.array();
      std::wstring out = L"{";
      for (int32_t r = 0; r < a.rows; ++r) {
        // Separators go before each row and column but the first, so none trails.
        if (r) out += d.arrayRowSeparator;
        for (int32_t c = 0; c < a.cols; ++c) {
          if (c) out += d.arrayColSeparator;
          const sheet::Value& v = a.at(r, c);
          out += v.IsText() ? L"\"" + v.text() + L"\"" : ValueText(app, v);
        }
      }
      return out + L"}";
    }
  }
  return {};
}

}  // namespace xlhost
