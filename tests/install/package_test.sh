#!/usr/bin/env bash
# Builds the Debian package from the build folder (cpack -G DEB) and checks it: its Depends are
# computed from the programs' libraries (Qt's widgets and SQLite among them), its fields are
# filled, and it holds the programs and the desktop files under /usr.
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
  ./usr/share/icons/hicolor/48x48/apps/org.shopsales.Sales.png ./usr/share/man/man1/sales.1; do
  grep -qx -- "$file" "$out/files" || fail "the package lacks $file"
done
dpkg-deb -x "$deb" "$out/root"
env -u DISPLAY -u WAYLAND_DISPLAY "$out/root/usr/bin/sales" --version >/dev/null \
  || fail "the packaged sales does not run"

echo "1 passed, 0 failed"
