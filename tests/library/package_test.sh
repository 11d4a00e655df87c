#!/usr/bin/env bash
# Installs the library, moves the installed tree, and builds a host against it in each of the two ways.
set -euo pipefail
cmake=$1 compiler=$2 source=$3 build=$4 libdir=$5

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
DESTDIR=$scratch "$cmake" --install "$build" --prefix /first
mv first prefix
library=prefix/$libdir/libnimbarsvm.so

echo "Nothing may follow: libraries beyond the runtimes, and exports beyond the interface."
readelf -d "$library" | grep NEEDED | grep -vE '\[(lib(c|m|gcc_s|stdc\+\+|c\+\+(abi)?|pthread)\.|ld-)' && exit 1
nm -DC --defined-only "$library" | cut -d ' ' -f 3- |
  grep -vE '^(nimbar_svm_|Java_|convert|prepareMatrix|setResultAndError)|_?(solution|decision_function|val_info)' &&
  exit 1

"$cmake" -S "$source/examples" -B example -DCMAKE_PREFIX_PATH="$scratch/prefix" -DCMAKE_CXX_COMPILER="$compiler"
"$cmake" --build example
example/example | grep 'restored model: 0\.0[0-4]'

command -v pkg-config >/dev/null || exit 77
read -ra flags < <(PKG_CONFIG_PATH=prefix/$libdir/pkgconfig pkg-config --cflags --libs nimbar)
"$compiler" -x c++ -std=c++17 -Wall -Wpedantic -Werror -c - "${flags[0]}" -o header.o <<<'#include <nimbar_svm.h>'
"$compiler" -x c -std=c99 -Wall -Wpedantic -Werror "$source/tests/library/c_host.c" "${flags[@]}" -o c_host
LD_LIBRARY_PATH=prefix/$libdir ./c_host
