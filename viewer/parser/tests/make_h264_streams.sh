#!/usr/bin/env bash
# Makes the small H.264 streams of the oracle tests with ffmpeg and libx264, and next to each
# the trace_headers text and the ffprobe frame list the tests compare against.
# Usage: make_h264_streams.sh OUTPUT_FOLDER
set -euo pipefail
out="$1"
mkdir -p "$out"
stamp="$out/.stamp"
self_sum=$(sha1sum "$0" | cut -d' ' -f1)
if [[ -f "$stamp" && "$(cat "$stamp")" == "$self_sum" ]]; then exit 0; fi
rm -f "$out"/*.264 "$out"/*.trace "$out"/*.frames

cqm4=$(seq -s, 16 31)
cqm8=$(for i in $(seq 0 63); do printf '%d,' $((16 + i % 9)); done); cqm8=${cqm8%,}

make() {
  local name="$1"; shift
  ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc=size=96x64:rate=25 -frames:v 6 -g 4 \
    "$@" -f h264 "$out/$name.264"
  ffmpeg -nostdin -nostats -hide_banner -i "$out/$name.264" -c copy -bsf:v trace_headers -f null - 2>&1 |
    grep '^\[trace_headers' | sed 's/^\[trace_headers[^]]*\] //' > "$out/$name.trace"
  {
    ffprobe -v error -select_streams v:0 -show_entries stream=coded_width,coded_height -of csv=p=0 "$out/$name.264"
    ffprobe -v error -show_entries frame=key_frame -of csv=p=0 "$out/$name.264"
  } > "$out/$name.frames"
}

make baseline -pix_fmt yuv420p -c:v libx264 -profile:v baseline -x264-params slices=4
make main -pix_fmt yuv420p -c:v libx264 -profile:v main -x264-params bframes=2:aud=1
make high_bpyramid -pix_fmt yuv420p -c:v libx264 -profile:v high -x264-params bframes=3:b-pyramid=normal:ref=4:weightp=2
make high10 -pix_fmt yuv420p10le -c:v libx264 -profile:v high10
make high422 -pix_fmt yuv422p -c:v libx264 -profile:v high422
make high444 -pix_fmt yuv444p -c:v libx264 -profile:v high444
make high444_cqm -pix_fmt yuv444p -c:v libx264 -profile:v high444 -x264-params "cqm4=$cqm4:cqm8=$cqm8"
make grey -pix_fmt gray -c:v libx264 -profile:v high
make cavlc_cqm -pix_fmt yuv420p -c:v libx264 -profile:v high -x264-params "cabac=0:cqm4=$cqm4:cqm8=$cqm8"
make mbaff -pix_fmt yuv420p -c:v libx264 -profile:v high -x264-params interlaced=1
make hrd -pix_fmt yuv420p -c:v libx264 -profile:v high -x264-params nal-hrd=cbr:pic-struct=1:aud=1 \
  -b:v 1000k -minrate 1000k -maxrate 1000k -bufsize 1000k \
  -bsf:v h264_metadata=sei_user_data=086f3693-b7b3-4f2c-9653-21492feee5b8+plate-reader
echo "$self_sum" > "$stamp"
