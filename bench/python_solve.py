# SPDX-License-Identifier: MIT
"""The Python module's solve() on an instance file, as kp-solve runs it: the same seed and
iteration budget, one run, by the annealing alone. Compare the two whole commands side by
side with hyperfine (Debian's hyperfine), e.g.
  PYTHONPATH=build/python hyperfine -N --runs 7 \
      'build/kp-solve --method anneal --seed 1 --iterations 20000000 -o csv FILE' \
      '/usr/bin/python3 bench/python_solve.py FILE 1 20000000'
"""
import sys

import kestrel

path, seed, iterations = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
instance = kestrel.read_instance(path)
result = kestrel.solve_instance(instance, iterations=iterations, seed=seed, jobs=1, method="anneal")
print(result.value, result.iterations, result.stop)
