#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Sales developers <maintainers@shopsales.org>
# SPDX-License-Identifier: GPL-3.0-or-later

# Adds the licence header (an SPDX-FileCopyrightText and an SPDX-License-Identifier line, in the
# file's own comment syntax) to each source of the tree that has none, and names each file it
# changed. A file that has one already is left as it is, so it can be run again after any merge.
# Files that cannot hold a comment (pictures, the fuzz corpus, the package's copyright and
# changelog) are covered by .reuse/dep5 instead; `reuse lint` checks that nothing is left out.
#   scripts/add-license-headers.sh           every file git knows
#   scripts/add-license-headers.sh FILE...   only these
set -euo pipefail
cd "$(dirname "$0")/.."
# The tags are spelled in two pieces so that reuse does not take them for this file's own.
copyright_tag=SPDX-FileCopyright""Text licence_tag=SPDX-License""-Identifier
copyright="$copyright_tag: 2026 The Sales developers <maintainers@shopsales.org>"

# The licence of a file: the program's, but the AppStream metainfo is under the licence its
# <metadata_license> names, so that distributions may merge it into their catalogues.
licence_of() {
  case $1 in
    *.metainfo.xml.in) echo CC0-1.0 ;;
    *) echo GPL-3.0-or-later ;;
  esac
}

# The comment that opens and closes a line in file $1; nothing when it cannot hold one.
comment_of() {
  case $1 in
    *.cpp | *.h) echo '// |' ;;
    *.sh | *.py | *.cmake | */CMakeLists.txt | CMakeLists.txt | *.design | *.dict | *.supp | \
      *.desktop | .clang-format | .gitignore | run.sh | test.sh) echo '# |' ;;
    *.md | *.xml.in) echo '<!-- | -->' ;;
    *.1.in) echo '.\" |' ;;
  esac
}

# Writes the header into file $1 with the comment $2 ("open|close"): after a "#!" line or an
# XML declaration, which must stay first, and before everything else. A blank line follows it,
# but in a manual page an empty comment, since a blank line there is a blank line of the page.
add_header() {
  local file=$1 open=${2%%|*} close=${2#*|} gap='' first
  [[ $file != *.1.in ]] || gap='.\"'
  first=$(head -n 1 "$file")
  {
    if [[ $first == '#!'* || $first == '<?xml'* ]]; then printf '%s\n' "$first"; fi
    printf '%s\n' "$open$copyright$close" "$open$licence_tag: $(licence_of "$file")$close" "$gap"
    if [[ $first == '#!'* || $first == '<?xml'* ]]; then tail -n +2 "$file"; else cat "$file"; fi
  } >"$file.licence-header"
  chmod --reference="$file" "$file.licence-header"
  mv "$file.licence-header" "$file"
  echo "$file"
}

if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files)
fi
for file in "${files[@]}"; do
  [ -f "$file" ] && [ ! -L "$file" ] || continue
  # The fixtures are other people's files under their own licence, which .reuse/dep5 names.
  [[ $file == tests/fixtures/* ]] && continue
  comment=$(comment_of "$file")
  [ -n "$comment" ] || continue
  head -n 10 "$file" | grep -q "$licence_tag:" && continue
  add_header "$file" "$comment"
done
