# Reads sanitizer log files. By default prints "COUNT SUPPRESSION" for every suppression that
# matched, summed over the files: LeakSanitizer's "Suppressions used:" table and ThreadSanitizer's
# "Matched N suppressions" list (both written at exit with print_suppressions=1).
# With -v reports=1 it prints every other non-empty line instead: the reports themselves.
/^-+$/ && !inlsan { next }
/^Suppressions used:/ { inlsan = 1; next }
inlsan && /^ *count +bytes +template/ { next }
inlsan && /^-+$/ { inlsan = 0; next }
inlsan && $1 ~ /^[0-9]+$/ && $2 ~ /^[0-9]+$/ { used["leak:" $3] += $1; next }
/^ThreadSanitizer: Matched [0-9]+ suppressions/ { intsan = 1; next }
intsan && $1 ~ /^[0-9]+$/ && NF == 2 { used[$2] += $1; next }
{ intsan = 0; inlsan = 0 }
/^[ \t]*$/ { next }
reports { print }
END { if (!reports) for (s in used) print used[s], s }
