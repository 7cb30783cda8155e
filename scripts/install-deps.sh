# Sourced by the scripts: installs the Debian packages that a step needs,
# only when one of them is missing.

# as_root COMMAND...: runs the command as root, through sudo when needed.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# ensure_packages PACKAGE...: apt-get installs those not yet installed.
ensure_packages() {
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}" >&2
  if [ -z "${QUORVANT_APT_UPDATED:-}" ]; then
    as_root apt-get update -qq
    QUORVANT_APT_UPDATED=1
  fi
  as_root env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# The tools every build needs.
ensure_build_tools() {
  ensure_packages cmake ninja-build g++ pkg-config
}

# The aarch64 cross build and its tests: Debian's cross compiler, GoogleTest
# and Google Benchmark of the arm64 architecture (multiarch packages, beside
# this machine's own), and qemu-user-static to run its programs.
ensure_aarch64_build_tools() {
  if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    as_root dpkg --add-architecture arm64
    unset QUORVANT_APT_UPDATED # the package lists must now include arm64
  fi
  ensure_packages g++-aarch64-linux-gnu libgtest-dev:arm64 libbenchmark-dev:arm64 qemu-user-static
}
