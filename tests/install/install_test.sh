#!/usr/bin/env bash
# Installs a build under /usr in a staging folder, moves the installed tree elsewhere, and runs
# the programs from there with the source and build trees hidden, as a user of the package
# would run them. Checks that the install holds exactly the expected files, that the desktop
# entry, the metainfo and the icons name each other correctly, and that the manual pages and the
# completions know every command and option the programs accept.
#
#   install_test.sh BUILD_DIR SOURCE_DIR VERSION
#
# The layout below the prefix comes from the environment (KORVIS_BINDIR and so on), as the build
# was configured.
set -euo pipefail

build_dir=$1
source_dir=$2
version=$3

bindir=${KORVIS_BINDIR:-bin}
datadir=${KORVIS_DATADIR:-share}
mandir=${KORVIS_MANDIR:-share/man}
docdir=${KORVIS_DOCDIR:-share/doc/korvis-export}
bash_completions=${KORVIS_BASH_COMPLETIONDIR:-share/bash-completion/completions}
zsh_completions=${KORVIS_ZSH_COMPLETIONDIR:-share/zsh/site-functions}

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

work=$(mktemp -d "${TMPDIR:-/tmp}/korvis-install-test-XXXXXX")
trap 'rm -rf "$work"' EXIT

# --- Install into a staging folder, then move the tree: nothing may depend on where it was.
DESTDIR="$work/stage" cmake --install "$build_dir" --prefix /usr >"$work/install.log" 2>&1 \
    || { cat "$work/install.log" >&2; exit 1; }
staged=$(cd "$work/stage" && find . -mindepth 1 -maxdepth 1)
[ "$staged" = "./usr" ] || fail "installed outside the prefix: $staged"
mv "$work/stage/usr" "$work/moved"
prefix="$work/moved"

# --- Exactly the expected files.
app_id=io.korvis.Export
{
    echo "$bindir/korvis-export"
    echo "$bindir/korvis-export-cli"
    echo "$datadir/applications/$app_id.desktop"
    echo "$datadir/metainfo/$app_id.metainfo.xml"
    echo "$datadir/icons/hicolor/scalable/apps/$app_id.svg"
    for size in 16 22 24 32 48 64 128 256 512; do
        echo "$datadir/icons/hicolor/${size}x${size}/apps/$app_id.png"
    done
    echo "$mandir/man1/korvis-export.1.gz"
    echo "$mandir/man1/korvis-export-cli.1.gz"
    echo "$bash_completions/korvis-export"
    echo "$bash_completions/korvis-export-cli"
    echo "$zsh_completions/_korvis-export"
    echo "$zsh_completions/_korvis-export-cli"
    echo "$docdir/copyright"
    echo "$docdir/changelog.gz"
} | sort >"$work/expected"
(cd "$prefix" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort) >"$work/installed"
if ! diff -u "$work/expected" "$work/installed" >"$work/difference"; then
    fail "the installed files differ from the expected ones (- missing, + unexpected):"
    sed -n '3,$p' "$work/difference" | grep '^[-+]' >&2
fi

# --- The programs find their libraries by the system's rules, never by a path into a build.
for program in korvis-export korvis-export-cli; do
    if readelf -d "$prefix/$bindir/$program" | grep -E 'R(UN)?PATH'; then
        fail "$program carries a library search path"
    fi
done

# --- Run from the moved tree, in a scratch folder, with a clean environment. Where mount
# namespaces are allowed (as root or with user namespaces), the source and build trees are
# covered by empty folders, so that a run-time read from either fails.
mkdir -p "$work/home" "$work/tmp" "$work/runtime" "$work/cwd"
chmod 700 "$work/runtime"
hidden=("$source_dir")
case "$(cd "$build_dir" && pwd)/" in
    "$(cd "$source_dir" && pwd)/"*) ;;
    *) hidden+=("$build_dir") ;;
esac
isolated() {
    (cd "$work/cwd" && env -i PATH=/usr/bin:/bin HOME="$work/home" TMPDIR="$work/tmp" \
        XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/runtime" LANG=C.UTF-8 \
        QT_QPA_PLATFORM=offscreen "${sandbox[@]}" "$@")
}
# Covers each folder named before -- with an empty one, then runs what follows the --.
cover='for folder in "$@"; do
    [ "$folder" = -- ] && break
    mount -t tmpfs none "$folder" || exit 99
    shift
done
shift
exec "$@"'
sandbox=(unshare --mount --map-root-user sh -c "$cover" sandbox "${hidden[@]}" --)
if ! isolated sh -c '! test -e "$1"' probe "$source_dir/CMakeLists.txt" 2>/dev/null; then
    echo "note: mount namespaces are not available here; the source tree stays reachable"
    sandbox=()
fi

cli="$prefix/$bindir/korvis-export-cli"
window="$prefix/$bindir/korvis-export"

output=$(isolated "$cli" --version) || fail "korvis-export-cli --version failed"
[ "$output" = "korvis-export-cli $version" ] \
    || fail "korvis-export-cli --version printed '$output', not the project's version $version"
output=$(isolated "$window" --version 2>/dev/null) || fail "korvis-export --version failed"
[ "$output" = "Korvis Export $version" ] \
    || fail "korvis-export --version printed '$output', not the project's version $version"

# The built-in configuration and sample database: the installed scan prints what the build's
# own program prints, and it parses messages.
if isolated "$cli" --demo scan >"$work/scan" 2>"$work/scan.err"; then
    (cd "$work/cwd" && env -i PATH=/usr/bin:/bin HOME="$work/home" TMPDIR="$work/tmp" \
        XDG_CONFIG_HOME="$work/home/.config" LANG=C.UTF-8 \
        "$build_dir/src/cli/korvis-export-cli" --demo scan) >"$work/scan.build" 2>/dev/null
    diff -u "$work/scan.build" "$work/scan" >&2 \
        || fail "the installed korvis-export-cli --demo scan differs from the build's"
    grep -Eq '^Messages: [1-9][0-9]* · parsed [1-9]' "$work/scan" \
        || fail "korvis-export-cli --demo scan parsed nothing: $(cat "$work/scan")"
else
    fail "korvis-export-cli --demo scan failed: $(cat "$work/scan.err")"
fi

# The window starts on the sample database and keeps running until it is stopped.
status=0
isolated timeout 3 "$window" --demo >"$work/window.log" 2>&1 || status=$?
[ $status -eq 124 ] \
    || fail "korvis-export --demo ended by itself (status $status): $(cat "$work/window.log")"

# --- The launcher entry starts an installed program with an installed icon, and the metainfo
# launches that entry.
desktop="$prefix/$datadir/applications/$app_id.desktop"
exec_program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$prefix/$bindir/$exec_program" ] \
    || fail "the desktop entry's Exec=$exec_program is not installed"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ "$icon" = "$app_id" ] || fail "the desktop entry's icon is '$icon', not $app_id"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" \
    "$prefix/$datadir/metainfo/$app_id.metainfo.xml" \
    || fail "the metainfo does not launch $app_id.desktop"
grep -q "<release version=\"$version\"" "$prefix/$datadir/metainfo/$app_id.metainfo.xml" \
    || fail "the metainfo has no release $version"
for png in "$prefix/$datadir"/icons/hicolor/*x*/apps/"$app_id".png; do
    size=$(basename "$(dirname "$(dirname "$png")")")
    # A PNG's width and height are the two big-endian words at bytes 16 and 20.
    read -r width height < <(od -An -tu1 -j16 -N8 "$png" \
        | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4,
                       $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }')
    [ "${width}x${height}" = "$size" ] || fail "$png is ${width}x${height}"
done

# --- The manual pages carry the version, and they and the completions know every command and
# option that --help lists.
for program in korvis-export korvis-export-cli; do
    page=$(gzip -dc "$prefix/$mandir/man1/$program.1.gz" | sed 's/\\-/-/g')
    grep -q "^\.TH ${program^^} 1 .*\"Korvis Export $version\"" <<<"$page" \
        || fail "the manual page of $program does not carry the version $version"
    help=$(isolated "$prefix/$bindir/$program" --help 2>/dev/null)
    options=$(sed -n '/^Options:/,/^Arguments:/p' <<<"$help" \
        | grep -oE -- '--[a-z][a-z-]*' | sort -u)
    commands=$(sed -n '/^Commands:/,/^$/p' <<<"$help" \
        | sed -n 's/^  \([a-z][a-z-]*\) .*/\1/p' | sort -u)
    [ -n "$options" ] || fail "$program --help lists no options"
    [ "$program" = korvis-export ] || [ -n "$commands" ] || fail "$program --help lists no commands"
    for word in $options $commands; do
        grep -qE -- "(^|[^a-z-])$word([^a-z-]|$)" <<<"$page" \
            || fail "the manual page of $program does not mention $word"
        for completion in "$prefix/$bash_completions/$program" \
                          "$prefix/$zsh_completions/_$program"; do
            [ -f "$completion" ] || continue # reported with the file list
            grep -qE -- "(^|[^a-z-])$word([^a-z-]|$)" "$completion" \
                || fail "$(basename "$completion") does not complete $word"
        done
    done
done

if [ $failures -ne 0 ]; then
    echo "$failures failure(s)" >&2
    exit 1
fi
echo "installed tree of $(wc -l <"$work/installed") files runs from $prefix"
