// How a job's sound tracks are told in the dialogs, and which outputs take them all.

#include "base/sound_tracks.h"

#include <gtest/gtest.h>

namespace movara {
namespace {

TEST(SoundTracks, EachTrackNamesItsLanguageCodecChannelsAndFlag) {
    struct Row {
        SourceSoundTrack track;
        const char* text;
    };
    for (const Row& row : {
             Row{{"eng", "aac", 2, true}, "eng, aac, stereo, default"},
             Row{{"", "mp3", 1, false}, "no language, mp3, mono"},
             Row{{"deu", "ac3", 6, false}, "deu, ac3, 5.1"},
             Row{{"fra", "truehd", 8, false}, "fra, truehd, 7.1"},
             Row{{"spa", "dts", 3, false}, "spa, dts, 3 channels"},
             Row{{"ita", "", 0, true}, "ita, default"},
         }) {
        EXPECT_EQ(sound_track_text(row.track), row.text);
    }
}

TEST(SoundTracks, TheListNumbersTheTracksOrSaysWhyThereAreNone) {
    TTree film;
    film.HasAudio = true;
    film.SourceSoundTracks = {{"eng", "aac", 2, true}, {"deu", "aac", 2, false}};
    EXPECT_EQ(sound_track_list(film), "1: eng, aac, stereo, default\n2: deu, aac, stereo");

    TTree silent;
    EXPECT_EQ(sound_track_list(silent), "The source has no sound.");
    // A job from before the tracks were recorded says nothing rather than "no sound".
    TTree older;
    older.HasAudio = true;
    EXPECT_EQ(sound_track_list(older), "");
    TTree merge = film;
    merge.IsMerge = true;
    EXPECT_EQ(sound_track_list(merge),
              "A merge writes one sound track: each member's default one.");
}

} // namespace
} // namespace movara
