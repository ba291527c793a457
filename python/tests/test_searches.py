# SPDX-License-Identifier: MIT
"""kestrel.search(): each of the framework's searches over a problem written in Python finds
a known optimum, repeats itself for a seed, keeps to its budget, stops for its observer,
raises the problem's exceptions, answers Ctrl-C, and refuses bad arguments clearly."""
import ast
import inspect
import itertools
import os
import pickle
import random
import warnings

import pytest

import kestrel
from test_kestrel import Flat, MaxCut, graph, interrupted_run

METHODS = ["annealing", "late-acceptance", "tabu", "iterated-local-search",
           "parallel-tempering"]


class Partition:
    """Signs for numbers whose signed sum is to be as near 0 as can be (a minimisation)."""

    def __init__(self, count, seed):
        draw = random.Random(seed)
        self.numbers = [draw.randint(1, 1000) for _ in range(count)]

    def initial_state(self):
        return [1] * len(self.numbers)

    def random_move(self, signs, random):
        return random.randrange(len(signs))

    def apply(self, signs, i):
        signs[i] = -signs[i]

    def energy(self, signs):
        return abs(sum(s * a for s, a in zip(signs, self.numbers)))

    def copy(self, signs):
        return list(signs)


@pytest.mark.parametrize("method", METHODS)
@pytest.mark.parametrize("case", ["max-cut priced", "max-cut unpriced", "partition"])
def test_each_search_finds_the_known_optimum(method, case):
    if case == "partition":
        problem = Partition(10, 1)
        best = min(problem.energy(list(signs)) for signs in itertools.product((-1, 1), repeat=10))
        result = kestrel.search(problem, method, iterations=20000, seed=3)
    else:
        problem = MaxCut(graph(10, 3), case.endswith(" priced"))
        best = max(problem.energy(list(bits)) for bits in itertools.product((0, 1), repeat=10))
        result = kestrel.search(problem, method, minimize=False, iterations=20000, seed=3)
    assert result.value == best and problem.energy(result.state) == best
    assert result.method == method and result.seed == 3
    assert (result.iterations, result.stop) == (20000, "iterations")


@pytest.mark.parametrize("method, knobs", [(m, {}) for m in METHODS] + [
    ("late-acceptance", dict(diversified=True, history_length=50)),
    ("iterated-local-search", dict(acceptance="metropolis", temperature=5.0)),
    ("iterated-local-search", dict(acceptance="always", strength=5)),
    ("parallel-tempering", dict(temperatures=[1.0, 4.0, 16.0])),
])
def test_the_same_seed_gives_the_same_run(method, knobs):
    problem = MaxCut(graph(30, 2), True)
    runs = [kestrel.search(problem, method, minimize=False, iterations=5000, seed=s, **knobs)
            for s in (7, 7, 8)]
    assert runs[0] == runs[1] and runs[0].state == runs[1].state
    assert runs[0].seconds != runs[1].seconds  # equality leaves the timing out
    assert runs[2].seed == 8 and runs[2].iterations == 5000


def test_parallel_tempering_gives_one_run_whatever_the_threads():
    problem = MaxCut(graph(30, 2), True)
    runs = [kestrel.search(problem, "parallel-tempering", minimize=False, iterations=20000,
                           seed=5, replicas=5, exchange_every=300, threads=threads)
            for threads in (1, 2, 5)]
    assert runs[0] == runs[1] == runs[2] and runs[0].state == runs[2].state


class Counted(MaxCut):
    """Counts the moves drawn."""

    def __init__(self, *args):
        super().__init__(*args)
        self.draws = 0

    def random_move(self, state, random):
        self.draws += 1
        return super().random_move(state, random)


# The searches draw the budget's moves and no more, but for the calibrations of the annealing
# (a tenth of the budget, 100 to 1000 moves, from the start and perhaps along a walk) and of
# parallel tempering (one walk as long).
@pytest.mark.parametrize("method, calibrations", [
    ("annealing", 2), ("late-acceptance", 0), ("tabu", 0), ("iterated-local-search", 0),
    ("parallel-tempering", 1)])
@pytest.mark.parametrize("iterations", [1, 999, 2500])
def test_the_iteration_budget_is_kept(method, calibrations, iterations):
    calibration = calibrations * min(1000, max(100, iterations // 10))
    problem = Counted(graph(8, 1), True)
    blocks = []
    result = kestrel.search(problem, method, iterations=iterations, seed=1, observer=blocks.append)
    assert (result.iterations, result.stop) == (iterations, "iterations")
    assert blocks[-1]["iterations"] == iterations
    assert iterations <= problem.draws <= iterations + calibration


# Knobs that make a block (the annealing: a stage) of 100 moves.
BLOCK_OF_100 = {"annealing": dict(stage_iterations=100),
                "late-acceptance": dict(block_iterations=100),
                "tabu": dict(block_iterations=100),
                "iterated-local-search": dict(block_iterations=100),
                "parallel-tempering": dict(replicas=4, exchange_every=25)}


@pytest.mark.parametrize("method", METHODS)
def test_an_observer_that_answers_true_stops_the_run(method):
    seen = []

    def observer(block):
        seen.append(block)
        return len(seen) == 3

    result = kestrel.search(MaxCut(graph(10, 3), True), method, minimize=False, iterations=10 ** 6,
                            seed=1, observer=observer, **BLOCK_OF_100[method])
    assert (result.stop, result.iterations, len(seen)) == ("callback", 300, 3)
    assert [b["iterations"] for b in seen] == [100, 200, 300]
    assert seen[-1]["best"] == result.value >= seen[-1]["current"]


class Failing(MaxCut):
    """Raises in energy() or cost() once a number of calls is reached; priced only for cost(),
    so that energy() is called for every move otherwise."""

    def __init__(self, where, after):
        super().__init__(graph(10, 3), where != "energy")
        self.where, self.left = where, after

    def countdown(self):
        self.left -= 1
        if self.left == 0:
            raise ZeroDivisionError(f"{self.where} failed")

    def energy(self, state):
        if self.where == "energy":
            self.countdown()
        return super().energy(state)

    def _cost(self, state, v):
        if self.where == "cost":
            self.countdown()
        return super()._cost(state, v)


def raising_observer(block):
    raise KeyError("the observer failed")


@pytest.mark.parametrize("method, knobs", [(m, {}) for m in METHODS] +
                         [("parallel-tempering", dict(threads=3))])
@pytest.mark.parametrize("where, error", [("energy", ZeroDivisionError),
                                          ("cost", ZeroDivisionError), ("observer", KeyError)])
def test_exceptions_from_the_problem_and_the_observer_reach_the_caller(method, knobs, where,
                                                                       error):
    problem = Failing(where, 3000)
    observer = raising_observer if where == "observer" else None
    with pytest.raises(error, match="failed"):
        kestrel.search(problem, method, iterations=10 ** 5, seed=1, observer=observer, **knobs)
    if where != "observer":
        assert problem.left <= 0


@pytest.mark.parametrize("method, knobs", [(m, "") for m in METHODS] +
                         [("parallel-tempering", ", threads=2")])
@pytest.mark.parametrize("on_interrupt", ["raise", "return"])
def test_ctrl_c_raises_or_returns_the_best_so_far(method, knobs, on_interrupt):
    script = (
        "import kestrel\n"
        "class Walk:\n"
        "    def initial_state(self): return 0\n"
        "    def random_move(self, state, random): return random.choice((-1, 1))\n"
        "    def apply(self, state, move): return state + move\n"
        "    def energy(self, state): return abs(state - 1000)\n"
        "    def cost(self, state, move): return abs(state + move - 1000) - abs(state - 1000)\n"
        "print('ready', flush=True)\n"
        "try:\n"
        f"    r = kestrel.search(Walk(), '{method}', time_limit=60, seed=1,"
        f" on_interrupt='{on_interrupt}'{knobs})\n"
        "    print(r.stop, r.iterations > 0, r.value == Walk().energy(r.state), flush=True)\n"
        "except KeyboardInterrupt:\n"
        "    print('KeyboardInterrupt', flush=True)\n"
    )
    out, seconds, status = interrupted_run(script)
    expected = ["KeyboardInterrupt"] if on_interrupt == "raise" else ["interrupted", "True", "True"]
    assert (out.split(), status) == (expected, 0)
    assert seconds < 5


class Lists(MaxCut):
    """Moves that are lists, which are not hashable."""

    def random_move(self, state, random):
        return [random.randrange(self.n)]

    def apply(self, state, move):
        state[move[0]] ^= 1

    def _cost(self, state, move):
        return super()._cost(state, move[0])


class Attributed(Lists):
    def attribute(self, move):
        return move[0]


def test_tabu_takes_the_problem_s_attribute_or_the_move_itself():
    best = max(MaxCut(graph(10, 3), True).energy(list(bits))
               for bits in itertools.product((0, 1), repeat=10))
    result = kestrel.search(Attributed(graph(10, 3), True), "tabu", minimize=False,
                            iterations=20000, seed=3, tenure=3)
    assert result.value == best
    with pytest.raises(TypeError, match="move of type list is not hashable: give the problem an "
                                        "attribute"):
        kestrel.search(Lists(graph(10, 3), True), "tabu", iterations=100, seed=1)

    class Unhashable(Attributed):
        def attribute(self, move):
            return move

    with pytest.raises(TypeError, match="attribute.move. must return a hashable value, not list"):
        kestrel.search(Unhashable(graph(10, 3), True), "tabu", iterations=100, seed=1)


@pytest.mark.parametrize("call, error, message", [
    (dict(method="simulated-annealing"), ValueError, 'method must be "annealing", .*not '),
    (dict(method=None), TypeError, "method must be a string"),
    (dict(method="annealing", tenure=5), TypeError,
     "tenure is a knob of 'tabu', not of 'annealing'; 'annealing' takes stage_iterations"),
    (dict(method="tabu", block_iterations=10, temprature=3), TypeError,
     "temprature is no knob of any search; 'tabu' takes tenure, sample_size"),
    (dict(method="tabu", sample_size=0), ValueError, "sample_size must be at least 1, not 0"),
    (dict(method="tabu", tenure=2.5), TypeError, "tenure must be an integer, not float"),
    (dict(method="late-acceptance", history_length=0), ValueError,
     "history_length must be from 1 to"),
    # a history is held whole from the start: 2**30 values took 8 GB
    (dict(method="late-acceptance", history_length=2 ** 24 + 1), ValueError,
     "history_length must be from 1 to 16777216"),
    (dict(method="late-acceptance", diversified=1), TypeError, "diversified must be True or"),
    (dict(method="iterated-local-search", acceptance="sometimes"), ValueError,
     'acceptance must be "better" or "always" or "metropolis", not .sometimes.'),
    (dict(method="iterated-local-search", acceptance="metropolis", temperature=0), ValueError,
     "temperature must be positive"),
    (dict(method="parallel-tempering", temperatures=[4, 1]), ValueError, "coldest first"),
    (dict(method="parallel-tempering", temperatures=[]), ValueError, "at least one"),
    (dict(method="parallel-tempering", temperatures=3), TypeError, "a sequence of numbers"),
    (dict(method="parallel-tempering", temperatures=[1, 2], replicas=3), ValueError,
     "replicas is 3 but temperatures holds 2"),
    (dict(method="parallel-tempering", cold_temperature=5, hot_temperature=1), ValueError,
     "must not be below cold_temperature"),
    (dict(method="parallel-tempering", hot_acceptance=1), ValueError,
     "hot_acceptance must be between 0 and 1"),
    (dict(method="parallel-tempering", threads=0), ValueError, "threads must be from 1 to"),
    (dict(method="annealing", cooling="cubic"), ValueError, "cooling must be"),
    (dict(method="annealing", restart_share=2), ValueError, "restart_share must be from 0 to 1"),
    (dict(method="tabu", iterations=None), ValueError, "give a time_limit or an iteration budget"),
    (dict(method="tabu", time_limit=-1), ValueError, "time_limit must be positive"),
    (dict(method="tabu", seed=2 ** 32), ValueError, "seed must be from 0 to 4294967295"),
    (dict(method="tabu", on_interrupt="ignore"), ValueError, "on_interrupt must be"),
])
def test_bad_arguments_give_clear_errors(call, error, message):
    arguments = dict(dict(iterations=10), **call)
    with pytest.raises(error, match=message):
        kestrel.search(MaxCut(graph(4, 1), True), **arguments)


class NoEnergy:
    def random_move(self, state, random):
        return 0

    def apply(self, state, move):
        pass


def test_a_problem_without_its_methods_is_refused():
    with pytest.raises(ValueError, match="the problem lacks its energy"):
        kestrel.search(NoEnergy(), "tabu", iterations=10, x0=[0])
    with pytest.raises(ValueError, match="lacks its initial_state"):
        kestrel.search(object(), "late-acceptance", iterations=10)


@pytest.mark.parametrize("method", METHODS)
def test_a_start_given_is_left_as_it_was(method):
    start = [1, 0] * 5
    result = kestrel.search(MaxCut(graph(10, 3), True), method, minimize=False, iterations=500,
                            seed=2, x0=start)
    assert start == [1, 0] * 5 and result.value >= MaxCut(graph(10, 3), True).energy(start)


def test_the_result_pickles_prints_and_is_no_dict():
    result = kestrel.search(MaxCut(graph(6, 2), True), "tabu", minimize=False, iterations=500,
                            seed=3)
    assert pickle.loads(pickle.dumps(result)) == result
    assert hash(pickle.loads(pickle.dumps(result))) == hash(result)
    assert repr(result).startswith("SearchResult(method='tabu', value=")
    with pytest.raises(TypeError, match=r"use its attribute \.state"):
        result["state"]


def test_the_stubs_give_each_method_its_own_knobs():
    # One overload a method: the common parameters as the function has them, then the knobs the
    # package takes for that method, with their defaults, in the same order.
    path = os.path.join(os.path.dirname(kestrel.__file__), "__init__.pyi")
    overloads = [node for node in ast.parse(open(path).read()).body
                 if isinstance(node, ast.FunctionDef) and node.name == "search"]
    common = [p for p in inspect.signature(kestrel.search).parameters.values()
              if p.kind != p.VAR_KEYWORD]
    methods = []
    for node in overloads:
        method = node.args.args[1].annotation.slice.value
        methods.append(method)
        arguments = node.args.args + node.args.kwonlyargs
        defaults = [None] * (len(node.args.args) - len(node.args.defaults)) + \
            node.args.defaults + node.args.kw_defaults
        assert [a.arg for a in arguments[:len(common)]] == [p.name for p in common]
        knobs = {a.arg: ast.literal_eval(d) for a, d in
                 zip(arguments[len(common):], defaults[len(common):])}
        assert knobs == {name: default for name, (default, _) in kestrel._KNOBS[method].items()}
    assert methods == METHODS


def test_the_annealing_s_calibration_warning_names_search_and_the_caller():
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        kestrel.search(Flat(), "annealing", iterations=500, seed=1)
    assert [w.category for w in caught] == [RuntimeWarning]
    assert str(caught[0].message).startswith("search(): no move sampled")
    assert caught[0].filename == __file__
