#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# Builds the Debian package from the build folder (cpack -G DEB) and checks it: its Depends are
# computed from the programs' libraries (Qt's widgets and SQLite among them), its fields are
# filled, it holds the programs and the desktop files under /usr, its copyright and changelog
# are where Debian keeps them and in Debian's formats, its programs are built with the
# hardening dpkg-buildflags gives, and lintian finds nothing wrong with it.
# Usage: package_test.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
fail() { echo "FAIL: $*" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

echo "--- cpack -G DEB"
(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log"; fail "cpack"; }
debs=("$out"/*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || fail "cpack wrote ${#debs[@]} packages"
deb=${debs[0]}

echo "--- its fields"
[ "$(dpkg-deb -f "$deb" Package)" = sales ] || fail "Package: $(dpkg-deb -f "$deb" Package)"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libqt6widgets6 libqt6gui6 libqt6core6 libsqlite3-0 libc6; do
  grep -Eq "(^|, )$library( |,|$)" <<<"$depends" || fail "Depends lacks $library"
done
for field in Maintainer Description Version Architecture Section; do
  [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "no $field"
done
# The description: its summary line, then the long text, every line of it indented by one space.
dpkg-deb -f "$deb" Description >"$out/description"
[ "$(wc -l <"$out/description")" -gt 1 ] || fail "the description has no long text"
! tail -n +2 "$out/description" | grep -qv '^ [^ ]' || fail "description: $(cat "$out/description")"
grep -qi "sales" <(head -1 "$out/description") || fail "the summary: $(head -1 "$out/description")"
[ "$(dpkg-deb -f "$deb" Version)" = "$(sed -n 's/^CMAKE_PROJECT_VERSION:.*=//p' "$build/CMakeCache.txt")" ] \
  || fail "Version $(dpkg-deb -f "$deb" Version)"

echo "--- its files"
dpkg-deb -c "$deb" | awk '{print $6}' >"$out/files"
for file in ./usr/bin/sales ./usr/bin/salesdb ./usr/share/applications/org.shopsales.Sales.desktop \
  ./usr/share/metainfo/org.shopsales.Sales.metainfo.xml \
  ./usr/share/icons/hicolor/scalable/apps/org.shopsales.Sales.svg \
  ./usr/share/icons/hicolor/48x48/apps/org.shopsales.Sales.png ./usr/share/man/man1/sales.1.gz \
  ./usr/share/man/man1/salesdb.1.gz ./usr/share/doc/sales/copyright \
  ./usr/share/doc/sales/changelog.gz; do
  grep -qx -- "$file" "$out/files" || fail "the package lacks $file"
done
dpkg-deb -x "$deb" "$out/root"
env -u DISPLAY -u WAYLAND_DISPLAY "$out/root/usr/bin/sales" --version >/dev/null \
  || fail "the packaged sales does not run"

echo "--- compressed as Debian compresses: gzip -9n, no name or time stamp in the header"
doc=$out/root/usr/share/doc/sales
for file in "$doc/changelog.gz" "$out"/root/usr/share/man/man1/*.gz; do
  gzip -t "$file" || fail "$file is not gzip"
  # The header's flags (byte 3) name no file, and its time stamp (bytes 4 to 7) is zero.
  [ "$(od -An -tu1 -j3 -N5 "$file" | tr -s ' ')" = " 0 0 0 0 0" ] || fail "$file keeps a name or time"
  # -9 marks its header with 2 in the extra flags (byte 8).
  [ "$(od -An -tu1 -j8 -N1 "$file" | tr -d ' ')" = 2 ] || fail "$file is not compressed with -9"
done

echo "--- the changelog: Debian's format, its latest entry the package's version"
zcat "$doc/changelog.gz" >"$out/changelog"
[ "$(dpkg-parsechangelog -l "$out/changelog" -S Version)" = "$(dpkg-deb -f "$deb" Version)" ] \
  || fail "the changelog's version is $(dpkg-parsechangelog -l "$out/changelog" -S Version)"
[ "$(dpkg-parsechangelog -l "$out/changelog" -S Source)" = sales ] || fail "the changelog's source"

echo "--- the copyright: machine-readable, GPL-3.0-or-later for the whole source"
copyright=$doc/copyright
head -1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  || fail "the copyright is not in the machine-readable format"
grep -qx 'Files: \*' "$copyright" || fail "the copyright has no Files: * stanza"
grep -q '/usr/share/common-licenses/GPL-3' "$copyright" || fail "the copyright does not name GPL-3"

echo "--- hardened as dpkg-buildflags says, and stripped as dh_strip strips"
# Every hardening word of dpkg-buildflags is on the compile line of the program's main file; the
# optimisation, debug information and path mapping are the build type's business.
compile=$(python3 -c 'import json, sys
print("".join(c["command"] for c in json.load(open(sys.argv[1])) if c["file"].endswith("/app/main.cpp")))' \
  "$build/compile_commands.json")
[ -n "$compile" ] || fail "no compile command for app/main.cpp"
for variable in CPPFLAGS CXXFLAGS; do
  for flag in $(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get $variable); do
    case $flag in -g | -O* | -ffile-prefix-map=*) continue ;; esac
    grep -qe " $flag\( \|$\)" <<<"$compile" || fail "app/main.cpp is compiled without $flag"
  done
done
for program in sales salesdb; do
  binary=$out/root/usr/bin/$program
  # Read whole before grep -q may stop reading (a broken pipe fails the pipeline).
  dynamic=$(readelf -d "$binary") segments=$(readelf -lW "$binary")
  symbols=$(readelf -sW --dyn-syms "$binary") sections=$(readelf -SW "$binary")
  grep -q 'FLAGS.*BIND_NOW' <<<"$dynamic" || fail "$program is not linked with -z now"
  grep -q GNU_RELRO <<<"$segments" || fail "$program is not linked with -z relro"
  grep -q '__[a-z_]*_chk@' <<<"$symbols" || fail "$program calls no checked function (_FORTIFY_SOURCE)"
  grep -q '__stack_chk_fail@' <<<"$symbols" || fail "$program has no stack protector"
  ! grep -E ' \.(comment|note|symtab|debug_info) ' <<<"$sections" \
    || fail "$program keeps the unneeded sections above"
done

echo "--- lintian --pedantic: no error, no warning, and none of the hardening and strip notes"
lintian --pedantic --display-info --display-experimental "$deb" >"$out/lintian" 2>"$out/lintian.err" \
  || { cat "$out/lintian" "$out/lintian.err"; fail "lintian failed"; }
cat "$out/lintian"
! grep -qE '^[EW]: |hardening-|binary-has-unneeded-section' "$out/lintian" || fail "lintian's tags above"

echo "1 passed, 0 failed"
