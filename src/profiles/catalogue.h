#pragma once
// format.dat: the catalogue of built-in profiles.
//
// The file is read line by line in a fixed order (product line, tag lines, optional
// encoder and norm lines, lines that are skipped unread) until a line containing
// "</Product>". The entries are then sorted by category, keeping file order within a
// category, and the categories renumbered so they follow each other.

#include "base/format.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace movara {

// Where and why a catalogue could not be read. `line` counts from 1, as a text editor
// shows it.
struct CatalogueError {
    int line = 0;
    std::string message;
};

struct Catalogue {
    TProfileTable ProfileTable;
    int LastBuiltInProfile = -1; // index of the last entry; -1 when there is none
};

// Either the whole catalogue or the first error; never part of a table.
class CatalogueResult {
public:
    CatalogueResult(Catalogue catalogue) : value_(std::move(catalogue)) {}
    CatalogueResult(CatalogueError error) : error_(std::move(error)) {}

    bool ok() const { return value_.has_value(); }
    // Only when ok().
    Catalogue& value() { return *value_; }
    const Catalogue& value() const { return *value_; }
    // Only when !ok().
    const CatalogueError& error() const { return error_; }

private:
    std::optional<Catalogue> value_;
    CatalogueError error_;
};

// Parses the lines of format.dat (line 0 is never looked at).
CatalogueResult parse_catalogue(const std::vector<std::string>& lines);

// The lines of a text file, each without its ending (CR LF, LF or CR); a final line
// ending does not start another line. Nothing when the file cannot be read.
std::optional<std::vector<std::string>> read_text_lines(const std::string& path);

// The lines of a text, each ended by CR LF, LF or CR (the last one need not be ended).
std::vector<std::string> split_text_lines(std::string_view text);

// The value of a tag line: the text after the first ">" up to the next "<", or to the
// end of the line when no "<" follows. Without any ">", the text from the line's start.
std::string tag_value(const std::string& line);

// The name of a profile category (1..4) as the profile menu shows it; another number
// as its digits.
std::string category_name(int category);

} // namespace movara
