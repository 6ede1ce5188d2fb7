// Writing the parts of a workbook file that come from the workbook model: worksheets, shared
// strings and comments with their drawing. Texts are UTF-8 XML.
#pragma once
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sheet/workbook.h"
#include "xlsx/file_state.h"
#include "xlsx/package.h"
#include "xlsx/styles.h"

namespace sheet::xlsx {

inline constexpr std::string_view kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr std::string_view kRelsNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

inline constexpr std::string_view kStrictMainNs = "http://purl.oclc.org/ooxml/spreadsheetml/main";
inline constexpr std::string_view kStrictRelsNs = "http://purl.oclc.org/ooxml/officeDocument/relationships";

std::string EscapeXml(std::string_view text, bool attribute = false);
// A text of the workbook model as XML element content: characters XML cannot hold escaped as
// "_xHHHH_" (see EncodeStringText), then the XML escapes.
std::string XmlText(std::wstring_view text);
// The prefix (with its ":") the document declares for the relationships namespace, transitional
// or strict; declares one (r, else r1, r2 ...) when there is none.
std::string RelationshipsPrefix(pugi::xml_node root);

class SharedStringTable {
 public:
  size_t Index(const std::wstring& text);
  bool empty() const { return items_.empty(); }
  void Save(PartSink& sink) const;

 private:
  std::unordered_map<std::wstring, size_t> index_;
  std::vector<const std::wstring*> items_;
  size_t uses_ = 0;
};

// The cells of a sheet that carry a comment, row by row.
std::vector<std::pair<CellPos, std::wstring>> CollectComments(const Sheet& sheet);

// A worksheet part, written into `out` row by row: from the kept template (its unknown elements
// stay) or anew. `drawingRelId` is the relationship id of the comments' drawing, empty when the
// sheet has no comments.
void WriteWorksheet(const Sheet& sheet, const SheetFileState* kept, SharedStringTable& strings, StyleTable& styles,
                    bool active, const std::string& drawingRelId, PartSink& out);

std::string WriteComments(const std::vector<std::pair<CellPos, std::wstring>>& comments);
// The drawing of comment boxes that spreadsheet programs show comments with; `sheetNumber` makes
// its shape ids unique in the workbook.
std::string WriteCommentsDrawing(const std::vector<std::pair<CellPos, std::wstring>>& comments, int sheetNumber);

}  // namespace sheet::xlsx
