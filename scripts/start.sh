#!/usr/bin/env bash
# Builds the builder and the five templates and starts the builder on the sample project.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/deps.sh"
build="$top/build"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DWD_TESTS=OFF
cmake --build "$build" -j"$(nproc)"
if [ -x "$build/bin/wrightdesk" ]; then
  exec "$build/bin/wrightdesk" "$@"
fi
echo "Built the libraries; the builder window is not there yet."
