#!/usr/bin/env bash
# Builds Pendrel Editor and starts it with the given files.
set -euo pipefail
cd "$(dirname "$0")"
. ./tools.sh
pendrel_install $PENDREL_RUN_PACKAGES
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target pendrel
files=()
for f in "$@"; do files+=("$(realpath -m -- "$f")"); done
exec build/bin/pendrel "${files[@]}"
