# SPDX-License-Identifier: MIT
"""Each of kestrel.search()'s methods at the same time budget on two problems written in
Python, each with a priced cost(): the largest cut of a seeded random graph, and number
partitioning (signs for numbers whose signed sum is to be as near 0 as can be). Prints, per
method, the mean best value over the seeds (and its range) and the moves drawn a second.
With --loops, late acceptance and tabu search are set against the same searches written as
plain Python loops on the max-cut instead: their moves a second side by side, and the best
cuts (both draw their moves from random.Random(seed) alike).

    PYTHONPATH=build/python /usr/bin/python3 bench/python_searches.py --seconds 1 --seeds 5
    PYTHONPATH=build/python /usr/bin/python3 bench/python_searches.py --seconds 1 --loops

The methods run one after the other for each seed, so that the machine's load falls on all of
them alike; every method keeps its default knobs, parallel tempering on one thread."""
import argparse
import random
import statistics
import sys
import time

import kestrel

METHODS = ["annealing", "late-acceptance", "tabu", "iterated-local-search",
           "parallel-tempering"]


class MaxCut:
    """The largest cut of a random graph of n vertices and about n * degree / 2 edges of
    weights 1 to 10; a state is one side (0 or 1) per vertex, a move the vertex that changes
    sides."""

    def __init__(self, n, degree, seed):
        draw = random.Random(seed)
        self.n = n
        self.adjacent = [[] for _ in range(n)]
        for a in range(n):
            for b in range(a + 1, n):
                if draw.random() < degree / (n - 1):
                    w = draw.randint(1, 10)
                    self.adjacent[a].append((b, w))
                    self.adjacent[b].append((a, w))

    def initial_state(self):
        return [0] * self.n

    def random_move(self, sides, random):
        return random.randrange(self.n)

    def cost(self, sides, v):  # the change of the cut when v changes sides
        side = sides[v]
        return sum(w if sides[u] == side else -w for u, w in self.adjacent[v])

    def apply(self, sides, v):
        sides[v] ^= 1

    def energy(self, sides):
        return sum(w for a in range(self.n) for b, w in self.adjacent[a]
                   if a < b and sides[a] != sides[b])

    def copy(self, sides):
        return list(sides)


class Partition:
    """Signs for n random numbers below 10^12 whose signed sum is to be as near 0 as can be; a
    state is the signs followed by their signed sum, a move the index of the sign flipped."""

    def __init__(self, n, seed):
        draw = random.Random(seed)
        self.numbers = [draw.randrange(1, 10 ** 12) for _ in range(n)]

    def initial_state(self):
        return [1] * len(self.numbers) + [sum(self.numbers)]

    def random_move(self, state, random):
        return random.randrange(len(self.numbers))

    def cost(self, state, i):
        total = state[-1]
        return abs(total - 2 * state[i] * self.numbers[i]) - abs(total)

    def apply(self, state, i):
        state[-1] -= 2 * state[i] * self.numbers[i]
        state[i] = -state[i]

    def energy(self, state):
        return abs(sum(s * a for s, a in zip(state, self.numbers)))

    def copy(self, state):
        return list(state)


def late_acceptance_loop(problem, seconds, seed, length=1000):
    """search()'s late acceptance (maximising, default knobs) as a plain loop: moves a second
    and the best cut."""
    draw = random.Random(seed)
    state = problem.initial_state()
    value = best = problem.energy(state)
    history, k, moves = [value] * length, 0, 0
    start = time.perf_counter()
    while moves % 1000 or time.perf_counter() - start < seconds:
        moves += 1
        v = problem.random_move(state, draw)
        gain = problem.cost(state, v)
        if gain >= 0 or value + gain >= history[k]:
            problem.apply(state, v)
            value += gain
            best = max(best, value)
        history[k] = value
        k = (k + 1) % length
    return moves / (time.perf_counter() - start), best


def tabu_loop(problem, seconds, seed, tenure=10, sample=20):
    """search()'s tabu search (maximising, default knobs) as a plain loop."""
    draw = random.Random(seed)
    state = problem.initial_state()
    value = best = problem.energy(state)
    tabu, moves = [], 0
    start = time.perf_counter()
    while moves % 1000 or time.perf_counter() - start < seconds:
        chosen, chosen_gain = None, None
        for _ in range(sample):
            moves += 1
            v = problem.random_move(state, draw)
            gain = problem.cost(state, v)
            if v in tabu and not value + gain > best:
                continue  # tabu, and no new best
            if chosen is None or gain > chosen_gain:
                chosen, chosen_gain = v, gain
        if chosen is None:
            continue
        problem.apply(state, chosen)
        value += chosen_gain
        best = max(best, value)
        tabu = (tabu + [chosen])[-tenure:]
    return moves / (time.perf_counter() - start), best


def against_loops(problem, seconds, seeds):
    print("| search | seed | loop's moves/s | search()'s | search / loop | loop's cut | "
          "search()'s |")
    print("|---|---|---|---|---|---|---|")
    for method, loop in (("late-acceptance", late_acceptance_loop), ("tabu", tabu_loop)):
        for seed in range(1, seeds + 1):
            rate, cut = loop(problem, seconds, seed)
            result = kestrel.search(problem, method, minimize=False, seed=seed,
                                    time_limit=seconds)
            searched = result.iterations / result.seconds
            print(f"| {method} | {seed} | {rate:,.0f} | {searched:,.0f} | {searched / rate:.2f} | "
                  f"{cut} | {result.value:g} |")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--seconds", type=float, default=1.0, help="each run's time budget")
    parser.add_argument("--seeds", type=int, default=5, help="runs of each method per problem")
    parser.add_argument("--loops", action="store_true",
                        help="set two searches against plain Python loops instead")
    arguments = parser.parse_args()
    if arguments.loops:
        against_loops(MaxCut(300, 10, 1), arguments.seconds, min(arguments.seeds, 3))
        return
    problems = [("max-cut, 300 vertices (larger is better)", MaxCut(300, 10, 1), False),
                ("partition, 200 numbers (|sum|, smaller is better)", Partition(200, 1), True)]
    print(f"{arguments.seconds:g} s a run, seeds 1 to {arguments.seeds}, "
          f"kestrel {kestrel.__version__}, Python {sys.version.split()[0]}\n")
    for title, problem, minimize in problems:
        values = {m: [] for m in METHODS}
        rates = {m: [] for m in METHODS}
        for seed in range(1, arguments.seeds + 1):
            for method in METHODS:
                result = kestrel.search(problem, method, minimize=minimize, seed=seed,
                                        time_limit=arguments.seconds)
                assert result.value == problem.energy(result.state), method
                values[method].append(result.value)
                rates[method].append(result.iterations / result.seconds)
        ranked = sorted(METHODS, key=lambda m: statistics.mean(values[m]) * (1 if minimize else -1))
        print(f"{title}\n")
        print("| method | mean best | best to worst | moves/s (median) |")
        print("|---|---|---|---|")
        for method in ranked:
            v = values[method]
            best, worst = (min(v), max(v)) if minimize else (max(v), min(v))
            print(f"| {method} | {statistics.mean(v):.6g} | {best:.6g} to {worst:.6g} | "
                  f"{statistics.median(rates[method]):,.0f} |")
        print()


if __name__ == "__main__":
    main()
