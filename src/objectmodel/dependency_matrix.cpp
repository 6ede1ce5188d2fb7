// The compressed dependency matrix and its fast-update list (see dependency_matrix.h).
#include "objectmodel/dependency_matrix.h"

#include <algorithm>

namespace Ambrel::COMSDK {
namespace {

// Stores a sparse matrix of integer codes compressed by column: m_starts gives each column's first
// element, and m_minor and m_values hold its rows and codes. Changes go through a list:
// BeginFastUpdate empties it, Set appends to it, and EndFastUpdate sorts it and rebuilds the
// arrays from it alone. This comparison, column first and then row, defines that order.
bool Before(int32_t major1, int32_t minor1, int32_t major2, int32_t minor2) {
  return major1 < major2 || (major1 == major2 && minor1 < minor2);
}

}  // namespace

void DependencyMatrix::Resize(int32_t rows, int32_t columns) {
  m_rows = std::max(rows, 0);
  m_starts.assign(static_cast<size_t>(std::max(columns, 0)), 0);
  m_minor.clear();
  m_values.clear();
  m_nodes.clear();
  m_ascending = m_descending = true;
}

void DependencyMatrix::BeginFastUpdate() {
  m_fast = true;
  m_nodes.clear();
  m_ascending = m_descending = true;
}

// A zero code succeeds without adding a node, since Value answers 0 for positions that aren't
// stored.
bool DependencyMatrix::Set(int32_t row, int32_t column, int32_t code) {
  if (!m_fast || row < 0 || row >= m_rows || column < 0 || column >= Columns()) return false;
  if (code == 0) return true;
  if (!m_nodes.empty()) {
    const Node& last = m_nodes.back();
    // Both tests are strict, so a repeated position clears both flags and forces the stable sort,
    // which keeps repeats in report order. A plain reversal would put the older report last.
    if (!Before(last.major, last.minor, column, row)) m_ascending = false;
    if (!Before(column, row, last.major, last.minor)) m_descending = false;
  }
  m_nodes.push_back({column, row, code});
  return true;
}

void DependencyMatrix::EndFastUpdate() {
  if (!m_fast) return;
  if (!m_ascending) {
    if (m_descending)
      std::reverse(m_nodes.begin(), m_nodes.end());
    else
      std::stable_sort(m_nodes.begin(), m_nodes.end(),
                       [](const Node& a, const Node& b) { return Before(a.major, a.minor, b.major, b.minor); });
  }
  const int32_t majors = Columns();
  m_starts.clear();
  m_minor.clear();
  m_values.clear();
  int32_t lastMajor = -1, lastMinor = -1;
  // Columns without nodes get the current element count as their start. With four columns, two
  // nodes in column 0 and one in column 2, the starts become 0, 2, 2, 3.
  for (const Node& node : m_nodes) {
    if (node.major == lastMajor && node.minor == lastMinor) {
      m_values.back() = node.code;  // the later report of a position wins
      continue;
    }
    while (static_cast<int32_t>(m_starts.size()) <= node.major) m_starts.push_back(NumElements());
    m_minor.push_back(node.minor);
    m_values.push_back(node.code);
    lastMajor = node.major;
    lastMinor = node.minor;
  }
  while (static_cast<int32_t>(m_starts.size()) < majors) m_starts.push_back(NumElements());
  m_nodes.clear();
  m_nodes.shrink_to_fit();
  m_ascending = m_descending = true;
  m_fast = false;
}

DependencyMatrix::Status DependencyMatrix::Element(int32_t index, int32_t& code) const {
  // Not blocked during a fast update; the arrays aren't rebuilt until it ends.
  if (index < 0 || index >= NumElements()) return Status::OutOfRange;
  code = m_values[static_cast<size_t>(index)];
  return Status::Ok;
}

DependencyMatrix::Status DependencyMatrix::MajorStart(int32_t column, int32_t& start) const {
  if (m_fast) return Status::FastUpdate;
  if (column < 0 || column >= Columns()) return Status::OutOfRange;
  start = m_starts[static_cast<size_t>(column)];
  return Status::Ok;
}

DependencyMatrix::Status DependencyMatrix::MajorLength(int32_t column, int32_t& length) const {
  if (m_fast) return Status::FastUpdate;
  if (column < 0 || column >= Columns()) return Status::OutOfRange;
  // The last column has no successor, so it ends at the element count.
  const int32_t end = column + 1 < Columns() ? m_starts[static_cast<size_t>(column) + 1] : NumElements();
  length = end - m_starts[static_cast<size_t>(column)];
  return Status::Ok;
}

DependencyMatrix::Status DependencyMatrix::MinorIndex(int32_t index, int32_t& row) const {
  if (m_fast) return Status::FastUpdate;
  if (index < 0 || index >= NumElements()) return Status::OutOfRange;
  row = m_minor[static_cast<size_t>(index)];
  return Status::Ok;
}

DependencyMatrix::Status DependencyMatrix::Value(int32_t row, int32_t column, int32_t& code) const {
  if (m_fast) return Status::FastUpdate;
  if (row < 0 || row >= m_rows || column < 0 || column >= Columns()) return Status::OutOfRange;
  int32_t lo = m_starts[static_cast<size_t>(column)];
  int32_t hi = column + 1 < Columns() ? m_starts[static_cast<size_t>(column) + 1] : NumElements();
  // Halve while the range is long, then a linear step.
  while (hi - lo > 15) {
    const int32_t mid = lo + (hi - lo) / 2;
    // Keeping mid on equality leaves a stored row inside [lo, hi). Forty elements shrink to 20,
    // then 10, before the scan.
    if (m_minor[static_cast<size_t>(mid)] <= row)
      lo = mid;
    else
      hi = mid;
  }
  code = 0;
  for (int32_t k = lo; k < hi; ++k)
    if (m_minor[static_cast<size_t>(k)] == row) {
      code = m_values[static_cast<size_t>(k)];
      break;
    }
  return Status::Ok;
}

}  // namespace Ambrel::COMSDK
