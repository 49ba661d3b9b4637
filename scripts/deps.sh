#!/usr/bin/env bash
# Installs the Debian packages the project needs, when any is missing;
# further packages named on the command line too.
set -euo pipefail

packages=(g++ make cmake libboost-dev qtbase5-dev libqt5svg5-dev
          libgtest-dev libgmock-dev libbenchmark-dev fonts-dejavu-core parallel
          python3-scipy python3-pandas python3-matplotlib python3-statsmodels "$@")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
