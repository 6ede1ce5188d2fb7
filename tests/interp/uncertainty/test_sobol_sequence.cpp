// The quasi-random sequence against scipy's unscrambled Sobol points (data/sobol_points.csv,
// written once by make_sobol_data.py), and its tables against the counts of primitive polynomials.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "interp/uncertainty/distribution_sampler.h"
#include "interp/uncertainty/sobol_sequence.h"

namespace {

using interp::SobolSequence;

// Compares generated Sobol points with a reference file and checks how the sequence restarts. The
// file is parsed once into maps keyed by dimension, counted from 1: full point lists for short
// runs and one checksum per dimension for the long run. The tests generate columns of points,
// scale them to integers so that comparison is exact, and look up the matching entry. The
// remaining tests cover the polynomial tables, refused requests and the link to the sampler's
// reset.
struct Reference {
  std::map<int, std::vector<int64_t>> first32, first1024;
  std::map<int, uint64_t> checksum;
};

// The static local is filled on the first call and shared by the tests. If the file cannot be
// opened the maps stay empty, and the size assertions in the tests fail before any lookup.
const Reference& LoadReference() {
  static const Reference reference = [] {
    Reference r;
    std::ifstream in(std::string(UNCERTAINTY_REFERENCE_DATA) + "/sobol_points.csv");
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream fields(line);
      std::string kind, dimension, values;
      std::getline(fields, kind, ',');
      std::getline(fields, dimension, ',');
      // No separator is given, so this takes the rest of the line: the numbers are divided by
      // blanks, not commas.
      std::getline(fields, values);
      const int j = std::stoi(dimension);
      std::istringstream numbers(values);
      if (kind == "checksum") {
        r.checksum[j] = std::stoull(values);
        continue;
      }
      // Any kind other than first32 or checksum is stored with the 1024-point lists.
      auto& target = kind == "first32" ? r.first32[j] : r.first1024[j];
      for (int64_t v; numbers >> v;) target.push_back(v);
    }
    return r;
  }();
  return reference;
}

// n points of every dimension, as integers after scaling by 2^bits.
std::vector<std::vector<int64_t>> SobolColumns(int32_t dimensions, int32_t n, int bits) {
  SobolSequence s;
  // A new sequence is needed here, because the expected columns start at the origin.
  s.Init(7, 0);
  std::vector<std::vector<int64_t>> columns(static_cast<size_t>(dimensions));
  std::vector<double> point(static_cast<size_t>(dimensions));
  // The results are gathered in two flags and tested once at the end, which avoids millions of
  // separate checks in the longest run.
  bool drawn = true, dyadic = true;
  for (int32_t k = 0; k < n; ++k) {
    drawn = drawn && s.Next(dimensions, point);
    for (int32_t j = 0; j < dimensions; ++j) {
      // With 5 bits a coordinate of 0.75 becomes 24. Scaling by a power of two is exact in a
      // double, so a fraction left over means a wrong point.
      const double scaled = point[static_cast<size_t>(j)] * static_cast<double>(int64_t{1} << bits);
      // With 2^bits points every coordinate is a multiple of 2^-bits.
      dyadic = dyadic && scaled == static_cast<double>(static_cast<int64_t>(scaled));
      columns[static_cast<size_t>(j)].push_back(static_cast<int64_t>(scaled));
    }
  }
  // EXPECT and not ASSERT, since a fatal assertion can be used only in a function returning void.
  EXPECT_TRUE(drawn);
  EXPECT_TRUE(dyadic);
  return columns;
}

TEST(SobolSequence, PolynomialTablesHoldThePrimitivePolynomialCounts) {
  SobolSequence s;
  s.Init(1, 0);
  // Indexed by degree, 0 to 13. There are 630 primitive polynomials of degree 13, but 217 are
  // enough to bring the total to 698 dimensions.
  const int32_t counts[] = {1, 1, 1, 2, 2, 6, 6, 18, 16, 48, 60, 176, 144, 217};
  int32_t total = 0;
  for (int32_t d = 0; d < 14; ++d) {
    ASSERT_NE(s.PolynomialTable(d), nullptr);
    EXPECT_EQ(s.PolynomialTable(d)[0], counts[d]) << d;
    total += counts[d];
  }
  EXPECT_EQ(total, SobolSequence::kMaxDimensions);
  EXPECT_EQ(s.PolynomialTable(14), nullptr);
  // x^3 + x + 1 and x^3 + x^2 + 1 by their inner coefficients.
  EXPECT_EQ(s.PolynomialTable(3)[1], 1);
  // The coefficients of x^2 and x are read as two bits: 01 is 1 for the first polynomial and 10 is
  // 2 for this one.
  EXPECT_EQ(s.PolynomialTable(3)[2], 2);
  EXPECT_EQ(SobolSequence::kScale, 1.0 / 4294967296.0);
}

TEST(SobolSequence, First32PointsOfEveryDimensionMatchTheReference) {
  const Reference& r = LoadReference();
  ASSERT_EQ(r.first32.size(), static_cast<size_t>(SobolSequence::kMaxDimensions));
  // The bits must match the count, 32 = 2^5, or the scaled coordinates would not be whole.
  const auto columns = SobolColumns(SobolSequence::kMaxDimensions, 32, 5);
  for (int j = 1; j <= SobolSequence::kMaxDimensions; ++j)
    EXPECT_EQ(columns[static_cast<size_t>(j - 1)], r.first32.at(j)) << "dimension " << j;
}

TEST(SobolSequence, First1024PointsOfTheLeadingDimensionsMatchTheReference) {
  const Reference& r = LoadReference();
  ASSERT_EQ(r.first1024.size(), 6u);
  const auto columns = SobolColumns(6, 1024, 10);
  for (int j = 1; j <= 6; ++j) EXPECT_EQ(columns[static_cast<size_t>(j - 1)], r.first1024.at(j)) << "dimension " << j;
}

// 8192 points use every initial direction number up to degree 13.
TEST(SobolSequence, WeightedSumsOver8192PointsMatchTheReference) {
  const Reference& r = LoadReference();
  ASSERT_EQ(r.checksum.size(), static_cast<size_t>(SobolSequence::kMaxDimensions));
  const auto columns = SobolColumns(SobolSequence::kMaxDimensions, 8192, 13);
  constexpr unsigned __int128 kModulus = (uint64_t{1} << 61) - 1;
  for (int j = 1; j <= SobolSequence::kMaxDimensions; ++j) {
    unsigned __int128 sum = 0;
    const auto& column = columns[static_cast<size_t>(j - 1)];
    // The weight k + 1 makes the sum depend on the order of the points, so two swapped points are
    // noticed as well as a wrong one.
    for (size_t k = 0; k < column.size(); ++k) sum = (sum + (k + 1) * static_cast<unsigned __int128>(column[k])) % kModulus;
    EXPECT_EQ(static_cast<uint64_t>(sum), r.checksum.at(j)) << "dimension " << j;
  }
}

TEST(SobolSequence, RefusesWhatItCannotDrawAndRestartsAfterInitOrFree) {
  SobolSequence s;
  s.Init(3, 1);
  // The -1 entries show that a refused call leaves the buffer as it was.
  std::vector<double> point(4, -1.0);
  EXPECT_FALSE(s.Next(0, point));
  EXPECT_FALSE(s.Next(SobolSequence::kMaxDimensions + 1, point));
  EXPECT_FALSE(s.Next(5, point));  // shorter than the dimensions
  EXPECT_EQ(point, std::vector<double>(4, -1.0));
  // A refused request must not use up a point either.
  EXPECT_EQ(s.Count(), 0u);
  ASSERT_TRUE(s.Next(2, point));
  ASSERT_TRUE(s.Next(2, point));
  // The first point is the origin, so the second has 0.5 in its first coordinate.
  EXPECT_EQ(point[0], 0.5);
  EXPECT_EQ(s.Count(), 2u);
  s.Free();
  // Drawing works straight after Free, with no new Init.
  ASSERT_TRUE(s.Next(2, point));
  EXPECT_EQ(point[0], 0.0);  // the sequence starts again at the origin
  ASSERT_TRUE(s.Next(2, point));
  s.Init(3, 1);
  // After Init the number of dimensions may change, here from 2 to 4.
  ASSERT_TRUE(s.Next(4, point));
  EXPECT_EQ(point, std::vector<double>(4, 0.0));
  EXPECT_EQ(s.Stream().Type(), 1u);
  EXPECT_EQ(s.Stream().SeedValue() != 0, true);
}

TEST(SobolSequence, TheSamplersResetRestartsItsSequenceWithItsSeed) {
  interp::DistributionSampler sampler;
  sampler.Reset(5, interp::Mrg32k3a, 0);
  std::vector<double> point(3);
  ASSERT_TRUE(sampler.Sobol().Next(3, point));
  ASSERT_TRUE(sampler.Sobol().Next(3, point));
  // The sequence's own stream uses the minimal standard generator even though the sampler was
  // reset with another type.
  EXPECT_EQ(sampler.Sobol().Stream().Type(), interp::MinimalStandard);
  // The minimal standard generator keeps its seed negated until its shuffle table is filled.
  EXPECT_EQ(sampler.Sobol().Stream().SeedValue(), -5);
  sampler.Reset(6, interp::Mrg32k3a, 0);
  EXPECT_EQ(sampler.Sobol().Count(), 0u);
  // The two points drawn before the second reset must not carry over, so this one is the origin
  // again.
  ASSERT_TRUE(sampler.Sobol().Next(3, point));
  EXPECT_EQ(point, std::vector<double>(3, 0.0));
}

}  // namespace
