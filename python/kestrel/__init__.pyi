# SPDX-License-Identifier: MIT
# Type stubs of the package kestrel (a test checks that they name every function and parameter).
from dataclasses import dataclass, field
from typing import (Any, Callable, Dict, Iterable, List, Literal, Optional, Sequence, Union,
                    overload)

__version__: str

# The names the functions take, as kp-solve and its records spell them ("default" is the
# solver's older name).
_Method = Literal["solver", "default", "anneal", "exact", "greedy"]
_OnInterrupt = Literal["raise", "return"]
_Cooling = Literal["geometric", "linear"]
_Format = Literal["auto", "plain", "pairs", "csv", "indexed", "mkp", "bounded",
                  "multiple-choice", "multiple"]
_Problem = Literal["auto", "0-1", "multidimensional", "bounded", "unbounded",
                   "multiple-choice", "multiple"]

class _Native:
    @property
    def name(self) -> str: ...
    @property
    def profits(self) -> List[int]: ...
    def __len__(self) -> int: ...

class Instance(_Native):
    @property
    def weights(self) -> List[int]: ...
    @property
    def capacity(self) -> int: ...
    @property
    def optimum(self) -> Optional[int]: ...
    def __init__(self, profits: Iterable[int], weights: Iterable[int], capacity: int,
                 name: str = "") -> None: ...

class MultidimensionalInstance(_Native):
    @property
    def weights(self) -> List[List[int]]: ...
    @property
    def capacities(self) -> List[int]: ...
    @property
    def optimum(self) -> Optional[int]: ...
    def __init__(self, profits: Iterable[int], weights: Iterable[Iterable[int]],
                 capacities: Iterable[int], name: str = "") -> None: ...

class BoundedInstance(_Native):
    @property
    def weights(self) -> List[int]: ...
    @property
    def copies(self) -> List[int]: ...
    @property
    def capacity(self) -> int: ...
    def __init__(self, profits: Iterable[int], weights: Iterable[int], copies: Iterable[int],
                 capacity: int, name: str = "") -> None: ...

class UnboundedInstance(_Native):
    @property
    def weights(self) -> List[int]: ...
    @property
    def capacity(self) -> int: ...
    def __init__(self, profits: Iterable[int], weights: Iterable[int], capacity: int,
                 name: str = "") -> None: ...

class MultipleChoiceInstance(_Native):
    @property
    def weights(self) -> List[int]: ...
    @property
    def classes(self) -> List[int]: ...
    @property
    def capacity(self) -> int: ...
    def __init__(self, profits: Iterable[int], weights: Iterable[int], classes: Iterable[int],
                 capacity: int, name: str = "") -> None: ...

class MultipleInstance(_Native):
    @property
    def weights(self) -> List[int]: ...
    @property
    def capacities(self) -> List[int]: ...
    def __init__(self, profits: Iterable[int], weights: Iterable[int],
                 capacities: Iterable[int], name: str = "") -> None: ...

_AnyInstance = Union[Instance, MultidimensionalInstance, BoundedInstance, UnboundedInstance,
                     MultipleChoiceInstance, MultipleInstance]

@dataclass(frozen=True, slots=True)
class _Outcome:
    seed: int
    value: Optional[int]
    profit: int
    weight: int
    feasible: bool
    seconds: float = field(compare=False)
    iterations: int
    stop: str
    proven_optimal: bool
    gap_percent: Optional[float]
    loads: Optional[List[int]]
    counts: Optional[List[int]]
    choices: Optional[List[int]]
    assignment: Optional[List[int]]
    def __getitem__(self, key: Any) -> Any: ...

@dataclass(frozen=True, slots=True)
class Run(_Outcome):
    bound: Optional[int]
    bound_is_optimum: bool

@dataclass(frozen=True, slots=True)
class Result(_Outcome):
    items: List[int]
    greedy: Optional[int]
    dantzig_bound: Optional[float]
    upper_bound: Optional[int]
    optimum: Optional[int]
    seeds: List[int]
    runs: List[Run]
    @property
    def bound(self) -> Optional[int]: ...
    @property
    def gap(self) -> Optional[float]: ...
    def items_array(self) -> Any: ...

@dataclass(frozen=True, slots=True)
class AnnealResult:
    state: Any
    value: float
    iterations: int
    stop: str
    seed: int
    seconds: float = field(compare=False)
    @property
    def energy(self) -> float: ...
    def __getitem__(self, key: Any) -> Any: ...

@dataclass(frozen=True, slots=True)
class SearchResult:
    state: Any
    value: float
    iterations: int
    stop: str
    seed: int
    seconds: float = field(compare=False)
    method: str
    def __getitem__(self, key: Any) -> Any: ...

def solve(profits: Iterable[int], weights: Iterable[Any],
          capacity: Union[int, Iterable[int]], *, time_limit: Optional[float] = None,
          seed: Optional[int] = None, runs: int = 1, jobs: Optional[int] = None,
          method: _Method = "solver", iterations: Optional[int] = None,
          observer: Optional[Callable[[Dict[str, Any]], Any]] = None,
          on_interrupt: _OnInterrupt = "raise",
          problem: _Problem = "auto",
          copies: Optional[Iterable[int]] = None,
          classes: Optional[Iterable[int]] = None) -> Result: ...
def solve_instance(instance: _AnyInstance, *,
                   time_limit: Optional[float] = None,
                   seed: Optional[int] = None, runs: int = 1, jobs: Optional[int] = None,
                   method: _Method = "solver", iterations: Optional[int] = None,
                   observer: Optional[Callable[[Dict[str, Any]], Any]] = None,
                   on_interrupt: _OnInterrupt = "raise") -> Result: ...
def read_instances(path: str, format: _Format = "auto", problem: _Problem = "auto"
                   ) -> List[_AnyInstance]: ...
def read_instance(path: str, format: _Format = "auto", problem: _Problem = "auto"
                  ) -> _AnyInstance: ...
def generate(family: str, n: int, range: Optional[int] = None, seed: int = 1, *,
             constraints: int = 5, tightness: float = 0.5
             ) -> Union[Instance, MultidimensionalInstance]: ...
def families() -> List[str]: ...
def anneal(problem: Any, *, minimize: bool = True, time_limit: Optional[float] = None,
           iterations: Optional[int] = None, seed: Optional[int] = None,
           observer: Optional[Callable[[Dict[str, Any]], Any]] = None, stage_iterations: int = 1000,
           x0: Any = None, start_acceptance: float = 0.5, end_acceptance: float = 1e-6,
           start_temperature: Optional[float] = None, end_temperature: Optional[float] = None,
           restart_share: float = 0.1, cooling: _Cooling = "geometric",
           on_interrupt: _OnInterrupt = "raise") -> AnnealResult: ...
# Each method with its own knobs, so that a knob of another method is refused.
@overload
def search(problem: Any, method: Literal["annealing"] = "annealing", *, minimize: bool = True,
           time_limit: Optional[float] = None, iterations: Optional[int] = None,
           seed: Optional[int] = None, observer: Optional[Callable[[Dict[str, Any]], Any]] = None,
           x0: Any = None, on_interrupt: _OnInterrupt = "raise",
           stage_iterations: int = 1000, start_acceptance: float = 0.5,
           end_acceptance: float = 1e-6, start_temperature: Optional[float] = None,
           end_temperature: Optional[float] = None, restart_share: float = 0.1,
           cooling: _Cooling = "geometric") -> SearchResult: ...
@overload
def search(problem: Any, method: Literal["late-acceptance"], *, minimize: bool = True,
           time_limit: Optional[float] = None, iterations: Optional[int] = None,
           seed: Optional[int] = None, observer: Optional[Callable[[Dict[str, Any]], Any]] = None,
           x0: Any = None, on_interrupt: _OnInterrupt = "raise",
           history_length: int = 1000, diversified: bool = False,
           block_iterations: int = 1000) -> SearchResult: ...
@overload
def search(problem: Any, method: Literal["tabu"], *, minimize: bool = True,
           time_limit: Optional[float] = None, iterations: Optional[int] = None,
           seed: Optional[int] = None, observer: Optional[Callable[[Dict[str, Any]], Any]] = None,
           x0: Any = None, on_interrupt: _OnInterrupt = "raise",
           tenure: int = 10, sample_size: int = 20, block_iterations: int = 1000) -> SearchResult: ...
@overload
def search(problem: Any, method: Literal["iterated-local-search"], *, minimize: bool = True,
           time_limit: Optional[float] = None, iterations: Optional[int] = None,
           seed: Optional[int] = None, observer: Optional[Callable[[Dict[str, Any]], Any]] = None,
           x0: Any = None, on_interrupt: _OnInterrupt = "raise",
           strength: int = 3, patience: int = 100,
           acceptance: Literal["better", "always", "metropolis"] = "better",
           temperature: float = 1.0, block_iterations: int = 1000) -> SearchResult: ...
@overload
def search(problem: Any, method: Literal["parallel-tempering"], *, minimize: bool = True,
           time_limit: Optional[float] = None, iterations: Optional[int] = None,
           seed: Optional[int] = None, observer: Optional[Callable[[Dict[str, Any]], Any]] = None,
           x0: Any = None, on_interrupt: _OnInterrupt = "raise",
           replicas: int = 8, temperatures: Optional[Sequence[float]] = None,
           cold_temperature: Optional[float] = None, hot_temperature: Optional[float] = None,
           cold_acceptance: float = 1e-3, hot_acceptance: float = 0.3,
           exchange_every: int = 1000, threads: int = 1) -> SearchResult: ...
