// A sparse matrix of dependency codes (0 none, 1 linear, 2 quadratic, 4 quadratic constraint),
// stored by column as a compressed list: a start per column, the row of each stored code and the
// code. The model check reports elements one at a time; in fast-update mode they are appended to a
// node list and compressed once when the mode ends, sorting only when they did not arrive in order.
#pragma once

#include <cstdint>
#include <vector>

namespace Ambrel::COMSDK {

class DependencyMatrix {
 public:
  // The object model's error numbers for a refused read.
  enum class Status { Ok, OutOfRange, FastUpdate };

  // Empties the matrix and gives it rows x columns, no element stored.
  void Resize(int32_t rows, int32_t columns);
  // Fast-update mode: Set appends; reads of positions are refused until EndFastUpdate.
  void BeginFastUpdate();
  // Only in fast-update mode. Code 0 is dropped; a position outside the matrix is dropped (false).
  bool Set(int32_t row, int32_t column, int32_t code);
  void EndFastUpdate();

  bool InFastUpdate() const { return m_fast; }
  bool IsEmpty() const { return m_starts.empty() || m_rows == 0; }
  int32_t Rows() const { return m_rows; }
  int32_t Columns() const { return static_cast<int32_t>(m_starts.size()); }
  int32_t NumElements() const { return static_cast<int32_t>(m_values.size()); }

  Status Element(int32_t index, int32_t& code) const;
  Status MajorStart(int32_t column, int32_t& start) const;
  Status MajorLength(int32_t column, int32_t& length) const;
  Status MinorIndex(int32_t index, int32_t& row) const;
  Status Value(int32_t row, int32_t column, int32_t& code) const;

  const std::vector<int32_t>& Starts() const { return m_starts; }
  const std::vector<int32_t>& MinorIndices() const { return m_minor; }
  const std::vector<int32_t>& Values() const { return m_values; }

 private:
  struct Node {
    int32_t major, minor, code;
  };
  int32_t m_rows = 0;
  std::vector<int32_t> m_starts, m_minor, m_values;
  bool m_fast = false;
  std::vector<Node> m_nodes;
  bool m_ascending = true, m_descending = true;
};

}  // namespace Ambrel::COMSDK
