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
  build package -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$links" \
    -DCMAKE_MODULE_LINKER_FLAGS="$links"
  appstreamcli validate --no-net "$here"/build-package/packaging/*.metainfo.xml
  rm -f "$here"/build-package/talmorix_*.deb
  (cd "$here/build-package" && cpack -G DEB >/dev/null)
  deb=$(ls "$here"/build-package/talmorix_*.deb)
  # The menu entry as the package installs it, its Exec the installed path.
  dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/applications/talmorix.desktop \
    >"$here/build-package/talmorix.desktop"
  desktop-file-validate "$here/build-package/talmorix.desktop"
  grep -qx 'Exec=/usr/games/talmorix' "$here/build-package/talmorix.desktop" ||
    { echo "the package's menu entry does not start /usr/games/talmorix" >&2; exit 1; }
  local report status=0
  report=$(lintian --fail-on error "$deb" 2>&1) || status=$?
  report=$(grep -v 'running with root privileges' <<<"$report" || true)
  echo "lintian: ${report:-no errors, no warnings}"
  [ "$status" -eq 0 ] || { echo "lintian finds errors in $deb" >&2; exit 1; }
  echo "made $deb"
}

[ "${BASH_SOURCE[0]}" != "$0" ] || make_package
