// MPS reader for the test problems: ROWS, COLUMNS, RHS, RANGES and BOUNDS sections, names split
// at blanks (the reference problems have no blanks in names).
#include "engines/host/mps_reader.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <unordered_map>
#include <vector>

namespace fakehost {

namespace {

constexpr double kInf = 1e30;

std::vector<std::string> Split(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string t; in >> t;) out.push_back(t);
  return out;
}

}  // namespace

bool ReadMps(const std::string& path, Problem& p, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  std::unordered_map<std::string, int> rows, cols;
  std::vector<char> types;  // per constraint row: E L G
  std::string objective, section, line;
  std::vector<std::vector<std::pair<int, double>>> columns;
  std::vector<double> rhs, range, c;
  std::vector<bool> hasRange;
  std::vector<double> lower, upper;
  double objectiveRhs = 0;
  auto fail = [&](const std::string& what) {
    error = path + ": " + what + " in line: " + line;
    return false;
  };
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '*') continue;
    auto t = Split(line);
    if (t.empty()) continue;
    if (line[0] != ' ' && line[0] != '\t') {
      section = t[0];
      if (section == "ENDATA") break;
      continue;
    }
    if (section == "ROWS") {
      if (t.size() < 2) return fail("short row");
      if (t[0] == "N") {
        if (objective.empty()) objective = t[1];
        else rows[t[1]] = -2;  // dropped
        continue;
      }
      int index = static_cast<int>(types.size());
      rows[t[1]] = index;
      types.push_back(t[0][0]);
      rhs.push_back(0);
      range.push_back(0);
      hasRange.push_back(false);
    } else if (section == "COLUMNS") {
      if (t.size() >= 3 && t[1] == "'MARKER'") continue;
      if (t.size() < 3 || t.size() % 2 == 0) return fail("bad column");
      auto [it, added] = cols.try_emplace(t[0], static_cast<int>(columns.size()));
      if (added) {
        columns.emplace_back();
        c.push_back(0);
        lower.push_back(0);
        upper.push_back(kInf);
      }
      for (size_t k = 1; k + 1 < t.size(); k += 2) {
        double v = std::stod(t[k + 1]);
        if (t[k] == objective) c[it->second] = v;
        else if (auto r = rows.find(t[k]); r != rows.end()) {
          if (r->second >= 0) columns[it->second].push_back({r->second, v});
        } else return fail("unknown row " + t[k]);
      }
    } else if (section == "RHS" || section == "RANGES") {
      size_t first = t.size() % 2 == 0 ? 0 : 1;  // the set name may be missing
      for (size_t k = first; k + 1 < t.size(); k += 2) {
        double v = std::stod(t[k + 1]);
        if (section == "RHS" && t[k] == objective) {
          objectiveRhs = v;
          continue;
        }
        auto r = rows.find(t[k]);
        if (r == rows.end()) return fail("unknown row " + t[k]);
        if (r->second < 0) continue;
        if (section == "RHS") rhs[r->second] = v;
        else {
          range[r->second] = v;
          hasRange[r->second] = true;
        }
      }
    } else if (section == "BOUNDS") {
      if (t.size() < 3) return fail("short bound");
      const std::string& kind = t[0];
      bool noValue = kind == "FR" || kind == "MI" || kind == "PL" || kind == "BV";
      std::string name = noValue ? t[t.size() - 1] : t[t.size() - 2];
      auto col = cols.find(name);
      if (col == cols.end()) return fail("unknown column " + name);
      int j = col->second;
      double v = noValue ? 0 : std::stod(t.back());
      if (kind == "UP") upper[j] = v;
      else if (kind == "LO") lower[j] = v;
      else if (kind == "FX") lower[j] = upper[j] = v;
      else if (kind == "FR") { lower[j] = -kInf; upper[j] = kInf; }
      else if (kind == "MI") lower[j] = -kInf;
      else if (kind == "PL") upper[j] = kInf;
      else if (kind == "BV") { lower[j] = 0; upper[j] = 1; }
      else return fail("unknown bound kind " + kind);
    }
  }
  p = Problem{};
  p.n = static_cast<int>(columns.size());
  p.m = static_cast<int>(types.size());
  p.a.assign(p.m, std::vector<double>(p.n, 0.0));
  for (int j = 0; j < p.n; ++j)
    for (auto [i, v] : columns[j]) p.a[i][j] += v;
  p.rowLower.resize(p.m);
  p.rowUpper.resize(p.m);
  for (int i = 0; i < p.m; ++i) {
    double b = rhs[i], r = std::fabs(range[i]);
    switch (types[i]) {
      case 'E':
        p.rowLower[i] = b;
        p.rowUpper[i] = b;
        if (hasRange[i]) (range[i] > 0 ? p.rowUpper[i] : p.rowLower[i]) = range[i] > 0 ? b + r : b - r;
        break;
      case 'L':
        p.rowLower[i] = hasRange[i] ? b - r : -kInf;
        p.rowUpper[i] = b;
        break;
      case 'G':
        p.rowLower[i] = b;
        p.rowUpper[i] = hasRange[i] ? b + r : kInf;
        break;
      default:
        error = path + ": unknown row type";
        return false;
    }
  }
  p.lower = lower;
  p.upper = upper;
  p.c = c;
  p.c0 = -objectiveRhs;
  return true;
}

}  // namespace fakehost
