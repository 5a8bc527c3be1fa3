#!/usr/bin/env bash
# Writes the text of THIRD-PARTY-LICENSES.txt (assets folder) from the copyright files of the Debian
# packages the program is built with and carries: the fonts' licences and the libraries' notices.
# Run it again after a package changes: bash scripts/third-party-licenses.sh > pelmor/casabel/assets/THIRD-PARTY-LICENSES.txt
set -euo pipefail
doc=/usr/share/doc
rule() { printf '%s\n' "================================================================================"; }
section() {  # title, Debian package
  local title="$1" package="$2" file="$doc/$2/copyright"
  [ -f "$file" ] || { echo "missing $file (install $package)" >&2; exit 1; }
  rule; printf '%s\n(Debian package %s, %s)\n' "$title" "$package" "$file"; rule; echo
  if [ "$package" = libboost1.81-dev ]; then
    # Boost's file lists every source file of the project; its header, its general stanza and its
    # licence are what apply.
    awk 'NR <= 3 {print} /^Files: \*$/ {p=1} p && /^$/ {exit} p {print}' "$file"
    echo
    awk '/^License: BSL-1.0$/ {held=$0; next} held && /^ Boost Software License/ {p=1; print held}
         {held=""} p && /^$/ {exit} p {print}' "$file"
  else
    cat "$file"
  fi
  echo
}

cat <<'HEAD'
Pelmor includes or links the following third-party fonts and libraries. Their copyright notices and
licences follow, as the Debian packages that Pelmor is built from state them. The full texts of the
common licences they refer to are at the end of this file.

Fonts (copied into this folder):
  Inter (Inter-Variable.ttf) ............ SIL Open Font License 1.1 and Apache License 2.0
  JetBrains Mono (JetBrainsMono-*.ttf) .. as Debian's package states it: Apache License 2.0

Libraries: libvips, SDL2, Cairo, FreeType, HarfBuzz, fontconfig, librsvg, SQLite, Boost, spdlog,
fmt, RE2, libcurl, OpenSSL, libsodium, GLib.

The icons in this folder are Pelmor's own artwork.

HEAD

section "Inter" fonts-inter-variable
section "JetBrains Mono" fonts-jetbrains-mono
section "libvips" libvips42
section "SDL2" libsdl2-2.0-0
section "Cairo" libcairo2
section "FreeType" libfreetype6
section "HarfBuzz" libharfbuzz0b
section "fontconfig" libfontconfig1
section "librsvg" librsvg2-2
section "SQLite" libsqlite3-0
section "Boost" libboost1.81-dev
section "spdlog" libspdlog1.10
section "fmt" libfmt9
section "RE2" libre2-9
section "libcurl" libcurl4
section "OpenSSL" libssl3
section "libsodium" libsodium23
section "GLib" libglib2.0-0

for licence in Apache-2.0 LGPL-2.1 LGPL-2 MPL-1.1 MPL-2.0; do
  rule; printf 'Full text: %s (/usr/share/common-licenses/%s)\n' "$licence" "$licence"; rule; echo
  cat "/usr/share/common-licenses/$licence"; echo
done
