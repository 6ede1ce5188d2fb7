// The multistart search itself: sampling, single-linkage choice of start points, local searches
// through MultistartServices, the list of local minima and the Bayesian stopping rule; and the
// shuffled minimal standard generator that draws the samples.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "solve/multistart.h"
#include "solve/progress.h"

namespace {

constexpr int32_t kModulus = 2147483647;
constexpr int32_t kMultiplier = 16807;
constexpr int32_t kQuotient = 127773;  // kModulus / kMultiplier
constexpr int32_t kRemainder = 2836;   // kModulus % kMultiplier
constexpr int32_t kTableSize = 32;
constexpr int32_t kDivisor = 1 + (kModulus - 1) / kTableSize;  // 67108864
constexpr double kLargest = 1.0 - 1.2e-7;
constexpr int32_t kMostSamples = 200;

}  // namespace

int32_t ShuffledMinimalStandard::Step() {
  // Schrage's factorisation keeps 16807 x state inside 32 bits.
  const int32_t k = state_ / kQuotient;
  state_ = kMultiplier * (state_ - k * kQuotient) - kRemainder * k;
  if (state_ < 0) state_ += kModulus;
  return state_;
}

double ShuffledMinimalStandard::Next() {
  if (state_ <= 0 || last_ == 0) {
    state_ = state_ == INT32_MIN ? kModulus - 1 : std::max(-state_, 1);
    for (int32_t j = kTableSize + 7; j >= 0; --j) {
      Step();
      if (j < kTableSize) table_[static_cast<size_t>(j)] = state_;
    }
    last_ = table_[0];
  }
  Step();
  const int32_t j = last_ / kDivisor;
  last_ = table_[static_cast<size_t>(j)];
  table_[static_cast<size_t>(j)] = state_;
  return std::min(last_ * (1.0 / kModulus), kLargest);
}

int32_t DefaultSampleSize(int32_t requested, int32_t variables) {
  if (requested >= 10) return requested;
  return static_cast<int32_t>(std::clamp<int64_t>(10 * static_cast<int64_t>(variables), 1, kMostSamples));
}

int32_t ReducedSampleSize(int32_t minima, int32_t iteration) {
  const int64_t w = minima;
  const int64_t n = (w * (2 * w + 3) + 2) / std::max(iteration, 1);
  return static_cast<int32_t>(std::clamp<int64_t>(n, 1, kMostSamples));
}

double CriticalDistance(int32_t variables, double volume, double samples) {
  if (variables >= 201) return 1e308;
  if (variables <= 0 || samples <= 1) return 0;
  const double pi = 2 * std::asin(1.0);
  const double n = variables;
  const double inner = std::tgamma(1 + n / 2) * volume * 4 * std::log(samples) / samples;
  return std::pow(inner, 1 / n) / std::sqrt(pi);
}

bool MultistartStops(int32_t minima, int32_t iteration, int32_t sampleSize) {
  const double w = minima, nk = static_cast<double>(sampleSize) * iteration;
  if (w > nk - 3 || iteration >= 5) return true;
  return w * (nk - 1) / (nk - w - 2) <= w + 0.5;
}

namespace {

struct SamplePoint {
  std::vector<double> x;
  double merit = 0;
};

struct LocalMinimum {
  std::vector<double> x;
  double merit = 0;
  double objective = 0;
};

class Search {
 public:
  Search(MultistartServices& services, const MultistartSettings& settings, ShuffledMinimalStandard& random,
         MultistartOutcome& out)
      : s_(services),
        cfg_(settings),
        random_(random),
        out_(out),
        n_(static_cast<size_t>(settings.variables)),
        weights_(static_cast<size_t>(std::max(settings.rows, 0)), 0.0),
        multipliers_(weights_.size(), 0.0),
        values_(static_cast<size_t>(std::max(settings.functionRows, settings.rows + 1)) + 1, 0.0),
        point_(n_, 0.0) {}

  // The result of the run (before the no-minimum rule).
  int32_t Run(const std::vector<double>& start) {
    std::vector<double> first = start;
    first.resize(n_, 0.0);
    LocalSearch(first.data(), true);
    if (int32_t answer = Report()) return answer;

    double volume = 1;
    for (size_t j = 0; j < n_; ++j) volume *= cfg_.upper[j] - cfg_.lower[j];
    int32_t size = std::max(cfg_.sampleSize, 1);
    size_t cap = static_cast<size_t>(size);
    size_t previous = minima_.size();
    std::vector<SamplePoint> samples;
    for (int32_t k = 1;; ++k) {
      out_.iterations = k;
      const size_t w = minima_.size();
      if ((w != 0 && w == previous) || k >= 5) {
        size = ReducedSampleSize(static_cast<int32_t>(w), k);
        cap = static_cast<size_t>(size);
      }
      previous = w;
      const double r = CriticalDistance(cfg_.variables, volume, static_cast<double>(k) * size);
      const double rNext = CriticalDistance(cfg_.variables, volume, static_cast<double>(k + 1) * size);

      if (int32_t failed = Sample(samples, size, cap)) return failed;
      std::vector<char> candidate(samples.size(), 1);
      if (cfg_.topographic)
        if (int32_t answer = TopographicCandidates(samples, candidate)) return answer;

      std::vector<SamplePoint> kept;
      for (size_t j = 0; j < samples.size(); ++j) {
        bool start = j == 0;
        if (j > 0) {
          if (!candidate[j]) continue;
          double nearest = HUGE_VAL;
          for (size_t i = 0; i < j; ++i) nearest = std::min(nearest, Distance(samples[i].x, samples[j].x));
          if (nearest > r)
            start = true;
          else if (nearest > rNext)
            kept.push_back(samples[j]);
        }
        if (start) {
          LocalSearch(samples[j].x.data(), false);
          if (int32_t answer = Report()) return answer;
        }
      }
      samples = std::move(kept);
      out_.minimaPerIteration.push_back(static_cast<int32_t>(minima_.size()));
      if (MultistartStops(static_cast<int32_t>(minima_.size()), k, size)) return cfg_.integerMode ? 1 : 17;
    }
  }

  void Finish() {
    out_.minima = static_cast<int32_t>(minima_.size());
    const LocalMinimum* best = nullptr;
    for (const LocalMinimum& m : minima_)
      if (!best || m.merit < best->merit) best = &m;
    out_.found = best != nullptr;
    if (best) {
      out_.point = best->x;
      out_.objective = best->objective;
    }
  }

 private:
  static double Distance(const std::vector<double>& a, const std::vector<double>& b) {
    double sum = 0;
    for (size_t j = 0; j < a.size(); ++j) sum += (a[j] - b[j]) * (a[j] - b[j]);
    return std::sqrt(sum);
  }

  double UserSense(double v) const { return cfg_.maximise ? -v : v; }

  double Penalty(const double* f) const {
    double sum = 0;
    for (size_t i = 0; i < weights_.size(); ++i) {
      const double v = f[i];
      if (v < cfg_.rowLower[i])
        sum += weights_[i] * (cfg_.rowLower[i] - v);
      else if (v > cfg_.rowUpper[i])
        sum += weights_[i] * (v - cfg_.rowUpper[i]);
    }
    return sum;
  }

  double Merit(const double* f) const {
    const double objective = cfg_.hasObjectiveRow ? UserSense(f[cfg_.rows]) : 0;
    return objective + Penalty(f);
  }

  void LocalSearch(const double* start, bool first) {
    ++out_.localSearches;
    std::fill(multipliers_.begin(), multipliers_.end(), 0.0);
    const LocalSearchResult r = s_.LocalSearch(start, point_.data(), multipliers_.data());
    // 2 ("cannot improve the current solution", constraints satisfied) is where the GRG engine's
    // finite-difference optimality test commonly ends at a true local optimum: it counts as one.
    const bool converged = r.status == 0 || r.status == 1 || r.status == 2;
    if (first ? r.answer != 0 : converged)
      for (size_t i = 0; i < weights_.size(); ++i)
        weights_[i] = first ? std::fabs(multipliers_[i]) : std::max(weights_[i], std::fabs(multipliers_[i]));
    if (converged) AddMinimum(r.objective);
  }

  void AddMinimum(double objective) {
    for (const LocalMinimum& m : minima_) {
      bool same = true;
      for (size_t j = 0; j < n_ && same; ++j) same = std::fabs(m.x[j] - point_[j]) <= cfg_.duplicateTolerance;
      if (same) return;
    }
    // A point whose rows cannot be evaluated is not offered as an optimum.
    if (!s_.Evaluate(point_.data(), values_.data())) return;
    const double penalty = Penalty(values_.data());
    if (penalty == 0) s_.StoreSolution(point_.data(), UserSense(objective));
    minima_.insert(minima_.begin(), LocalMinimum{point_, objective + penalty, objective});
  }

  int32_t Report() {
    if (cfg_.integerMode) return s_.Progress(kProgressPoll, 0, 0);
    if (minima_.empty()) return s_.Progress(kProgressSubproblem, 0, 0);
    double smallest = minima_.front().merit;
    for (const LocalMinimum& m : minima_) smallest = std::min(smallest, m.merit);
    return s_.Progress(kProgressSubproblem | kProgressIncumbent, static_cast<int32_t>(minima_.size()),
                       UserSense(smallest));
  }

  // A poll only says that something awaits the user (a limit reached, the break key); the full
  // call that follows shows the pause, so that Continue goes on with the search and Stop ends it
  // with the stop's own code, as a pause inside the local solver would.
  int32_t Poll() {
    const int32_t answer = s_.Progress(kProgressPoll, 0, 0);
    return answer == 1 ? s_.Progress(0, 0, 0) : answer;
  }

  // Draws `size` evaluable points into the list (ascending merit, at most `cap` entries); 9 when
  // more than `size` draws could not be evaluated.
  int32_t Sample(std::vector<SamplePoint>& samples, int32_t size, size_t cap) {
    int32_t failures = 0, drawn = 0;
    SamplePoint p;
    while (drawn < size) {
      p.x.resize(n_);
      for (size_t j = 0; j < n_; ++j) p.x[j] = cfg_.lower[j] + (cfg_.upper[j] - cfg_.lower[j]) * random_.Next();
      if (!s_.Evaluate(p.x.data(), values_.data())) {
        if (++failures > size) return 9;
        continue;
      }
      ++drawn;
      p.merit = Merit(values_.data());
      if (!std::isfinite(p.merit)) p.merit = HUGE_VAL;
      auto at = std::upper_bound(samples.begin(), samples.end(), p.merit,
                                 [](double m, const SamplePoint& e) { return m < e.merit; });
      samples.insert(at, std::move(p));
      while (samples.size() > cap) samples.pop_back();
      p = SamplePoint{};
    }
    out_.samplesPerIteration.push_back(drawn);
    return 0;
  }

  // A sample point is a start candidate when it is the better member of each of the first seven
  // pairs (in order of distance) that contain it. A poll precedes the distances of each point.
  int32_t TopographicCandidates(const std::vector<SamplePoint>& samples, std::vector<char>& candidate) {
    struct Pair {
      double distance;
      uint32_t a, b;  // a < b: a is the better member
    };
    std::vector<Pair> pairs;
    const size_t count = samples.size();
    pairs.reserve(count * (count - (count > 0 ? 1 : 0)) / 2);
    for (size_t a = 0; a < count; ++a) {
      if (int32_t answer = Poll()) return answer;
      for (size_t b = a + 1; b < count; ++b)
        pairs.push_back({Distance(samples[a].x, samples[b].x), static_cast<uint32_t>(a), static_cast<uint32_t>(b)});
    }
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& l, const Pair& r) { return l.distance < r.distance; });
    std::vector<int32_t> seen(count, 0);
    for (const Pair& p : pairs) {
      if (seen[p.a] < 7) ++seen[p.a];
      if (seen[p.b] < 7) {
        ++seen[p.b];
        candidate[p.b] = 0;  // within its first seven pairs it is the worse member
      }
    }
    return 0;
  }

  MultistartServices& s_;
  const MultistartSettings& cfg_;
  ShuffledMinimalStandard& random_;
  MultistartOutcome& out_;
  size_t n_;
  std::vector<double> weights_, multipliers_, values_, point_;
  std::vector<LocalMinimum> minima_;  // newest first
};

}  // namespace

MultistartOutcome RunMultistartSearch(MultistartServices& services, const MultistartSettings& settings,
                                      ShuffledMinimalStandard& random, const std::vector<double>& start) {
  MultistartOutcome out;
  Search search(services, settings, random, out);
  int32_t result = search.Run(start);
  search.Finish();
  if ((result == 1 || result == 17) && !out.found) result = 5;
  out.result = result;
  return out;
}
