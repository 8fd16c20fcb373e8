#!/usr/bin/env bash
# Builds the Debian package from a build folder with cpack into a temporary folder, checks its
# name and control fields, unpacks it with dpkg -x and runs the corvane-cli it installed, and
# checks that the man pages, the desktop entry, the AppStream metainfo and the icons are in it.
#
#   deb_contents_test.sh BUILD_DIR VERSION
#
# Exits 77 (skipped) when cpack's DEB tools are missing; everything is removed at the end.
set -euo pipefail

build=$1
version=$2

for tool in cpack dpkg dpkg-deb; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool not found"
        exit 77
    fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# cpack only packs what is built; its staging folder goes under the output folder.
if ! timeout 240 cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" \
    >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    echo "FAIL: cpack did not build the package"
    exit 1
fi

arch=$(dpkg --print-architecture)
deb="$work/out/corvane_${version}_${arch}.deb"
if [ ! -f "$deb" ]; then
    ls -l "$work/out"
    echo "FAIL: no $(basename "$deb") was built"
    exit 1
fi

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = corvane ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
[ "$(field Section)" = hamradio ] || fail "Section is '$(field Section)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
depends=$(field Depends)
# The package names, without their version constraints, one a line.
names=$(sed -e 's/ *([^)]*)//g' -e 's/, */\n/g' <<<"$depends")
for lib in libqt6widgets6 libqt6core6 libcurl4 libsodium23 libsecret-1-0 libicu72 libstdc++6; do
    grep -qxF "$lib" <<<"$names" || fail "Depends lacks $lib: $depends"
done

# Every file goes below /usr.
outside=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v -E '^\./(usr/.*)?$' || true)
[ -z "$outside" ] || fail "files outside /usr: $outside"

root="$work/root"
dpkg -x "$deb" "$root"

cli="$root/usr/bin/corvane-cli"
if [ -x "$cli" ]; then
    shown=$(timeout 30 "$cli" --version </dev/null 2>&1) || fail "corvane-cli --version failed: $shown"
    [ "$shown" = "corvane-cli $version" ] || fail "corvane-cli --version printed '$shown'"
    timeout 30 "$cli" --help </dev/null >"$work/help.txt" 2>&1 || fail "corvane-cli --help failed"
    grep -q -- '--concurrency' "$work/help.txt" || fail "corvane-cli --help lacks its options"
else
    fail "no usr/bin/corvane-cli"
fi
[ -x "$root/usr/bin/corvane" ] || fail "no usr/bin/corvane"

share="$root/usr/share"
for page in corvane-cli corvane; do
    file=$(ls "$share/man/man1/$page.1" "$share/man/man1/$page.1.gz" 2>/dev/null | head -1 || true)
    if [ -z "$file" ]; then
        fail "no man page $page(1)"
    elif command -v man >/dev/null; then
        # The page must render without a roff warning.
        warnings=$(MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null || true)
        [ -z "$warnings" ] || fail "man page $page(1) gives warnings: $warnings"
    fi
done

desktop="$share/applications/org.pellan.Corvane.desktop"
if [ -f "$desktop" ]; then
    grep -qx 'Exec=corvane' "$desktop" || fail "the desktop entry does not start corvane"
    grep -qx 'Icon=corvane' "$desktop" || fail "the desktop entry does not name the corvane icon"
else
    fail "no desktop entry"
fi

metainfo="$share/metainfo/org.pellan.Corvane.metainfo.xml"
if [ -f "$metainfo" ]; then
    grep -q "<release version=\"$version\"" "$metainfo" ||
        fail "the metainfo has no release $version"
    grep -q '<launchable type="desktop-id">org.pellan.Corvane.desktop</launchable>' "$metainfo" ||
        fail "the metainfo does not launch the installed desktop entry"
else
    fail "no AppStream metainfo"
fi

for size in 16 32 48 64 128 256; do
    icon="$share/icons/hicolor/${size}x${size}/apps/corvane.png"
    if [ ! -f "$icon" ]; then
        fail "no ${size}x${size} icon"
    elif command -v file >/dev/null && ! file -b "$icon" | grep -q "PNG image data, $size x $size"; then
        fail "the ${size}x${size} icon is $(file -b "$icon")"
    fi
done
[ -f "$share/icons/hicolor/scalable/apps/corvane.svg" ] || fail "no scalable icon"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed; the package holds:"
    dpkg-deb -c "$deb"
    exit 1
fi
echo "corvane_${version}_${arch}.deb: control fields, programs, man pages, desktop entry, metainfo and icons as expected"
