#!/bin/bash
# SPDX-License-Identifier: MIT
# One large incompressible share as a release asset, through the real start-up offscreen
# (velmo_bench_share) against the stand-in running as a process of its own, and the program's
# memory: its peak resident set until the drop (idle) and over the whole share.
#
#     bench/large_share_memory.sh BUILD_DIR [MIB]      (BUILD_DIR: a release build with benchmarks)
set -euo pipefail

build=$(cd "$1" && pwd) mib=${2:-300}
work=$(mktemp -d)
trap 'kill "$stand_in" 2>/dev/null || true; rm -rf "$work"' EXIT

VELMO_STAND_IN_TOKEN=bench-token "$build/tools/stand_in/velmo_stand_in" --owner o --repo r \
    >"$work/stand_in.out" 2>/dev/null &
stand_in=$!
for _ in $(seq 50); do [ -s "$work/stand_in.out" ] && break; sleep 0.1; done
api=$(sed -n 's/.*github_api_base_url=\([^ ]*\).*/\1/p' "$work/stand_in.out")
shortener=$(sed -n 's/.*shortener_base_url=\([^ ]*\).*/\1/p' "$work/stand_in.out")

mkdir -p "$work/config/Velmo" "$work/tmp" "$work/runtime"
chmod 700 "$work/runtime"
printf 'GITHUB_TOKEN=bench-token\nGITHUB_USERNAME=o\nGITHUB_REPO_NAME=r\nGITHUB_API_BASE_URL=%s\nSHORTENER_BASE_URL=%s\n' \
    "$api" "$shortener" >"$work/config/Velmo/.env"
chmod 600 "$work/config/Velmo/.env"
head -c "$((mib * 1024 * 1024))" /dev/urandom >"$work/noise.bin"

env XDG_CONFIG_HOME="$work/config" TMPDIR="$work/tmp" XDG_RUNTIME_DIR="$work/runtime" \
    QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software QT_LOGGING_RULES='velmo.debug=false' \
    /usr/bin/time -f '{"time_max_rss_kib": %M}' "$build/bench/velmo_bench_share" "$work/noise.bin" 2>&1 |
    grep '^{'
# The requests the stand-in took, to show where the archive went.
origin=$(printf '%s' "$api" | sed 's|^\(https\?://[^/]*\).*|\1|')
curl -s "$origin/_stand_in/requests" | python3 -c '
import json, sys
for r in json.load(sys.stdin):
    print(r.get("method"), r.get("path"))'
