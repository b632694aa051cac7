#!/usr/bin/env bash
# Prints the newest installed clang++-N that has libFuzzer (libclang-rt-N-dev), which
# install-deps.sh installs under the name the release offers.
set -euo pipefail
for cxx in $(ls /usr/bin/clang++-[0-9]* 2>/dev/null | sort -t- -k2 -rn); do
  n=${cxx##*-}
  if compgen -G "/usr/lib/llvm-$n/lib/clang/*/lib/*/libclang_rt.fuzzer*.a" >/dev/null; then
    echo "$cxx"
    exit 0
  fi
done
echo "fuzz-compiler: no clang++ with libFuzzer installed" >&2
exit 1
