// The update chain without windows: the list and its signature fetched from a server
// on 127.0.0.1, read, and the files it offers downloaded and checked; and a release
// signed with the signing command, trusted end to end.

#include "support/update_fixture.h"
#include "update/signed_list.h"
#include "update/update_download.h"
#include "update/update_files.h"
#include "upgrade/install.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace movara {
namespace {

namespace fs = std::filesystem;
using test::UpdateSite;

// Plays publisher and client in one process: a test puts files and a list on a site, run_chain
// fetches, parses and downloads, and the result is boiled down to a short text that table rows can
// compare. The refusal rows use the fixture's own signer and require an untouched program folder.
// The last test takes its key pair and signatures from the command instead and goes on through
// install_update. Order matters throughout: the old version is installed before the snapshot, and
// everything is published before it is signed or fetched.
struct ChainEnd {
    std::string outcome; // "no list", "nothing offered", "refused", "done"
    std::string refusal; // the log line of a list that was not trusted
};

// What Movara 2.0 does with the site's list: check, then download what it offers.
ChainEnd run_chain(const UpdateSite& site, const std::vector<PublicKey>& keys) {
    // Declared before the download that is built on it, so it is destroyed after it.
    const std::unique_ptr<Http> http = make_curl_http();
    const FetchedList list = fetch_signed_list(*http, site.list_url(), keys);
    // Text that failed the signature check never reaches the parser; only the reason is passed on.
    if (!list.text) {
        return {"no list", list.refusal};
    }
    // 2.0 is the running version here and in plan.current below. A list for 1.9 or 2.0 therefore
    // ends at this step and never starts a download.
    const UpdateOffer offer = parse_update_list(*list.text, 2.0);
    if (offer.kind != OfferKind::Download) {
        return {"nothing offered", {}};
    }
    DownloadPlan plan;
    plan.program_dir = canonical_program_dir(site.program);
    plan.entries = offer.entries;
    plan.version = offer.version;
    plan.current = 2.0;
    plan.keys = keys;
    // No wake-up callback is needed, because this thread blocks in wait() and reads the events
    // afterwards.
    UpdateDownload download(*http, plan, nullptr);
    download.start();
    // Must come before take_events(): the verdict is read from the last event, and an earlier one
    // in that place would count as a refusal.
    download.wait();
    const std::vector<DownloadEvent> events = download.take_events();
    // The empty check guards back(). Every end other than Done becomes "refused", so a row shows
    // that the download stopped, not which check stopped it.
    const bool done = !events.empty() && events.back().kind == DownloadEvent::Kind::Finished &&
                      events.back().end == DownloadEnd::Done;
    return {done ? "done" : "refused", {}};
}

// Help.html is there so that the install test can show that a file the list does not mention
// survives.
void install_old_version(const fs::path& program) {
    test::write_file(program / "movara", "old program");
    fs::permissions(program / "movara", fs::perms(0755));
    fs::create_directories(program / "LibAV");
    test::write_file(program / "LibAV" / "libmovara_media.so", "old media layer");
    test::write_file(program / "Help.html", "old help");
}

// For "2.1" and one pair the lines are 2.1, the greeting, the download marker, the file's full
// URL, its folder line and the end marker. With no pairs the end marker directly follows the
// download marker.
std::string list_of(const UpdateSite& site, const std::string& version,
                    const std::vector<std::pair<std::string, std::string>>& files) {
    std::string list = version + "\nMovara " + version + " is here.\n<download>\n";
    for (const auto& [path, folder] : files) {
        list += site.server.url(path) + "\n" + folder + "\n";
    }
    return list + "<end>\n";
}

// Every way a server could turn a real, signed release against the user ends with
// nothing staged and the program folder as it was.
TEST(UpdateChain, ListsAndFilesNotSignedForWhatTheyOfferAreRefused) {
    // The outcome names the stage that has to stop the row: "no list" the list's signature,
    // "nothing offered" the version comparison, "refused" the download.
    const struct {
        const char* name;
        std::function<void(UpdateSite&)> serve;
        const char* outcome;
    } rows[] = {
        {"an unsigned list",
         [](UpdateSite& s) {
             // The file itself is properly signed, so the list's missing signature is the only
             // thing wrong.
             s.publish_file("v/movara", "new program", "movara");
             s.publish("update/movara/up.txt", list_of(s, "2.1", {{"/v/movara", "Folder: "}}));
         },
         "no list"},
        {"a list signed by another key",
         [](UpdateSite& s) {
             s.publish_file("v/movara", "new program", "movara");
             const std::string list = list_of(s, "2.1", {{"/v/movara", "Folder: "}});
             s.publish("update/movara/up.txt", list);
             test::write_file(s.www / "update/movara/up.txt.sig",
                              test::SigningKey().sign_list(list));
         },
         "no list"},
        {"a list changed after it was signed",
         [](UpdateSite& s) {
             s.publish_file("v/movara", "new program", "movara");
             // Signs the 2.1 text; the next line replaces the text alone, leaving a signature that
             // belongs to other bytes.
             s.publish_list(list_of(s, "2.1", {{"/v/movara", "Folder: "}}));
             s.publish("update/movara/up.txt", list_of(s, "9.9", {{"/v/movara", "Folder: "}}));
         },
         "no list"},
        {"a file's signature used as the list's",
         [](UpdateSite& s) {
             const std::string list = list_of(s, "2.1", {{"/v/movara", "Folder: "}});
             s.publish("update/movara/up.txt", list);
             // Right key and right bytes: only the kind of signature differs, and that must be
             // enough to reject it.
             test::write_file(s.www / "update/movara/up.txt.sig",
                              s.signer.sign_file(list, "update/movara/up.txt", "2.1"));
         },
         "no list"},
        // A signed help page sent to the name of the program, or into LibAV/.
        {"a signed file moved to another name",
         [](UpdateSite& s) {
             s.publish_file("v/Help.html", "<html>new help</html>", "Help.html");
             // File and signature move together and still match each other. Only the signed name,
             // Help.html, disagrees with the target, movara.
             fs::rename(s.www / "v/Help.html", s.www / "v/movara");
             fs::rename(s.www / "v/Help.html.sig", s.www / "v/movara.sig");
             s.publish_list(list_of(s, "2.1", {{"/v/movara", "Folder: "}}));
         },
         "refused"},
        {"a signed file moved to another folder",
         [](UpdateSite& s) {
             s.publish_file("v/Help.html", "<html>new help</html>", "Help.html");
             s.publish_list(list_of(s, "2.1", {{"/v/Help.html", "Folder: LibAV"}}));
         },
         "refused"},
        // An old program, signed when it was released, offered as the newest.
        {"a signed file of another version",
         [](UpdateSite& s) {
             s.publish_file("v/movara", "older program", "movara", "1.9");
             // 9.9 is newer than 2.0, so the list is accepted and the download has to notice that
             // the file was signed for 1.9.
             s.publish_list(list_of(s, "9.9", {{"/v/movara", "Folder: "}}));
         },
         "refused"},
        {"an older version offered",
         [](UpdateSite& s) {
             s.publish_file("v/movara", "older program", "movara", "1.9");
             s.publish_list(list_of(s, "1.9", {{"/v/movara", "Folder: "}}));
         },
         "nothing offered"},
        {"the running version offered",
         [](UpdateSite& s) {
             s.publish_file("v/movara", "same program", "movara", "2.0");
             s.publish_list(list_of(s, "2.0", {{"/v/movara", "Folder: "}}));
         },
         "nothing offered"},
    };
    for (const auto& row : rows) {
        // A fresh site for each row, so nothing published or staged by one row can decide another.
        UpdateSite site;
        install_old_version(site.program);
        const auto before = test::folder_snapshot(site.program);
        row.serve(site);
        const ChainEnd end = run_chain(site, site.keys());
        EXPECT_EQ(end.outcome, row.outcome) << row.name;
        if (end.outcome == "no list") {
            EXPECT_NE(end.refusal.find(site.list_url()), std::string::npos) << end.refusal;
        }
        EXPECT_FALSE(fs::exists(site.program / kStagingFolder)) << row.name;
        EXPECT_EQ(test::folder_snapshot(site.program), before) << row.name;
    }
}

// One site passes through three states: a list without a signature, with a wrong one, and no list
// at all. The list can be empty because it is never trusted enough to be parsed.
TEST(UpdateChain, RefusalsSayWhyTheListWasIgnored) {
    UpdateSite site;
    const std::string list = list_of(site, "2.1", {});
    site.publish("update/movara/up.txt", list);
    EXPECT_NE(run_chain(site, site.keys()).refusal.find("not signed"), std::string::npos);
    test::write_file(site.www / "update/movara/up.txt.sig", std::string(64, '\1'));
    EXPECT_NE(run_chain(site, site.keys()).refusal.find("not the vendor's"), std::string::npos);
    fs::remove(site.www / "update/movara/up.txt");
    EXPECT_NE(run_chain(site, site.keys()).refusal.find("could not be fetched"), std::string::npos);
}

// The command's output as the publisher runs it, and what it prints.
std::string run_tool(const std::string& arguments, int& status) {
    std::string output;
    // popen hands the line to a shell, which is why callers quote their paths. Error output is
    // merged in so that a failed assertion can print it.
    FILE* pipe = popen((std::string(MOVARA_SIGN_TOOL) + " " + arguments + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        // Not zero, so callers that require success fail here too.
        status = -1;
        return output;
    }
    char block[256];
    while (std::fgets(block, sizeof block, pipe) != nullptr) {
        output += block;
    }
    // This is a wait status, not the plain exit code (on Linux, exit code 1 arrives as 256), so
    // callers compare it only with zero.
    status = pclose(pipe);
    return output;
}

TEST(UpdateChain, AReleaseSignedWithTheSigningCommandInstalls) {
    UpdateSite site;
    install_old_version(site.program);
    test::TempDir keys; // outside the site, as the secret key must be
    const fs::path secret = keys / "movara-update.key";
    int status = 0;
    const std::string printed = run_tool("keygen '" + secret.string() + "'", status);
    ASSERT_EQ(status, 0) << printed;
    // The key must be the first thing the command prints, error output included; anything before
    // it would shift these 64 characters.
    const std::optional<PublicKey> key = parse_public_key(printed.substr(0, 64));
    ASSERT_TRUE(key.has_value()) << printed;
    EXPECT_EQ(fs::status(secret).permissions(), fs::perms(0600));
    // A second keygen never overwrites the secret.
    run_tool("keygen '" + secret.string() + "'", status);
    EXPECT_NE(status, 0);

    // Published without signatures, so those found later can only come from the command.
    site.publish("v2.1/movara", "new program");
    site.publish("v2.1/libmovara_media.so", "new media layer");
    site.publish("update/movara/up.txt", list_of(site, "2.1",
                                                 {{"/v2.1/movara", "Folder: "},
                                                  {"/v2.1/libmovara_media.so", "Folder: LibAV"}}));
    const std::string signed_output =
        run_tool("sign '" + secret.string() + "' '" + site.www.string() + "'", status);
    ASSERT_EQ(status, 0) << signed_output;
    EXPECT_TRUE(fs::exists(site.www / "v2.1/movara.sig"));
    EXPECT_TRUE(fs::exists(site.www / "update/movara/up.txt.sig"));

    // Another key does not trust it; the one the command printed does.
    EXPECT_EQ(run_chain(site, site.keys()).outcome, "no list");
    // The install below works on what this run staged, hence an assertion that stops the test.
    ASSERT_EQ(run_chain(site, {*key}).outcome, "done");
    // Ends with a separator, since file names are appended to it directly below.
    const std::string program = canonical_program_dir(site.program);
    const InstallResult installed = install_update(
        site.program, {"movara", {program + "movara", program + "LibAV/libmovara_media.so"}});
    ASSERT_TRUE(installed.ok) << installed.message;
    EXPECT_EQ(test::read_file(site.program / "movara"), "new program");
    EXPECT_EQ(test::read_file(site.program / "LibAV" / "libmovara_media.so"), "new media layer");
    EXPECT_EQ(test::read_file(site.program / "Help.html"), "old help");

    // A list that places a file outside the program folder is not signed at all.
    site.publish("update/movara/up.txt",
                 list_of(site, "2.2", {{"/v2.1/movara", "Folder: ..\\.."}}));
    run_tool("sign '" + secret.string() + "' '" + site.www.string() + "'", status);
    EXPECT_NE(status, 0);
}

} // namespace
} // namespace movara
