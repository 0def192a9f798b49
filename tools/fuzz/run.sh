#!/usr/bin/env bash
# tools/fuzz/run.sh [seconds]: builds the query fuzzer with clang (libFuzzer, ASan, UBSan) into
# build/fuzz and runs it for the given time (default 60) over a scratch copy of the corpus.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
out=build/fuzz
mkdir -p "$out/corpus" "$out/findings"
src=(backend/src/query/parser.cpp backend/src/query/planner.cpp backend/src/rpc/call.cpp backend/src/util/json_reader.cpp
     tools/fuzz/query_fuzz.cpp)
if [[ ! -x $out/query_fuzz ]] || [[ -n $(find "${src[@]}" backend/src/query backend/src/rpc backend/src/util -newer "$out/query_fuzz" | head -1) ]]; then
  clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I backend/src -I backend/tests -isystem /usr/include/postgresql "${src[@]}" -lsimdjson -o "$out/query_fuzz"
fi
cp -n tools/fuzz/corpus/* "$out/corpus/" 2>/dev/null || true
exec "$out/query_fuzz" -max_total_time="$seconds" -max_len=40000 -timeout=10 -rss_limit_mb=1024 \
  -artifact_prefix="$out/findings/" -print_final_stats=1 "$out/corpus" tools/fuzz/corpus
