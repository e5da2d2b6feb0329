// The copy of the job list kept against a crash: every field of a record and every
// node of the tree come back exactly; a damaged copy is read as far as it goes and
// never more; a restore leaves out files that are gone; the writer's thread puts the
// copy on the disk as one piece.

#include "base/app_paths.h"
#include "base/app_state.h"
#include "jobs/job_list_copy.h"
#include "jobs/job_tree.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <limits>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace movara {
namespace {

// One field of the record set to a value that differs from a fresh record's and that
// a careless writer or reader would get wrong.
struct FieldCase {
    // Goes into the trace of a failing check, so that the field at fault can be told from the
    // others in the loop.
    const char* name;
    std::function<void(TTree&)> set;
};

// One entry per field, built on the first call and shared after that. A field added to the record
// is covered once it has an entry here. The values are chosen to be hard to carry as text: a path
// holding the format's own marks (backslash, "=", a line end, "[end]"), padding at both ends, the
// limits of the integer types, negative numbers, and doubles with no short decimal form.
const std::vector<FieldCase>& field_cases() {
    static const std::vector<FieldCase> cases = {
        {"SourceFile", [](TTree& r) { r.SourceFile = "/v\\ids/a=b\n[end]\r\x01 \xC3\xA9.mp4"; }},
        {"DisplayName", [](TTree& r) { r.DisplayName = "  padded  "; }},
        {"JobId", [](TTree& r) { r.JobId = std::numeric_limits<int32_t>::max(); }},
        {"DurationText", [](TTree& r) { r.DurationText = "00:01:30"; }},
        {"SizeText", [](TTree& r) { r.SizeText = "12.34 MB"; }},
        {"ProfileName", [](TTree& r) { r.ProfileName = "iPod Video (H.264)"; }},
        {"EstimatedSizeText", [](TTree& r) { r.EstimatedSizeText = "3.21 MB"; }},
        {"State", [](TTree& r) { r.State = JobState::Done; }},
        {"OutputBase", [](TTree& r) { r.OutputBase = "/out/name_(new)"; }},
        {"Duration", [](TTree& r) { r.Duration = std::numeric_limits<int64_t>::min(); }},
        {"ProfileIndex", [](TTree& r) { r.ProfileIndex = -1; }},
        {"HasAudio", [](TTree& r) { r.HasAudio = true; }},
        {"HasVideo", [](TTree& r) { r.HasVideo = true; }},
        {"SourceWidth", [](TTree& r) { r.SourceWidth = 1920; }},
        {"SourceHeight", [](TTree& r) { r.SourceHeight = -1; }},
        {"SourceSampleAspect", [](TTree& r) { r.SourceSampleAspect = 64.0 / 45.0; }},
        {"SourceSoundTracks",
         [](TTree& r) {
             // The second track puts a comma, which parts the fields of a track, as well as a
             // backslash and a line end into its language, and leaves its codec empty: without
             // escaping it would read back as more or other parts.
             r.SourceSoundTracks = {{"eng", "aac", 2, true}, {"a,b;c\\\n", "", 0, false}};
         }},
        {"ProfileKind", [](TTree& r) { r.ProfileKind = "V"; }},
        {"OutputExt", [](TTree& r) { r.OutputExt = ".mp4"; }},
        {"Width", [](TTree& r) { r.Width = 320; }},
        {"Height", [](TTree& r) { r.Height = 240; }},
        {"AspectRatio", [](TTree& r) { r.AspectRatio = "16:9"; }},
        {"VideoBitrate", [](TTree& r) { r.VideoBitrate = 768000; }},
        {"FrameRate", [](TTree& r) { r.FrameRate = 30000.0 / 1001.0; }},
        {"SampleRate", [](TTree& r) { r.SampleRate = 44100; }},
        {"AudioBitrate", [](TTree& r) { r.AudioBitrate = 128000; }},
        {"Channels", [](TTree& r) { r.Channels = 6; }},
        {"Interpolation", [](TTree& r) { r.Interpolation = 2; }},
        {"ResizeStyle", [](TTree& r) { r.ResizeStyle = 1; }},
        {"Zoom", [](TTree& r) { r.Zoom = 3; }},
        {"AudioEncoder", [](TTree& r) { r.AudioEncoder = "libmp3lame"; }},
        {"VideoEncoder", [](TTree& r) { r.VideoEncoder = "libx264"; }},
        {"Norm", [](TTree& r) { r.Norm = 2; }},
        {"AudioVolume", [](TTree& r) { r.AudioVolume = -1; }},
        {"Formate", [](TTree& r) { r.Formate = 7; }},
        {"SoundTracks", [](TTree& r) { r.SoundTracks = SoundTrackChoice::All; }},
        {"Subtitles", [](TTree& r) { r.Subtitles = kSubtitlesKeep; }},
        {"BurnSubtitles", [](TTree& r) { r.BurnSubtitles = 3; }},
        {"H264ProfileLevel", [](TTree& r) { r.H264ProfileLevel = "Baseline 3.0"; }},
        {"HasEffect", [](TTree& r) { r.HasEffect = true; }},
        {"EffectWholeFrame", [](TTree& r) { r.EffectWholeFrame = true; }},
        {"EffectScaleX", [](TTree& r) { r.EffectScaleX = 0.1 + 0.2; }},
        {"EffectScaleY", [](TTree& r) { r.EffectScaleY = 1e-300; }},
        {"EffectLeft", [](TTree& r) { r.EffectLeft = 1; }},
        {"EffectTop", [](TTree& r) { r.EffectTop = 2; }},
        {"EffectRight", [](TTree& r) { r.EffectRight = 3; }},
        {"EffectBottom", [](TTree& r) { r.EffectBottom = 4; }},
        {"EffectViewLeft", [](TTree& r) { r.EffectViewLeft = 5; }},
        {"EffectViewTop", [](TTree& r) { r.EffectViewTop = 6; }},
        {"EffectViewRight", [](TTree& r) { r.EffectViewRight = 7; }},
        {"EffectViewBottom", [](TTree& r) { r.EffectViewBottom = 8; }},
        {"Brightness", [](TTree& r) { r.Brightness = -100; }},
        {"Mosaic", [](TTree& r) { r.Mosaic = 9; }},
        {"Contrast", [](TTree& r) { r.Contrast = 10; }},
        {"Saturation", [](TTree& r) { r.Saturation = 11; }},
        {"Blur", [](TTree& r) { r.Blur = 12; }},
        {"Sharpen", [](TTree& r) { r.Sharpen = 13; }},
        {"Emboss", [](TTree& r) { r.Emboss = 14; }},
        {"Noise", [](TTree& r) { r.Noise = 15; }},
        {"OldFilm", [](TTree& r) { r.OldFilm = 16; }},
        {"Red", [](TTree& r) { r.Red = 17; }},
        {"Green", [](TTree& r) { r.Green = 18; }},
        {"Blue", [](TTree& r) { r.Blue = 19; }},
        {"IsMerge", [](TTree& r) { r.IsMerge = true; }},
        {"HasClip", [](TTree& r) { r.HasClip = true; }},
        {"ClipStart", [](TTree& r) { r.ClipStart = 1500000; }},
        {"ClipEnd", [](TTree& r) { r.ClipEnd = 9000000000LL; }},
        {"HasCrop", [](TTree& r) { r.HasCrop = true; }},
        {"CropLastLeft", [](TTree& r) { r.CropLastLeft = 20; }},
        {"CropLastRight", [](TTree& r) { r.CropLastRight = 21; }},
        {"CropLastTop", [](TTree& r) { r.CropLastTop = 22; }},
        {"CropLastBottom", [](TTree& r) { r.CropLastBottom = 23; }},
        {"CropViewLeft", [](TTree& r) { r.CropViewLeft = 24; }},
        {"CropViewRight", [](TTree& r) { r.CropViewRight = 25; }},
        {"CropViewTop", [](TTree& r) { r.CropViewTop = 26; }},
        {"CropViewBottom", [](TTree& r) { r.CropViewBottom = 27; }},
        {"CropScaleX", [](TTree& r) { r.CropScaleX = 1.0 / 3.0; }},
        {"CropScaleY", [](TTree& r) { r.CropScaleY = -0.0; }},
        {"CropLeft", [](TTree& r) { r.CropLeft = 28; }},
        {"CropRight", [](TTree& r) { r.CropRight = 29; }},
        {"CropTop", [](TTree& r) { r.CropTop = 30; }},
        {"CropBottom", [](TTree& r) { r.CropBottom = 31; }},
    };
    return cases;
}

// Writes the nodes as text and reads them back. A reading that stopped early fails here already,
// so callers need to compare the nodes alone.
std::vector<SavedNode> round_trip(const std::vector<SavedNode>& nodes) {
    const JobListReading reading = parse_job_list(format_job_list(nodes));
    EXPECT_TRUE(reading.complete);
    return reading.nodes;
}

// Each field makes the trip twice: alone in an otherwise fresh record, which pins a failure to its
// name, and then together with all the others.
TEST(JobListCopy, EveryFieldComesBackExactly) {
    TTree all;
    for (const FieldCase& c : field_cases()) {
        SCOPED_TRACE(c.name);
        SavedNode node{0, {}, true, true, false};
        c.set(node.record);
        // A job's kind agrees with its record.
        node.kind = node.record.IsMerge ? NodeKind::MergeJob : NodeKind::Job;
        // -0.0 == 0.0: its sign is what changed.
        ASSERT_TRUE(node.record != TTree{} || std::signbit(node.record.CropScaleY))
            << "the case does not change its field";
        // The size is asserted first because back[0] would not exist if the node had been refused.
        const auto back = round_trip({node});
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0], node);
        // Gathers every case in one record, so that two fields sharing a key or overwriting each
        // other show up in the check after the loop.
        c.set(all);
    }
    // The gathered record has IsMerge set, so the kind has to be MergeJob: a reading refuses a
    // node whose kind and IsMerge disagree.
    const SavedNode full{0, all, true, false, true, NodeKind::MergeJob};
    const auto back = round_trip({full});
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0], full);
    // Bit for bit, which == does not tell: the sign of a zero.
    EXPECT_TRUE(std::signbit(back[0].record.CropScaleY));
    // The sum is 0.30000000000000004 and not 0.3; it takes 17 significant digits to bring this
    // double back, and fewer would give its neighbour.
    EXPECT_EQ(back[0].record.EffectScaleX, 0.1 + 0.2);
}

// Empty records are enough here: a plain job at level 0 is accepted without a source file, unlike
// a member.
TEST(JobListCopy, CheckAndExpandFlagsComeBack) {
    const std::vector<SavedNode> nodes = {
        {0, {}, false, false, false}, {0, {}, true, false, false}, {0, {}, true, true, true}};
    EXPECT_EQ(round_trip(nodes), nodes);
}

// A tree as the editors leave it: a plain job with a crop branch, an unchecked job,
// and an expanded merge job with two members and an effect branch.
struct SampleTree {
    // Hands out the job ids: NextJobId goes up by one for each job and member made below, while
    // branches and lines take none.
    AppState state;
    JobTree tree;
    // Has to stay above the three paths, since members are initialised in the order of their
    // declaration and the paths are built from it.
    test::TempDir dir;
    std::string a = (dir / "a.mp4").string();
    std::string b = (dir / "b.mkv").string();
    std::string c = (dir / "c.avi").string();

    // Builds nine nodes: three for the plain job, one for the unchecked job, five for the merge
    // job. Ids are spent in the order of the calls: 0 and 1 for the two jobs, 2 for the merge job,
    // 3 and 4 for its members, which leaves NextJobId at 5. Tests below rely on these positions
    // and counts.
    SampleTree() {
        for (const std::string& file : {a, b, c}) {
            // The files must really exist, because a restore with file_exists() drops jobs and
            // members whose file it does not find.
            test::write_file(file, "x");
        }
        JobNode* plain = add(nullptr, NodeKind::Job, file_job(a), true);
        plain->record.HasCrop = true;
        plain->record.CropLeft = 8;
        JobNode* crop = add(plain, NodeKind::CropBranch, detail("Crop"), true);
        add(crop, NodeKind::Line, detail("Left: 8"), false);

        JobNode* unchecked = add(nullptr, NodeKind::Job, file_job(b), true);
        // The box is there but empty, which is a different thing from a node without a box; the
        // copy has to keep the two apart.
        tree.set_check_state(unchecked, CheckState::Unchecked);

        TTree merge;
        merge.JobId = state.jobs.NextJobId++;
        // A caption and not a path: no such file exists, so a restore must not look for it and has
        // to judge a merge job by its members.
        merge.SourceFile = "Merged Item 1";
        merge.DisplayName = "Merged Item 1";
        merge.IsMerge = true;
        merge.HasEffect = true;
        merge.Blur = 3;
        merge.State = JobState::Ready;
        JobNode* m = add(nullptr, NodeKind::MergeJob, merge, true);
        // The same file as the second job's, so removing it later hits a job and a member at once.
        add(m, NodeKind::Member, file_job(b), false);
        add(m, NodeKind::Member, file_job(c), false);
        JobNode* effect = add(m, NodeKind::EffectBranch, detail("Effect"), true);
        add(effect, NodeKind::Line, detail("Blur: 3"), false);
        tree.set_expanded(m, true);
        tree.set_expanded(effect, true);
    }
    // Makes the record of a job or member that stands for a file. It is not static because each
    // call takes the next id from the state.
    TTree file_job(const std::string& path) {
        TTree r;
        r.JobId = state.jobs.NextJobId++;
        r.SourceFile = path;
        // Keeps what follows the last slash: "/v/a.mp4" gives "a.mp4". Without a slash rfind()
        // gives npos, and npos + 1 wraps to 0, so the whole string is taken.
        r.DisplayName = path.substr(path.rfind('/') + 1);
        r.Duration = 2000000;
        r.State = JobState::Ready;
        r.ProfileName = "MP4 Video";
        return r;
    }
    // The record of a branch or a line: a caption and no source file. The empty SourceFile is how
    // the id test below passes over such nodes.
    static TTree detail(const std::string& caption) {
        TTree r;
        r.DisplayName = caption;
        return r;
    }
    // Adds a node last under its parent, or as a new root when the parent is null. Without a check
    // box the node keeps the check type and state that the tree gave it.
    JobNode* add(JobNode* parent, NodeKind kind, const TTree& record, bool check_box) {
        JobNode* node = tree.add(parent, kind);
        node->record = record;
        if (check_box) {
            tree.set_check_type(node, CheckType::CheckBox);
            tree.set_check_state(node, CheckState::Checked);
        }
        return node;
    }
};

// Passed to restore_job_list() as its question whether a file is still there. Tests that do not
// care about the disk pass a function that says yes to everything.
bool file_exists(const std::string& path) {
    return std::filesystem::exists(path);
}

TEST(JobListCopy, TheWholeTreeComesBackAsItWas) {
    SampleTree sample;
    const std::vector<SavedNode> saved = snapshot_job_list(sample.tree);
    // 3 + 1 + 5: branches, lines and members are nodes of the snapshot in their own right, each
    // with its level.
    ASSERT_EQ(saved.size(), 9u);
    const JobListReading reading = parse_job_list(format_job_list(saved));
    EXPECT_TRUE(reading.complete);
    // Counts the jobs at the top, not the nodes: three of the nine.
    EXPECT_EQ(reading.job_count(), 3);

    // Restoring starts from a fresh state, so the ids 0 to 4 are free and can be kept as they are;
    // both counters must then stand at 5.
    AppState state;
    JobTree tree;
    const RestoredJobs restored = restore_job_list(tree, state.jobs, reading.nodes, file_exists);
    EXPECT_EQ(restored.jobs, 3);
    EXPECT_TRUE(restored.missing.empty());
    EXPECT_TRUE(restored.shortened_merges.empty());
    // Comparing a second snapshot with the first covers order, levels, kinds, flags and records in
    // one step.
    EXPECT_EQ(snapshot_job_list(tree), saved);
    // The next job gets an id that none of the restored ones has.
    EXPECT_EQ(state.jobs.NextJobId, sample.state.jobs.NextJobId);
}

TEST(JobListCopy, EveryNodeKeepsItsKindWhateverItsCaption) {
    // Captions that name another kind: a member whose file is called "Clip", a line
    // that reads "Effect", a crop branch whose caption is not "Crop".
    SampleTree sample;
    const std::string clip = (sample.dir / "Clip").string();
    test::write_file(clip, "x");
    // Roots are counted from 0 in the order they were added: the plain job, the unchecked job,
    // then the merge job.
    JobNode* merge = sample.tree.root(2);
    // Added after the effect branch, so this member becomes child 3. A restore has to keep that
    // order and not gather the members in front of the branches.
    JobNode* member = sample.tree.add(merge, NodeKind::Member);
    member->record = sample.file_job(clip);
    // Child 2 of the merge job is its effect branch, behind the two members.
    JobNode* line = sample.tree.add(merge->child(2), NodeKind::Line);
    line->record.DisplayName = "Effect";
    sample.tree.root(0)->child(0)->record.DisplayName = "Cut";
    const std::vector<SavedNode> saved = snapshot_job_list(sample.tree);

    AppState state;
    JobTree tree;
    restore_job_list(tree, state.jobs, round_trip(saved), file_exists);
    std::vector<NodeKind> kinds;
    // The walk visits a node, then what hangs below it, then its next sibling, the same order in
    // which the kinds are listed below.
    for (const JobNode* n = tree.first_node(); n != nullptr; n = tree.next_node(n)) {
        kinds.push_back(n->kind());
    }
    using K = NodeKind;
    // Eleven kinds: the nine of the sample, the extra line under the effect branch and the late
    // member at the very end.
    ASSERT_EQ(kinds, (std::vector<K>{K::Job, K::CropBranch, K::Line, K::Job, K::MergeJob, K::Member,
                                     K::Member, K::EffectBranch, K::Line, K::Line, K::Member}));
    EXPECT_EQ(snapshot_job_list(tree), saved);
    // The member named "Clip" counts as one: no member went missing.
    EXPECT_EQ(tree.root(2)->child(3)->record.SourceFile, clip);
}

// A copy written before nodes carried their kind.
TEST(JobListCopy, ACopyWithoutKindsTakesThemFromWhereNodesHang) {
    // Writes one node without a "kind" line, which makes the reader work out the kind by itself.
    const auto node = [](int level, const std::string& fields) {
        return "[node]\nlevel=" + std::to_string(level) + "\ncheck=none\n" + fields + "[end]\n";
    };
    // The announced count must match the eleven nodes that follow, or the reading would not be
    // complete.
    const std::string text = "Movara job list\nversion=1\nnodes=11\n" +
                             node(0, "SourceFile=/v/a.mp4\nDisplayName=a.mp4\n") +
                             node(1, "DisplayName=Crop\n") + node(2, "DisplayName=Left = 8\n") +
                             node(1, "DisplayName=Clip\n") + node(2, "DisplayName=Effect\n") +
                             node(0, "SourceFile=Trip\nDisplayName=Trip\nIsMerge=1\n") +
                             node(1, "SourceFile=/v/Effect\nDisplayName=Effect\n") +
                             node(1, "SourceFile=/v/b.mp4\nDisplayName=b.mp4\n") +
                             node(1, "DisplayName=Effect\n") + node(2, "DisplayName=Blur = 3\n") +
                             node(0, "SourceFile=/v/Clip\nDisplayName=Clip\n");
    const JobListReading reading = parse_job_list(text);
    EXPECT_TRUE(reading.complete);
    std::vector<NodeKind> kinds;
    for (const SavedNode& n : reading.nodes) {
        kinds.push_back(n.kind);
    }
    using K = NodeKind;
    // At level 0 IsMerge decides between the two kinds of job. At level 1 a node below the merge
    // job that names a source file is a member, even with the caption "Effect"; without a file the
    // caption picks the branch. At level 2 everything is a line, so the "Effect" below the clip
    // branch is one too.
    EXPECT_EQ(kinds,
              (std::vector<K>{K::Job, K::CropBranch, K::Line, K::ClipBranch, K::Line, K::MergeJob,
                              K::Member, K::Member, K::EffectBranch, K::Line, K::Job}));
    // Read again as the current version writes it, it is the same list.
    EXPECT_EQ(round_trip(reading.nodes), reading.nodes);
}

TEST(JobListCopy, FilesThatAreGoneAreLeftOut) {
    SampleTree sample;
    const std::vector<SavedNode> saved = snapshot_job_list(sample.tree);
    std::filesystem::remove(sample.b); // the second job and the first merge member

    AppState state;
    JobTree tree;
    const RestoredJobs restored = restore_job_list(tree, state.jobs, saved, file_exists);
    EXPECT_EQ(restored.jobs, 2);
    // Listed once for each node that lost its file and not once for each file: first for the job,
    // then for the merge member.
    EXPECT_EQ(restored.missing, (std::vector<std::string>{sample.b, sample.b}));
    ASSERT_EQ(tree.root_count(), 2);
    EXPECT_EQ(tree.root(0)->record.SourceFile, sample.a);
    EXPECT_EQ(tree.root(0)->child_count(), 1); // its crop branch
    JobNode* merge = tree.root(1);
    // These are nodes of the new tree, not of the saved list, so a caller can go straight to the
    // merge jobs that lost a member; the pointers mean something only while that tree keeps the
    // nodes.
    ASSERT_EQ(restored.shortened_merges, std::vector<JobNode*>{merge});
    // What is left is the member for c.avi and the effect branch; the branch moves up from index 2
    // to index 1 and keeps its line.
    ASSERT_EQ(merge->child_count(), 2);
    EXPECT_EQ(merge->child(0)->record.SourceFile, sample.c);
    EXPECT_EQ(merge->child(1)->record.DisplayName, "Effect");
    EXPECT_EQ(merge->child(1)->child_count(), 1);
    EXPECT_TRUE(merge->expanded());

    // With every member gone the merge job goes too.
    std::filesystem::remove(sample.c);
    AppState again;
    JobTree empty;
    // Restores the same saved list once more, now with b and c both gone. Just the plain job with
    // a.mp4 remains, and a merge job dropped whole is not reported as shortened.
    const RestoredJobs none_left = restore_job_list(empty, again.jobs, saved, file_exists);
    EXPECT_EQ(none_left.jobs, 1);
    ASSERT_EQ(empty.root_count(), 1);
    EXPECT_FALSE(empty.root(0)->record.IsMerge);
    EXPECT_TRUE(none_left.shortened_merges.empty());
}

// States that belong to a run in progress, Converting and Waiting, have no run behind them after a
// restart and come back as Ready; the other two states tried here are kept.
TEST(JobListCopy, ARunCutShortLeavesItsJobsReady) {
    struct Row {
        JobState saved;
        JobState restored;
    };
    for (const Row row :
         {Row{JobState::Converting, JobState::Ready}, Row{JobState::Waiting, JobState::Ready},
          Row{JobState::Done, JobState::Done}, Row{JobState::NoProfile, JobState::NoProfile}}) {
        SavedNode node;
        node.record.JobId = 4;
        node.record.State = row.saved;
        AppState state;
        JobTree tree;
        // The record names no file, so the check has to say yes; file_exists() would refuse the
        // empty path and the job would be left out.
        restore_job_list(tree, state.jobs, {node}, [](const std::string&) { return true; });
        ASSERT_EQ(tree.root_count(), 1);
        EXPECT_EQ(tree.root(0)->record.State, row.restored) << job_state_text(row.saved);
    }
}

// The saved ids are 0 to 4 and the list already holds a job with id 0, so at least one restored
// job has to take a new id.
TEST(JobListCopy, IdsStayUniqueWhenTheListIsNotEmpty) {
    SampleTree sample;
    const std::vector<SavedNode> saved = snapshot_job_list(sample.tree);
    AppState state;
    JobTree tree;
    JobNode* there = tree.add();
    there->record.JobId = state.jobs.NextJobId++; // 0 is taken by a job added meanwhile
    there->record.SourceFile = sample.a;
    restore_job_list(tree, state.jobs, saved, file_exists);

    std::set<int32_t> ids;
    int with_id = 0;
    for (JobNode* node = tree.first_node(); node != nullptr; node = tree.next_node(node)) {
        // Jobs and members have ids of their own. Branches and lines, which sit deeper and have no
        // source file, share the value of a fresh record and would look like duplicates.
        if (node->level() == 0 || !node->record.SourceFile.empty()) {
            ids.insert(node->record.JobId);
            ++with_id;
            // An id at or above the counter would be handed out a second time to a job added
            // later.
            EXPECT_LT(node->record.JobId, state.jobs.NextJobId);
        }
    }
    // A set drops repeated values, so its size equals the number of nodes looked at exactly when
    // no two of them share an id.
    EXPECT_EQ(static_cast<int>(ids.size()), with_id);
    EXPECT_EQ(with_id, 1 + 5); // the job there, three jobs and two members
}

// A damaged copy: what was read before the damage, and whether the reading saw it whole.
struct DamageCase {
    const char* name;
    std::string text;
    // How many nodes the reading must still deliver: those completed before the damage.
    std::size_t nodes;
};

// The extra lines stand before "[end]", inside the node, so a bad one spoils this node and leaves
// those before it readable.
std::string node_text(int level, const std::string& extra = "") {
    return "[node]\nlevel=" + std::to_string(level) + "\ncheck=checked\n" + extra + "[end]\n";
}

TEST(JobListCopy, ADamagedCopyIsReadAsFarAsItGoes) {
    // Without a good first line, version and count no node is read at all, which is why the cases
    // that break these expect 0.
    const std::string head = "Movara job list\nversion=1\n";
    const std::string two = node_text(0, "JobId=1\n") + node_text(0, "JobId=2\n");
    // After the header, reading stops at the first node that breaks a rule and keeps the ones
    // before it. The count is a check and not a promise: 4000000000 announced over two nodes gives
    // two, 1 announced over two gives one, and both are incomplete. Values must fit their type, so
    // 2147483648, one more than a 32-bit signed integer holds, is refused rather than wrapped. A
    // node may lie at most one level below the one before it, so level 2 straight after level 0
    // ends the reading.
    const std::vector<DamageCase> cases = {
        {"empty", "", 0},
        {"another file", "[Setup]\nOutputDir=/tmp\n", 0},
        {"newer version", "Movara job list\nversion=3\nnodes=2\n" + two, 0},
        {"no version", "Movara job list\nnodes=2\n" + two, 0},
        {"no count", head + two, 0},
        {"count out of range", head + "nodes=99999999999999999999999\n" + two, 0},
        {"count larger than the list", head + "nodes=4000000000\n" + two, 2},
        {"count smaller than the list", head + "nodes=1\n" + two, 1},
        {"node cut off", head + "nodes=2\n" + node_text(0) + "[node]\nlevel=0\n", 1},
        {"unknown key", head + "nodes=2\n" + node_text(0) + node_text(0, "Colour=red\n"), 1},
        {"bad escape", head + "nodes=2\n" + node_text(0) + node_text(0, "SourceFile=a\\q\n"), 1},
        {"short hex escape", head + "nodes=1\n" + node_text(0, "SourceFile=a\\x4\n"), 0},
        {"bad number", head + "nodes=1\n" + node_text(0, "JobId=12x\n"), 0},
        {"number too large", head + "nodes=1\n" + node_text(0, "JobId=2147483648\n"), 0},
        {"bad flag", head + "nodes=1\n" + node_text(0, "HasAudio=2\n"), 0},
        {"bad state", head + "nodes=1\n" + node_text(0, "State=Sleeping\n"), 0},
        {"sound track of three parts",
         head + "nodes=1\n" + node_text(0, "SourceSoundTracks=eng,aac,2\n"), 0},
        {"sound track without a channel count",
         head + "nodes=1\n" + node_text(0, "SourceSoundTracks=eng,aac,two,1\n"), 0},
        {"bad sound tracks", head + "nodes=1\n" + node_text(0, "SoundTracks=Some\n"), 0},
        {"bad check", head + "nodes=1\n" + "[node]\nlevel=0\ncheck=maybe\n[end]\n", 0},
        {"no level", head + "nodes=1\n" + "[node]\ncheck=none\n[end]\n", 0},
        {"level too deep", head + "nodes=1\n" + node_text(3), 0},
        {"member without a job", head + "nodes=1\n" + node_text(1), 0},
        {"level skipped", head + "nodes=2\n" + node_text(0) + node_text(2), 1},
        {"line without =", head + "nodes=1\n" + node_text(0, "garbage\n"), 0},
        {"NUL bytes", head + "nodes=2\n" + node_text(0) + std::string(64, '\0'), 1},
        // Kinds: named or, in a copy of version 1, taken from the place.
        {"unknown kind", head + "nodes=1\n" + node_text(0, "kind=folder\n"), 0},
        {"job below a job", head + "nodes=2\n" + node_text(0) + node_text(1, "kind=job\n"), 1},
        {"member of a plain job",
         head + "nodes=2\n" + node_text(0) + node_text(1, "kind=member\nSourceFile=/v/a\n"), 1},
        {"line below a member",
         head + "nodes=3\n" + node_text(0, "kind=merge\nIsMerge=1\n") +
             node_text(1, "kind=member\nSourceFile=/v/a\n") + node_text(2, "kind=line\n"),
         2},
        {"merge job without IsMerge", head + "nodes=1\n" + node_text(0, "kind=merge\n"), 0},
        {"IsMerge on a plain job", head + "nodes=1\n" + node_text(0, "kind=job\nIsMerge=1\n"), 0},
        {"level 1 that is no branch",
         head + "nodes=2\n" + node_text(0) + node_text(1, "DisplayName=Trim\n"), 1},
        {"member without a file",
         head + "nodes=2\n" + node_text(0, "IsMerge=1\n") + node_text(1, "DisplayName=a\n"), 1},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        const JobListReading reading = parse_job_list(c.text);
        // Holds for every case, also where each node present was read, as with the count that is
        // too large: a caller can tell from this flag that something may be lost.
        EXPECT_FALSE(reading.complete);
        EXPECT_EQ(reading.nodes.size(), c.nodes);
    }
}

// Cuts the text after every possible number of bytes. A cut inside a value can leave a line that
// still looks right, as "JobId=1" left from "JobId=12" would, so a node may count only when its
// "[end]" has been read.
TEST(JobListCopy, EveryCutOfACopyReadsAsAPrefix) {
    SampleTree sample;
    const std::vector<SavedNode> saved = snapshot_job_list(sample.tree);
    const std::string text = format_job_list(saved);
    // Up to the last line end, which the reading can do without.
    for (std::size_t cut = 0; cut + 1 < text.size(); ++cut) {
        const JobListReading reading = parse_job_list(std::string_view(text).substr(0, cut));
        ASSERT_FALSE(reading.complete) << "cut at " << cut;
        // Has to come before the comparison: std::equal with three iterators walks the saved list
        // for as many nodes as were read and would run past its end if there were more.
        ASSERT_LE(reading.nodes.size(), saved.size());
        ASSERT_TRUE(std::equal(reading.nodes.begin(), reading.nodes.end(), saved.begin()))
            << "cut at " << cut;
    }
    EXPECT_TRUE(parse_job_list(text).complete);
}

TEST(JobListCopy, FlippedBytesNeverGiveAnUnplaceableTree) {
    SampleTree sample;
    const std::string text = format_job_list(snapshot_job_list(sample.tree));
    // A fixed seed, and the standard lays down the numbers this generator gives, so a failing
    // round comes back on the next run.
    std::mt19937 random(20261215);
    for (int round = 0; round < 2000; ++round) {
        std::string damaged = text;
        for (int flips = 0; flips < 4; ++flips) {
            // Any byte value may land anywhere, even twice on one place or equal to what was
            // there. Some rounds may thus leave the text intact, so completeness is not checked
            // here.
            damaged[random() % damaged.size()] = static_cast<char>(random() % 256);
        }
        const JobListReading reading = parse_job_list(damaged);
        // Starting at -1 makes the rule for the first node the same as for the rest: its level may
        // be at most -1 + 1 = 0.
        int previous = -1;
        for (const SavedNode& node : reading.nodes) {
            ASSERT_GE(node.level, 0);
            ASSERT_LE(node.level, previous + 1);
            previous = node.level;
        }
        AppState state;
        JobTree tree;
        // Every file counts as present, so paths spoiled by the flips do not thin out the tree
        // before it is built.
        restore_job_list(tree, state.jobs, reading.nodes, [](const std::string&) { return true; });
        // A restore may leave jobs out but must not make roots of nodes that are not jobs.
        ASSERT_LE(tree.root_count(), reading.job_count());
    }
}

// The writer's thread: waits on its report, never on the clock.
struct WriterReports {
    // Guards the results, which the writer's thread adds to while the test's thread waits.
    std::mutex mutex;
    std::condition_variable told;
    std::vector<bool> results;

    // Must be called before the first write, or a report could be missed. The callback keeps a
    // pointer to this object, so the reports have to outlive the writer; the tests see to that by
    // declaring them first.
    void attach(JobListCopyWriter& writer) {
        writer.done = [this](bool ok) {
            const std::lock_guard lock(mutex);
            results.push_back(ok);
            told.notify_all();
        };
    }
    // The count is the total since attach(), not since the last wait. A report that came in before
    // the call is therefore not lost, and the call returns at once.
    void wait_for(std::size_t count) {
        std::unique_lock lock(mutex);
        told.wait(lock, [&] { return results.size() >= count; });
    }
};

TEST(JobListCopyWriter, WritesReplacesAndRemovesTheCopy) {
    test::TempDir dir;
    const auto path = dir / "state" / "movara" / "jobs"; // folders made as needed
    WriterReports reports;
    JobListCopyWriter writer(path.string());
    reports.attach(writer);

    writer.write("first");
    // Waiting for each report before looking at the file means that no write is under way while it
    // is read.
    reports.wait_for(1);
    EXPECT_EQ(test::read_file(path), "first");
    writer.write("second");
    reports.wait_for(2);
    EXPECT_EQ(test::read_file(path), "second");
    // Nothing but the copy is left in its folder: no temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path.parent_path()),
                            std::filesystem::directory_iterator()),
              1);
    // A removal is carried out and reported like a write, hence the third report.
    writer.remove();
    reports.wait_for(3);
    EXPECT_FALSE(std::filesystem::exists(path));
    // Read without the lock: all three requests have reported and nothing further was asked of the
    // writer.
    EXPECT_EQ(reports.results, (std::vector<bool>{true, true, true}));
}

TEST(JobListCopyWriter, DiscardRemovesTheCopyForGood) {
    test::TempDir dir;
    const auto path = dir / "jobs";
    WriterReports reports;
    JobListCopyWriter writer(path.string());
    reports.attach(writer);
    writer.write("kept");
    reports.wait_for(1);
    ASSERT_TRUE(std::filesystem::exists(path));

    // No report is awaited here: the file must be gone by the time discard() returns. A write that
    // comes later does not bring it back.
    writer.discard();
    EXPECT_FALSE(std::filesystem::exists(path));
    writer.write("after the end");
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(JobListCopyWriter, WhatWaitsIsWrittenBeforeTheWriterEnds) {
    test::TempDir dir;
    const auto path = dir / "jobs";
    {
        // The inner block ends the writer, whose destructor has to finish the waiting work before
        // it returns; that is why the file can be read right behind the brace. Whether "one"
        // reached the disk in between does not matter, the last text wins. No report is attached,
        // so the writer must also do without one.
        JobListCopyWriter writer(path.string());
        writer.write("one");
        writer.write("two");
    }
    EXPECT_EQ(test::read_file(path), "two");
}

TEST(JobListCopyPath, FollowsTheStateFolderRule) {
    struct Row {
        const char* state; // null: unset
        std::string expected;
    };
    const char* old_home = std::getenv("HOME");
    const char* old_state = std::getenv("XDG_STATE_HOME");
    // The values are copied before the first setenv(), which may make the pointers from getenv()
    // invalid. After that the pointers serve only to tell whether a variable was set.
    const std::string home_before = old_home != nullptr ? old_home : "";
    const std::string state_before = old_state != nullptr ? old_state : "";
    setenv("HOME", "/home/u", 1);
    // An unset, an empty and a relative XDG_STATE_HOME all fall back to .local/state below HOME.
    // An absolute one is used, and with or without a slash at its end it gives the same path.
    for (const Row& row :
         {Row{nullptr, "/home/u/.local/state/movara/jobs"},
          Row{"", "/home/u/.local/state/movara/jobs"},
          Row{"relative/state", "/home/u/.local/state/movara/jobs"},
          Row{"/var/st/", "/var/st/movara/jobs"}, Row{"/var/st", "/var/st/movara/jobs"}}) {
        if (row.state == nullptr) {
            unsetenv("XDG_STATE_HOME");
        } else {
            setenv("XDG_STATE_HOME", row.state, 1);
        }
        test::TempDir dir;
        EXPECT_EQ(AppPaths::for_program_dir(dir.path().string()).job_list_copy(), row.expected)
            << (row.state != nullptr ? row.state : "unset");
    }
    // A variable that was unset becomes unset again, not empty. The checks above are EXPECTs,
    // which carry on after a failure; an ASSERT would leave the test early and hand the changed
    // environment to the tests that follow.
    old_home != nullptr ? setenv("HOME", home_before.c_str(), 1) : unsetenv("HOME");
    old_state != nullptr ? setenv("XDG_STATE_HOME", state_before.c_str(), 1)
                         : unsetenv("XDG_STATE_HOME");
}

// With HOME unset the copy goes to the passwd entry's home, never the shared temporary
// folder; its folders are the user's alone, and a link planted at its name is replaced,
// not followed (another user once had it overwrite the victim's ~/.profile).
TEST(JobListCopyPath, WithoutHomeNothingLeadsIntoAnotherUsersHands) {
    const char* old_home = std::getenv("HOME");
    const char* old_state = std::getenv("XDG_STATE_HOME");
    const std::string home_before = old_home != nullptr ? old_home : "";
    const std::string state_before = old_state != nullptr ? old_state : "";
    unsetenv("HOME");
    unsetenv("XDG_STATE_HOME");
    test::TempDir program;
    // getpwuid() returns a record that a later call may overwrite, so the folder is copied into a
    // string at once.
    const std::string home = getpwuid(getuid())->pw_dir;
    EXPECT_EQ(AppPaths::for_program_dir(program.path().string()).job_list_copy(),
              home + "/.local/state/movara/jobs");

    test::TempDir dir;
    const auto victim = dir / "victim-profile";
    test::write_file(victim, "export PATH=/usr/bin\n");
    std::filesystem::create_directories(dir / "planted/movara");
    std::filesystem::create_symlink(victim, dir / "planted/movara/jobs");
    // setenv() makes its own copy of the value, so the temporary path may vanish after this
    // statement.
    setenv("XDG_STATE_HOME", (dir / "planted").c_str(), 1);
    const std::string planted = AppPaths::for_program_dir(program.path().string()).job_list_copy();
    {
        // The block ends the writer and with it the pending write, so the checks below see the
        // finished file.
        JobListCopyWriter writer(planted);
        writer.write("the job list");
    }
    // Had the copy been written through the link, this text would have changed; the link itself
    // must have given way to an ordinary file.
    EXPECT_EQ(test::read_file(victim), "export PATH=/usr/bin\n");
    EXPECT_FALSE(std::filesystem::is_symlink(planted));
    EXPECT_EQ(test::read_file(planted), "the job list");
    // 0600 lets the owner read and write and gives nobody else access.
    EXPECT_EQ(std::filesystem::status(planted).permissions(), std::filesystem::perms(0600));

    // The "planted" folders were made by the test, so their permissions say nothing about the
    // writer. This path does not exist yet, and both of its levels are made by the writer.
    setenv("XDG_STATE_HOME", (dir / "fresh").c_str(), 1);
    {
        JobListCopyWriter writer(
            AppPaths::for_program_dir(program.path().string()).job_list_copy());
        writer.write("the job list");
    }
    // Each level is checked, since the outer folder needs the same 0700 as the inner one that
    // holds the copy.
    for (const char* folder : {"fresh", "fresh/movara"}) {
        EXPECT_EQ(std::filesystem::status(dir / folder).permissions(), std::filesystem::perms(0700))
            << folder;
    }
    old_home != nullptr ? setenv("HOME", home_before.c_str(), 1) : unsetenv("HOME");
    old_state != nullptr ? setenv("XDG_STATE_HOME", state_before.c_str(), 1)
                         : unsetenv("XDG_STATE_HOME");
}

} // namespace
} // namespace movara
