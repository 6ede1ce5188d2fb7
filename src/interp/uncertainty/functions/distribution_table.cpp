// The distribution table. Parameters reach the sampler in the member's argument order unless the
// draw says otherwise; T() drops the fraction toward zero.
#include <algorithm>

#include "interp/uncertainty/functions/distribution_table.h"
#include "interp/uncertainty/functions/simulation_support.h"

namespace interp::simulation {

namespace {

using namespace draw_table;

// Subjective beta: alpha and beta from min, mode, mean and max; a zero denominator gives NaN.
double BetaSubjective(S s, P p, D d) {
  // The third argument is the mean, not the maximum, so the order here is not the min, mode, max
  // order of the triangular forms.
  const double min = p[0], mode = p[1], mean = p[2], max = p[3];
  const double denominator = (mean - mode) * (max - min);
  // Both tests come before the divisions: a mean equal to the mode, or min equal to max, would
  // zero the divisor of alpha, and a mean equal to min the divisor of beta. The sampler is still
  // called, with NaN for both shapes.
  if (denominator == 0 || mean - min == 0) return s.SampleBetaGeneral(kNaN, kNaN, min, max, d.lower, d.upper, d.shift, d.u);
  // With min 0, mode 2, mean 3 and max 10 the denominator is 1 * 10 = 10, and alpha is 2 * 3 * (5
  // - 2) / 10 = 1.8.
  const double alpha = 2 * (mean - min) * ((min + max) / 2 - mode) / denominator;
  // Follows from the mean of a beta on [min, max]; the example gives 1.8 * 7 / 3 = 4.2, and 10 *
  // 1.8 / (1.8 + 4.2) returns the mean 3.
  const double beta = alpha * (max - mean) / (mean - min);
  return s.SampleBetaGeneral(alpha, beta, min, max, d.lower, d.upper, d.shift, d.u);
}

constexpr auto kScalar = MemberForm::kScalar;

// Each row is id, recorded code, shape count, form and draw. The count must cover the highest p
// index the draw reads: 1336 reads p[0] to p[4] and so declares 5. Rows of the other forms have a
// null draw, so a caller must look at the form before calling it. A code does not identify a
// member, since 1312 and 1385 share code 32 and the same draw. Row 1324 hands its two parameters
// over in reverse, with the first one truncated.
const DistributionMember kMembers[] = {
    {1301, 2, 2, kScalar, [](S s, P p, D d) { return s.SampleBeta(p[0], p[1], d.lower, d.upper, d.shift, d.u); }},
    {1302, 4, 4, kScalar,
     [](S s, P p, D d) { return s.SampleBetaGeneral(p[0], p[1], p[2], p[3], d.lower, d.upper, d.shift, d.u); }},
    {1303, 5, 4, kScalar, BetaSubjective},
    {1304, 6, 2, kScalar, DrawBinomial},
    {1305, 8, 1, kScalar, [](S s, P p, D d) { return s.SampleChiSquare(T(p[0]), d.lower, d.upper, d.shift, d.u); }},
    {1306, 9, 4, MemberForm::kCumulative, nullptr},
    {1307, 13, 2, MemberForm::kDiscrete, nullptr},
    {1308, 14, 1, MemberForm::kDisUniform, nullptr},
    {1309, 15, 1, kScalar, [](S s, P p, D d) { return s.SampleErf(p[0], d.lower, d.upper, d.shift, d.u); }},
    {1310, 16, 2, kScalar,
     [](S s, P p, D d) { return s.SampleErlang(T(p[0]), p[1], d.lower, d.upper, d.shift, d.u); }},
    {1311, 17, 1, kScalar, DrawExponentialMean},
    {1312, 32, 2, kScalar, DrawMaxExtreme},
    {1313, 18, 2, kScalar, [](S s, P p, D d) { return s.SampleGamma(p[0], p[1], d.lower, d.upper, d.shift, d.u); }},
    {1314, 19, 4, MemberForm::kGeneral, nullptr},
    {1315, 20, 1, kScalar, DrawGeometric},
    {1316, 21, 3, MemberForm::kHistogram, nullptr},
    {1317, 22, 3, kScalar,
     [](S s, P p, D d) {
       // All three parameters are truncated, so 10.9 is drawn as 10.
       return s.SampleHypergeometric(T(p[0]), T(p[1]), T(p[2]), d.lower, d.upper, d.shift, d.u);
     }},
    {1318, 24, 2, MemberForm::kIntUniform, nullptr},
    {1319, 25, 2, kScalar,
     [](S s, P p, D d) { return s.SampleInverseGaussian(p[0], p[1], d.lower, d.upper, d.shift, d.u); }},
    {1320, 28, 2, kScalar, DrawLogistic},
    {1321, 29, 3, kScalar,
     [](S s, P p, D d) { return s.SampleLogLogistic(p[0], p[1], p[2], d.lower, d.upper, d.shift, d.u); }},
    {1322, 30, 2, kScalar, DrawLognormal},
    {1324, 35, 2, kScalar,
     [](S s, P p, D d) { return s.SampleNegativeBinomial(p[1], T(p[0]), d.lower, d.upper, d.shift, d.u); }},
    {1325, 36, 2, kScalar, DrawNormal},
    {1326, 37, 2, kScalar, [](S s, P p, D d) { return s.SamplePareto(p[0], p[1], d.lower, d.upper, d.shift, d.u); }},
    {1327, 38, 2, kScalar, [](S s, P p, D d) { return s.SamplePareto2(p[0], p[1], d.lower, d.upper, d.shift, d.u); }},
    {1328, 39, 2, kScalar,
     [](S s, P p, D d) { return s.SamplePearson5(p[0], p[1], d.lower, d.upper, d.shift, d.u); }},
    {1329, 40, 3, kScalar,
     [](S s, P p, D d) { return s.SamplePearson6(p[0], p[1], p[2], d.lower, d.upper, d.shift, d.u); }},
    {1330, 41, 3, kScalar, [](S s, P p, D d) { return DrawPert(s, p[0], p[1], p[2], d); }},
    {1331, 42, 1, kScalar, DrawPoisson},
    {1332, 43, 1, kScalar, [](S s, P p, D d) { return s.SampleRayleigh(p[0], d.lower, d.upper, d.shift, d.u); }},
    {1334, 47, 1, kScalar, [](S s, P p, D d) { return s.SampleStudent(T(p[0]), d.lower, d.upper, d.shift, d.u); }},
    {1335, 48, 3, kScalar, DrawTriangular},
    {1336, 49, 5, kScalar,
     [](S s, P p, D d) { return s.SampleTriangGen(p[0], p[1], p[2], p[3], p[4], d.lower, d.upper, d.shift, d.u); }},
    {1337, 50, 2, MemberForm::kUniform, nullptr},
    {1338, 52, 2, kScalar, DrawWeibull},
    {1381, 1, 1, kScalar, DrawBernoulli},
    {1382, 7, 1, kScalar, [](S s, P p, D d) { return s.SampleCauchy(p[0], d.lower, d.upper, d.shift, d.u); }},
    {1383, 26, 1, kScalar, [](S s, P p, D d) { return s.SampleLaplace(p[0], d.lower, d.upper, d.shift, d.u); }},
    {1384, 27, 1, kScalar, [](S s, P p, D d) { return s.SampleLogarithmic(p[0], d.lower, d.upper, d.shift, d.u); }},
    {1385, 32, 2, kScalar, DrawMaxExtreme},
    {1386, 33, 2, kScalar, DrawMinExtreme},
};

}  // namespace

// The view covers a static array, so it stays valid and the caller owns nothing.
std::span<const DistributionMember> DistributionMembers() { return kMembers; }

// The result points into the static table and must not be freed; null means that no row has the
// id.
const DistributionMember* FindDistributionMember(int16_t id) {
  // A search instead of an index computed from the id, because the ids have gaps: 1323 and 1333
  // have no row, and 1338 is followed by 1381.
  const auto it = std::find_if(std::begin(kMembers), std::end(kMembers), [id](const auto& m) { return m.id == id; });
  return it == std::end(kMembers) ? nullptr : &*it;
}

}  // namespace interp::simulation
