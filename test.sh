#!/usr/bin/env bash
# Builds everything and runs all tests: the normal build, then under ASan+UBSan.
set -euo pipefail
cd "$(dirname "$0")"
. ./tools.sh
pendrel_install $PENDREL_RUN_PACKAGES $PENDREL_TEST_PACKAGES
pendrel_install_oracles
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

echo "== Normal build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPENDREL_BENCH=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
# Real keyboard, mouse and clipboard input needs an X server.
if command -v xvfb-run >/dev/null 2>&1; then
    xvfb-run -a ctest --test-dir build -L "x11" --output-on-failure
else
    echo "xvfb-run missing: the real-input tests (labels ending in -x11) were skipped"
fi

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPENDREL_SANITIZE=ON -DPENDREL_BENCH=OFF \
      -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g"
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan --output-on-failure -j "$jobs"
echo "== All tests passed"
