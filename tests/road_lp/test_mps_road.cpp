// The MPS road of the benchmarks: MPS files read as GLPK reads them, laid out as a workbook with
// the model in hidden names (bench/mps/mps_workbook), and solved through RunInExcel like any other
// workbook. Expected bounds are those GLPK 5.0 reads from the same text (glpsol --wlp); optima are
// the published Netlib values and a small model worked by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "engines/host/mps_reader.h"
#include "mps_workbook.h"
#include "solve_support/solve_workbook.h"

namespace roadlp {
namespace {

constexpr double kNoBound = 1e30;

// A file of the running test's own (tests may run in parallel processes), removed with it.
class TempFile {
 public:
  TempFile(const std::string& name, const std::string& text) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string file = std::string("road_lp_") + test->test_suite_name() + "_" + test->name() + "_" + name;
    std::replace(file.begin(), file.end(), '/', '_');  // parameterised names hold slashes
    path_ = ::testing::TempDir() + file;
    std::ofstream(path_) << text;
  }
  ~TempFile() { std::remove(path_.c_str()); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  operator const std::string&() const { return path_; }

 private:
  std::string path_;
};

// Every kind of range and most bound kinds, a free N row and an objective constant.
//   min x1 + 2 x2 - x3 + x4 - x5 + 3
//   R1: x1 + x2 in [1.5, 4] (L, range 2.5)     R2: x2 + x3 in [1, 2.5] (G, range 1.5)
//   R3: x1 + x4 in [0, 2]   (E, range -2)      R4: x2 + x5 in [3, 5]   (E, range 2)
//   x1 free, x3 <= 5 (MI and UP), -3 <= x4 <= 1, 0 <= x5 <= 6.
// By hand: x5 = 5 - x2 (R4 at 5) and x3 = 2.5 - x2 (R2 at 2.5) make x2 cost 2 + 1 + 1 = 4 per unit,
// so x2 = 0; x1 + x4 = 0 (R3 at 0, x4 >= -3 leaves room, x1 >= 1.5 by R1): -2.5 - 5 + 3 = -4.5.
const char kRangesAndBounds[] = R"(NAME          ROADMPS
ROWS
 N  COST
 L  R1
 G  R2
 E  R3
 E  R4
 N  SPARE
COLUMNS
    X1        COST         1.0   R1           1.0
    X1        R3           1.0   SPARE        1.0
    X2        COST         2.0   R1           1.0
    X2        R2           1.0   R4           1.0
    X3        COST        -1.0   R2           1.0
    X4        COST         1.0   R3           1.0
    X5        COST        -1.0   R4           1.0
RHS
    RHS       COST         3.0   R1           4.0
    RHS       R2           1.0   R3           2.0
    RHS       R4           3.0
RANGES
    RNG       R1           2.5   R2           1.5
    RNG       R3          -2.0   R4           2.0
BOUNDS
 FR BND       X1
 MI BND       X3
 UP BND       X3           5.0
 LO BND       X4          -3.0
 UP BND       X4           1.0
 UP BND       X5           6.0
ENDATA
)";

// Integer markers and integer bound kinds.
const char kIntegers[] = R"(NAME INTS
ROWS
 N obj
 G c1
COLUMNS
 MARKER 'MARKER' 'INTORG'
 x obj 1 c1 1
 y obj 1 c1 1
 z obj 1 c1 1
 MARKER 'MARKER' 'INTEND'
 u obj 1 c1 1
 w obj 1 c1 1
 v obj 1 c1 1
 t obj 1 c1 1
RHS
 RHS c1 2
BOUNDS
 LO BND x 0.5
 UP BND y 7
 MI BND z
 BV BND w
 LI BND v -2
 UI BND v 6
 UP BND t -3
ENDATA
)";

TEST(MpsReader, RangesBoundsAndTheObjectiveRhsAsGlpkReadsThem) {
  fakehost::MpsModel m;
  std::string error;
  ASSERT_TRUE(fakehost::ReadMpsModel(TempFile("ranges.mps", kRangesAndBounds), m, error)) << error;
  EXPECT_EQ(m.name, "ROADMPS");
  EXPECT_EQ(m.objectiveName, "COST");
  ASSERT_EQ(m.rowNames.size(), 4u);  // the second N row is dropped
  const double lo[4] = {1.5, 1, 0, 3}, hi[4] = {4, 2.5, 2, 5};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(m.rowLower[i], lo[i]) << m.rowNames[i];
    EXPECT_EQ(m.rowUpper[i], hi[i]) << m.rowNames[i];
  }
  ASSERT_EQ(m.columnNames.size(), 5u);
  const double lower[5] = {-kNoBound, 0, -kNoBound, -3, 0}, upper[5] = {kNoBound, kNoBound, 5, 1, 6};
  for (int j = 0; j < 5; ++j) {
    EXPECT_EQ(m.lower[j], lower[j]) << m.columnNames[j];
    EXPECT_EQ(m.upper[j], upper[j]) << m.columnNames[j];
  }
  EXPECT_EQ(m.objectiveRhs, 3);
  EXPECT_EQ(m.IntegerCount(), 0);
  // The dense problem keeps its own convention: the constant is the RHS entry's negative.
  fakehost::Problem p;
  ASSERT_TRUE(fakehost::ReadMps(TempFile("ranges.mps", kRangesAndBounds), p, error));
  EXPECT_EQ(p.c0, -3);
  EXPECT_TRUE(p.varTypes.empty());
}

TEST(MpsReader, IntegerColumnsDefaultToBinaryBoundsUntilABoundSaysOtherwise) {
  fakehost::MpsModel m;
  std::string error;
  ASSERT_TRUE(fakehost::ReadMpsModel(TempFile("ints.mps", kIntegers), m, error)) << error;
  // x y z u w v t, as GLPK 5.0 reads them.
  const double lower[7] = {0.5, 0, -kNoBound, 0, 0, -2, 0}, upper[7] = {1, 7, 1, kNoBound, 1, 6, -3};
  const bool integer[7] = {true, true, true, false, true, true, false};
  ASSERT_EQ(m.columnNames.size(), 7u);
  for (int j = 0; j < 7; ++j) {
    EXPECT_EQ(m.lower[j], lower[j]) << m.columnNames[j];
    EXPECT_EQ(m.upper[j], upper[j]) << m.columnNames[j];
    EXPECT_EQ(m.integer[j], integer[j]) << m.columnNames[j];
  }
  fakehost::Problem p;
  ASSERT_TRUE(fakehost::ReadMps(TempFile("ints.mps", kIntegers), p, error));
  EXPECT_EQ(p.varTypes, (std::vector<int>{1, 1, 1, 0, 1, 1, 0}));
}

TEST(MpsReader, MalformedFilesAreRefusedWithTheLine) {
  struct Case {
    const char* what;
    const char* text;
  };
  const Case cases[] = {
      {"unknown row", "NAME X\nROWS\n N obj\nCOLUMNS\n x obj 1 nope 2\nENDATA\n"},
      {"bad number", "NAME X\nROWS\n N obj\n L c\nCOLUMNS\n x obj 1 c 2x\nENDATA\n"},
      {"unknown bound kind", "NAME X\nROWS\n N obj\nCOLUMNS\n x obj 1\nBOUNDS\n SC BND x 3\nENDATA\n"},
      {"unknown column in BOUNDS", "NAME X\nROWS\n N obj\nCOLUMNS\n x obj 1\nBOUNDS\n UP BND y 3\nENDATA\n"},
      {"unknown row type", "NAME X\nROWS\n Q obj\nENDATA\n"},
      {"unknown section", "NAME X\nROWS\n N obj\nQSECTION\n x x 1\nENDATA\n"},
      {"no rows", "NAME X\nENDATA\n"},
  };
  for (const Case& c : cases) {
    fakehost::MpsModel m;
    std::string error;
    EXPECT_FALSE(fakehost::ReadMpsModel(TempFile("bad.mps", c.text), m, error)) << c.what;
    EXPECT_NE(error.find("bad.mps"), std::string::npos) << c.what << ": " << error;
  }
  fakehost::MpsModel m;
  std::string error;
  EXPECT_FALSE(fakehost::ReadMpsModel(::testing::TempDir() + "missing.mps", m, error));
  EXPECT_NE(error.find("cannot open"), std::string::npos);
}

class MpsRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(wb.engine().Loaded());
    wb.engine().SetPauseAnswer(-1);
  }
  // Lays the file out as a new workbook (made active) and solves it; the objective cell's value.
  int Solve(const std::string& path, double& objective, mpsbench::LayoutSummary& summary) {
    fakehost::MpsModel m;
    std::string error;
    EXPECT_TRUE(fakehost::ReadMpsModel(path, m, error)) << error;
    mpsbench::LayoutOptions options;
    options.iterations = 1000000;
    sheet::Workbook* book = nullptr;
    EXPECT_TRUE(mpsbench::LayOutModel(wb.app(), m, options, book, summary, error)) << error;
    if (!book) return -999;
    sheet_ = &book->sheet(0);
    const int result = wb.engine().RunInExcel(0);
    objective = sheet_->GetValue(1, 1).number();  // B2
    return result;
  }
  double Cell(int row, int col) { return sheet_->GetValue(row, col).number(); }

  solvetest::SolveWorkbook wb;
  sheet::Sheet* sheet_ = nullptr;
};

TEST_F(MpsRoad, RangesBoundsAndConstantReachTheHandOptimum) {
  double objective = 0;
  mpsbench::LayoutSummary summary;
  ASSERT_EQ(Solve(TempFile("ranges.mps", kRangesAndBounds), objective, summary), 0);
  EXPECT_EQ(summary.variables, 5);
  EXPECT_EQ(summary.rows, 4);
  EXPECT_NEAR(objective, -4.5, 1e-9);
  // The point (E5:I5) keeps every row within its range (rows 11 to 14: B activity, C and D sides).
  for (int i = 0; i < 4; ++i) {
    const double activity = Cell(10 + i, 1);
    EXPECT_GE(activity, Cell(10 + i, 2) - 1e-9) << "row " << i;
    EXPECT_LE(activity, Cell(10 + i, 3) + 1e-9) << "row " << i;
  }
  EXPECT_NEAR(Cell(4, 4 + 1), 0, 1e-9);    // x2
  EXPECT_NEAR(Cell(4, 4 + 2), 2.5, 1e-9);  // x3
  EXPECT_NEAR(Cell(4, 4 + 4), 5, 1e-9);    // x5
}

struct NetlibCase {
  const char* name;
  double optimum;
};

class NetlibRoad : public MpsRoad, public ::testing::WithParamInterface<NetlibCase> {};

// The Netlib problems within the engine's limits through the whole road, to 1e-7 relative.
TEST_P(NetlibRoad, ReachesThePublishedOptimum) {
  double objective = 0;
  mpsbench::LayoutSummary summary;
  const std::string path = std::string(AMBREL_TEST_DATA) + "/netlib/" + GetParam().name + ".mps";
  ASSERT_EQ(Solve(path, objective, summary), 0);
  EXPECT_NEAR(objective, GetParam().optimum, 1e-7 * std::fabs(GetParam().optimum));
}

INSTANTIATE_TEST_SUITE_P(Published, NetlibRoad,
                         ::testing::Values(NetlibCase{"afiro", -464.7531429}, NetlibCase{"sc50a", -64.57507706},
                                           NetlibCase{"sc50b", -70}, NetlibCase{"kb2", -1749.90013},
                                           NetlibCase{"adlittle", 225494.9632}, NetlibCase{"blend", -30.81214985},
                                           NetlibCase{"share2b", -415.7322407}, NetlibCase{"sc105", -52.20206121},
                                           NetlibCase{"stocfor1", -41131.97622}, NetlibCase{"recipe", -266.616},
                                           NetlibCase{"scagr7", -2331389.824}, NetlibCase{"boeing2", -315.018728},
                                           NetlibCase{"israel", -896644.8219}),
                         [](const auto& info) { return std::string(info.param.name); });

// Over the engine's 200 columns, the direct road answers 8 and the cells keep their values.
TEST_F(MpsRoad, Share1bIsTooLargeForTheEngine) {
  double objective = 0;
  mpsbench::LayoutSummary summary;
  ASSERT_EQ(Solve(std::string(AMBREL_TEST_DATA) + "/netlib/share1b.mps", objective, summary), 8);
  EXPECT_GT(summary.variables, 200);
  EXPECT_EQ(objective, 0);
}

}  // namespace
}  // namespace roadlp
