# Two benchmark outputs, Linux's then Windows', each case on one line: the
# case's words, then `trailing` fields of which the one before last is the
# figure compared. Prints each case's figure for both, with Windows' share.
#   awk -v heading=TEXT -v trailing=N -f side-by-side.awk LINUX WINDOWS
function key(  i, k) { k = $1; for (i = 2; i <= NF - trailing; i++) k = k " " $i; return k }
NF <= trailing || $(NF - 1) !~ /^[0-9.]+$/ { next }
FNR == NR { linux[key()] = $(NF - 1); order[++n] = key(); next }
{ windows[key()] = $(NF - 1) }
END {
  printf "%-34s %12s %12s %9s\n", heading, "Linux", "Windows", "Win/Linux"
  for (i = 1; i <= n; i++) {
    k = order[i]; w = (k in windows) ? windows[k] : "-"
    r = (k in windows && linux[k] > 0) ? sprintf("%.2f", windows[k] / linux[k]) : "-"
    printf "%-34s %12s %12s %9s\n", k, linux[k], w, r
  }
}
