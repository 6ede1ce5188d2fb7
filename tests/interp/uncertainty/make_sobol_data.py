#!/usr/bin/python3
"""Writes the quasi-random sequence's constant tables and the reference points its tests read, once.

Run by hand (CI needs none of these tools):
    scripts/setup python3-scipy
    /usr/bin/python3 tests/interp/uncertainty/make_sobol_data.py

src/interp/uncertainty/sobol_tables.cpp
    The primitive polynomials over GF(2) of degree 0 to 13 (all of them up to degree 12, the
    first 217 of degree 13), found here by testing every candidate for primitivity, coded by
    their inner coefficients; and per dimension the initial direction numbers of the published
    Joe-Kuo table (new-joe-kuo-6.21201), as scipy ships it. The polynomials found here must equal
    the ones of that table in the same order.
data/sobol_points.csv
    scipy.stats.qmc.Sobol (unscrambled) as integers: the first 32 points of every dimension
    times 2^5, the first 1024 points of dimensions 1 to 6 times 2^10, and per dimension a
    weighted sum over the first 8192 points times 2^13 (sum of (k + 1) * x_k modulo 2^61 - 1),
    which touches every initial direction number of degree 13.
"""
import os

import numpy as np
import scipy
from scipy.stats import qmc

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", ".."))
COUNTS = [1, 1, 1, 2, 2, 6, 6, 18, 16, 48, 60, 176, 144, 217]
DIMENSIONS = sum(COUNTS)  # 698
MODULUS = (1 << 61) - 1


def poly_mod(a, m):
    dm = m.bit_length() - 1
    while a and a.bit_length() - 1 >= dm:
        a ^= m << (a.bit_length() - 1 - dm)
    return a


def poly_mul_mod(a, b, m):
    r = 0
    while b:
        if b & 1:
            r ^= a
        b >>= 1
        a = poly_mod(a << 1, m)
    return poly_mod(r, m)


def poly_pow_mod(a, e, m):
    r = 1
    while e:
        if e & 1:
            r = poly_mul_mod(r, a, m)
        a = poly_mul_mod(a, a, m)
        e >>= 1
    return r


def prime_factors(n):
    out, p = set(), 2
    while p * p <= n:
        while n % p == 0:
            out.add(p)
            n //= p
        p += 1
    if n > 1:
        out.add(n)
    return out


def is_primitive(poly, d):
    """x has order exactly 2^d - 1 modulo poly."""
    if d == 1:
        return poly == 0b11
    if not poly & 1:
        return False
    order = (1 << d) - 1
    if poly_pow_mod(0b10, order, poly) != 1:
        return False
    return all(poly_pow_mod(0b10, order // q, poly) != 1 for q in prime_factors(order))


def primitive_polynomials():
    found = [[1]]  # degree 0: the constant 1, the first dimension
    for d in range(1, 14):
        found.append([p for p in range(1 << d, 1 << (d + 1)) if is_primitive(p, d)])
    return found


def main():
    polys = primitive_polynomials()
    assert [len(p) for p in polys[:13]] == COUNTS[:13] and len(polys[13]) == 630
    chosen = [p[: COUNTS[d]] for d, p in enumerate(polys)]
    flat = [p for group in chosen for p in group]
    table = np.load(os.path.join(os.path.dirname(scipy.__file__), "stats", "_sobol_direction_numbers.npz"))
    assert list(table["poly"][:DIMENSIONS]) == flat, "the polynomials differ from the published table's"
    vinit = table["vinit"]

    lines = [
        "// Constant tables of the quasi-random sequence: primitive polynomials over GF(2) by degree and",
        "// the initial direction numbers of every dimension. Written by",
        "// tests/interp/uncertainty/make_sobol_data.py; do not edit by hand.",
        '#include "interp/uncertainty/sobol_sequence.h"',
        "",
        "namespace interp::sobol_tables {",
        "",
        "// Per degree: the count, then each polynomial by its inner coefficients (the terms between",
        "// the leading and the constant one) read as a binary number.",
    ]
    for d, group in enumerate(chosen):
        inner = [(p >> 1) & ((1 << max(d - 1, 0)) - 1) for p in group]
        values = [len(group)] + inner
        lines.append(f"const int32_t kDegree{d}[] = {{")
        for i in range(0, len(values), 16):
            lines.append("    " + ", ".join(str(v) for v in values[i : i + 16]) + ",")
        lines.append("};")
    lines.append("const int32_t* const kPolynomials[kDegreeTables] = {")
    lines.append("    " + ", ".join(f"kDegree{d}" for d in range(14)) + ",")
    lines.append("};")
    lines.append("")
    lines.append("// Dimension by dimension (the first one has none), the degree's count of odd numbers m_k < 2^k.")
    lines.append("const uint16_t kInitialDirections[] = {")
    dim = 0
    for d, group in enumerate(chosen):
        for _ in group:
            if d > 0:
                m = [int(v) for v in vinit[dim][:d]]
                assert all(v % 2 == 1 and v < (1 << (k + 1)) for k, v in enumerate(m))
                lines.append("    " + ", ".join(str(v) for v in m) + ",")
            dim += 1
    lines.append("};")
    lines.append("")
    lines.append("}  // namespace interp::sobol_tables")
    with open(os.path.join(ROOT, "src", "interp", "uncertainty", "sobol_tables.cpp"), "w") as f:
        f.write("\n".join(lines) + "\n")

    points = qmc.Sobol(d=DIMENSIONS, scramble=False).random(8192)
    with open(os.path.join(HERE, "data", "sobol_points.csv"), "w") as f:
        f.write("# kind,dimension,values: first32 = 32 points x 2^5; first1024 = 1024 points x 2^10;\n")
        f.write("# checksum = sum over the first 8192 points of (k + 1) * x_k * 2^13 modulo 2^61 - 1\n")
        for j in range(DIMENSIONS):
            f.write(f"first32,{j + 1}," + " ".join(str(int(v * 32)) for v in points[:32, j]) + "\n")
        for j in range(6):
            f.write(f"first1024,{j + 1}," + " ".join(str(int(v * 1024)) for v in points[:1024, j]) + "\n")
        for j in range(DIMENSIONS):
            s = 0
            for k in range(8192):
                s = (s + (k + 1) * int(points[k, j] * 8192)) % MODULUS
            f.write(f"checksum,{j + 1},{s}\n")


if __name__ == "__main__":
    main()
