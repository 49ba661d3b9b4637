#!/usr/bin/env bash
# Installs what is missing, builds the three programs (tarvok, tarvok-blind,
# agent) in build/ and runs tarvok on its shipped settings
# (tarvok/settings.json). Extra arguments go to tarvok, e.g. --headless.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" --target tarvok tarvok-blind agent -j "$(nproc)"
# The default settings path ../tarvok/settings.json and the log ../log.txt
# are relative to the working directory.
cd "$root/build"
exec ./tarvok "$@"
