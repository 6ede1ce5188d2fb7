#!/usr/bin/python3
"""Writes the reference values of the simulation-family function tests, once (CI needs none of the
tools): run with /usr/bin/python3 after `scripts/setup python3-scipy` (which brings numpy).

function_draws.tsv   per distribution call: the function, its arguments, scipy's mean and standard
                     deviation, and points with scipy's cumulative probability there, for a
                     Kolmogorov-Smirnov test of the drawn sample at those points
trial_statistics.tsv numpy's statistics of one fixed set of trial values, one line each
"""
import math
import os

import numpy as np
from scipy import stats

HERE = os.path.dirname(os.path.abspath(__file__))
GRID = [0.05, 0.15, 0.25, 0.35, 0.45, 0.55, 0.65, 0.75, 0.85, 0.95]


def g(x):
    return repr(float(x))


def lognormal(m, s):
    sigma2 = math.log(1 + (s / m) ** 2)
    return stats.lognorm(math.sqrt(sigma2), scale=math.exp(math.log(m) - sigma2 / 2))


def subjective_beta(lo, mode, mean, hi):
    alpha = 2 * (mean - lo) * ((lo + hi) / 2 - mode) / ((mean - mode) * (hi - lo))
    beta = alpha * (hi - mean) / (mean - lo)
    return stats.beta(alpha, beta, loc=lo, scale=hi - lo)


# name, arguments, scipy distribution, discrete support to test at (None: continuous quantiles)
CASES = [
    ("zymbeta", (2, 3), stats.beta(2, 3), None),
    ("zymbetagen", (2, 3, 10, 20), stats.beta(2, 3, loc=10, scale=10), None),
    ("zymbetasubj", (0, 3, 4, 10), subjective_beta(0, 3, 4, 10), None),
    ("zymbinomial", (10.9, 0.3), stats.binom(10, 0.3), range(0, 11)),
    ("zymchisquare", (4.7,), stats.chi2(4), None),
    ("zymerf", (0.5,), stats.norm(0, 1 / (0.5 * math.sqrt(2))), None),
    ("zymerlang", (3, 2), stats.gamma(3, scale=2), None),
    ("zymexponential", (2,), stats.expon(scale=2), None),
    ("riskextvalue", (1, 2), stats.gumbel_r(1, 2), None),
    ("zymgamma", (2.5, 1.5), stats.gamma(2.5, scale=1.5), None),
    ("zymgeometric", (0.3,), stats.geom(0.3, loc=-1), range(0, 12)),
    ("zymhypergeo", (5, 7, 20), stats.hypergeom(20, 7, 5), range(0, 6)),
    ("zymintuniform", (1, 6), stats.randint(1, 7), range(1, 7)),
    ("zyminvnormal", (2, 5), stats.invgauss(2 / 5, scale=5), None),
    ("zymlogistic", (1, 2), stats.logistic(1, 2), None),
    ("zymloglogistic", (2, 3, 4), stats.fisk(4, loc=2, scale=3), None),
    ("zymlognormal", (10, 3), lognormal(10, 3), None),
    ("zymnegbinomial", (3, 0.4), stats.nbinom(3, 0.4), range(0, 15)),
    ("zymnormal", (100, 15), stats.norm(100, 15), None),
    ("zympareto", (3, 2), stats.pareto(3, scale=2), None),
    ("zympareto2", (2, 4), stats.lomax(4, scale=2), None),
    ("zympearson5", (4, 3), stats.invgamma(4, scale=3), None),
    ("zympearson6", (3, 6, 2), stats.betaprime(3, 6, scale=2), None),
    ("zympert", (0, 5, 10), stats.beta(3, 3, loc=0, scale=10), None),
    ("zympoisson", (3.5,), stats.poisson(3.5), range(0, 12)),
    ("zymrayleigh", (2,), stats.rayleigh(scale=2), None),
    ("zymstudent", (5.9,), stats.t(5), None),
    ("zymtriangular", (0, 3, 10), stats.triang(0.3, loc=0, scale=10), None),
    ("zymuniform", (2, 5), stats.uniform(2, 3), None),
    ("zymweibull", (2, 3), stats.weibull_min(2, scale=3), None),
    ("zymbernoulli", (0.3,), stats.bernoulli(0.3), range(0, 2)),
    ("zymcauchy", (1,), stats.cauchy(0, 1), None),
    ("zymlaplace", (2,), stats.laplace(0, 2), None),
    ("zymlogarithmic", (0.6,), stats.logser(0.6), range(1, 10)),
    ("zymmaxextreme", (1, 2), stats.gumbel_r(1, 2), None),
    ("zymminextreme", (1, 2), stats.gumbel_l(1, 2), None),
    # The compatibility families' parameterisations.
    ("gen_normal", (10, 2), stats.norm(10, 2), None),
    ("gen_exponential", (2,), stats.expon(scale=2), None),
    ("gen_triang", (0, 3, 10), stats.triang(0.3, loc=0, scale=10), None),
    ("gen_weibull", (2, 3), stats.weibull_min(2, scale=3), None),
    ("gen_binomial", (10.9, 0.3), stats.binom(10, 0.3), range(0, 11)),
    ("gen_integer", (1, 6), stats.randint(1, 7), range(1, 7)),
    ("cb.beta", (2, 3, 100), stats.beta(2, 3, scale=100), None),
    ("cb.beta2", (10, 20, 2, 3), stats.beta(2, 3, loc=10, scale=10), None),
    ("cb.exponential", (0.5,), stats.expon(scale=2), None),
    ("cb.gamma", (5, 1.5, 2.5), stats.gamma(2.5, loc=5, scale=1.5), None),
    ("cb.lognormal2", (1, 0.5), lognormal(math.e, math.exp(0.5)), None),
    ("cb.pareto", (2, 3), stats.pareto(3, scale=2), None),
    ("cb.poisson", (0.5,), stats.poisson(2), range(0, 10)),
    ("cb.studentt", (5, 2, 10), stats.t(10, loc=5, scale=2), None),
    ("cb.weibull", (1, 3, 2), stats.weibull_min(2, loc=1, scale=3), None),
    ("cb.hypergeometric", (0.25, 10, 41), stats.hypergeom(41, 10, 10), range(0, 8)),
    ("cb.negbinomial", (0.4, 3), stats.nbinom(3, 0.4), range(0, 15)),
    ("cb.yesno", (0.3,), stats.bernoulli(0.3), range(0, 2)),
]

with open(os.path.join(HERE, "function_draws.tsv"), "w") as f:
    f.write("# function\targuments\tmean\tsd\tpoints\tcdf\n")
    for name, args, d, support in CASES:
        mean, var = (float(v) for v in d.stats(moments="mv"))
        sd = math.sqrt(var) if math.isfinite(var) else float("nan")
        if support is None:
            points = [d.ppf(q) for q in GRID]
        else:
            points = list(support)
        cdf = [d.cdf(x) for x in points]
        f.write("\t".join([name, " ".join(g(a) for a in args), g(mean), g(sd), " ".join(g(x) for x in points),
                           " ".join(g(c) for c in cdf)]) + "\n")

# One set of trial values and numpy's statistics of it.
x = np.array([3.0, 1.5, 4.0, 1.5, 5.0, 9.0, 2.5, 6.5])
y = np.array([2.0, 1.0, 5.0, 2.0, 4.5, 8.0, 3.5, 6.0])
n = len(x)
m = x.mean()
s = x.std(ddof=1)
z90 = stats.norm.ppf((1 + 0.9) / 2)
kurt = ((x - m) ** 4).sum() / (n * s ** 4) - 3


def percentile(p):
    return float(np.percentile(x, 100 * min(max(p, 0), 1)))


rows = [
    ("zymmean", m), ("zymmin", x.min()), ("zymmax", x.max()), ("zymrange", x.max() - x.min()),
    ("zymvariance", x.var(ddof=1)), ("zymstddev", s),
    ("zymskewness", ((x - m) ** 3).sum() / (n * s ** 3)), ("zymkurtosis", kurt),
    ("zymabsdev", np.abs(x - m).mean()), ("zymmode", 1.5),
    ("zympercentile 0.3", percentile(0.3)), ("zympercentile 1.7", percentile(1.7)),
    ("zymtarget 3", (x <= 3).mean()),
    ("zymsemivar 2", (np.maximum(x - m, 0) ** 2).sum() / n),
    ("zymsemidev 2", math.sqrt((np.maximum(x - m, 0) ** 2).sum() / n)),
    ("zymbvar 0.9", -percentile(0.1)),
    ("zymcvar 0.9", x[(x >= x.min()) & (x <= percentile(0.1))].mean()),
    ("zymmeanci 0.9", z90 * math.sqrt(s * s / n)),
    ("zymstddevci 0.9", z90 * math.sqrt(s * s * (kurt + 3 - 1) / (4 * (n - 1)))),
    ("zymcitrials 0.9 0.5", math.floor((z90 / 0.5) ** 2 * s * s)),
    ("zymcorrelation", np.corrcoef(x, y)[0, 1]),
    ("cb.getforestatfn 2", m), ("cb.getforestatfn 5", s), ("cb.getforestatfn 6", x.var(ddof=1)),
    ("cb.getforestatfn 12", x.max() - x.min()), ("cb.getforestatfn 13", math.sqrt(x.var(ddof=0) / n)),
    ("cb.getforepercentfn 0.5", np.median(x)), ("cb.getassumpercentfn 0.9", percentile(0.9)),
    # PERCENTRANK: the share of the other values below, interpolated between neighbours, cut to 3 digits.
    ("cb.getcertaintyfn 4", math.floor(1000 * np.sum(x < 4) / (n - 1)) / 1000),
    ("cb.getcertaintyfn 3.5", math.floor(1000 * (np.sum(x < 3) + 0.5) / (n - 1)) / 1000),
]
with open(os.path.join(HERE, "trial_statistics.tsv"), "w") as f:
    f.write("# trial values x: " + " ".join(g(v) for v in x) + "; y: " + " ".join(g(v) for v in y) + "\n")
    f.write("# call (with its parameters after the trial values)\tnumpy value\n")
    for call, value in rows:
        f.write(f"{call}\t{g(value)}\n")
