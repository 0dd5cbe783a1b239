#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# Installs the build into a temporary prefix as a packager would, and checks what arrives: the
# two programs, the menu entry, the icon at every size, the AppStream component and the manual
# pages, each valid for the tools the desktop uses; both programs answer --help and --version
# without any display, and name a wrong argument.
# Usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
id=org.shopsales.Sales
fail() { echo "FAIL: $*" >&2; exit 1; }
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

echo "--- cmake --install into a fresh prefix"
cmake --install "$build" --prefix "$prefix/usr" >/dev/null
expected=(
  usr/bin/sales usr/bin/salesdb
  "usr/share/applications/$id.desktop"
  "usr/share/metainfo/$id.metainfo.xml"
  "usr/share/icons/hicolor/scalable/apps/$id.svg"
  usr/share/man/man1/sales.1.gz usr/share/man/man1/salesdb.1.gz
  usr/share/doc/sales/copyright usr/share/doc/sales/changelog.gz
)
sizes=(16 24 32 48 64 128 256)
for size in "${sizes[@]}"; do expected+=("usr/share/icons/hicolor/${size}x$size/apps/$id.png"); done
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$prefix" && find . -type f | sed 's|^\./||' | sort) \
  || fail "the installed files differ from the expected ones (< expected, > installed)"
for program in sales salesdb; do
  [ -x "$prefix/usr/bin/$program" ] || fail "$program is not executable"
done

echo "--- the icon: one picture per size, each of its size"
for size in "${sizes[@]}"; do
  got=$(identify -format '%wx%h' "$prefix/usr/share/icons/hicolor/${size}x$size/apps/$id.png")
  [ "$got" = "${size}x$size" ] || fail "the ${size}x$size icon is $got"
done

echo "--- the menu entry: valid, names the icon and an installed program"
entry="$prefix/usr/share/applications/$id.desktop"
desktop-file-validate "$entry" || fail "desktop-file-validate rejects the menu entry"
[ "$(sed -n 's/^Icon=//p' "$entry")" = "$id" ] || fail "the entry's Icon= is not $id"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[ -x "$prefix/usr/bin/${exec_line%% *}" ] || fail "the entry starts '${exec_line%% *}', not installed"
[ "$exec_line" = "sales --shop-folder" ] || fail "the entry starts '$exec_line'"
grep -qx "StartupWMClass=sales" "$entry" || fail "the entry does not name the window's class, sales"

echo "--- the AppStream component: valid, licensed, launches the entry, its release is the version"
metainfo="$prefix/usr/share/metainfo/$id.metainfo.xml"
appstreamcli validate --pedantic --no-net "$metainfo" >"$prefix/validate" 2>&1 \
  || { cat "$prefix/validate"; fail "appstreamcli rejects the metainfo"; }
# Every note counts but one: the id keeps its capital, since it is the desktop entry's name that
# the window and the menu already use.
! grep -E '^[EWIP]: ' "$prefix/validate" | grep -v ' cid-contains-uppercase-letter ' \
  || fail "appstreamcli's notes above"
grep -q '<project_license>GPL-3.0-or-later</project_license>' "$metainfo" \
  || fail "the metainfo does not name the program's licence"
grep -q '<metadata_license>CC0-1.0</metadata_license>' "$metainfo" \
  || fail "the metainfo does not name its own licence"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" \
  || fail "the metainfo does not launch $id.desktop"
grep -q "<screenshot type=\"default\">" "$metainfo" || fail "the metainfo has no screenshot"
release=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo" | head -1)

echo "--- the manual pages: compressed, no warning from groff"
for page in sales salesdb; do
  zcat "$prefix/usr/share/man/man1/$page.1.gz" >"$prefix/$page.1"
  warnings=$(groff -man -ww -z -Tutf8 "$prefix/$page.1" 2>&1)
  [ -z "$warnings" ] || fail "$page.1: $warnings"
  grep -q "^\.TH ${page^^} 1 .*\"sales $release\"" "$prefix/$page.1" \
    || fail "$page.1 does not name version $release"
done

echo "--- --help and --version without a display"
nodisplay=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
answer() {  # PROGRAM ARGUMENT... : runs it without a display, keeps stdout, stderr, exit code
  code=0
  "${nodisplay[@]}" "$prefix/usr/bin/$@" >"$prefix/out" 2>"$prefix/err" || code=$?
}
for program in sales salesdb; do
  for option in --help -h; do
    answer "$program" "$option"
    [ "$code" = 0 ] || fail "$program $option: exit code $code, $(cat "$prefix/err")"
    head -1 "$prefix/out" | grep -q "^Usage: $program " || fail "$program $option: $(cat "$prefix/out")"
    [ ! -s "$prefix/err" ] || fail "$program $option wrote to stderr: $(cat "$prefix/err")"
  done
  answer "$program" --version
  [ "$code" = 0 ] || fail "$program --version: exit code $code"
  grep -qx "$program\( (sales)\)\? $release" "$prefix/out" \
    || fail "$program --version says '$(cat "$prefix/out")', the metainfo's release is $release"
done
grep -q -- "--shop-folder" <("${nodisplay[@]}" "$prefix/usr/bin/sales" --help) \
  || fail "sales --help does not mention --shop-folder"

echo "--- a wrong argument: exit 2, named on stderr"
for wrong in "sales --bogus" "sales stray.mdb" "salesdb --bogus" "salesdb bogus"; do
  read -r program argument <<<"$wrong"
  answer "$program" "$argument"
  [ "$code" = 2 ] || fail "$wrong: exit code $code"
  grep -q -- "'$argument'" "$prefix/err" || fail "$wrong: stderr does not name it: $(cat "$prefix/err")"
  [ ! -s "$prefix/out" ] || fail "$wrong wrote to stdout"
done

echo "--- the installed salesdb writes a database"
"$prefix/usr/bin/salesdb" create "$prefix/db2.mdb" >/dev/null
[ "$(sqlite3 "$prefix/db2.mdb" 'select count(*) from Sale110')" = 320 ] || fail "salesdb create"

echo "1 passed, 0 failed"
