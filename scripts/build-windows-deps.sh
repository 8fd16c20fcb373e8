#!/usr/bin/env bash
# Cross-builds the libraries Corvane needs for 64-bit Windows from Debian's own source packages,
# with Debian's mingw-w64 compiler (posix thread model: the win32 model lacks C++20 threads),
# and installs them into one prefix that cmake/toolchain-mingw64.cmake searches.
#
# The prefix lives outside the clone, in a folder keyed by the source versions, the compiler
# version and the build flags:
#     ${CORVANE_WINDEPS_DIR:-$HOME/.cache/corvane/windeps}/<key>/prefix
# and "current" beside it points at the last one built. A later run with the same key rebuilds
# nothing; each library is stamped when it is installed, so an interrupted run resumes with the
# first library that was not finished. Wall times of each build go to <key>/timings.txt, the
# build logs to <key>/work/<library>.log.
#
# Libraries: SQLite (amalgamation made natively, compiled for Windows), libsodium, curl (Schannel,
# no OpenSSL), ICU (native tools first, then the cross build), GoogleTest/GoogleMock (from the
# googletest package's /usr/src/googletest), CLI11 and cpp-httplib (headers only), Qt qtbase
# (static: Core, and with CORVANE_WINDEPS_QT=widgets Gui, Widgets and Test; host tools from Debian's qt6-base-dev-tools of the same
# version). All static, so the programs are single executables with one C++ runtime.
#
# Environment: CORVANE_WINDEPS_DIR (cache root), CORVANE_WINDEPS_JOBS (default: the cores, at most 8),
# CORVANE_WINDEPS_ONLY (space-separated subset of: sqlite sodium curl icu gtest headers
# cmake_files qt), CORVANE_WINDEPS_QT (the Qt modules: "core", the default, is what corvane-cli
# needs (QSettings); "widgets" adds Gui, Widgets and Test for the desktop program and its tests).
set -euo pipefail

cores=$(nproc)
jobs=${CORVANE_WINDEPS_JOBS:-$((cores < 8 ? cores : 8))}
cache_root=${CORVANE_WINDEPS_DIR:-$HOME/.cache/corvane/windeps}
host=x86_64-w64-mingw32
cc=$host-gcc-posix
cxx=$host-g++-posix
only=${CORVANE_WINDEPS_ONLY:-sqlite sodium curl icu gtest headers cmake_files qt}
# Bump when a recipe below changes in a way that changes what is installed.
recipe=2
# -fno-ipa-ra as in cmake/toolchain-mingw64.cmake (which the CMake builds here use): callers
# must not rely on the registers a shared template copy leaves alone.
cflags="-O2 -fno-ipa-ra"
# Debian's own SQLite options (debian/rules of sqlite3), so the store behaves as on Linux.
sqlite_defines="-DSQLITE_SECURE_DELETE -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_ENABLE_FTS3 \
-DSQLITE_ENABLE_FTS3_PARENTHESIS -DSQLITE_ENABLE_RTREE=1 -DSQLITE_SOUNDEX=1 -DSQLITE_ENABLE_UNLOCK_NOTIFY \
-DSQLITE_OMIT_LOOKASIDE=1 -DSQLITE_ENABLE_DBSTAT_VTAB -DSQLITE_ALLOW_ROWID_IN_VIEW \
-DSQLITE_ENABLE_UPDATE_DELETE_LIMIT=1 -DSQLITE_ENABLE_LOAD_EXTENSION -DSQLITE_ENABLE_JSON1 \
-DSQLITE_LIKE_DOESNT_MATCH_BLOBS -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_FTS3_TOKENIZER=1 -DSQLITE_USE_URI=1 \
-DSQLITE_MAX_SCHEMA_RETRY=25 -DSQLITE_ENABLE_PREUPDATE_HOOK -DSQLITE_ENABLE_SESSION -DSQLITE_ENABLE_STMTVTAB \
-DSQLITE_MAX_VARIABLE_NUMBER=250000"
qt_modules=${CORVANE_WINDEPS_QT:-core}
qt_features="-DBUILD_SHARED_LIBS=OFF -DFEATURE_tabletevent=OFF -DFEATURE_icu=OFF \
-DFEATURE_dbus=OFF -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_xml=OFF \
-DFEATURE_concurrent=OFF -DFEATURE_printsupport=OFF -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF \
-DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF \
-DFEATURE_system_jpeg=OFF"
# Qt Core alone is a small part of qtbase's build (the long pole of a first run on few cores).
case $qt_modules in
core) qt_features="$qt_features -DFEATURE_gui=OFF -DFEATURE_widgets=OFF -DFEATURE_testlib=OFF" ;;
widgets) ;;
*)
    echo "CORVANE_WINDEPS_QT must be core or widgets, not '$qt_modules'" >&2
    exit 1
    ;;
esac
icu_flags="--enable-static --disable-shared --disable-tests --disable-samples --disable-extras --disable-tools"
curl_flags="--with-schannel --without-openssl --without-zlib --without-brotli --without-zstd \
--without-libpsl --without-libidn2 --without-nghttp2 --without-librtmp --without-libssh2 \
--disable-ldap --disable-shared --enable-static --disable-manual"

root=$(cd "$(dirname "$0")/.." && pwd)
nice_run() { nice -n 10 "$@"; }
say() { printf '[windeps] %s\n' "$*"; }

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# --- Debian packages: the cross compiler, Wine, and what the builds use natively -----------------
packages=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools wine wine64
    dpkg-dev build-essential autoconf automake libtool cmake ninja-build pkg-config tcl
    qt6-base-dev qt6-base-dev-tools googletest libcli11-dev
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ]; then
    say "installing: ${missing[*]}"
    t0=$(date +%s)
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    say "packages installed in $(($(date +%s) - t0)) s"
fi

# --- Source lines for the configured Debian archive ----------------------------------------------
# apt-get source needs deb-src entries; they are added beside the binary ones, for the same
# archive, suites and keys, in a file of their own.
src_list=/etc/apt/sources.list.d/corvane-deb-src.sources
has_src() {
    grep -rqsE '^[[:space:]]*Types:.*deb-src' /etc/apt/sources.list.d/ 2>/dev/null ||
        grep -qsE '^[[:space:]]*deb-src[[:space:]]' /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null
}
if ! has_src; then
    [ -r /etc/apt/sources.list.d/debian.sources ] || {
        echo "no deb-src lines and no /etc/apt/sources.list.d/debian.sources to derive them from" >&2
        exit 1
    }
    say "adding source lines: $src_list"
    sed -E 's/^([[:space:]]*)Types:.*/\1Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
        $sudo tee "$src_list" >/dev/null
    $sudo apt-get update -qq
fi

# The newest source version apt offers for a source package.
src_version() {
    apt-cache showsrc --only-source "$1" 2>/dev/null | awk '/^Version:/ {print $2}' |
        sort -V | tail -n1
}
pkg_version() { dpkg-query -W -f='${Version}' "$1"; }

v_sqlite=$(src_version sqlite3)
v_sodium=$(src_version libsodium)
v_curl=$(src_version curl)
v_icu=$(src_version icu)
v_httplib=$(src_version cpp-httplib)
v_qt=$(src_version qt6-base)
v_gtest=$(pkg_version googletest)
v_cli11=$(pkg_version libcli11-dev)
v_qthost=$(pkg_version qt6-base-dev-tools)
v_gcc=$(pkg_version g++-mingw-w64-x86-64-posix)/$(pkg_version mingw-w64-x86-64-dev)
for v in v_sqlite v_sodium v_curl v_icu v_httplib v_qt; do
    [ -n "${!v}" ] || { echo "apt has no source package for ${v#v_}" >&2; exit 1; }
done
if [ "${v_qt%%+*}" != "${v_qthost%%+*}" ]; then
    echo "qt6-base source $v_qt and host tools $v_qthost differ; Qt's cross build needs the same version" >&2
    exit 1
fi

# The toolchain file sets the flags of the CMake builds (GoogleTest, Qt): its text is part of the key.
toolchain_sum=$(sha256sum "$root/cmake/toolchain-mingw64.cmake" | cut -c1-16)
key_text="recipe=$recipe toolchain=$toolchain_sum gcc=$v_gcc sqlite=$v_sqlite sodium=$v_sodium curl=$v_curl icu=$v_icu \
gtest=$v_gtest cli11=$v_cli11 httplib=$v_httplib qt=$v_qt qthost=$v_qthost cflags=$cflags \
sqlite_defines=$sqlite_defines qt=$qt_features icu=$icu_flags curl=$curl_flags"
key=$(printf '%s' "$key_text" | sha256sum | cut -c1-16)
dir=$cache_root/$key
prefix=$dir/prefix
work=$dir/work
mkdir -p "$prefix/lib/pkgconfig" "$prefix/include" "$work" "$dir/stamps"
# One run at a time per cache: a second run waits, then finds the first one's stamps.
exec 9>"$dir/lock"
if ! flock -n 9; then
    say "another run is building into $dir; waiting for it"
    flock 9
fi
printf '%s\n' "$key_text" >"$dir/key.txt"
say "cache $dir"

export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig
unset PKG_CONFIG_PATH

# Runs one library's recipe unless its stamp says it is installed, and records its wall time.
step() {
    local name=$1
    case " $only " in *" $name "*) ;; *) return 0 ;; esac
    if [ -e "$dir/stamps/$name" ]; then
        say "$name: reusing the cached build ($(cat "$dir/stamps/$name"))"
        return 0
    fi
    say "$name: building (log: $work/$name.log)"
    src_dir=$work/src-$name
    local t0 t1
    t0=$(date +%s)
    # In the background so that set -e holds inside the recipe (it does not in a condition).
    ("build_$name") >"$work/$name.log" 2>&1 &
    if ! wait $!; then
        echo "[windeps] $name failed; the end of $work/$name.log:" >&2
        tail -n 40 "$work/$name.log" >&2
        exit 1
    fi
    t1=$(date +%s)
    printf '%s %s s, -j%s, load %s\n' "$name" "$((t1 - t0))" "$jobs" \
        "$(cut -d' ' -f1-3 /proc/loadavg)" >>"$dir/timings.txt"
    echo "built in $((t1 - t0)) s on $(date -u +%FT%TZ)" >"$dir/stamps/$name"
    say "$name: done in $((t1 - t0)) s"
}

# Unpacks a Debian source package (patches applied) into the step's emptied source folder and
# prints its folder.
fetch() {
    local pkg=$1 ver=$2
    (cd "$src_dir" && apt-get source -q "$pkg=$ver" >&2)
    local s
    s=$(find "$src_dir" -mindepth 1 -maxdepth 1 -type d | head -n1)
    # Some source packages carry no generated configure script.
    if [ -e "$s/configure.ac" ] && [ ! -e "$s/configure" ]; then
        (cd "$s" && autoreconf -fi >&2)
    fi
    copy_licences "$pkg" "$s"
    printf '%s\n' "$s"
}

# The licence texts of a source package, for the programs that bundle it: the top-level licence
# files and Debian's copyright file (which names every bundled part and its licence), in
# <prefix>/share/licenses/<package>/.
copy_licences() {
    local pkg=$1 s=$2 out=$prefix/share/licenses/$1
    mkdir -p "$out"
    find "$s" -maxdepth 1 -type f \( -iname 'licen[cs]e*' -o -iname 'copying*' -o -iname 'copyright*' \) \
        -exec cp {} "$out/" \;
    [ ! -d "$s/LICENSES" ] || cp -r "$s/LICENSES" "$out/"
    cp "$s/debian/copyright" "$out/debian-copyright"
}
clean_src() { rm -rf "${src_dir:?}" && mkdir -p "$src_dir"; }

build_sqlite() {
    clean_src
    local s
    s=$(fetch sqlite3 "$v_sqlite")
    rm -rf "${work:?}/sqlite-native" && mkdir -p "$work/sqlite-native" && cd "$work/sqlite-native"
    nice_run "$s/configure" --disable-tcl >/dev/null
    nice_run make sqlite3.c sqlite3.h
    # shellcheck disable=SC2086 # the option lists are split on purpose
    nice_run $cc $cflags $sqlite_defines -c sqlite3.c -o sqlite3.o
    $host-ar rcs "$prefix/lib/libsqlite3.a" sqlite3.o
    cp sqlite3.h "$s/src/sqlite3ext.h" "$prefix/include/" 2>/dev/null ||
        cp sqlite3.h "$prefix/include/"
    cat >"$prefix/lib/pkgconfig/sqlite3.pc" <<EOF
prefix=$prefix
Name: SQLite
Description: SQL database engine (static, Windows)
Version: ${v_sqlite%%-*}
Libs: -L\${prefix}/lib -lsqlite3
Cflags: -I\${prefix}/include
EOF
}

build_sodium() {
    clean_src
    local s
    s=$(fetch libsodium "$v_sodium")
    rm -rf "${work:?}/sodium" && mkdir -p "$work/sodium" && cd "$work/sodium"
    nice_run "$s/configure" --host=$host --prefix="$prefix" --disable-shared --enable-static \
        CC=$cc CFLAGS="$cflags"
    nice_run make -j"$jobs"
    make install
}

build_curl() {
    clean_src
    local s
    s=$(fetch curl "$v_curl")
    rm -rf "${work:?}/curl" && mkdir -p "$work/curl" && cd "$work/curl"
    # shellcheck disable=SC2086
    nice_run "$s/configure" --host=$host --prefix="$prefix" $curl_flags CC=$cc CFLAGS="$cflags"
    nice_run make -j"$jobs" -C lib
    make -C lib install
    make -C include install
    make install-pkgconfigDATA
}

build_icu() {
    clean_src
    local s
    s=$(fetch icu "$v_icu")
    # The cross build runs the native build's tools to make its data.
    rm -rf "${work:?}/icu-native" "${work:?}/icu-cross"
    mkdir -p "$work/icu-native" && cd "$work/icu-native"
    nice_run "$s/source/configure" --disable-tests --disable-samples --disable-extras CC=gcc CXX=g++
    nice_run make -j"$jobs"
    mkdir -p "$work/icu-cross" && cd "$work/icu-cross"
    # shellcheck disable=SC2086
    nice_run "$s/source/configure" --host=$host --prefix="$prefix" $icu_flags \
        --with-cross-build="$work/icu-native" CC=$cc CXX=$cxx \
        CFLAGS="$cflags" CXXFLAGS="$cflags -std=c++17" CPPFLAGS="-DU_STATIC_IMPLEMENTATION"
    nice_run make -j"$jobs"
    mkdir -p "$prefix/bin"
    make install
    # The static data library of a Windows build is named sicudt and installed into bin/ (the
    # stubdata/libsicudt.a of the build is an empty stand-in); the .pc files name the
    # shared-library names instead.
    cp "$prefix/bin/sicudt.a" "$prefix/lib/libsicudt.a"
    for pc in "$prefix"/lib/pkgconfig/icu-*.pc; do
        sed -i -E -e 's/-licuuc\b/-lsicuuc/g' -e 's/-licui18n\b/-lsicuin/g' -e 's/-licuin\b/-lsicuin/g' \
            -e 's/-licuio\b/-lsicuio/g' -e 's/-licudata\b/-lsicudt/g' -e 's/-licudt\b/-lsicudt/g' \
            -e 's/^(Cflags:.*)$/\1 -DU_STATIC_IMPLEMENTATION/' "$pc"
    done
}

build_gtest() {
    rm -rf "$work/gtest"
    nice_run cmake -G Ninja -S /usr/src/googletest -B "$work/gtest" \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" \
        -DCORVANE_WINDEPS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=ON -Dgtest_disable_pthreads=OFF
    nice_run cmake --build "$work/gtest" -j"$jobs"
    cmake --install "$work/gtest"
}

build_headers() {
    clean_src
    # CLI11: header-only; Debian's -dev package carries the whole library.
    cp -r /usr/include/CLI "$prefix/include/"
    mkdir -p "$prefix/share/licenses/cli11"
    cp /usr/share/doc/libcli11-dev/copyright "$prefix/share/licenses/cli11/debian-copyright"
    mkdir -p "$prefix/lib/cmake/CLI11"
    cat >"$prefix/lib/cmake/CLI11/CLI11Config.cmake" <<EOF
if(NOT TARGET CLI11::CLI11)
    add_library(CLI11::CLI11 INTERFACE IMPORTED)
    set_target_properties(CLI11::CLI11 PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES "\${CMAKE_CURRENT_LIST_DIR}/../../../include")
endif()
set(CLI11_VERSION ${v_cli11%%+*})
EOF
    # cpp-httplib: Debian's -dev package splits the header into a compiled library, so the
    # single header comes from the source package.
    local s
    s=$(fetch cpp-httplib "$v_httplib")
    cp "$s/httplib.h" "$prefix/include/httplib.h"
    cat >"$prefix/lib/pkgconfig/cpp-httplib.pc" <<EOF
prefix=$prefix
Name: cpp-httplib
Description: A C++ HTTP library (header only, Windows)
Version: ${v_httplib%%+*}
Libs: -lws2_32 -lcrypt32
Cflags: -I\${prefix}/include
EOF
}

# CMake's FindCURL takes a CURLConfig.cmake when there is one; curl's autotools build installs
# none, and FindCURL's fallback links neither CURL_STATICLIB nor the Windows libraries a static
# libcurl needs.
build_cmake_files() {
    local libs
    # The static link line as a CMake list, each library once.
    libs=$(pkg-config --static --libs-only-l libcurl | tr ' ' '\n' | sed -n 's/^-l//p' |
        grep -vx curl | awk '!seen[$0]++' | paste -sd';')
    mkdir -p "$prefix/lib/cmake/CURL"
    cat >"$prefix/lib/cmake/CURL/CURLConfig.cmake" <<EOF
if(NOT TARGET CURL::libcurl)
    add_library(CURL::libcurl STATIC IMPORTED)
    set_target_properties(CURL::libcurl PROPERTIES
        IMPORTED_LOCATION "\${CMAKE_CURRENT_LIST_DIR}/../../libcurl.a"
        INTERFACE_INCLUDE_DIRECTORIES "\${CMAKE_CURRENT_LIST_DIR}/../../../include"
        INTERFACE_COMPILE_DEFINITIONS CURL_STATICLIB
        INTERFACE_LINK_LIBRARIES "$libs")
endif()
set(CURL_FOUND TRUE)
set(CURL_VERSION_STRING ${v_curl%%-*})
EOF
}

build_qt() {
    clean_src
    local s
    s=$(fetch qt6-base "$v_qt")
    rm -rf "$work/qt"
    # shellcheck disable=SC2086
    nice_run cmake -G Ninja -S "$s" -B "$work/qt" \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" \
        -DCORVANE_WINDEPS_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
        $qt_features
    nice_run cmake --build "$work/qt" -j"$jobs"
    cmake --install "$work/qt"
}

step sqlite
step sodium
step curl
step icu
step gtest
step headers
step cmake_files
step qt
# The sources and build trees (several GB with Qt's) go; the logs stay.
find "$work" -mindepth 1 -maxdepth 1 ! -name '*.log' -exec rm -rf {} +
# "current" names a prefix only once it is whole, so a build configured meanwhile keeps the last one.
ln -sfn "$key" "$cache_root/current"
say "prefix $prefix ($(du -sh "$prefix" | cut -f1))"
