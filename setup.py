# SPDX-License-Identifier: MIT
"""Builds the Python module `kestrel` from this source tree, with pybind11's setuptools
helpers: `pip install --no-build-isolation .` (nothing is downloaded)."""
from glob import glob

from pybind11.setup_helpers import Pybind11Extension, build_ext
from setuptools import setup

sources = (["python/kestrel_module.cpp", "src/KP-plume.cpp", "src/KP-run.cpp",
            "src/kp-solve/InstanceFiles.cpp"] + sorted(glob("Knapsack/*.cpp")))

setup(
    ext_modules=[Pybind11Extension("kestrel", sources, include_dirs=[".", "src"], cxx_std=17,
                                   extra_compile_args=["-O2", "-UNDEBUG"])],
    cmdclass={"build_ext": build_ext},
    packages=[],
    # Out of the way of CMake's build folder, and out of the sources.
    options={"build": {"build_base": "build-python"}, "egg_info": {"egg_base": "build-python"}},
)
