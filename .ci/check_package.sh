#!/usr/bin/env bash
# Makes the Debian package from a configured build folder, checks its contents with
# dpkg-deb, unpacks it into a scratch root and runs the console and a host built
# against it from there.
#   .ci/check_package.sh BUILD_DIR
set -euo pipefail
build=$1
cd "$(dirname "$0")/.."
root="$PWD/$build/package-root"
rm -rf "$root" "$build"/ybasic_*.deb "$build/package-host"
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/ybasic_*.deb)
echo "package: $deb ($(stat -c %s "$deb") bytes)"
dpkg-deb --info "$deb" | sed -n 's/^ \(Package\|Version\|Depends\|Architecture\):/  &/p'
contents=$(dpkg-deb --contents "$deb" | awk '{print $NF}')
for path in ./usr/bin/ybasic ./usr/include/ybasic/interpreter.h ./usr/include/ybasic/ybasic.h \
    ./usr/include/ybasic/engine/yb_engine.h ./usr/lib/cmake/ybasic/ybasicConfig.cmake \
    ./usr/lib/cmake/ybasic/ybasicConfigVersion.cmake ./usr/lib/pkgconfig/ybasic.pc \
    ./usr/share/man/man1/ybasic.1 ./usr/share/doc/ybasic/console.md \
    ./usr/share/doc/ybasic/embedding.md ./usr/share/doc/ybasic/language.md \
    ./usr/share/doc/ybasic/README.md ./usr/share/doc/ybasic/examples/intro.bas; do
  grep -qx "$path" <<<"$contents" || { echo "the package lacks $path" >&2; exit 1; }
done
grep -q '^\./usr/lib/.*libybasic\.a$' <<<"$contents" || { echo "the package lacks libybasic.a" >&2; exit 1; }
if grep -v '^\./usr/' <<<"$contents" | grep -qv '^\./$'; then
  echo "the package installs outside /usr:" >&2
  grep -v '^\./usr/' <<<"$contents" >&2
  exit 1
fi
grep -q '^prefix=/usr$' <(dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/lib/pkgconfig/ybasic.pc) ||
  { echo "ybasic.pc does not name the prefix /usr" >&2; exit 1; }

dpkg-deb -x "$deb" "$root"
version=$("$root/usr/bin/ybasic" --version)
expected="ybasic $(sed -n 's/^project(ybasic VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
[ "$version" = "$expected" ] || { echo "the packaged console says '$version', not '$expected'" >&2; exit 1; }
echo "  $version"
cmake -S examples/host -B "$build/package-host" -G Ninja -DCMAKE_PREFIX_PATH="$root/usr" >/dev/null
cmake --build "$build/package-host" --target ybasic_host_example strict_host >/dev/null
"$build/package-host/ybasic_host_example" >/dev/null
"$build/package-host/strict_host"
echo "  a host built against the unpacked package runs"
