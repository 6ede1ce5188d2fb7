// Loading a workbook file: the package is read and checked into BookData first, all but the
// worksheets' cells; then the workbook is added with its sheets and each worksheet part streams its
// constants straight into its sheet, keeping its formula cells; names, formats and formulas
// follow. A file refused while its cells are read closes that workbook again, so a refused file
// changes nothing. Formulas the engine cannot read are kept as unparsed markers and reported.
#include <algorithm>
#include <limits>
#include <filesystem>
#include <set>
#include <unordered_map>

#include "sheet/iteration.h"
#include "sheet/xlsx.h"
#include "win32/testing.h"
#include "xlsx/formula_io.h"
#include "xlsx/load_data.h"
#include "model/cell_store.h"
#include "model/cell_styles.h"
#include "xlsx/styles.h"
#include "xlsx/xml_text.h"
#include "xlsx/xml_util.h"

namespace sheet::xlsx {

namespace {

constexpr size_t kMaxSheetNameLength = 31;

// A refusal: the part it concerns and what is wrong with it.
struct Refusal {
  std::string part;
  std::string message;
};

// Why the spreadsheet would not accept a sheet name; empty when it would.
std::string SheetNameFault(std::wstring_view name) {
  if (name.empty()) return "an empty name";
  if (name.size() > kMaxSheetNameLength) return "longer than " + std::to_string(kMaxSheetNameLength) + " characters";
  if (name.front() == L'\'' || name.back() == L'\'') return "which begins or ends with an apostrophe";
  for (wchar_t c : name) {
    if (c < 0x20 || c == 0x7F) return "which holds a control character";
    if (std::wstring_view(L"/\\:*?[]").find(c) != std::wstring_view::npos)
      return "which holds a character a sheet name cannot have (/ \\ : * ? [ ])";
  }
  return {};
}

const Relationship* FindRel(const std::vector<Relationship>& rels, std::string_view id) {
  for (const auto& r : rels)
    if (r.id == id) return &r;
  return nullptr;
}

const Relationship* FindRelOfType(const std::vector<Relationship>& rels, std::string_view kind) {
  for (const auto& r : rels)
    if (IsRelType(r.type, kind) && !r.external) return &r;
  return nullptr;
}

// The data rows of the tables with an autofilter, as sorted spans (first, last) that do not
// overlap, so that a row is looked up in one search however many tables the sheet has.
std::vector<std::pair<int32_t, int32_t>> FilteredRows(const std::vector<TableData>& tables) {
  std::vector<std::pair<int32_t, int32_t>> spans, merged;
  for (const TableData& t : tables)
    if (t.autoFilter && t.area.row1 + t.headerRows <= t.area.row2 - t.totalsRows)
      spans.emplace_back(t.area.row1 + t.headerRows, t.area.row2 - t.totalsRows);
  std::sort(spans.begin(), spans.end());
  for (const auto& span : spans)
    if (!merged.empty() && span.first <= merged.back().second)
      merged.back().second = std::max(merged.back().second, span.second);
    else
      merged.push_back(span);
  return merged;
}

class BookReader {
 public:
  explicit BookReader(const PackageReader& pkg) : pkg_(pkg) {}

  bool Read(BookData& out, Refusal& refusal) {
    out.kept = std::make_unique<BookFileState>();
    BookFileState& kept = *out.kept;
    const std::string* types = Need("[Content_Types].xml", refusal);
    if (!types || !Parse(ParseContentTypes(*types, kept.types, error_), "[Content_Types].xml", refusal)) return false;

    std::vector<Relationship> packageRels;
    const std::string* rootRels = Need("_rels/.rels", refusal);
    if (!rootRels || !Parse(ParseRelationships(*rootRels, packageRels, error_), "_rels/.rels", refusal)) return false;
    const Relationship* doc = FindRelOfType(packageRels, "officeDocument");
    if (!doc) return Fail(refusal, "_rels/.rels", "names no workbook part");
    kept.workbookPart = pkg_.Spelling(ResolveTarget("", doc->target));
    if (kept.workbookPart.empty()) return Fail(refusal, ResolveTarget("", doc->target), "is missing");
    kept.workbookType = kept.types.OverrideOf(kept.workbookPart);
    kept.workbookXml = *pkg_.Find(kept.workbookPart);
    consumed_.insert(LowerCase("[Content_Types].xml"));
    consumed_.insert(LowerCase(kept.workbookPart));

    pugi::xml_document wb;
    if (!Parse(ParseXml(wb, kept.workbookXml, error_), kept.workbookPart, refusal)) return false;
    pugi::xml_node root = wb.document_element();
    if (LocalName(root) != "workbook") return Fail(refusal, kept.workbookPart, "is not a workbook part");

    std::vector<Relationship> bookRels;
    std::string bookRelsPart = RelsPartOf(kept.workbookPart);
    if (const std::string* r = pkg_.Find(bookRelsPart)) {
      if (!Parse(ParseRelationships(*r, bookRels, error_), bookRelsPart, refusal)) return false;
      consumed_.insert(LowerCase(pkg_.Spelling(bookRelsPart)));
    }
    std::set<std::string> rewrittenRels;  // ids of workbook relationships a save writes anew

    if (const Relationship* r = FindRelOfType(bookRels, "sharedStrings")) {
      kept.stringsPart = ResolveTarget(kept.workbookPart, r->target);
      if (!Present(kept.stringsPart, refusal) ||
          !Parse(ReadSharedStrings(pkg_, kept.stringsPart, strings_, error_), kept.stringsPart, refusal))
        return false;
      kept.stringsPart = pkg_.Spelling(kept.stringsPart);
      pkg_.Release(kept.stringsPart);
      consumed_.insert(LowerCase(kept.stringsPart));
    }
    // A package without its style part gets the default styles, as other readers do.
    StyleTable& styles = styles_;
    const Relationship* stylesRel = FindRelOfType(bookRels, "styles");
    const std::string* stylesXml = stylesRel ? pkg_.Find(ResolveTarget(kept.workbookPart, stylesRel->target)) : nullptr;
    if (stylesXml) {
      kept.stylesPart = pkg_.Spelling(ResolveTarget(kept.workbookPart, stylesRel->target));
      if (!Parse(styles.Load(*stylesXml, error_), kept.stylesPart, refusal)) return false;
      kept.stylesXml = *stylesXml;
      consumed_.insert(LowerCase(kept.stylesPart));
    } else {
      styles.Load({}, error_);
    }
    // A save writes one shared-string and one style relationship of its own: every one of either
    // kind, those read above and a further one a load passes over, is not kept, or a reader taking
    // the first of its kind would find it before the one written. The calculation chain lists
    // formula cells in the order last computed; it is dropped, as the cells a save writes may differ.
    for (const auto& r : bookRels)
      if (IsRelType(r.type, "sharedStrings") || IsRelType(r.type, "styles")) {
        rewrittenRels.insert(r.id);
      } else if (IsRelType(r.type, "calcChain")) {
        consumed_.insert(LowerCase(ResolveTarget(kept.workbookPart, r.target)));
        rewrittenRels.insert(r.id);
      }

    // Sheets, in order. Names the spreadsheet would not accept and parts shared by two sheets
    // are refused: such a workbook could not be saved as it is.
    std::set<std::wstring> sheetNames;
    std::set<std::string> sheetParts;
    for (pugi::xml_node s = Child(Child(root, "sheets"), "sheet"); s; s = s.next_sibling()) {
      if (s.type() != pugi::node_element || LocalName(s) != "sheet") continue;
      SheetData sheet;
      sheet.name = DecodeEscapes(FromUtf8(s.attribute("name").value()));
      if (std::string why = SheetNameFault(sheet.name); !why.empty())
        return Fail(refusal, kept.workbookPart, "names a sheet \"" + ToUtf8(sheet.name) + "\", " + why);
      if (!sheetNames.insert(UpperCase(sheet.name)).second)
        return Fail(refusal, kept.workbookPart, "names two sheets \"" + ToUtf8(sheet.name) + "\"");
      std::string state = s.attribute("state").value();
      sheet.visible = state.empty() || state == "visible";
      if (state == "veryHidden") sheet.kept.state = state;
      std::string id = Attr(s, "id", true).value();
      const Relationship* rel = FindRel(bookRels, id);
      std::string where = "sheet \"" + ToUtf8(sheet.name) + "\"";
      if (!rel) return Fail(refusal, bookRelsPart, "has no relationship " + id + " for " + where);
      std::string part = ResolveTarget(kept.workbookPart, rel->target);
      if (pkg_.Spelling(part).empty()) return Fail(refusal, part, "is missing (the part of " + where + ")");
      part = pkg_.Spelling(part);
      if (!sheetParts.insert(LowerCase(part)).second)
        return Fail(refusal, part, "is the part of two sheets (the second is " + where + ")");
      sheet.kept.part = part;
      sheet.kept.relId = rel->id;
      sheet.kept.sheetId = s.attribute("sheetId").as_uint();
      sheet.kept.contentType = kept.types.OverrideOf(part);
      rewrittenRels.insert(rel->id);
      consumed_.insert(LowerCase(part));
      if (IsRelType(rel->type, "chartsheet")) {
        sheet.type = SheetType::Chart;
        sheet.kept.xml = *pkg_.Find(part);  // written back as it came; its relationships stay an unknown part
      } else if (IsRelType(rel->type, "worksheet") || IsRelType(rel->type, "macrosheet") ||
                 IsRelType(rel->type, "dialogsheet")) {
        sheet.hasCells = true;
        if (!ReadSheetRels(sheet, refusal)) return false;
      } else {
        return Fail(refusal, bookRelsPart, "gives " + where + " an unknown kind of part (" + rel->type + ")");
      }
      out.sheets.push_back(std::move(sheet));
    }
    if (out.sheets.empty()) return Fail(refusal, kept.workbookPart, "lists no sheets");

    // Other workbooks that formulas refer to, known by the values the file keeps of them. Their
    // parts stay as they are (a save copies them); one that cannot be read leaves its number
    // empty, and the formulas reading it give #REF!.
    for (pugi::xml_node x = Child(Child(root, "externalReferences"), "externalReference"); x; x = x.next_sibling()) {
      if (x.type() != pugi::node_element || LocalName(x) != "externalReference") continue;
      ExternalBook& book = out.externalBooks.emplace_back();
      const Relationship* rel = FindRel(bookRels, Attr(x, "id", true).value());
      if (!rel || rel->external) continue;
      std::string part = ResolveTarget(kept.workbookPart, rel->target);
      const std::string* xml = pkg_.Find(part);
      std::string ignored;
      if (!xml || !ReadExternalLink(*xml, strings_, book, ignored)) continue;
      std::vector<Relationship> linkRels;
      if (const std::string* r = pkg_.Find(RelsPartOf(part)); r && ParseRelationships(*r, linkRels, ignored))
        for (const Relationship& l : linkRels)
          if (l.external && book.target.empty()) book.target = FromUtf8(l.target);
    }

    for (pugi::xml_node n = Child(Child(root, "definedNames"), "definedName"); n; n = n.next_sibling()) {
      if (n.type() != pugi::node_element || LocalName(n) != "definedName") continue;
      NameData name;
      name.name = FromUtf8(n.attribute("name").value());
      if (pugi::xml_attribute a = n.attribute("localSheetId")) name.localSheetId = a.as_int(-1);
      name.hidden = n.attribute("hidden").as_bool();
      std::wstring text = DecodeEscapes(FromUtf8(n.text().get()));
      auto engineText = FormulaFromFile(text);
      name.readable = engineText.has_value();
      name.refersTo = engineText ? *engineText : text;
      name.xml = ElementXml(n);
      out.names.push_back(std::move(name));
    }

    if (pugi::xml_node calc = Child(root, "calcPr")) {
      std::string_view mode = calc.attribute("calcMode").value();
      kept.calc.mode = mode == "manual" ? CalculationMode::Manual
                       : mode == "autoNoTable" ? CalculationMode::SemiAutomatic
                                                : CalculationMode::Automatic;
      kept.calc.fullCalcOnLoad = calc.attribute("fullCalcOnLoad").as_bool();
      kept.calc.iterate = calc.attribute("iterate").as_bool();
      kept.calc.iterateCount = calc.attribute("iterateCount").as_int(100);
      kept.calc.iterateDelta = calc.attribute("iterateDelta").as_double(0.001);
    }
    if (pugi::xml_node view = Child(Child(root, "bookViews"), "workbookView"))
      out.activeTab = view.attribute("activeTab").as_uint();
    if (pugi::xml_node pr = Child(root, "workbookPr")) out.date1904 = pr.attribute("date1904").as_bool();

    for (const auto& r : bookRels)
      if (!rewrittenRels.count(r.id)) kept.workbookRels.push_back(r);
    for (const std::string& name : pkg_.Names())
      if (!consumed_.count(LowerCase(name))) kept.unknownParts.push_back(pkg_.Kept(name));
    return true;
  }

  // Reads each worksheet part into its sheet of `book` (constants straight in), freeing the part's
  // text after it; then what the cells' style records show, each record looked up once.
  bool ReadCells(BookData& out, Workbook& book, Refusal& refusal) {
    for (size_t i = 0; i < out.sheets.size(); ++i) {
      SheetData& sheet = out.sheets[i];
      if (!sheet.hasCells) continue;
      if (!Present(sheet.kept.part, refusal) ||
          !Parse(ReadWorksheet(pkg_, sheet.kept.part, strings_, sheet, book.sheet(i), error_), sheet.kept.part, refusal))
        return false;
      pkg_.Release(sheet.kept.part);
    }
    formats_.resize(out.sheets.size());
    for (size_t i = 0; i < out.sheets.size(); ++i)
      for (const auto& [key, xf] : out.sheets[i].kept.cellStyles) {
        const XfShows& shows = ShowsOf(xf);
        const CellPos pos{int32_t(key >> 32), int32_t(key & 0xFFFFFFFF)};
        if (!shows.code.empty()) formats_[i].emplace_back(pos, &shows.code);
        if (!shows.style.empty() && shows.style != L"Normal") out.sheets[i].styleNames.emplace_back(pos, shows.style);
        if (!shows.look.Plain()) out.sheets[i].looks.emplace_back(pos, shows.look);
      }
    return true;
  }

  std::vector<std::vector<std::pair<CellPos, const std::wstring*>>>& formats() { return formats_; }

 private:
  // What a style record shows: its number format code, named style and look.
  struct XfShows {
    std::wstring code;
    std::wstring style;
    CellLook look;
  };
  const XfShows& ShowsOf(uint32_t xf) {
    auto [it, added] = shows_.try_emplace(xf);
    if (added) it->second = {styles_.CodeOfXf(xf), styles_.StyleNameOfXf(xf), styles_.LookOfXf(xf)};
    return it->second;
  }

  // The relationships of a worksheet: comments are read (and rewritten by a save, with their
  // drawing); the others are kept.
  bool ReadSheetRels(SheetData& sheet, Refusal& refusal) {
    std::string relsPart = RelsPartOf(sheet.kept.part);
    const std::string* xml = pkg_.Find(relsPart);
    if (!xml) return true;
    consumed_.insert(LowerCase(pkg_.Spelling(relsPart)));
    std::vector<Relationship> rels;
    if (!Parse(ParseRelationships(*xml, rels, error_), relsPart, refusal)) return false;
    const Relationship* comments = FindRelOfType(rels, "comments");
    for (const auto& r : rels) {
      if (comments && !r.external && (IsRelType(r.type, "comments") || IsRelType(r.type, "vmlDrawing"))) {
        std::string part = ResolveTarget(sheet.kept.part, r.target);
        if (IsRelType(r.type, "comments")) {
          const std::string* c = Need(part, refusal);
          if (!c || !Parse(ReadComments(*c, sheet.comments, error_), part, refusal)) return false;
        }
        consumed_.insert(LowerCase(pkg_.Spelling(part)));
        continue;
      }
      if (!r.external && IsRelType(r.type, "table")) {
        // The part stays as it is (a save copies it); the workbook model learns the table.
        TableData table;
        table.part = ResolveTarget(sheet.kept.part, r.target);
        const std::string* xml = Need(table.part, refusal);
        if (!xml || !Parse(ReadTable(*xml, table, error_), table.part, refusal)) return false;
        sheet.tables.push_back(std::move(table));
      }
      sheet.kept.rels.push_back(r);
    }
    return true;
  }

  const std::string* Need(const std::string& part, Refusal& refusal) {
    const std::string* p = pkg_.Find(part);
    if (!p) Fail(refusal, part, "is missing");
    return p;
  }
  bool Present(const std::string& part, Refusal& refusal) {
    return !pkg_.Spelling(part).empty() || Fail(refusal, part, "is missing");
  }
  bool Parse(bool ok, const std::string& part, Refusal& refusal) {
    if (!ok) Fail(refusal, part, error_);
    return ok;
  }
  static bool Fail(Refusal& refusal, const std::string& part, const std::string& message) {
    refusal = {part, message};
    return false;
  }

  const PackageReader& pkg_;
  std::string error_;
  std::set<std::string> consumed_;
  std::vector<std::wstring> strings_;
  StyleTable styles_;
  std::unordered_map<uint32_t, XfShows> shows_;  // node-based: formats_ points into it
  std::vector<std::vector<std::pair<CellPos, const std::wstring*>>> formats_;
};

// Builds the workbook from what was read. Cached values are put in last, without recalculating,
// so that the cells show what the file showed.
class BookBuilder {
 public:
  BookBuilder(Application& app, BookData& data, std::wstring fileName,
              std::vector<std::vector<std::pair<CellPos, const std::wstring*>>>& formats,
              std::vector<FormulaIssue>& issues)
      : app_(app), data_(data), file_(std::move(fileName)), formats_(formats), issues_(issues) {}

  // The workbook with its sheets, empty, for the cells to be read into.
  Workbook& AddBook() {
    Workbook& book = app_.AddWorkbook(file_, 0);
    book.set_date1904(data_.date1904);
    book.SetExternalBooks(std::move(data_.externalBooks));
    for (SheetData& s : data_.sheets) s.kept.sheet = &book.AddSheet(s.name, s.type);
    return book;
  }

  void Build(Workbook& book) {
    for (size_t i = 0; i < data_.sheets.size(); ++i) {
      SheetData& s = data_.sheets[i];
      Sheet& sheet = book.sheet(i);
      sheet.visible = s.visible;
      // A table's autofilter hides its data rows as the sheet's does.
      const std::vector<std::pair<int32_t, int32_t>> filtered = FilteredRows(s.tables);
      for (auto [row, byFilter] : s.hiddenRows) {
        auto after = std::upper_bound(filtered.begin(), filtered.end(), std::pair{row, std::numeric_limits<int32_t>::max()});
        sheet.SetRowHidden(row, true, byFilter || (after != filtered.begin() && row <= std::prev(after)->second));
      }
      for (int32_t col : s.hiddenColumns) sheet.SetColumnHidden(col, true);
      sheet.protectedContents = s.protectedContents;
      sheet.SetTransitionEvaluation(s.transitionEvaluation);  // before any formula: nothing to compute
      if (!s.layout.Plain()) EditLayout(sheet) = s.layout;
      for (const auto& [pos, look] : s.looks) ChangeLooks(sheet, Area::Cell(pos), [&look = look](CellLook& l) { l = look; });
    }
    for (size_t i = 0; i < data_.sheets.size(); ++i) AddTables(book.sheet(i), data_.sheets[i]);
    DefineNames(book);
    for (size_t i = 0; i < data_.sheets.size(); ++i) EnterCells(book.sheet(i), data_.sheets[i], formats_[i]);
    for (size_t i = 0; i < data_.sheets.size(); ++i)
      for (const auto& [pos, style] : data_.sheets[i].styleNames) SetCellStyleName(book.sheet(i), Area::Cell(pos), style);
    book.Activate(book.sheet(data_.activeTab < book.SheetCount() ? data_.activeTab : 0));
  }

  // After the calculation mode is back: the cached values go in as the file had them.
  void PutCachedValues(Workbook& book) {
    for (size_t i = 0; i < data_.sheets.size(); ++i) {
      Sheet& sheet = book.sheet(i);
      for (const CellData& c : data_.sheets[i].cells)
        if (c.hasCached && sheet.HasFormula(c.pos.row, c.pos.col)) sheet.SetCachedValue(c.pos.row, c.pos.col, c.value);
    }
  }

  bool missingCachedValues() const { return missingCached_; }

 private:
  // Tables come before names and formulas, which may refer to them.
  void AddTables(Sheet& sheet, const SheetData& data) {
    for (const TableData& t : data.tables) {
      EditResult r = sheet.workbook().AddTable({t.name, &sheet, t.area, t.headerRows, t.totalsRows, t.columns});
      if (!r) issues_.push_back({file_, L"", {}, L"", FromUtf8(t.part) + L": " + r.reason});
    }
  }

  void DefineNames(Workbook& book) {
    BookFileState& kept = *data_.kept;
    for (const NameData& n : data_.names) {
      Sheet* scope = n.localSheetId >= 0 && size_t(n.localSheetId) < book.SheetCount() ? &book.sheet(size_t(n.localSheetId))
                                                                                      : nullptr;
      // Tables and names share one space, and formulas read the table: the name goes, and is not
      // saved again.
      if (book.FindTable(n.name)) {
        issues_.push_back({file_, L"", {}, L"=" + n.refersTo, L"the name \"" + n.name + L"\" is dropped: a table has that name"});
        continue;
      }
      EditResult r = n.readable ? book.DefineName(n.name, L"=" + n.refersTo, scope, n.hidden)
                                : EditResult::Fail(0, L"the formula cannot be read");
      if (r) continue;
      kept.rawNames.push_back({n.name, scope, n.xml});
      issues_.push_back({file_, L"", {}, L"=" + n.refersTo, L"the name \"" + n.name + L"\" is kept but not defined: " + r.reason});
    }
  }

  // The sheet holds the file's constants already; `data.cells` are its formula cells.
  void EnterCells(Sheet& sheet, const SheetData& data,
                  const std::vector<std::pair<CellPos, const std::wstring*>>& formats) {
    // The other cells of array formulas carry the array's cached values: taken out of the sheet
    // before the formulas claim their areas.
    for (const CellData& c : data.cells) {
      if (!c.isArray) continue;
      sheet.store().ForEachStored(c.arrayArea, [&](int32_t r, int32_t col) {
        if (r == c.pos.row && col == c.pos.col) return;
        if (Value v = sheet.GetValue(r, col); !v.IsBlank()) arrayValues_.push_back({&sheet, {r, col}, std::move(v)});
      });
    }
    for (const auto& [pos, code] : formats) sheet.SetNumberFormat(Area::Cell(pos), *code);
    for (const CellData& c : data.cells) {
      if (!c.hasFormula) continue;
      if (!c.hasCached) missingCached_ = true;
      std::wstring text = L"=" + c.formula;
      EditResult r = c.formulaReadable ? Enter(sheet, c, text) : EditResult::Fail(0, L"the formula cannot be read");
      if (r) continue;
      issues_.push_back({file_, sheet.name(), c.pos, text, r.reason});
      EditResult kept = c.isArray ? sheet.SetUnparsedArrayFormula(c.arrayArea, text, c.value)
                                  : sheet.SetUnparsedFormula(c.pos.row, c.pos.col, text, c.value);
      if (!kept) sheet.SetValue(c.pos.row, c.pos.col, c.value);
    }
    for (const auto& [pos, text] : data.comments) sheet.SetComment(pos.row, pos.col, text);
  }

  static EditResult Enter(Sheet& sheet, const CellData& c, const std::wstring& text) {
    return c.isArray ? sheet.SetArrayFormula(c.arrayArea, text) : sheet.SetFormula(c.pos.row, c.pos.col, text);
  }

 public:
  void PutArrayValues() {
    for (const auto& a : arrayValues_) a.sheet->SetCachedValue(a.pos.row, a.pos.col, a.value);
  }

 private:
  struct ArrayValue {
    Sheet* sheet;
    CellPos pos;
    Value value;
  };
  Application& app_;
  BookData& data_;
  std::wstring file_;
  std::vector<std::vector<std::pair<CellPos, const std::wstring*>>>& formats_;
  std::vector<FormulaIssue>& issues_;
  std::vector<ArrayValue> arrayValues_;
  bool missingCached_ = false;
};

}  // namespace

std::wstring FormulaIssue::Describe() const {
  std::wstring where = file + L": ";
  if (!sheet.empty()) where += SheetPrefix({}, sheet) + FromUtf8(CellName(cell)) + L": ";
  if (sheet.empty()) return where + reason;
  return where + L"formula \"" + formula + L"\" not understood (" + reason + L")";
}

LoadResult LoadWorkbook(Application& app, std::wstring_view path, const LoadOptions& options) {
  LoadResult result;
  std::string native = win32::NativePath(std::wstring(path));
  std::filesystem::path fsPath(native);
  std::wstring fileName = FromUtf8(fsPath.filename().string());
  auto refuse = [&](const std::string& message) {
    result.error = L"cannot open \"" + FromUtf8(native) + L"\": " + FromUtf8(message);
    return result;
  };
  try {
    if (app.FindWorkbook(fileName)) return refuse("a workbook named \"" + ToUtf8(fileName) + "\" is already open");
    PackageReader pkg;
    std::string error;
    if (!pkg.Open(native, error)) return refuse(error);
    BookData data;
    BookReader reader(pkg);
    Refusal refusal;
    bool read = false;
    try {
      read = reader.Read(data, refusal);
    } catch (const PartError& e) {
      refusal = {e.part, e.what()};
    }
    if (!read) return refuse("part " + refusal.part + " " + refusal.message);

    Workbook* previous = app.activeWorkbook();
    CalculationMode mode = app.calculation();
    BookBuilder builder(app, data, fileName, reader.formats(), result.issues);
    Workbook* book = nullptr;
    Application::QuietEdits quiet(app);
    auto undo = [&] {
      if (book) app.CloseWorkbook(*book);
      if (previous) app.Activate(*previous);
      app.SetCalculation(mode);
    };
    try {
      app.SetCalculation(CalculationMode::Manual);
      book = &builder.AddBook();
      bool cells = false;
      try {
        cells = reader.ReadCells(data, *book, refusal);
      } catch (const PartError& e) {
        refusal = {e.part, e.what()};
      }
      if (!cells) {
        undo();
        return refuse("part " + refusal.part + " " + refusal.message);
      }
      builder.Build(*book);
      // The first workbook opened sets the application's calculation mode and iteration, as in
      // the spreadsheet; add-in workbooks open beside it do not count.
      size_t others = 0;
      for (size_t i = 0; i < app.WorkbookCount(); ++i)
        if (&app.workbook(i) != book && !app.workbook(i).isAddin) ++others;
      if (others == 0) {
        mode = data.kept->calc.mode;
        IterationSettings& iteration = Iteration(app);
        iteration.on = data.kept->calc.iterate;
        iteration.maxIterations = data.kept->calc.iterateCount;
        iteration.maxChange = data.kept->calc.iterateDelta;
      }
      app.SetCalculation(mode);
      if (!options.savedValues && mode != CalculationMode::Manual &&
          (data.kept->calc.fullCalcOnLoad || builder.missingCachedValues())) {
        app.CalculateFull();
      } else {
        builder.PutCachedValues(*book);
        builder.PutArrayValues();
      }
    } catch (...) {
      undo();
      throw;
    }
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::absolute(fsPath, ec).parent_path();
    book->path = FromUtf8(folder.string());
    for (SheetData& s : data.sheets) data.kept->sheets.push_back(std::move(s.kept));
    StoreFileState(*book, std::move(data.kept));
    result.book = book;
    return result;
  } catch (const std::exception& e) {
    return refuse(std::string("unexpected failure (") + e.what() + ")");
  }
}

}  // namespace sheet::xlsx
