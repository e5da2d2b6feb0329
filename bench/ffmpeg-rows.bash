# What the converter benchmarks share (sourced by bash): the generated source clip and
# the ffmpeg command's options for each profile of the catalogue.

# make_source_clip FILE SECONDS: a 1280x720 clip with sound (29.97 fps, H.264 + AAC,
# 48 kHz stereo), made by the ffmpeg command unless FILE is already there.
make_source_clip() {
    local clip=$1 duration=$2
    [ ! -s "$clip" ] || return 0
    ffmpeg -nostdin -hide_banner -loglevel error -y \
        -f lavfi -i "testsrc2=size=1280x720:rate=30000/1001:duration=$duration" \
        -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$duration" \
        -ac 2 -c:v libx264 -preset fast -b:v 4M -pix_fmt yuv420p -c:a aac -b:a 192k \
        -shortest "$clip.part.mp4"
    mv "$clip.part.mp4" "$clip"
}

# The rows: profile name | output extension | the ffmpeg options that ask for what
# the option builder (src/conversion/option_builder.cpp) makes of that profile for a
# 1280x720 source with square pixels:
# - the same encoders ("aac" is FFmpeg's AAC encoder, "opus" and "vorbis" the
#   reference libraries), bit rates, sample rate and channels, and the muxer the
#   builder names (psp for the PS3 profiles, webm, ogg for ".opus");
# - the picture scaled (bicubic, as both do by default) and letter-boxed into the
#   profile's frame: scale, pad, then fps at the profile's rate ("29.97" is
#   30000/1001); no scale where the frame is the source's size;
# - the encoders' speed settings the builder adds (src/media/engine/encoder_presets.cpp):
#   x264 "medium" (its own default), x265 "faster" with its log held to errors,
#   SVT-AV1 preset 10, libvpx-vp9 deadline good, cpu-used 4, row-mt 1;
# - the H.264 profile and level of the profiles that name one (<H264ProfileLevel>),
#   the tag hvc1 of H.265 in MP4, and the index at the front for the "web" kind.
# The H.264 1080p row is "HD MP4 (H.264 1080p)": the catalogue's plain 1080p H.264
# conversion (MP4, 29.97 fps, 8 Mb/s); "MKV H.264 Video (1080p Stereo)" has a row of
# its own among the new profiles, and HandBrakeCLI writes MP4 and Matroska alike.
ffmpeg_rows=(
    "PS3 H.264 Video (480p)|.mp4|-vf scale=w=720:h=408,pad=w=720:h=480:x=0:y=36:color=0x000000,fps=fps=30000/1001 -aspect 1.5 -c:v libx264 -preset medium -profile:v high -level 4.1 -b:v 2000000 -c:a aac -b:a 160000 -ar 48000 -ac 2 -f psp"
    "AVI Xvid Video|.avi|-vf scale=w=640:h=360,pad=w=640:h=480:x=0:y=60:color=0x000000,fps=fps=30000/1001 -aspect 1.33333333333333 -c:v libxvid -b:v 1200000 -c:a libmp3lame -b:a 128000 -ar 44100 -ac 2"
    "WMV Windows Media Video|.wmv|-vf scale=w=640:h=360,pad=w=640:h=480:x=0:y=60:color=0x000000,fps=fps=30000/1001 -aspect 1.33333333333333 -c:v wmv2 -b:v 1200000 -c:a wmav2 -b:a 128000 -ar 44100 -ac 2"
    "MP3 Audio|.mp3|-vn -c:a libmp3lame -b:a 128000 -ar 44100 -ac 2"
    "Opus Audio|.opus|-vn -c:a libopus -b:a 128000 -ar 48000 -ac 2 -f ogg"
    "WebM Audio (Vorbis)|.webm|-vn -c:a libvorbis -b:a 160000 -ar 48000 -ac 2 -f webm"
    "HD MP4 (H.264 1080p)|.mp4|-vf scale=w=1920:h=1080,fps=fps=30000/1001 -aspect 1.77777777777778 -c:v libx264 -preset medium -b:v 8000000 -c:a aac -b:a 192000 -ar 48000 -ac 2"
    "HEVC MP4 (H.265 1080p)|.mp4|-vf scale=w=1920:h=1080,fps=fps=30 -aspect 1.77777777777778 -c:v libx265 -preset faster -x265-params log-level=error -tag:v hvc1 -b:v 4000000 -c:a aac -b:a 160000 -ar 48000 -ac 2"
    "HEVC MP4 (H.265 4K 2160p)|.mp4|-vf scale=w=3840:h=2160,fps=fps=30 -aspect 1.77777777777778 -c:v libx265 -preset faster -x265-params log-level=error -tag:v hvc1 -b:v 12000000 -c:a aac -b:a 192000 -ar 48000 -ac 2"
    "HEVC MKV (H.265 1080p)|.mkv|-vf scale=w=1920:h=1080,fps=fps=30 -aspect 1.77777777777778 -c:v libx265 -preset faster -x265-params log-level=error -b:v 4000000 -c:a aac -b:a 160000 -ar 48000 -ac 2"
    "HEVC MKV (H.265 4K 2160p)|.mkv|-vf scale=w=3840:h=2160,fps=fps=30 -aspect 1.77777777777778 -c:v libx265 -preset faster -x265-params log-level=error -b:v 12000000 -c:a aac -b:a 192000 -ar 48000 -ac 2"
    "WebM VP9 Video (1080p)|.webm|-vf scale=w=1920:h=1080,fps=fps=30 -aspect 1.77777777777778 -c:v libvpx-vp9 -deadline good -cpu-used 4 -row-mt 1 -b:v 3000000 -c:a libopus -b:a 128000 -ar 48000 -ac 2 -f webm"
    "WebM AV1 Video (1080p)|.webm|-vf scale=w=1920:h=1080,fps=fps=30 -aspect 1.77777777777778 -c:v libsvtav1 -preset 10 -b:v 2000000 -c:a libopus -b:a 128000 -ar 48000 -ac 2 -f webm"
    "MKV AV1 Video (1080p)|.mkv|-vf scale=w=1920:h=1080,fps=fps=30 -aspect 1.77777777777778 -c:v libsvtav1 -preset 10 -b:v 2000000 -c:a libopus -b:a 128000 -ar 48000 -ac 2"
    "MKV H.264 Video (1080p Stereo)|.mkv|-vf scale=w=1920:h=1080,fps=fps=30 -aspect 1.77777777777778 -c:v libx264 -preset medium -b:v 6000000 -c:a aac -b:a 192000 -ar 48000 -ac 2"
    "Web Video MP4 (Fast Start)|.mp4|-vf fps=fps=30 -aspect 1.77777777777778 -c:v libx264 -preset medium -profile:v high -level 4.0 -b:v 2500000 -c:a aac -b:a 128000 -ar 48000 -ac 2 -movflags +faststart"
)

# ffmpeg_options_of NAME: the ffmpeg options of the row of profile NAME (nothing when
# no row has that name).
ffmpeg_options_of() {
    local row name ext args
    for row in "${ffmpeg_rows[@]}"; do
        IFS='|' read -r name ext args <<<"$row"
        if [ "$name" = "$1" ]; then
            printf '%s\n' "$args"
            return 0
        fi
    done
    return 1
}
