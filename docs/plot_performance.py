#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Turns the JSON output of hv_bench (with --benchmark_repetitions) into the figures of
docs/PERFORMANCE.md: a Markdown table of the medians on standard output and a log-log SVG
chart of time against entries.

    python3 docs/plot_performance.py docs/performance.json docs/performance.svg
"""

import json
import math
import sys
from collections import defaultdict

# Benchmark, label, colour, dashed: the lines of the chart.
LINES = [
    ("CatalogueLoad/Titles", "catalogue load", "#1f77b4", False),
    ("SaveNew/FirstFree", "save a new entry", "#2ca02c", False),
    ("RekeyAll", "re-key pass", "#d62728", False),
    ("DecryptAll", "full decryption", "#9467bd", False),
    ("ChangePassword", "change of password", "#e377c2", False),
    ("FloorReadSplit/Enciphered", "floor: read and split", "#7f7f7f", True),
    ("FloorReadWrite/Enciphered", "floor: read and write", "#000000", True),
    ("PerValueScan", "per-value scan (10,000: scaled)", "#ff7f0e", True),
    ("PerValueRekey", "per-value re-key (10,000: scaled)", "#8c564b", True),
]


def medians(path):
    """{benchmark: {entries: median milliseconds}} from a hv_bench JSON file."""
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
    result = defaultdict(dict)
    for b in data["benchmarks"]:
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        parts = b["run_name"].split("/")
        name = "/".join(p for p in parts[:-1] if not p.isdigit())
        entries = int(next(p for p in parts if p.isdigit()))
        result[name][entries] = b["real_time"] * scale[b["time_unit"]]
    return result


def milliseconds(ms):
    digits = 0 if ms >= 100 else 1 if ms >= 10 else 2 if ms >= 1 else 3
    return f"{ms:,.{digits}f} ms"


def table(figures):
    sizes = sorted({n for runs in figures.values() for n in runs})
    lines = ["| operation | " + " | ".join(f"{n:,} entries" for n in sizes) + " |",
             "|---|" + "---:|" * len(sizes)]
    for name, runs in figures.items():
        cells = [milliseconds(runs[n]) if n in runs else "" for n in sizes]
        lines.append(f"| {name} | " + " | ".join(cells) + " |")
    return "\n".join(lines)


def svg(figures, path):
    width, height = 800, 480
    left, right, top, bottom = 70, 270, 20, 50
    sizes = sorted({n for name, *_ in LINES for n in figures.get(name, {})})
    times = [t for name, *_ in LINES for t in figures.get(name, {}).values()]
    x0, x1 = math.log10(min(sizes)), math.log10(max(sizes))
    y0, y1 = math.floor(math.log10(min(times))), math.ceil(math.log10(max(times)))

    def x(n):
        return left + (math.log10(n) - x0) / (x1 - x0) * (width - left - right)

    def y(ms):
        return height - bottom - (math.log10(ms) - y0) / (y1 - y0) * (height - top - bottom)

    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
           f'font-family="sans-serif" font-size="12">',
           f'<rect width="{width}" height="{height}" fill="white"/>']
    for e in range(y0, y1 + 1):
        label = f"{10 ** e:g} ms" if e < 3 else f"{10 ** (e - 3):g} s"
        out.append(f'<line x1="{left}" x2="{width - right}" y1="{y(10 ** e):.1f}" y2="{y(10 ** e):.1f}" '
                   f'stroke="#ddd"/><text x="{left - 6}" y="{y(10 ** e) + 4:.1f}" text-anchor="end">{label}</text>')
    for n in sizes:
        out.append(f'<line x1="{x(n):.1f}" x2="{x(n):.1f}" y1="{top}" y2="{height - bottom}" stroke="#ddd"/>'
                   f'<text x="{x(n):.1f}" y="{height - bottom + 18}" text-anchor="middle">{n:,}</text>')
    out.append(f'<text x="{(left + width - right) / 2:.1f}" y="{height - 10}" text-anchor="middle">'
               f'entries (log scale); wall-clock time, median (log scale)</text>')
    for i, (name, label, colour, dashed) in enumerate(LINES):
        runs = figures.get(name)
        if not runs:
            continue
        points = " ".join(f"{x(n):.1f},{y(t):.1f}" for n, t in sorted(runs.items()))
        dash = ' stroke-dasharray="6,4"' if dashed else ""
        out.append(f'<polyline points="{points}" fill="none" stroke="{colour}" stroke-width="2"{dash}/>')
        for n, t in sorted(runs.items()):
            out.append(f'<circle cx="{x(n):.1f}" cy="{y(t):.1f}" r="3" fill="{colour}"/>')
        ly = top + 10 + i * 20
        out.append(f'<line x1="{width - right + 15}" x2="{width - right + 40}" y1="{ly}" y2="{ly}" '
                   f'stroke="{colour}" stroke-width="2"{dash}/>'
                   f'<text x="{width - right + 46}" y="{ly + 4}">{label}</text>')
    out.append("</svg>")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    figures = medians(sys.argv[1])
    print(table(figures))
    svg(figures, sys.argv[2])


if __name__ == "__main__":
    main()
