#!/usr/bin/env bash
# The benchmark table of `make bench`: every figure measured in this one run, ours beside the
# reference it is held against, with its target.
#
#   bench/bench_table.sh RELEASE_BUILD_DIR
#
# Timings are wall-clock, the best of ROUNDS (default 3) runs taken in turn with the reference,
# so that other work on the machine weighs on both alike; processor times are printed too.
# BENCH_DATA=DIR keeps the generated databases in DIR for the next run instead of a temporary
# folder.
set -euo pipefail

build=${1:?usage: bench_table.sh RELEASE_BUILD_DIR}
rounds=${ROUNDS:-3}
here=$(cd "$(dirname "$0")" && pwd)
cli="$build/src/cli/korvis-export-cli"
measure="$build/bench/korvis_measure"
micro="$build/bench/korvis_bench"
window="$build/bench/korvis_window_bench"
if [ -n "${BENCH_DATA:-}" ]; then
    folder=$BENCH_DATA
    mkdir -p "$folder"
else
    folder=$(mktemp -d)
    trap 'rm -rf "$folder"' EXIT
fi

for tool in sqlite3 node; do
    command -v "$tool" >/dev/null || { echo "bench: $tool is needed" >&2; exit 1; }
done

batch_statement="SELECT m.ROWID, h.id, m.text, m.date, m.is_from_me, m.is_read, m.attributedBody
FROM message m JOIN handle h ON m.handle_id = h.ROWID
WHERE m.ROWID > 0 AND (m.text IS NOT NULL OR m.attributedBody IS NOT NULL)
  AND m.service = 'SMS' ORDER BY m.ROWID ASC;"

# value KEY TEXT: the number after "KEY " in the measuring tools' output.
value() { awk -v key="$1" '$1 == key { print $2; exit }' <<<"$2"; }
# smaller A B
smaller() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b + 0 < a + 0) ? b : a }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

load_before=$(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || uptime)
for rows in 200000 1000000; do
    database="$folder/$([ $rows = 200000 ] && echo 200k || echo 1m).db"
    if [ ! -f "$database" ]; then
        echo "Making a demo database of $rows rows…" >&2
        "$cli" demo-db --out "$database" --rows "$rows" >/dev/null
    fi
done

# --- scan: the whole `korvis-export-cli scan` beside sqlite3 printing the batch statement's rows
declare -A scan_ours scan_ours_cpu scan_theirs scan_theirs_cpu
peak_kib=0
for rows in 200k 1m; do
    database="$folder/$rows.db"
    echo "Scanning $rows rows, $rounds rounds…" >&2
    for _ in $(seq "$rounds"); do
        ours=$("$measure" run "$cli" --db "$database" scan)
        theirs=$("$measure" run sqlite3 "file:$database?mode=ro&immutable=1" "$batch_statement")
        scan_ours[$rows]=$(smaller "${scan_ours[$rows]:-}" "$(value seconds "$ours")")
        scan_ours_cpu[$rows]=$(smaller "${scan_ours_cpu[$rows]:-}" "$(value cpuSeconds "$ours")")
        scan_theirs[$rows]=$(smaller "${scan_theirs[$rows]:-}" "$(value seconds "$theirs")")
        scan_theirs_cpu[$rows]=$(smaller "${scan_theirs_cpu[$rows]:-}" \
            "$(value cpuSeconds "$theirs")")
        if [ "$rows" = 1m ]; then
            peak_kib=$(awk -v a="$peak_kib" -v b="$(value peakKiB "$ours")" \
                'BEGIN { print (b > a) ? b : a }')
        fi
    done
done
texts_1m=$(value textUtf16Bytes "$("$measure" messages "$folder/1m.db")")

# --- the window's load of the 1,000,000-row database until the ledger has painted its rows,
# beside the command line's scan of it, taken in turn; its longest event-loop stall meanwhile and
# its peak memory once the search index is complete
echo "Loading 1m rows in the window, $rounds rounds…" >&2
window_load_bench="$build/bench/korvis_window_load_bench"
declare window_load="" window_cli="" window_stall="" window_peak_kib=0
for _ in $(seq "$rounds"); do
    result=$(QT_QPA_PLATFORM=offscreen "$window_load_bench" "$folder/1m.db" 2>/dev/null)
    window_load=$(smaller "$window_load" "$(value seconds "$result")")
    window_stall=$(smaller "$window_stall" "$(value stallMs "$result")")
    window_peak_kib=$(awk -v a="$window_peak_kib" -v b="$(value peakKiB "$result")" \
        'BEGIN { print (b > a) ? b : a }')
    window_cli=$(smaller "$window_cli" \
        "$(value seconds "$("$measure" run "$cli" --db "$folder/1m.db" scan)")")
done

# --- phone backup: an encrypted backup of the 200,000-row database with the round counts of a
# real one; its unlock alone, then its scan beside the database's own
backup_device="$folder/200k-backup"
backup_password="$folder/backup-password"
printf 'bench password\n' >"$backup_password"
if [ ! -d "$backup_device" ]; then
    echo "Making an encrypted phone backup of the 200,000-row database…" >&2
    "$cli" --db "$folder/200k.db" demo-backup --out "$backup_device" \
        --password-file "$backup_password" >/dev/null
fi
echo "Unlocking and scanning the backup, $rounds rounds…" >&2
declare unlock_seconds="" encrypted_scan="" plain_scan=""
for _ in $(seq "$rounds"); do
    result=$("$measure" backup "$backup_device" "bench password" "$folder/200k.db" 1)
    unlock_seconds=$(smaller "$unlock_seconds" "$(value unlockSeconds "$result")")
    encrypted_scan=$(smaller "$encrypted_scan" "$(value encryptedScanSeconds "$result")")
    plain_scan=$(smaller "$plain_scan" "$(value plainScanSeconds "$result")")
done

# --- parse: the parse stage beside the same rules in JavaScript, over the same messages; each
# program parses them three times over and counts its fastest, so that both are compared at
# their steady pace (JavaScript's compiled code warm, our memory reused)
echo "Parsing, $rounds rounds…" >&2
parsed=$("$measure" messages "$folder/200k.db" "$folder/messages.jsonl")
message_count=$(value messages "$parsed")
declare -A parse_ms parse_cpu parse_matched
for _ in $(seq "$rounds"); do
    for runner in one node two; do
        case $runner in
            one) result=$("$measure" parse "$folder/messages.jsonl" 1 3) ;;
            two) result=$("$measure" parse "$folder/messages.jsonl" 2 3) ;;
            node) result=$(node "$here/parse_node.mjs" "$here/../resources/banks.json" \
                "$here/../resources/sms_patterns.json" "$folder/messages.jsonl" 3) ;;
        esac
        parse_ms[$runner]=$(smaller "${parse_ms[$runner]:-}" "$(value ms "$result")")
        parse_cpu[$runner]=$(smaller "${parse_cpu[$runner]:-}" "$(value cpuMs "$result")")
        parse_matched[$runner]=$(value matched "$result")
    done
done

# --- one rule on the JavaScript-exact matcher (a variable-length look-behind) beside its twin
# without look-behind on PCRE2, each given to every bank, over the same messages
echo "Parsing with a look-behind rule and its twin, $rounds rounds…" >&2
write_rule() {
    node -e 'const banks = require(process.argv[1]);
        console.log(JSON.stringify(banks.map((bank) => ({bankId: bank.id, type: "DEBIT",
            description: "one rule", regex: process.argv[2]}))));' \
        "$here/../resources/banks.json" "$1" >"$2"
}
write_rule '(?<=debited with ETB\s*)(?<amount>\d[\d,]*(?:\.\d+)?)' "$folder/exact_rule.json"
write_rule 'debited with ETB\s*(?<amount>\d[\d,]*(?:\.\d+)?)' "$folder/twin_rule.json"
declare -A rule_ms rule_cpu rule_matched
for _ in $(seq "$rounds"); do
    for rule in exact twin; do
        result=$("$measure" parse "$folder/messages.jsonl" 1 3 "$folder/${rule}_rule.json")
        rule_ms[$rule]=$(smaller "${rule_ms[$rule]:-}" "$(value ms "$result")")
        rule_cpu[$rule]=$(smaller "${rule_cpu[$rule]:-}" "$(value cpuMs "$result")")
        rule_matched[$rule]=$(value matched "$result")
    done
done

# --- search, export, bundle: Google Benchmark, the search over the 1,000,000-row database's
# newest 200,000 messages
echo "Search, export and bundle benchmarks…" >&2
micro_filter='Search/ledgerScope/(oneTerm|threeTerms)$|writeTransactionLines|encodeBundle'
micro_json=$(KORVIS_BENCH_DATABASE="$folder/1m.db" "$micro" --benchmark_filter="$micro_filter" \
    --benchmark_repetitions="$rounds" --benchmark_format=json 2>/dev/null)
# micro NAME WALL CPU: sets WALL and CPU to the fastest repetition's wall and processor times in
# milliseconds; stops the script when the benchmark has no result
micro() {
    local result
    result=$(node -e '
        const [name, json] = process.argv.slice(1);
        const runs = JSON.parse(json).benchmarks.filter(
            (run) => run.run_name === name && run.run_type === "iteration");
        if (runs.length === 0) {
            console.error(`no result for the benchmark ${name}`);
            process.exit(1);
        }
        const best = (key) => Math.min(...runs.map((run) => run[key]));
        console.log(best("real_time").toFixed(2), best("cpu_time").toFixed(2));
    ' "$1" "$micro_json")
    read -r "$2" "$3" <<<"$result"
}
micro Search/ledgerScope/oneTerm one_term one_term_cpu
micro Search/ledgerScope/threeTerms three_terms three_terms_cpu
micro writeTransactionLines/100000 export_ms export_cpu
micro encodeBundle/100000 bundle_ms bundle_cpu
# --- the rule editor's preview over the 200,000-row database's messages, judged at its median:
# a keystroke is any run, not the best one
echo "Rule draft preview…" >&2
preview_json=$(KORVIS_BENCH_DATABASE="$folder/200k.db" "$micro" --benchmark_filter=previewOneDraft \
    --benchmark_repetitions=$((rounds * 3)) --benchmark_format=json 2>/dev/null)
# (A counter that is 0 in every run has a coefficient of variation of NaN, which is not JSON.)
read -r preview_ms preview_cpu <<<"$(node -e '
    const runs = JSON.parse(process.argv[1].replace(/\bNaN\b/g, "null")).benchmarks.filter(
        (run) => run.run_name === "previewOneDraft" && run.run_type === "iteration");
    const median = (key) => {
        const sorted = runs.map((run) => run[key]).sort((a, b) => a - b);
        return sorted[Math.floor(sorted.length / 2)];
    };
    console.log(median("real_time").toFixed(2), median("cpu_time").toFixed(2));
' "$preview_json")"

# --- the window: a keystroke in the search and a click on a row with 200,000 messages loaded,
# offscreen
echo "Window benchmarks…" >&2
micro_json=$(QT_QPA_PLATFORM=offscreen "$window" --benchmark_repetitions="$rounds" \
    --benchmark_format=json 2>/dev/null)
micro searchKeystroke/min_time:2.000 keystroke_ms keystroke_cpu
micro selectRow/min_time:2.000 select_ms select_cpu
micro editorKeystroke/min_time:2.000 editor_key_ms editor_key_cpu
micro editorPreviewShown/min_time:2.000 editor_result_ms editor_result_cpu

# --- the window program's cold start, from its start to its window's first paint, beside a bare
# Qt Widgets window linked the same way (bench/startup), offscreen and, where xvfb-run is
# installed, under Xvfb (a server of its own for each run); then its exit, from the close
# request to the end of the process, with the 1,000,000-row database read
echo "Window start and exit, $rounds rounds…" >&2
timing="$build/bench/korvis_window_timing"
program="$build/src/shell/korvis-export"
displays=offscreen
command -v xvfb-run >/dev/null && displays+=" xvfb"
# first_paint DISPLAY COMMAND...: the timing tool's "ms" and "cpuMs" lines for one start
first_paint() {
    local display=$1
    shift
    if [ "$display" = xvfb ]; then
        env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
            "$timing" first-paint "$@"
    else
        QT_QPA_PLATFORM=offscreen "$timing" first-paint "$@"
    fi
}
declare -A start_ms start_cpu
for _ in $(seq "$rounds"); do
    for display in $displays; do
        for start in bare plain demo; do
            case $start in
                bare) result=$(first_paint "$display" "$build/bench/korvis_bare_window") ;;
                plain) result=$(first_paint "$display" "$program") ;;
                demo) result=$(first_paint "$display" "$program" --demo) ;;
            esac
            start_ms[$display.$start]=$(smaller "${start_ms[$display.$start]:-}" \
                "$(value ms "$result")")
            start_cpu[$display.$start]=$(smaller "${start_cpu[$display.$start]:-}" \
                "$(value cpuMs "$result")")
        done
    done
done
exit_ms="" exit_leftovers=0
for _ in $(seq "$rounds"); do
    result=$(QT_QPA_PLATFORM=offscreen "$timing" exit "$program" --db "$folder/1m.db")
    exit_ms=$(smaller "$exit_ms" "$(value ms "$result")")
    exit_leftovers=$((exit_leftovers + $(value leftovers "$result")))
done

# --- the table
row() { printf '%-34s %-22s %-28s %s\n' "$@"; }
seconds() { printf '%.3f s (%.3f s)' "$1" "$2"; }
milliseconds() { printf '%.1f ms (%.1f ms)' "$1" "$2"; }
echo
echo "Korvis Export benchmarks, $(date '+%Y-%m-%d %H:%M'); load average at the start: $load_before"
echo "Wall-clock time, the best of $rounds runs taken in turn; processor time in brackets."
echo
row "figure" "ours" "reference" "ratio (target)"
for rows in 200k 1m; do
    label=$([ "$rows" = 200k ] && echo "200,000" || echo "1,000,000")
    target=$([ "$rows" = 200k ] && echo 2 || echo 1.5)
    row "scan + parse, $label rows" \
        "$(seconds "${scan_ours[$rows]}" "${scan_ours_cpu[$rows]}")" \
        "sqlite3 $(seconds "${scan_theirs[$rows]}" "${scan_theirs_cpu[$rows]}")" \
        "$(ratio "${scan_ours[$rows]}" "${scan_theirs[$rows]}")× its time (≤ $target×)"
done
row "unlock a phone backup" "$(printf '%.2f s' "$unlock_seconds")" "" \
    "10,000,000 + 10,000 rounds"
row "scan an encrypted backup, 200,000" "$(printf '%.3f s' "$encrypted_scan")" \
    "chat.db $(printf '%.3f s' "$plain_scan")" "$(ratio "$encrypted_scan" "$plain_scan")× its time (≤ 1.3×)"
row "parse $message_count messages, 1 core" \
    "$(milliseconds "${parse_ms[one]}" "${parse_cpu[one]}")" \
    "node $(milliseconds "${parse_ms[node]}" "${parse_cpu[node]}")" \
    "$(ratio "${parse_ms[node]}" "${parse_ms[one]}")× its speed (≥ 4×)"
row "parse $message_count messages, 2 cores" \
    "$(milliseconds "${parse_ms[two]}" "${parse_cpu[two]}")" "" \
    "$(ratio "${parse_ms[node]}" "${parse_ms[two]}")× node's, $(ratio "${parse_ms[one]}" \
        "${parse_ms[two]}")× 1 core's"
row "  messages matched" "${parse_matched[one]}, ${parse_matched[two]}" \
    "node ${parse_matched[node]}" ""
row "parse, one look-behind rule (exact matcher)" \
    "$(milliseconds "${rule_ms[exact]}" "${rule_cpu[exact]}")" \
    "twin on PCRE2 $(milliseconds "${rule_ms[twin]}" "${rule_cpu[twin]}")" \
    "$(ratio "${rule_ms[exact]}" "${rule_ms[twin]}")× its time (≤ 1.5×)"
row "  messages matched" "${rule_matched[exact]}" "twin ${rule_matched[twin]}" ""
row "search 200,000 messages, 1 term" "$(milliseconds "$one_term" "$one_term_cpu")" "" "(≤ 8 ms)"
row "search 200,000 messages, 3 terms" "$(milliseconds "$three_terms" "$three_terms_cpu")" "" \
    "(≤ 8 ms)"
row "rule draft preview, one bank" "$(milliseconds "$preview_ms" "$preview_cpu")" "" \
    "median (≤ 50 ms)"
row "window: keystroke in the search" "$(milliseconds "$keystroke_ms" "$keystroke_cpu")" "" \
    "(≤ 16 ms)"
row "window: selecting a row" "$(milliseconds "$select_ms" "$select_cpu")" "" "(≤ 16 ms)"
row "window: keystroke in a rule draft" "$(milliseconds "$editor_key_ms" "$editor_key_cpu")" "" \
    "(≤ 16 ms)"
row "  its preview's result shown" "$(milliseconds "$editor_result_ms" "$editor_result_cpu")" "" \
    "(≤ 16 ms)"
for display in $displays; do
    for start in plain demo; do
        key=$display.$start
        label="window: cold start, $([ $display = xvfb ] && echo Xvfb || echo offscreen)"
        row "$([ $start = demo ] && echo "  with --demo" || echo "$label")" \
            "$(milliseconds "${start_ms[$key]}" "${start_cpu[$key]}")" \
            "bare Qt $(milliseconds "${start_ms[$display.bare]}" "${start_cpu[$display.bare]}")" \
            "$(ratio "${start_ms[$key]}" "${start_ms[$display.bare]}")× its time (≤ 1.2×)"
    done
done
row "window: exit, 1,000,000 rows read" "$(printf '%.1f ms' "$exit_ms")" \
    "temporary files left: $exit_leftovers" "(≤ 200 ms, none left)"
row "export 100,000 transaction lines" "$(milliseconds "$export_ms" "$export_cpu")" "" ""
row "bundle of 100,000 messages" "$(milliseconds "$bundle_ms" "$bundle_cpu")" "" ""
limit_kib=$(awk -v t="$texts_1m" 'BEGIN { printf "%.0f", 2 * t / 1024 + 100 * 1024 }')
mebibytes() { awk -v k="$1" 'BEGIN { printf "%.0f MiB", k / 1024 }'; }
row "peak memory, 1,000,000-row scan" "$(mebibytes "$peak_kib")" \
    "texts $(mebibytes "$((texts_1m / 1024))") in UTF-16" \
    "$(ratio "$peak_kib" "$limit_kib")× 2 × texts + 100 MiB = $(mebibytes "$limit_kib") (≤ 1×)"
row "window: load 1,000,000 rows" "$(printf '%.3f s' "$window_load")" \
    "CLI scan $(printf '%.3f s' "$window_cli")" \
    "$(ratio "$window_load" "$window_cli")× its time (≤ 1.25×)"
row "  longest event-loop stall" "$(printf '%.0f ms' "$window_stall")" "" "(≤ 50 ms)"
window_limit_kib=$(awk -v t="$texts_1m" 'BEGIN { printf "%.0f", 2 * t / 1024 + 150 * 1024 }')
row "peak memory, window's load" "$(mebibytes "$window_peak_kib")" \
    "texts $(mebibytes "$((texts_1m / 1024))") in UTF-16" \
    "$(ratio "$window_peak_kib" "$window_limit_kib")× 2 × texts + 150 MiB = $(mebibytes \
        "$window_limit_kib") (≤ 1×)"
