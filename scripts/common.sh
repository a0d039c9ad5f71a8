# What setup.sh and the scripts of its commands share: the source tree, the jobs to build
# with, and the builds of CMakePresets.json. Sourced, not run.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

# configure PRESET [cmake options]: the preset's build folder configured, the options given
# on top of the preset's. Through ccache when it is installed: a clean clone compiles what
# an earlier build compiled from the same files at the cost of a copy (CI sets CCACHE_BASEDIR
# so that the clone's own path does not count). An empty launcher undoes an earlier one.
configure() {
  local preset=$1 launcher= cache
  shift
  # Only with a cache it can write (a player's home may be out of reach of the build).
  if cache=$(ccache -k cache_dir 2>/dev/null) && [ -n "$cache" ]; then
    while [ ! -e "$cache" ]; do cache=$(dirname "$cache"); done
    [ -w "$cache" ] && launcher=ccache
  fi
  (cd "$here" && cmake --preset "$preset" -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" "$@" \
    >/dev/null)
}

# The build folder of each preset.
build_dir() {  # PRESET
  case "$1" in default) echo "$here/build" ;; *) echo "$here/build-$1" ;; esac
}

# build PRESET [cmake options]: configured, then built whole.
build() {
  configure "$@"
  cmake --build "$(build_dir "$1")" -j "$jobs"
}
