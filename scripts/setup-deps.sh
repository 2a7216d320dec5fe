#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/deps/*.txt that are missing:
# what the build and the tests need, and what the program needs at run time
# (deps/runtime.txt). With --runtime, only the latter (a machine that runs an
# installed tree). Idempotent: does nothing (and needs no network) when all
# are present.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
lists=("$here"/deps/*.txt)
[[ "${1:-}" == --runtime ]] && lists=("$here/deps/runtime.txt")
wanted=$(cat "${lists[@]}" | sed 's/#.*//' | tr -s ' \t' '\n' | sed '/^$/d' | sort -u)
missing=()
for pkg in $wanted; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0
echo "Installing: ${missing[*]}"
# dpkg looks for ldconfig and start-stop-daemon on PATH; a minimal
# environment may not name the sbin folders.
export PATH="$PATH:/usr/local/sbin:/usr/sbin:/sbin"
sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
$sudo apt-get -o DPkg::Lock::Timeout=900 update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${missing[@]}"
