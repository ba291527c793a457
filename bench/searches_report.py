# SPDX-License-Identifier: MIT
"""The knapsack searches side by side: kp-solve's annealing and the framework's other searches
alone (--method anneal, late-acceptance, tabu, iterated-local-search, parallel-tempering), each
with the same seconds of the clock and one thread (--jobs 1: parallel tempering's replicas then
share it), on two sets:

- the 0/1 knapsack's hard instances: kp-generate's groups family with large coefficients
  (-c 10000000000 -g 14), kept where the solver (exact solver and annealing) does not prove the
  answer within the budget;
- the multidimensional knapsack in the OR-Library layout: kp-generate mkp, Chu and Beasley's
  groups (m x n: 5x100, 10x250, 30x500 by default).

For each budget it prints, per family and method, the mean gap of the runs to the best bound
known (the tightest upper bound any run of the instance proved: for the 0/1 knapsack the exact
solver's, for the multidimensional one the linear relaxation's), the mean shortfall to the best
value any method found on the instance (in parts per million: on the 0/1 instances the bound's
own gap dwarfs the differences), how many instances the method found that best value on, and the
methods of the lowest mean shortfall. A selection that does not fit, or a value above a bound, is reported as a fault (exit
status 1).

Usage: /usr/bin/python3 bench/searches_report.py [--build build] [-t 1,10] [--seeds 3] [-j 6]
       [--zero-one 1000,10000] [--instances 2] [--mkp 5x100,10x250,30x500] [--csv FILE]
Standard library only."""
import argparse
import concurrent.futures
import csv
import json
import os
import statistics
import subprocess
import sys
import tempfile

METHODS = ("anneal", "late-acceptance", "tabu", "iterated-local-search", "parallel-tempering")
SHORT = {"anneal": "anneal", "late-acceptance": "LA", "tabu": "tabu",
         "iterated-local-search": "ILS", "parallel-tempering": "PT"}


def generate(kp_generate, arguments, path):
    with open(path, "w") as out:
        subprocess.run([kp_generate] + arguments, stdout=out, check=True)


def solve(kp_solve, path, method, seed, seconds):
    """One run's record (JSON) of `method` on the file at `path`."""
    command = [kp_solve, "--jobs", "1", "--no-progress", "-s", str(seed), "-t", str(seconds),
               "-o", "json", path]
    if method != "solver":
        command[1:1] = ["--method", method]
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"{' '.join(command)}: status {done.returncode}: {done.stderr.strip()}")
    return json.loads(done.stdout)


def instances(args, folder):
    """(family, name, path) of every instance of the report, written into `folder`."""
    made = []
    for n in args.zero_one:
        for k in range(1, args.instances + 1):
            path = os.path.join(folder, f"groups-{n}-{k}.txt")
            generate(args.kp_generate, ["groups", str(n), "-c", "10000000000", "-g", "14",
                                        "-s", str(k)], path)
            made.append((f"0-1 groups {n}", f"groups {n} seed {k}", path))
    for shape in args.mkp:
        m, n = shape.split("x")
        for k in range(1, args.instances + 1):
            path = os.path.join(folder, f"mkp-{shape}-{k}.txt")
            generate(args.kp_generate, ["mkp", n, "-m", m, "-s", str(k)], path)
            made.append((f"mkp {shape}", f"mkp {shape} seed {k}", path))
    return made


def report(args, made, seconds, pool, rows):
    """The table of one budget; the faults found."""
    faults = []
    # The solver once on each 0/1 instance: its bound, and whether it proves the answer.
    checks = {path: pool.submit(solve, args.kp_solve, path, "solver", 1, seconds)
              for family, _, path in made if family.startswith("0-1")}
    runs = {(path, method, seed): pool.submit(solve, args.kp_solve, path, method, seed, seconds)
            for _, _, path in made for method in METHODS for seed in range(1, args.seeds + 1)}
    table = {}  # family -> method -> [gaps], [shortfalls], hits
    kept = 0
    for family, name, path in made:
        records = {key[1:]: future.result() for key, future in runs.items() if key[0] == path}
        bounds = [r["upper_bound"] for r in records.values() if r["upper_bound"] is not None]
        if path in checks:
            check = checks[path].result()
            if check["optimum"] is not None:
                continue  # proved within the budget: not a hard instance for it
            if check["upper_bound"] is not None:
                bounds.append(check["upper_bound"])
        kept += 1
        bound = min(bounds)
        values = {}
        for (method, seed), record in records.items():
            run = record["runs"][0]
            if not run["feasible"] or run["profit"] > bound:
                faults.append(f"{name}: {method} seed {seed}: profit {run['profit']}, "
                              f"feasible {run['feasible']}, bound {bound}")
            values[(method, seed)] = run["profit"]
        best = max(values.values())
        for (method, seed), profit in values.items():
            entry = table.setdefault(family, {}).setdefault(method, [[], [], 0])
            entry[0].append(100.0 * (bound - profit) / bound)
            entry[1].append(1e6 * (best - profit) / best)
            rows.append([seconds, family, name, method, seed, profit, bound, best])
        for method in METHODS:
            if max(values[(method, s)] for s in range(1, args.seeds + 1)) == best:
                table[family][method][2] += 1
    print(f"\n{seconds} s a run, {args.seeds} seeds, one thread each; {kept} of {len(made)} "
          "instances (the 0/1 ones the solver proves within the budget are left out)")
    print("mean gap to the best bound known (%) / mean shortfall to the best value found (parts "
          "per million) / instances where the method found that value")
    header = f"{'family':<18}" + "".join(f"{SHORT[m]:>24}" for m in METHODS)
    print(header)
    for family, methods in table.items():
        cells = []
        for m in METHODS:
            gaps, shortfalls, hits = methods[m]
            count = len(gaps) // args.seeds
            cells.append(f"{statistics.mean(gaps):.4f} / {statistics.mean(shortfalls):.1f} "
                         f"/ {hits}/{count}")
        print(f"{family:<18}" + "".join(f"{c:>24}" for c in cells))
        lowest = min(statistics.mean(methods[m][1]) for m in METHODS)
        winners = [m for m in METHODS if statistics.mean(methods[m][1]) <= lowest + 1e-9]
        print(f"{'':<18}best: {', '.join(winners)}")
    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default="build", help="the build folder (kp-solve, kp-generate)")
    parser.add_argument("-t", "--seconds", default="1,10", help="budgets, comma separated")
    parser.add_argument("--seeds", type=int, default=3, help="runs of each method and instance")
    parser.add_argument("-j", "--jobs", type=int, default=6, help="processes at once")
    parser.add_argument("--zero-one", default="1000,10000", help="0/1 groups sizes")
    parser.add_argument("--mkp", default="5x100,10x250,30x500", help="m x n of the mkp groups")
    parser.add_argument("--instances", type=int, default=2, help="instances of each size")
    parser.add_argument("--csv", help="every run's row to this file")
    args = parser.parse_args()
    args.kp_solve = os.path.join(args.build, "kp-solve")
    args.kp_generate = os.path.join(args.build, "kp-generate")
    args.zero_one = [n for n in args.zero_one.split(",") if n]
    args.mkp = [s for s in args.mkp.split(",") if s]
    rows = []
    faults = []
    with tempfile.TemporaryDirectory() as folder, \
            concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        made = instances(args, folder)
        for seconds in [float(t) for t in args.seconds.split(",")]:
            faults += report(args, made, seconds, pool, rows)
    if args.csv:
        with open(args.csv, "w", newline="") as out:
            writer = csv.writer(out)
            writer.writerow(["seconds", "family", "instance", "method", "seed", "profit",
                             "best_bound", "best_value"])
            writer.writerows(rows)
    for fault in faults:
        print("fault:", fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
