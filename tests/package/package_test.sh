#!/bin/sh
# Builds the .deb with cpack, unpacks it with dpkg -x into a scratch root and checks that it
# holds everything a desktop install needs and that its programs run from there.
# Usage: package_test.sh BUILD_DIR SCRATCH_DIR
set -eu
build=$1
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch/out" "$scratch/root" "$scratch/work"

fail() {
    echo "package_test: $*" >&2
    exit 1
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log" >&2; fail "cpack -G DEB failed"; }
set -- "$scratch"/out/borewise_*.deb
[ -f "$1" ] || fail "cpack made no borewise_*.deb in $scratch/out"
deb=$1
dpkg -x "$deb" "$scratch/root"
root=$scratch/root

for f in usr/bin/borewise usr/bin/borewise-convert usr/bin/borewise-demo-log usr/lib/borewise/borewise-plot.so \
    usr/share/man/man1/borewise.1 usr/share/man/man1/borewise-convert.1 \
    usr/share/man/man1/borewise-demo-log.1 usr/share/applications/borewise.desktop \
    usr/share/mime/packages/borewise.xml usr/share/icons/hicolor/scalable/apps/borewise.svg \
    usr/share/icons/hicolor/16x16/apps/borewise.png usr/share/icons/hicolor/48x48/apps/borewise.png \
    usr/share/icons/hicolor/256x256/apps/borewise.png \
    usr/share/bash-completion/completions/borewise-convert \
    usr/share/bash-completion/completions/borewise-demo-log usr/share/doc/borewise/copyright; do
    [ -f "$root/$f" ] || fail "the package has no /$f"
done
for f in usr/bin/borewise usr/bin/borewise-convert usr/bin/borewise-demo-log; do
    [ -x "$root/$f" ] || fail "/$f is not executable"
done

# The declared dependencies come from dpkg-shlibdeps: the C++ runtime and Qt at least.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6 libqt6widgets6; do
    case "$depends" in
        *"$lib"*) ;;
        *) fail "Depends lacks $lib: $depends" ;;
    esac
done

# desktop-file-utils and shared-mime-info come from scripts/setup.
desktop-file-validate "$root/usr/share/applications/borewise.desktop" ||
    fail "desktop-file-validate refused the desktop entry"
grep -qx 'Categories=Science;Geoscience;' "$root/usr/share/applications/borewise.desktop" ||
    fail "the desktop entry lacks its categories"
grep -qx 'MimeType=application/x-borewise-log;' "$root/usr/share/applications/borewise.desktop" ||
    fail "the desktop entry lacks its MIME type"

# The MIME entry must compile, and give the log type to the logs' names: .ZH, .CCL and .CG in
# either case, .LOG and .BZ in upper case only (":cs"), leaving text logs and bzip archives be.
update-mime-database "$root/usr/share/mime" >/dev/null 2>&1 ||
    fail "update-mime-database refused borewise.xml"
for glob in '*.zh' '*.ccl' '*.cg' '*.LOG:cs' '*.BZ:cs'; do
    grep -qxF "60:application/x-borewise-log:$glob" "$root/usr/share/mime/globs2" ||
        fail "globs2 lacks $glob for the log type"
done
if grep -qF 'application/x-borewise-log:*.log' "$root/usr/share/mime/globs2"; then
    fail "the log type claims every *.log"
fi

bash -n "$root/usr/share/bash-completion/completions/borewise-convert" ||
    fail "the bash completion is not valid bash"

bin=$root/usr/bin
"$bin/borewise" --version | grep -q '^License Apache-2.0' || fail "borewise --version lacks the licence"
"$bin/borewise-convert" --version | grep -q '^Copyright (C)' ||
    fail "borewise-convert --version lacks the copyright"
cd "$scratch/work"
"$bin/borewise-demo-log" -o w.ZH -c 4 -n 50 | grep -q "^borewise-demo-log: wrote 'w.ZH'" ||
    fail "borewise-demo-log did not write w.ZH"
"$bin/borewise-convert" -q w.ZH || fail "borewise-convert failed on w.ZH"
[ -s w.txt ] || fail "borewise-convert wrote no w.txt"
# The plot drawing is a module the tool finds beside itself, in the package's lib folder.
"$bin/borewise-convert" -q --plot-only --plot w.png w.ZH || fail "borewise-convert could not plot"
[ -s w.png ] || fail "borewise-convert wrote no w.png"
echo "package_test: $(basename "$deb") installs and runs; Depends: $depends"
