# Shared set-up for ./run and ./test: install what is missing, then
# configure (once) and build in build/. Sourced, not run.

TELMORA_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-serialport-dev qt6-charts-dev qt6-svg-dev libqt6opengl6-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core fonts-liberation2
  poppler-utils xvfb xauth socat imagemagick
  desktop-file-utils appstream shared-mime-info man-db groff-base file dpkg-dev
)

telmora_missing_packages() {
  local pkg missing=()
  for pkg in "${TELMORA_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  echo "${missing[@]}"
}

telmora_install() {
  local missing
  missing=$(telmora_missing_packages)
  if [ -z "$missing" ]; then
    return 0
  fi
  echo "Installing: $missing"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
      sudo="sudo"
    else
      echo "These packages are missing and this is not root (no sudo either): $missing" >&2
      return 1
    fi
  fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -o DPkg::Lock::Timeout=300
  # shellcheck disable=SC2086
  $sudo apt-get install -y --no-install-recommends -o DPkg::Lock::Timeout=300 $missing
}

telmora_build() {
  local root build
  root=$(pwd)
  build="$root/build"
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTELMORA_WERROR=ON
  fi
  cmake --build "$build" -j "$(nproc)"
}
