#!/usr/bin/env bash
# Installs the Debian packages of scripts/packages.txt that are missing. Safe to run again.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# Packages after the "# no-recommends:" line are installed without their recommends.
mapfile -t wanted < <(sed '/^# no-recommends:/,$d' "$here/packages.txt" | grep -v '^\s*#' | sed '/^\s*$/d')
mapfile -t bare < <(sed -n '/^# no-recommends:/,$p' "$here/packages.txt" | grep -v '^\s*#' | sed '/^\s*$/d')
missing=() missing_bare=()
for package in "${wanted[@]}" "${bare[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] && continue
  if [[ " ${bare[*]} " == *" $package "* ]]; then missing_bare+=("$package"); else missing+=("$package"); fi
done

if ((${#missing[@]} + ${#missing_bare[@]} == 0)); then
  echo "install-deps: every package is installed"
  exit 0
fi

sudo=()
if [[ $(id -u) -ne 0 ]]; then
  sudo=(sudo)
fi
echo "install-deps: installing ${missing[*]} ${missing_bare[*]}"
export DEBIAN_FRONTEND=noninteractive
# Another package manager run (an unattended upgrade) may hold the lock for a while.
lock=(-o DPkg::Lock::Timeout=600)
"${sudo[@]}" apt-get "${lock[@]}" update -q
((${#missing[@]} == 0)) || "${sudo[@]}" apt-get "${lock[@]}" install -y -q "${missing[@]}"
((${#missing_bare[@]} == 0)) || "${sudo[@]}" apt-get "${lock[@]}" install -y -q --no-install-recommends "${missing_bare[@]}"
