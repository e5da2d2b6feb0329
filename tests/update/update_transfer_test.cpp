// Transfers and downloads against a real HTTP server on 127.0.0.1.

#include "support/update_fixture.h"
#include "update/update_download.h"
#include "update/update_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace movara {
namespace {

namespace fs = std::filesystem;
using test::UpdateSite;

TEST(HttpTransfer, LengthsBodiesAndRedirects) {
    UpdateSite site;
    site.publish("a/file.bin", std::string(3000, 'x'), false);
    HttpOptions options;
    // The limit is set so that /redirect/3 sits exactly on it and must still be followed, while
    // /redirect/4 goes one over.
    options.max_redirects = 3;
    const auto http = make_curl_http(options);
    const std::string body(3000, 'x');

    EXPECT_EQ(http->content_length(site.server.url("/a/file.bin")), 3000);
    EXPECT_EQ(http->fetch(site.server.url("/a/file.bin")), body);
    EXPECT_EQ(http->fetch(site.server.url("/redirect/3/a/file.bin")), body);

    const struct {
        const char* path;
    } nothing[] = {
        {"/a/missing.bin"},            // 404
        {"/nolength/a/file.bin"},      // no Content-Length
        {"/truncated/a/file.bin"},     // fetch: the body ends early
        {"/redirect/4/a/file.bin"},    // one redirect too many
        {"/redirect-file/a/file.bin"}, // only http and https are followed
    };
    for (const auto& row : nothing) {
        // A failed fetch must give no body at all. For the truncated path that means the part
        // which did arrive is not handed out as if it were the file.
        EXPECT_EQ(http->fetch(site.server.url(row.path)), std::nullopt) << row.path;
    }
    // An unknown length has to stay distinct from a length of 0, so both a missing header and a
    // 404 answer give nullopt.
    EXPECT_EQ(http->content_length(site.server.url("/nolength/a/file.bin")), std::nullopt);
    EXPECT_EQ(http->content_length(site.server.url("/a/missing.bin")), std::nullopt);
    // The length comes from the header alone. The same path that makes fetch fail above still
    // reports the full 3000, so a known length does not promise a whole body.
    EXPECT_EQ(http->content_length(site.server.url("/truncated/a/file.bin")), 3000);
    // A port nobody listens on: the one the server had, after it ended, would race;
    // port 1 on loopback is refused at once.
    EXPECT_EQ(http->content_length("http://127.0.0.1:1/x"), std::nullopt);
}

TEST(HttpTransfer, DownloadEndsTellWhatHappened) {
    UpdateSite site;
    site.publish("f", std::string(20000, 'y'), false);
    HttpOptions hasty;
    hasty.stall_timeout_ms = 300; // only for the server that stops sending
    // Being const, this stays false for every transfer in the test, so only the server or the sink
    // can decide how one ends.
    const std::atomic<bool> go{false};
    const struct {
        const char* path;
        HttpOptions options;
        TransferEnd end;
        // Bytes the sink must have counted. A failed transfer may already have delivered some: the
        // truncated row expects 10000 of the 20000 before the end is Failed.
        std::size_t received;
    } rows[] = {
        {"/f", {}, TransferEnd::Complete, 20000},
        {"/nolength/f", {}, TransferEnd::Complete, 20000},
        {"/truncated/f", {}, TransferEnd::Failed, 10000},
        {"/missing", {}, TransferEnd::Failed, 0},
        {"/stall/f", hasty, TransferEnd::Stalled, 4096},
    };
    for (const auto& row : rows) {
        std::size_t received = 0;
        // Each row gets a client of its own, because the options are fixed when it is made and
        // only the stall row may use the short timeout.
        const TransferEnd end = make_curl_http(row.options)
                                    ->download(
                                        site.server.url(row.path),
                                        [&](const char*, std::size_t size) {
                                            received += size;
                                            // True asks for the next block; the last check of this
                                            // test returns false instead and expects Failed.
                                            return true;
                                        },
                                        go);
        EXPECT_EQ(end, row.end) << row.path;
        // A busy machine may stall before the first bytes: never more than were sent.
        if (row.end == TransferEnd::Stalled) {
            EXPECT_LE(received, row.received) << row.path;
        } else {
            EXPECT_EQ(received, row.received) << row.path;
        }
    }
    // A sink that cannot store the block ends the transfer.
    EXPECT_EQ(make_curl_http()->download(
                  site.server.url("/f"), [](const char*, std::size_t) { return false; }, go),
              TransferEnd::Failed);
}

// One download run, waited for by its events.
class DownloadRun {
public:
    // The callback only raises a flag and wakes the waiter; the events themselves are fetched
    // later by wait_for. The download is started in the body, when all members exist, since the
    // callback uses mutex_, woken_ and cv_.
    DownloadRun(const UpdateSite& site, std::vector<UpdateEntry> entries, HttpOptions options = {})
        : http_(make_curl_http(options)),
          download_(
              *http_,
              DownloadPlan{canonical_program_dir(site.program), std::move(entries), site.key()},
              [this] {
                  std::lock_guard lock(mutex_);
                  // The flag remembers a wake-up that comes while nobody is waiting. With the
                  // notify alone, an event arriving before wait_for sleeps would go unnoticed.
                  woken_ = true;
                  cv_.notify_all();
              }) {
        download_.start();
    }

    // Collects events until `until` holds for one of them; false when it never did.
    bool wait_for(const std::function<bool(const DownloadEvent&)>& until) {
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                // The two minutes start anew on each pass, so they limit the silence between
                // wake-ups and not the length of the whole download.
                if (!cv_.wait_for(lock, std::chrono::minutes(2), [this] { return woken_; })) {
                    return false;
                }
                // Cleared before the events are taken. An event that arrives after the clearing
                // raises the flag again and causes another pass; clearing it after take_events
                // could wipe out that signal and leave the event lying there.
                woken_ = false;
            }
            // The lock is already released here, as mutex_ guards only woken_. The download's
            // callback can therefore take it while the events are being looked at.
            for (DownloadEvent& event : download_.take_events()) {
                events.push_back(event);
                if (until(event)) {
                    return true;
                }
            }
        }
    }

    // Waits for the Finished event and returns the end it carries. wait_for stops right after
    // storing the matching event, so on success Finished is the last one in the list. If no event
    // ever came, the result is Failed and back() is not called on an empty vector.
    DownloadEnd end() {
        EXPECT_TRUE(wait_for(
            [](const DownloadEvent& e) { return e.kind == DownloadEvent::Kind::Finished; }));
        download_.wait();
        return events.empty() ? DownloadEnd::Failed : events.back().end;
    }

    void cancel() { download_.cancel(); }

    // Grows over all wait_for calls of a run, so a test can check the order of the whole download
    // after end().
    std::vector<DownloadEvent> events;

private:
    std::unique_ptr<Http> http_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool woken_ = false;
    // Declared last so that it is built after, and destroyed before, the client, mutex and
    // condition variable that it was given or that its callback uses. Moving it up would let it
    // outlive them.
    UpdateDownload download_;
};

// The old contents differ from everything the tests publish, so reading a file back tells which
// version is in place.
void install_old_version(const fs::path& program) {
    test::write_file(program / "movara", "#!/bin/sh\necho old\n");
    fs::permissions(program / "movara", fs::perms(0755));
    fs::create_directories(program / "data");
    test::write_file(program / "data" / "Help.html", "old help");
}

TEST(UpdateDownload, ReceivesEveryFileInOrderAndChecksItsSignature) {
    UpdateSite site;
    install_old_version(site.program);
    site.publish("v2/movara", "#!/bin/sh\necho new\n");
    site.publish("v2/Help.html", std::string(50000, 'h'));
    // The text after "Folder: " is relative to the program folder: nothing means the folder
    // itself, and "data\" with its backslash becomes data/, as the expected file list below shows.
    DownloadRun run(site, {{site.server.url("/v2/movara"), "Folder: "},
                           {site.server.url("/redirect/1/v2/Help.html"), "Folder: data\\"}});
    // Fatal on failure, because the checks below index into the events and read the file list of
    // the last one.
    ASSERT_EQ(run.end(), DownloadEnd::Done);

    const std::string program = canonical_program_dir(site.program);
    // The Finished event names the final places of the files, although at this point they still
    // lie in the staging folder. The program path already ends in a slash, so the names are simply
    // appended.
    EXPECT_EQ(run.events.back().files,
              (std::vector<std::string>{program + "movara", program + "data/Help.html"}));
    const fs::path staging = site.program / kStagingFolder;
    EXPECT_EQ(test::read_file(staging / "movara"), "#!/bin/sh\necho new\n");
    EXPECT_EQ(test::read_file(staging / "data" / "Help.html"), std::string(50000, 'h'));
    // Nothing is in place yet: that is the helper's work.
    EXPECT_EQ(test::read_file(site.program / "movara"), "#!/bin/sh\necho old\n");

    // The window's order: each file announced with its length, its progress up to
    // that length, then all received, then the end.
    using K = DownloadEvent::Kind;
    std::vector<K> kinds;
    for (const DownloadEvent& e : run.events) {
        // Runs of the same kind are folded into one, since the number of Progress events depends
        // on how the body is split into blocks. Five Progress events in a row count as one entry
        // in the expected order.
        if (kinds.empty() || kinds.back() != e.kind) {
            kinds.push_back(e.kind);
        }
        if (e.kind == K::Progress) {
            EXPECT_LE(e.received, e.length);
        }
    }
    EXPECT_EQ(kinds, (std::vector<K>{K::FileStarted, K::Progress, K::FileStarted, K::Progress,
                                     K::AllReceived, K::Finished}));
    EXPECT_EQ(run.events[0].index, 1);
    EXPECT_EQ(run.events[0].count, 2);
    // The script has 10 bytes in its first line and 9 in its second, newlines included.
    EXPECT_EQ(run.events[0].length, 19);
    // Starts at the second event, because the first is itself a FileStarted and would be found
    // again.
    const auto second = std::find_if(run.events.begin() + 1, run.events.end(),
                                     [](const auto& e) { return e.kind == K::FileStarted; });
    EXPECT_EQ(second->index, 2);
    EXPECT_EQ(second->length, 50000);
    // The event just before the second file is announced is the last progress of the first, which
    // must have reached its full 19 bytes.
    EXPECT_EQ(std::prev(second)->received, 19);
}

struct FailureCase {
    const char* name;
    // Publishes what the case needs and returns the list's entries.
    std::function<std::vector<UpdateEntry>(UpdateSite&)> setup;
    // The end the download must report. A length that cannot be learned has its own value, apart
    // from Failed, and the cases below keep the two apart.
    DownloadEnd end;
    // Short only where the server stops sending, so no other case depends on how
    // quickly a busy machine answers.
    long stall_timeout_ms = 30000;
};

// Names the case in test names, which must stay the same from build to build.
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class DownloadFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(DownloadFailure, LeavesTheProgramFolderAsItWas) {
    UpdateSite site;
    install_old_version(site.program);
    test::TempDir outside;
    // The link is made for every case, though only TargetThroughALinkOutside uses it, and before
    // the snapshot, so that it belongs to the state which must survive.
    fs::create_directory_symlink(outside.path(), site.program / "away");
    const auto before = test::folder_snapshot(site.program);

    // The setup runs after the snapshot and must therefore publish only to the site, never write
    // into the program folder.
    const std::vector<UpdateEntry> entries = GetParam().setup(site);
    HttpOptions options;
    options.stall_timeout_ms = GetParam().stall_timeout_ms;
    DownloadRun run(site, entries, options);
    EXPECT_EQ(run.end(), GetParam().end);
    EXPECT_EQ(test::folder_snapshot(site.program), before);
    // Catches a file written through the link, which would land here.
    EXPECT_TRUE(fs::is_empty(outside.path()));
}

// Puts a valid file ahead of the failing one. If it has been received by the time the second entry
// fails, its staged copy must be removed too.
std::vector<UpdateEntry> good_and(UpdateSite& site, const std::string& path,
                                  const std::string& folder = "Folder: data") {
    site.publish("v2/Help.html", "new help");
    return {{site.server.url("/v2/Help.html"), "Folder: data"}, {site.server.url(path), folder}};
}

INSTANTIATE_TEST_SUITE_P(
    Downloads, DownloadFailure,
    testing::Values(
        FailureCase{"TamperedFile",
                    [](UpdateSite& s) {
                        // The signature belongs to one of the two contents and the file served is
                        // the other, so the transfer itself succeeds and only the signature check
                        // can refuse it.
                        s.publish_signed_as("v2/movara", "evil", "#!/bin/sh\necho new\n");
                        return good_and(s, "/v2/movara", "Folder: ");
                    },
                    DownloadEnd::Failed},
        FailureCase{"SignedByAnotherKey",
                    [](UpdateSite& s) {
                        s.publish("v2/movara", "new");
                        // Overwrites the signature that publish has just written, so the order of
                        // these two lines matters.
                        test::write_file(s.www / "v2/movara.sig", std::string(64, '\1'));
                        return good_and(s, "/v2/movara", "Folder: ");
                    },
                    DownloadEnd::Failed},
        FailureCase{"MissingSignature",
                    [](UpdateSite& s) {
                        s.publish("v2/movara", "new", false);
                        return good_and(s, "/v2/movara", "Folder: ");
                    },
                    DownloadEnd::Failed},
        FailureCase{"MissingContentLength",
                    [](UpdateSite& s) {
                        s.publish("v2/movara", "new");
                        // The file is published and signed correctly; the missing header alone
                        // must stop the download.
                        return good_and(s, "/nolength/v2/movara", "Folder: ");
                    },
                    DownloadEnd::NoContentLength},
        FailureCase{"MissingFile",
                    [](UpdateSite& s) { return good_and(s, "/v2/nothing", "Folder: "); },
                    DownloadEnd::NoContentLength},
        FailureCase{"TruncatedBody",
                    [](UpdateSite& s) {
                        s.publish("v2/movara", std::string(9000, 'n'));
                        return good_and(s, "/truncated/v2/movara", "Folder: ");
                    },
                    DownloadEnd::Failed},
        FailureCase{"StalledServer",
                    [](UpdateSite& s) {
                        s.publish("v2/movara", std::string(9000, 'n'));
                        // The stall path sends no more than 4096 bytes, as the transfer test above
                        // expects, so a body of 9000 is sure to be incomplete when the server
                        // falls silent.
                        return good_and(s, "/stall/v2/movara", "Folder: ");
                    },
                    DownloadEnd::Failed, 300},
        FailureCase{"TargetAboveTheProgramFolder",
                    [](UpdateSite& s) {
                        s.publish("v2/evil", "x");
                        return good_and(s, "/v2/evil", "Folder: ..\\");
                    },
                    DownloadEnd::Failed},
        FailureCase{"TargetThroughALinkOutside",
                    [](UpdateSite& s) {
                        s.publish("v2/evil", "x");
                        // The folder name looks harmless as text. Only resolving the link made in
                        // the test body shows that it leads outside.
                        return good_and(s, "/v2/evil", "Folder: away");
                    },
                    DownloadEnd::Failed}),
    [](const testing::TestParamInfo<FailureCase>& row) { return std::string(row.param.name); });

TEST(UpdateDownload, CancelStopsAWaitingTransferAndRemovesWhatCame) {
    UpdateSite site;
    install_old_version(site.program);
    const auto before = test::folder_snapshot(site.program);
    // Far more than the stall path sends, so the transfer cannot complete before it is cancelled.
    site.publish("v2/big", std::string(100000, 'b'));
    HttpOptions options;
    options.stall_timeout_ms = 120000; // the cancel, not the stall, must end it
    DownloadRun run(site, {{site.server.url("/stall/v2/big"), "Folder: "}}, options);
    // Cancelling before any byte has come would leave nothing to clean up, and the snapshot check
    // at the end would prove little.
    ASSERT_TRUE(run.wait_for([](const DownloadEvent& e) {
        return e.kind == DownloadEvent::Kind::Progress && e.received > 0;
    }));
    EXPECT_TRUE(fs::exists(site.program / kStagingFolder / "big"));
    run.cancel();
    EXPECT_EQ(run.end(), DownloadEnd::Cancelled);
    EXPECT_EQ(test::folder_snapshot(site.program), before);
}

} // namespace
} // namespace movara
