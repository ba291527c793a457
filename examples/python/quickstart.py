# SPDX-License-Identifier: MIT
"""The Python quickstart: a knapsack solved and proved, the same instance generated and solved
in several seeded runs, and a problem of one's own annealed. Every name is typed: mypy --strict
checks this file against the package's stubs."""
import random
from typing import List, Optional

import kestrel

# Five items: profits, weights, and a capacity of 20.
result: kestrel.Result = kestrel.solve([10, 6, 8, 3, 7], [9, 11, 5, 2, 8], 20, seed=1)
items: List[int] = result.items
bound: Optional[int] = result.upper_bound
print(result.value, items, result.proven_optimal, bound)

# A generated instance, three seeded runs of a tenth of a second each.
instance = kestrel.generate("strongly-correlated", 10000, seed=1)
best = kestrel.solve_instance(instance, time_limit=0.1, seed=1, runs=3)
runs: List[kestrel.Run] = best.runs
print(len(instance), best.value, best.stop, [run.seed for run in runs])


class Ones:
    """Bit strings of length 20 whose energy is the number of zeros: the best state is all ones."""

    def initial_state(self) -> List[int]:
        return [0] * 20

    def random_move(self, state: List[int], rng: random.Random) -> int:
        return rng.randrange(len(state))

    def apply(self, state: List[int], move: int) -> None:
        state[move] ^= 1

    def energy(self, state: List[int]) -> int:
        return state.count(0)


annealed: kestrel.AnnealResult = kestrel.anneal(Ones(), iterations=20000, seed=1)
print(annealed.value, annealed.state)
