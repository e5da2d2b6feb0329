/*
 * Checks the conversions between numbers and text as tables of inputs and expected results, where
 * a text that is refused in whole or in part yields an empty optional and not a partial value.
 */
#include "base/number_text.h"

#include <gtest/gtest.h>

namespace movara {
namespace {

// No trailing zeros and no exponent: 25.0 gives 25, and the endless 4.0 / 3.0 stops after fifteen
// significant digits.
TEST(NumberText, RealTextIsTheShortestPlainForm) {
    const struct {
        double value;
        const char* text;
    } rows[] = {
        {128, "128"},
        {29.97, "29.97"},
        {23.976, "23.976"},
        {25.0, "25"},
        {4.0 / 3.0, "1.33333333333333"},
        {0.5, "0.5"},
        {-12.25, "-12.25"},
        {0, "0"},
        {1e20, "100000000000000000000"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(real_text(row.value), row.text) << row.value;
    }
}

// A tie goes to the even neighbour, so 2.5 falls to 2 while 3.5 rises to 4; 2.5001 is no tie and
// gives 3.
TEST(NumberText, RoundsHalvesToEven) {
    const struct {
        double value;
        int64_t rounded;
    } rows[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {179.99, 180}};
    for (const auto& row : rows) {
        EXPECT_EQ(round_half_even(row.value), row.rounded) << row.value;
    }
}

TEST(NumberText, ParsesOnlyWholeNumbers) {
    EXPECT_EQ(parse_integer("42"), 42);
    EXPECT_EQ(parse_integer("-7"), -7);
    EXPECT_EQ(parse_integer("+7"), 7);
    for (const char* bad : {"", " 1", "1 ", "1.5", "abc", "0x10", "+-1", "12a"}) {
        EXPECT_FALSE(parse_integer(bad).has_value()) << bad;
    }
    EXPECT_DOUBLE_EQ(*parse_real("29.97"), 29.97);
    EXPECT_DOUBLE_EQ(*parse_real(".5"), 0.5);
    EXPECT_DOUBLE_EQ(*parse_real("-3"), -3);
    for (const char* bad : {"", "1e5", "29.97 fps", "nan", " 1"}) {
        EXPECT_FALSE(parse_real(bad).has_value()) << bad;
    }
}

} // namespace
} // namespace movara
