#!/usr/bin/env bash
# Builds the Debian package, installs it with dpkg as root, checks the
# installed programs and files the way a desktop uses them, and removes the
# package again (also when a check fails).
#
#   scripts/package-check.sh
#
# Needs root (CI runs as root): it installs into /usr, replacing a corvane
# package that is there, and purges it at the end. Prints one line per check
# and a summary; the exit code is 1 when any check failed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
[ "$(id -u)" -eq 0 ] || { echo "package-check.sh: run as root: it installs the package with dpkg" >&2; exit 2; }
started=$SECONDS
export DEBIAN_FRONTEND=noninteractive

# The checking tools. xdg-mime outside a desktop session asks `mimetype`
# (libfile-mimeinfo-perl), which reads the shared MIME database as a file
# manager does; without it xdg-mime falls back to file(1), which knows no
# .kss.
"$root/scripts/install-deps.sh" desktop-file-utils appstream man-db xdg-utils shared-mime-info \
  libfile-mimeinfo-perl dpkg-dev file

installed=0
work="$(mktemp -d)"
remove_package() {
  if [ "$installed" -eq 1 ]; then
    dpkg --purge corvane > "$work/purge.log" 2>&1 || cat "$work/purge.log" >&2
  fi
  rm -rf "$work"
}
trap remove_package EXIT

"$root/scripts/package.sh" > "$work/package.log" 2>&1 || { cat "$work/package.log"; exit 1; }
deb="$(tail -n 1 "$work/package.log")"
build_seconds=$((SECONDS - started))
echo "package: $deb (built in ${build_seconds} s)"
echo "depends: $(dpkg-deb --field "$deb" Depends)"
version="$(dpkg-deb --field "$deb" Version)"
version="${version%-*}"

# Debian's minimal images keep dpkg from unpacking manual pages
# (path-exclude=/usr/share/man/* in /etc/dpkg/dpkg.cfg.d/). Such a machine
# would install the package without its pages; a path-include for our own
# pages, given on dpkg's command line after the configuration is read, lets
# them in without changing the machine's configuration.
dpkg_options=()
if grep -rhsE '^[[:space:]]*path-exclude[[:space:]=]+/usr/share/man' /etc/dpkg/dpkg.cfg /etc/dpkg/dpkg.cfg.d/ >/dev/null; then
  echo "note: dpkg excludes /usr/share/man here; installing with --path-include for Corvane's pages"
  dpkg_options+=(--path-include='/usr/share/man/man1/corvane*')
fi

installed=1  # from here on the package is purged at the end, also half installed
if ! dpkg "${dpkg_options[@]}" -i "$deb" > "$work/dpkg.log" 2>&1; then
  # Missing dependencies leave the package unpacked; apt brings them in.
  echo "note: dpkg -i needs dependencies; running apt-get install -f"
  apt-get install -f -y -qq >> "$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; exit 1; }
fi

failures=0
passes=0
# check NAME COMMAND...: runs the command, its output in $work/out.
check() {
  local name=$1
  shift
  if "$@" > "$work/out" 2>&1; then
    passes=$((passes + 1))
    echo "ok    $name"
  else
    failures=$((failures + 1))
    echo "FAIL  $name"
    sed 's/^/      /' "$work/out" | head -n 20
  fi
}
expect_line() {  # expect_line EXPECTED COMMAND...: the command's first line of output
  local expected=$1 got
  shift
  got="$("$@" 2>&1 | head -n 1)"
  [ "$got" = "$expected" ] || { echo "expected \"$expected\", got \"$got\""; return 1; }
  echo "$got"
}

demo=/usr/share/corvane/samples/demo.kss
id=org.example.Corvane
check "corvane-cli --version" expect_line "corvane-cli $version" /usr/bin/corvane-cli --version
check "corvane --version" expect_line "corvane $version" /usr/bin/corvane --version
check "corvane --help" bash -c '/usr/bin/corvane --help | grep -q "^usage: corvane"'

cli_records=""
if /usr/bin/corvane-cli "$demo" > "$work/summary" 2>&1; then
  cli_records="$(awk '$1 == "total" { print $5 }' "$work/summary")"
fi
check "corvane-cli on the installed demo log" test -n "$cli_records" -a "${cli_records:-0}" -gt 0

# The window on the offscreen platform; --quit-after-decode ends it once the
# log is decoded, and the time limit ends it should it ever hang.
window_on_demo() {
  local out
  out="$(QT_QPA_PLATFORM=offscreen timeout 60 /usr/bin/corvane --quit-after-decode "$demo" 2>/dev/null)" || return 1
  echo "$out"
  grep -qx "records: $cli_records" <<< "$out" && grep -q "^status: $demo: $cli_records records, " <<< "$out"
}
check "corvane opens the installed demo log offscreen ($cli_records records)" window_on_demo

# An ordinary user cannot write /usr/bin: without a conf.ini snapshots go to
# that user's pictures folder, and the window says so.
window_as_user() {
  local home out
  home="$(mktemp -d)"
  chown nobody "$home"
  out="$(cd "$home" && runuser -u nobody -- env HOME="$home" XDG_CONFIG_HOME="$home/.config" \
    XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=offscreen timeout 60 /usr/bin/corvane --quit-after-decode 2>/dev/null)"
  local status=$?
  rm -rf "$home"
  echo "$out"
  [ "$status" -eq 0 ] && grep -qx "status: Snapshots go to $home/Pictures/ (/usr/bin cannot be written)" <<< "$out"
}
check "corvane as a user: snapshots go to the pictures folder" window_as_user

check "desktop-file-validate" desktop-file-validate "/usr/share/applications/$id.desktop"
check "appstreamcli validate --no-net" appstreamcli validate --no-net "/usr/share/metainfo/$id.metainfo.xml"
check "icons in hicolor (SVG, 48x48, 256x256 PNG)" bash -c "
  file /usr/share/icons/hicolor/scalable/apps/$id.svg | grep -q 'SVG' &&
  file /usr/share/icons/hicolor/48x48/apps/$id.png | grep -q '48 x 48' &&
  file /usr/share/icons/hicolor/256x256/apps/$id.png | grep -q '256 x 256'"
check "man -w corvane-cli" expect_line /usr/share/man/man1/corvane-cli.1.gz man -w corvane-cli
check "man -w corvane" expect_line /usr/share/man/man1/corvane.1.gz man -w corvane

# The MIME database and the desktop entries' cache are normally updated by
# dpkg's triggers of shared-mime-info and desktop-file-utils; updating them
# here as well makes the check independent of trigger order.
update-mime-database /usr/share/mime
update-desktop-database /usr/share/applications
cp "$demo" "$work/day1.kss"
check "xdg-mime query filetype day1.kss" expect_line application/x-kss-log xdg-mime query filetype "$work/day1.kss"
check "xdg-mime query default application/x-kss-log" expect_line "$id.desktop" xdg-mime query default application/x-kss-log

installed=0
check "dpkg --purge corvane" dpkg --purge corvane
check "nothing left in /usr/bin and /usr/share/corvane" bash -c \
  '! [ -e /usr/bin/corvane ] && ! [ -e /usr/bin/corvane-cli ] && ! [ -e /usr/share/corvane ]'

echo "package check: $passes passed, $failures failed, $((SECONDS - started)) s in all (package build ${build_seconds} s)"
[ "$failures" -eq 0 ]
