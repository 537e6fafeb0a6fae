#!/bin/sh
# Installs the LAS reader of the format tests (las-js, pinned in package.json) from the npm
# registry into DEST, a folder of the build, with this folder's read_las.js beside it. The source
# tree is never written. Does nothing more when that version is already there. Without node or
# npm it installs nothing, and the tests that need the reader skip and say why.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
dest=${1:?usage: install_reader.sh DEST}
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
    echo "install_reader.sh: node or npm is not installed; the LAS reader tests will skip"
    exit 0
fi
mkdir -p "$dest"
cp "$here/package.json" "$here/read_las.js" "$dest/"
version() {
    node -e 'try { console.log(require(process.argv[1]).version || ""); } catch (e) { console.log(""); }' "$1"
}
want=$(node -e 'console.log(require(process.argv[1]).dependencies["las-js"])' "$here/package.json")
have=$(version "$dest/node_modules/las-js/package.json")
if [ "$have" = "$want" ]; then
    echo "install_reader.sh: las-js $have is installed in $dest"
    exit 0
fi
cd "$dest"
npm install --no-audit --no-fund --no-package-lock --loglevel=error
have=$(version "$dest/node_modules/las-js/package.json")
if [ "$have" != "$want" ]; then
    echo "install_reader.sh: npm did not install las-js $want into $dest (found '$have')" >&2
    exit 1
fi
echo "install_reader.sh: installed las-js $have into $dest"
