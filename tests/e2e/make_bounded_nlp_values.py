#!/usr/bin/python3
"""Computes, once, the optima that test_bounded_nlp_road.py checks and writes them to
bounded_nlp_values.json beside this script. Each optimum comes from its KKT conditions, solved with
mpmath at 30 digits; none of the bounds is active at it (checked here), so the conditions are those
of the equality or budget rows alone.

    /usr/bin/python3 make_bounded_nlp_values.py
"""
import json
import os

import mpmath

mpmath.mp.dps = 30


def entropy_die(mean, floor):
    """max -sum p ln p over p1..p6, sum p = 1, sum i p_i = mean: p_i = exp(mu i) / Z, mu from the mean."""
    faces = range(1, 7)

    def mean_at(mu):
        z = mpmath.fsum(mpmath.exp(mu * i) for i in faces)
        return mpmath.fsum(i * mpmath.exp(mu * i) for i in faces) / z

    mu = mpmath.findroot(lambda m: mean_at(m) - mean, 0.3)
    z = mpmath.fsum(mpmath.exp(mu * i) for i in faces)
    p = [mpmath.exp(mu * i) / z for i in faces]
    assert min(p) > floor, "a probability sits on its bound: the closed form does not hold"
    entropy = -mpmath.fsum(q * mpmath.log(q) for q in p)
    return {"p": [float(q) for q in p], "objective": float(entropy), "mu": float(mu)}


def sqrt_budget(weights, prices, budget):
    """max sum a_j sqrt(x_j) with sum c_j x_j <= B, x >= 0: a_j / (2 sqrt x_j) = lambda c_j, so
    x_j = B (a_j / c_j)^2 / S with S = sum a_j^2 / c_j, and the optimum is sqrt(B S)."""
    a = [mpmath.mpf(v) for v in weights]
    c = [mpmath.mpf(v) for v in prices]
    s = mpmath.fsum(ai * ai / ci for ai, ci in zip(a, c))
    x = [budget * (ai / ci) ** 2 / s for ai, ci in zip(a, c)]
    assert abs(mpmath.fsum(ci * xi for ci, xi in zip(c, x)) - budget) < mpmath.mpf(10) ** -25
    objective = mpmath.fsum(ai * mpmath.sqrt(xi) for ai, xi in zip(a, x))
    assert abs(objective - mpmath.sqrt(budget * s)) < mpmath.mpf(10) ** -25
    return {"x": [float(v) for v in x], "objective": float(objective)}


def cobb_douglas(shares, prices, income, floor):
    """max sum alpha_j ln x_j with sum p_j x_j <= I: x_j = alpha_j I / (p_j sum alpha)."""
    total = mpmath.fsum(mpmath.mpf(v) for v in shares)
    x = [mpmath.mpf(al) * income / (mpmath.mpf(p) * total) for al, p in zip(shares, prices)]
    assert min(x) > floor
    objective = mpmath.fsum(mpmath.mpf(al) * mpmath.log(xi) for al, xi in zip(shares, x))
    return {"x": [float(v) for v in x], "objective": float(objective)}


def log_shifted():
    """min x - 2 ln(x - 1): 1 - 2 / (x - 1) = 0 at x = 3."""
    x = mpmath.mpf(3)
    return {"x": [float(x)], "objective": float(x - 2 * mpmath.log(x - 1))}


def main():
    values = {
        "entropy_die": dict(entropy_die(4.5, 0.01), mean=4.5, floor=0.01),
        "sqrt_budget": dict(sqrt_budget([3, 2, 1], [1, 2, 3], 12), weights=[3, 2, 1], prices=[1, 2, 3], budget=12),
        "cobb_douglas": dict(cobb_douglas([0.5, 0.3, 0.2], [2, 1, 4], 100, 0.01), shares=[0.5, 0.3, 0.2],
                             prices=[2, 1, 4], income=100, floor=0.01),
        "log_shifted": log_shifted(),
    }
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "bounded_nlp_values.json")
    with open(path, "w") as f:
        json.dump(values, f, indent=2)
        f.write("\n")


if __name__ == "__main__":
    main()
