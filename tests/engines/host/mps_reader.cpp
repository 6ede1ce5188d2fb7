// MPS reader for the reference problems: ROWS, COLUMNS with integer markers, RHS, RANGES and
// BOUNDS sections, names split at blanks (the reference problems have no blanks in names).
#include "engines/host/mps_reader.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unordered_map>

namespace fakehost {

namespace {

// Reads an MPS file into a column-wise model, then turns that into the dense problem the fake host
// serves. The first pass goes line by line, with the current section deciding how fields are read;
// names must be defined before use, so rows come before columns and columns before bounds.
// Right-hand sides and ranges are only collected on the way and become row bounds after the last
// line, because a range may need the final right-hand side. Errors carry the path, and inside the
// file also the line number and text.
constexpr double kInf = 1e30;

std::vector<std::string> Split(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string t; in >> t;) out.push_back(t);
  return out;
}

// A number field; false for text that is not wholly a finite number.
bool Number(const std::string& text, double& value) {
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  // Empty text needs its own test, because strtod then stops at the start, which is also the end.
  // An overflow such as 1e999 becomes infinite and is refused too.
  return !text.empty() && end == text.c_str() + text.size() && std::isfinite(value);
}

}  // namespace

int MpsModel::IntegerCount() const {
  int count = 0;
  for (bool b : integer) count += b;
  return count;
}

bool ReadMpsModel(const std::string& path, MpsModel& out, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  // Built locally and moved to out at the end, so a failed read leaves the caller's model
  // unchanged.
  MpsModel m;
  std::unordered_map<std::string, int> rows, cols;
  std::vector<char> types;  // per constraint row: E L G
  std::vector<double> rhs, range;
  std::vector<bool> hasRange;
  std::string section, line;
  bool integerBlock = false;
  int lineNumber = 0;
  auto fail = [&](const std::string& what) {
    error = path + ":" + std::to_string(lineNumber) + ": " + what + " in line: " + line;
    return false;
  };
  while (std::getline(in, line)) {
    ++lineNumber;
    // Files with CRLF line ends keep the CR after getline.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '*') continue;
    auto t = Split(line);
    if (t.empty()) continue;
    // Text in the first column marks a section header, so data lines must be indented.
    if (line[0] != ' ' && line[0] != '\t') {
      section = t[0];
      if (section == "NAME" && t.size() > 1) m.name = t[1];
      if (section == "ENDATA") break;
      if (section != "NAME" && section != "ROWS" && section != "COLUMNS" && section != "RHS" && section != "RANGES" &&
          section != "BOUNDS")
        return fail("unknown section " + section);
      continue;
    }
    if (section == "ROWS") {
      if (t.size() < 2) return fail("short row");
      if (rows.count(t[1])) return fail("row defined twice");
      if (t[0] == "N") {
        if (m.objectiveName.empty()) m.objectiveName = t[1];
        // The first N row is the objective. Later ones stay in the map as -2, so that entries
        // naming them are skipped and not reported as unknown rows.
        rows[t[1]] = m.objectiveName == t[1] ? -1 : -2;  // the objective, or dropped
        continue;
      }
      if (t[0] != "E" && t[0] != "L" && t[0] != "G") return fail("unknown row type " + t[0]);
      // The index is shared by types, rhs, range, hasRange and rowNames, which must grow together.
      rows[t[1]] = static_cast<int>(types.size());
      m.rowNames.push_back(t[1]);
      types.push_back(t[0][0]);
      rhs.push_back(0);
      range.push_back(0);
      hasRange.push_back(false);
    } else if (section == "COLUMNS") {
      if (t.size() >= 3 && t[1] == "'MARKER'") {
        if (t[2] == "'INTORG'")
          integerBlock = true;
        else if (t[2] == "'INTEND'")
          integerBlock = false;
        else
          return fail("unknown marker " + t[2]);
        continue;
      }
      // A column name plus pairs of row and value always makes an odd number of fields.
      if (t.size() < 3 || t.size() % 2 == 0) return fail("bad column");
      // A column may go on over several lines; the index of its first appearance is kept.
      auto [it, added] = cols.try_emplace(t[0], static_cast<int>(m.columns.size()));
      const int j = it->second;
      if (added) {
        m.columnNames.push_back(t[0]);
        m.columns.emplace_back();
        m.cost.push_back(0);
        m.lower.push_back(0);
        // An integer column gets the upper bound 1 unless the BOUNDS section sets another.
        m.upper.push_back(integerBlock ? 1 : kInf);
        m.integer.push_back(integerBlock);
      }
      for (size_t k = 1; k + 1 < t.size(); k += 2) {
        double v = 0;
        if (!Number(t[k + 1], v)) return fail("bad number " + t[k + 1]);
        auto r = rows.find(t[k]);
        if (r == rows.end()) return fail("unknown row " + t[k]);
        if (r->second == -1)
          m.cost[j] += v;
        else if (r->second >= 0)
          m.columns[j].push_back({r->second, v});
      }
    } else if (section == "RHS" || section == "RANGES") {
      // Pairs alone give an even count: "R1 5" starts at field 0, "RHS R1 5" at field 1.
      const size_t first = t.size() % 2 == 0 ? 0 : 1;  // the set name may be missing
      for (size_t k = first; k + 1 < t.size(); k += 2) {
        double v = 0;
        if (!Number(t[k + 1], v)) return fail("bad number " + t[k + 1]);
        auto r = rows.find(t[k]);
        if (r == rows.end()) return fail("unknown row " + t[k]);
        // A right-hand side on the objective is kept for the constant; a range on it is ignored.
        if (r->second == -1) {
          if (section == "RHS") m.objectiveRhs = v;
          continue;
        }
        if (r->second < 0) continue;
        if (section == "RHS")
          rhs[r->second] = v;
        else {
          range[r->second] = v;
          hasRange[r->second] = true;
        }
      }
    } else if (section == "BOUNDS") {
      if (t.size() < 3) return fail("short bound");
      const std::string& kind = t[0];
      const bool noValue = kind == "FR" || kind == "MI" || kind == "PL" || kind == "BV";
      if (noValue && t.size() > 3 && kind != "BV") return fail("bound with a value");
      // Counted from the end, so the optional set name does not matter: "UP BND X 4" and "UP X 4"
      // both find X.
      const std::string& name = noValue ? t[t.size() - 1] : t[t.size() - 2];
      auto col = cols.find(name);
      if (col == cols.end()) return fail("unknown column " + name);
      const int j = col->second;
      double v = 0;
      if (!noValue && !Number(t.back(), v)) return fail("bad number " + t.back());
      if (kind == "UP")
        m.upper[j] = v;
      else if (kind == "LO")
        m.lower[j] = v;
      else if (kind == "FX")
        m.lower[j] = m.upper[j] = v;
      else if (kind == "FR") {
        m.lower[j] = -kInf;
        m.upper[j] = kInf;
      } else if (kind == "MI")
        m.lower[j] = -kInf;
      else if (kind == "PL")
        m.upper[j] = kInf;
      else if (kind == "BV") {
        m.lower[j] = 0;
        m.upper[j] = 1;
        m.integer[j] = true;
      } else if (kind == "LI") {
        m.lower[j] = v;
        m.integer[j] = true;
      } else if (kind == "UI") {
        m.upper[j] = v;
        m.integer[j] = true;
      } else
        return fail("unknown bound kind " + kind);
    }
  }
  // An objective without constraints is accepted.
  if (m.objectiveName.empty() && types.empty()) {
    error = path + ": no rows";
    return false;
  }
  const size_t nRows = types.size();
  m.rowLower.resize(nRows);
  m.rowUpper.resize(nRows);
  for (size_t i = 0; i < nRows; ++i) {
    const double b = rhs[i], r = std::fabs(range[i]);
    double& lo = m.rowLower[i];
    double& hi = m.rowUpper[i];
    switch (types[i]) {
      case 'E':
        lo = hi = b;
        // The sign of the range picks the side for an equality: with b = 10, a range of 4 gives 10
        // to 14 and -4 gives 6 to 10.
        if (hasRange[i]) (range[i] > 0 ? hi : lo) = range[i] > 0 ? b + r : b - r;
        break;
      case 'L':
        // Only the size of the range counts for L and G rows: b = 10 with a range of 4 or -4 gives
        // 6 to 10 for L and 10 to 14 for G.
        lo = hasRange[i] ? b - r : -kInf;
        hi = b;
        break;
      default:  // 'G'
        lo = b;
        hi = hasRange[i] ? b + r : kInf;
        break;
    }
  }
  out = std::move(m);
  return true;
}

bool ReadMps(const std::string& path, Problem& p, std::string& error) {
  MpsModel m;
  if (!ReadMpsModel(path, m, error)) return false;
  // Reset only after a successful read, so a failure leaves p as it was.
  p = Problem{};
  p.n = static_cast<int>(m.columns.size());
  p.m = static_cast<int>(m.rowNames.size());
  p.a.assign(p.m, std::vector<double>(p.n, 0.0));
  // Repeated entries for one row and column add up, as the costs do while reading.
  for (int j = 0; j < p.n; ++j)
    for (auto [i, v] : m.columns[j]) p.a[i][j] += v;
  p.rowLower = m.rowLower;
  p.rowUpper = m.rowUpper;
  p.lower = m.lower;
  p.upper = m.upper;
  p.c = m.cost;
  // The objective's right-hand side enters with the opposite sign: 10 in the file becomes a
  // constant of -10.
  p.c0 = -m.objectiveRhs;
  // Without integer columns varTypes stays empty, which the host answers as type 0 for every
  // variable.
  if (m.IntegerCount() > 0) {
    p.varTypes.resize(p.n);
    for (int j = 0; j < p.n; ++j) p.varTypes[j] = m.integer[j] ? 1 : 0;
  }
  return true;
}

}  // namespace fakehost
