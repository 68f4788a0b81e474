#!/usr/bin/env bash
# Sets up, builds and launches the standalone program.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh" run
"$root/scripts/build.sh" --program release TesmarDenoiser_Standalone

program="$root/build/release/processor/TesmarDenoiser_artefacts/Release/Standalone/Tesmar Denoiser"

if [ -z "${DISPLAY:-}" ]; then
    echo "run: no display (DISPLAY is not set); start the program from a desktop session:" >&2
    echo "     \"$program\"" >&2
    exit 1
fi
exec "$program" "$@"
