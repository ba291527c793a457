#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the command-line quickstart as printed, in a fresh folder whose build/ and data/ are the
# build's and the sources', and checks what it wrote.
# Usage: tests/quickstart_command_line.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
ln -s "$build" "$dir/build"
ln -s "$source/data" "$dir/data"
cd "$dir"
bash -e "$source/examples/command-line/quickstart.sh" > output.txt
grep -q "proven optimal: yes" output.txt
grep -q '"schema_version"' output.txt
# The generated instance, and a header with three runs of each of the three files.
[ "$(head -n 1 sc.txt)" = "10000" ]
[ "$(wc -l < results.csv)" -eq 10 ]
