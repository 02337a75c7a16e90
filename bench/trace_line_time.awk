# The line time of the frames in a korvan-cli trace: prints "exchanges bytes first last", where
# bytes counts every frame sent and answered (a request without a reply is not counted) and first
# and last are the times of the first request and the last reply, in seconds of the day.
# Trace lines: TIME TX|RX ADDR HEX... (ASCII frames as text); a frame's bytes are its hex pairs in
# RTU, its characters between ':' and the line end (CR LF added) in ASCII.
#
#   awk -v framing=RTU|ASCII -f trace_line_time.awk TRACE
function seconds(s,   a) { split(s, a, ":"); return a[1] * 3600 + a[2] * 60 + a[3] }
$2 == "TX" || $2 == "RX" {
    n = 0
    if (framing == "RTU") { for (i = 4; i <= NF && $i ~ /^[0-9A-F][0-9A-F]$/; ++i) ++n }
    else { n = length($4) + 2 }
    if (first == "") first = seconds($1)
    if ($2 == "RX") { last = seconds($1); bytes += pending + n; pending = 0; ++exchanges } else pending = n
}
END { printf "%d %d %.3f %.3f\n", exchanges, bytes, first, last }
