// The feasibility table: small LPs whose rows miss each other (or leave room) by a gap, at right
// sides from 1 to 1e9, with GLPK's verdict on each (written by make_feasibility_table.py).
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace feasibility_table {

struct Row {
  double lower, upper;
  std::vector<double> a;
};

struct Model {
  std::string name;
  bool feasible = false;
  double objective = 0;  // GLPK's, when feasible
  std::vector<double> c, lower, upper;
  std::vector<Row> rows;
};

inline double Number(const std::string& text) {
  if (text == "inf") return 1e30;
  if (text == "-inf") return -1e30;
  return std::strtod(text.c_str(), nullptr);
}

inline std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  return parts;
}

inline std::vector<double> Numbers(const std::string& text) {
  std::vector<double> v;
  for (const std::string& s : Split(text, ',')) v.push_back(Number(s));
  return v;
}

// Every model of the table at path; empty when it cannot be read.
inline std::vector<Model> Load(const std::string& path) {
  std::vector<Model> models;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> f = Split(line, '\t');
    if (f.size() < 7) continue;
    Model m;
    m.name = f[0];
    m.feasible = f[1] == "optimal";
    if (m.feasible) m.objective = Number(f[2]);
    m.c = Numbers(f[3]);
    m.lower = Numbers(f[4]);
    m.upper = Numbers(f[5]);
    for (const std::string& r : Split(f[6], ';')) {
      const std::vector<std::string> p = Split(r, ':');
      if (p.size() == 3) m.rows.push_back({Number(p[0]), Number(p[2]), Numbers(p[1])});
    }
    models.push_back(std::move(m));
  }
  return models;
}

}  // namespace feasibility_table
