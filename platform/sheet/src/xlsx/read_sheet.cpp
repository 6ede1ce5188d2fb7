// Reading a worksheet part in one pass of the pull parser: cells with their values, formulas
// (shared formulas moved to each cell of their group, array formulas with their area) and style
// records; row attributes. Constants go straight into the sheet, a row's run of neighbours at a
// time; formula cells are kept for when every sheet and name exists. The part's XML without its
// cells (the bytes before and after the cell data, never a tree with the rows deleted) is the
// template its unknown elements are written back from.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <unordered_map>

#include "xlsx/formula_io.h"
#include "xlsx/load_data.h"
#include "xlsx/write_parts.h"
#include "xlsx/xml_pull.h"
#include "xlsx/xml_text.h"
#include "xlsx/xml_util.h"

namespace sheet::xlsx {

namespace {

// Attribute readings as the tree parser gives them for the other parts.
bool AsBool(std::string_view v) { return !v.empty() && std::string_view("1tTyY").find(v.front()) != std::string_view::npos; }
double AsDouble(std::string_view raw, bool found, double otherwise) {
  if (!found) return otherwise;
  return std::strtod(std::string(raw).c_str(), nullptr);
}
unsigned AsUint(std::string_view v) {
  size_t i = 0;
  while (i < v.size() && (v[i] == ' ' || v[i] == '\t' || v[i] == '\n' || v[i] == '\r')) ++i;
  unsigned long long n = 0;
  for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) n = std::min<unsigned long long>(n * 10 + unsigned(v[i] - '0'), UINT_MAX);
  return unsigned(n);
}
int AsInt(std::string_view v) {
  size_t i = 0;
  while (i < v.size() && (v[i] == ' ' || v[i] == '\t' || v[i] == '\n' || v[i] == '\r')) ++i;
  const bool negative = i < v.size() && v[i] == '-';
  if (i < v.size() && (v[i] == '-' || v[i] == '+')) ++i;
  long long n = 0;
  for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) n = std::min<long long>(n * 10 + (v[i] - '0'), INT_MAX);
  return int(negative ? -n : n);
}

std::string DecodedAttribute(const XmlPull& xml, std::string_view localName, bool* found = nullptr) {
  std::string out;
  XmlPull::Decode(xml.RawAttribute(localName, found), out, true);
  return out;
}

// Text of the file as a cell holds it: UTF-8 decoded, then the "_xHHHH_" escapes (in the one copy
// when there is no escape to decode).
std::wstring FileText(std::string_view utf8) {
  std::wstring text = FromUtf8(utf8);
  return text.find(L'_') == std::wstring::npos ? text : DecodeEscapes(text);
}

// The longest text a cell holds. A longer one in a file is refused: cutting it would lose what the
// file says without a word, and holding it would let one string take any amount of memory.
constexpr size_t kMaxCellText = 32767;

// False, with the refusal in `error`, for a text longer than a cell holds; `where()` gives where the
// text is for the refusal, and is called for it alone.
template <class Where>
bool CellTextFits(const std::wstring& text, Where&& where, std::string& error) {
  if (text.size() <= kMaxCellText) return true;
  error = "a text of " + std::to_string(text.size()) + " characters" + where() + " is longer than a cell holds (" +
          std::to_string(kMaxCellText) + " characters)";
  return false;
}

// The text of a string item whose Start was the last event: <t> alone, or the first <t> of each
// rich-text run (phonetic runs skipped).
bool StringItemText(XmlPull& xml, std::wstring& out) {
  std::string utf8, piece;
  // Past this many bytes the text is longer than a cell holds (a character takes at most 14, as two
  // "_xHHHH_" escapes): what follows is not kept.
  constexpr size_t kEnough = 16 * kMaxCellText + 1;
  auto text = [&] {
    if (!xml.ReadElementText(piece)) return false;
    utf8.append(piece, 0, kEnough - std::min(kEnough, utf8.size()));
    return true;
  };
  const bool read = xml.ForEachChild([&] {
    if (xml.localName() == "t") return text();
    if (xml.localName() != "r") return xml.SkipElement();
    bool taken = false;
    return xml.ForEachChild([&] {
      if (taken || xml.localName() != "t") return xml.SkipElement();
      taken = true;
      return text();
    });
  });
  out = FileText(utf8);
  return read;
}

// Text of another encoding than UTF-8 (a byte-order mark of UTF-16, or a declaration naming
// another encoding) is read by the tree parser and written back as UTF-8.
bool NeedsConversion(std::string_view xml) {
  if (xml.size() >= 2 && (xml[0] == '\0' || xml[1] == '\0' || (xml[0] == '\xFE' && xml[1] == '\xFF') ||
                          (xml[0] == '\xFF' && xml[1] == '\xFE')))
    return true;
  if (!xml.starts_with("<?xml")) return false;
  const size_t end = xml.find("?>");
  const std::string_view decl = xml.substr(0, end == std::string_view::npos ? 0 : end);
  const size_t at = decl.find("encoding");
  if (at == std::string_view::npos) return false;
  size_t q = decl.find_first_of("\"'", at);
  if (q == std::string_view::npos) return false;
  const size_t close = decl.find(decl[q], q + 1);
  std::string name(decl.substr(q + 1, close == std::string_view::npos ? 0 : close - q - 1));
  for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
  return name != "utf-8" && name != "utf8";
}

// The error for text the pull parser refused: the tree parser's account when it refuses it too.
std::string MalformedError(const std::string& xml, const XmlPull& pull) {
  pugi::xml_document doc;
  std::string error;
  if (!ParseXml(doc, xml, error)) return error;
  return "malformed XML (" + pull.error() + ")";
}

// Reads a part with `read`, which gets the pull parser before its first event, as the part is
// inflated. Text of another encoding is converted whole first. A refusal is told as if the part
// had been read whole first: a part that cannot be inflated is refused as such (Find throws), and
// malformed text gets the tree parser's account.
template <class Read>
bool ReadStreamed(const PackageReader& pkg, const std::string& part, std::string& error, Read&& read) {
  std::unique_ptr<PartStream> in = pkg.Stream(part);
  if (!in) {
    error = "is missing";
    return false;
  }
  XmlPull xml([&](char* buffer, size_t size) { return in->Read(buffer, size); });
  const std::string_view head = xml.Head([](std::string_view h) {
    return (h.size() >= 5 && !h.starts_with("<?xml")) || h.find("?>") != std::string_view::npos;
  });
  if (NeedsConversion(head)) {
    pugi::xml_document doc;
    if (!ParseXml(doc, *pkg.Find(part), error)) return false;
    const std::string converted = SaveXml(doc);
    XmlPull whole(converted);
    if (read(whole)) return true;
    if (whole.failed()) error = MalformedError(converted, whole);
    return false;
  }
  const bool ok = read(xml);
  if (ok) xml.Drain();
  if (ok && !in->failed()) return true;
  // A token too long to hold is told as it is: the part is not inflated whole for an account.
  if (xml.tooLong()) {
    error = "holds " + xml.error();
    return false;
  }
  if (!ok && !xml.failed()) return false;  // refused by `read`, which said why
  const std::string& text = *pkg.Find(part);
  if (ok) error = "cannot be read";  // the streamed bytes failed where the whole read did not
  if (xml.failed()) error = MalformedError(text, xml);
  return false;
}

// Constants written into the sheet a run of neighbouring cells of one row at a time.
class ConstantWriter {
 public:
  explicit ConstantWriter(Sheet& sheet) : sheet_(sheet) {}
  void Put(CellPos pos, Value v) {
    if (run_.empty() || pos.row != row_ || pos.col != col_ + int32_t(run_.size())) {
      Flush();
      row_ = pos.row;
      col_ = pos.col;
    }
    run_.push_back(std::move(v));
  }
  void Flush() {
    if (run_.empty()) return;
    if (run_.size() == 1) {
      sheet_.SetValue(row_, col_, run_.front());
    } else {
      values_.rows = 1;
      values_.cols = int32_t(run_.size());
      values_.items.swap(run_);
      sheet_.SetValues({row_, col_, row_, col_ + values_.cols - 1}, values_);
      values_.items.swap(run_);
    }
    run_.clear();
  }

 private:
  Sheet& sheet_;
  std::vector<Value> run_;
  ValueArray values_;
  int32_t row_ = 0, col_ = 0;
};

struct SharedGroup {
  CellPos anchor;
  std::wstring text;  // in the file's form
};

class WorksheetReader {
 public:
  WorksheetReader(XmlPull& xml, const std::vector<std::wstring>& strings, SheetData& sheet, Sheet& target)
      : xml_(xml), strings_(strings), sheet_(sheet), constants_(target) {}

  // False with `error` set, or on malformed XML (the parser tells).
  bool Read(std::string& error) {
    // The template: the document without the cell data, copied as it is read, then read as a tree
    // (it is small).
    std::string templ;
    xml_.StartCopy(&templ, 0);
    if (!ReadCells(templ, error)) return false;
    xml_.EndCopy();
    constants_.Flush();
    pugi::xml_document doc;
    if (!ParseXml(doc, templ, error)) return false;
    ReadLayout(doc.document_element());
    sheet_.kept.xml = SaveXml(doc);
    return true;
  }

 private:
  // The document element and its children, the first <sheetData> read cell by cell; false with
  // `error` set, or on malformed XML.
  bool ReadCells(std::string& templ, std::string& error) {
    XmlPull::Event e = xml_.Next();
    while (e == XmlPull::Event::Text) e = xml_.Next();
    if (e != XmlPull::Event::Start) return false;
    std::string_view root = xml_.localName();
    if (root != "worksheet" && root != "macrosheet" && root != "dialogsheet") {
      error = "not a worksheet part";
      return false;
    }
    return xml_.ForEachChild([&] {
      if (xml_.localName() != "sheetData" || cellsRead_) return xml_.SkipElement();
      cellsRead_ = true;
      const size_t cellsBegin = xml_.tokenEnd();
      xml_.StopCopy(cellsBegin);
      if (!ReadSheetData(error)) return false;
      xml_.StartCopy(&templ, std::max(xml_.tokenBegin(), cellsBegin));  // the same for <sheetData/>
      return true;
    });
  }

  // Hidden columns and widths, gridlines, protection, transition formula evaluation, and which
  // hidden rows the sheet's autofilter hid: hidden rows below a filter's header row are filtered
  // out, others were hidden by hand.
  void ReadLayout(pugi::xml_node root) {
    if (pugi::xml_node properties = Child(root, "sheetPr"))
      sheet_.transitionEvaluation = properties.attribute("transitionEvaluation").as_bool();
    if (pugi::xml_node cols = Child(root, "cols")) {
      std::vector<bool> hidden(size_t(kMaxCols), false);  // records may overlap: each column once
      for (pugi::xml_node col = cols.first_child(); col; col = col.next_sibling()) {
        if (col.type() != pugi::node_element || LocalName(col) != "col") continue;
        auto first = ParseInteger(col.attribute("min").value()), last = ParseInteger(col.attribute("max").value());
        if (!first || !last || *first < 1 || *last < *first || *last > kMaxCols) continue;  // no columns
        const bool hides = col.attribute("hidden").as_bool();
        const double width = col.attribute("width").as_double(-1);
        // A width the file asks for; a record spanning every column sets the sheet's default only.
        const bool sized = width >= 0 && width <= 255 && col.attribute("customWidth").as_bool() && *last - *first < 16384;
        for (int64_t c = *first; c <= *last; ++c) {
          if (hides) hidden[size_t(c - 1)] = true;
          if (sized) sheet_.layout.columnWidths[int32_t(c - 1)] = width;
        }
      }
      for (int32_t c = 0; c < kMaxCols; ++c)
        if (hidden[size_t(c)]) sheet_.hiddenColumns.push_back(c);
    }
    if (pugi::xml_node view = Child(Child(root, "sheetViews"), "sheetView"))
      if (pugi::xml_attribute grid = view.attribute("showGridLines")) sheet_.layout.showGridLines = grid.as_bool(true);
    if (pugi::xml_node filter = Child(root, "autoFilter"); Child(filter, "filterColumn")) {
      if (auto area = ParseAreaName(filter.attribute("ref").value()); area && area->row2 > area->row1)
        for (auto& [r, byFilter] : sheet_.hiddenRows) byFilter = r >= area->row1 + 1 && r <= area->row2;
    }
    if (pugi::xml_node protection = Child(root, "sheetProtection"))
      sheet_.protectedContents = protection.attribute("sheet").as_bool();
  }

  bool ReadSheetData(std::string& error) {
    int32_t nextRow = 0;
    return xml_.ForEachChild([&] {
      if (xml_.localName() != "row") return xml_.SkipElement();
      int32_t r = nextRow;
      bool numbered = false;
      std::string_view ra = xml_.RawAttribute("r", &numbered);
      if (numbered) {
        auto n = ParseInteger(ra);
        if (!n || *n < 1 || *n > kMaxRows) {
          error = "row number \"" + std::string(ra) + "\" out of range";
          return false;
        }
        r = int32_t(*n - 1);
      } else if (r >= kMaxRows) {
        error = "a row lies beyond the last row (" + std::to_string(kMaxRows) + ")";
        return false;
      }
      nextRow = r + 1;
      ReadRowAttributes(r);
      int32_t nextCol = 0;
      return xml_.ForEachChild([&] { return xml_.localName() != "c" ? xml_.SkipElement() : ReadCell(r, nextCol, error); });
    });
  }

  void ReadRowAttributes(int32_t r) {
    std::vector<std::pair<std::string, std::string>> attrs;
    for (const XmlPull::Attribute& a : xml_.attributes()) {
      if (a.name == "r" || a.name == "spans") continue;
      std::string value;
      XmlPull::Decode(a.raw, value, true);
      attrs.emplace_back(std::string(a.name), std::move(value));
    }
    if (!attrs.empty()) sheet_.kept.rowAttributes[r] = std::move(attrs);
    if (AsBool(xml_.RawAttribute("hidden"))) sheet_.hiddenRows.emplace_back(r, false);
    bool hasHeight = false;
    const std::string_view ht = xml_.RawAttribute("ht", &hasHeight);
    const double height = AsDouble(ht, hasHeight, -1);
    if (height >= 0 && height <= 409 && AsBool(xml_.RawAttribute("customHeight"))) sheet_.layout.rowHeights[r] = height;
    if (const int level = AsInt(xml_.RawAttribute("outlineLevel")); level > 0)
      sheet_.layout.rowLevels[r] = std::min(level, kMaxOutlineLevel);
  }

  bool ReadCell(int32_t r, int32_t& nextCol, std::string& error) {
    CellData cell;
    cell.pos = {r, nextCol};
    // The reference, style and type, in one pass over the attributes (the first of each counts).
    bool hasRef = false, hasStyle = false, hasType = false;
    std::string_view ref, styleRaw, typeRaw;
    for (const XmlPull::Attribute& a : xml_.attributes()) {
      const std::string_view name = XmlPull::AttributeLocalName(a.name);
      if (name.size() != 1) continue;
      if (name[0] == 'r' && !hasRef) {
        ref = a.raw;
        hasRef = true;
      } else if (name[0] == 's' && !hasStyle) {
        styleRaw = a.raw;
        hasStyle = true;
      } else if (name[0] == 't' && !hasType) {
        typeRaw = a.raw;
        hasType = true;
      }
    }
    if (hasRef) {
      auto p = ParseCellName(ref);
      if (!p) {
        error = "cell reference \"" + std::string(ref) + "\" is not a cell";
        return false;
      }
      cell.pos = *p;
    }
    if (cell.pos.col >= kMaxCols) {
      error = "a cell lies beyond the last column";
      return false;
    }
    nextCol = cell.pos.col + 1;
    cell.style = AsUint(styleRaw);
    type_.clear();
    XmlPull::Decode(typeRaw, type_, true);
    const std::string_view type = type_;

    // The children: the first <v>, <f> and <is> count.
    bool hasV = false, hasF = false, hasIs = false;
    std::wstring inlineText;
    std::string fType, fShared, fRef, fElement;
    const bool read = xml_.ForEachChild([&] {
      std::string_view name = xml_.localName();
      if (name == "v" && !hasV) {
        hasV = true;
        return xml_.ReadElementText(vtext_);
      }
      if (name == "f" && !hasF) {
        hasF = true;
        fType = DecodedAttribute(xml_, "t");
        fShared = DecodedAttribute(xml_, "si");
        fRef = DecodedAttribute(xml_, "ref");
        if (fType == "dataTable") {
          fElement = "<f";
          for (const XmlPull::Attribute& a : xml_.attributes()) {
            std::string value;
            XmlPull::Decode(a.raw, value, true);
            const size_t colon = a.name.find(':');
            fElement += " " + std::string(colon == std::string_view::npos ? a.name : a.name.substr(colon + 1)) + "=\"" +
                        EscapeXml(value, true) + "\"";
          }
          fElement += "/>";
        }
        return xml_.ReadElementText(ftext_);
      }
      if (name == "is" && !hasIs) {
        hasIs = true;
        return StringItemText(xml_, inlineText);
      }
      return xml_.SkipElement();
    });
    if (!read) return false;
    if (!hasV) vtext_.clear();
    auto where = [&] { return " in cell " + CellName(cell.pos); };  // for a refusal only
    if (type == "s") {
      if (hasV && !vtext_.empty()) {  // an empty <v/> is an empty cell, as other readers take it
        auto idx = ParseInteger(vtext_);
        if (!idx || *idx < 0 || size_t(*idx) >= strings_.size()) {
          error = "shared string \"" + vtext_ + "\"" + where() + " does not exist";
          return false;
        }
        cell.value = Value::Str(strings_[size_t(*idx)]);
      }
    } else if (type == "inlineStr") {
      if (!CellTextFits(inlineText, where, error)) return false;
      cell.value = Value::Str(hasIs ? std::move(inlineText) : std::wstring());
    } else if (type == "str" || type == "d") {
      if (hasV) cell.value = Value::Str(FileText(vtext_));
      if (cell.value.IsText() && !CellTextFits(cell.value.text(), where, error)) return false;
    } else if (type == "b") {
      if (hasV) cell.value = Value::Bool(vtext_ == "1" || vtext_ == "true");
    } else if (type == "e") {
      if (hasV) cell.value = Value::Err(ErrorFromText(FromUtf8(vtext_)).value_or(ErrorCode::NA));
    } else if (type.empty() || type == "n") {
      if (hasV && !vtext_.empty()) {
        auto d = ParseDouble(vtext_);
        if (!d) {
          error = "number \"" + vtext_ + "\"" + where() + " cannot be read";
          return false;
        }
        cell.value = Value::Num(*d);
      }
    } else {
      error = "cell type \"" + type_ + "\"" + where() + " is unknown";
      return false;
    }
    // openpyxl and others write an empty <v/> for formulas they did not compute.
    cell.hasCached = (hasV && (!vtext_.empty() || type == "str")) || type == "inlineStr";

    if (hasF) {
      std::wstring text = FileText(ftext_);
      if (fType == "shared") {
        if (!text.empty()) {
          shared_[fShared] = {cell.pos, text};
        } else if (auto it = shared_.find(fShared); it != shared_.end()) {
          auto moved = MoveFormula(it->second.text, it->second.anchor, cell.pos);
          if (moved) text = *moved;
          else text = it->second.text;  // kept unparsed below
        }
      } else if (fType == "array") {
        auto area = ParseAreaName(fRef);
        cell.isArray = true;
        cell.arrayArea = area ? *area : Area::Cell(cell.pos);
        if (!cell.arrayArea.Contains(cell.pos.row, cell.pos.col)) cell.arrayArea = Area::Cell(cell.pos);
      } else if (fType == "dataTable") {
        // What-if tables are not computed here: their values stay as constants, and the
        // table's definition is kept for a save.
        text.clear();
        sheet_.kept.dataTables[CellKey(cell.pos.row, cell.pos.col)] = std::move(fElement);
      }
      if (!text.empty()) {
        cell.hasFormula = true;
        auto engineText = FormulaFromFile(text);
        cell.formulaReadable = engineText.has_value();
        cell.formula = engineText ? *engineText : text;
      }
    }
    if (cell.style != 0) sheet_.kept.cellStyles[CellKey(cell.pos.row, cell.pos.col)] = cell.style;
    if (cell.hasFormula) sheet_.cells.push_back(std::move(cell));
    else if (!cell.value.IsBlank()) constants_.Put(cell.pos, std::move(cell.value));
    return true;
  }

  XmlPull& xml_;
  const std::vector<std::wstring>& strings_;
  SheetData& sheet_;
  ConstantWriter constants_;
  std::unordered_map<std::string, SharedGroup> shared_;
  std::string vtext_, ftext_, type_;  // reused from cell to cell
  bool cellsRead_ = false;  // the first <sheetData>, the only one read
};

}  // namespace

bool ReadSharedStrings(const PackageReader& pkg, const std::string& part, std::vector<std::wstring>& out,
                       std::string& error) {
  return ReadStreamed(pkg, part, error, [&](XmlPull& xml) {
    if (xml.Next() == XmlPull::Event::Start && xml.localName() != "sst") {
      error = "not a shared-string part";
      return false;
    }
    return !xml.failed() &&
           xml.ForEachChild([&] {
             if (xml.localName() != "si") return xml.SkipElement();
             return StringItemText(xml, out.emplace_back()) &&
                    CellTextFits(
                        out.back(), [&] { return " (shared string " + std::to_string(out.size() - 1) + ")"; }, error);
           });
  });
}

bool ReadComments(const std::string& xml, std::vector<std::pair<CellPos, std::wstring>>& out, std::string& error) {
  pugi::xml_document doc;
  if (!ParseXml(doc, xml, error)) return false;
  pugi::xml_node root = doc.document_element();
  if (LocalName(root) != "comments") {
    error = "not a comments part";
    return false;
  }
  pugi::xml_node list = Child(root, "commentList");
  for (pugi::xml_node c = list.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element || LocalName(c) != "comment") continue;
    auto pos = ParseCellName(c.attribute("ref").value());
    if (!pos) {
      error = std::string("comment on \"") + c.attribute("ref").value() + "\", which is no cell";
      return false;
    }
    std::wstring text;
    if (pugi::xml_node t = Child(c, "text")) {
      std::string part = ElementXml(t);
      XmlPull item(part);
      item.Next();
      if (!StringItemText(item, text)) {
        error = "malformed XML (" + item.error() + ")";
        return false;
      }
    }
    out.emplace_back(*pos, std::move(text));
  }
  return true;
}

bool ReadWorksheet(const PackageReader& pkg, const std::string& part, const std::vector<std::wstring>& sharedStrings,
                   SheetData& sheet, Sheet& target, std::string& error) {
  return ReadStreamed(pkg, part, error,
                      [&](XmlPull& xml) { return WorksheetReader(xml, sharedStrings, sheet, target).Read(error); });
}

}  // namespace sheet::xlsx
