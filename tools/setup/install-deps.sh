#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only when one is missing.
# Node comes first: the web UI's toolchain needs a newer Node than some Debian releases ship
# (Debian 12's nodejs is 18), and that is better said before a long install than after it.
set -euo pipefail

NODE_NEEDED='^20.19.0 || ^22.13.0 || >=24.0.0'
NODE_HOW="install Node.js 22 LTS from https://nodejs.org/en/download (or NodeSource's packages at https://deb.nodesource.com, which bring npm), then run make again"

# node_version_ok VERSION: whether VERSION (e.g. 20.20.2 or 18.20.4+dfsg-1~deb12u3) is one the
# web UI's toolchain accepts.
node_version_ok() {
  local major minor rest
  IFS=. read -r major minor rest <<<"${1%%[-+~]*}"
  [[ "$major" =~ ^[0-9]+$ && "${minor:-0}" =~ ^[0-9]+$ ]] || return 1
  minor=${minor:-0}
  if [ "$major" -eq 20 ]; then [ "$minor" -ge 19 ]
  elif [ "$major" -eq 22 ]; then [ "$minor" -ge 13 ]
  else [ "$major" -ge 24 ]
  fi
}

node_too_old() {
  echo "Node.js $NODE_NEEDED is needed, found $1: $NODE_HOW." >&2
  exit 1
}

is_root() { [ "$(id -u)" -eq 0 ]; }

pkgs=(g++ cmake make ninja-build pkg-config libwebkit2gtk-4.1-dev libgtk-3-dev libcups2-dev libzstd-dev zstd
  libbrotli-dev nlohmann-json3-dev libcurl4-openssl-dev libssl-dev libsodium-dev minisign libgtest-dev libgmock-dev
  cups cups-client cups-ipp-utils cups-filters cups-daemon poppler-utils
  xvfb xauth dbus-daemon dbus-x11 x11-utils imagemagick fonts-dejavu-core fonts-noto-color-emoji
  webkit2gtk-driver chromium openssl ca-certificates)

updated=0
apt_update() {
  if [ "$updated" -eq 0 ]; then apt-get update -q; updated=1; fi
}

# A Node already on the PATH (from the distribution, NodeSource or nvm) is used as it is; without
# one, the distribution's nodejs is taken only when it is new enough.
if command -v node >/dev/null 2>&1; then
  found="$(node -p process.versions.node 2>/dev/null || echo unknown)"
  node_version_ok "$found" || node_too_old "$found"
else
  if is_root; then apt_update; fi
  candidate="$(apt-cache policy nodejs 2>/dev/null | awk '/Candidate:/ {print $2}')"
  case "$candidate" in
    '' | '(none)') node_too_old "no node, and no nodejs package to install" ;;
  esac
  node_version_ok "$candidate" || node_too_old "no node, and this system's nodejs package is $candidate"
  pkgs+=(nodejs)
fi
# Debian packages npm apart from nodejs; NodeSource's nodejs brings its own (and conflicts with
# Debian's npm), so npm is added only when there is none.
command -v npm >/dev/null 2>&1 || pkgs+=(npm)

missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  if ! is_root; then echo "missing packages need root: ${missing[*]}" >&2; exit 1; fi
  apt_update
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
