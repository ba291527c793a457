#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages this project builds and tests with, when they are missing:
# the compilers and build tools, GoogleTest and Google Benchmark, CLI11 and nlohmann-json
# (kp-solve, kp-generate), help2man (their man pages), GNU parallel and gnuplot (the batch
# recipe and the trace plot),
# pybind11, Python's headers, pytest, pip and venv (the Python module), mypy and
# python3-build (its stubs' checks, its wheel), and COIN-OR's CLP (the multidimensional
# knapsack's linear relaxation).
# With --docs, also what the manual's build needs: Sphinx with MyST and the furo theme, breathe
# and doxygen.
# Runs apt-get as root, or through sudo. Does nothing when everything is there.
set -euo pipefail
missing=()
have() { command -v "$1" >/dev/null 2>&1; }
header() { [ -f "/usr/include/$1" ]; }
have cmake || missing+=(cmake)
have ninja || missing+=(ninja-build)
have g++ || missing+=(g++)
have python3 || missing+=(python3)
header gtest/gtest.h || missing+=(libgtest-dev)
header gmock/gmock.h || missing+=(libgmock-dev)
header benchmark/benchmark.h || missing+=(libbenchmark-dev)
header CLI/CLI.hpp || missing+=(libcli11-dev)
header nlohmann/json.hpp || missing+=(nlohmann-json3-dev)
have parallel || missing+=(parallel)
# The man pages of the tools, made at build time from their --help.
have help2man || missing+=(help2man)
# The Python module: pybind11 and Python's headers, pytest, and pip with venv for its install.
[ -f /usr/include/pybind11/pybind11.h ] || missing+=(python3-pybind11)
ls /usr/include/python3*/Python.h >/dev/null 2>&1 || missing+=(python3-dev)
/usr/bin/python3 -c 'import pytest' 2>/dev/null || missing+=(python3-pytest)
/usr/bin/python3 -c 'import venv, ensurepip' 2>/dev/null || missing+=(python3-venv)
/usr/bin/python3 -m pip --version >/dev/null 2>&1 || missing+=(python3-pip)
# The stubs' checks (mypy), and the sdist and wheel (python3 -m build).
/usr/bin/python3 -c 'import mypy' 2>/dev/null || missing+=(mypy)
/usr/bin/python3 -c 'import build' 2>/dev/null || missing+=(python3-build)
have gnuplot || missing+=(gnuplot-nox)
# The multidimensional knapsack's linear relaxation: COIN-OR's CLP.
[ -f /usr/include/coin/ClpSimplex.hpp ] || missing+=(coinor-libclp-dev)
have pkg-config || missing+=(pkgconf)
if [ "${1:-}" = "--docs" ]; then
  have sphinx-build || missing+=(python3-sphinx)
  /usr/bin/python3 -c 'import myst_parser' 2>/dev/null || missing+=(python3-myst-parser)
  /usr/bin/python3 -c 'import furo' 2>/dev/null || missing+=(furo)
  /usr/bin/python3 -c 'import breathe' 2>/dev/null || missing+=(python3-breathe)
  have doxygen || missing+=(doxygen)
fi
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}" >&2
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update
"${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
