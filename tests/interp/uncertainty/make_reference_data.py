#!/usr/bin/python3
"""Computes the reference values that the uncertainty tests read, once, into data/*.csv.

Run by hand after a change of the cases (CI needs none of these tools):
    scripts/setup python3-scipy python3-mpmath gnumeric
    /usr/bin/python3 tests/interp/uncertainty/make_reference_data.py

function_values.csv     mpmath values (30 digits) of the gamma, beta, error and Bessel functions on grids with tails
normal_quantiles.csv    mpmath standard normal quantiles
discrete_inverses.csv   scipy quantiles of the discrete families on both sides of each step
samplers.csv            per sampler case: scipy mean and variance (and the spread of the sample
                        variance), and the scipy quantiles on a grid for a Kolmogorov-Smirnov test
discrete_bins.csv       per discrete case: chi-square bins (merged to expected counts >= 5) and
                        the critical value at the 0.001 level
moments_offset.csv      exact moments (mpmath) of data offset by 1e9
complex_text.csv        COMPLEX(re, im, suffix) as Gnumeric writes it
"""
import csv
import math
import os
import subprocess
import tempfile

import mpmath as mp
import numpy as np
from scipy import stats

mp.mp.dps = 30
HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "data")
os.makedirs(DATA, exist_ok=True)


def g(v):
    return repr(float(v))


def write(name, header, rows):
    with open(os.path.join(DATA, name), "w", newline="") as f:
        w = csv.writer(f, lineterminator="\n")
        w.writerow(header)
        w.writerows(rows)


# ---- gamma, beta, error and Bessel functions ----
rows = []
for x in [0.001, 0.1, 0.5, 1.5, 2.5, 3.7, 10.3, 12.9, 13.1, 33.3, 50.5, 999.5, 1000.5, 12345.6,
          1e7 + 0.3, 2e8 + 0.5, -0.999, -1.001, -1.9999, -2.0001, -0.5, -1.5, -2.5, -10.5, -33.5,
          -34.5, -40.5, -100.5, 3, 10, 100, 171, 1000]:
    rows.append(["LogGamma", g(x), "", "", g(mp.log(abs(mp.gamma(x))))])
for x in [4.9, 10, 100, 1000, 1001, 1e4, 1e6]:
    rows.append(["LogFactorial", g(x), "", "", g(mp.loggamma(math.floor(x) + 1))])
for a in [0.5, 1, 2.5, 10, 100, 1000]:
    for b in [0.5, 1, 2.5, 10, 100, 1000]:
        for x in [1e-6, 0.01, 0.1, 0.5, 0.9, 0.99, 0.999999]:
            v = mp.betainc(a, b, 0, x, regularized=True)
            rows.append(["IncompleteBeta", g(a), g(b), g(x), g(v)])
def gamma_pq(a, x):
    a, x = mp.mpf(a), mp.mpf(x)
    try:
        p = mp.gammainc(a, 0, x, regularized=True)
    except mp.libmp.libhyper.NoConvergence:
        p = x ** a * mp.exp(-x) / mp.gamma(a + 1) * mp.hyp1f1(1, a + 1, x, maxterms=10**7)
    try:
        q = mp.gammainc(a, x, mp.inf, regularized=True)
    except mp.libmp.libhyper.NoConvergence:
        q = 1 - p
    return p, q


for a in [0.1, 0.5, 1, 3.3, 10, 100, 1000, 1e4]:
    for f in [1e-4, 0.1, 0.5, 0.9, 1, 1.1, 2, 5]:
        x = a * f
        p, q = gamma_pq(a, x)
        rows.append(["IncompleteGammaP", g(a), g(x), "", g(p)])
        rows.append(["IncompleteGammaQ", g(a), g(x), "", g(q)])
for x in [-3, -1, -1e-5, 1e-10, 1e-3, 0.1, 0.5, 1, 2, 3, 5, 6]:
    rows.append(["Erf", g(x), "", "", g(mp.erf(x))])
for x in [1e-3, 0.1, 1, 2, 3.7, 3.7499, 3.75, 3.7501, 5, 10, 50, -2, -7]:
    rows.append(["BesselI0", g(x), "", "", g(mp.besseli(0, x))])
    rows.append(["BesselI1", g(x), "", "", g(mp.besseli(1, x))])
    for n in [2, 3, 5]:
        rows.append(["BesselIn", g(x), str(n), "", g(mp.besseli(n, x))])
for x in [0.01, 0.5, 1, 1.9999, 2, 2.0001, 3, 5, 20]:
    rows.append(["BesselK0", g(x), "", "", g(mp.besselk(0, x))])
    rows.append(["BesselK1", g(x), "", "", g(mp.besselk(1, x))])
    for n in [2, 3, 5]:
        rows.append(["BesselKn", g(x), str(n), "", g(mp.besselk(n, x))])
write("function_values.csv", ["function", "a", "b", "c", "value"], rows)

rows = []
for p in [1e-300, 1e-100, 1e-20, 1e-10, 1e-7, 1e-5, 0.001, 0.01, 0.02425, 0.0243, 0.1, 0.3, 0.5, 0.7,
          0.9, 0.975, 0.97575, 0.99, 0.999, 1 - 1e-7, 1 - 1e-10]:
    with mp.workdps(350):  # 2p - 1 must keep p's digits down to 1e-300
        rows.append([g(p), g(mp.sqrt(2) * mp.erfinv(2 * mp.mpf(p) - 1))])
write("normal_quantiles.csv", ["p", "quantile"], rows)

# ---- discrete inverses: u just below and just above each step of the cumulative function ----
rows = []
cases = [("Binomial", (0.3, 20), stats.binom(20, 0.3)),
         ("Binomial", (0.9, 10), stats.binom(10, 0.9)),
         ("Poisson", (2.0,), stats.poisson(2.0)),
         ("Poisson", (37.5,), stats.poisson(37.5)),
         ("NegBinomial", (0.4, 3), stats.nbinom(3, 0.4)),
         ("Geometric", (0.25,), stats.geom(0.25, loc=-1)),
         ("Hypergeometric", (10, 7, 30), stats.hypergeom(30, 7, 10))]
for name, params, d in cases:
    lo, hi = d.support()
    hi = min(hi, d.ppf(0.9999))
    for k in range(int(max(lo, 0)), int(hi)):
        fk = d.cdf(k)
        delta = 1e-3 * min(d.pmf(k), d.pmf(k + 1))
        if fk - delta > 0:
            rows.append([name] + [g(p) for p in params] + [""] * (3 - len(params)) + [g(fk - delta), str(k)])
        if fk + delta < 1:
            rows.append([name] + [g(p) for p in params] + [""] * (3 - len(params)) + [g(fk + delta), str(k + 1)])
write("discrete_inverses.csv", ["family", "p1", "p2", "p3", "u", "quantile"], rows)

# ---- samplers: moments and quantile grids, untruncated and truncated ----
GRID = [i / 200 for i in range(1, 200)]
INF = float("inf")


def lognormal(m, s):
    sigma2 = math.log(1 + (s / m) ** 2)
    return stats.lognorm(math.sqrt(sigma2), scale=math.exp(math.log(m) - sigma2 / 2))


# name, parameters (as the sampler takes them), scipy distribution, lower, upper, sample size
continuous = [
    ("Normal", (10, 2), stats.norm(10, 2), -INF, INF, 20000),
    ("Normal", (10, 2), stats.norm(10, 2), 9, 15, 20000),
    ("Erf", (0.5,), stats.norm(0, 1 / (0.5 * math.sqrt(2))), -INF, INF, 20000),
    ("Lognormal", (5, 2), lognormal(5, 2), -INF, INF, 20000),
    ("Lognormal", (5, 2), lognormal(5, 2), 3, 8, 20000),
    ("Logistic", (1, 0.5), stats.logistic(1, 0.5), -INF, INF, 20000),
    ("Logistic", (1, 0.5), stats.logistic(1, 0.5), 0, 1.5, 20000),
    ("LogLogistic", (2, 3, 4), stats.fisk(4, loc=2, scale=3), -INF, INF, 20000),
    ("LogLogistic", (2, 3, 4), stats.fisk(4, loc=2, scale=3), 4, 6, 20000),
    ("Cauchy", (2,), stats.cauchy(0, 2), -INF, INF, 20000),
    ("Cauchy", (2,), stats.cauchy(0, 2), 1, 10, 20000),
    ("Laplace", (1.5,), stats.laplace(0, 1.5), -INF, INF, 20000),
    ("Laplace", (1.5,), stats.laplace(0, 1.5), 0.5, 3, 20000),
    ("ExtremeValueMax", (1, 2), stats.gumbel_r(1, 2), -INF, INF, 20000),
    ("ExtremeValueMax", (1, 2), stats.gumbel_r(1, 2), 0, 4, 20000),
    ("ExtremeValueMin", (1, 2), stats.gumbel_l(1, 2), -INF, INF, 20000),
    ("ExtremeValueMin", (1, 2), stats.gumbel_l(1, 2), 0, 1, 20000),
    ("Exponential", (0.5,), stats.expon(scale=2), -INF, INF, 20000),
    ("Exponential", (0.5,), stats.expon(scale=2), 1, 3, 20000),
    ("Weibull", (1.5, 2), stats.weibull_min(1.5, scale=2), -INF, INF, 20000),
    ("Weibull", (1.5, 2), stats.weibull_min(1.5, scale=2), 0.5, 2.5, 20000),
    ("Pareto", (3, 2), stats.pareto(3, scale=2), -INF, INF, 20000),
    ("Pareto", (3, 2), stats.pareto(3, scale=2), 2.5, 5, 20000),
    ("Pareto2", (2, 4), stats.lomax(4, scale=2), -INF, INF, 20000),
    ("Pareto2", (2, 4), stats.lomax(4, scale=2), 0.2, 1, 20000),
    ("Rayleigh", (1.5,), stats.rayleigh(scale=1.5), -INF, INF, 20000),
    ("Rayleigh", (1.5,), stats.rayleigh(scale=1.5), 1, 3, 20000),
    ("Triangular", (1, 2, 5), stats.triang(0.25, loc=1, scale=4), -INF, INF, 20000),
    ("Triangular", (1, 2, 5), stats.triang(0.25, loc=1, scale=4), 1.5, 4, 20000),
    ("Beta", (2, 5), stats.beta(2, 5), -INF, INF, 4000),
    ("Beta", (0.5, 0.5), stats.beta(0.5, 0.5), 0.1, 0.6, 4000),
    ("BetaGeneral", (2, 3, 10, 20), stats.beta(2, 3, loc=10, scale=10), -INF, INF, 4000),
    ("BetaGeneral", (2, 3, 10, 20), stats.beta(2, 3, loc=10, scale=10), 12, 15, 4000),
    ("Gamma", (2.5, 3), stats.gamma(2.5, scale=3), -INF, INF, 4000),
    ("Gamma", (0.5, 1), stats.gamma(0.5, scale=1), 0.1, 2, 4000),
    ("ChiSquare", (5,), stats.chi2(5), -INF, INF, 4000),
    ("Erlang", (3, 2), stats.gamma(3, scale=2), 2, 10, 4000),
    ("InverseGaussian", (2, 5), stats.invgauss(2 / 5, scale=5), -INF, INF, 4000),
    ("InverseGaussian", (2, 5), stats.invgauss(2 / 5, scale=5), 1, 3, 4000),
    ("Pearson5", (4, 3), stats.invgamma(4, scale=3), -INF, INF, 4000),
    ("Pearson5", (4, 3), stats.invgamma(4, scale=3), 0.5, 2, 4000),
    ("Pearson6", (3, 6, 2), stats.betaprime(3, 6, scale=2), -INF, INF, 4000),
    ("Pearson6", (3, 6, 2), stats.betaprime(3, 6, scale=2), 0.5, 2, 4000),
    ("Student", (5,), stats.t(5), -INF, INF, 4000),
    ("Student", (3,), stats.t(3), -1, 2, 4000),
]
rows = []
for name, params, d, lower, upper, n in continuous:
    truncated = lower > -INF or upper < INF
    lo = d.cdf(lower) if lower > -INF else 0.0
    hi = d.cdf(upper) if upper < INF else 1.0
    mean, var = d.stats(moments="mv") if not truncated else (None, None)
    if truncated:
        mean = d.expect(lambda x: x, lb=lower, ub=upper, conditional=True)
        m2 = d.expect(lambda x: (x - mean) ** 2, lb=lower, ub=upper, conditional=True)
        m4 = d.expect(lambda x: (x - mean) ** 4, lb=lower, ub=upper, conditional=True)
        var = m2
    else:
        mean, var = float(mean), float(var)
        kurtosis = float(d.stats(moments="k"))  # excess; not finite when the fourth moment is not
        m4 = (kurtosis + 3) * var * var if math.isfinite(var) and math.isfinite(kurtosis) else float("nan")
    var_spread = math.sqrt(max(m4 - var * var, 0) / n) if math.isfinite(var) and math.isfinite(m4) else float("nan")
    quantiles = [d.ppf(lo + q * (hi - lo)) for q in GRID]
    rows.append([name, " ".join(g(p) for p in params), g(lower), g(upper), str(n), g(mean), g(var), g(var_spread),
                 " ".join(g(x) for x in quantiles)])
write("samplers.csv", ["family", "parameters", "lower", "upper", "n", "mean", "variance", "variance_spread",
                       "quantiles"], rows)

# Discrete: values k with lower < k <= upper (the bounds enter through P(X <= bound)).
discrete = [
    ("Binomial", (0.3, 20), stats.binom(20, 0.3), -INF, INF, 5000),
    ("Binomial", (0.3, 20), stats.binom(20, 0.3), 3, 9, 5000),
    ("Poisson", (4.5,), stats.poisson(4.5), -INF, INF, 5000),
    ("Poisson", (4.5,), stats.poisson(4.5), 2, 7, 5000),
    ("NegativeBinomial", (0.4, 3), stats.nbinom(3, 0.4), -INF, INF, 5000),
    ("NegativeBinomial", (0.4, 3), stats.nbinom(3, 0.4), 1, 8, 5000),
    ("Geometric", (0.25,), stats.geom(0.25, loc=-1), -INF, INF, 5000),
    ("Geometric", (0.25,), stats.geom(0.25, loc=-1), 2, 9, 5000),
    ("Hypergeometric", (10, 7, 30), stats.hypergeom(30, 7, 10), -INF, INF, 5000),
    ("Hypergeometric", (10, 7, 30), stats.hypergeom(30, 7, 10), 1, 4, 5000),
    ("Logarithmic", (0.7,), stats.logser(0.7), -INF, INF, 5000),
    ("Logarithmic", (0.7,), stats.logser(0.7), 1, 5, 5000),
]
rows = []
for name, params, d, lower, upper, n in discrete:
    lo, hi = d.support()
    kmin = int(max(lo, math.floor(lower) + 1 if lower > -INF else lo))
    kmax = int(min(hi, math.floor(upper) if upper < INF else d.ppf(1 - 1e-12)))
    ks = list(range(kmin, kmax + 1))
    probs = np.array([d.pmf(k) for k in ks])
    if upper == INF:
        probs[-1] += d.sf(kmax)
    probs = probs / probs.sum()
    mean = float(np.dot(ks, probs))
    var = float(np.dot((np.array(ks) - mean) ** 2, probs))
    m4 = float(np.dot((np.array(ks) - mean) ** 4, probs))
    # Merge neighbouring values until each bin expects at least 5 draws.
    bins, start, acc = [], ks[0], 0.0
    for k, p in zip(ks, probs):
        acc += p
        if acc * n >= 5:
            bins.append([start, k, acc])
            start, acc = k + 1, 0.0
    if acc > 0:
        if bins:
            bins[-1][1] = ks[-1]
            bins[-1][2] += acc
        else:
            bins.append([start, ks[-1], acc])
    bins[-1][1] = 10**9 if upper == INF else bins[-1][1]
    critical = stats.chi2(len(bins) - 1).ppf(0.999)
    rows.append([name, " ".join(g(p) for p in params), g(lower), g(upper), str(n), g(mean), g(var),
                 g(math.sqrt(max(m4 - var * var, 0) / n)), g(critical),
                 " ".join(f"{b[0]}:{b[1]}:{g(b[2])}" for b in bins)])
write("discrete_bins.csv", ["family", "parameters", "lower", "upper", "n", "mean", "variance", "variance_spread",
                            "critical", "bins"], rows)

# ---- moments of data far from 0 ----
rng = np.random.default_rng(20261214)
data = 1e9 + np.round(rng.gamma(2.0, 1.5, 1000), 6)
exact = [mp.mpf(float(v)) for v in data]
n = len(exact)
mean = sum(exact) / n
d2 = sum((v - mean) ** 2 for v in exact)
d3 = sum((v - mean) ** 3 for v in exact)
d4 = sum((v - mean) ** 4 for v in exact)
s2 = d2 / (n - 1)
write("moments_offset.csv", ["values", "sample_variance", "skewness", "kurtosis"],
      [[" ".join(g(v) for v in data), g(s2), g(d3 / (n * s2 ** mp.mpf(1.5))), g(d4 / (n * s2 ** 2) - 3)]])

# ---- complex-number text as Gnumeric writes it ----
values = [(0.05, 0, "i"), (0.05, 0.05, "j"), (3, 4, "i"), (3, -1, "i"), (0, 1, "i"), (0, -1, "j"),
          (0.015, 1e-5, "i"), (-2.5e-3, -1.5, "j"), (1.22464679914735e-16, 0, "i"), (0, 1.22464679914735e-16, "i"),
          (1e-300, 1, "i"), (123456.789, -0.001, "i"), (1 / 3, 2 / 3, "i"), (0.1 + 0.2, 0, "i"),
          (123456789012345, 1e14, "i"), (-7, 0.5, "j"), (2.5, 1, "i"), (0.01, 0, "i"), (1e-5, 1e-5, "i")]
import openpyxl  # noqa: E402
with tempfile.TemporaryDirectory() as tmp:
    book = openpyxl.Workbook()
    sheet = book.active
    for i, (re, im, suffix) in enumerate(values, 1):
        sheet.cell(i, 1, f'=COMPLEX({re!r},{im!r},"{suffix}")')
    book.save(os.path.join(tmp, "c.xlsx"))
    subprocess.run(["ssconvert", "--recalc", os.path.join(tmp, "c.xlsx"), os.path.join(tmp, "c.csv")],
                   check=True, capture_output=True)
    with open(os.path.join(tmp, "c.csv")) as f:
        texts = [line.rstrip("\n").strip('"') for line in f]
write("complex_text.csv", ["re", "im", "suffix", "gnumeric"],
      [[g(re), g(im), suffix, text] for (re, im, suffix), text in zip(values, texts)])
print("written to", DATA)
