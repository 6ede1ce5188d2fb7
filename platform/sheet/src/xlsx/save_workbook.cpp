// Saving a workbook file: the parts that come from the workbook model are written anew (the
// workbook part and worksheets in the templates kept from a loaded file), the kept parts are
// copied as they came from the file they were read from, and the archive replaces the target
// through a temporary file (win32/files.h).
#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <set>

#include "sheet/iteration.h"
#include "sheet/xlsx.h"
#include "win32/files.h"
#include "win32/testing.h"
#include "xlsx/file_state.h"
#include "xlsx/formula_io.h"
#include "xlsx/write_parts.h"
#include "xlsx/xml_text.h"
#include "xlsx/xml_util.h"

namespace sheet::xlsx {

namespace {

// Writes a workbook to an archive and puts that archive in the target's place. SaveWorkbook opens
// the temporary file and hands its package to BookWriter, which streams worksheets and shared
// strings straight into it and collects the smaller parts in a list for PackageWriter::Finish.
// Sheets come first, because writing them fills the string and style tables and the workbook's
// relationships; the workbook part, the kept parts and the content types follow. Only after the
// commit do the book's name and path change.
constexpr std::array<std::string_view, 19> kWorkbookOrder = {
    "fileVersion",  "fileSharing", "workbookPr",         "workbookProtection", "bookViews",
    "sheets",       "functionGroups", "externalReferences", "definedNames",     "calcPr",
    "oleSize",      "customWorkbookViews", "pivotCaches", "smartTagPr",        "smartTagTypes",
    "webPublishing", "fileRecoveryPr", "webPublishObjects", "extLst"};

// Stands in when there is no kept workbook XML or it does not parse. Its children already follow
// kWorkbookOrder, so further elements can be inserted among them by that order.
constexpr const char* kNewWorkbook =
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<bookViews><workbookView/></bookViews><sheets/><calcPr calcId=\"191029\"/></workbook>";

// A chart sheet made in the workbook model has no chart yet: an empty drawing stands for it.
constexpr const char* kNewChartsheet =
    "<chartsheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<sheetViews><sheetView workbookViewId=\"0\"/></sheetViews><drawing r:id=\"rId1\"/></chartsheet>";
constexpr const char* kEmptyDrawing =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"/>";

constexpr std::string_view kTypePrefix = "application/vnd.openxmlformats-officedocument.spreadsheetml.";

// Chooses part names that no kept part uses.
class PartNames {
 public:
  // Names are compared in lower case, so "xl/Comments1.xml" also blocks "xl/comments1.xml".
  void Reserve(const std::string& name) { used_.insert(LowerCase(name)); }
  // Counts up from 1 until a name can be inserted, which also reserves it: with "xl/comments1.xml"
  // taken, the stem "xl/comments" gives "xl/comments2.xml", and the next call gives 3 if that is
  // free.
  std::string New(std::string_view stem, std::string_view extension) {
    for (int n = 1;; ++n) {
      std::string name = std::string(stem) + std::to_string(n) + std::string(extension);
      if (used_.insert(LowerCase(name)).second) return name;
    }
  }

 private:
  // Lower-case forms only; the caller gets the name in its original case.
  std::set<std::string> used_;
};

// Good for one save: Write adds to the member tables as it goes and moves the part list out at the
// end. `kept` is null for a book without file state, so each use of it is guarded.
class BookWriter {
 public:
  BookWriter(Workbook& book, BookFileState* kept, PackageWriter& package)
      : book_(book), kept_(kept), package_(package) {}

  // Streams the worksheets and shared strings into the package; gives every part in the order the
  // package lists them.
  std::vector<PackagePart> Write() {
    std::string error;
    // Kept styles that fail to load are replaced by the table an empty string gives, and the save
    // goes on.
    styles_.Load(kept_ ? kept_->stylesXml : std::string(), error) || styles_.Load({}, error);
    if (kept_) {
      // Reserving has to come before the first New: a new part that took a kept part's name would
      // push the kept one out of the archive in the loop near the end.
      for (const PackagePart& p : kept_->unknownParts) names_.Reserve(p.name);
      types_ = kept_->types;
      // Extension defaults stay, but overrides are rebuilt as parts are listed, so a part that is
      // no longer written leaves no entry behind.
      types_.ClearOverrides();
      workbookPart_ = kept_->workbookPart;
      workbookRels_ = kept_->workbookRels;
    } else {
      workbookPart_ = "xl/workbook.xml";
    }
    types_.SetDefault("rels", "application/vnd.openxmlformats-package.relationships+xml");
    types_.SetDefault("xml", "application/xml");
    names_.Reserve(workbookPart_);
    names_.Reserve(RelsPartOf(workbookPart_));
    // Done for the whole book before any sheet is written; otherwise a new sheet standing first
    // could be given the part name of a loaded sheet further on.
    if (kept_)
      for (size_t i = 0; i < book_.SheetCount(); ++i)
        if (SheetFileState* s = kept_->FindSheet(&book_.sheet(i))) names_.Reserve(s->part);

    std::string folder = workbookPart_.substr(0, workbookPart_.rfind('/') + 1);
    std::vector<std::string> sheetRelIds;
    std::vector<unsigned> sheetIds;
    unsigned nextSheetId = 1;
    // New ids start above the highest kept one: kept ids 1 and 4 make the next new sheet 5.
    if (kept_)
      for (const auto& s : kept_->sheets) nextSheetId = std::max(nextSheetId, s.sheetId + 1);
    for (size_t i = 0; i < book_.SheetCount(); ++i) {
      Sheet& sheet = book_.sheet(i);
      SheetFileState* ks = kept_ ? kept_->FindSheet(&sheet) : nullptr;
      bool chart = sheet.type() == SheetType::Chart;
      std::string part = ks ? ks->part : names_.New(folder + (chart ? "chartsheets/sheet" : "worksheets/sheet"), ".xml");
      std::string type = ks && !ks->contentType.empty() ? ks->contentType
                                                        : std::string(kTypePrefix) + (chart ? "chartsheet+xml" : "worksheet+xml");
      // The loaded id is reused unless another relationship already has it. The push that follows
      // must come before the next sheet asks, since free ids are judged by this list.
      std::string relId = ks && !ks->relId.empty() && !HasRel(workbookRels_, ks->relId) ? ks->relId : FreeRelationshipId(workbookRels_);
      workbookRels_.push_back({relId, RelType(chart ? "chartsheet" : "worksheet"), RelativeTarget(workbookPart_, part)});
      sheetRelIds.push_back(relId);
      // A kept sheetId of 0 counts as none and gets a fresh number.
      sheetIds.push_back(ks && ks->sheetId ? ks->sheetId : nextSheetId++);
      if (!chart) WriteSheet(sheet, ks, part, type, int(i + 1));
      else if (ks && !ks->xml.empty()) Add(part, type, ks->xml);
      else Add(part, type, NewChartsheet(part));
    }
    // WriteWorksheet is handed strings_ and styles_, so neither table can be written before the
    // last sheet is done. A book without shared strings gets no such part and no relationship to
    // one.
    if (!strings_.empty()) {
      std::string part = kept_ && !kept_->stringsPart.empty() ? kept_->stringsPart : folder + "sharedStrings.xml";
      workbookRels_.push_back({FreeRelationshipId(workbookRels_), RelType("sharedStrings"), RelativeTarget(workbookPart_, part)});
      AddStreamed(part, std::string(kTypePrefix) + "sharedStrings+xml", [&](PartSink& sink) { strings_.Save(sink); });
    }
    {
      std::string part = kept_ && !kept_->stylesPart.empty() ? kept_->stylesPart : folder + "styles.xml";
      workbookRels_.push_back({FreeRelationshipId(workbookRels_), RelType("styles"), RelativeTarget(workbookPart_, part)});
      Add(part, std::string(kTypePrefix) + "styles+xml", styles_.Save());
    }
    // The loaded content type is carried over, so a macro-enabled workbook, for instance, is still
    // declared as one.
    std::string wbType = kept_ && !kept_->workbookType.empty() ? kept_->workbookType : std::string(kTypePrefix) + "sheet.main+xml";
    Add(workbookPart_, wbType, WriteWorkbookPart(sheetRelIds, sheetIds));
    // Comes after the sheets, strings and styles, each of which has added its relationship by now.
    // The empty type leaves the part to the "rels" default set above.
    Add(RelsPartOf(workbookPart_), "", WriteRelationships(workbookRels_));

    bool hasPackageRels = false;
    // A kept part never takes the name of a part written anew (two entries of one name would
    // make no archive).
    std::set<std::string> written;
    for (const PackagePart& p : parts_) written.insert(LowerCase(p.name));
    if (kept_)
      for (const PackagePart& p : kept_->unknownParts) {
        if (written.count(LowerCase(p.name))) continue;
        if (LowerCase(p.name) == "_rels/.rels") hasPackageRels = true;
        // Asked of the kept table, because the overrides in types_ were cleared at the start.
        std::string t = kept_->types.OverrideOf(p.name);
        if (!t.empty()) types_.AddOverride(p.name, t);
        parts_.push_back(p);
      }
    // Without kept package relationships, this one entry is how a reader finds the workbook part
    // from the archive's root.
    if (!hasPackageRels)
      parts_.emplace_back("_rels/.rels", WriteRelationships({{"rId1", RelType("officeDocument"), workbookPart_}}));
    // Comment drawings are added without an override, so the extension default has to cover them.
    // The made-up name "x.vml" only tests whether "vml" already has a type, which is then left
    // alone.
    if (!vmlDefault_.empty() && types_.TypeOf("x.vml").empty()) types_.SetDefault("vml", vmlDefault_);
    // Built last, when each override and default is known, yet put at the head of the list.
    parts_.insert(parts_.begin(), {"[Content_Types].xml", WriteContentTypes(types_)});
    return std::move(parts_);
  }

 private:
  static bool HasRel(const std::vector<Relationship>& rels, const std::string& id) {
    return std::any_of(rels.begin(), rels.end(), [&](const Relationship& r) { return r.id == id; });
  }

  // An empty type means no override: the part relies on the default for its extension.
  void Add(const std::string& part, const std::string& type, std::string bytes) {
    if (!type.empty()) types_.AddOverride(part, type);
    parts_.emplace_back(part, std::move(bytes));
  }

  // A part written into the package at once, as `make` produces it.
  void AddStreamed(const std::string& part, const std::string& type, const std::function<void(PartSink&)>& make) {
    package_.AddStreamed(part, make);
    Place(part, type);
  }
  // Lists a part already in the package.
  void Place(const std::string& part, const std::string& type) {
    if (!type.empty()) types_.AddOverride(part, type);
    PackagePart placed;
    placed.name = part;
    // Marks an entry whose bytes the package already holds; the list carries only its name and
    // place.
    placed.streamed = true;
    parts_.push_back(std::move(placed));
  }

  // Adds the empty drawing and the sheet's relationships and returns the sheet's XML, which the
  // caller adds. The "rId1" here must match the r:id in kNewChartsheet.
  std::string NewChartsheet(const std::string& part) {
    std::string drawing = names_.New("xl/drawings/drawing", ".xml");
    Add(drawing, "application/vnd.openxmlformats-officedocument.drawing+xml", kEmptyDrawing);
    parts_.emplace_back(RelsPartOf(part), WriteRelationships({{"rId1", RelType("drawing"), RelativeTarget(part, drawing)}}));
    return kNewChartsheet;
  }

  void WriteSheet(Sheet& sheet, SheetFileState* ks, const std::string& part, const std::string& type, int number) {
    // A copy, so the comment relationships added below do not pile up in the kept state from one
    // save to the next.
    std::vector<Relationship> rels = ks ? ks->rels : std::vector<Relationship>();
    auto comments = CollectComments(sheet);
    std::string drawingId;
    if (!comments.empty()) {
      std::string commentsPart = names_.New("xl/comments", ".xml");
      std::string drawingPart = names_.New("xl/drawings/vmlDrawing", ".vml");
      rels.push_back({FreeRelationshipId(rels), RelType("comments"), RelativeTarget(part, commentsPart)});
      // Asked for only after the comments relationship is in the list; earlier, both could be
      // given the same id. It stays empty for a sheet without comments and goes to WriteWorksheet,
      // so it must be settled before streaming begins.
      drawingId = FreeRelationshipId(rels);
      rels.push_back({drawingId, RelType("vmlDrawing"), RelativeTarget(part, drawingPart)});
      Add(commentsPart, std::string(kTypePrefix) + "comments+xml", WriteComments(comments));
      Add(drawingPart, "", WriteCommentsDrawing(comments, number));
      vmlDefault_ = "application/vnd.openxmlformats-officedocument.vmlDrawing";
    }
    package_.AddStreamed(part, [&](PartSink& sink) {
      WriteWorksheet(sheet, ks, strings_, styles_, book_.activeSheet() == &sheet, drawingId, sink);
    });
    if (!rels.empty()) parts_.emplace_back(RelsPartOf(part), WriteRelationships(rels));
    Place(part, type);  // listed after its relationships, as always
  }

  // Edits the kept workbook XML as a tree, replacing what the model owns (sheets, names, active
  // tab, date system, calculation settings) and leaving other elements as read. The id vectors run
  // parallel to the book's sheets.
  std::string WriteWorkbookPart(const std::vector<std::string>& relIds, const std::vector<unsigned>& sheetIds) {
    pugi::xml_document doc;
    std::string error;
    if (!kept_ || !ParseXml(doc, kept_->workbookXml, error)) ParseXml(doc, kNewWorkbook, error);
    pugi::xml_node root = doc.document_element();
    // Joined directly to element names, so that new elements share the root's namespace prefix:
    // "x:" makes "x:sheet", an empty prefix plain "sheet".
    std::string prefix = PrefixOf(root);
    std::string rels = RelationshipsPrefix(root);

    // The date system: kept on the workbook properties, which are otherwise left as read.
    if (book_.date1904()) {
      pugi::xml_node pr = EnsureChildInOrder(root, "workbookPr", kWorkbookOrder);
      // append_attribute does not replace an existing attribute, so the old one is removed first;
      // two of one name would be malformed XML. The attributes below are handled the same way.
      pr.remove_attribute("date1904");
      pr.append_attribute("date1904") = "1";
    } else if (pugi::xml_node pr = Child(root, "workbookPr")) {
      pr.remove_attribute("date1904");
    }

    pugi::xml_node views = EnsureChildInOrder(root, "bookViews", kWorkbookOrder);
    pugi::xml_node view = Child(views, "workbookView");
    if (!view) view = views.append_child((prefix + "workbookView").c_str());
    int active = book_.activeSheet() ? book_.activeSheet()->index() : 0;
    view.remove_attribute("activeTab");
    // The first tab is the format's default, so index 0 writes nothing and the third sheet writes
    // "2".
    if (active > 0) view.append_attribute("activeTab") = active;

    // Emptied and refilled in book order, because activeTab and localSheetId refer to positions in
    // this list.
    pugi::xml_node sheets = EnsureChildInOrder(root, "sheets", kWorkbookOrder);
    while (sheets.first_child()) sheets.remove_child(sheets.first_child());
    for (size_t i = 0; i < book_.SheetCount(); ++i) {
      const Sheet& s = book_.sheet(i);
      pugi::xml_node n = sheets.append_child((prefix + "sheet").c_str());
      n.append_attribute("name") = EncodeStringText(s.name()).c_str();
      n.append_attribute("sheetId") = sheetIds[i];
      SheetFileState* ks = kept_ ? kept_->FindSheet(&s) : nullptr;
      // A loaded state such as "veryHidden" is written back only while the sheet is not visible;
      // without one, "hidden" is used.
      if (!s.visible) n.append_attribute("state") = ks && !ks->state.empty() ? ks->state.c_str() : "hidden";
      n.append_attribute((rels + "id").c_str()) = relIds[i].c_str();
    }

    RemoveChildren(root, "definedNames");
    std::vector<std::string> names;
    // Upper-case name with scope, so a name defined both for the book and for one sheet counts as
    // two.
    std::set<std::pair<std::wstring, const Sheet*>> defined;
    for (DefinedName* dn : book_.Names()) {
      defined.insert({UpperCase(dn->name()), dn->scope()});
      std::string xml = "<" + prefix + "definedName name=\"" + EscapeXml(EncodeStringText(dn->name()), true) + "\"";
      if (dn->scope()) xml += " localSheetId=\"" + std::to_string(dn->scope()->index()) + "\"";
      if (dn->hidden()) xml += " hidden=\"1\"";
      // substr drops the leading equals sign, which the file's form does not have, so the text
      // needs at least one character.
      std::wstring text = dn->RefersTo();
      xml += ">" + XmlText(FormulaToFile(std::wstring_view(text).substr(1))) + "</" + prefix + "definedName>";
      names.push_back(std::move(xml));
    }
    if (kept_)
      for (const RawName& raw : kept_->rawNames) {
        // The scope is compared by address only until it is found among the book's sheets: a
        // deleted sheet's pointer must not be followed. Names of such sheets are dropped, as are
        // those the model now defines in the same scope.
        bool scopeAlive = !raw.scope;
        for (size_t i = 0; i < book_.SheetCount(); ++i)
          if (&book_.sheet(i) == raw.scope) scopeAlive = true;
        if (!scopeAlive || defined.count({UpperCase(raw.name), raw.scope})) continue;
        pugi::xml_document one;
        if (!ParseXml(one, raw.xml, error)) continue;
        pugi::xml_node n = one.document_element();
        // The loaded position may be out of date after sheets were moved, added or deleted, so the
        // present index replaces it.
        n.remove_attribute("localSheetId");
        if (raw.scope) n.append_attribute("localSheetId") = raw.scope->index();
        names.push_back(ElementXml(n));
      }
    // Made only when there are names to hold; the null node otherwise selects the plain save at
    // the end.
    pugi::xml_node definedNames = names.empty() ? pugi::xml_node() : EnsureChildInOrder(root, "definedNames", kWorkbookOrder);

    pugi::xml_node calc = EnsureChildInOrder(root, "calcPr", kWorkbookOrder);
    if (!calc.attribute("calcId")) calc.append_attribute("calcId") = 191029;
    calc.remove_attribute("calcMode");
    // Automatic is the format's default and writes no attribute; a mode that is neither automatic
    // nor manual becomes "autoNoTable".
    CalculationMode mode = book_.app().calculation();
    if (mode != CalculationMode::Automatic)
      calc.append_attribute("calcMode") = mode == CalculationMode::Manual ? "manual" : "autoNoTable";
    // The iteration settings, written where they differ from the file format's defaults.
    for (const char* a : {"iterate", "iterateCount", "iterateDelta"}) calc.remove_attribute(a);
    const IterationSettings& iteration = Iteration(book_.app());
    if (iteration.on) calc.append_attribute("iterate") = "1";
    // A limit of 100 writes nothing, while 50 writes iterateCount="50".
    if (iteration.maxIterations != 100) calc.append_attribute("iterateCount") = iteration.maxIterations;
    if (iteration.maxChange != 0.001) calc.append_attribute("iterateDelta") = iteration.maxChange;

    // The names are already XML text, so they are joined and placed inside definedNames as the
    // document is written out.
    std::string all;
    for (const auto& n : names) all += n;
    return definedNames ? SaveXmlWithContent(doc, definedNames, all) : SaveXml(doc);
  }

  Workbook& book_;
  // Null when the book has no file state; not owned.
  BookFileState* kept_;
  PackageWriter& package_;
  StyleTable styles_;
  SharedStringTable strings_;
  ContentTypes types_;
  PartNames names_;
  std::string workbookPart_;
  std::vector<Relationship> workbookRels_;
  // Parts in the order Finish receives them, both those with bytes and those already streamed.
  std::vector<PackagePart> parts_;
  // Set once a sheet with comments is written; empty means no default for "vml" is needed.
  std::string vmlDefault_;
};

}  // namespace

// Failures come back in the result with the path in the message, including standard exceptions
// thrown along the way. Until Commit the target is untouched, so each earlier return leaves the
// old file in place.
SaveResult SaveWorkbook(Workbook& book, std::wstring_view path) {
  SaveResult result;
  std::string native = win32::NativePath(std::wstring(path));
  auto fail = [&](const std::string& message) {
    result.ok = false;
    result.error = L"cannot save \"" + FromUtf8(native) + L"\": " + FromUtf8(message);
    return result;
  };
  std::filesystem::path target(native);
  try {
    // The archive goes into a temporary file beside the target as its parts are made; only a
    // complete archive replaces the target (a failure removes the temporary file).
    win32::FileReplacer replacer(native);
    // With no temporary file there is nothing to write to, and Commit is called just for its
    // account of why.
    if (replacer.fd() < 0) return fail(replacer.Commit().error);
    PackageWriter package(replacer.fd());
    BookWriter writer(book, FindFileState(book), package);
    auto parts = writer.Write();
    std::string error;
    // Finish takes the list from Write, so it can run only after the streamed parts are in the
    // package.
    if (!package.Finish(parts, error)) return fail(error);
    win32::FileReplacement written = replacer.Commit();
    if (!written.ok) return fail(written.error);
    if (!written.note.empty()) result.note = FromUtf8(native) + L": " + FromUtf8(written.note);
    // The file is already replaced here, so the overload that takes an error code is used: a
    // failed lookup gives an empty path instead of an exception that would report the save as
    // failed.
    std::error_code ec;
    book.set_name(FromUtf8(target.filename().string()));
    book.path = FromUtf8(std::filesystem::absolute(target, ec).parent_path().string());
    return result;
  } catch (const std::exception& e) {
    return fail(std::string("unexpected failure (") + e.what() + ")");
  }
}

// `text` may be null and is written only when the result is true.
bool IsUnparsedFormula(const Sheet& sheet, int32_t row, int32_t col, std::wstring* text) {
  if (!sheet.IsUnparsedFormula(row, col)) return false;
  if (text) *text = sheet.GetFormula(row, col);
  return true;
}

}  // namespace sheet::xlsx
