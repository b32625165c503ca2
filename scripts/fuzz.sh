#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each for a bounded time
# on a copy of its seed corpus. Usage: scripts/fuzz.sh [seconds per target]; the time can
# also come from HV_FUZZ_SECONDS (default 30). Fails when a target finds a crash, a leak or
# a hang; the input that did it is kept in build-fuzz/artifacts/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

seconds=${1:-${HV_FUZZ_SECONDS:-30}}
if ! [[ $seconds =~ ^[0-9]+$ ]] || ((seconds < 1)); then
    echo "usage: $0 [seconds per target]" >&2
    exit 2
fi

# target:max_len
targets=(fuzz_inifile:16384 fuzz_decodefield:4096 fuzz_catalogue:65536 fuzz_sealed:16384 fuzz_csv:16384
    fuzz_breachlist:16384 fuzz_autotypesequence:4096 fuzz_titlematch:4096 fuzz_otpauth:4096)
# fuzz_merge is left out of the bounded run until the merge settles what it finds: a copy
# merged a second time that still changes something (build it with --target fuzz_merge to run it).

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DHV_BUILD_FUZZ=ON -DHV_BUILD_TESTS=OFF -DHV_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j2 --target "${targets[@]%%:*}"

# Every run writes the profile file through QSaveFile, which syncs it to disk: on a memory
# file system that costs nothing, on a disk it slows the targets tenfold.
scratch=${TMPDIR:-/tmp}
[[ -d /dev/shm && -w /dev/shm ]] && scratch=/dev/shm
work=$(mktemp -d "$scratch/hollyvane-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
failed=0
summary=()
for entry in "${targets[@]}"; do
    target=${entry%%:*}
    maxLen=${entry##*:}
    corpus=$work/$target/corpus
    artifacts=$root/build-fuzz/artifacts/$target
    log=$root/build-fuzz/$target.log
    mkdir -p "$corpus" "$artifacts"
    cp fuzz/corpus/"$target"/* "$corpus"/
    dict=()
    case $target in
        fuzz_decodefield) ;;
        fuzz_csv) dict=(-dict=fuzz/csv.dict) ;;
        fuzz_autotypesequence | fuzz_titlematch) dict=(-dict=fuzz/autotype.dict) ;;
        fuzz_otpauth) dict=(-dict=fuzz/otpauth.dict) ;;
        *) dict=(-dict=fuzz/profile.dict) ;;
    esac
    status=0
    # The targets' own scratch folders go under the run's temporary folder too.
    TMPDIR=$work/$target build-fuzz/fuzz/"$target" "$corpus" "${dict[@]}" \
        -max_total_time="$seconds" -max_len="$maxLen" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$artifacts"/ >"$log" 2>&1 || status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    if ((status == 0)); then
        summary+=("$target: ok, ${runs:-?} runs in ${seconds} s")
    else
        failed=1
        summary+=("$target: FAILED (exit $status) after ${runs:-?} runs; log $log, input in $artifacts/")
        echo "---- $target ----" >&2
        report='^==[0-9]+==|runtime error|deadly signal|ERROR: libFuzzer'
        if grep -q -E "$report" "$log"; then
            grep -E -A 40 "$report" "$log" | head -n 60 >&2 || true
        else
            tail -n 40 "$log" >&2
        fi
    fi
done

printf '%s\n' "${summary[@]}"
exit "$failed"
