# SPDX-License-Identifier: MIT
# Type stubs of the package kestrel (a test checks that they name every function and parameter).
from typing import Any, Callable, Iterable, List, Optional

__version__: str

class Instance:
    name: str
    profits: List[int]
    weights: List[int]
    capacity: int
    optimum: Optional[int]
    def __init__(self, profits: Iterable[int], weights: Iterable[int], capacity: int,
                 name: str = "") -> None: ...
    def __len__(self) -> int: ...

class Run:
    seed: int
    value: Any
    profit: int
    weight: int
    feasible: bool
    seconds: float
    iterations: int
    stop: str
    proven_optimal: bool
    bound: Optional[int]
    gap_percent: Optional[float]

class Result:
    value: Any
    profit: Optional[int]
    stop: str
    seed: int
    iterations: int
    seconds: float
    state: Any
    weight: Optional[int]
    feasible: Optional[bool]
    items: Optional[List[int]]
    greedy: Optional[int]
    dantzig_bound: Optional[float]
    upper_bound: Optional[int]
    optimum: Optional[int]
    gap_percent: Optional[float]
    proven_optimal: Optional[bool]
    seeds: Optional[List[int]]
    runs: Optional[List[Run]]
    @property
    def energy(self) -> Any: ...
    @property
    def bound(self) -> Optional[int]: ...
    @property
    def gap(self) -> Optional[float]: ...
    def items_array(self) -> Any: ...

def solve(profits: Iterable[int], weights: Iterable[int], capacity: int, *,
          time_limit: Optional[float] = None, seed: Optional[int] = None, runs: int = 1,
          jobs: Optional[int] = None, method: str = "solver", iterations: Optional[int] = None,
          observer: Optional[Callable[[dict], Any]] = None,
          on_interrupt: str = "raise") -> Result: ...
def solve_instance(instance: Instance, *, time_limit: Optional[float] = None,
                   seed: Optional[int] = None, runs: int = 1, jobs: Optional[int] = None,
                   method: str = "solver", iterations: Optional[int] = None,
                   observer: Optional[Callable[[dict], Any]] = None,
                   on_interrupt: str = "raise") -> Result: ...
def read_instances(path: str, format: str = "auto") -> List[Instance]: ...
def read_instance(path: str, format: str = "auto") -> Instance: ...
def generate(family: str, n: int, range: Optional[int] = None, seed: int = 1) -> Instance: ...
def families() -> List[str]: ...
def anneal(problem: Any, *, minimize: bool = True, time_limit: Optional[float] = None,
           iterations: Optional[int] = None, seed: Optional[int] = None,
           observer: Optional[Callable[[dict], Any]] = None, stage_iterations: int = 1000,
           x0: Any = None, start_acceptance: float = 0.5, end_acceptance: float = 1e-6,
           start_temperature: Optional[float] = None, end_temperature: Optional[float] = None,
           restart_share: float = 0.1, cooling: str = "geometric",
           on_interrupt: str = "raise") -> Result: ...
