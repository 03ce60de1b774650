#!/usr/bin/env bash
# tools/check-packages.sh <build folder> - checks the distribution and the packages that
# tools/release.sh made there:
#
#   - the distribution folder (the target check_distribution: setup, the ten data files, the
#     readme for the platform, the programs as stripped copies of the built ones);
#   - the programs are hardened: every compile command has -D_FORTIFY_SOURCE=2 and the strong
#     stack protector, and each program is position-independent, has full RELRO (GNU_RELRO and
#     BIND_NOW) and no symbol table;
#   - the ZIP lists exactly the distribution folder, under one top-level folder;
#   - the .deb: lintian finds no error and no warning (its other findings are printed), it
#     holds the Debian layout and no /opt, its dependencies come from dpkg-shlibdeps, and its
#     desktop entry passes desktop-file-validate.
set -uo pipefail
build=$(realpath -- "${1:?usage: check-packages.sh <build folder>}")
cd "$(dirname "$0")/.." || exit 1

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

dist=$build/dist
work=$(mktemp -d "${TMPDIR:-/tmp}/kordex-packages-XXXXXX")
trap 'rm -rf "$work"' EXIT

# ---- The distribution folder
if cmake --build "$build" --target check_distribution >"$work/check.log" 2>&1; then
    pass "the distribution folder $dist"
else
    cat "$work/check.log" >&2
    fail "the distribution folder"
fi

# ---- Hardening
if python3 - "$build/compile_commands.json" "$PWD" <<'PY'; then
import json, sys
commands, root = json.load(open(sys.argv[1])), sys.argv[2]
own = [c for c in commands if c["file"].startswith(root + "/") and "/build/" not in c["file"]]
missing = [c["file"] for c in own
           if "-D_FORTIFY_SOURCE=2" not in c["command"] or "-fstack-protector-strong" not in c["command"]]
for f in missing:
    print("not hardened:", f)
sys.exit(1 if missing or not own else 0)
PY
    pass "every compile command has _FORTIFY_SOURCE=2 and the strong stack protector"
else
    fail "compile commands without the hardening flags"
fi
for program in "$dist/setup" "$dist/data/kordex"; do
    name=${program#"$dist/"}
    header=$(readelf -h -l -d -S -W "$program" 2>&1)
    grep -q 'Type: *DYN' <<<"$header" || fail "$name is not position-independent"
    grep -q 'GNU_RELRO' <<<"$header" || fail "$name has no RELRO segment"
    grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).*NOW' <<<"$header" || fail "$name is not bound at start-up (-z now)"
    grep -Eq ' \.symtab | \.debug_' <<<"$header" && fail "$name is not stripped"
    pass "$name: PIE, full RELRO, stripped ($(stat -c %s "$program") bytes)"
done

# ---- The ZIP: the distribution folder under one top-level folder
zips=("$build"/kordex-*.zip)
if [[ ${#zips[@]} -ne 1 || ! -f ${zips[0]} ]]; then
    fail "not one ZIP in $build: ${zips[*]}"
else
    zip=${zips[0]}
    top=$(basename "$zip" .zip)
    cmake -E tar tf "$zip" | grep -v '/$' | sort >"$work/zip.list"
    (cd "$dist" && find . -type f | sed "s|^\./|$top/|" | sort) >"$work/dist.list"
    if diff -u "$work/dist.list" "$work/zip.list"; then
        pass "$(basename "$zip") lists the distribution folder under $top/ ($(wc -l <"$work/zip.list") files)"
    else
        fail "$(basename "$zip") does not list the distribution folder"
    fi
fi

# ---- The .deb
if [[ $(uname -s) == Linux ]]; then
    debs=("$build"/kordex_*.deb)
    if [[ ${#debs[@]} -ne 1 || ! -f ${debs[0]} ]]; then
        fail "not one .deb in $build: ${debs[*]}"
    else
        deb=${debs[0]}
        # lintian: every finding shown, errors and warnings fail (it warns when run as root).
        if lintian --info --display-info --pedantic --fail-on error,warning "$deb" 2> >(grep -v 'running with root privileges' >&2); then
            pass "lintian: no errors or warnings on $(basename "$deb")"
        else
            fail "lintian on $(basename "$deb")"
        fi
        dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' | sort >"$work/deb.list"
        for path in /usr/bin/kordex-setup /usr/lib/kordex/setup /usr/lib/kordex/data/kordex \
            /usr/lib/kordex/data/stat.inf /usr/lib/kordex/data/settings.ini \
            /usr/lib/kordex/data/readme.txt /usr/share/applications/kordex-setup.desktop \
            /usr/share/icons/hicolor/16x16/apps/kordex.png \
            /usr/share/icons/hicolor/32x32/apps/kordex.png \
            /usr/share/man/man1/kordex-setup.1.gz /usr/share/doc/kordex/copyright \
            /usr/share/doc/kordex/changelog.gz; do
            grep -qx "$path" "$work/deb.list" || fail "the .deb lacks $path"
        done
        (cd "$dist" && find . -type f | sed 's|^\.|/usr/lib/kordex|' | sort) >"$work/lib.list"
        grep '^/usr/lib/kordex/.*[^/]$' "$work/deb.list" >"$work/deb-lib.list"
        diff -u "$work/lib.list" "$work/deb-lib.list" || fail "/usr/lib/kordex is not the distribution folder"
        grep -q '^/opt' "$work/deb.list" && fail "the .deb installs into /opt"
        depends=$(dpkg-deb -f "$deb" Depends)
        [[ $depends == *libqt6widgets6* && $depends == *libc6* ]] ||
            fail "the .deb's dependencies are not from dpkg-shlibdeps: $depends"
        pass "the .deb's layout; Depends: $depends"
        dpkg-deb -x "$deb" "$work/root"
        if desktop-file-validate "$work/root/usr/share/applications/kordex-setup.desktop"; then
            pass "desktop-file-validate kordex-setup.desktop"
        else
            fail "desktop-file-validate kordex-setup.desktop"
        fi
        sh -n "$work/root/usr/bin/kordex-setup" || fail "the launcher is not a valid shell script"
    fi
fi

if [[ $failures -ne 0 ]]; then
    echo "check-packages: $failures failed" >&2
    exit 1
fi
echo "check-packages: all passed"
