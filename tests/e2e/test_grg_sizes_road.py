#!/usr/bin/python3
"""GRG's judgements of "small" made against the size of each quantity in the user's units, solved by
`xlhost solve` with Ambrel32.xll on the interpreter road and the recalculation road, with the options
SolverReset writes (precision 1E-8, or 1E-6 as the dialogs write it where a case says so). Each case
ended at a wrong point with a success message, or with 1 far from its optimum, before. Right answers:

- min 1E-9 (A1 + 2 A2) with A1 + A2 >= 1E6 from (1E6, 1E6), scaling off and on: A2 costs more, so
  (1E6, 0) and 0.001. A cost of 1E-9 a unit on amounts of 1E6 is no slope to ignore.
- max LN(B3) - B3 / 22304843.6 from B3 = 1E6, scaling on, precision 1E-6: the slope 1/B3 - 1/22304843.6
  is 0 at B3 = 22304843.6, where the value is ln 22304843.6 - 1 = 15.92031...
- min 1E7 A2 - 5 A1 on [0, 1E5] x [0, 1] from (0, 0), precision 1E-6: (1E5, 0), -500000; and
  min 1E9 A2 - A1 on [0, 1000] x [0, 1]: (1000, 0), -1000. A big-M cost on one variable excuses
  nothing on the other.
- Hock and Schittkowski's problem 65 written in thousands, scaling on: its optimum 0.9535288567 (the
  published value); A3 starts at 0 with bounds of +-5000.
- Hock and Schittkowski's problem 100 with its variables in thousands, scaling on, precision 1E-8 and
  1E-6: its optimum 680.6300573 (the published value); A3 and A5 are free and start at 0.
- The three-variable LP of e2e_grg_units_road with every value 1E6 times as large, from
  (1E10, 1E10, 0), scaling on, precision 1E-6: 5.62105263E11 (its best vertex in exact fractions).
- Wood's function (HS038) from (-3, -1, -3, -1), the defaults: 0 at (1, 1, 1, 1).
- Values at or below the precision 1E-6: the LP with every value 1E-10 times as large from 0 (scaling
  off and on), 5.62105263E-5; min 2 A1 + 3 A2 with A1 + A2 >= 5E-9 from (5E-9, 5E-9): A1 takes it
  all, 1E-8; the portfolio of e2e_grg_phase_one_road with a budget of 1E-6: 0.05 x the budget.
- The same portfolio with a budget of 1E11 all in the first asset at the start: phase one must move
  amounts of 1E11, not of 1; the return is 0.05 x the budget.
- The sum of 5E-9 from 0, scaling off and on: a row of 5E-9 is not met at 0 however far the search
  went before.
- min 1E9 A2 - A1 from (500, 0.5), and min 1E11 A2 - A1 on [0, 1E5] x [0, 1] from 0 (precision
  1E-6): a big-M cost held at its bound sets no yardstick for the unit cost.
- The LP times 1E-10 from (1E-5, 1E-5, 0), beyond its bounds: the start taken onto them breaks a row
  by 3.1E-7 over terms of 1E-6, which is no row met.
- A transport (2 plants, 3 markets, every route from 1E5): 4450 by hand (see transport()); its last
  balance row is implied by the others.
- Rosenbrock's function with its variables in thousandths: 0.
- min 1E12 + (A1 - 1)^2, A1 free, from 0, scaling off and on: 1E12 at A1 = 1 (within 0.011 of it the
  square is below the last place of 1E12). A1 is in no row and has no bound: its size comes from the
  objective, which must not read the constant as a term (1E12 over a rate of 2 made A1 a variable of
  5E11, and the scaled run ended with 2 at A1 = 0).
- A gas-phase equilibrium (see gibbs()) of a million moles from 1E8 moles of each species, precision
  1E-6: the least Gibbs energy -47761090.859 (scipy's SLSQP from 30 starts in the logarithms of the
  moles, as bench/proving/make_references.py computes it). After phase one a balance row lay off its
  bound by its tolerance to the last place, neither binding nor broken, and every search failed: the
  run ended with 2 at 31% above the optimum. Held to 1E-4 (the run ends on Convergence 1E-5 per step
  within about 6E-5 of it). The same in moles of 1E-3 to 1E6 from a tenth of them each, scaled, precision
  1E-6, and in thousands from far at the defaults, held to 1E-5: two species whose balance
  coefficients are both 2 took turns as the basic variable at every step, chosen by the noise of
  their differenced coefficients (2 +- 1E-9), each turn started the quasi-Newton matrix afresh, and
  the runs ended 2E-5 above the optimum. And in millions of moles unscaled, from a tenth of them each
  at precision 1E-6 and from 1E8 each at the defaults, held to 1E-5: the quasi-Newton matrix started
  as the identity, a curvature of 1 a mole where the energy's is about 1E-6, so every direction the
  updates had not yet probed took a millionth of its Newton step, and the runs ended 4E-5 to 1.2E-4
  above the optimum.

    test_grg_sizes_road.py XLHOST EXAMPLES_DIR AMBREL32_XLL
"""
import math
import os
import sys
import unittest
from fractions import Fraction

from test_grg_phase_one_road import RESET, model_names, portfolio
from test_interpreter_road import INTERPRETER, RECALCULATION
from xlhost_road import RoadCase, write_book

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples"))
from make_examples import lp_vertices  # noqa: E402  (vertex enumeration in exact fractions)

ROADS = {"interpreter": INTERPRETER, "recalculation": RECALCULATION}
LE, EQ, GE = "1", "2", "3"


def options(**changed):
    """RESET with some options changed: scaling (solver_scl), precision (solver_pre)."""
    return [(name, changed.get(name, value)) for name, value in RESET]


def lp3_times(k, start):
    """The three-variable LP with every value k times as large, from (start, start, 0)."""
    cells = {"B1": start, "B2": start, "B3": 0, "C1": 8e4 * k, "C2": 6e4 * k, "C3": 3e4 * k,
             "D1": "=3*B1+7*B2-6*B3", "E1": "=0.3*B1+0.26*B2-0.57*B3", "E2": "=-0.02*B1-0.025*B2+0.19*B3"}
    rows = [("Model!$B$1:$B$3", LE, "Model!$C$1:$C$3"), ("Model!$E$1", GE, "0"), ("Model!$E$2", GE, "0")]
    vertex_rows = [([1, 0, 0], "<=", 80000), ([0, 1, 0], "<=", 60000), ([0, 0, 1], "<=", 30000),
                   (["0.3", "0.26", "-0.57"], ">=", 0), (["-0.02", "-0.025", "0.19"], ">=", 0)]
    value, _ = lp_vertices(vertex_rows, 3, lambda x: 3 * x[0] + 7 * x[1] - 6 * x[2])
    return cells, model_names("Model!$B$1:$B$3", "Model!$D$1", "1", rows), float(value * Fraction(k))


def hs065_in_thousands():
    cells = {"A1": -5000, "A2": 5000, "A3": 0,
             "B1": "=(A1/1000-A2/1000)^2+(A1/1000+A2/1000-10)^2/9+(A3/1000-5)^2",
             "C1": "=48-(A1/1000)^2-(A2/1000)^2-(A3/1000)^2",
             "D1": -4500, "D2": -4500, "D3": -5000, "E1": 4500, "E2": 4500, "E3": 5000}
    rows = [("Model!$C$1", GE, "0"), ("Model!$A$1:$A$3", GE, "Model!$D$1:$D$3"),
            ("Model!$A$1:$A$3", LE, "Model!$E$1:$E$3")]
    names = [(n, "2" if n == "solver_neg" else v) for n, v in model_names("Model!$A$1:$A$3", "Model!$B$1", "2", rows)]
    return cells, names


def hs100_in_thousands():
    """Hock and Schittkowski's problem 100 with its variables in thousands, from (1000, 2000, 0, 4000, 0,
    1000, 1000): A3 and A5 are free and start at 0 beside variables of thousands. Its optimum
    680.6300573 (the published value)."""
    x = {j: f"(A{j}/1000)" for j in range(1, 8)}
    cells = {"A1": 1000, "A2": 2000, "A3": 0, "A4": 4000, "A5": 0, "A6": 1000, "A7": 1000,
             "B1": f"=({x[1]}-10)^2+5*({x[2]}-12)^2+{x[3]}^4+3*({x[4]}-11)^2+10*{x[5]}^6+7*{x[6]}^2+{x[7]}^4"
                   f"-4*{x[6]}*{x[7]}-10*{x[6]}-8*{x[7]}",
             "C1": f"=127-2*{x[1]}^2-3*{x[2]}^4-{x[3]}-4*{x[4]}^2-5*{x[5]}",
             "C2": f"=282-7*{x[1]}-3*{x[2]}-10*{x[3]}^2-{x[4]}+{x[5]}",
             "C3": f"=196-23*{x[1]}-{x[2]}^2-6*{x[6]}^2+8*{x[7]}",
             "C4": f"=-4*{x[1]}^2-{x[2]}^2+3*{x[1]}*{x[2]}-2*{x[3]}^2-5*{x[6]}+11*{x[7]}"}
    names = model_names("Model!$A$1:$A$7", "Model!$B$1", "2", [("Model!$C$1:$C$4", GE, "0")])
    return cells, [(n, "2" if n == "solver_neg" else v) for n, v in names]


def transport(start):
    """Two plants (300, 500) and three markets (200, 250, 350), costs (4, 6, 9) and (5, 3, 8), every
    route from `start`. The cheapest plan, by hand: the second plant serves 250 and 250, the first
    200 and 100; 4 x 200 + 9 x 100 + 3 x 250 + 8 x 250 = 4450."""
    cells = {c + "2": start for c in "BCDEFG"}
    cells.update({"A4": "=4*B2+6*C2+9*D2+5*E2+3*F2+8*G2", "A6": "=B2+C2+D2", "A7": "=E2+F2+G2", "A8": "=B2+E2",
                  "A9": "=C2+F2", "A10": "=D2+G2"})
    rows = [("Model!$A$6", LE, "300"), ("Model!$A$7", LE, "500"), ("Model!$A$8", EQ, "200"),
            ("Model!$A$9", EQ, "250"), ("Model!$A$10", EQ, "350")]
    return cells, model_names("Model!$B$2:$G$2", "Model!$A$4", "2", rows)


def rosenbrock_in_thousandths():
    """Hock and Schittkowski's problem 1 (Rosenbrock's function, A2 >= -1.5) with its variables in
    thousandths, from (-0.002, 0.001): 0 at (0.001, 0.001)."""
    cells = {"A1": -0.002, "A2": 0.001, "B1": "=100*((A2/0.001)-(A1/0.001)^2)^2+(1-A1/0.001)^2"}
    names = model_names("Model!$A$1:$A$2", "Model!$B$1", "2", [("Model!$A$2", GE, "-0.0015")])
    return cells, [(n, "2" if n == "solver_neg" else v) for n, v in names]


# The equilibrium's free energies (per mole, over RT), its atoms per species (H, N, O) and the
# atoms in all.
GIBBS_C = (-6.089, -17.164, -34.054, -5.914, -24.721, -14.986, -24.1, -10.708, -26.662, -22.179)
GIBBS_A = ((1, 2, 2, 0, 0, 1, 0, 0, 0, 1), (0, 0, 0, 1, 2, 1, 1, 0, 0, 0), (0, 0, 1, 0, 0, 0, 1, 1, 2, 1))
GIBBS_B = (2, 1, 1)
GIBBS_LEAST = -47.76109085936479  # per mole of the atoms (scipy, see above)


def gibbs(moles, start):
    """The least Gibbs energy sum x (c + LN(x / total)) of ten species of H, N and O under the element
    balances, each species at least 1E-12 of the moles, every species from `start`."""
    columns = "BCDEFGHIJK"
    cells = {"A5": "=SUM(B1:K1)", "A4": "=SUM(B3:K3)"}
    for j, col in enumerate(columns):
        cells.update({f"{col}1": start, f"{col}2": GIBBS_C[j], f"{col}3": f"={col}1*({col}2+LN({col}1/$A$5))"})
        for e in range(3):
            cells[f"{col}{6 + e}"] = GIBBS_A[e][j]
    for e in range(3):
        cells[f"A{6 + e}"] = f"=SUMPRODUCT($B$1:$K$1,B{6 + e}:K{6 + e})"
        cells[f"L{6 + e}"] = GIBBS_B[e] * moles
    rows = [("Model!$A$6:$A$8", EQ, "Model!$L$6:$L$8"), ("Model!$B$1:$K$1", GE, repr(1e-12 * moles))]
    return cells, model_names("Model!$B$1:$K$1", "Model!$A$4", "2", rows)


def cases():
    """(name, cells, names, options, objective, tolerance relative to |objective| (absolute for 0), point)."""
    tiny = ({"A1": 1e6, "A2": 1e6, "B1": "=1E-9*(A1+2*A2)", "C1": "=A1+A2"},
            model_names("Model!$A$1:$A$2", "Model!$B$1", "2", [("Model!$C$1", GE, "1000000")]))
    big_m5 = ({"A1": 0, "A2": 0, "B1": "=1E7*A2-5*A1"},
              model_names("Model!$A$1:$A$2", "Model!$B$1", "2", [("Model!$A$1", LE, "100000"), ("Model!$A$2", LE, "1")]))
    big_m9 = ({"A1": 0, "A2": 0, "B1": "=1E9*A2-A1"},
              model_names("Model!$A$1:$A$2", "Model!$B$1", "2", [("Model!$A$1", LE, "1000"), ("Model!$A$2", LE, "1")]))
    ln = ({"B3": 1e6, "B1": "=LN(B3)-B3/22304843.6"}, model_names("Model!$B$3", "Model!$B$1", "1", []))
    lp_cells, lp_names, lp_value = lp3_times(1e6, 1e10)
    small_cells, small_names, small_value = lp3_times(1e-10, 0)
    small_sum = ({"A1": 5e-9, "A2": 5e-9, "B1": "=2*A1+3*A2", "C1": "=A1+A2"},
                 model_names("Model!$A$1:$A$2", "Model!$B$1", "2", [("Model!$C$1", GE, "5E-9")]))
    wood = {"A1": -3, "A2": -1, "A3": -3, "A4": -1,
            "B1": "=100*(A2-A1^2)^2+(1-A1)^2+90*(A4-A3^2)^2+(1-A3)^2+10.1*((A2-1)^2+(A4-1)^2)+19.8*(A2-1)*(A4-1)"}
    wood_names = [(n, "2" if n == "solver_neg" else v) for n, v in model_names("Model!$A$1:$A$4", "Model!$B$1", "2", [])]
    yield "tiny costs", *tiny, options(), 1e-3, 1e-9, {"Model!$A$1": 1e6, "Model!$A$2": 0}
    yield "tiny costs, scaled", *tiny, options(solver_scl="1"), 1e-3, 1e-9, {"Model!$A$1": 1e6, "Model!$A$2": 0}
    yield "a logarithm's small slope, scaled", *ln, options(solver_scl="1", solver_pre="0.000001"), \
        math.log(22304843.6) - 1, 1e-8, {}
    yield "big M beside a cost of 5", *big_m5, options(solver_pre="0.000001"), -5e5, 1e-9, {"Model!$A$1": 1e5}
    yield "big M beside a cost of 1", *big_m9, options(), -1000, 1e-9, {"Model!$A$1": 1000}
    yield "HS065 in thousands, scaled", *hs065_in_thousands(), options(solver_scl="1"), 0.9535288567, 1e-7, {}
    for precision in ("0.00000001", "0.000001"):
        yield f"HS100 in thousands, scaled, precision {precision}", *hs100_in_thousands(), \
            options(solver_scl="1", solver_pre=precision), 680.6300573, 1e-6, {}
    yield "the LP times 1E6 from 1E10, scaled", lp_cells, lp_names, options(solver_scl="1", solver_pre="0.000001"), \
        lp_value, 1e-6, {}
    yield "Wood's function", wood, wood_names, options(), 0, 1e-6, {}
    for scaling in ("0", "1"):
        yield f"the LP times 1E-10 from 0, scaling {scaling}", small_cells, small_names, \
            options(solver_scl=scaling, solver_pre="0.000001"), small_value, 1e-6, {}
    yield "a sum of 5E-9", *small_sum, options(solver_pre="0.000001"), 1e-8, 1e-6, {"Model!$A$1": 5e-9}
    yield "a portfolio of 1E-6", *portfolio(1e-6), options(solver_pre="0.000001"), 5e-8, 1e-6, {}
    concentrated, names = portfolio(1e11)
    concentrated.update({"B1": 1e11, "C1": 0, "D1": 0, "E1": 0, "F1": 0, "G1": 0})
    yield "a portfolio of 1E11 from one asset", concentrated, names, options(), 5e9, 1e-6, {}
    for scaling in ("0", "1"):
        yield f"a sum of 5E-9 from 0, scaling {scaling}", {**small_sum[0], "A1": 0, "A2": 0}, small_sum[1], \
            options(solver_scl=scaling, solver_pre="0.000001"), 1e-8, 1e-6, {"Model!$A$1": 5e-9}
    yield "big M beside a cost of 1 from the middle", {**big_m9[0], "A1": 500, "A2": 0.5}, big_m9[1], \
        options(solver_pre="0.000001"), -1000, 1e-9, {"Model!$A$1": 1000}
    yield "big M of 1E11 beside a cost of 1", {"A1": 0, "A2": 0, "B1": "=1E11*A2-A1"}, \
        model_names("Model!$A$1:$A$2", "Model!$B$1", "2", [("Model!$A$1", LE, "100000"), ("Model!$A$2", LE, "1")]), \
        options(solver_pre="0.000001"), -1e5, 1e-9, {"Model!$A$1": 1e5}
    far_cells, far_names, _ = lp3_times(1e-10, 1e-5)
    yield "the LP times 1E-10 from beyond its bounds", far_cells, far_names, options(solver_pre="0.000001"), \
        small_value, 1e-6, {}
    yield "a transport from far", *transport(1e5), options(), 4450, 1e-9, {}
    yield "Rosenbrock's function in thousandths", *rosenbrock_in_thousandths(), options(), 0, 1e-6, {}
    constant = ({"A1": 0, "B1": "=1E12+(A1-1)^2"},
                [(n, "2" if n == "solver_neg" else v) for n, v in model_names("Model!$A$1", "Model!$B$1", "2", [])])
    for scaling in ("0", "1"):
        yield f"a constant of 1E12 beside a free variable, scaling {scaling}", *constant, options(solver_scl=scaling), \
            1e12, 1e-15, {}
    yield "a gas-phase equilibrium of 1E6 moles from far", *gibbs(1e6, 1e8), options(solver_pre="0.000001"), \
        GIBBS_LEAST * 1e6, 1e-4, {}
    yield "a gas-phase equilibrium of 1E6 moles, unscaled, precision 1E-6", *gibbs(1e6, 1e5), \
        options(solver_pre="0.000001"), GIBBS_LEAST * 1e6, 1e-5, {}
    yield "a gas-phase equilibrium of 1E6 moles, unscaled, from far", *gibbs(1e6, 1e8), options(), \
        GIBBS_LEAST * 1e6, 1e-5, {}
    # The same equilibrium held to 1E-5 of its least energy: in moles of 1E-3 to 1E6 from 0.1 of them
    # each with scaling at precision 1E-6, and in thousands from 1E5 each at the defaults.
    for moles in (1e-3, 1.0, 1e3, 1e6):
        yield f"a gas-phase equilibrium of {moles:g} moles, scaled, precision 1E-6", *gibbs(moles, 0.1 * moles), \
            options(solver_scl="1", solver_pre="0.000001"), GIBBS_LEAST * moles, 1e-5, {}
    yield "a gas-phase equilibrium of 1000 moles from far", *gibbs(1e3, 1e5), options(), GIBBS_LEAST * 1e3, 1e-5, {}


class GrgSizesRoad(RoadCase):
    def setUp(self):
        super().setUp()
        self.register()

    def solve(self, cells, names, settings):
        path = os.path.join(self.folder.name, "model.xlsx")
        write_book(path, [("Model", cells)], [(n, 0, v) for n, v in names + settings])
        rc, out, err = self.run_xlhost("solve", path, "--quiet")
        self.assertEqual(rc, 0, err)
        result, values = self.solved(out)
        return result, values, out

    def test_each_judgement_is_made_in_the_users_units(self):
        for name, cells, names, settings, objective, tolerance, point in cases():
            for road in ROADS:
                with self.subTest(case=name, road=road):
                    result, values, out = self.solve(cells, names, settings + ROADS[road])
                    self.assertIn(result, (0, 1, 2), out)
                    found = values["Model!" + next(v for n, v in names if n == "solver_opt").split("!")[1]]
                    self.assertAlmostEqual(found, objective, delta=tolerance * (abs(objective) or 1), msg=out)
                    for cell, value in point.items():
                        self.assertAlmostEqual(values[cell], value, delta=1e-6 * (abs(value) or 1), msg=out)


if __name__ == "__main__":
    RoadCase.xlhost, _, RoadCase.addin = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    unittest.main(argv=sys.argv[:1], verbosity=2)
