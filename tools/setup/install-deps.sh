#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only when one is missing.
set -euo pipefail
pkgs=(g++ cmake make ninja-build pkg-config libwebkit2gtk-4.1-dev libgtk-3-dev libcups2-dev libzstd-dev zstd
  libbrotli-dev nlohmann-json3-dev libcurl4-openssl-dev libssl-dev libsodium-dev minisign libgtest-dev libgmock-dev
  cups cups-client cups-ipp-utils cups-filters cups-daemon poppler-utils
  xvfb xauth dbus-daemon dbus-x11 x11-utils imagemagick fonts-dejavu-core fonts-noto-color-emoji
  webkit2gtk-driver chromium openssl ca-certificates nodejs)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ! command -v node >/dev/null 2>&1; then :; else missing=("${missing[@]/nodejs}"); fi
clean=(); for p in "${missing[@]}"; do [ -n "$p" ] && clean+=("$p"); done
if [ ${#clean[@]} -gt 0 ]; then
  echo "installing: ${clean[*]}"
  if [ "$(id -u)" -ne 0 ]; then echo "missing packages need root: ${clean[*]}" >&2; exit 1; fi
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${clean[@]}"
fi
