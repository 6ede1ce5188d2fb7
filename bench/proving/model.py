"""A proving-ground model as data, and its workbook.

A model is a dict:
  family, name      its id is "family/name"
  sheets            [(sheet name, {cell: number | text | "=formula"})], the variable cells left out
  workbook_names    [(user name, refers-to)]
  variables         [(sheet index, cell)] in order; their range text for solver_adj in `adj`
  objective         (sheet index, cell); sense "max" | "min"
  constraints       [(lhs ref, relation code, rhs text)] as solver_lhs/rel/rhs hold them (sheet-qualified)
  checks            [(sheet index, cell, relation, right side, size)]: what "the constraints are met"
                    means for the judge, each row held to 1E-6 x max(|right side|, |value|, size);
                    relation "int" asks for a whole number
  starts            {start name: [value per variable]}
  klass             "linear" | "convex-qp" | "qp" | "smooth" | "nonsmooth": what the simplex engine
                    may refuse (7 is honest on all but linear and convex-qp)
  engines           engines a user would choose for it ("grg", "simplex", "evolutionary")
  options           {solver_ name: text} the family fixes (integer tolerance, limits, ...)
  axes              {axis: [values]} narrowing the runner's defaults for this model
  fscale            the objective's size: its optimum is judged to 1E-5 x max(|f*|, fscale)
  reference         how the reference is computed, for make_references.py (never read by the runner)
  subset            axes of the quick subset: {axis: [values]}, or None for the model's defaults
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from xlhost_road import write_book  # noqa: E402  (the workbook writer of the road tests)

# solver_rel codes
LE, EQ, GE, INT, BIN = "1", "2", "3", "4", "5"
REL_TEXT = {LE: "<=", EQ: "=", GE: ">="}

# The names SolverReset writes (then SolverOk on the model), in its order; read from a workbook
# after `SolverReset` and `SolverOk` through `xlhost run` on the build of main.
RESET = [("solver_tim", "1000"), ("solver_itr", "1000"), ("solver_pre", "0.00000001"), ("solver_cvg", "0.00001"),
         ("solver_ssz", "0"), ("solver_mrt", "0.075"), ("solver_rbv", "1"), ("solver_sho", "0"),
         ("solver_scl", "0"), ("solver_rep", "0"), ("solver_neg", "0"), ("solver_loc", "4"), ("solver_fns", "0"),
         ("solver_nod", "8000"), ("solver_mip", "1000"), ("solver_mni", "30"), ("solver_tol", "0"),
         ("solver_rlx", "0"), ("solver_drv", "1"), ("solver_lva", "0"), ("solver_msl", "0"), ("solver_tms", "0"),
         ("solver_est", "1"), ("solver_nwt", "1"), ("solver_mda", "4"), ("solver_ntr", "0"), ("solver_rtr", "0"),
         ("solver_rdp", "0"), ("solver_mod", "5"), ("solver_int", "1"), ("solver_dia", "5"), ("solver_sel", "1"),
         ("solver_irs", "0"), ("solver_ifs", "0"), ("solver_ism", "0"), ("solver_iao", "0"), ("solver_vol", "0"),
         ("solver_zym", "0"), ("solver_val", "0"), ("solver_ver", "7")]
# SolverOk Engine:=N writes solver_eng and solver_lin.
ENGINES = {"grg": ("1", "2"), "simplex": ("2", "1"), "evolutionary": ("3", "2")}
# Roads: what SolverReset leaves (the interpreter, solver_dia 5); `SolverModel Interpreter:=2` after it
# (the recalculation road); and the interpreter asked for a diagnosis (`SolverModel CheckFor:=2`).
ROADS = {"recalc": {"solver_int": "2", "solver_dia": "1"},
         "interp": {"solver_int": "1", "solver_dia": "5"},
         "interp3": {"solver_int": "1", "solver_dia": "3", "solver_mda": "2"}}


def number(v):
    """A number as a name's text: 1e-08 -> 1E-08."""
    if isinstance(v, int) or float(v).is_integer() and abs(v) < 1e15:
        return str(int(v))
    return repr(float(v)).replace("e", "E")


def column(index):
    """1 -> A"""
    s = ""
    while index > 0:
        index, r = divmod(index - 1, 26)
        s = chr(ord("A") + r) + s
    return s


def absolute(cell):
    """B2 -> $B$2"""
    letters = "".join(ch for ch in cell if ch.isalpha())
    return f"${letters}${cell[len(letters):]}"


def tag(m):
    """A magnitude as run ids show it: 1e-06 -> 1e-6, 1.0 -> 1, 1000.0 -> 1e3."""
    if m == 1:
        return "1"
    mant, exp = f"{m:.0e}".split("e")
    return f"{mant}e{int(exp)}"


def qualify(sheet, ref):
    return ",".join(f"{sheet}!{area}" for area in ref.split(","))


def model(family, name, *, sheets, variables, adj, objective, sense, constraints, checks, starts, klass,
          engines, reference, workbook_names=(), options=None, axes=None, fscale=1.0, subset=None, note=""):
    return {"family": family, "name": name, "sheets": sheets, "workbook_names": list(workbook_names),
            "variables": variables, "adj": adj, "objective": objective, "sense": sense,
            "constraints": constraints, "checks": checks, "starts": starts, "klass": klass, "engines": engines,
            "options": dict(options or {}), "axes": dict(axes or {}), "fscale": fscale, "reference": reference,
            "subset": subset, "note": note}


def model_id(m):
    return f"{m['family']}/{m['name']}"


def write_model(m, path, start, engine, road, scaling, precision, extra=()):
    """The model's workbook at `path`, from the named start, with the options of the axes on top of
    those SolverReset writes."""
    sheets = [(sheet_name, dict(cells)) for sheet_name, cells in m["sheets"]]
    for (sheet, cell), value in zip(m["variables"], m["starts"][start]):
        sheets[sheet][1][cell] = value
    first = sheets[0][0]
    eng, lin = ENGINES[engine]
    names = dict(RESET)
    names.update(ROADS[road])
    names.update({"solver_scl": "1" if scaling else "0", "solver_pre": number(precision)})
    names.update(m["options"])
    names.update(dict(extra))
    names.update({"solver_typ": "1" if m["sense"] == "max" else "2", "solver_num": str(len(m["constraints"])),
                  "solver_eng": eng, "solver_lin": lin,
                  "solver_opt": f"{sheets[m['objective'][0]][0]}!{m['objective'][1]}",
                  "solver_adj": m["adj"]})
    for k, (lhs, rel, rhs) in enumerate(m["constraints"], 1):
        names[f"solver_lhs{k}"], names[f"solver_rel{k}"] = lhs, rel
        if rel not in (INT, BIN):
            names[f"solver_rhs{k}"] = rhs
    write_book(path, sheets, [(n, 0, v) for n, v in names.items()], workbook_names=m["workbook_names"])
    return first
