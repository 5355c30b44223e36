# Shared by the scripts: package set-up and configuration.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="${JOBS:-$(nproc)}"
# Let ccache hit across clones in other folders (CI builds a fresh clone each time).
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$ROOT}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"

# Debian packages the build and the tests need.
BUILD_PACKAGES=(cmake ninja-build g++ ccache pkg-config libgmp-dev libutf8proc-dev
                googletest libgtest-dev libgmock-dev libncurses-dev libedit-dev clang-format-14
                clang-14 libclang-rt-14-dev lld-14 libc-l10n)
# Comparators, linked only into bench/.
BENCH_PACKAGES=(libbenchmark-dev libcereal-dev libeigen3-dev libpcg-cpp-dev libfmt-dev libabsl-dev
                tao-pegtl-dev libboost-dev libgsl-dev liburiparser-dev libtbb-dev libhowardhinnant-date-dev
                uuid-dev)
# Built and tested once more under ThreadSanitizer (scripts/test): the kernel, the runtime and
# every deliverable that links the runtime, and hopseq (values extended from several threads share
# blocks claimed with atomics).
TSAN_DELIVERABLES=(base base-rt termcraft monadroot mutcell scheduler process promptloop async parallel hopseq)

ensure_packages() {
  local missing=()
  local p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

configure() { # configure BUILD_DIR [cmake args...]
  local dir="$1"; shift
  cmake -S "$ROOT" -B "$ROOT/$dir" -G Ninja "$@"
}

# Fails, naming each file, where a tracked C or C++ source differs from what clang-format-14 writes
# with the root .clang-format.
check_format() {
  (cd "$ROOT" && git ls-files -z -- '*.hpp' '*.cpp' '*.c' '*.h' ':(exclude)build/**' |
     xargs -0 -r clang-format-14 --dry-run --Werror)
}

# Fails, naming each line, where a library's source starts a thread other than through
# base/own_thread.hpp, whose new thread takes its first steps in the C library in a reservation
# (a descriptor the C library opens there never stands on a closed standard number).
check_own_threads() {
  local found
  found="$(cd "$ROOT" && git grep -n -E 'pthread_create|std::(j?thread|async)\b([^:]|$)' -- \
             ':(glob)**/src/**' ':(glob)**/include/**' ':!platform/testing/**' |
           grep -v -E '^platform/base/src/standard_fds.cpp:|^[^:]+:[0-9]+:[[:space:]]*(//|/?\*)' || true)"
  if [ -n "$found" ]; then
    echo "$found" >&2
    echo "check_own_threads: start a library's threads with base::ownThread or base::ownDetachedThread" >&2
    return 1
  fi
}
