#!/usr/bin/python3
"""Prints the LP optimum of each lot-sizing node of lot_sizing_node_test.cpp (the first three) and
tests/e2e/test_integer_lot_sizing_road.py (the first, fourth, fifth and sixth) (scipy's linprog, HiGHS):
the plan in millions of units, its setups fixed or free as the node gives them, the binary setups
relaxed to [0, 1]. Solved in units of 1E6 (quantities / 1E6, holding costs * 1E6), where the cost is
the same.

    /usr/bin/python3 tests/engines/grg/make_lot_sizing_node.py
"""
from scipy.optimize import linprog

DEMAND = ((40, 60, 0, 80, 50, 70, 30, 60), (30, 0, 50, 40, 0, 60, 45, 20), (20, 25, 20, 0, 35, 30, 0, 40))
CAPACITY = (160, 150, 120, 160, 150, 140, 150, 130)
# Per product: hours a unit, setup hours, setup cost, holding cost a unit and week.
PRODUCTS = ((1, 10, 300, 2), (1.5, 15, 400, 3), (0.8, 12, 250, 1.5))
# The nodes' setups: 1 fixed on, 0 fixed off, -1 free in [0, 1]; products by row, weeks by column.
NODES = (((1, 1, -1, 1, 1, 1, 1, -1), (1, 0, 1, 1, -1, 0, 1, -1), (-1, 0, -1, -1, -1, 1, 0, 0)),
         ((1, 1, -1, 1, 1, -1, 1, -1), (1, -1, -1, -1, -1, -1, 1, -1), (-1, 1, -1, -1, -1, 0, -1, -1)),
         ((1, 1, -1, 1, 0, 1, 0, -1), (1, 0, -1, 1, -1, 0, -1, -1), (-1, 1, -1, -1, -1, 1, -1, -1)),
         ((1, 1, -1, 1, 0, 0, 1, -1), (-1, 1, -1, -1, -1, 0, -1, -1), (-1, 0, -1, -1, -1, -1, -1, -1)),
         ((1, 1, -1, 1, 1, 1, 1, -1), (1, 1, 1, 0, -1, 0, 1, -1), (-1, 1, -1, -1, -1, 1, -1, -1)),
         ((1, 1, 0, 0, 1, 1, 0, 1), (1, -1, 1, 1, -1, 0, -1, -1), (1, -1, 1, -1, 1, -1, -1, -1)))


def optimum(setups):
    n = 48
    make = lambda p, w: 8 * p + w  # noqa: E731
    setup = lambda p, w: 24 + 8 * p + w  # noqa: E731
    c = [0.0] * n
    const = 0.0
    a_ub, b_ub = [], []
    for p, (hours, setup_hours, setup_cost, holding) in enumerate(PRODUCTS):
        for w in range(8):
            c[setup(p, w)] = setup_cost
            # Stock at the end of week w >= 0, and its holding cost.
            row = [0.0] * n
            for t in range(w + 1):
                row[make(p, t)] = -1
                c[make(p, t)] += holding
            const -= holding * sum(DEMAND[p][:w + 1])
            a_ub.append(row)
            b_ub.append(-sum(DEMAND[p][:w + 1]))
            # Made only with its setup: make <= remaining demand * setup.
            row = [0.0] * n
            row[make(p, w)] = 1
            row[setup(p, w)] = -sum(DEMAND[p][w:])
            a_ub.append(row)
            b_ub.append(0)
    for w in range(8):
        row = [0.0] * n
        for p, (hours, setup_hours, _, _) in enumerate(PRODUCTS):
            row[make(p, w)] = hours
            row[setup(p, w)] = setup_hours
        a_ub.append(row)
        b_ub.append(CAPACITY[w])
    bounds = [(0, None)] * 24 + [(0, 1) if s < 0 else (s, s) for p in setups for s in p]
    res = linprog(c, A_ub=a_ub, b_ub=b_ub, bounds=bounds, method="highs")
    assert res.status == 0, res.message
    return res.fun + const


for node in NODES:
    print(repr(optimum(node)))
