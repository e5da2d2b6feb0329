/*
 * Turns the job tree into text and back, and keeps that text in a file from a thread of its own.
 * Saving goes from snapshot_job_list, which flattens the tree into a list of nodes with levels, to
 * format_job_list; loading goes from parse_job_list to restore_job_list, which adds the nodes to a
 * tree again. Both directions of the text run over the one table kFields, so a field is named in
 * one place. JobListCopyWriter knows nothing of nodes: it takes finished text, and its callers and
 * its thread share the waiting order and the stop flags under one mutex.
 */
#include "jobs/job_list_copy.h"

#include "base/app_paths.h"
#include "base/app_state.h"
#include "base/file_text.h"
#include "jobs/job_tree.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace movara {

namespace {

constexpr std::string_view kTitle = "Movara job list";
// Neither marker holds a "=", so neither can pass for a "key=value" line. Line breaks inside
// values are escaped, so a value cannot produce a line that equals "[end]".
constexpr std::string_view kNodeStart = "[node]";
constexpr std::string_view kNodeEnd = "[end]";

using Member = std::variant<std::string TTree::*, int32_t TTree::*, int64_t TTree::*,
                            double TTree::*, bool TTree::*, JobState TTree::*,
                            SoundTrackChoice TTree::*, std::vector<SourceSoundTrack> TTree::*>;

// Ties a name in the text to a member of the record. The member's type picks the conversion in
// field_text and set_field, so a new type in Member needs a matching branch in both, unless it is
// a plain number.
struct Field {
    std::string_view name;
    Member member;
};

// Every field of the record, under its own name.
const std::array kFields{
    Field{"SourceFile", &TTree::SourceFile},
    Field{"DisplayName", &TTree::DisplayName},
    Field{"JobId", &TTree::JobId},
    Field{"DurationText", &TTree::DurationText},
    Field{"SizeText", &TTree::SizeText},
    Field{"ProfileName", &TTree::ProfileName},
    Field{"EstimatedSizeText", &TTree::EstimatedSizeText},
    Field{"State", &TTree::State},
    Field{"OutputBase", &TTree::OutputBase},
    Field{"Duration", &TTree::Duration},
    Field{"ProfileIndex", &TTree::ProfileIndex},
    Field{"HasAudio", &TTree::HasAudio},
    Field{"HasVideo", &TTree::HasVideo},
    Field{"SourceWidth", &TTree::SourceWidth},
    Field{"SourceHeight", &TTree::SourceHeight},
    Field{"SourceSampleAspect", &TTree::SourceSampleAspect},
    Field{"SourceSoundTracks", &TTree::SourceSoundTracks},
    Field{"ProfileKind", &TTree::ProfileKind},
    Field{"OutputExt", &TTree::OutputExt},
    Field{"Width", &TTree::Width},
    Field{"Height", &TTree::Height},
    Field{"AspectRatio", &TTree::AspectRatio},
    Field{"VideoBitrate", &TTree::VideoBitrate},
    Field{"FrameRate", &TTree::FrameRate},
    Field{"SampleRate", &TTree::SampleRate},
    Field{"AudioBitrate", &TTree::AudioBitrate},
    Field{"Channels", &TTree::Channels},
    Field{"Interpolation", &TTree::Interpolation},
    Field{"ResizeStyle", &TTree::ResizeStyle},
    Field{"Zoom", &TTree::Zoom},
    Field{"AudioEncoder", &TTree::AudioEncoder},
    Field{"VideoEncoder", &TTree::VideoEncoder},
    Field{"Norm", &TTree::Norm},
    Field{"AudioVolume", &TTree::AudioVolume},
    Field{"Formate", &TTree::Formate},
    Field{"SoundTracks", &TTree::SoundTracks},
    Field{"Subtitles", &TTree::Subtitles},
    Field{"BurnSubtitles", &TTree::BurnSubtitles},
    Field{"H264ProfileLevel", &TTree::H264ProfileLevel},
    Field{"HasEffect", &TTree::HasEffect},
    Field{"EffectWholeFrame", &TTree::EffectWholeFrame},
    Field{"EffectScaleX", &TTree::EffectScaleX},
    Field{"EffectScaleY", &TTree::EffectScaleY},
    Field{"EffectLeft", &TTree::EffectLeft},
    Field{"EffectTop", &TTree::EffectTop},
    Field{"EffectRight", &TTree::EffectRight},
    Field{"EffectBottom", &TTree::EffectBottom},
    Field{"EffectViewLeft", &TTree::EffectViewLeft},
    Field{"EffectViewTop", &TTree::EffectViewTop},
    Field{"EffectViewRight", &TTree::EffectViewRight},
    Field{"EffectViewBottom", &TTree::EffectViewBottom},
    Field{"Brightness", &TTree::Brightness},
    Field{"Mosaic", &TTree::Mosaic},
    Field{"Contrast", &TTree::Contrast},
    Field{"Saturation", &TTree::Saturation},
    Field{"Blur", &TTree::Blur},
    Field{"Sharpen", &TTree::Sharpen},
    Field{"Emboss", &TTree::Emboss},
    Field{"Noise", &TTree::Noise},
    Field{"OldFilm", &TTree::OldFilm},
    Field{"Red", &TTree::Red},
    Field{"Green", &TTree::Green},
    Field{"Blue", &TTree::Blue},
    Field{"IsMerge", &TTree::IsMerge},
    Field{"HasClip", &TTree::HasClip},
    Field{"ClipStart", &TTree::ClipStart},
    Field{"ClipEnd", &TTree::ClipEnd},
    Field{"HasCrop", &TTree::HasCrop},
    Field{"CropLastLeft", &TTree::CropLastLeft},
    Field{"CropLastRight", &TTree::CropLastRight},
    Field{"CropLastTop", &TTree::CropLastTop},
    Field{"CropLastBottom", &TTree::CropLastBottom},
    Field{"CropViewLeft", &TTree::CropViewLeft},
    Field{"CropViewRight", &TTree::CropViewRight},
    Field{"CropViewTop", &TTree::CropViewTop},
    Field{"CropViewBottom", &TTree::CropViewBottom},
    Field{"CropScaleX", &TTree::CropScaleX},
    Field{"CropScaleY", &TTree::CropScaleY},
    Field{"CropLeft", &TTree::CropLeft},
    Field{"CropRight", &TTree::CropRight},
    Field{"CropTop", &TTree::CropTop},
    Field{"CropBottom", &TTree::CropBottom},
};

// The first entry is also what field_text writes for a state that is not in the table.
constexpr std::array kStateNames{
    std::pair{JobState::Blank, std::string_view("Blank")},
    std::pair{JobState::NoProfile, std::string_view("NoProfile")},
    std::pair{JobState::Ready, std::string_view("Ready")},
    std::pair{JobState::Waiting, std::string_view("Waiting")},
    std::pair{JobState::Converting, std::string_view("Converting")},
    std::pair{JobState::Done, std::string_view("Done")},
};

// The order matters: format_job_list picks a name by index (0 no box, 1 box without a tick, 2
// ticked), and read_node takes the first name to mean no box.
constexpr std::string_view kCheckNames[] = {"none", "unchecked", "checked"};

// These names are part of the text format: with one changed, read_node would refuse nodes written
// under the old name.
constexpr std::array kKindNames{
    std::pair{NodeKind::Job, std::string_view("job")},
    std::pair{NodeKind::MergeJob, std::string_view("merge")},
    std::pair{NodeKind::Member, std::string_view("member")},
    std::pair{NodeKind::EffectBranch, std::string_view("effect")},
    std::pair{NodeKind::ClipBranch, std::string_view("clip")},
    std::pair{NodeKind::CropBranch, std::string_view("crop")},
    std::pair{NodeKind::Line, std::string_view("line")},
};

// Falls back to the first name, "job", for a kind that is not in the table, so the "kind=" line is
// never left without a value.
std::string_view kind_name(NodeKind kind) {
    for (const auto& [k, name] : kKindNames) {
        if (k == kind) {
            return name;
        }
    }
    return kKindNames[0].second;
}

// Needs an exact match, case included. Null makes read_node reject the node.
std::optional<NodeKind> kind_named(std::string_view name) {
    for (const auto& [kind, n] : kKindNames) {
        if (n == name) {
            return kind;
        }
    }
    return std::nullopt;
}

// The kind a node of a copy without kinds has, from where it hangs (`parent`: the kind
// of the node it hangs below; null for a job) and what it holds.
std::optional<NodeKind> kind_by_place(const SavedNode& node, std::optional<NodeKind> parent) {
    // The record's IsMerge decides here, so the agreement that kind_fits checks afterwards holds
    // for such a node.
    if (node.level == 0) {
        return node.record.IsMerge ? NodeKind::MergeJob : NodeKind::Job;
    }
    if (node.level == 2) {
        return NodeKind::Line;
    }
    // Asked before the captions are compared, so a merge member whose DisplayName happens to equal
    // a branch caption still counts as a member.
    if (parent == NodeKind::MergeJob && !node.record.SourceFile.empty()) {
        return NodeKind::Member;
    }
    // Without a kind in the text a branch is known by its caption alone, so a caption that differs
    // from branch_caption ends in null and parse_job_list stops there.
    for (const NodeKind kind :
         {NodeKind::EffectBranch, NodeKind::ClipBranch, NodeKind::CropBranch}) {
        if (node.record.DisplayName == branch_caption(kind)) {
            return kind;
        }
    }
    return std::nullopt;
}

// A node fits where it hangs, and a job's kind agrees with its record.
bool kind_fits(const SavedNode& node, std::optional<NodeKind> parent) {
    if (!kind_fits_under(node.kind, parent)) {
        return false;
    }
    return !is_job(node.kind) || node.record.IsMerge == (node.kind == NodeKind::MergeJob);
}

// Keeps a value on one line. Bytes from 0x20 up, apart from the backslash, pass unchanged, so
// UTF-8 text stays as it is. The byte 0x1B becomes "\x1B": 0x1B >> 4 is 1, and 0x1B & 0xF is 11,
// the digit B.
void escape_into(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up would be negative, pass the "below 0x20" test
        // and give a negative index into kHex; the cast prevents that.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (byte < 0x20) {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else {
            out += c;
        }
    }
}

// Takes small letters too, although escape_into writes capitals; -1 stands for no hex digit.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// The reverse of escape_into. An unknown escape letter, a lone backslash at the end or an
// incomplete "\x" gives null instead of a guess.
std::optional<std::string> unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // Steps from the backslash to the letter after it.
        if (++i >= text.size()) {
            return std::nullopt;
        }
        switch (text[i]) {
        case '\\':
            out += '\\';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 'x': {
            // Here i stands on the "x", so three characters must be left: the x and two digits. In
            // "\x1B" i is 1 and 4 - 1 = 3 passes; in "\x1" 3 - 1 = 2 fails.
            if (text.size() - i < 3) {
                return std::nullopt;
            }
            const int high = hex_digit(text[i + 1]);
            const int low = hex_digit(text[i + 2]);
            if (high < 0 || low < 0) {
                return std::nullopt;
            }
            out += static_cast<char>(high * 16 + low);
            // Stops on the second digit; the loop's own step moves past it.
            i += 2;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return out;
}

// to_chars ignores the locale and writes a double in the shortest form that reads back to the same
// value, so numbers survive the round trip. The 64 bytes are ample for the integer types and
// doubles of the record.
template <class Number> std::string number_text(Number value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// The whole text must be the number: "12 " stops before the space, so ptr differs from end and the
// result is null. A value out of Number's range sets ec and gives null as well.
template <class Number> std::optional<Number> parse_number(std::string_view text) {
    Number value{};
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// The sound tracks as "language,codec,channels,default" joined by ";"; commas and
// semicolons inside a text are escaped like control bytes.
void escape_item_into(std::string& out, std::string_view text) {
    for (const char c : text) {
        if (c == ',') {
            // The comma is written as its hex code, which unescape turns back. The text therefore
            // holds no bare separator, and parse_sound_tracks can split first and unescape later.
            out += "\\x2C";
        } else if (c == ';') {
            out += "\\x3B";
        } else {
            escape_into(out, std::string_view(&c, 1));
        }
    }
}

// Two tracks give, for example, "eng,aac,2,1;fra,ac3,6,0". An empty list gives an empty text.
std::string track_list_text(const std::vector<SourceSoundTrack>& tracks) {
    std::string out;
    for (const SourceSoundTrack& t : tracks) {
        // Empty before the first track only, since each track adds its commas even when its texts
        // are empty.
        if (!out.empty()) {
            out += ';';
        }
        escape_item_into(out, t.language);
        out += ',';
        escape_item_into(out, t.codec);
        out += ',' + number_text(t.channels) + ',' + (t.is_default ? "1" : "0");
    }
    return out;
}

// Keeps empty parts: "a;" gives "a" and "", and an empty text gives one empty part, so the result
// is never empty. The parts are views into the text and must not outlive it.
std::vector<std::string_view> split_at(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(separator, start);
        // At the last part end is npos; the length is then far too large, and substr cuts it at
        // the end of the text.
        parts.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

std::optional<std::vector<SourceSoundTrack>> parse_sound_tracks(std::string_view text) {
    std::vector<SourceSoundTrack> tracks;
    // Needed because split_at would return one empty item here, which fails the test for four
    // parts, while an empty text stands for a list without tracks.
    if (text.empty()) {
        return tracks;
    }
    // Split before unescaping: the other way round, an escaped comma or semicolon inside a name
    // would be taken for a separator.
    for (const std::string_view item : split_at(text, ';')) {
        const auto parts = split_at(item, ',');
        if (parts.size() != 4) {
            return std::nullopt;
        }
        auto language = unescape(parts[0]);
        auto codec = unescape(parts[1]);
        const auto channels = parse_number<int32_t>(parts[2]);
        if (!language || !codec || !channels || (parts[3] != "0" && parts[3] != "1")) {
            return std::nullopt;
        }
        tracks.push_back({std::move(*language), std::move(*codec), *channels, parts[3] == "1"});
    }
    return tracks;
}

// The field's value as text; `same` says whether it is what a fresh record holds.
std::string field_text(const TTree& record, const Member& member, bool& same) {
    // The defaults of a new record are part of the format: a field equal to its default is left
    // out of the text and gets the default of the reading program. Changing a default in TTree
    // thus changes what existing copies mean.
    static const TTree fresh;
    return std::visit(
        [&](auto pointer) -> std::string {
            using Value = std::remove_cvref_t<decltype(record.*pointer)>;
            const Value& value = record.*pointer;
            if constexpr (std::is_same_v<Value, double>) {
                // Bit for bit: -0.0 and 0.0 differ.
                same =
                    std::signbit(value) == std::signbit(fresh.*pointer) && value == fresh.*pointer;
            } else {
                same = value == fresh.*pointer;
            }
            if constexpr (std::is_same_v<Value, std::string>) {
                std::string out;
                escape_into(out, value);
                return out;
            } else if constexpr (std::is_same_v<Value, bool>) {
                return value ? "1" : "0";
            } else if constexpr (std::is_same_v<Value, JobState>) {
                for (const auto& [state, name] : kStateNames) {
                    if (state == value) {
                        return std::string(name);
                    }
                }
                return std::string(kStateNames[0].second);
            } else if constexpr (std::is_same_v<Value, SoundTrackChoice>) {
                return std::string(sound_tracks_text(value));
            } else if constexpr (std::is_same_v<Value, std::vector<SourceSoundTrack>>) {
                // Not escaped again: the texts inside are escaped already, and a second pass would
                // double their backslashes, which parse_sound_tracks undoes only once.
                return track_list_text(value);
            } else {
                return number_text(value);
            }
        },
        member);
}

// The reverse of field_text. The member is assigned only after the text has proved valid; on false
// it keeps its old value, and read_node gives up the node.
bool set_field(TTree& record, const Member& member, std::string_view text) {
    return std::visit(
        [&](auto pointer) -> bool {
            using Value = std::remove_cvref_t<decltype(record.*pointer)>;
            Value& value = record.*pointer;
            if constexpr (std::is_same_v<Value, std::string>) {
                auto plain = unescape(text);
                if (plain) {
                    value = std::move(*plain);
                }
                return plain.has_value();
            } else if constexpr (std::is_same_v<Value, bool>) {
                if (text != "0" && text != "1") {
                    return false;
                }
                value = text == "1";
                return true;
            } else if constexpr (std::is_same_v<Value, JobState>) {
                for (const auto& [state, name] : kStateNames) {
                    if (name == text) {
                        value = state;
                        return true;
                    }
                }
                return false;
            } else if constexpr (std::is_same_v<Value, SoundTrackChoice>) {
                const auto choice = sound_tracks_named(text);
                if (choice) {
                    value = *choice;
                }
                return choice.has_value();
            } else if constexpr (std::is_same_v<Value, std::vector<SourceSoundTrack>>) {
                auto tracks = parse_sound_tracks(text);
                if (tracks) {
                    value = std::move(*tracks);
                }
                return tracks.has_value();
            } else {
                const auto number = parse_number<Value>(text);
                if (number) {
                    value = *number;
                }
                return number.has_value();
            }
        },
        member);
}

// Null for an unknown name, which read_node treats as damage and does not skip. Removing or
// renaming an entry of kFields therefore makes copies that hold the old name unreadable from that
// node on.
const Field* find_field(std::string_view name) {
    for (const Field& field : kFields) {
        if (field.name == name) {
            return &field;
        }
    }
    return nullptr;
}

// Line by line over the text; a last line without "\n" counts as a line.
class Lines {
public:
    // Keeps a view only, so the text must outlive this object and the lines it hands out.
    explicit Lines(std::string_view text) : text_(text) {}
    std::optional<std::string_view> next() {
        if (pos_ >= text_.size()) {
            return std::nullopt;
        }
        std::size_t end = text_.find('\n', pos_);
        if (end == std::string_view::npos) {
            end = text_.size();
        }
        const std::string_view line = text_.substr(pos_, end - pos_);
        // After a last line without "\n" this is one past the size, which is why next() tests with
        // >=. A text that does end in "\n" gives no extra empty line.
        pos_ = end + 1;
        return line;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// "key=value" split at the first "=".
bool split(std::string_view line, std::string_view& key, std::string_view& value) {
    // The first "=" ends the key, so values may hold more of them: "DisplayName=a=b" gives the
    // value "a=b".
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
        return false;
    }
    key = line.substr(0, equals);
    value = line.substr(equals + 1);
    return true;
}

// Takes the optional line as next() returns it, so the end of the text, a line without "=" and a
// wrong key all end in the same null. The header lines must therefore come in their fixed order.
std::optional<std::string_view> value_of(std::optional<std::string_view> line,
                                         std::string_view key) {
    std::string_view k;
    std::string_view v;
    if (!line || !split(*line, k, v) || k != key) {
        return std::nullopt;
    }
    return v;
}

// One node from "[node]" (already read) to "[end]"; nothing when it is damaged or cut off.
// `has_kind` tells whether the node named its kind.
std::optional<SavedNode> read_node(Lines& lines, bool& has_kind) {
    // Starts from a default record, which fills in the fields that format_job_list left out.
    SavedNode node;
    bool has_level = false;
    has_kind = false;
    while (const auto line = lines.next()) {
        if (*line == kNodeEnd) {
            // The level is the one key a node must have; kind, check and expanded may be missing.
            // A key given twice counts with its last value.
            return has_level ? std::optional(std::move(node)) : std::nullopt;
        }
        std::string_view key;
        std::string_view value;
        if (!split(*line, key, value)) {
            return std::nullopt;
        }
        if (key == "level") {
            const auto level = parse_number<int>(value);
            // This range lets parse_job_list use the level as an index into its three kinds
            // without a test of its own.
            if (!level || *level < 0 || *level > 2) {
                return std::nullopt;
            }
            node.level = *level;
            has_level = true;
        } else if (key == "kind") {
            const auto kind = kind_named(value);
            if (!kind) {
                return std::nullopt;
            }
            node.kind = *kind;
            has_kind = true;
        } else if (key == "check") {
            const auto* name = std::find(std::begin(kCheckNames), std::end(kCheckNames), value);
            if (name == std::end(kCheckNames)) {
                return std::nullopt;
            }
            // Any name but the first means that there is a box: "unchecked" gives check_box true
            // and checked false.
            node.check_box = name != std::begin(kCheckNames);
            node.checked = *name == "checked";
        } else if (key == "expanded") {
            if (value != "0" && value != "1") {
                return std::nullopt;
            }
            node.expanded = value == "1";
        } else if (const Field* field = find_field(key)) {
            if (!set_field(node.record, field->member, value)) {
                return std::nullopt;
            }
        } else {
            return std::nullopt;
        }
    }
    return std::nullopt; // the text ended inside the node
}

// Jobs and merge members have ids of their own (0 is one); branches and lines have none.
bool carries_id(const SavedNode& node) {
    return is_job(node.kind) || node.kind == NodeKind::Member;
}

} // namespace

// The list keeps the order of the tree walk. Parsing and restoring rely on that order, with a
// parent before its children, because a node stores its level but no link to its parent.
std::vector<SavedNode> snapshot_job_list(const JobTree& tree) {
    std::vector<SavedNode> nodes;
    for (const JobNode* node = tree.first_node(); node != nullptr; node = tree.next_node(node)) {
        nodes.push_back({node->level(), node->record, node->check_type() == CheckType::CheckBox,
                         node->check_state() == CheckState::Checked, node->expanded(),
                         node->kind()});
    }
    return nodes;
}

// Writes the title, the version and the node count, then one block per node. A ticked job starts
// as "[node]", "level=0", "kind=job", "check=checked", followed by the fields that differ from a
// fresh record, and closes with "[end]".
std::string format_job_list(const std::vector<SavedNode>& nodes) {
    std::string text;
    // A starting size to save reallocations, not a limit.
    text.reserve(nodes.size() * 256);
    text += kTitle;
    text += "\nversion=" + std::to_string(kJobListCopyVersion);
    // The count lets parse_job_list notice a copy that was cut off exactly between two nodes.
    text += "\nnodes=" + std::to_string(nodes.size()) + "\n";
    for (const SavedNode& node : nodes) {
        text += kNodeStart;
        text += "\nlevel=" + std::to_string(node.level);
        text += "\nkind=";
        text += kind_name(node.kind);
        text += "\ncheck=";
        text += kCheckNames[node.check_box ? (node.checked ? 2 : 1) : 0];
        text += '\n';
        if (node.expanded) {
            text += "expanded=1\n";
        }
        for (const Field& field : kFields) {
            bool same = false;
            std::string value = field_text(node.record, field.member, same);
            if (!same) {
                text += field.name;
                text += '=';
                text += value;
                text += '\n';
            }
        }
        text += kNodeEnd;
        text += '\n';
    }
    return text;
}

// Jobs and merge jobs are the nodes at level 0; members, branches and lines are not counted.
int JobListReading::job_count() const {
    return static_cast<int>(
        std::count_if(nodes.begin(), nodes.end(), [](const SavedNode& n) { return n.level == 0; }));
}

// Stops at the first damage and returns the nodes read up to there, so a caller can still use the
// sound beginning. The flag complete is set at the very end only.
JobListReading parse_job_list(std::string_view text) {
    JobListReading reading;
    Lines lines(text);
    if (lines.next() != std::optional(kTitle)) {
        return reading;
    }
    const auto version_text = value_of(lines.next(), "version");
    const auto version = version_text ? parse_number<int>(*version_text) : std::nullopt;
    // A version above the program's own is refused before any node is read. Older ones are
    // accepted, and nodes without a kind get one from kind_by_place.
    if (!version || *version < 1 || *version > kJobListCopyVersion) {
        return reading;
    }
    const auto count_text = value_of(lines.next(), "nodes");
    const auto count = count_text ? parse_number<std::size_t>(*count_text) : std::nullopt;
    if (!count) {
        return reading;
    }
    // The kind of the last node read at each level: a node hangs below the last one a
    // level up.
    std::array<NodeKind, 3> kinds{};
    while (reading.nodes.size() < *count) {
        const auto line = lines.next();
        if (!line || *line != kNodeStart) {
            return reading;
        }
        bool has_kind = false;
        std::optional<SavedNode> node = read_node(lines, has_kind);
        if (!node) {
            return reading;
        }
        // A node hangs below the one before it, never deeper than one level down.
        const int deepest = reading.nodes.empty() ? 0 : reading.nodes.back().level + 1;
        // The first node must be at level 0, and after a level 0 node a level 2 is refused. So
        // kinds[level - 1] below was set by a node of the same job and is no leftover of an
        // earlier one.
        if (node->level > deepest) {
            return reading;
        }
        const std::optional<NodeKind> parent =
            node->level == 0 ? std::nullopt
                             : std::optional(kinds[static_cast<std::size_t>(node->level - 1)]);
        if (!has_kind) {
            const auto kind = kind_by_place(*node, parent);
            if (!kind) {
                return reading;
            }
            node->kind = *kind;
        }
        if (!kind_fits(*node, parent)) {
            return reading;
        }
        // Set only once the node is accepted, ready for the nodes that hang below it.
        kinds[static_cast<std::size_t>(node->level)] = node->kind;
        reading.nodes.push_back(std::move(*node));
    }
    // Anything after the counted nodes, even a blank line, leaves the reading incomplete although
    // its nodes are all there.
    reading.complete = !lines.next().has_value();
    return reading;
}

// Adds the saved nodes to the tree in one pass, leaving out those whose file is gone together with
// what hangs below them, then expands nodes and settles the merges. Missing files and shortened
// merges are reported in the result.
RestoredJobs restore_job_list(JobTree& tree, JobListState& jobs,
                              const std::vector<SavedNode>& nodes,
                              const std::function<bool(const std::string&)>& exists) {
    RestoredJobs restored;
    // The saved ids stay unless they could be taken for another job's.
    std::vector<int32_t> ids;
    for (const SavedNode& saved : nodes) {
        if (carries_id(saved)) {
            ids.push_back(saved.record.JobId);
        }
    }
    std::sort(ids.begin(), ids.end());
    // Sorting has put equal ids side by side. The ids 3, 0, 3 become 0, 3, 3, a pair is found, and
    // every id is given anew; the same happens when the tree already has jobs.
    const bool keep_ids =
        tree.root_count() == 0 && std::adjacent_find(ids.begin(), ids.end()) == ids.end();
    std::vector<JobNode*> expanded;
    std::array<JobNode*, 3> parents{};
    // Nodes deeper than this level hang below a node that was left out.
    int skip_deeper_than = -1;
    // Counts the members of one merge job in the list and those really added; the difference shows
    // at the end whether the merge lost any.
    struct Merge {
        JobNode* node;
        int saved_members;
        int members;
    };
    std::vector<Merge> merges;
    int32_t highest_id = -1;
    for (const SavedNode& saved : nodes) {
        if (saved.level < 0 || saved.level >= static_cast<int>(parents.size())) {
            break; // no tree has such a level: what follows cannot be placed either
        }
        if (skip_deeper_than >= 0 && saved.level > skip_deeper_than) {
            continue;
        }
        // This node is at or above the level of the one left out, so the skipped part ends here.
        skip_deeper_than = -1;
        JobNode* parent = saved.level == 0 ? nullptr : parents[saved.level - 1];
        if (saved.level > 0 && parent == nullptr) {
            // A list that starts at level 1, say, has no job to hang on: the mark becomes 0, and
            // everything up to the next level 0 node is passed over.
            skip_deeper_than = saved.level - 1;
            continue;
        }
        // Checked here as well as in parse_job_list, because the nodes come in as a plain list
        // from any caller.
        if (!kind_fits(saved, parent != nullptr ? std::optional(parent->kind()) : std::nullopt)) {
            skip_deeper_than = saved.level;
            continue;
        }
        // A merge job's SourceFile is the name the user typed: it is no file.
        const bool member = saved.kind == NodeKind::Member;
        const bool is_file =
            (saved.kind == NodeKind::Job || member) && !saved.record.SourceFile.empty();
        if (member) {
            // Counted before the file is looked for, so a missing member still shows up in the
            // difference. The last entry of merges must be this member's parent, which holds as
            // long as kind_fits lets members hang below merge jobs only.
            ++merges.back().saved_members;
        }
        if (is_file && !exists(saved.record.SourceFile)) {
            restored.missing.push_back(saved.record.SourceFile);
            // parents still names the previous node of this level. Without the mark, the branches
            // of a job left out would hang below the job before it.
            skip_deeper_than = saved.level;
            continue;
        }
        JobNode* node = tree.add(parent, saved.kind);
        node->record = saved.record;
        TTree& r = node->record;
        if (carries_id(saved)) {
            if (!keep_ids) {
                // Each job or member takes the next free id, and the counter moves on at once, so
                // no two nodes get the same one.
                r.JobId = jobs.NextJobId++;
            }
            highest_id = std::max(highest_id, r.JobId);
        }
        // A job saved while waiting or converting comes back as Ready, to be started anew; the
        // other states stay as saved.
        if (saved.level == 0 && (r.State == JobState::Converting || r.State == JobState::Waiting)) {
            r.State = JobState::Ready;
        }
        if (saved.check_box) {
            tree.set_check_type(node, CheckType::CheckBox);
            tree.set_check_state(node, saved.checked ? CheckState::Checked : CheckState::Unchecked);
        }
        tree.changed(node);
        parents[static_cast<std::size_t>(saved.level)] = node;
        for (std::size_t deeper = static_cast<std::size_t>(saved.level) + 1;
             deeper < parents.size(); ++deeper) {
            // Forgets the deeper nodes of what came before, so a line cannot end up below a branch
            // of an earlier job.
            parents[deeper] = nullptr;
        }
        if (saved.expanded) {
            expanded.push_back(node);
        }
        if (saved.kind == NodeKind::MergeJob) {
            merges.push_back({node, 0, 0});
        }
        // Reached only by members that were really added. Of three saved members with one file
        // gone, saved_members is 3 and members is 2.
        if (member) {
            ++merges.back().members;
        }
        if (saved.level == 0) {
            ++restored.jobs;
        }
    }
    // Expanded once the children are there: a view expands only nodes that have some.
    for (JobNode* node : expanded) {
        tree.set_expanded(node, true);
    }
    // Comes after the expanding because expanded may hold a merge node that is removed here, and
    // after the main loop because the counts are final only then.
    for (const Merge& merge : merges) {
        // A merge without members is dropped, also when it was saved without any, and is taken out
        // of the count of jobs again.
        if (merge.members == 0) {
            tree.remove(merge.node);
            --restored.jobs;
        } else if (merge.members < merge.saved_members) {
            restored.shortened_merges.push_back(merge.node);
        }
    }
    // The counter never goes back. With 7 as the highest id and NextJobId at 3 it becomes 8; when
    // no id was restored, highest_id is -1 and the counter stays as it is unless it is below 0.
    jobs.NextJobId = std::max(jobs.NextJobId, highest_id + 1);
    return restored;
}

// The thread starts during construction and uses the mutex, the condition and the flags at once,
// so the class must declare thread_ after them.
JobListCopyWriter::JobListCopyWriter(std::string path)
    : path_(std::move(path)), thread_([this] { run(); }) {}

// Leaves waiting_ alone, so the thread still carries out the last order before it ends; the
// destructor waits for that. After discard the thread is already joined, hence the joinable test.
JobListCopyWriter::~JobListCopyWriter() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) {
        thread_.join();
    }
}

// Returns without waiting for the disk. A text still waiting is replaced, so of several quick
// calls only the newest may reach the file.
void JobListCopyWriter::write(std::string text) {
    {
        const std::lock_guard lock(mutex_);
        if (discarded_) {
            return;
        }
        waiting_.emplace(std::move(text));
    }
    wake_.notify_one();
}

void JobListCopyWriter::remove() {
    {
        const std::lock_guard lock(mutex_);
        if (discarded_) {
            return;
        }
        // waiting_ is an optional within an optional: the outer one says that there is an order,
        // and an empty inner one means "delete the file". Assigning nullopt to waiting_ itself
        // would cancel the order instead.
        waiting_.emplace(std::nullopt);
    }
    wake_.notify_one();
}

// Ends the writer for good and deletes the file on the caller's thread; later calls of write and
// remove do nothing.
void JobListCopyWriter::discard() {
    {
        const std::lock_guard lock(mutex_);
        discarded_ = true;
        stopping_ = true;
        // Without this, run would still carry out the waiting order before it stops.
        waiting_.reset();
    }
    wake_.notify_one();
    // The thread must have ended before the file is removed, or a write under way could put it
    // back afterwards.
    if (thread_.joinable()) {
        thread_.join();
    }
    std::error_code ec;
    std::filesystem::remove(path_, ec);
}

// The writer's thread.
void JobListCopyWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // The condition is tested under the lock before sleeping, so an order given before the
        // thread got here is not missed.
        wake_.wait(lock, [this] { return waiting_.has_value() || stopping_; });
        // Tested instead of stopping_, so that an order still waiting at the stop is carried out
        // first.
        if (!waiting_) {
            return; // stopping, nothing left to do
        }
        // Taken out and cleared before the lock is released, so a new order given during the file
        // work is kept for the next round and not wiped.
        const std::optional<std::string> text = std::move(*waiting_);
        waiting_.reset();
        // The file work runs without the lock, so write and remove do not have to wait for the
        // disk.
        lock.unlock();
        namespace fs = std::filesystem;
        std::error_code ec;
        bool ok = false;
        if (text) {
            // The state folder is the user's alone, and a link planted at the copy's
            // name is replaced, never followed.
            make_private_folders(fs::path(path_).parent_path().string());
            ok = replace_file(path_, *text, FinalLink::Replace);
        } else {
            // fs::remove returns false without an error when there is no file; that counts as
            // success too, since the copy is gone either way.
            ok = fs::remove(path_, ec) || !ec;
        }
        if (done) {
            // Runs on this thread with the mutex free, so it may call write or remove; discard
            // would make the thread wait for itself.
            done(ok);
        }
        // The wait at the top of the loop needs the lock held again.
        lock.lock();
    }
}

} // namespace movara
