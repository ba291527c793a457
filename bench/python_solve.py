"""The Python module's solve() on an instance file, as kp-solve runs it: the same seed and
iteration budget, one run. Compare the two whole commands side by side, e.g.
  farm-bench --vs 'build/kp-solve --seed 1 --iterations 20000000 -o csv FILE' -- \
      /usr/bin/python3 bench/python_solve.py FILE 1 20000000
with build/python on PYTHONPATH."""
import sys

import kestrel

path, seed, iterations = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
instance = kestrel.read_instance(path)
result = kestrel.solve_instance(instance, time_limit=0, iterations=iterations, seed=seed, jobs=1)
print(result.value, result.iterations, result.stop)
