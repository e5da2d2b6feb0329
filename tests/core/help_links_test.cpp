/*
 * Checks the addresses offered for help: built-in ones hold until a key in the [links] section of
 * the setup file replaces one, each key on its own, and the mail and help targets are made by
 * joining a fixed prefix or file name to a given address or folder.
 */
#include "update/help_links.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

namespace movara {
namespace {

TEST(HelpLinks, DefaultsLeadToTheVendorsSite) {
    test::TempDir dir;
    Settings settings(AppPaths::for_program_dir(dir.path().string()));
    HelpLinks links = read_help_links(settings);
    EXPECT_EQ(links.home_page, "https://movara.example.org/");
    EXPECT_EQ(links.product_page, "https://movara.example.org/converter/");
    EXPECT_EQ(links.email, "support@movara.example.org");
}

TEST(HelpLinks, SetupIniOverridesEachAddress) {
    test::TempDir dir;
    AppPaths paths = AppPaths::for_program_dir(dir.path().string());
    // No key for the home page is given, so that address must keep its default; the lines end in
    // \r\n and a further section follows, neither of which may end up in a value.
    test::write_file(paths.setup_ini(), "[links]\r\nproductpage=https://example.net/p\r\n"
                                        "Email=help@example.net\r\n[Setup]\r\nSound=0\r\n");
    HelpLinks links = read_help_links(Settings(paths));
    EXPECT_EQ(links.home_page, "https://movara.example.org/");
    EXPECT_EQ(links.product_page, "https://example.net/p");
    EXPECT_EQ(links.email, "help@example.net");
}

TEST(HelpLinks, MailAndHelpTargets) {
    EXPECT_EQ(mail_url("support@movara.example.org"), "mailto:support@movara.example.org");
    AppPaths paths{.program_dir = "/opt/movara/",
                   .settings_dir = "/home/u/.config/movara/",
                   .output_dir = "/home/u/Videos/Movara",
                   .snapshot_dir = "/home/u/Pictures/Movara",
                   .state_dir = "/home/u/.local/state/movara/"};
    EXPECT_EQ(help_file_path(paths), "/opt/movara/Help.html");
    EXPECT_STREQ(kVersionText, "2.0");
}

} // namespace
} // namespace movara
