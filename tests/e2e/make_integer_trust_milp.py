#!/usr/bin/python3
"""Writes integer_trust_milp.json: generalised assignments of jobs to machines with side rows, and
cutting stock over the maximal patterns of a roll, with the optimum of each found by scipy's milp
(HiGHS), for test_integer_trust_road.py. Run once with /usr/bin/python3 (needs numpy and scipy);
the tests read the file and need neither.

Each instance: cost[j][m] and hours[j][m] of job j on machine m, capacity[m] hours, every job on
exactly one machine, at most `most` jobs a machine, two pairs of jobs that may not share a
machine, and one job that only a certified machine (cert[m] = 1) may take.
"""
import json
import os
import random

import numpy as np
from scipy.optimize import Bounds, LinearConstraint, milp

# Jobs, machines and the seed of each instance (seeds where pruning on uncertified node objectives
# lost the optimum among others where it did not).
SIZES = ((10, 5, 1), (10, 5, 2), (10, 5, 6), (10, 5, 12), (8, 4, 1), (8, 4, 2), (8, 4, 3), (8, 4, 8),
         (12, 6, 6), (12, 6, 9), (12, 6, 10), (12, 6, 12))


def instance(jobs, machines, seed):
    rng = random.Random(seed)
    cost = [[rng.randint(10, 40) for _ in range(machines)] for _ in range(jobs)]
    hours = [[rng.randint(4, 12) for _ in range(machines)] for _ in range(jobs)]
    # Room for about 1.3 times the average load on each machine.
    load = sum(sum(row) / machines for row in hours)
    capacity = [int(1.3 * load / machines) + rng.randint(-3, 3) for _ in range(machines)]
    most = -(-jobs // machines) + 1
    pairs = rng.sample(range(jobs), 4)
    cert = [1 if m % 2 == 0 else 0 for m in range(machines)]
    return {"jobs": jobs, "machines": machines, "cost": cost, "hours": hours, "capacity": capacity, "most": most,
            "pairs": [pairs[0:2], pairs[2:4]], "certified_job": rng.randrange(jobs), "cert": cert}


def optimum(p):
    jobs, machines = p["jobs"], p["machines"]
    k = lambda j, m: j * machines + m  # noqa: E731
    rows, lo, hi = [], [], []

    def add(coefficients, low, high):
        row = np.zeros(jobs * machines)
        for index, a in coefficients:
            row[index] = a
        rows.append(row), lo.append(low), hi.append(high)

    for j in range(jobs):
        add([(k(j, m), 1) for m in range(machines)], 1, 1)
    for m in range(machines):
        add([(k(j, m), 1) for j in range(jobs)], -np.inf, p["most"])
        add([(k(j, m), p["hours"][j][m]) for j in range(jobs)], -np.inf, p["capacity"][m])
        for a, b in p["pairs"]:
            add([(k(a, m), 1), (k(b, m), 1)], -np.inf, 1)
        add([(k(p["certified_job"], m), 1)], -np.inf, p["cert"][m])
    c = np.array([p["cost"][j][m] for j in range(jobs) for m in range(machines)], dtype=float)
    result = milp(c, constraints=LinearConstraint(np.array(rows), lo, hi), integrality=np.ones_like(c),
                  bounds=Bounds(0, 1))
    assert result.success, result.message
    return round(result.fun)


# Cutting stock: rolls of 10,000 mm cut into pieces of these widths (mm) in these numbers.
ROLL, WIDTHS, DEMANDS = 10000, (2100, 2700, 3300, 4500), (30, 25, 20, 15)


def patterns(roll, widths):
    """Every maximal pattern: counts of each width that fit in the roll, no further piece fits."""
    found = []

    def extend(k, left, counts):
        if k == len(widths):
            if left < min(widths):
                found.append(counts)
            return
        for c in range(left // widths[k], -1, -1):
            extend(k + 1, left - c * widths[k], counts + [c])

    extend(0, roll, [])
    return found


def cutting_stock():
    cuts = patterns(ROLL, WIDTHS)
    a = np.array(cuts, dtype=float).T  # a row a width, a column a pattern
    result = milp(np.ones(len(cuts)), constraints=LinearConstraint(a, DEMANDS, np.inf),
                  integrality=np.ones(len(cuts)), bounds=Bounds(0, np.inf))
    assert result.success, result.message
    return {"roll": ROLL, "widths": WIDTHS, "demands": DEMANDS, "patterns": cuts, "optimum": round(result.fun)}


def main():
    assignments = []
    for jobs, machines, seed in SIZES:
        p = instance(jobs, machines, seed)
        p["optimum"] = optimum(p)
        assignments.append(p)
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "integer_trust_milp.json")
    with open(path, "w") as f:
        json.dump({"assignments": assignments, "cutting_stock": cutting_stock()}, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
