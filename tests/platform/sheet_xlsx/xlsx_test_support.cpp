// Shared pieces of the .xlsx tests (see xlsx_test_support.h).
#include "xlsx_test_support.h"

#include <unistd.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <stdexcept>

#include "win32/text.h"

namespace xlsxtest {

namespace {

const std::string kScripts = XLSX_TEST_SCRIPTS;

// Standard output is read to its end before pclose, so a long text cannot stall the command on a
// full pipe. The number in the failure message is the raw wait status: on Linux an exit code of 1
// shows as 256.
std::string Run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) throw std::runtime_error("cannot run " + command);
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int rc = pclose(p);
  if (rc != 0) throw std::runtime_error("failed (" + std::to_string(rc) + "): " + command);
  return out;
}

std::string Quote(const std::string& s) {
  // Nothing is special to the shell inside single quotes except the quote itself, so each one
  // closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

ScratchDir::ScratchDir() {
  std::random_device rd;
  path_ = std::filesystem::temp_directory_path() /
          ("xlsx-test-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
  std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir() {
  // With an error code the removal reports failure instead of throwing, which in a destructor
  // would end the program.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

bool HaveOpenpyxl() {
  static const bool have = std::system("/usr/bin/python3 -c 'import openpyxl' >/dev/null 2>&1") == 0;
  return have;
}

const std::filesystem::path& Fixtures() {
  static ScratchDir dir;
  static bool written = false;
  if (!written) {
    Run("/usr/bin/python3 " + Quote(kScripts + "/make_fixtures.py") + " " + Quote(dir.path().string()));
    // Set only after the script succeeds: if Run throws, the next call tries again. The folder is
    // static and goes when the program ends.
    written = true;
  }
  return dir.path();
}

std::vector<Fact> Inspect(const std::filesystem::path& file) {
  std::string text = Run("/usr/bin/python3 " + Quote(kScripts + "/read_xlsx_with_openpyxl.py") + " " + Quote(file.string()));
  std::vector<Fact> facts;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    Fact f;
    size_t start = 0;
    for (;;) {
      // Empty fields are kept, so positions hold: two tabs in a row give an empty field between
      // them, and an empty line gives one empty field.
      size_t tab = line.find('\t', start);
      f.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    facts.push_back(std::move(f));
  }
  return facts;
}

std::string PartText(const std::filesystem::path& file, const std::string& part) {
  return Run("/usr/bin/python3 " + Quote(kScripts + "/read_xlsx_with_openpyxl.py") + " " + Quote(file.string()) + " --xml " +
             Quote(part));
}

std::vector<Fact> Select(const std::vector<Fact>& facts, const Fact& prefix) {
  std::vector<Fact> out;
  for (const Fact& f : facts) {
    // A fact shorter than the prefix is left out before any field is read; an empty prefix selects
    // every fact.
    bool match = f.size() >= prefix.size();
    for (size_t i = 0; match && i < prefix.size(); ++i) match = f[i] == prefix[i];
    if (match) out.push_back(f);
  }
  return out;
}

std::wstring W(const std::string& s) { return win32::Utf8ToWide(s); }

std::string N(const std::wstring& s) { return win32::WideToUtf8(s); }

}  // namespace xlsxtest
