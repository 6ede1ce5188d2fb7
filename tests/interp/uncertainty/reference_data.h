// Reads the committed reference tables of data/ (comma-separated, a header row, no quoting).
#pragma once

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace reference {

// Loads a table into rows whose cells are looked up by column name. Read joins the file name to
// the UNCERTAINTY_REFERENCE_DATA directory, takes the first line as the keys and builds one map
// per later line. Cells stay text until Number or Numbers converts them, and a name that is not in
// the header throws from at. A file that does not open gives no rows, so callers assert a count.
struct Row {
  std::map<std::string, std::string> fields;
  const std::string& operator[](const std::string& key) const { return fields.at(key); }
  double Number(const std::string& key) const { return std::strtod(fields.at(key).c_str(), nullptr); }
  // A field of numbers separated by spaces.
  std::vector<double> Numbers(const std::string& key) const {
    std::vector<double> out;
    std::istringstream in(fields.at(key));
    for (std::string word; in >> word;) out.push_back(std::strtod(word.c_str(), nullptr));
    return out;
  }
};

inline std::vector<Row> Read(const std::string& name) {
  std::ifstream in(std::string(UNCERTAINTY_REFERENCE_DATA) + "/" + name);
  std::vector<Row> rows;
  std::string line;
  std::vector<std::string> header;
  auto split = [](const std::string& text) {
    std::vector<std::string> cells;
    std::string cell;
    std::istringstream s(text);
    while (std::getline(s, cell, ',')) cells.push_back(cell);
    // getline yields no cell after a final comma, so "a,b," would split into two cells; this adds
    // the empty third.
    if (!text.empty() && text.back() == ',') cells.emplace_back();
    return cells;
  };
  if (!std::getline(in, line)) return rows;
  header = split(line);
  while (std::getline(in, line)) {
    const auto cells = split(line);
    Row row;
    // A short line is padded with empty text, so looking up a header column cannot throw; cells
    // beyond the header are dropped.
    for (size_t i = 0; i < header.size(); ++i) row.fields[header[i]] = i < cells.size() ? cells[i] : "";
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace reference
