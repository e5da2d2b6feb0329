/*
 * Builds a fixed-size modal form at absolute positions and fills it with the texts of one media
 * file at a time. showFor runs the whole course: loadFile reads the file through the prober,
 * fillBoxes copies the texts into the widgets, the dialog runs, and the prober is closed. The
 * widgets are made once in the constructor and reused, so each load has to overwrite every one of
 * them. A caller using loadFile alone has to close the prober itself after a success.
 */
#include "jobs/info_dialog.h"

#include "jobs/file_info.h"
#include "media/prober.h"
#include "platform/desktop_open.h"

#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace movara {

namespace {

// Captions run from 22 to 102 (108 - 22 - 6 = 80 wide), which leaves six pixels before the boxes.
constexpr int kBoxLeft = 108;
constexpr int kBoxHeight = 22;
constexpr int kCaptionLeft = 22;

// Makes a read-only box and its caption at the same height; `parent` owns both, so the returned
// pointer must not be deleted. `what` is the accessible name, needed beside the caption because
// captions repeat: "Codec:" stands under both Video and Audio.
QLineEdit* box(QWidget* parent, const char* name, const QString& caption, const QString& what,
               int top, int width) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(kBoxLeft, top, width, kBoxHeight);
    edit->setReadOnly(true);
    edit->setAccessibleName(what);
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name) + QStringLiteral("_caption"));
    label->setGeometry(kCaptionLeft, top, kBoxLeft - kCaptionLeft - 6, kBoxHeight);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setBuddy(edit);
    return edit;
}

// A group title with a rule after it, where the boxes of one kind begin.
void heading(QWidget* parent, const QString& title, int top) {
    auto* label = new QLabel(title, parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    // Measured with the bold font the label uses, since the plain font would give a different
    // width.
    const int textWidth = QFontMetrics(bold).horizontalAdvance(title);
    label->setGeometry(kCaptionLeft - 6, top, textWidth + 4, 18);
    auto* rule = new QFrame(parent);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    // The rule starts just after the title and ends at 441, the right edge of the boxes (108 +
    // 333). A title 30 wide puts its start at 56 and makes it 385 long.
    const int ruleLeft = kCaptionLeft - 6 + textWidth + 10;
    rule->setGeometry(ruleLeft, top + 9, 441 - ruleLeft, 2);
}

} // namespace

// The desktop is held by reference, so one passed in has to outlive the dialog.
TForm_info::TForm_info(QWidget* parent, DesktopOpen* desktop)
    : QDialog(parent), desktop_(desktop != nullptr ? *desktop : system_desktop_open()) {
    setObjectName(QStringLiteral("Form_info"));
    setWindowTitle(QStringLiteral("Information"));
    setModal(true);
    // No layout manages the children, so they would not follow a change of size. A new row means
    // moving everything below it and raising this height.
    setFixedSize(482, 712);

    heading(this, QStringLiteral("File"), 14);
    Edit1 = box(this, "Edit1", QStringLiteral("Name:"), QStringLiteral("File name"), 40, 333);
    Edit2 = box(this, "Edit2", QStringLiteral("Duration:"), QStringLiteral("Duration"), 67, 333);
    Edit3 = box(this, "Edit3", QStringLiteral("Bit rate:"), QStringLiteral("Overall bit rate"), 95,
                333);
    // Narrower than the other boxes: it ends at 393, so the Open button fits from 396 to the
    // common right edge at 441.
    edit4 = box(this, "edit4", QStringLiteral("Folder:"), QStringLiteral("Folder"), 123, 285);
    Button_Open = new QPushButton(QStringLiteral("Open"), this);
    Button_Open->setObjectName(QStringLiteral("Button_Open"));
    Button_Open->setGeometry(396, 121, 45, 26);
    Button_Open->setAccessibleName(QStringLiteral("Open Folder"));
    Button_Open->setToolTip(QStringLiteral("Show the folder of the file"));
    // Otherwise the button would become the default while it has the focus, and Enter would open
    // the folder instead of pressing OK.
    Button_Open->setAutoDefault(false);
    connect(Button_Open, &QPushButton::clicked, this, &TForm_info::Button_OpenClick);
    edit5 = box(this, "edit5", QStringLiteral("Size:"), QStringLiteral("File size"), 151, 333);
    edit6 = box(this, "edit6", QStringLiteral("Created:"), QStringLiteral("Created"), 179, 333);

    heading(this, QStringLiteral("Video"), 222);
    edit7 = box(this, "edit7", QStringLiteral("Codec:"), QStringLiteral("Video codec"), 248, 333);
    edit8 = box(this, "edit8", QStringLiteral("Picture size:"), QStringLiteral("Picture size"), 276,
                333);
    edit9 =
        box(this, "edit9", QStringLiteral("Frame rate:"), QStringLiteral("Frame rate"), 304, 333);

    heading(this, QStringLiteral("Audio"), 346);
    edit10 = box(this, "edit10", QStringLiteral("Codec:"), QStringLiteral("Audio codec"), 372, 333);
    edit11 = box(this, "edit11", QStringLiteral("Bit rate:"), QStringLiteral("Audio bit rate"), 400,
                 333);
    edit12 = box(this, "edit12", QStringLiteral("Sample rate:"), QStringLiteral("Sample rate"), 428,
                 333);
    edit13 = box(this, "edit13", QStringLiteral("Channels:"), QStringLiteral("Channels"), 456, 333);
    // Made by hand because box() only makes single-line edits; the caption repeats its geometry,
    // one box high, so that it sits beside the first line.
    SoundTracks = new QPlainTextEdit(this);
    SoundTracks->setObjectName(QStringLiteral("SoundTracks"));
    SoundTracks->setGeometry(kBoxLeft, 484, 333, 66);
    SoundTracks->setReadOnly(true);
    // Each track keeps to one line; a long one is scrolled sideways rather than broken.
    SoundTracks->setLineWrapMode(QPlainTextEdit::NoWrap);
    SoundTracks->setAccessibleName(QStringLiteral("Sound tracks"));
    auto* tracksLabel = new QLabel(QStringLiteral("Tracks:"), this);
    tracksLabel->setObjectName(QStringLiteral("SoundTracks_caption"));
    tracksLabel->setGeometry(kCaptionLeft, 484, kBoxLeft - kCaptionLeft - 6, kBoxHeight);
    tracksLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    tracksLabel->setBuddy(SoundTracks);

    heading(this, QStringLiteral("Subtitles"), 566);
    SubtitleTracks = new QPlainTextEdit(this);
    SubtitleTracks->setObjectName(QStringLiteral("SubtitleTracks"));
    SubtitleTracks->setGeometry(kBoxLeft, 592, 333, 52);
    SubtitleTracks->setReadOnly(true);
    SubtitleTracks->setLineWrapMode(QPlainTextEdit::NoWrap);
    SubtitleTracks->setAccessibleName(QStringLiteral("Subtitle tracks"));
    auto* subtitlesLabel = new QLabel(QStringLiteral("Tracks:"), this);
    subtitlesLabel->setObjectName(QStringLiteral("SubtitleTracks_caption"));
    subtitlesLabel->setGeometry(kCaptionLeft, 592, kBoxLeft - kCaptionLeft - 6, kBoxHeight);
    subtitlesLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    subtitlesLabel->setBuddy(SubtitleTracks);

    // OK and Cancel both just close the dialog, since nothing in it can be edited and showFor
    // ignores which was pressed.
    Button_OK = new QPushButton(QStringLiteral("OK"), this);
    Button_OK->setObjectName(QStringLiteral("Button_OK"));
    Button_OK->setGeometry(275, 668, 80, 26);
    Button_OK->setDefault(true);
    connect(Button_OK, &QPushButton::clicked, this, &QDialog::accept);
    Button_Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    Button_Cancel->setObjectName(QStringLiteral("Button_Cancel"));
    Button_Cancel->setGeometry(361, 668, 80, 26);
    connect(Button_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TForm_info::showFor(const std::string& path, media::Prober& prober) {
    if (!loadFile(path, prober)) {
        return false;
    }
    // The dialog is reused, so the focus could still be where it was left at the last showing.
    Button_OK->setFocus();
    // Blocks until the dialog is closed. The prober stays open on this file all that time and is
    // released only afterwards.
    exec();
    prober.close();
    return true;
}

// The texts are gathered in a local first and the boxes touched only after success, so a failure
// leaves the previous file's texts in place. The prober is closed on failure too, but left open on
// success.
bool TForm_info::loadFile(const std::string& path, media::Prober& prober) {
    FileInfoTexts texts;
    if (!read_file_info(prober, path, texts)) {
        prober.close();
        return false;
    }
    fillBoxes(texts);
    return true;
}

// Pairs each box with its text; a new box needs a row here or it stays empty. The pointers refer
// into `t`, which outlives the loop.
void TForm_info::fillBoxes(const FileInfoTexts& t) {
    const std::pair<QLineEdit*, const std::string*> boxes[] = {
        {Edit1, &t.file_name},    {Edit2, &t.duration},        {Edit3, &t.bit_rate},
        {edit4, &t.folder},       {edit5, &t.file_size},       {edit6, &t.created},
        {edit7, &t.video_codec},  {edit8, &t.picture_size},    {edit9, &t.frame_rate},
        {edit10, &t.audio_codec}, {edit11, &t.audio_bit_rate}, {edit12, &t.sample_rate},
        {edit13, &t.channels},
    };
    for (const auto& [edit, text] : boxes) {
        // An empty text matters as well: it clears what the previous file left in the box.
        edit->setText(QString::fromStdString(*text));
        edit->setCursorPosition(0); // long paths show their beginning
    }
    // Puts line breaks between the lines only, so no blank line follows the last track, and an
    // empty list clears the box.
    auto joined = [](const std::vector<std::string>& lines) {
        QStringList out;
        for (const std::string& line : lines) {
            out << QString::fromStdString(line);
        }
        return out.join(QLatin1Char('\n'));
    };
    SoundTracks->setPlainText(joined(t.sound_tracks));
    SubtitleTracks->setPlainText(joined(t.subtitle_tracks));
}

// Takes the folder from the box itself, so the one opened is the one shown. The box is empty
// before the first load and when the report's path had no folder; the click then does nothing.
void TForm_info::Button_OpenClick() {
    if (!edit4->text().isEmpty()) {
        desktop_.open_local(edit4->text().toStdString());
    }
}

} // namespace movara
