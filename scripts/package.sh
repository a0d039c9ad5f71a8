#!/usr/bin/env bash
# ./setup.sh package: the Debian package of a build with Debian's layout for games and
# Debian's compiler and linker flags (hardening included), its desktop files checked, then
# lintian on the .deb. Sourced (by test-package.sh), make_package leaves the path in $deb.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"

make_package() {
  local flags links
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  flags=$(cd "$here" && echo "$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)")
  links=$(cd "$here" && dpkg-buildflags --get LDFLAGS)
  build package -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$links"
  desktop-file-validate "$here/packaging/talmorix.desktop"
  appstreamcli validate --no-net "$here"/build-package/packaging/*.metainfo.xml
  rm -f "$here"/build-package/talmorix_*.deb
  (cd "$here/build-package" && cpack -G DEB >/dev/null)
  deb=$(ls "$here"/build-package/talmorix_*.deb)
  local report status=0
  report=$(lintian --fail-on error "$deb" 2>&1) || status=$?
  report=$(grep -v 'running with root privileges' <<<"$report" || true)
  echo "lintian: ${report:-no errors, no warnings}"
  [ "$status" -eq 0 ] || { echo "lintian finds errors in $deb" >&2; exit 1; }
  echo "made $deb"
}

[ "${BASH_SOURCE[0]}" != "$0" ] || make_package
