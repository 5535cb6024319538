#!/usr/bin/env bash
# Compiles every layer and test program as one batch each (clang, no optimisation, nothing
# linked or run), which shows every clash between file-local helpers of the same name that
# any batching of the sources could meet. Fix one by giving the helper a distinct name, or
# by adding one of the two files to QW_UNITY_ALONE in cmake/Unity.cmake.
#   cmake/unity-check.sh [build folder, default build-unity-check]
set -eu
cd "$(dirname "$0")/.."
dir=${1:-build-unity-check}
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 \
    -DQW_UNITY_BUILD=ON -DQW_UNITY_BATCH=0 -DQW_BUILD_BENCH=OFF >/dev/null
mapfile -t objects < <(ninja -C "$dir" -t targets all | grep -oE '^[a-z]+/CMakeFiles/[a-z_]+\.dir/Unity/unity_[0-9]+_cxx\.cxx\.o')
if ninja -C "$dir" -k 0 "${objects[@]}" >"$dir/unity-check.log" 2>&1; then
  echo "unity-check: ${#objects[@]} batches compile, no clashes"
else
  echo "unity-check: clashes (full log in $dir/unity-check.log):"
  grep -E 'error:' "$dir/unity-check.log" | sort -u
  exit 1
fi
