# SPDX-License-Identifier: MIT
"""The kestrel metaheuristics framework from Python: a 0/1 knapsack solver that proves its
answers (solve, solve_instance), instance files and generators (read_instance, read_instances,
generate, families), and the framework's searches over a problem written in Python: the
simulated annealing (anneal) and, by name, late acceptance, tabu search, iterated local search
and parallel tempering beside it (search). solve() returns a Result, anneal() an AnnealResult,
search() a SearchResult."""

import dataclasses
import errno
import numbers
import operator
import os
import stat
from typing import Any, Callable, Dict, Iterable, List, Literal, Optional, Union

from . import _kestrel

__version__: str = _kestrel.__version__

__all__ = ["AnnealResult", "BoundedInstance", "Instance", "MultidimensionalInstance",
           "MultipleChoiceInstance", "MultipleInstance", "Result", "Run", "SearchResult",
           "UnboundedInstance", "anneal", "families", "generate", "read_instance",
           "read_instances", "search", "solve", "solve_instance", "__version__"]

_SEEDS = 2 ** 32 - 1  # seeds are from 0 to this
_MOST = 2 ** 64 - 1  # budgets and counts are held in 64 bits


def _integer(name: str, value: Any, low: int, high: int = _MOST) -> int:
    """value as an int from low to high (by default the most 64 bits hold): TypeError when it is
    not an integer (20.0 is not), ValueError when it is out of range, each saying what it must
    be."""
    try:
        number = operator.index(value)
    except TypeError:
        raise TypeError(f"{name} must be an integer, not {type(value).__name__}") from None
    if low <= number <= high:
        return number
    if high != _MOST:
        raise ValueError(f"{name} must be from {low} to {high}, not {number}")
    if number < low:
        raise ValueError(f"{name} must be at least {low}, not {number}")
    raise ValueError(f"{name} must be at most 2**64 - 1, not {number}")


def _optional_integer(name: str, value: Any, low: int, high: int = _MOST) -> Optional[int]:
    return None if value is None else _integer(name, value, low, high)


def _real(name: str, value: Any) -> float:
    """value as a float: TypeError when it is not a real number."""
    if not isinstance(value, numbers.Real):
        raise TypeError(f"{name} must be a number, not {type(value).__name__}")
    return float(value)


def _optional_real(name: str, value: Any) -> Optional[float]:
    return None if value is None else _real(name, value)


def _name(name: str, value: Any) -> str:
    if not isinstance(value, str):
        raise TypeError(f"{name} must be a string, not {type(value).__name__}")
    return value


class _NotADict:
    """Dict-style access to a result raises an error that names the attribute to use:
    anneal() returned a dict before 1.2, so result["state"] is now result.state."""

    __slots__ = ()

    def __getitem__(self, key: Any) -> Any:
        names = [f.name for f in dataclasses.fields(self)]  # type: ignore[arg-type]
        if isinstance(key, str) and key in names:
            raise TypeError(f"{type(self).__name__} is not a dict: use its attribute .{key}")
        raise TypeError(f"{type(self).__name__} is not a dict; its fields are attributes: "
                        + ", ".join(names))

    def _by_value(self) -> int:
        # The hash of the results: by value, the timings left out as in ==, and lists (which
        # have none) through their repr.
        fields = dataclasses.fields(self)  # type: ignore[arg-type]
        return hash(tuple(repr(getattr(self, f.name)) for f in fields if f.compare))

    def __reduce__(self) -> Any:
        return (_rebuild, (type(self), {f.name: getattr(self, f.name)
                                        for f in dataclasses.fields(self)}))  # type: ignore[arg-type]


def _rebuild(cls: Any, fields: dict) -> Any:
    """A result from its pickled fields; those of 1.1 to 1.3 held one Result for both solve()
    and anneal() (the fields of the other left None) and 1.1's former names bound and gap."""
    if cls is Result and fields.get("state") is not None:
        cls = AnnealResult
    for former, name in (("bound", "upper_bound"), ("gap", "gap_percent")):
        if cls is Result and former in fields:
            fields.setdefault(name, fields.pop(former))
    names = {f.name for f in dataclasses.fields(cls)}
    return cls(**{name: value for name, value in fields.items() if name in names})


@dataclasses.dataclass(frozen=True, eq=True, slots=True)
class _Outcome(_NotADict):
    """The fields a run and a result share, named as in kp-solve's JSON records."""

    seed: int
    value: Optional[int]  #: the profit of the selection; None when no selection fits
    profit: int
    weight: int
    feasible: bool  #: False when no selection fits (stop "infeasible")
    seconds: float = dataclasses.field(compare=False)
    iterations: int
    stop: str  #: why the run ended: "time", "iterations", "optimum", "interrupted", ...
    proven_optimal: bool
    gap_percent: Optional[float]  #: below the optimum or the upper bound; 0 when optimal
    loads: Optional[List[int]]  #: a multidimensional run's load in each constraint, else None
    #: the copies taken of each item where items have several (problem "unbounded"), else None
    counts: Optional[List[int]]
    #: a multiple-choice run's item of each class, by its index within the class, else None
    choices: Optional[List[int]]
    #: a multiple-knapsack run's knapsack of each item (-1: none), else None
    assignment: Optional[List[int]]


@dataclasses.dataclass(frozen=True, eq=True, slots=True)
class Run(_Outcome):
    """One run of solve(), with the fields of a run in kp-solve's JSON records. Read-only;
    equal to another run with the same fields but seconds (two runs of the same seed and
    iteration budget are equal)."""

    bound: Optional[int]  #: the upper bound this run proved
    #: the bound is the optimum, proved, and the selection below it: the budget ended before a
    #: selection of the proof was recovered
    bound_is_optimum: bool

    __hash__ = _NotADict._by_value

    def __repr__(self) -> str:
        return (f"Run(seed={self.seed}, value={self.value}, iterations={self.iterations}, "
                f"stop={self.stop!r})")


@dataclasses.dataclass(frozen=True, eq=True, slots=True)
class Result(_Outcome):
    """What solve() found: the best run's fields, named as in kp-solve's JSON records, its
    items (the indices of the packed items), the instance's greedy value, Dantzig bound, upper
    bound (the tightest one proved; None when nothing fits) and optimum (when a run proved it),
    the seeds and every run. Read-only; equality leaves the timings out."""

    items: List[int]  #: the indices of the packed items
    greedy: Optional[int]  #: None when nothing fits
    dantzig_bound: Optional[float]  #: None when nothing fits
    upper_bound: Optional[int]  #: the tightest bound proved; None when nothing fits
    optimum: Optional[int]  #: when a run proved it
    seeds: List[int]
    runs: List[Run]

    __hash__ = _NotADict._by_value

    @property
    def bound(self) -> Optional[int]:
        """upper_bound under its former name."""
        return self.upper_bound

    @property
    def gap(self) -> Optional[float]:
        """gap_percent under its former name."""
        return self.gap_percent

    def items_array(self) -> Any:
        """items as a NumPy array of int64 (needs NumPy)."""
        import numpy
        return numpy.asarray(self.items, dtype=numpy.int64)

    def __repr__(self) -> str:
        return (f"Result(value={self.value}, weight={self.weight}, items={len(self.items)} items, "
                f"proven_optimal={self.proven_optimal}, stop={self.stop!r})")


@dataclasses.dataclass(frozen=True, eq=True, slots=True)
class AnnealResult(_NotADict):
    """What anneal() found: the best state and its energy (value), the iterations made, why
    the run ended (stop: "time", "iterations", "callback" or "interrupted"), the seed and the
    seconds it took. Read-only; equality leaves the seconds out."""

    state: Any
    value: float  #: the best state's energy
    iterations: int
    stop: str
    seed: int
    seconds: float = dataclasses.field(compare=False)

    __hash__ = _NotADict._by_value

    @property
    def energy(self) -> float:
        """value under the problem's name."""
        return self.value

    def __repr__(self) -> str:
        return (f"AnnealResult(value={self.value!r}, iterations={self.iterations}, "
                f"stop={self.stop!r})")


@dataclasses.dataclass(frozen=True, eq=True, slots=True)
class SearchResult(_NotADict):
    """What search() found: the best state and its energy (value), the iterations made (moves
    drawn), why the run ended (stop: "time", "iterations", "callback" or "interrupted"), the
    seed, the seconds it took and the method. Read-only; equality leaves the seconds out."""

    state: Any
    value: float  #: the best state's energy
    iterations: int
    stop: str
    seed: int
    seconds: float = dataclasses.field(compare=False)
    method: str  #: the search that ran, as search() names it

    __hash__ = _NotADict._by_value

    def __repr__(self) -> str:
        return (f"SearchResult(method={self.method!r}, value={self.value!r}, "
                f"iterations={self.iterations}, stop={self.stop!r})")


class _Native:
    """What every model's instance shares: the compiled problem it holds, made from Python's
    numbers or read from a file, its name and its size."""

    __slots__ = ("_native",)

    @classmethod
    def _of(cls, native: Any) -> Any:
        made = cls.__new__(cls)
        made._native = native
        return made

    @property
    def name(self) -> str:
        return self._native.name

    @property
    def profits(self) -> List[int]:
        return self._native.profits

    def __len__(self) -> int:
        return len(self._native)

    def __repr__(self) -> str:
        return repr(self._native)


class Instance(_Native):
    """A 0/1 knapsack instance: profits and weights (integers of any sign, in 64 bits, whose
    sums 64 bits hold), a capacity, a name, and for a CSV instance its optimum z once its x
    checks. Made from any iterables of integers (NumPy arrays among them), or by
    read_instance() and generate(); picklable."""

    __slots__ = ()

    def __init__(self, profits: Iterable[int], weights: Iterable[int], capacity: int,
                 name: str = "") -> None:
        self._native = _kestrel.Instance(profits, weights, capacity, name)

    @property
    def weights(self) -> List[int]:
        return self._native.weights

    @property
    def capacity(self) -> int:
        return self._native.capacity

    @property
    def optimum(self) -> Optional[int]:
        """A CSV instance's z, once its x checks; else None."""
        return self._native.optimum

    def __eq__(self, other: object) -> bool:
        return isinstance(other, Instance) and self.__reduce__()[1] == other.__reduce__()[1]

    __hash__ = None  # type: ignore[assignment]

    def __reduce__(self) -> Any:
        return (Instance._from_fields, (self.name, self.profits, self.weights, self.capacity,
                                        self.optimum))

    @staticmethod
    def _from_fields(name: str, profits: List[int], weights: List[int], capacity: int,
                     optimum: Optional[int]) -> "Instance":
        return Instance._of(_kestrel.Instance._restore((name, profits, weights, capacity, optimum)))


class MultidimensionalInstance(_Native):
    """A multidimensional knapsack instance: profits, weights (one row of n per constraint) and
    capacities (one per constraint), integers not negative whose sums 64 bits hold; a name, and
    the best known value a file gives. Made from iterables of integers, or by read_instance()
    on a file in the OR-Library layout."""

    __slots__ = ()

    def __init__(self, profits: Iterable[int], weights: Iterable[Iterable[int]],
                 capacities: Iterable[int], name: str = "") -> None:
        self._native = _kestrel.MultidimensionalInstance(profits, weights, capacities, name)

    @property
    def weights(self) -> List[List[int]]:
        return self._native.weights

    @property
    def capacities(self) -> List[int]:
        return self._native.capacities

    @property
    def optimum(self) -> Optional[int]:
        """The best known value the file gives (its z), else None: never a proof."""
        return self._native.optimum


class BoundedInstance(_Native):
    """A bounded knapsack instance: item types with a profit, a weight and a number of copies
    each (integers in 64 bits: profits and weights of any sign, copies of 0 or more), a
    capacity and a name. Made from iterables of integers, or by read_instance() on a file in
    the bounded layout; solve_instance() gives the copies of each type in `counts`."""

    __slots__ = ()

    def __init__(self, profits: Iterable[int], weights: Iterable[int], copies: Iterable[int],
                 capacity: int, name: str = "") -> None:
        self._native = _kestrel.BoundedInstance(profits, weights, copies, capacity, name)

    @property
    def weights(self) -> List[int]:
        return self._native.weights

    @property
    def copies(self) -> List[int]:
        return self._native.copies

    @property
    def capacity(self) -> int:
        return self._native.capacity


class UnboundedInstance(_Native):
    """An unbounded knapsack instance: items of any number of copies, with profits and weights
    (weights of 1 or more), a capacity and a name. Made from iterables of integers, or by
    read_instance(path, problem="unbounded") on a 0/1 file; solve_instance() gives the copies of
    each item in `counts`."""

    __slots__ = ()

    def __init__(self, profits: Iterable[int], weights: Iterable[int], capacity: int,
                 name: str = "") -> None:
        self._native = _kestrel.UnboundedInstance(profits, weights, capacity, name)

    @property
    def weights(self) -> List[int]:
        return self._native.weights

    @property
    def capacity(self) -> int:
        return self._native.capacity


class MultipleChoiceInstance(_Native):
    """A multiple-choice knapsack instance: items with profits and weights (integers in 64
    bits, of any sign), the class of each item (classes numbered from 0, each holding an item
    at least, the items of a class in any places), a capacity and a name; exactly one item of
    each class is taken. Made from iterables of integers, or by read_instance() on a file in the
    multiple-choice layout; solve_instance() gives each class's item in `choices`, by its index
    within the class."""

    __slots__ = ()

    def __init__(self, profits: Iterable[int], weights: Iterable[int], classes: Iterable[int],
                 capacity: int, name: str = "") -> None:
        self._native = _kestrel.MultipleChoiceInstance(profits, weights, classes, capacity, name)

    @property
    def weights(self) -> List[int]:
        return self._native.weights

    @property
    def classes(self) -> List[int]:
        return self._native.classes

    @property
    def capacity(self) -> int:
        return self._native.capacity


class MultipleInstance(_Native):
    """A multiple knapsack instance: items with profits and weights (integers of 0 or more),
    m knapsacks of their own capacities, each item in one at most, and a name. Made from
    iterables of integers, or by read_instance() on a file in the multiple layout;
    solve_instance() gives the knapsack of each item in `assignment` (-1: none) and each
    knapsack's load in `loads`."""

    __slots__ = ()

    def __init__(self, profits: Iterable[int], weights: Iterable[int],
                 capacities: Iterable[int], name: str = "") -> None:
        self._native = _kestrel.MultipleInstance(profits, weights, capacities, name)

    @property
    def weights(self) -> List[int]:
        return self._native.weights

    @property
    def capacities(self) -> List[int]:
        return self._native.capacities


_AnyInstance = Union[Instance, MultidimensionalInstance, BoundedInstance, UnboundedInstance,
                     MultipleChoiceInstance, MultipleInstance]
_TYPES = ((_kestrel.MultidimensionalInstance, MultidimensionalInstance),
          (_kestrel.BoundedInstance, BoundedInstance),
          (_kestrel.UnboundedInstance, UnboundedInstance),
          (_kestrel.MultipleChoiceInstance, MultipleChoiceInstance),
          (_kestrel.MultipleInstance, MultipleInstance))
_PROBLEMS = ("auto", "0-1", "multidimensional", "bounded", "unbounded", "multiple-choice",
             "multiple")


def _python_instance(native: Any) -> _AnyInstance:
    """A compiled instance as the Python type of its model."""
    for compiled, python in _TYPES:
        if isinstance(native, compiled):
            return python._of(native)
    return Instance._of(native)


def _result(fields: dict) -> Result:
    fields["runs"] = [Run(**run) for run in fields["runs"]]
    return Result(**fields)


def _solve_options(time_limit: Any, seed: Any, runs: Any, jobs: Any, method: Any,
                   iterations: Any, observer: Any, on_interrupt: Any) -> tuple:
    """The options of solve() and solve_instance(), each of the type the compiled side takes
    (so that a wrong one is refused by name); their values are checked there."""
    return (_optional_real("time_limit", time_limit), _optional_integer("seed", seed, 0, _SEEDS),
            _integer("runs", runs, 1, 2 ** 31 - 1), _optional_integer("jobs", jobs, 1, 4096),
            _name("method", method), _optional_integer("iterations", iterations, 1),
            observer, _name("on_interrupt", on_interrupt))


def solve(profits: Iterable[int], weights: Iterable[Any],
          capacity: Union[int, Iterable[int]], *, time_limit: Optional[float] = None,
          seed: Optional[int] = None, runs: int = 1, jobs: Optional[int] = None,
          method: Literal["solver", "default", "anneal", "exact", "greedy"] = "solver",
          iterations: Optional[int] = None,
          observer: Optional[Callable[[Dict[str, Any]], Any]] = None,
          on_interrupt: Literal["raise", "return"] = "raise",
          problem: Literal["auto", "0-1", "multidimensional", "bounded", "unbounded",
                           "multiple-choice", "multiple"] = "auto",
          copies: Optional[Iterable[int]] = None,
          classes: Optional[Iterable[int]] = None) -> Result:
    """Solves a 0/1 knapsack instance, a multidimensional one, a bounded, an unbounded, a
    multiple-choice or a multiple one.

    profits, weights: integers (any iterable; a NumPy array or buffer of any integer type is
    read without a call per element); capacity: an integer. For the multidimensional knapsack,
    weights is an m x n matrix (m rows of n integers, a list of lists or a two-dimensional
    array) and capacity a sequence of its m capacities: the annealing with the linear
    relaxation's bound (and a branch and bound beside it under a time budget) solves it, each
    run's loads are in its `loads`, and method "exact" is refused.
    method: "solver" (the exact solver and the annealing together, until the answer is proved
    or the budget ends; "default" is its older name), "anneal" (the annealing alone), "exact"
    (the exact solver alone, without a time limit unless one is given) or "greedy", the names
    of kp-solve and of its records.
    The budget per run is time_limit seconds (default 1) or `iterations` moves, or both
    (whichever ends first); an iteration budget alone has no time limit, and the same seed then
    gives the same result; the budget counts the instance's ranking, done without the
    interpreter's lock. `runs` runs with seeds seed, seed + 1, ... (from 0 to 2**32 - 1) go in
    `jobs` threads.
    observer(stage) hears every temperature stage of every run (a dict: run, from 1; cycle,
    stage, iterations, seconds, temperature, acceptance, current, best, None until a selection
    fits); a multidimensional run that ends before its first stage is heard once, as it ends,
    with its iterations, seconds and best (cycle, stage, temperature and acceptance None);
    a true answer ends the runs (stop "callback"); an exception it raises, or its answer's
    truth value raises, is raised here once the runs have ended.
    Ctrl-C: on_interrupt="raise" raises KeyboardInterrupt; "return" ends the runs and returns
    the best so far (stop "interrupted").
    When no selection fits (even the lightest is over the capacity), the result says so:
    feasible False, stop "infeasible", and value, greedy, dantzig_bound and upper_bound None.
    problem: the model, "auto" by the arguments (`copies` given: the bounded knapsack;
    `classes` given: the multiple-choice one; an integer capacity: the 0/1 knapsack; a sequence
    and rows of weights: the multidimensional one); "bounded" takes up to copies[i] copies of
    item i, "unbounded" any number (weights of 1 or more); the copies of each item taken are the
    result's `counts`, and its `items` those taken at least once. "multiple-choice" takes
    exactly one item of each class, classes[i] being item i's (classes numbered from 0, each
    with an item at least): the result's `choices` give each class's item by its index within
    the class, its `items` their indices. "multiple" packs each item into one at most of the
    knapsacks whose capacities `capacity` lists (weights one integer an item): the result's
    `assignment` gives each item's knapsack (-1: none) and `loads` each knapsack's load."""
    options = _solve_options(time_limit, seed, runs, jobs, method, iterations, observer,
                             on_interrupt)
    model = _name("problem", problem)
    if model not in _PROBLEMS:
        raise ValueError(f"problem must be {', '.join(_PROBLEMS[:-1])} or {_PROBLEMS[-1]}, "
                         f"not {model!r}")
    if copies is not None and model not in ("auto", "bounded"):
        raise ValueError("copies go with the bounded knapsack alone")
    if model == "bounded" and copies is None:
        raise ValueError("the bounded knapsack needs copies")
    if classes is not None and model not in ("auto", "multiple-choice"):
        raise ValueError("classes go with the multiple-choice knapsack alone")
    if model == "multiple-choice" and classes is None:
        raise ValueError("the multiple-choice knapsack needs classes")
    if copies is not None and classes is not None:
        raise ValueError("copies go with the bounded knapsack and classes with the "
                         "multiple-choice one: not both")
    if copies is not None:
        return _result(_kestrel.solve_bounded(profits, weights, capacity, copies, *options))
    if classes is not None:
        return _result(_kestrel.solve_multiple_choice(profits, weights, capacity, classes,
                                                      *options))
    if model == "multiple":
        if isinstance(capacity, (str, bytes)) or not hasattr(capacity, "__iter__"):
            raise TypeError("capacity must be a sequence of the knapsacks' capacities for the "
                            f"multiple knapsack, not {type(capacity).__name__}")
        return _result(_kestrel.solve_multiple(profits, weights, capacity, *options))
    if model == "unbounded":
        return _result(_kestrel.solve_unbounded(profits, weights, capacity, *options))
    try:
        operator.index(capacity)  # type: ignore[arg-type]
    except TypeError:
        if isinstance(capacity, (str, bytes)) or not hasattr(capacity, "__iter__"):
            raise TypeError("capacity must be an integer, or a sequence of integers for the "
                            f"multidimensional knapsack, not {type(capacity).__name__}") from None
        if model == "0-1":
            raise TypeError("capacity must be an integer for the 0/1 knapsack, not "
                            f"{type(capacity).__name__}") from None
        return _result(_kestrel.solve_multidimensional(profits, weights, capacity, *options))
    if model == "multidimensional":
        raise TypeError("capacities must be a sequence of integers for the multidimensional "
                        "knapsack, not an integer")
    return _result(_kestrel.solve(profits, weights, capacity, *options))


def solve_instance(instance: _AnyInstance, *,
                   time_limit: Optional[float] = None,
                   seed: Optional[int] = None, runs: int = 1, jobs: Optional[int] = None,
                   method: Literal["solver", "default", "anneal", "exact", "greedy"] = "solver",
                   iterations: Optional[int] = None,
                   observer: Optional[Callable[[Dict[str, Any]], Any]] = None,
                   on_interrupt: Literal["raise", "return"] = "raise") -> Result:
    """solve() on an instance of any model (Instance, MultidimensionalInstance,
    BoundedInstance, UnboundedInstance, MultipleChoiceInstance, MultipleInstance): its result
    has the model's fields (a multidimensional one its loads, a bounded or unbounded one its
    counts, a multiple-choice one its choices, a multiple one its assignment and loads)."""
    if not isinstance(instance, _Native):
        raise TypeError(f"instance must be an Instance, not {type(instance).__name__}")
    return _result(_kestrel.solve_instance(instance._native, *_solve_options(
        time_limit, seed, runs, jobs, method, iterations, observer, on_interrupt)))


def read_instances(path: str,
                   format: Literal["auto", "plain", "pairs", "csv", "indexed", "mkp",
                                   "bounded", "multiple-choice", "multiple"] = "auto",
                   problem: Literal["auto", "0-1", "multidimensional", "bounded",
                                    "unbounded", "multiple-choice", "multiple"] = "auto"
                   ) -> List[_AnyInstance]:
    """Every instance of a file, each of the model its layout says (auto tells the layouts
    apart: plain, pairs, Pisinger's CSV and indexed hold 0/1 instances, the OR-Library layout
    multidimensional ones, the bounded, multiple-choice and multiple layouts instances of
    those models), or of the model `problem` names
    ("unbounded" reads the 0/1 layouts as unbounded instances). A path that cannot be read raises
    the OSError of its kind (FileNotFoundError, IsADirectoryError, PermissionError); a file
    whose content is not an instance of the model, ValueError."""
    name = str(path)
    if name != "-":
        status = os.stat(name)  # FileNotFoundError, PermissionError, ... as the system says
        if stat.S_ISDIR(status.st_mode):
            raise IsADirectoryError(errno.EISDIR, os.strerror(errno.EISDIR), name)
        if not os.access(name, os.R_OK):
            raise PermissionError(errno.EACCES, os.strerror(errno.EACCES), name)
    found = _kestrel.read_instances(name, _name("format", format), _name("problem", problem))
    return [_python_instance(native) for native in found]


def read_instance(path: str,
                  format: Literal["auto", "plain", "pairs", "csv", "indexed", "mkp",
                                  "bounded", "multiple-choice", "multiple"] = "auto",
                  problem: Literal["auto", "0-1", "multidimensional", "bounded",
                                   "unbounded", "multiple-choice", "multiple"] = "auto"
                  ) -> _AnyInstance:
    """The one instance of a file."""
    found = read_instances(path, format, problem)
    if len(found) != 1:
        raise ValueError(f"{path} holds {len(found)} instances; read them with read_instances()")
    return found[0]


def generate(family: str, n: int, range: Optional[int] = None, seed: int = 1, *,
             constraints: int = 5, tightness: float = 0.5
             ) -> Union[Instance, MultidimensionalInstance]:
    """A reproducible instance of a generator family (see families()): coefficients from 1 to
    `range` (default 1000; uncorrelated-similar-weights has fixed ones and takes none), the
    seed from 0 to 2**32 - 1. Family "mkp" gives a MultidimensionalInstance of Chu and
    Beasley's procedure (kp-generate mkp): `constraints` rows, capacities `tightness` (0 to 1)
    of each row's total; it takes no range."""
    name = _name("family", family)
    count = _integer("n", n, 0)
    seeded = _integer("seed", seed, 0, _SEEDS)
    if name == "mkp":
        if range is not None:
            raise ValueError("mkp draws its own coefficients: it takes no range")
        return MultidimensionalInstance._of(_kestrel.generate_multidimensional(
            count, _integer("constraints", constraints, 1), _real("tightness", tightness),
            seeded))
    return Instance._of(_kestrel.generate(name, count, range, seeded))


def families() -> List[str]:
    """The names of the generator families."""
    return _kestrel.families()


def anneal(problem: Any, *, minimize: bool = True, time_limit: Optional[float] = None,
           iterations: Optional[int] = None, seed: Optional[int] = None,
           observer: Optional[Callable[[Dict[str, Any]], Any]] = None, stage_iterations: int = 1000,
           x0: Any = None, start_acceptance: float = 0.5, end_acceptance: float = 1e-6,
           start_temperature: Optional[float] = None, end_temperature: Optional[float] = None,
           restart_share: float = 0.1, cooling: Literal["geometric", "linear"] = "geometric",
           on_interrupt: Literal["raise", "return"] = "raise") -> AnnealResult:
    """Anneals a problem written in Python.

    problem: an object with random_move(state, random) (random is a seeded random.Random),
    apply(state, move) (changes the state in place, or returns the new one) and energy(state);
    initial_state() unless x0 is given; optionally cost(state, move), the change of energy, so
    that no full evaluation is needed, and copy(state) (else copy.deepcopy).
    The budget is time_limit seconds or `iterations` moves, or both; the cooling (geometric or
    linear) is spread over it in stages of stage_iterations moves. The temperatures are
    calibrated on moves sampled from the start so that start_acceptance (default 0.5: a hot
    start, for a random one) and end_acceptance of the worsening moves are accepted, unless
    start_temperature and end_temperature are given; pass a small start_acceptance (0.01) for a
    constructed start. When no move sampled from the start worsens it (every move from an
    extreme start improves it), the moves are sampled along a short random walk from a copy of
    it instead; when none of those worsens either, a RuntimeWarning says that the temperatures
    fell back to 1 and 1e-6. The search goes back to its best after restart_share of the budget
    without a new best (0: never). The seed is from 0 to 2**32 - 1.
    observer(stage) is called after every stage with a dict; a true answer ends the run (stop
    "callback"). Ctrl-C: on_interrupt="raise" raises KeyboardInterrupt; "return" returns the
    best so far (stop "interrupted").
    Returns an AnnealResult: state, value (its energy; also .energy), iterations, stop, seed,
    seconds."""
    return AnnealResult(**_kestrel.anneal(
        problem, minimize, _optional_real("time_limit", time_limit),
        _optional_integer("iterations", iterations, 1), _optional_integer("seed", seed, 0, _SEEDS),
        observer, _integer("stage_iterations", stage_iterations, 1), x0,
        _real("start_acceptance", start_acceptance), _real("end_acceptance", end_acceptance),
        _optional_real("start_temperature", start_temperature),
        _optional_real("end_temperature", end_temperature),
        _real("restart_share", restart_share), _name("cooling", cooling),
        _name("on_interrupt", on_interrupt)))


def _positive(name: str, value: Any) -> float:
    number = _real(name, value)
    if not number > 0 or number == float("inf"):
        raise ValueError(f"{name} must be positive and finite, not {number}")
    return number


def _optional_positive(name: str, value: Any) -> Optional[float]:
    return None if value is None else _positive(name, value)


def _share(name: str, value: Any) -> float:
    number = _real(name, value)
    if not 0 < number < 1:
        raise ValueError(f"{name} must be between 0 and 1, not {number}")
    return number


def _count(low: int) -> Callable[[str, Any], int]:
    return lambda name, value: _integer(name, value, low)


def _flag(name: str, value: Any) -> bool:
    if not isinstance(value, bool):
        raise TypeError(f"{name} must be True or False, not {type(value).__name__}")
    return value


def _one_of(*names: str) -> Callable[[str, Any], str]:
    def check(name: str, value: Any) -> str:
        if _name(name, value) not in names:
            raise ValueError(f"{name} must be " + " or ".join(f'"{n}"' for n in names)
                             + f", not {value!r}")
        return value
    return check


def _ladder(name: str, value: Any) -> Optional[List[float]]:
    if value is None:
        return None
    try:
        temperatures = [_positive(f"{name}[{i}]", t) for i, t in enumerate(value)]
    except TypeError as error:
        if not hasattr(value, "__iter__"):
            raise TypeError(f"{name} must be a sequence of numbers, not {type(value).__name__}") \
                from None
        raise error
    if not temperatures:
        raise ValueError(f"{name} must hold at least one temperature")
    if temperatures != sorted(temperatures):
        raise ValueError(f"{name} must be given coldest first")
    return temperatures


# Each method's knobs: the default, and the check that returns the value the module takes.
_KNOBS: Dict[str, Dict[str, Any]] = {
    "annealing": {
        "stage_iterations": (1000, _count(1)),
        "start_acceptance": (0.5, _share),
        "end_acceptance": (1e-6, _share),
        "start_temperature": (None, _optional_positive),
        "end_temperature": (None, _optional_positive),
        "restart_share": (0.1, _real),
        "cooling": ("geometric", _one_of("geometric", "linear")),
    },
    "late-acceptance": {
        # held whole from the start: 2**30 values took 8 GB before the first move
        "history_length": (1000, lambda name, value: _integer(name, value, 1, 2 ** 24)),
        "diversified": (False, _flag),
        "block_iterations": (1000, _count(1)),
    },
    "tabu": {
        "tenure": (10, _count(0)),
        "sample_size": (20, _count(1)),
        "block_iterations": (1000, _count(1)),
    },
    "iterated-local-search": {
        "strength": (3, _count(1)),
        "patience": (100, _count(1)),
        "acceptance": ("better", _one_of("better", "always", "metropolis")),
        "temperature": (1.0, _positive),
        "block_iterations": (1000, _count(1)),
    },
    "parallel-tempering": {
        "replicas": (8, _count(1)),
        "temperatures": (None, _ladder),
        "cold_temperature": (None, _optional_positive),
        "hot_temperature": (None, _optional_positive),
        "cold_acceptance": (1e-3, _share),
        "hot_acceptance": (0.3, _share),
        "exchange_every": (1000, _count(1)),
        "threads": (1, lambda name, value: _integer(name, value, 1, 1024)),
    },
}


def _search_knobs(method: str, given: Dict[str, Any]) -> Dict[str, Any]:
    """The knobs of `method` with their defaults, checked: TypeError for a knob of another
    method or of none, naming the method's own."""
    own = _KNOBS[method]
    for name in given:
        if name not in own:
            others = [m for m, knobs in _KNOBS.items() if name in knobs]
            where = (f"a knob of {' and '.join(repr(m) for m in others)}, not of {method!r}"
                     if others else f"no knob of any search")
            raise TypeError(f"search(): {name} is {where}; {method!r} takes "
                            + ", ".join(own))
    knobs = {name: check(name, given.get(name, default)) for name, (default, check) in own.items()}
    if method == "parallel-tempering":
        _tempering_ladder(knobs, given)
    return knobs


def _tempering_ladder(knobs: Dict[str, Any], given: Dict[str, Any]) -> None:
    """The ladder's knobs as the framework takes them (0: calibrated), checked together."""
    ladder = knobs["temperatures"]
    if ladder is not None:
        if "replicas" in given and knobs["replicas"] != len(ladder):
            raise ValueError(f"replicas is {knobs['replicas']} but temperatures holds "
                             f"{len(ladder)}: give one or the other")
        if knobs["cold_temperature"] is not None or knobs["hot_temperature"] is not None:
            raise ValueError("give temperatures, or cold_temperature and hot_temperature, "
                             "not both")
        knobs["replicas"] = len(ladder)
    cold, hot = knobs["cold_temperature"], knobs["hot_temperature"]
    if cold is not None and hot is not None and hot < cold:
        raise ValueError(f"hot_temperature ({hot}) must not be below cold_temperature ({cold})")
    knobs["temperatures"] = ladder or []
    knobs["cold_temperature"] = cold or 0.0
    knobs["hot_temperature"] = hot or 0.0


def search(problem: Any,
           method: Literal["annealing", "late-acceptance", "tabu", "iterated-local-search",
                           "parallel-tempering"] = "annealing", *, minimize: bool = True,
           time_limit: Optional[float] = None, iterations: Optional[int] = None,
           seed: Optional[int] = None, observer: Optional[Callable[[Dict[str, Any]], Any]] = None,
           x0: Any = None, on_interrupt: Literal["raise", "return"] = "raise",
           **knobs: Any) -> SearchResult:
    """Runs one of the framework's searches, by name, on a problem written in Python.

    problem: as for anneal(): random_move(state, random), apply(state, move), energy(state),
    initial_state() unless x0 is given, and optionally cost(state, move) and copy(state).
    The budget (time_limit seconds, `iterations` moves drawn, or both), seed (0 to 2**32 - 1),
    minimize, x0 and on_interrupt are anneal()'s. The same seed and iteration budget give the
    same result.

    method and its knobs (keyword arguments; a knob of another method raises TypeError):

    - "annealing": anneal() itself; stage_iterations=1000, start_acceptance=0.5,
      end_acceptance=1e-6, start_temperature, end_temperature (None: calibrated),
      restart_share=0.1, cooling="geometric" or "linear".
    - "late-acceptance" (Burke and Bykov): a move is taken when it is no worse than the current
      state or than the current state history_length=1000 iterations ago; diversified=True
      keeps a history of more varied values instead.
    - "tabu": each step makes the best of sample_size=20 moves drawn, even a worsening one,
      passing over a move whose attribute was that of one of the last tenure=10 moves made
      unless it gives a new best. The attribute is the problem's attribute(move) when it has
      one, else the move itself; either must be hashable (TypeError otherwise), and attributes
      are told apart by their hash.
    - "iterated-local-search": a descent takes each improving move until patience=100 draws in
      a row improve nothing; the local optimum is kicked by strength=3 moves applied whatever
      they cost, and the descent starts again. acceptance: "better" (the new optimum replaces
      the accepted one when it is no worse), "always", or "metropolis" (a worse one with
      probability exp(-loss / temperature), temperature=1.0).
    - "parallel-tempering": replicas=8 copies of the state walk by Metropolis moves at a
      ladder of temperatures (temperatures, coldest first; else spaced geometrically from
      cold_temperature to hot_temperature, each calibrated when None so that the shares
      cold_acceptance=1e-3 and hot_acceptance=0.3 of the worsening moves are accepted),
      exchanging states between neighbours every exchange_every=1000 moves of each. The
      replicas move on threads=1 threads. A problem written in Python runs its methods under the
      interpreter's lock, so that only one replica moves at a time, and the lock passes from
      thread to thread at every call: more threads help only where the methods spend most of
      their time with the lock released (hashing 200 kB in each cost(): 1.3 times faster on 2
      threads), and slow the others down (a max-cut in plain Python: 10 times slower on 2).
      The result does not depend on the threads: the same seed and ladder give the same run.

    observer(block) is called after every block (the annealing: every stage) with a dict:
    block, iterations, seconds, progress (share of the budget), acceptance (share of the
    block's moves made), current and best (energies); the annealing's has anneal()'s fields.
    A true answer ends the run (stop "callback"). An exception raised by the problem or the
    observer ends the run and is raised here. Ctrl-C: on_interrupt="raise" raises
    KeyboardInterrupt; "return" returns the best so far (stop "interrupted").
    Returns a SearchResult: state, value (its energy), iterations, stop, seed, seconds,
    method."""
    _name("method", method)
    if method not in _KNOBS:
        raise ValueError("method must be " + ", ".join(f'"{m}"' for m in _KNOBS)
                         + f", not {method!r}")
    checked = _search_knobs(method, knobs)
    return SearchResult(**_kestrel.search(
        problem, method, minimize, _optional_real("time_limit", time_limit),
        _optional_integer("iterations", iterations, 1), _optional_integer("seed", seed, 0, _SEEDS),
        observer, x0, _name("on_interrupt", on_interrupt), checked))
