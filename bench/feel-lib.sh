# Sourced by the benchmarks that measure whole programs against a yardstick: the cores both
# sides are pinned to, and the line that prints a figure beside its target.
bench_cpus=${BENCH_CPUS:-2,3}

# figure LABEL UNIT TARGET A_FILE B_FILE: medians of both sides (one value a line, the
# lines of both files taken in pairs), the ratio of the medians, the range of the pairs'
# ratios, and whether the ratio meets the target (a ratio written as "<= 1.25").
figure() {
  paste "$4" "$5" | awk -v label="$1" -v unit="$2" -v target="$3" '
    function median(v, n,   i, j, t) {
      for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j-1] > v[j]; j--) { t = v[j]; v[j] = v[j-1]; v[j-1] = t }
      return n % 2 ? v[(n+1)/2] : (v[n/2] + v[n/2+1]) / 2
    }
    NF == 2 { n++; a[n] = $1; b[n] = $2; r[n] = $2 > 0 ? $1 / $2 : 0 }
    END {
      if (n == 0) { printf "%-44s no measurement\n", label; exit 1 }
      ma = median(a, n); mb = median(b, n); mr = median(r, n)
      lo = r[1]; hi = r[n]
      ratio = mb > 0 ? ma / mb : 0
      split(target, t, " ")
      ok = (t[1] == "<=" ? ratio <= t[2] + 1e-9 : ratio >= t[2] - 1e-9) ? "meets" : "MISSES"
      printf "%-44s %9.1f %-4s vs %9.1f   %5.2fx (%.2f-%.2f, %d pairs)   target %s  %s\n",
        label, ma, unit, mb, ratio, lo, hi, n, target, ok
    }'
}
