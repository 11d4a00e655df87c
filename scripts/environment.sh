# Sourced by the scripts in this folder: moves to the top of the project, and knows how to install and build.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

build_packages=(g++ cmake ninja-build gzip)
test_packages=("${build_packages[@]}" libgtest-dev locales pkgconf)
java_packages=(default-jdk-headless)

# need PACKAGE...: installs those of the Debian packages that are missing. Elsewhere it only names them.
need() {
  if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
    echo "This is not Debian. Make sure that the equivalents of these packages are installed: $*"
    return
  fi
  local package missing=() as_root=()
  for package in "$@"; do
    [[ $(dpkg-query -W -f '${db:Status-Status}' "$package" 2>/dev/null) == installed ]] || missing+=("$package")
  done
  ((${#missing[@]})) || return 0
  ((EUID == 0)) || as_root=(sudo)
  echo "Installing ${missing[*]}"
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# configure FOLDER [CMAKE OPTION...]: a folder that was configured before keeps its generator.
configure() {
  local folder=$1 generator=()
  shift
  [[ -e $folder/CMakeCache.txt ]] || generator=(-G Ninja)
  cmake -S . -B "$folder" "${generator[@]}" "$@"
}

# build_and_test FOLDER [CMAKE OPTION...]
build_and_test() {
  configure "$@" -DNIMBAR_TESTS=ON -DCMAKE_REQUIRE_FIND_PACKAGE_GTest=ON
  cmake --build "$1" --parallel "$(nproc)"
  ctest --test-dir "$1" --parallel "$(nproc)" --output-on-failure --no-tests=error --timeout 600
}
