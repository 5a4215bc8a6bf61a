#!/usr/bin/python3
"""Generate engine/src/saturation_table.cpp: the built-in saturation table of water.

The 20 characteristic rows are binding values from the reference table the
program was calibrated against (an older formulation and temperature scale).
Every other row is IAPWS-IF97 (Debian's python3-iapws) at the grid pressure,
shifted onto the characteristic rows by a correction interpolated between the
two neighbouring characteristic rows, rounded to the stored precision, and
finally nudged where rounding breaks the strict monotony the lookups rely on.

  gen_saturation_table.py           rewrite the source file and print the report
  gen_saturation_table.py --check   fail if the committed file differs
  gen_saturation_table.py --stdout  print the source instead of writing it
"""

import math
import pathlib
import sys
from decimal import Decimal, ROUND_HALF_EVEN

from iapws import IAPWS97
from iapws.iapws97 import Pc as IF97_PC_MPA

ROOT = pathlib.Path(__file__).resolve().parent.parent
OUTPUT = ROOT / "engine" / "src" / "saturation_table.cpp"

ROWS = 362
COLUMNS = ("p", "t", "vWater", "vSteam", "hWater", "hSteam", "sWater", "sSteam")

# Binding rows: (p [Pa], t [°C], v' [m3/kg], v'' [m3/kg], h', h'' [kJ/kg], s', s'' [kJ/(kg K)]),
# kept as text so that the stored literals are exactly these.
CHARACTERISTIC = {
    0: "610.8 0.0 0.001 206.321 -0.04 2501.0 -0.0002 9.1565",
    1: "1000 6.982 0.0010001 129.208 29.33 2513.8 0.106 8.9756",
    2: "1500 13.034 0.0010006 87.982 54.71 2525.0 0.1956 8.8278",
    3: "2000 17.511 0.0010012 67.006 73.45 2533.2 0.2606 8.7236",
    4: "2200 19.029 0.0010015 61.229 79.8 2535.9 0.2824 8.6892",
    39: "10000 45.83 0.0010102 14.676 191.84 2584.4 0.6493 8.1505",
    79: "100000 99.63 0.0010434 1.6946 417.51 2675.7 1.3027 7.3608",
    80: "110000 102.32 0.0010455 1.5501 428.84 2680.0 1.333 7.3288",
    149: "1000000 179.88 0.0011274 0.1943 762.6 2777.0 2.1382 6.5847",
    186: "2850000 231.01 0.0012107 0.07013 995.0 2801.8 2.6195 6.2032",
    187: "2900000 231.96 0.0012126 0.06892 999.5 2801.8 2.6283 6.1964",
    188: "2950000 232.91 0.0012145 0.06775 1004.0 2801.9 2.637 6.1898",
    189: "3000000 233.84 0.0012163 0.06662 1008.4 2801.9 2.6455 6.1832",
    190: "3100000 235.66 0.00122 0.06446 1017.0 2801.9 2.6623 6.1703",
    259: "10000000 310.96 0.0014526 0.018 1408.6 2724.4 3.3616 5.6143",
    289: "15000000 342.12 0.001658 0.01035 1612.2 2611.6 3.6877 5.3122",
    358: "21900000 373.3 0.002577 0.003956 1986.6 2220.4 4.2569 4.6185",
    359: "22000000 373.68 0.002675 0.003757 2007.7 2192.5 4.2891 4.5748",
    360: "22100000 374.06 0.002864 0.003541 2045.0 2159.9 4.5048 4.5048",
    361: "22115000 374.12 0.003147 0.003147 2095.2 2095.2 4.4237 4.4237",
}

# The worked example of the program's documentation: the row at 2 MPa answers
# with these stored values, so they bind like the reference rows (its specific
# volumes are not given and are generated).
PARTIAL = {
    169: {"t": "212.37", "hWater": "908.6", "hSteam": "2797.4", "sWater": "2.4468", "sSteam": "6.3373"},
}

# Where a column must rise (+1) or fall (-1) strictly, by row range [first, last].
# The h'' plateau at its maximum (rows 186 to 190) and the fall of s' into the
# critical row lie entirely between characteristic rows and need no rule here.
MONOTONY = {
    "t": [(0, 361, +1)],
    "vWater": [(0, 361, +1)],
    "vSteam": [(0, 361, -1)],
    "hWater": [(0, 361, +1)],
    "hSteam": [(0, 186, +1), (190, 361, -1)],
    "sWater": [(0, 360, +1)],
    "sSteam": [(0, 361, -1)],
}

# Above this pressure the gap between the two formulations grows like the
# inverse square root of the distance to the IF97 critical point.
NEAR_CRITICAL_PA = 15_000_000


def pressure_grid():
    grid = [Decimal("610.8"), 1000, 1500]

    def two_step(lo, hi, small, large):
        return [p for p in range(lo, hi + 1, small // 2 if small % 2 == 0 else 1)
                if p % small == 0 or p % large == 0]

    grid += two_step(2000, 6800, 200, 500)
    grid += range(7000, 9501, 500)
    grid += range(10000, 29001, 1000)
    grid += range(30000, 48001, 2000)
    grid += range(50000, 95001, 5000)
    grid += range(100000, 490001, 10000)
    grid += two_step(500000, 980000, 20000, 50000)
    grid += range(1000000, 2950001, 50000)
    grid += range(3000000, 9900001, 100000)
    grid += two_step(10000000, 14800000, 200000, 500000)
    grid += range(15000000, 22100001, 100000)
    grid += [22115000]
    assert len(grid) == ROWS, len(grid)
    return [Decimal(p) for p in grid]


def decimals_of(text):
    return len(text.split(".")[1]) if "." in text else 0


def significant_of(text):
    digits = text.replace("-", "").replace(".", "").lstrip("0")
    return len(digits)


def if97(p_pa):
    liquid = IAPWS97(P=float(p_pa) * 1e-6, x=0)
    vapour = IAPWS97(P=float(p_pa) * 1e-6, x=1)
    return {"t": liquid.T - 273.15, "vWater": liquid.v, "vSteam": vapour.v,
            "hWater": liquid.h, "hSteam": vapour.h, "sWater": liquid.s, "sSteam": vapour.s}


def stored_decimals(row, column, value, left_text, right_text):
    """Decimals a generated value is stored with (the table's stated precision)."""
    if column == "t":
        return 3 if row <= 20 else 2
    if column == "hWater":
        return 2 if row <= 88 else 1
    if column == "hSteam":
        return 1
    if column in ("sWater", "sSteam"):
        return 4
    # Specific volumes: as many significant digits as the neighbouring
    # characteristic rows carry.
    sig = max(significant_of(left_text), significant_of(right_text))
    return sig - 1 - math.floor(math.log10(abs(value)))


def interpolation_variable(p_pa, upper_anchor_pa):
    if upper_anchor_pa > NEAR_CRITICAL_PA:
        return 1.0 / math.sqrt(IF97_PC_MPA * 1e6 - float(p_pa))
    return math.log(float(p_pa))


def to_units(value, decimals):
    return int((Decimal(value) * (Decimal(10) ** decimals)).to_integral_value(ROUND_HALF_EVEN))


def units_text(units, decimals):
    """Shortest literal of the value, written like the reference rows (2501.0, 0.106)."""
    text = format(Decimal(units).scaleb(-decimals), "f")
    if "." in text:
        text = text.rstrip("0")
    return text + "0" if text.endswith(".") else (text if "." in text else text + ".0")


def isotonic_l1(values):
    """Least-absolute-deviation non-decreasing fit (pool adjacent violators, lower medians)."""
    blocks = []  # [median, members]
    for v in values:
        blocks.append([v, [v]])
        while len(blocks) > 1 and blocks[-2][0] > blocks[-1][0]:
            members = blocks[-2][1] + blocks[-1][1]
            members.sort()
            blocks[-2:] = [[members[(len(members) - 1) // 2], members]]
    fit = []
    for median, members in blocks:
        fit += [median] * len(members)
    return fit


def enforce_strict(units, lo, hi, direction):
    """Make units strictly monotone between the fixed ends lo and hi with the least change.

    x[0] = lo < x[1] < ... < x[m] < hi (for direction +1) is equivalent to
    y[i] = x[i] - (i + 1) being non-decreasing within [lo, hi - m - 1].
    """
    if direction < 0:
        return [-u for u in enforce_strict([-u for u in units], -lo, -hi, +1)]
    m = len(units)
    if hi - lo < m + 1:
        raise SystemExit(f"no room for {m} strictly rising values between {lo} and {hi}")
    shifted = [u - (i + 1) for i, u in enumerate(units)]
    fit = [min(max(y, lo), hi - m - 1) for y in isotonic_l1(shifted)]
    return [y + i + 1 for i, y in enumerate(fit)]


def binding_values():
    """(row, column) -> binding text, from the reference rows and the worked example."""
    binding = {}
    for row, line in CHARACTERISTIC.items():
        for c, text in zip(COLUMNS, line.split()):
            binding[row, c] = text
    for row, values in PARTIAL.items():
        for c, text in values.items():
            binding[row, c] = text
    return binding


def build():
    grid = pressure_grid()
    binding = binding_values()
    texts = [[None] * len(COLUMNS) for _ in range(ROWS)]
    for row in range(ROWS):
        texts[row][0] = binding.get((row, "p"), str(grid[row]))
        assert Decimal(texts[row][0]) == grid[row], (row, texts[row][0], grid[row])
    for (row, c), text in binding.items():
        texts[row][COLUMNS.index(c)] = text

    generated = sorted(set(range(ROWS)) - set(CHARACTERISTIC))
    raw = {row: if97(grid[row]) for row in generated}   # row -> IF97 values
    units = {}      # (row, column) -> (integer units, decimals) of generated values
    anchors = {}    # column -> rows holding a binding value
    for k, c in enumerate(COLUMNS[1:], start=1):
        anchors[c] = sorted(row for (row, col) in binding if col == c)
        for left, right in zip(anchors[c], anchors[c][1:]):
            if right - left < 2:
                continue
            # Both ends lie inside the IF97 saturation range (rows 1 to 359),
            # so the gap between the formulations is known at each of them.
            shift_left = float(binding[left, c]) - if97(grid[left])[c]
            shift_right = float(binding[right, c]) - if97(grid[right])[c]
            u_left = interpolation_variable(grid[left], grid[right])
            u_right = interpolation_variable(grid[right], grid[right])
            for row in range(left + 1, right):
                w = (interpolation_variable(grid[row], grid[right]) - u_left) / (u_right - u_left)
                value = raw[row][c] + (1 - w) * shift_left + w * shift_right
                decimals = stored_decimals(row, c, value, binding[left, c], binding[right, c])
                units[row, c] = (to_units(value, decimals), decimals)

    adjusted = {c: 0 for c in COLUMNS}
    for c, ranges in MONOTONY.items():
        k = COLUMNS.index(c)
        for first, last, direction in ranges:
            fixed = [r for r in anchors[c] if first <= r <= last]
            assert fixed[0] == first and fixed[-1] == last
            for left, right in zip(fixed, fixed[1:]):
                free = list(range(left + 1, right))
                decimals = {units[r, c][1] for r in free}
                if len(decimals) != 1:
                    # None, or mixed precision (the volumes across a power of
                    # ten): check_invariants below catches any break.
                    continue
                d = decimals.pop()
                old = [units[r, c][0] for r in free]
                new = enforce_strict(old, to_units(Decimal(texts[left][k]), d),
                                     to_units(Decimal(texts[right][k]), d), direction)
                for r, o, n in zip(free, old, new):
                    adjusted[c] += o != n
                    units[r, c] = (n, d)

    for (row, c), (u, d) in units.items():
        texts[row][COLUMNS.index(c)] = units_text(u, d)

    check_invariants(texts)
    return texts, raw, adjusted, binding


def check_invariants(texts):
    values = [[float(x) for x in row] for row in texts]
    for c, ranges in MONOTONY.items():
        k = COLUMNS.index(c)
        for first, last, direction in ranges:
            for r in range(first, last):
                if not (values[r + 1][k] - values[r][k]) * direction > 0:
                    raise SystemExit(f"{c} not strictly monotone at rows {r}, {r + 1}")
    for r in range(ROWS - 1):
        if not values[r + 1][0] > values[r][0]:
            raise SystemExit(f"p not strictly rising at row {r}")
    for r in range(ROWS):
        if any(v == -1.0 for v in values[r]):
            raise SystemExit(f"row {r} holds the no-value sentinel")


def render(texts):
    out = ["// Generated by tools/gen_saturation_table.py; do not edit by hand.",
           "// Rows not marked as reference values are IAPWS-IF97 shifted onto the",
           "// neighbouring reference rows and rounded to the stored precision.",
           "",
           '#include "engine/saturation_table.h"',
           "",
           "// clang-format off",
           "constexpr SaturationRow SaturationTable[kSaturationRowCount] = {",
           "    // p, t, v', v'', h', h'', s', s''"]
    for row, fields in enumerate(texts):
        mark = "  reference" if row in CHARACTERISTIC else ("  worked example" if row in PARTIAL else "")
        out.append("    {" + ", ".join(fields) + "},  // " + str(row) + mark)
    out += ["};", "// clang-format on", ""]
    return "\n".join(out)


def report(texts, raw, adjusted, binding):
    print("column   max|table-IF97| (row)     below 21 MPa        adjusted")
    for k, c in enumerate(COLUMNS):
        if c == "p":
            continue
        worst = (0.0, None)
        worst_low = 0.0
        for row, reference in raw.items():
            if (row, c) in binding:
                continue
            delta = abs(float(texts[row][k]) - reference[c])
            worst = max(worst, (delta, row))
            if float(texts[row][0]) < 21e6:
                worst_low = max(worst_low, delta)
        print(f"{c:8} {worst[0]:12.6g} ({worst[1]:3})         {worst_low:12.6g}   {adjusted[c]:8}")


def main(argv):
    texts, raw, adjusted, binding = build()
    source = render(texts)
    if "--check" in argv:
        current = OUTPUT.read_text(encoding="utf-8") if OUTPUT.exists() else ""
        if current != source:
            print(f"{OUTPUT.relative_to(ROOT)} differs from what the generator produces", file=sys.stderr)
            return 1
        print(f"{OUTPUT.relative_to(ROOT)} is up to date")
        return 0
    if "--stdout" in argv:
        sys.stdout.write(source)
        return 0
    OUTPUT.write_text(source, encoding="utf-8")
    report(texts, raw, adjusted, binding)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
