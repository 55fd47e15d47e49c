#!/usr/bin/env bash
# Builds the Debian package from the release preset, checks its contents, installs it, starts the
# installed program under Xvfb with a scratch home, and removes it again. Needs root: in CI (CI set,
# as .ci/run does) a run without root fails; elsewhere it builds and checks the package and says
# that it skipped the installation.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
cd "$root"
jobs="$(nproc)"
fail() { echo "package test: $*" >&2; exit 1; }

cmake --preset linux-release >/dev/null
cmake --build --preset linux-release -j"$jobs" --target tovo tovo_webext tovo_manpage tovo_package_docs
rm -f build/linux-release/tovo_*.deb
(cd build/linux-release && cpack -G DEB >/dev/null)
deb="$(ls build/linux-release/tovo_*_amd64.deb)"
echo "package test: built $(basename "$deb")"

info="$(dpkg-deb -I "$deb")"
grep -q '^ Depends: .*libwebkit2gtk-4.1' <<<"$info" || fail "dependencies not computed: $info"
contents="$(dpkg-deb -c "$deb")"
for f in ./usr/bin/tovo ./usr/lib/tovo/libtovo-webext.so ./usr/share/applications/tovo.desktop \
         ./usr/share/metainfo/app.tovo.Tovo.metainfo.xml \
         ./usr/share/icons/hicolor/48x48/apps/tovo.png ./usr/share/icons/hicolor/128x128/apps/tovo.png \
         ./usr/share/icons/hicolor/scalable/apps/tovo.svg ./usr/share/man/man1/tovo.1.gz \
         ./usr/share/doc/tovo/copyright ./usr/share/doc/tovo/changelog.gz; do
  grep -q " $f\$" <<<"$contents" || fail "$f missing from the package"
done
# The manual page names every option the program's own usage text names.
for option in $(build/linux-release/tovo --help | grep -oE -- '--[a-z-]+' | sort -u); do
  grep -qF -- "$(sed 's/-/\\-/g' <<<"$option")" packaging/tovo.1 || fail "the manual page lacks $option"
done
# The changelog's newest entry is this version, and the copyright file covers our files and every
# bundled library.
version="$(sed -n 's/^project(Tovo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/doc/tovo/changelog.gz | gzip -dc | head -1 \
  | grep -q "^tovo ($version) " || fail "the changelog's newest entry is not version $version"
copyright="$(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/doc/tovo/copyright)"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' <<<"$copyright" \
  || fail "the copyright file is not in Debian's machine-readable format"
for name in $(node -e 'console.log(Object.keys(require("./ui/package.json").dependencies).join(" "))'); do
  grep -q "^Files: ui/node_modules/$name/\*\$" <<<"$copyright" || fail "the copyright file does not cover $name"
done
# Debian's package checker: any error or warning fails the test (an override would sit in
# packaging/ with its reason beside it).
lintian_report="$(lintian --fail-on error,warning --display-info "$deb" 2>&1)" \
  || fail "lintian reports errors or warnings:"$'\n'"$lintian_report"
[ -z "$lintian_report" ] || echo "$lintian_report"
echo "package test: lintian passes"
man --warnings -E UTF-8 -l packaging/tovo.1 2>&1 >/dev/null | grep . && fail "the manual page renders with warnings"
appstreamcli validate --no-net packaging/app.tovo.Tovo.metainfo.xml >/dev/null \
  || fail "the AppStream metainfo does not validate"
desktop-file-validate packaging/tovo.desktop || fail "the desktop entry does not validate"

if [ "$(id -u)" -ne 0 ]; then
  [ -z "${CI:-}" ] || fail "not root: the package cannot be installed and started, which CI must do"
  echo "package test: not root, installation NOT tested (run as root to test it)"
  exit 0
fi

scratch="$(mktemp -d)"
display=""
cleanup() {
  [ -n "${tovo_pid:-}" ] && kill "$tovo_pid" 2>/dev/null || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  dpkg -s tovo >/dev/null 2>&1 && apt-get remove -y -qq tovo >/dev/null 2>&1 || true
  rm -rf "$scratch"
}
trap cleanup EXIT

apt-get install -y -qq --no-install-recommends "./$deb" >/dev/null || fail "installation failed"
[ -x /usr/bin/tovo ] || fail "/usr/bin/tovo not installed"
[ "$(/usr/bin/tovo --version)" = "Tovo $(sed -n 's/^project(Tovo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)" ] \
  || fail "tovo --version: $(/usr/bin/tovo --version)"
man -w tovo >/dev/null 2>&1 || [ -f /usr/share/man/man1/tovo.1.gz ] || fail "no manual page"

# A free display number, then the installed program with a home of its own.
for n in $(seq 150 199); do [ -e "/tmp/.X11-unix/X$n" ] || { display=":$n"; break; }; done
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
mkdir -p "$scratch/home"
env -i PATH=/usr/bin:/bin HOME="$scratch/home" DISPLAY="$display" LANG=C.UTF-8 TOVO_TRACE=1 \
  /usr/bin/tovo >"$scratch/log" 2>&1 &
tovo_pid=$!
for _ in $(seq 300); do grep -q 'tovo: page .*title=' "$scratch/log" && break; sleep 0.1; done
grep -q 'tovo: page file:///tova:Index.html' "$scratch/log" || fail "the installed program did not load its page: $(cat "$scratch/log")"
kill -0 "$tovo_pid" 2>/dev/null || fail "the installed program ended: $(cat "$scratch/log")"
[ -d "$scratch/home/.local/share/tovo" ] || fail "no data folder in \$XDG_DATA_HOME/tovo"
[ ! -e /usr/bin/cfg.ini ] && [ ! -e /usr/bin/webkit ] || fail "the installed program wrote into /usr/bin"
kill "$tovo_pid"; wait "$tovo_pid" 2>/dev/null || true; tovo_pid=""

apt-get remove -y -qq tovo >/dev/null || fail "removal failed"
[ ! -e /usr/bin/tovo ] || fail "/usr/bin/tovo left after removal"
echo "package test: installed, started with data in \$XDG_DATA_HOME/tovo, removed"
