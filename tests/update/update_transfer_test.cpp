// Transfers and downloads against a real HTTP server on 127.0.0.1.

#include "support/update_fixture.h"
#include "update/update_download.h"
#include "update/update_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>

namespace movara {
namespace {

namespace fs = std::filesystem;
using test::UpdateSite;

TEST(HttpTransfer, LengthsBodiesAndRedirects) {
    UpdateSite site;
    site.publish("a/file.bin", std::string(3000, 'x'));
    HttpOptions options;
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
        EXPECT_EQ(http->fetch(site.server.url(row.path)), std::nullopt) << row.path;
    }
    EXPECT_EQ(http->content_length(site.server.url("/nolength/a/file.bin")), std::nullopt);
    EXPECT_EQ(http->content_length(site.server.url("/a/missing.bin")), std::nullopt);
    EXPECT_EQ(http->content_length(site.server.url("/truncated/a/file.bin")), 3000);
    // A port nobody listens on: the one the server had, after it ended, would race;
    // port 1 on loopback is refused at once.
    EXPECT_EQ(http->content_length("http://127.0.0.1:1/x"), std::nullopt);
}

// Once a request is https it stays https: a redirect to plain http is refused, one to
// https followed.
TEST(HttpTransfer, HttpsIsNeverRedirectedToHttp) {
    UpdateSite site; // its plain http server is where the redirect would lead
    site.publish("a/file.bin", "the file");
    const fs::path cert = site.dir / "cert.pem";
    const fs::path key = site.dir / "key.pem";
    const std::string made =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
        "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
        key.string() + "' -out '" + cert.string() + "' 2>/dev/null";
    ASSERT_EQ(std::system(made.c_str()), 0);
    test::HttpServer secure(site.www, cert.string(), key.string());
    HttpOptions options;
    options.ca_file = cert.string();
    const auto http = make_curl_http(options);
    EXPECT_EQ(http->fetch(secure.url("/a/file.bin")), "the file");
    EXPECT_EQ(http->fetch(secure.url("/redirect/1/a/file.bin")), "the file");
    EXPECT_EQ(http->fetch(site.server.url("/a/file.bin")), "the file");
    EXPECT_EQ(http->fetch(secure.url("/to-http/" + site.server.port() + "/a/file.bin")),
              std::nullopt);
    EXPECT_EQ(http->content_length(secure.url("/to-http/" + site.server.port() + "/a/file.bin")),
              std::nullopt);
    // Without the test's certificate the peer is not trusted at all.
    EXPECT_EQ(make_curl_http()->fetch(secure.url("/a/file.bin")), std::nullopt);
}

TEST(HttpTransfer, DownloadEndsTellWhatHappened) {
    UpdateSite site;
    site.publish("f", std::string(20000, 'y'));
    HttpOptions hasty;
    hasty.stall_timeout_ms = 300; // only for the server that stops sending
    const std::atomic<bool> go{false};
    const struct {
        const char* path;
        HttpOptions options;
        TransferEnd end;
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
        const TransferEnd end = make_curl_http(row.options)
                                    ->download(
                                        site.server.url(row.path),
                                        [&](const char*, std::size_t size) {
                                            received += size;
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
    DownloadRun(const UpdateSite& site, std::vector<UpdateEntry> entries, HttpOptions options = {},
                DownloadPlan plan = {})
        : http_(make_curl_http(options)),
          download_(*http_, with(std::move(plan), site, std::move(entries)), [this] {
              std::lock_guard lock(mutex_);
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

    // The largest number of bytes any file had received.
    int64_t most_received() const {
        int64_t most = 0;
        for (const DownloadEvent& e : events) {
            most = std::max(most, e.received);
        }
        return most;
    }

private:
    // An update from 2.0 to 2.1 unless the plan says otherwise.
    static DownloadPlan with(DownloadPlan plan, const UpdateSite& site,
                             std::vector<UpdateEntry> entries) {
        plan.program_dir = canonical_program_dir(site.program);
        plan.entries = std::move(entries);
        if (plan.version.empty()) {
            plan.version = "2.1";
            plan.current = 2.0;
        }
        if (plan.keys.empty()) {
            plan.keys = site.keys();
        }
        return plan;
    }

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
    site.publish_file("v2/movara", "#!/bin/sh\necho new\n", "movara");
    site.publish_file("v2/Help.html", std::string(50000, 'h'), "data/Help.html");
    DownloadRun run(site, {{site.server.url("/v2/movara"), "Folder: "},
                           {site.server.url("/redirect/1/v2/Help.html"), "Folder: data\\"}});
    ASSERT_EQ(run.end(), DownloadEnd::Done);

    const std::string program = canonical_program_dir(site.program);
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
    EXPECT_EQ(run.events[0].length, 19);
    const auto second = std::find_if(run.events.begin() + 1, run.events.end(),
                                     [](const auto& e) { return e.kind == K::FileStarted; });
    EXPECT_EQ(second->index, 2);
    EXPECT_EQ(second->length, 50000);
    EXPECT_EQ(std::prev(second)->received, 19);
}

struct FailureCase {
    const char* name;
    // Publishes what the case needs and returns the list's entries.
    std::function<std::vector<UpdateEntry>(UpdateSite&)> setup;
    DownloadEnd end;
    // Short only where the server stops sending, so no other case depends on how
    // quickly a busy machine answers.
    long stall_timeout_ms = 30000;
    // The version the list announces and the one running.
    const char* version = "2.1";
    double current = 2.0;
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
    fs::create_directory_symlink(outside.path(), site.program / "away");
    const auto before = test::folder_snapshot(site.program);

    const std::vector<UpdateEntry> entries = GetParam().setup(site);
    HttpOptions options;
    options.stall_timeout_ms = GetParam().stall_timeout_ms;
    DownloadPlan plan;
    plan.version = GetParam().version;
    plan.current = GetParam().current;
    DownloadRun run(site, entries, options, plan);
    EXPECT_EQ(run.end(), GetParam().end);
    EXPECT_EQ(test::folder_snapshot(site.program), before);
    EXPECT_TRUE(fs::is_empty(outside.path()));
}

std::vector<UpdateEntry> good_and(UpdateSite& site, const std::string& path,
                                  const std::string& folder = "Folder: data") {
    site.publish_file("v2/Help.html", "new help", "data/Help.html");
    return {{site.server.url("/v2/Help.html"), "Folder: data"}, {site.server.url(path), folder}};
}

const std::string kNewProgram = "#!/bin/sh\necho new\n";

INSTANTIATE_TEST_SUITE_P(
    Downloads, DownloadFailure,
    testing::Values(
        FailureCase{"TamperedFile",
                    [](UpdateSite& s) {
                        s.publish("v2/movara", "evil");
                        test::write_file(s.www / "v2/movara.sig",
                                         s.signer.sign_file(kNewProgram, "movara", "2.1"));
                        return good_and(s, "/v2/movara", "Folder: ");
                    },
                    DownloadEnd::Failed},
        FailureCase{"SignedByAnotherKey",
                    [](UpdateSite& s) {
                        s.publish("v2/movara", kNewProgram);
                        test::write_file(
                            s.www / "v2/movara.sig",
                            test::SigningKey().sign_file(kNewProgram, "movara", "2.1"));
                        return good_and(s, "/v2/movara", "Folder: ");
                    },
                    DownloadEnd::Failed},
        FailureCase{"MissingSignature",
                    [](UpdateSite& s) {
                        s.publish("v2/movara", "new");
                        return good_and(s, "/v2/movara", "Folder: ");
                    },
                    DownloadEnd::Failed},
        // A file signed for one place or version, sent to another.
        FailureCase{"SignedFileMovedToAnotherName",
                    [](UpdateSite& s) {
                        s.publish_file("v2/movara", "<html>help</html>", "Help.html");
                        return good_and(s, "/v2/movara", "Folder: ");
                    },
                    DownloadEnd::Failed},
        FailureCase{
            "SignedFileMovedToAnotherFolder",
            [](UpdateSite& s) {
                s.publish_file("v2/Help.html", "<html>help</html>", "Help.html");
                return std::vector<UpdateEntry>{{s.server.url("/v2/Help.html"), "Folder: LibAV"}};
            },
            DownloadEnd::Failed},
        FailureCase{"SignedFileOfAnotherVersion",
                    [](UpdateSite& s) {
                        s.publish_file("v2/movara", "old program", "movara", "1.9");
                        return good_and(s, "/v2/movara", "Folder: ");
                    },
                    DownloadEnd::Failed, 30000, "9.9"},
        // Signed for exactly what is offered, but not newer than what runs.
        FailureCase{"OlderVersion",
                    [](UpdateSite& s) {
                        s.publish_file("v2/movara", "old program", "movara", "1.9");
                        return std::vector<UpdateEntry>{{s.server.url("/v2/movara"), "Folder: "}};
                    },
                    DownloadEnd::Failed, 30000, "1.9"},
        FailureCase{"EqualVersion",
                    [](UpdateSite& s) {
                        s.publish_file("v2/movara", "same program", "movara", "2.0");
                        return std::vector<UpdateEntry>{{s.server.url("/v2/movara"), "Folder: "}};
                    },
                    DownloadEnd::Failed, 30000, "2.0"},
        FailureCase{"MissingContentLength",
                    [](UpdateSite& s) {
                        s.publish_file("v2/movara", "new", "movara");
                        return good_and(s, "/nolength/v2/movara", "Folder: ");
                    },
                    DownloadEnd::NoContentLength},
        FailureCase{"MissingFile",
                    [](UpdateSite& s) { return good_and(s, "/v2/nothing", "Folder: "); },
                    DownloadEnd::NoContentLength},
        FailureCase{"TruncatedBody",
                    [](UpdateSite& s) {
                        s.publish_file("v2/movara", std::string(9000, 'n'), "movara");
                        return good_and(s, "/truncated/v2/movara", "Folder: ");
                    },
                    DownloadEnd::Failed},
        FailureCase{"StalledServer",
                    [](UpdateSite& s) {
                        s.publish_file("v2/movara", std::string(9000, 'n'), "movara");
                        return good_and(s, "/stall/v2/movara", "Folder: ");
                    },
                    DownloadEnd::Failed, 300},
        FailureCase{"TargetAboveTheProgramFolder",
                    [](UpdateSite& s) {
                        s.publish_file("v2/evil", "x", "../evil");
                        return good_and(s, "/v2/evil", "Folder: ..\\");
                    },
                    DownloadEnd::Failed},
        FailureCase{"TargetThroughALinkOutside",
                    [](UpdateSite& s) {
                        s.publish_file("v2/evil", "x", "away/evil");
                        return good_and(s, "/v2/evil", "Folder: away");
                    },
                    DownloadEnd::Failed}),
    [](const testing::TestParamInfo<FailureCase>& row) { return std::string(row.param.name); });

// Servers that send more, far more, or far slower than they should. Each transfer ends
// as named and never puts more than the announced length on the disk.
TEST(UpdateDownload, TransfersAreBoundedByTheAnnouncedLengthAndTime) {
    const std::string body(3000, 'b');
    const struct {
        const char* path;
        const char* name;
        std::function<void(HttpOptions&, DownloadPlan&)> tune;
        int64_t announced;
    } rows[] = {
        // Announces the file's length to the first request, then sends without end.
        {"/lying/v2/movara", "lying", nullptr, 3000},
        // Announces 16 GiB: refused before a byte is taken.
        {"/huge/v2/movara", "huge", nullptr, 0},
        // A byte now and then, never nothing for long: the low-speed floor ends it.
        {"/trickle/v2/movara", "trickling",
         [](HttpOptions& o, DownloadPlan&) { o.low_speed_window_s = 2; }, 3000},
        // The disk has not the room the length needs and the margin.
        {"/v2/movara", "no room",
         [](HttpOptions&, DownloadPlan& p) { p.keep_free_bytes = int64_t{1} << 62; }, 0},
    };
    for (const auto& row : rows) {
        UpdateSite site;
        install_old_version(site.program);
        const auto before = test::folder_snapshot(site.program);
        site.publish_file("v2/movara", body, "movara");
        HttpOptions options;
        DownloadPlan plan;
        if (row.tune) {
            row.tune(options, plan);
        }
        DownloadRun run(site, {{site.server.url(row.path), "Folder: "}}, options, plan);
        EXPECT_EQ(run.end(), DownloadEnd::Failed) << row.name;
        EXPECT_LE(run.most_received(), row.announced) << row.name;
        EXPECT_EQ(test::folder_snapshot(site.program), before) << row.name;
    }
}

TEST(UpdateDownload, CancelStopsAWaitingTransferAndRemovesWhatCame) {
    UpdateSite site;
    install_old_version(site.program);
    const auto before = test::folder_snapshot(site.program);
    site.publish_file("v2/big", std::string(100000, 'b'), "big");
    HttpOptions options;
    options.stall_timeout_ms = 120000; // the cancel, not the stall, must end it
    DownloadRun run(site, {{site.server.url("/stall/v2/big"), "Folder: "}}, options);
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
