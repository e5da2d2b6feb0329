#pragma once
// Numbers as the catalogue, the settings lists and the option builder write and read
// them. Decimal separator is always "."; Movara does not follow the locale here
// because the same texts are stored in format.dat, User.ini and option strings.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace movara {

// Shortest general form with at most 15 significant digits and no exponent for
// ordinary values: 128, 29.97, 23.976, 1.33333333333333.
std::string real_text(double value);

// Nearest integer, halves to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
int64_t round_half_even(double value);

// A decimal integer with an optional sign and nothing around it.
std::optional<int64_t> parse_integer(std::string_view text);

// A plain decimal number ("29.97", "-3", ".5"); nothing else around it.
std::optional<double> parse_real(std::string_view text);

} // namespace movara
