# SPDX-License-Identifier: MIT
"""The Python package: the solver on shipped instances, seeded determinism, errors, the
annealing over a problem written in Python, stopping it (observers, Ctrl-C), the result type
and its agreement with kp-solve's records, signatures and stubs, and NumPy input."""
import importlib.util
import inspect
import json
import itertools
import os
import pickle
import re
import signal
import statistics
import subprocess
import sys
import threading
import time
import warnings

import pytest

import kestrel

DATA = os.environ.get("KP_DATA", os.path.join(os.path.dirname(__file__), "..", "..", "data"))
INSTANCES = os.path.join(DATA, "instances")


def optima():
    with open(os.path.join(INSTANCES, "optima.tsv")) as table:
        rows = [line.split() for line in table if line.strip() and not line.startswith("#")]
    return {name: int(optimum) for name, _, _, optimum in rows}


@pytest.mark.parametrize("name", ["knapPI_1_100_1000_1", "knapPI_3_1000_1000_1", "f8_l-d_kp_23_10000"])
def test_solve_reaches_the_known_optimum(name):
    instance = kestrel.read_instance(os.path.join(INSTANCES, name + ".txt"))
    result = kestrel.solve(instance.profits, instance.weights, instance.capacity, time_limit=2, seed=1)
    assert result.feasible
    assert result.value == optima()[name]
    assert result.weight <= instance.capacity
    assert result.value == sum(instance.profits[i] for i in result.items)
    assert result.greedy <= result.value <= result.dantzig_bound


def test_the_default_proves_at_once_what_the_exact_solver_settles():
    started = time.monotonic()
    result = kestrel.solve([10, 6, 8], [9, 11, 5], 20)
    assert result.proven_optimal and result.value == 18 and result.bound == 18
    assert result.gap == 0.0 and result.stop == "optimum"
    assert time.monotonic() - started < 0.5  # it used to take the whole second, unproved


@pytest.mark.parametrize("method", ["default", "anneal"])
def test_the_same_seed_gives_the_same_result(method):
    instance = kestrel.generate("strongly-correlated", 2000, seed=5)
    runs = [kestrel.solve_instance(instance, iterations=10 ** 6, seed=9, runs=3, jobs=j, method=method)
            for j in (1, 3)]
    assert runs[0].items == runs[1].items
    assert [r.value for r in runs[0].runs] == [r.value for r in runs[1].runs]
    assert runs[0].seeds == [9, 10, 11]
    if method == "anneal":
        assert runs[0].iterations == 10 ** 6 and runs[0].stop == "iterations"
    else:
        assert runs[0].proven_optimal and runs[0].stop == "optimum"


def test_runs_go_on_when_threads_cannot_be_created():
    # Under a small address space most thread stacks cannot be had: the runs share those there are.
    script = ("import resource, kestrel\n"
              "resource.setrlimit(resource.RLIMIT_AS, (4 * 10 ** 9, 4 * 10 ** 9))\n"
              "r = kestrel.solve([10, 6, 8], [9, 11, 5], 20, runs=1000, jobs=1000, time_limit=0.01)\n"
              "print(r.value, len(r.runs))\n")
    out = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=120)
    assert out.returncode == 0, out.stderr
    assert out.stdout.split() == ["18", "1000"]


def test_an_iteration_budget_alone_has_no_time_limit():
    instance = kestrel.generate("uncorrelated", 1000, seed=2)
    counts = {kestrel.solve_instance(instance, iterations=3 * 10 ** 6, seed=1, method="anneal").iterations
              for _ in range(2)}
    assert counts == {3 * 10 ** 6}


def test_int64_buffers_and_any_sequence_of_integers():
    import array
    profits, weights = [10, 6, 8, 3, 7], [9, 11, 5, 2, 8]
    expected = kestrel.solve(profits, weights, 20, method="exact")
    for p, w in [(array.array("q", profits), array.array("q", weights)), (tuple(profits), range(1, 6)),
                 (iter(profits), (x for x in weights))]:
        result = kestrel.solve(p, w, 20, method="exact")
        assert result.proven_optimal
    assert kestrel.solve(array.array("q", profits), array.array("q", weights), 20, method="exact").value == expected.value


def test_the_exact_and_greedy_methods_and_the_formats():
    with pytest.warns(UserWarning, match="wrong_x: its x has profit 5"):  # as kp-solve notes it
        three = kestrel.read_instances(os.path.join(DATA, "..", "tests", "fixtures", "formats",
                                                    "three.csv"))
    assert [i.optimum for i in three] == [21, 36, None]  # the third one's x does not give its z
    for instance in three[:2]:
        exact = kestrel.solve_instance(instance, method="exact")
        assert exact.proven_optimal and exact.value == instance.optimum
    pairs = kestrel.read_instance(os.path.join(INSTANCES, "pairs", "f1_l-d_kp_10_269"))
    plain = kestrel.read_instance(os.path.join(INSTANCES, "f1_l-d_kp_10_269.txt"))
    assert (pairs.profits, pairs.weights, pairs.capacity) == (plain.profits, plain.weights, plain.capacity)
    assert kestrel.solve_instance(plain, method="greedy").value == 294


@pytest.mark.parametrize("call, message", [
    (lambda: kestrel.solve([1, 2], [1], 3), "differ in length"),
    (lambda: kestrel.solve([2 ** 64], [1], 3), "does not fit in 64 bits"),
    (lambda: kestrel.solve([1], [1], -2 ** 63 - 1), "does not fit in 64 bits"),
    (lambda: kestrel.solve([2 ** 62, 2 ** 62], [1, 1], 3), "more than 64 bits"),
    (lambda: kestrel.solve([1], [1], 3, time_limit=-1), "must not be negative"),
    (lambda: kestrel.solve([1], [1], 3, time_limit=0, iterations=0), "at least 1"),
    (lambda: kestrel.solve([1], [1], 3, time_limit=0), "needs an iteration budget"),
    (lambda: kestrel.solve([1], [1], 3, jobs=5000), "from 1 to 4096"),
    (lambda: kestrel.solve([1], [1], 3, method="magic"), "method must be"),
    # Run r uses seed + r: the seeds once wrapped to 0, 1, ...
    (lambda: kestrel.solve([1], [1], 3, seed=2 ** 32 - 1, runs=3), "seed . runs - 1 must be at most"),
    (lambda: kestrel.generate("correlated", 10), "no family"),
    (lambda: kestrel.generate("uncorrelated", 10 ** 9), "at most 100000000 items"),
    (lambda: kestrel.generate("uncorrelated", 10, range=2 ** 62), "range must be from 1"),
    (lambda: kestrel.generate("uncorrelated", 10, range=0), "range must be from 1"),
    (lambda: kestrel.generate("uncorrelated-similar-weights", 10, range=50), "takes no range"),
    (lambda: kestrel.anneal(object(), iterations=10), "lacks its initial_state"),
    # Out of the range the compiled side holds: they showed the binding's "incompatible
    # function arguments" and the types it supports.
    (lambda: kestrel.solve([1], [1], 3, seed=-1), "seed must be from 0 to 4294967295, not -1"),
    (lambda: kestrel.solve_instance(kestrel.generate("circle", 5), seed=2 ** 32), "seed must be from 0"),
    (lambda: kestrel.anneal(object(), iterations=10, seed=-1), "seed must be from 0 to 4294967295"),
    (lambda: kestrel.generate("uncorrelated", 10, seed=-1), "seed must be from 0 to 4294967295"),
    (lambda: kestrel.solve([1], [1], 3, iterations=-1), "iterations must be at least 1, not -1"),
    (lambda: kestrel.solve([1], [1], 3, runs=2 ** 40), "runs must be from 1 to"),
    (lambda: kestrel.anneal(object(), iterations=10, stage_iterations=-5),
     "stage_iterations must be at least 1"),
    (lambda: kestrel.generate("uncorrelated", -1), "n must be at least 0"),
    (lambda: kestrel.generate("uncorrelated", 10, range=2 ** 70), "range does not fit in 64 bits"),
])
def test_bad_input_raises_value_error(call, message):
    with pytest.raises(ValueError, match=message):
        call()


# Paths that cannot be read raise the OSError of their kind (they raised ValueError); content
# that is no instance raises ValueError.
@pytest.mark.parametrize("make, error", [
    (lambda d: os.path.join(d, "missing.txt"), FileNotFoundError),
    (lambda d: d, IsADirectoryError),
    (lambda d: open(os.path.join(d, "bad.txt"), "w").write("3 10 1 2") and
     os.path.join(d, "bad.txt"), ValueError),
])
def test_read_instance_raises_the_error_of_its_kind(tmp_path, make, error):
    with pytest.raises(error):
        kestrel.read_instance(make(str(tmp_path)))


MKP = "3 2 0\n10 6 8\n5 4 3\n2 6 4\n8 8\n"  # its optimum 18: items 0 and 2


@pytest.mark.parametrize("text, problem, count", [
    (MKP, "auto", 1),
    ("3 2 0 10 6 8 5 4 3 2 6 4 8 8", "multidimensional", 1),  # however its numbers wrap
    ("2\n" + MKP + "2 1 0\n1 1\n1 1\n1\n", "auto", 2),
])
def test_a_multidimensional_file_is_read_as_multidimensional(tmp_path, text, problem, count):
    # It was read as a 0/1 instance of capacity 2 (its profits [0, 10, 6, ...]).
    path = tmp_path / "mkp.txt"
    path.write_text(text)
    found = kestrel.read_instances(str(path), problem=problem)
    assert len(found) == count
    first = found[0]
    assert isinstance(first, kestrel.MultidimensionalInstance)
    assert (first.profits, first.weights, first.capacities) == ([10, 6, 8], [[5, 4, 3], [2, 6, 4]], [8, 8])
    result = kestrel.solve_instance(first, seed=1, time_limit=5)
    assert (result.value, result.items, result.proven_optimal) == (18, [0, 2], True)
    assert result.loads == [8, 6]
    again = kestrel.solve_instance(first, seed=1, time_limit=5)  # its relaxation solved once
    assert again.value == 18
    with pytest.raises(ValueError, match="holds no 0-1 instance"):
        kestrel.read_instances(str(path), problem="0-1")
    made = kestrel.MultidimensionalInstance([10, 6, 8], [[5, 4, 3], [2, 6, 4]], [8, 8])
    assert kestrel.solve_instance(made, seed=1, time_limit=5).value == 18


def test_the_multidimensional_family_is_generated_as_kp_generate_writes_it(tmp_path):
    assert "mkp" in kestrel.families()
    made = kestrel.generate("mkp", 30, seed=4, constraints=3, tightness=0.25)
    assert isinstance(made, kestrel.MultidimensionalInstance)
    assert (len(made), len(made.weights), len(made.capacities)) == (30, 3, 3)
    generated = os.environ.get("KP_GENERATE")
    if generated:  # the same instance as kp-generate's, read back through the seam
        path = tmp_path / "mkp.txt"
        with open(path, "w") as out:
            subprocess.run([generated, "mkp", "30", "-m", "3", "-t", "0.25", "-s", "4"],
                           stdout=out, check=True)
        read = kestrel.read_instance(str(path))
        assert (read.profits, read.weights, read.capacities) == (
            made.profits, made.weights, made.capacities)
    with pytest.raises(ValueError):
        kestrel.generate("mkp", 30, range=100)


@pytest.mark.parametrize("text, problem, kind, optimum, counts", [
    ("3 10\n5 4 2\n4 3 5\n3 2 1\n", "auto", "BoundedInstance", 13, [1, 2, 0]),
    ("3 10\n5 4 3\n6 5 2\n", "unbounded", "UnboundedInstance", 15, [0, 0, 5]),
])
def test_each_model_s_file_is_read_as_its_own_instance(tmp_path, text, problem, kind, optimum,
                                                       counts):
    # A bounded file, and a 0/1 file read as unbounded, raised "no Python type yet".
    path = tmp_path / "instance.txt"
    path.write_text(text)
    found = kestrel.read_instance(str(path), problem=problem)
    assert type(found).__name__ == kind and len(found) == 3
    result = kestrel.solve_instance(found, seed=1)
    assert (result.value, result.counts, result.proven_optimal) == (optimum, counts, True)
    made = type(found)(found.profits, found.weights, *((found.copies,) if kind == "BoundedInstance"
                                                       else ()), found.capacity)
    assert kestrel.solve_instance(made, seed=1).value == optimum


def test_reading_says_what_kp_solve_notes(tmp_path):
    # Three lines of three after "3 10", ending in 0 or 1: a plain file with its vector, or a
    # bounded one; read as plain, with the doubt said (it was said to nobody).
    path = tmp_path / "three.txt"
    path.write_text("3 10\n6 4 1\n5 1 0\n1 0 1\n")
    with pytest.warns(UserWarning, match="read as the 0/1 layout, not as bounded"):
        found = kestrel.read_instance(str(path))
    assert found.profits == [6, 4, 1]


def test_a_relaxation_cut_short_is_solved_again_by_a_larger_budget():
    # The first solve's budget cut it short; the instance kept it as none for good.
    made = kestrel.generate("mkp", 1500, seed=2, constraints=30)
    short = kestrel.solve_instance(made, time_limit=0.0005, seed=1)
    assert short.dantzig_bound is None
    again = kestrel.solve_instance(made, iterations=1000, seed=1)
    assert again.dantzig_bound is not None and again.upper_bound >= again.value


def unbounded_optimum(profits, weights, capacity):
    best = [0] * (capacity + 1)
    for c in range(1, capacity + 1):
        best[c] = max([best[c - 1]] + [best[c - w] + p for p, w in zip(profits, weights) if w <= c])
    return best[capacity]


@pytest.mark.parametrize("seed", range(1, 6))
def test_the_unbounded_knapsack_matches_its_dynamic_program(seed):
    import random
    r = random.Random(seed)
    weights = [r.randint(1, 30) for _ in range(6)]
    profits = [r.randint(1, 40) for _ in range(6)]
    capacity = r.randint(0, 100)
    result = kestrel.solve(profits, weights, capacity, problem="unbounded", seed=1)
    assert result.proven_optimal and result.value == unbounded_optimum(profits, weights, capacity)
    assert sum(c * w for c, w in zip(result.counts, weights)) <= capacity
    assert sum(c * p for c, p in zip(result.counts, profits)) == result.value
    assert result.items == [i for i, c in enumerate(result.counts) if c > 0]
    assert kestrel.solve(profits, weights, capacity, seed=1).counts is None


def bounded_optimum(profits, weights, copies, capacity):
    best = {0: 0}  # weight: the most profit
    for p, w, b in zip(profits, weights, copies):
        grown = dict(best)
        for weight, profit in best.items():
            for k in range(1, b + 1):
                if weight + k * w > capacity:
                    break
                grown[weight + k * w] = max(grown.get(weight + k * w, 0), profit + k * p)
        best = grown
    return max(best.values())


@pytest.mark.parametrize("seed", range(1, 6))
def test_the_bounded_knapsack_matches_its_dynamic_program(seed):
    import random
    r = random.Random(seed)
    weights = [r.randint(1, 30) for _ in range(6)]
    profits = [r.randint(1, 40) for _ in range(6)]
    copies = [r.randint(0, 5) for _ in range(6)]  # copies of 0, and more than fit
    capacity = r.randint(0, 100)
    result = kestrel.solve(profits, weights, capacity, copies=copies, seed=1)
    assert result.proven_optimal
    assert result.value == bounded_optimum(profits, weights, copies, capacity)
    assert all(0 <= c <= b for c, b in zip(result.counts, copies))
    assert sum(c * w for c, w in zip(result.counts, weights)) <= capacity
    assert result.items == [i for i, c in enumerate(result.counts) if c > 0]


def multiple_choice_optimum(profits, weights, classes, capacity):
    members = [[i for i, k in enumerate(classes) if k == c] for c in range(max(classes) + 1)]
    fitting = [sum(profits[i] for i in pick) for pick in itertools.product(*members)
               if sum(weights[i] for i in pick) <= capacity]
    return max(fitting) if fitting else None


def multiple_optimum(profits, weights, capacities):
    best = None
    for assignment in itertools.product(range(-1, len(capacities)), repeat=len(profits)):
        loads = [sum(w for w, k in zip(weights, assignment) if k == j)
                 for j in range(len(capacities))]
        if all(load <= c for load, c in zip(loads, capacities)):
            profit = sum(p for p, k in zip(profits, assignment) if k >= 0)
            best = profit if best is None else max(best, profit)
    return best


@pytest.mark.parametrize("seed", range(1, 6))
def test_the_multiple_choice_and_multiple_knapsacks_match_enumeration(seed):
    import random
    r = random.Random(seed)
    profits = [r.randint(1, 40) for _ in range(7)]
    weights = [r.randint(1, 30) for _ in range(7)]
    classes = [r.randint(0, 2) for _ in range(7)]
    classes = [sorted(set(classes)).index(k) for k in classes]  # every class holds an item
    capacity = r.randint(10, 60)
    chosen = kestrel.solve(profits, weights, capacity, classes=classes, seed=1)
    optimum = multiple_choice_optimum(profits, weights, classes, capacity)
    if optimum is None:
        assert not chosen.feasible and chosen.stop == "infeasible"
    else:
        assert chosen.proven_optimal and chosen.value == optimum
        members = [[i for i, k in enumerate(classes) if k == c] for c in range(max(classes) + 1)]
        assert chosen.items == sorted(members[c][j] for c, j in enumerate(chosen.choices))
    capacities = [r.randint(0, 40) for _ in range(2)]
    packed = kestrel.solve(profits[:6], weights[:6], capacities, problem="multiple", seed=1)
    assert packed.proven_optimal
    assert packed.value == multiple_optimum(profits[:6], weights[:6], capacities)
    assert packed.loads == [sum(w for w, k in zip(weights, packed.assignment) if k == j)
                            for j in range(2)]
    assert packed.items == [i for i, k in enumerate(packed.assignment) if k >= 0]
    assert packed.choices is None and chosen.assignment is None


@pytest.mark.parametrize("text, kind, optimum, field, value", [
    ("2 10\n2\n6 2\n5 3\n3\n8 6\n9 7\n1 1\n", "MultipleChoiceInstance", 15, "choices", [0, 1]),
    ("4 2\n10 8\n10 9\n6 4\n8 5\n5 3\n", "MultipleInstance", 23, "assignment", [0, -1, 1, 1]),
])
def test_the_multiple_choice_and_multiple_layouts_are_read_as_their_instances(
        tmp_path, text, kind, optimum, field, value):
    path = tmp_path / "instance.txt"
    path.write_text(text)
    found = kestrel.read_instance(str(path))
    assert type(found).__name__ == kind and found.name == str(path)
    result = kestrel.solve_instance(found, seed=1)
    assert (result.value, getattr(result, field), result.proven_optimal) == (optimum, value, True)
    made = (kestrel.MultipleChoiceInstance(found.profits, found.weights, found.classes,
                                           found.capacity)
            if kind == "MultipleChoiceInstance"
            else kestrel.MultipleInstance(found.profits, found.weights, found.capacities))
    assert kestrel.solve_instance(made, seed=1).value == optimum


@pytest.mark.parametrize("call, error", [
    (lambda: kestrel.solve([1], [1], 5, problem="multiple-choice"), ValueError),
    (lambda: kestrel.solve([1], [1], 5, classes=[0], problem="0-1"), ValueError),
    (lambda: kestrel.solve([1], [1], 5, classes=[0], copies=[1]), ValueError),
    (lambda: kestrel.solve([1, 2], [1, 1], 5, classes=[0, 2]), ValueError),  # class 1 empty
    (lambda: kestrel.solve([1], [1], 5, problem="multiple"), TypeError),
    (lambda: kestrel.solve([1], [1], [], problem="multiple"), ValueError),  # no knapsack
    (lambda: kestrel.solve([1], [1], 5, problem="bounded"), ValueError),
    (lambda: kestrel.solve([1], [1], 5, copies=[2], problem="unbounded"), ValueError),
    (lambda: kestrel.solve([1], [1], [5], problem="0-1"), TypeError),
    (lambda: kestrel.solve([1], [1], 5, problem="multidimensional"), TypeError),
    (lambda: kestrel.solve([1], [1], 5, problem="bounded-ish"), ValueError),
])
def test_a_problem_named_must_fit_its_arguments(call, error):
    with pytest.raises(error):
        call()


def test_a_result_read_as_a_dict_names_the_attribute():
    result = kestrel.solve([3, 4], [2, 3], 4, seed=1, iterations=100)
    with pytest.raises(TypeError, match=r"use its attribute \.profit"):
        result["profit"]


class BadIndex:
    def __index__(self):
        raise OverflowError("no index here")


class StrEnergy:
    def initial_state(self):
        return 0

    def random_move(self, state, random):
        return 1

    def apply(self, state, move):
        return state + move

    def energy(self, state):
        return "low"


# Wrong types are TypeError (they were ValueError, SystemError or "Unable to cast"), and an
# exception raised by the caller's own __index__ comes through as it is.
@pytest.mark.parametrize("call, error, message", [
    (lambda: kestrel.solve([1.5], [1], 3), TypeError, "profit 0 is not an integer but float"),
    (lambda: kestrel.solve([1], ["2"], 3), TypeError, "weight 0 is not an integer but str"),
    (lambda: kestrel.solve([BadIndex()], [1], 3), OverflowError, "no index here"),
    (lambda: kestrel.anneal(StrEnergy(), iterations=10), TypeError, "energy.. must return a number"),
    # A capacity of 20.0 was taken for a sequence of capacities: "'int' object is not iterable".
    (lambda: kestrel.solve([1], [1], 20.0), TypeError, "capacity must be an integer, or a sequence"),
    (lambda: kestrel.Instance([1], [1], 20.0), TypeError, "capacity must be an integer, not float"),
    (lambda: kestrel.solve([1, 2], [3, 4], [5]), TypeError, "weights must be rows of integers.*row 1 is int"),
    (lambda: kestrel.solve([1], [1], 3, seed=1.5), TypeError, "seed must be an integer, not float"),
    (lambda: kestrel.solve([1], [1], 3, time_limit="1"), TypeError, "time_limit must be a number, not str"),
    (lambda: kestrel.solve([1], [1], 3, method=None), TypeError, "method must be a string, not NoneType"),
    (lambda: kestrel.anneal(object(), iterations=10, start_acceptance=None), TypeError,
     "start_acceptance must be a number"),
])
def test_wrong_types(call, error, message):
    with pytest.raises(error, match=message):
        call()


class MaxCut:
    """The largest cut of a small weighted graph: a state is one side per vertex."""

    def __init__(self, weights, priced):
        self.w = weights
        self.n = len(weights)
        if priced:
            self.cost = self._cost

    def initial_state(self):
        return [0] * self.n

    def random_move(self, state, random):
        return random.randrange(self.n)

    def apply(self, state, v):
        state[v] ^= 1

    def energy(self, state):
        return sum(self.w[a][b] for a in range(self.n) for b in range(a + 1, self.n) if state[a] != state[b])

    def _cost(self, state, v):  # the change of the cut when v changes sides
        return sum(self.w[v][u] * (1 if state[u] == state[v] else -1) for u in range(self.n) if u != v)

    def copy(self, state):
        return list(state)


def graph(n, seed):
    import random
    r = random.Random(seed)
    w = [[0] * n for _ in range(n)]
    for a in range(n):
        for b in range(a + 1, n):
            w[a][b] = w[b][a] = r.randint(0, 9)
    return w


@pytest.mark.parametrize("priced", [True, False])
def test_anneal_reaches_the_brute_force_maximum_cut(priced):
    problem = MaxCut(graph(10, 3), priced)
    best = max(problem.energy(list(bits)) for bits in itertools.product([0, 1], repeat=problem.n))
    stages = []
    result = kestrel.anneal(problem, minimize=False, iterations=20000, seed=4, observer=stages.append)
    assert result.energy == best
    assert problem.energy(result.state) == best
    assert result.iterations == 20000 and result.stop == "iterations"
    assert stages and stages[-1]["iterations"] == 20000
    again = kestrel.anneal(problem, minimize=False, iterations=20000, seed=4)
    assert again.state == result.state


def test_anneal_inside_an_anneal_callback():
    # An inner anneal() once left the outer one's copier null: a segfault on its next copy.
    problem = MaxCut(graph(8, 5), True)
    inner = []

    def observer(stage):
        inner.append(kestrel.anneal(MaxCut(graph(6, 1), True), minimize=False, iterations=500, seed=1))

    class Nested(MaxCut):
        def energy(self, state):
            kestrel.anneal(MaxCut(graph(4, 2), True), minimize=False, iterations=50, seed=2)
            return super().energy(state)

    result = kestrel.anneal(problem, minimize=False, iterations=3000, seed=4, observer=observer)
    assert inner and result.energy == problem.energy(result.state)
    nested = Nested(graph(8, 5), True)
    again = kestrel.anneal(nested, minimize=False, iterations=300, seed=4)
    assert again.energy == MaxCut.energy(nested, again.state)


def interrupted_run(script):
    """Runs `script` in a child Python, sends it SIGINT half a second after it prints "ready",
    and returns what it printed after that, the seconds it took to end, and its status."""
    child = subprocess.Popen([sys.executable, "-c", script], stdout=subprocess.PIPE, text=True,
                             env=dict(os.environ))
    assert child.stdout.readline().strip() == "ready"
    time.sleep(0.5)
    sent = time.monotonic()
    child.send_signal(signal.SIGINT)
    out, _ = child.communicate(timeout=30)
    return out, time.monotonic() - sent, child.returncode


# Nine groups of nearly equal items (Jooken, Leyman and De Causmaecker's hard family): far from
# proved in a minute (five groups are proved in milliseconds).
HARD_GROUPS = (
    "import random\n"
    "draw = random.Random(1)\n"
    "profits = [draw.randint(1, 200) for _ in range(200)]\n"
    "weights = [draw.randint(1, 200) for _ in range(200)]\n"
    "for j in range(1, 10):\n"
    "    base = int((1 / 2 ** j + 1e-4) * 10 ** 8)\n"
    "    profits += [base + draw.randint(1, 200) for _ in range(90)]\n"
    "    weights += [base + draw.randint(1, 200) for _ in range(90)]\n"
    "inst = kestrel.Instance(profits, weights, 10 ** 8)\n"
)


# The default on an instance that takes the exact solver minutes, and the annealing alone;
# a single run goes on in the calling thread, which looks for Ctrl-C as it runs.
@pytest.mark.parametrize("method, make, runs", [
    ("default", HARD_GROUPS, 2),
    ("default", HARD_GROUPS, 1),
    ("anneal", "inst = kestrel.generate('strongly-correlated', 20000, seed=2)\n", 2),
    ("anneal", "inst = kestrel.generate('strongly-correlated', 20000, seed=2)\n", 1)])
def test_ctrl_c_raises_keyboard_interrupt(method, make, runs):
    script = (
        "import kestrel, sys\n"
        + make +
        "print('ready', flush=True)\n"
        "try:\n"
        f"    kestrel.solve_instance(inst, time_limit=60, seed=1, runs={runs}, jobs=4, method='{method}')\n"
        "except KeyboardInterrupt:\n"
        "    print('interrupted', flush=True)\n"
    )
    out, seconds, status = interrupted_run(script)
    assert out.strip() == "interrupted"
    assert seconds < 5
    assert status == 0


def test_an_observer_that_answers_true_stops_the_run():
    problem = MaxCut(graph(10, 3), True)
    seen = []

    def observer(stage):
        seen.append(stage["stage"])
        return len(seen) == 3

    result = kestrel.anneal(problem, minimize=False, iterations=10 ** 6, seed=1, observer=observer,
                            stage_iterations=100)
    assert result.stop == "callback" and result.iterations == 300 and seen == [1, 2, 3]
    solved = kestrel.solve_instance(kestrel.generate("strongly-correlated", 3000, seed=3), seed=1,
                                    method="anneal", time_limit=30, observer=lambda stage: True)
    assert solved.stop == "callback" and solved.runs[0].stop == "callback"
    assert solved.seconds < 5 and solved.feasible


class RaisingTruth:
    def __bool__(self):
        raise ZeroDivisionError("no truth here")


def raise_value_error(stage):
    raise ValueError("stop here")


# An observer's exception reaches the caller under every method: under the default it once
# aborted the interpreter (the exact solver's thread was still running), and one raised by the
# answer's truth value was lost.
@pytest.mark.parametrize("observer, error", [(raise_value_error, ValueError),
                                             (lambda stage: RaisingTruth(), ZeroDivisionError)])
@pytest.mark.parametrize("method", ["default", "anneal"])
def test_an_observer_that_raises_raises_in_the_caller(observer, error, method):
    # Its exact solver takes about a second: the annealing reports stages before.
    instance = kestrel.generate("strongly-correlated", 10000, range=100000, seed=1)
    with pytest.raises(error):
        kestrel.solve_instance(instance, time_limit=0.5, jobs=2, method=method, observer=observer)
    problem = MaxCut(graph(10, 3), True)
    with pytest.raises(error):
        kestrel.anneal(problem, iterations=10 ** 5, seed=1, observer=observer)


def test_other_python_threads_run_while_an_instance_is_prepared():
    # Ranking 10^7 items takes about 0.5 s, once all of it under the interpreter's lock: the
    # other thread's first tick came 0.7 s after the call.
    big = kestrel.generate("strongly-correlated", 10 ** 7, range=100, seed=1)
    ticks = []
    done = threading.Event()

    def counter():
        while not done.is_set():
            ticks.append(time.perf_counter())
            time.sleep(0.001)

    thread = threading.Thread(target=counter)
    thread.start()
    time.sleep(0.05)
    started = time.perf_counter()
    kestrel.solve_instance(big, time_limit=0.5, seed=1)
    ended = time.perf_counter()
    done.set()
    thread.join()
    inside = [t for t in ticks if started <= t <= ended]
    assert inside and inside[0] - started < 0.2


def random_multidimensional(n, m, seed):
    import random
    r = random.Random(seed)
    rows = [[r.randint(1, 100) for _ in range(n)] for _ in range(m)]
    return [r.randint(1, 100) for _ in range(n)], rows, [sum(row) // 2 for row in rows]


@pytest.mark.parametrize("budget", [dict(iterations=10 ** 6), dict(time_limit=0.2)])
def test_the_observer_hears_every_multidimensional_run(budget):
    # Each run's stages, as a 0/1 run's (it was never called), and a true answer ends the run
    # and the runs after it.
    profits, rows, capacities = random_multidimensional(40, 3, 5)
    heard = []
    result = kestrel.solve(profits, rows, capacities, seed=1, runs=2, jobs=1, method="anneal",
                           observer=heard.append, **budget)
    assert {s["run"] for s in heard} == {1, 2}
    for number, run in enumerate(result.runs, 1):
        stages = [s for s in heard if s["run"] == number]
        assert [s["stage"] for s in stages] == list(range(1, len(stages) + 1))
        assert all(s["temperature"] > 0 and s["best"] <= run.value for s in stages)
        assert stages[-1]["iterations"] <= run.iterations
    stopped = kestrel.solve(profits, rows, capacities, seed=1, runs=3, jobs=1, method="anneal",
                            observer=lambda stage: True, **budget)
    assert [r.stop for r in stopped.runs] == ["callback"] * 3
    assert stopped.runs[0].iterations < result.runs[0].iterations


def test_solve_tells_the_observer_of_every_run():
    stages = []
    kestrel.solve_instance(kestrel.generate("weakly-correlated", 1000, seed=4), method="anneal",
                           iterations=200000, seed=1, runs=2, jobs=2, observer=stages.append)
    assert {s["run"] for s in stages} == {1, 2}  # as the runs of kp-solve's records
    assert all(s["best"] > 0 for s in stages)
    assert max(s["iterations"] for s in stages) == 200000


@pytest.mark.parametrize("call", ["anneal", "solve"])
def test_ctrl_c_can_return_the_best_so_far(call):
    script = (
        "import kestrel\n"
        "class Walk:\n"
        "    def initial_state(self): return 0\n"
        "    def random_move(self, state, random): return random.choice((-1, 1))\n"
        "    def apply(self, state, move): return state + move\n"
        "    def energy(self, state): return abs(state - 1000)\n"
        "    def cost(self, state, move): return abs(state + move - 1000) - abs(state - 1000)\n"
        "print('ready', flush=True)\n"
        "if '" + call + "' == 'anneal':\n"
        "    r = kestrel.anneal(Walk(), time_limit=60, seed=1, on_interrupt='return')\n"
        "else:\n"
        "    inst = kestrel.generate('strongly-correlated', 20000, seed=2)\n"
        "    r = kestrel.solve_instance(inst, time_limit=60, seed=1, method='anneal', on_interrupt='return')\n"
        "print(r.stop, r.iterations > 0, flush=True)\n"
    )
    out, _, _ = interrupted_run(script)
    assert out.split() == ["interrupted", "True"]


def brute_force(profits, rows, capacities):
    best = 0
    for chosen in itertools.product([0, 1], repeat=len(profits)):
        if all(sum(w * x for w, x in zip(row, chosen)) <= c for row, c in zip(rows, capacities)):
            best = max(best, sum(p * x for p, x in zip(profits, chosen)))
    return best


@pytest.mark.parametrize("method", ["solver", "anneal", "greedy"])
def test_a_matrix_of_weights_and_capacities_solve_the_multidimensional_knapsack(method):
    profits = [10, 6, 8, 7, 3, 9, 4]
    rows = [[5, 4, 3, 6, 2, 5, 1], [2, 7, 6, 3, 4, 6, 2], [4, 1, 5, 5, 3, 2, 6]]
    capacities = [12, 13, 11]
    result = kestrel.solve(profits, rows, capacities, seed=1, time_limit=2, method=method)
    assert result.feasible and result.weight == sum(result.loads)
    assert result.loads == [sum(row[i] for i in result.items) for row in rows]
    assert all(load <= c for load, c in zip(result.loads, capacities))
    assert result.value == sum(profits[i] for i in result.items) <= result.upper_bound
    if method != "greedy":
        assert result.value == brute_force(profits, rows, capacities)
    # The branch and bound that proves it runs beside the annealing in the solver only.
    assert result.proven_optimal == (method == "solver")
    assert kestrel.solve([10, 6, 8], [9, 11, 5], 20, seed=1).loads is None


def test_the_multidimensional_knapsack_refuses_what_it_cannot_solve():
    with pytest.raises(ValueError, match="no exact solver alone"):
        kestrel.solve([1, 2], [[1, 1], [1, 1]], [1, 1], method="exact")
    with pytest.raises(ValueError, match="constraint 2 has 1 weights for 2 items"):
        kestrel.solve([1, 2], [[1, 1], [1]], [1, 1])
    with pytest.raises(ValueError, match="rows of weights for"):
        kestrel.solve([1, 2], [[1, 1]], [1, 1])


def test_results_pickle_and_print():
    solved = kestrel.solve([10, 6, 8], [9, 11, 5], 20, seed=1)
    annealed = kestrel.anneal(MaxCut(graph(6, 2), True), minimize=False, iterations=2000, seed=3)
    for result in (solved, annealed):
        again = pickle.loads(pickle.dumps(result))
        assert again == result and repr(again) == repr(result)
    assert solved.items == [0, 2] and solved.runs[0].value == 18
    assert "proven_optimal=True" in repr(solved) and annealed.energy == annealed.value
    instance = kestrel.generate("circle", 20, seed=2)
    copied = pickle.loads(pickle.dumps(instance))
    assert (copied.profits, copied.weights, copied.capacity) == (instance.profits, instance.weights,
                                                                 instance.capacity)
    with pytest.raises(AttributeError):
        solved.value = 3


def test_results_pickled_by_earlier_releases_load_as_the_new_types():
    # Up to 1.3 one Result served both calls, the other's fields None; 1.1 said bound and gap.
    solved = kestrel.solve([10, 6, 8], [9, 11, 5], 20, seed=1)
    old = {f: getattr(solved, f) for f in kestrel.Result.__dataclass_fields__}
    old.update(state=None, bound=old.pop("upper_bound"), gap=old.pop("gap_percent"))
    assert kestrel._rebuild(kestrel.Result, old) == solved
    annealed = {"value": 2.0, "profit": None, "stop": "iterations", "seed": 3, "iterations": 10,
                "seconds": 0.1, "state": [1, 0], "items": None, "runs": None}
    again = kestrel._rebuild(kestrel.Result, annealed)
    assert type(again) is kestrel.AnnealResult and again.state == [1, 0] and again.energy == 2.0


@pytest.mark.skipif(importlib.util.find_spec("mypy") is None, reason="mypy is not installed")
@pytest.mark.parametrize("line, accepted", [
    ("items: list[int] = kestrel.solve([1], [1], 1).items", True),
    ("bound: int = kestrel.solve([1], [1], 1).upper_bound", False),  # None when nothing fits
    ("energy: float = kestrel.anneal(P(), iterations=9).energy", True),
    ("items: list[int] = kestrel.anneal(P(), iterations=9).items", False),
    ("result: kestrel.Result = kestrel.anneal(P(), iterations=9)", False),
    ("kestrel.solve([1], [1], 1).value = 2", False),
    # A value is an int, or None when nothing fits (it was Union[int, float]); the names of the
    # methods, coolings and formats are literals, so that a misspelt one is caught.
    ("value: int | None = kestrel.solve([1], [1], 1).value", True),
    ("value: int = kestrel.solve([1], [1], 1).value", False),
    ("kestrel.solve([1], [1], 1, method='solver', on_interrupt='return')", True),
    ("kestrel.solve([1], [1], 1, method='slover')", False),
    ("kestrel.solve_instance(kestrel.generate('circle', 5), on_interrupt='ignore')", False),
    ("kestrel.anneal(P(), iterations=9, cooling='cubic')", False),
    ("value: float = kestrel.search(P(), 'tabu', iterations=9, tenure=5).value", True),
    ("kestrel.search(P(), 'tabu-search', iterations=9)", False),
    ("kestrel.search(P(), 'tabu', iterations=9, history_length=5)", False),  # late acceptance's
    ("kestrel.search(P(), 'iterated-local-search', iterations=9, acceptance='some')", False),
    ("state: int = kestrel.search(P(), iterations=9).state", True),
    ("kestrel.search(P(), iterations=9).items", False),
    ("result: kestrel.AnnealResult = kestrel.search(P(), iterations=9)", False),
    ("kestrel.read_instances('x', format='jsonl')", False),
])
def test_a_type_checker_sees_each_call_s_own_result(tmp_path, line, accepted):
    script = tmp_path / "typed.py"
    script.write_text("import kestrel\nclass P: ...\n" + line + "\n")
    # An installed package is found by mypy through the interpreter; one in a build tree by path.
    package = os.path.dirname(os.path.dirname(kestrel.__file__))
    path = {} if package.endswith("-packages") else {"MYPYPATH": package}
    checked = subprocess.run([sys.executable, "-m", "mypy", "--cache-dir", os.devnull, str(script)],
                             capture_output=True, text=True, env=dict(os.environ, **path))
    assert (checked.returncode == 0) == accepted, checked.stdout


def test_runs_with_the_same_seed_and_iterations_are_equal_whatever_they_took():
    instance = kestrel.generate("strongly-correlated", 300, seed=2)
    for method in ("solver", "anneal"):
        first = kestrel.solve_instance(instance, method=method, iterations=20000, seed=4, runs=2)
        second = kestrel.solve_instance(instance, method=method, iterations=20000, seed=4, runs=2)
        assert first.seconds != second.seconds or first.runs[1].seconds != second.runs[1].seconds
        assert first == second and hash(first) == hash(second)
        assert first.runs[0] == second.runs[0]
    other = kestrel.solve_instance(instance, method="anneal", iterations=20000, seed=5)
    assert other.runs[0] != first.runs[0]


def test_the_schedule_knobs_and_the_start_state():
    problem = MaxCut(graph(10, 3), True)
    start = [1, 0] * 5
    cold = kestrel.anneal(problem, minimize=False, iterations=5000, seed=2, x0=start,
                          start_temperature=1e-9, end_temperature=1e-10, restart_share=0)
    # Frozen: only improving moves; the start state itself is left as it was.
    assert cold.energy >= problem.energy(start) and start == [1, 0] * 5
    linear = kestrel.anneal(problem, minimize=False, iterations=5000, seed=2, cooling="linear",
                            start_acceptance=0.9, end_acceptance=0.001)
    assert linear.iterations == 5000
    for bad in [dict(start_acceptance=0), dict(end_acceptance=1.5), dict(start_temperature=-1),
                dict(restart_share=2), dict(cooling="cubic"), dict(on_interrupt="ignore")]:
        with pytest.raises(ValueError):
            kestrel.anneal(problem, iterations=10, **bad)


@pytest.mark.parametrize("iterations, most_draws", [(100, 200), (3000, 3300), (50000, 51000)])
def test_the_calibration_samples_a_tenth_of_an_iteration_budget(iterations, most_draws):
    # Each sampled move costs the problem's calls as an iteration does: 100 to 1000 samples.
    class Counted(MaxCut):
        draws = 0

        def random_move(self, state, random):
            Counted.draws += 1
            return super().random_move(state, random)

    kestrel.anneal(Counted(graph(8, 1), True), iterations=iterations, seed=1)
    assert iterations < Counted.draws <= most_draws


class Partition:
    """Signs for numbers whose signed sum is to be as near 0 as can be: from all +1, every move
    (a sign flipped) improves the sum, and none worsens it."""

    def __init__(self, count, seed, ones):
        import random
        r = random.Random(seed)
        self.numbers = [r.randint(1, 10 ** 5) for _ in range(count)]
        self.start = [1] * count if ones else [r.choice((-1, 1)) for _ in range(count)]

    def initial_state(self):
        return list(self.start)

    def random_move(self, signs, random):
        return random.randrange(len(signs))

    def cost(self, signs, i):
        total = sum(s * a for s, a in zip(signs, self.numbers))
        return abs(total - 2 * signs[i] * self.numbers[i]) - abs(total)

    def apply(self, signs, i):
        signs[i] = -signs[i]

    def energy(self, signs):
        return abs(sum(s * a for s, a in zip(signs, self.numbers)))


def test_a_start_with_no_worsening_move_is_calibrated_along_a_random_walk():
    # From all +1 the calibration found no worsening move and the run went at T = 1, a descent
    # for numbers up to 10^5: medians of 2907 against 29 from a random start, whatever the
    # start_acceptance. Calibrated on the moves of a random walk from it: 15.
    with warnings.catch_warnings():
        warnings.simplefilter("error")  # nor is there anything to warn of
        medians = [statistics.median(kestrel.anneal(Partition(100, 3, ones), iterations=10000,
                                                    seed=seed).value for seed in (1, 2, 3))
                   for ones in (True, False)]
    assert medians[0] <= 3 * medians[1], medians


class Flat:
    """Every state has the same energy: no move worsens, however far a walk goes."""

    def initial_state(self):
        return 0

    def random_move(self, state, random):
        return 1

    def apply(self, state, move):
        return state + move

    def energy(self, state):
        return 0.0


@pytest.mark.parametrize("given, fell", [
    ({}, "the start temperature to 1 and the end temperature to 1e-06"),
    ({"end_temperature": 0.5}, "the start temperature to 1 .give"),
    ({"start_temperature": 5}, "fell back: the end temperature to 1e-06"),
    ({"start_temperature": 5, "end_temperature": 0.5}, None),  # nothing to calibrate
])
def test_a_calibration_that_finds_no_worsening_move_warns(given, fell):
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        result = kestrel.anneal(Flat(), iterations=2000, seed=1, **given)
    assert result.iterations == 2000
    assert [w.category for w in caught] == ([RuntimeWarning] if fell else [])
    # It names what fell back, and the caller's line.
    assert all(re.search(fell, str(w.message)) and w.filename == __file__ for w in caught)


def test_every_function_has_a_signature_and_the_stubs_agree():
    import ast
    stubs = ast.parse(open(os.path.join(os.path.dirname(kestrel.__file__), "__init__.pyi")).read())
    defined = [node for node in stubs.body if isinstance(node, ast.FunctionDef)]
    # search()'s overloads, one a method, are checked against its knobs in test_searches.py.
    overloaded = {node.name for node in defined
                  if any(getattr(d, "id", None) == "overload" for d in node.decorator_list)}
    stubbed = {node.name: node for node in defined if node.name not in overloaded}
    functions = {name for name in kestrel.__all__ if callable(getattr(kestrel, name))
                 and not isinstance(getattr(kestrel, name), type)}
    assert functions == set(stubbed) | overloaded
    for name in functions - overloaded:
        signature = inspect.signature(getattr(kestrel, name))
        node = stubbed[name].args
        stub_names = [a.arg for a in node.posonlyargs + node.args + node.kwonlyargs]
        assert list(signature.parameters) == stub_names, name
    classes = {node.name: node for node in stubs.body if isinstance(node, ast.ClassDef)}
    assert set(classes) == {"AnnealResult", "Instance", "MultidimensionalInstance",
                            "BoundedInstance", "UnboundedInstance", "MultipleChoiceInstance",
                            "MultipleInstance", "Run", "Result", "_Outcome", "_Native",
                            "SearchResult"}
    init = next(n for n in classes["Instance"].body if isinstance(n, ast.FunctionDef) and n.name == "__init__")
    assert list(inspect.signature(kestrel.Instance).parameters) == [a.arg for a in init.args.args[1:]]
    assert kestrel.__version__ == open(os.path.join(DATA, "..", "VERSION")).read().strip()
    assert os.path.exists(os.path.join(os.path.dirname(kestrel.__file__), "py.typed"))


def test_numpy_arrays_of_any_integer_type():
    numpy = pytest.importorskip("numpy")
    profits, weights = [10, 6, 8, 3, 7], [9, 11, 5, 2, 8]
    expected = kestrel.solve(profits, weights, 20, method="exact")
    for dtype in (numpy.int8, numpy.uint8, numpy.int16, numpy.int32, numpy.uint32, numpy.int64,
                  numpy.uint64):
        result = kestrel.solve(numpy.array(profits, dtype=dtype), numpy.array(weights, dtype=dtype),
                               20, method="exact")
        assert result.value == expected.value and result.items == expected.items
    strided = numpy.array([[p, 0] for p in profits], dtype=numpy.int32)[:, 0]
    assert kestrel.solve(strided, weights, 20, method="exact").value == expected.value
    assert list(expected.items_array()) == expected.items
    with pytest.raises(ValueError, match="does not fit in 64 bits"):
        kestrel.solve(numpy.array([2 ** 64 - 1], dtype=numpy.uint64), [1], 3)
    with pytest.raises(TypeError, match="is not an integer"):
        kestrel.solve(numpy.array([1.5]), [1], 3)


RUN_FIELDS = ("seed", "value", "profit", "weight", "feasible", "iterations", "stop",
              "proven_optimal", "bound", "gap_percent")


@pytest.mark.skipif("KP_SOLVE" not in os.environ, reason="kp-solve is not built beside")
@pytest.mark.parametrize("method,tool", [("solver", "solver"), ("default", "solver"),
                                         ("anneal", "anneal"), ("exact", "exact")])
def test_results_agree_with_kp_solve_json(method, tool):
    path = os.path.join(INSTANCES, "knapPI_2_100_1000_1.txt")
    budget = ["--iterations", "20000"] if tool != "exact" else []
    shown = subprocess.run([os.environ["KP_SOLVE"], "--method", tool if tool != "exact" else
                            "solver", "--seed", "5", "--runs", "3", "--output", "json", path] +
                           budget + (["--exact"] if tool == "exact" else []),
                           capture_output=True, text=True, check=True)
    record = json.loads(shown.stdout)
    result = kestrel.solve_instance(kestrel.read_instance(path), method=method, seed=5, runs=3,
                                    iterations=20000 if tool != "exact" else None)
    for field in ("greedy", "dantzig_bound", "upper_bound", "optimum"):
        assert getattr(result, field) == record[field], field
    for run, shown_run in zip(result.runs, record["runs"]):
        assert {f: getattr(run, f) for f in RUN_FIELDS} == {f: shown_run[f] for f in RUN_FIELDS}
    best = record["runs"][record["best_run"] - 1]
    assert {f: getattr(result, f) for f in RUN_FIELDS if f != "bound"} == \
        {f: best[f] for f in RUN_FIELDS if f != "bound"}
    assert result.items == best["items"]


@pytest.mark.parametrize("method,stop", [("greedy", "greedy"), ("default", "infeasible"),
                                         ("anneal", "infeasible"), ("exact", "infeasible")])
def test_a_capacity_nothing_fits_gives_no_value(method, stop):
    # Nothing fits a capacity of -2: the result says so, where its value was the empty
    # selection's penalised one (0 - 2 * 10^6, a float) as if it were an answer.
    result = kestrel.solve([5], [3], -2, method=method, iterations=100)
    assert result.value is None and result.runs[0].value is None
    assert (result.profit, result.weight, result.items) == (0, 0, [])
    assert not result.feasible and not result.proven_optimal and result.stop == stop
    assert result.upper_bound is None and result.gap_percent is None and result.greedy is None
    # An item of negative weight makes room: packed, it fits, and the value is its profit.
    fits = kestrel.solve([5], [-3], -2, method=method, iterations=100)
    assert fits.feasible and fits.value == 5 and type(fits.value) is int
