#!/usr/bin/env bash
# Times `korvis-export-cli --db FILE scan` (scan and parse) beside the sqlite3 tool printing the
# same rows of the batch statement to /dev/null, on a generated database of ROWS rows.
set -euo pipefail
cli=${1:?usage: compare_scan.sh CLI [ROWS]}
rows=${2:-200000}
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
database="$folder/chat.db"
"$cli" demo-db --out "$database" --rows "$rows" >/dev/null

statement="SELECT m.ROWID, h.id, m.text, m.date, m.is_from_me, m.is_read, m.attributedBody
FROM message m JOIN handle h ON m.handle_id = h.ROWID
WHERE m.ROWID > 0 AND (m.text IS NOT NULL OR m.attributedBody IS NOT NULL)
  AND m.service = 'SMS' ORDER BY m.ROWID ASC;"

best() { # the best of three wall-clock runs, in seconds
    local fastest=""
    for _ in 1 2 3; do
        local start end
        start=$(date +%s.%N)
        "$@" >/dev/null 2>&1
        end=$(date +%s.%N)
        fastest=$(echo "$start $end ${fastest:-}" | awk '{t=$2-$1; if ($3=="" || t<$3) print t; else print $3}')
    done
    echo "$fastest"
}

ours=$(best "$cli" --db "$database" scan)
theirs=$(best sqlite3 "file:$database?mode=ro&immutable=1" "$statement")
awk -v r="$rows" -v o="$ours" -v t="$theirs" 'BEGIN {
    printf "scan of %d rows: korvis-export-cli %.3f s, sqlite3 %.3f s, ratio %.2f (target <= 2)\n", r, o, t, o / t }'
