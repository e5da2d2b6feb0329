#pragma once
// Where downloaded update files go, and Update.dat, the hand-over from Movara to the
// upgrade helper. Shared by both programs; plain C++ with the standard library only.
//
// A download never writes into place: each file is received into the staging folder
// (kStagingFolder in the program folder, mirroring the file's place below the program
// folder) and only the upgrade helper, after Movara has ended, moves it into place.
// So a failed or cancelled download leaves the installation as it was.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace movara {

// Receives the files of a download; removed after every download that fails and after
// every install.
inline constexpr const char* kStagingFolder = ".movara-update";
// Holds the files an install replaces until it has finished.
inline constexpr const char* kBackupFolder = ".movara-backup";
inline constexpr const char* kUpdateDat = "Update.dat";
// The upgrade helper's plan while it installs: present from before its first change to
// the program folder until it has cleaned up. Its presence means an install stopped
// half-way.
inline constexpr const char* kInstallJournal = ".movara-journal";
// The helper's file name in the program folder.
inline constexpr const char* kUpgradeProgram = "upgrade";

// The file name of a download: the URL's text after its last "/" (the whole URL when
// it has none).
std::string url_file_name(std::string_view url);

// The place below the program folder of the file `url` listed with `folder_line`:
// the folder line without its first 8 characters (a shorter line means no folder),
// one leading separator dropped, "\" read as "/", then the URL's file name. Nothing
// unless every step of that place is a plain name: an empty, "." or ".." step (a
// further leading separator, an absolute path, "a//b", "./x"), or a control character
// (below 0x20, or DEL) anywhere, is refused; so are Update.dat, anything in the
// staging or backup folder or the journal, and the user's own Setup.ini, User.ini and
// Uninstall.txt.
std::optional<std::string> target_relative_path(std::string_view folder_line, std::string_view url);

// The same check for a relative path read back from Update.dat.
bool is_safe_relative_path(std::string_view relative);

// Whether an install of an update was stopped half-way in `program_dir`: the helper
// must finish or undo it before anything else runs there.
bool install_interrupted(const std::filesystem::path& program_dir);

// Whether `target` lies inside `program_dir` once every symbolic link on its way that
// exists (the file itself included) is resolved. `program_dir` must exist.
bool resolves_inside(const std::filesystem::path& program_dir, const std::filesystem::path& target);

// The program folder as both programs name it in Update.dat: canonical, with "/" at
// the end.
std::string canonical_program_dir(const std::filesystem::path& dir);

// Update.dat: the running executable's file name, then the full path of every
// downloaded file in download order; each line ended by CR LF.
struct UpdateDat {
    std::string program_name;
    std::vector<std::string> files;
    bool operator==(const UpdateDat&) const = default;
};

std::string format_update_dat(const UpdateDat& dat);
// Nothing when the text has no first line. Lines may end with LF or CR LF.
std::optional<UpdateDat> parse_update_dat(std::string_view text);

// Writes `text` to `path` through a temporary file renamed over it.
bool write_file_atomically(const std::filesystem::path& path, const std::string& text);

} // namespace movara
