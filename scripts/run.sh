#!/usr/bin/env bash
# Installs what is missing, builds tarvok and runs it on its default settings
# (tarvok/settings.json). Extra arguments go to the program, e.g. --headless.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" --target tarvok -j "$(nproc)"
# The default settings path ../tarvok/settings.json and the log ../log.txt
# are relative to the working directory.
cd "$root/build"
exec ./tarvok "$@"
