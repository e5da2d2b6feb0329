/*
 * Carries the global tags and the chapters of a source over to an output context, through FFmpeg's
 * dictionaries and its plain chapter array. copy_chapters shifts and cuts each chapter, then
 * leaves appending it to add_chapter, which drops empty spans without an error; copy_chapters
 * tells the two outcomes apart by the chapter count. Running out of memory is the failure reported
 * here, and what was added before it stays on the output.
 */
#include "media/engine/chapters_tags.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace movara::media {

namespace {

// Facts of the source's container, not of the film.
constexpr std::array<std::string_view, 5> kContainerTags = {
    "major_brand", "minor_version", "compatible_brands", "encoder", "duration"};

// Compares without regard to ASCII case: the table is lower case, and setting bit 0x20 turns 'E'
// (0x45) into 'e' (0x65). The plain a == b is needed for '_' (0x5F), which that bit would turn
// into 0x7F.
bool is_container_tag(const char* key) {
    std::string_view k(key);
    return std::any_of(kContainerTags.begin(), kContainerTags.end(), [k](std::string_view c) {
        return k.size() == c.size() &&
               std::equal(k.begin(), k.end(), c.begin(),
                          [](char a, char b) { return (a | 0x20) == b || a == b; });
    });
}

Failure no_memory(const AVFormatContext* output) {
    return Failure{AVERROR(ENOMEM),
                   std::string("No memory left to describe '") + output->url + "'"};
}

} // namespace

Status copy_tags(const AVFormatContext* source, AVFormatContext* output) {
    const AVDictionaryEntry* entry = nullptr;
    // The empty key with AV_DICT_IGNORE_SUFFIX matches every entry, and passing the last one back
    // moves on to the next.
    while ((entry = av_dict_get(source->metadata, "", entry, AV_DICT_IGNORE_SUFFIX)) != nullptr) {
        if (is_container_tag(entry->key)) {
            continue;
        }
        if (av_dict_set(&output->metadata, entry->key, entry->value, 0) < 0) {
            return no_memory(output);
        }
    }
    return {};
}

Status add_chapter(AVFormatContext* output, int64_t begin_us, int64_t end_us,
                   const std::string& title) {
    if (end_us <= begin_us) {
        return {};
    }
    // The muxers take the chapters as a plain array of the context; each entry is
    // freed with it by avformat_free_context().
    const unsigned count = output->nb_chapters;
    auto* grown =
        static_cast<AVChapter**>(av_realloc_array(output->chapters, count + 1, sizeof(AVChapter*)));
    if (grown == nullptr) {
        return no_memory(output);
    }
    // Stored at once, since the old array may have moved. nb_chapters grows only when the new slot
    // is filled, so a failed allocation below leaves the spare slot uncounted.
    output->chapters = grown;
    auto* chapter = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
    if (chapter == nullptr) {
        return no_memory(output);
    }
    chapter->id = static_cast<int64_t>(count) + 1;
    chapter->time_base = AV_TIME_BASE_Q;
    chapter->start = begin_us;
    chapter->end = end_us;
    output->chapters[count] = chapter;
    output->nb_chapters = count + 1;
    // The chapter is already linked into the output here, so a failure leaves it to be freed with
    // the context.
    if (!title.empty() && av_dict_set(&chapter->metadata, "title", title.c_str(), 0) < 0) {
        return no_memory(output);
    }
    return {};
}

Status copy_chapters(const InputFile& input, const ChapterWindow& window, AVFormatContext* output) {
    const AVFormatContext* source = input.context();
    // Output time = the input's local time (from its seek point) less the exact skip.
    const int64_t shift = input.origin_us() + window.start_us;
    for (unsigned i = 0; i < source->nb_chapters; ++i) {
        const AVChapter* c = source->chapters[i];
        int64_t begin = av_rescale_q(c->start, c->time_base, AV_TIME_BASE_Q) - shift;
        int64_t end = av_rescale_q(c->end, c->time_base, AV_TIME_BASE_Q) - shift;
        // With a shift of 60 s, a chapter from 50 s to 70 s becomes -10..10 and is cut to 0..10.
        // One from 20 s to 50 s gets begin 0 and end -10, a span add_chapter leaves out.
        begin = std::max<int64_t>(0, begin);
        if (window.recording_us >= 0) {
            end = std::min(end, window.recording_us);
        }
        const AVDictionaryEntry* title = av_dict_get(c->metadata, "title", nullptr, 0);
        const unsigned before = output->nb_chapters;
        if (Status added = add_chapter(output, begin, end, title != nullptr ? title->value : "");
            !added) {
            return added;
        }
        // An unchanged count means the chapter was dropped; going on would put its tags on the
        // chapter before it, or read index -1 of an empty list.
        if (output->nb_chapters == before) {
            continue;
        }
        // The other tags of the chapter (its language, ...) go along.
        AVChapter* copy = output->chapters[output->nb_chapters - 1];
        const AVDictionaryEntry* entry = nullptr;
        while ((entry = av_dict_get(c->metadata, "", entry, AV_DICT_IGNORE_SUFFIX)) != nullptr) {
            if (av_dict_set(&copy->metadata, entry->key, entry->value, AV_DICT_DONT_OVERWRITE) <
                0) {
                return no_memory(output);
            }
        }
    }
    return {};
}

} // namespace movara::media
