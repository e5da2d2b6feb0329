#pragma once
// What a job's source file holds: file, video and audio facts in thirteen read-only
// boxes, and a list of its sound tracks. Created once at start-up and shown modally for one file at
// a time; the texts come from FileInfoTexts.

#include <QDialog>
#include <string>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace movara {

class DesktopOpen;
struct FileInfoTexts;

namespace media {
class Prober;
}

class TForm_info : public QDialog {
    Q_OBJECT
public:
    // `desktop` opens the folder for "Open"; the system's desktop when null.
    explicit TForm_info(QWidget* parent = nullptr, DesktopOpen* desktop = nullptr);

    // Opens `path` with `prober`, fills the boxes and shows the dialog modally; the
    // prober is closed again when the dialog closes. A file the prober cannot open
    // shows nothing, not even a message, and gives false.
    bool showFor(const std::string& path, media::Prober& prober);

    // The first half of showFor: opens the file and fills the boxes without showing
    // the dialog. False, with the prober closed and the boxes as they were, when the
    // file cannot be opened.
    bool loadFile(const std::string& path, media::Prober& prober);

    // The boxes, top to bottom: file name, duration, bit rate, folder, size, created;
    // video codec, picture size, frame rate; audio codec, bit rate, sample rate,
    // channels (of the default sound track); then the list of every sound track.
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QLineEdit* edit4 = nullptr;
    QLineEdit* edit5 = nullptr;
    QLineEdit* edit6 = nullptr;
    QLineEdit* edit7 = nullptr;
    QLineEdit* edit8 = nullptr;
    QLineEdit* edit9 = nullptr;
    QLineEdit* edit10 = nullptr;
    QLineEdit* edit11 = nullptr;
    QLineEdit* edit12 = nullptr;
    QLineEdit* edit13 = nullptr;
    // Every sound track of the file, one a line.
    QPlainTextEdit* SoundTracks = nullptr;
    QPlainTextEdit* SubtitleTracks = nullptr; // numbered as the settings' "Burn in" counts
    QPushButton* Button_Open = nullptr;
    QPushButton* Button_OK = nullptr;
    QPushButton* Button_Cancel = nullptr;

private:
    void fillBoxes(const FileInfoTexts& texts);
    void Button_OpenClick();

    DesktopOpen& desktop_;
};

} // namespace movara
