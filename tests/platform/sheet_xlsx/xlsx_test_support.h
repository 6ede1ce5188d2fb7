// Shared pieces of the .xlsx tests: a scratch folder, the fixture files written by
// make_fixtures.py, and what openpyxl reads from a file (read_xlsx_with_openpyxl.py), as lines of fields.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace xlsxtest {

// A fresh folder, removed at the end of the test.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// True when /usr/bin/python3 with openpyxl is there; the tests that need it skip otherwise.
bool HaveOpenpyxl();
// The folder of the fixture files, written once per test program.
const std::filesystem::path& Fixtures();

using Fact = std::vector<std::string>;
// read_xlsx_with_openpyxl.py's facts about a file.
std::vector<Fact> Inspect(const std::filesystem::path& file);
// The text of one part of a file.
std::string PartText(const std::filesystem::path& file, const std::string& part);
// The facts whose first fields are `prefix`.
std::vector<Fact> Select(const std::vector<Fact>& facts, const Fact& prefix);

std::wstring W(const std::string& s);
std::string N(const std::wstring& s);

}  // namespace xlsxtest
