/*
 * Checks the JSON text written for one file's report, byte for byte. The first test gives
 * json_string difficult strings on their own; the second puts quotes and line breaks through
 * report_json and fixes the order of the keys, the number format and where null stands for an
 * empty value. Expected texts are compared whole, so even an added space or a moved key fails.
 */
#include "cli/json_line.h"

#include <gtest/gtest.h>

namespace movara::cli {
namespace {

TEST(JsonLine, StringsAreEscapedAndStayValidUtf8) {
    // U+FFFD as UTF-8. It replaces bad bytes one at a time: the three bytes of the encoded
    // surrogate become three of these, the two of the overlong slash become two.
    const std::string fffd = "\xEF\xBF\xBD";
    const struct {
        std::string name;
        // A std::string rather than a C string, so that the zero byte in "other controls" is kept
        // and has to come out escaped.
        std::string text;
        std::string json;
    } rows[] = {
        {"plain", "movie.mp4", "\"movie.mp4\""},
        {"empty", "", "\"\""},
        {"quote and backslash", "a \"b\" \\c", "\"a \\\"b\\\" \\\\c\""},
        {"short escapes", "1\n2\r3\t4\b5\f", "\"1\\n2\\r3\\t4\\b5\\f\""},
        {"other controls", std::string("\x01\x1f", 2) + std::string(1, '\0'),
         "\"\\u0001\\u001f\\u0000\""},
        {"slash and delete pass", "a/b\x7f", "\"a/b\x7f\""},
        {"utf-8 passes", "Été 日本 🎬", "\"Été 日本 🎬\""},
        {"a stray byte",
         "a\xff"
         "b",
         "\"a" + fffd + "b\""},
        {"a cut sequence at the end", "a\xc3", "\"a" + fffd + "\""},
        {"an overlong slash", "\xc0\xaf", "\"" + fffd + fffd + "\""},
        {"a surrogate", "\xed\xa0\x80", "\"" + fffd + fffd + fffd + "\""},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", "\"" + fffd + fffd + fffd + fffd + "\""},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(json_string(row.text), row.json) << row.name;
    }
}

TEST(JsonLine, AReportIsOneObjectOnOneLine) {
    FileReport failed;
    failed.input = "/videos/a \"b\".mp4";
    failed.profile = "WebM AV1 Video (1080p)";
    // Written with three decimals and rounded, giving 1.235; the second report never sets its time
    // and shows 0.000.
    failed.seconds = 1.23456;
    failed.result = "failed";
    failed.reason = "file not found";
    EXPECT_EQ(report_json(failed),
              "{\"input\":\"/videos/a \\\"b\\\".mp4\",\"output\":null,"
              "\"profile\":\"WebM AV1 Video (1080p)\",\"seconds\":1.235,\"result\":\"failed\","
              "\"reason\":\"file not found\",\"tracks\":[]}");

    FileReport converted;
    converted.input = "x\ny.avi";
    converted.output = "/out/x\ny_(new).mp4";
    converted.profile = "MP3 Audio";
    converted.result = "converted";
    // The last two values of a track are default and forced, and forced is false when left out. An
    // empty language turns into null, like the unset output and reason.
    converted.tracks = {{"video", "h264", "", true},
                        {"audio", "aac", "eng", true},
                        {"audio", "aac", "d\"e", false},
                        {"subtitle", "ass", "deu", false, true}};
    EXPECT_EQ(report_json(converted),
              "{\"input\":\"x\\ny.avi\",\"output\":\"/out/x\\ny_(new).mp4\","
              "\"profile\":\"MP3 Audio\",\"seconds\":0.000,\"result\":\"converted\","
              "\"reason\":null,\"tracks\":["
              "{\"kind\":\"video\",\"codec\":\"h264\",\"language\":null,\"default\":true,"
              "\"forced\":false},"
              "{\"kind\":\"audio\",\"codec\":\"aac\",\"language\":\"eng\",\"default\":true,"
              "\"forced\":false},"
              "{\"kind\":\"audio\",\"codec\":\"aac\",\"language\":\"d\\\"e\","
              "\"default\":false,\"forced\":false},"
              "{\"kind\":\"subtitle\",\"codec\":\"ass\",\"language\":\"deu\","
              "\"default\":false,\"forced\":true}]}");
}

} // namespace
} // namespace movara::cli
