/*
 * Builds the preferences dialog at fixed pixel places and binds its controls to the Preferences
 * model in both directions. A user's change passes through a guarded slot straight to a setter of
 * the model, while refresh copies the model into the controls with refreshing_ set, so that its
 * own writes are not taken for edits. attach supplies the model and makes the connections, so it
 * has to come before the dialog is used. Opening the dialog calls the model's Activate, and reject
 * calls its Cancel.
 */
#include "app/preferences_dialog.h"

#include "base/preferences.h"
#include "controls/kiv_button.h"
#include "controls/widget_place.h"
#include "platform/desktop_open.h"
#include "platform/machine.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>

#include <limits>

namespace movara {

namespace {

QLabel* caption(QWidget* parent, const char* text, int x, int y, int w) {
    auto* l = place<QLabel>(parent, "", x, y, w, 18);
    l->setText(QString::fromLatin1(text));
    return l;
}

// Every group made here starts at x 12 and is 416 wide, which leaves 12 free at the right of the
// 440 wide dialog.
QGroupBox* group(QWidget* parent, const char* name, const char* title, int y, int h) {
    auto* g = place<QGroupBox>(parent, name, 12, y, 416, h);
    g->setTitle(QString::fromLatin1(title));
    return g;
}

// The length comes from the array's type. Items keep the array's order, and the connected slots
// pass an item's index to the model as the value, so reordering an array changes what a stored
// value means.
template <std::size_t N> void fill(QComboBox* box, const char* const (&items)[N]) {
    for (const char* item : items) {
        box->addItem(QString::fromLatin1(item));
    }
}

TKivButton* browseButton(QWidget* parent, const char* name, const char* does, int x, int y) {
    auto* b = new TKivButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->SetPicture(QStringLiteral(":/pictures/browse.png"));
    b->move(x, y);
    // No text is set on the button, so the same words serve screen readers and the tooltip.
    b->setAccessibleName(QString::fromLatin1(does));
    b->setToolTip(QString::fromLatin1(does));
    return b;
}

} // namespace

TForm_Preferences::TForm_Preferences(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form_Preferences"));
    setWindowTitle(QStringLiteral("Preferences"));
    setModal(true);
    // A dialog frame without minimise or maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // There is no layout to adapt the controls, so the size is fixed as well. The bottom row
    // starts at 562 and is 28 high, so it ends at 590, 12 above the lower edge.
    setFixedSize(440, 602);
    build();
}

// Each group's top and height are literal numbers: the first ends at 8 + 56 = 64 and the second
// starts at 72. A group that grows therefore means moving everything below it and the dialog's
// height. Nothing is connected yet, so filling the boxes here changes no preference.
void TForm_Preferences::build() {
    QGroupBox* after = group(this, "grpAfterDone", "After Done", 8, 56);
    QLabel* action = caption(after, "Action:", 12, 24, 60);
    ComboBox1 = place<QComboBox>(after, "ComboBox1", 80, 22, 250, 22);
    action->setBuddy(ComboBox1);
    fill(ComboBox1, kAfterDoneItems);

    grpPriority = group(this, "grpPriority", "Thread Priority", 72, 56);
    grpPriorityItems = new QButtonGroup(grpPriority);
    for (int i = 0; i < 6; ++i) {
        // The step is 67 and the width 66, so the last button starts at 12 + 5 * 67 = 347 and ends
        // at 413, just inside the 416 wide group.
        auto* r = place<QRadioButton>(grpPriority, "", 12 + i * 67, 24, 66, 20);
        r->setObjectName(QStringLiteral("grpPriority_%1").arg(i));
        r->setText(QString::fromLatin1(kPriorityItems[i]));
        // The id is the priority's value: idClicked hands it to set_priority, and refresh finds
        // the button by it.
        grpPriorityItems->addButton(r, i);
    }

    // Ours, below the priority the conversions run at: how many run at once.
    QGroupBox* conversions = group(this, "grpConversions", "Conversions", 136, 52);
    QLabel* at_once = caption(conversions, kSimultaneousCaption, 12, 22, 170);
    ComboSimultaneous = place<QComboBox>(conversions, "ComboSimultaneous", 186, 20, 120, 22);
    at_once->setBuddy(ComboSimultaneous);
    ComboSimultaneous->setAccessibleName(QStringLiteral("Simultaneous conversions"));
    ComboSimultaneous->setToolTip(
        QStringLiteral("How many files are converted at the same time. Automatic chooses "
                       "from the processor cores, the memory and the files' profiles."));
    // Has to be the first item, because offerSimultaneous takes the number of items in the box as
    // the next count to add.
    ComboSimultaneous->addItem(QString::fromLatin1(kSimultaneousAutomatic));
    offerSimultaneous(simultaneous_offered(this_machine().cores, 0));

    QGroupBox* snapshot = group(this, "grpSnapshot", "Snapshot", 192, 120);
    QLabel* folder = caption(snapshot, "Snapshot Folder:", 12, 24, 100);
    Edit2 = place<QLineEdit>(snapshot, "Edit2", 12, 44, 300, 22);
    folder->setBuddy(Edit2);
    Edit2->setReadOnly(true);
    Edit2->setAccessibleName(QStringLiteral("Snapshot Folder"));
    KivButton1 = browseButton(snapshot, "KivButton1", "Choose Snapshot Folder", 318, 44);
    bsSkinButton4 = place<QPushButton>(snapshot, "bsSkinButton4", 350, 43, 54, 24);
    bsSkinButton4->setText(QStringLiteral("Open"));
    bsSkinButton4->setAccessibleName(QStringLiteral("Open Snapshot Folder"));
    bsSkinButton4->setToolTip(QStringLiteral("Open Snapshot Folder"));
    QLabel* format = caption(snapshot, "Format:", 12, 80, 50);
    ComboBox2 = place<QComboBox>(snapshot, "ComboBox2", 64, 78, 210, 22);
    format->setBuddy(ComboBox2);
    fill(ComboBox2, kSnapshotFormatItems);
    QLabel* statistics = caption(snapshot, "Statistics:", 284, 80, 60);
    Edit4 = place<QSpinBox>(snapshot, "Edit4", 284, 96, 60, 20);
    statistics->setBuddy(Edit4);
    Edit4->setAccessibleName(QStringLiteral("Statistics"));
    Edit4->setAccessibleDescription(QStringLiteral("Snapshots taken"));
    // Read-only stops typing but not setValue, which is how refresh and the Zero button change the
    // number.
    Edit4->setReadOnly(true);
    Edit4->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // A spin box ends at 99 by default and would clamp any larger count that refresh puts in.
    Edit4->setRange(0, std::numeric_limits<int>::max());
    bsSkinButton1 = place<QPushButton>(snapshot, "bsSkinButton1", 350, 94, 54, 24);
    bsSkinButton1->setText(QStringLiteral("Zero"));
    bsSkinButton1->setAccessibleName(QStringLiteral("Zero Statistics"));

    QGroupBox* sound = group(this, "grpSound", "Sound", 320, 80);
    Sound_complete = place<QCheckBox>(sound, "Sound_complete", 12, 22, 390, 20);
    Sound_complete->setText(QStringLiteral("Play sound then the conversion finished."));
    Edit3 = place<QLineEdit>(sound, "Edit3", 12, 48, 360, 22);
    Edit3->setReadOnly(true);
    Edit3->setAccessibleName(QStringLiteral("Sound File"));
    KivButton2 = browseButton(sound, "KivButton2", "Choose Sound File", 378, 48);

    QGroupBox* clip = group(this, "grpClip", "Clip", 408, 52);
    // Narrower than the other groups: it ends at 12 + 236 = 248, 8 before the appearance group
    // beside it.
    clip->resize(236, clip->height());
    caption(clip, "Mode:", 12, 22, 40);
    // Clip_1 and Clip_2 share a parent, so Qt lets only one of them be checked, and connecting
    // Clip_1 alone is enough.
    Clip_1 = place<QRadioButton>(clip, "Clip_1", 56, 22, 90, 20);
    Clip_1->setText(QStringLiteral("Accuracy"));
    Clip_2 = place<QRadioButton>(clip, "Clip_2", 150, 22, 80, 20);
    Clip_2->setText(QStringLiteral("Speed"));

    // Beside the clip mode: the scheme of the windows.
    QGroupBox* look = place<QGroupBox>(this, "grpAppearance", 256, 408, 172, 52);
    look->setTitle(QStringLiteral("Appearance"));
    ComboAppearance = place<QComboBox>(look, "ComboAppearance", 12, 20, 148, 22);
    fill(ComboAppearance, kAppearanceItems);
    ComboAppearance->setAccessibleName(QStringLiteral("Appearance"));

    QGroupBox* update = group(this, "grpUpdate", "Update", 468, 80);
    update_check = place<QCheckBox>(update, "update_check", 12, 22, 220, 20);
    update_check->setText(QStringLiteral("Check for updates automatically:"));
    ComboBox3 = place<QComboBox>(update, "ComboBox3", 236, 20, 120, 22);
    fill(ComboBox3, kUpdateIntervalItems);
    ComboBox3->setAccessibleName(QStringLiteral("Update Interval"));
    Button_now = place<QPushButton>(update, "Button_now", 12, 48, 90, 24);
    Button_now->setText(QStringLiteral("Update Now"));

    DefaultButton = place<QPushButton>(this, "DefaultButton", 12, 562, 80, 28);
    DefaultButton->setText(QStringLiteral("Default"));
    Button_OK = place<QPushButton>(this, "Button_OK", 258, 562, 80, 28);
    Button_OK->setText(QStringLiteral("OK"));
    Button_OK->setDefault(true);
    button_cancel = place<QPushButton>(this, "button_cancel", 348, 562, 80, 28);
    button_cancel->setText(QStringLiteral("Cancel"));
}

// Only the addresses are kept, so both objects must live as long as the dialog is in use. Call it
// once: a second call would connect every control again, and one change would then reach its
// setter twice.
void TForm_Preferences::attach(Preferences& preferences, DesktopOpen& desktop) {
    prefs_ = &preferences;
    desktop_ = &desktop;
    connectControls();
    refresh();
}

void TForm_Preferences::connectControls() {
    Preferences& p = *prefs_;
    // Wraps a setter so that it runs only outside refresh. The flag is read when the signal fires,
    // not when the connection is made, and the parameter pack lets one wrapper take the int, bool
    // or text that the different signals carry.
    const auto guarded = [this](auto change) {
        return [this, change](auto... value) {
            if (!refreshing_) {
                change(value...);
            }
        };
    };
    connect(ComboBox1, &QComboBox::currentIndexChanged, this,
            guarded([&p](int i) { p.set_after_done(i); }));
    connect(grpPriorityItems, &QButtonGroup::idClicked, this,
            guarded([&p](int i) { p.set_priority(i); }));
    // The field is read-only, so a new text comes from KivButton1Click or from refresh, and only
    // the first gets past the guard.
    connect(Edit2, &QLineEdit::textChanged, this,
            guarded([&p](const QString& t) { p.set_snapshot_folder(t.toStdString()); }));
    connect(ComboBox2, &QComboBox::currentIndexChanged, this,
            guarded([&p](int i) { p.set_snapshot_format(i); }));
    connect(Edit4, &QSpinBox::valueChanged, this,
            guarded([&p](int v) { p.set_snapshot_count(v); }));
    connect(Sound_complete, &QCheckBox::toggled, this,
            guarded([&p](bool on) { p.set_play_sound(on); }));
    connect(Edit3, &QLineEdit::textChanged, this,
            guarded([&p](const QString& t) { p.set_sound_file(t.toStdString()); }));
    // toggled fires in both directions: choosing Speed switches Clip_1 off, and the false that
    // arrives here turns accuracy off in the model.
    connect(Clip_1, &QRadioButton::toggled, this,
            guarded([&p](bool on) { p.set_clip_accuracy(on); }));
    connect(update_check, &QCheckBox::toggled, this,
            guarded([&p](bool on) { p.set_auto_update(on); }));
    connect(ComboBox3, &QComboBox::currentIndexChanged, this,
            guarded([&p](int i) { p.set_update_interval(i); }));

    connect(ComboAppearance, &QComboBox::currentIndexChanged, this,
            guarded([&p](int i) { p.set_appearance(i); }));
    // Item 0 is Automatic, item n the count n.
    connect(ComboSimultaneous, &QComboBox::currentIndexChanged, this,
            guarded([&p](int i) { p.set_simultaneous(i); }));

    connect(KivButton1, &TKivButton::clicked, this, &TForm_Preferences::KivButton1Click);
    connect(KivButton2, &TKivButton::clicked, this, &TForm_Preferences::KivButton2Click);
    connect(bsSkinButton4, &QPushButton::clicked, this,
            [this] { desktop_->open_local(Edit2->text().toStdString()); });
    // Goes through the spin box, whose valueChanged then sets the model's count. If the box
    // already shows 0 no signal follows and nothing is written.
    connect(bsSkinButton1, &QPushButton::clicked, this, [this] { Edit4->setValue(0); });
    connect(DefaultButton, &QPushButton::clicked, this, [this] { prefs_->Default(); });
    // Every edit is in the model already, so OK has nothing to copy and just closes with 1, which
    // is QDialog::Accepted.
    connect(Button_OK, &QPushButton::clicked, this, [this] { done(1); });
    connect(button_cancel, &QPushButton::clicked, this, &TForm_Preferences::button_cancelClick);
}

void TForm_Preferences::refresh() {
    if (prefs_ == nullptr) {
        return;
    }
    const Preferences& p = *prefs_;
    // Setting a control emits its change signal at once. Without the flag those signals would call
    // the setters while some controls still show old values, so it stays set until the last
    // control is done.
    refreshing_ = true;
    ComboBox1->setCurrentIndex(p.after_done());
    // button returns null for an id that no button has; the selection then stays as it was.
    if (QAbstractButton* r = grpPriorityItems->button(p.priority())) {
        r->setChecked(true);
    }
    Edit2->setText(QString::fromStdString(p.snapshot_folder()));
    ComboBox2->setCurrentIndex(p.snapshot_format());
    Edit4->setValue(static_cast<int>(p.snapshot_count()));
    Sound_complete->setChecked(p.play_sound());
    Edit3->setText(QString::fromStdString(p.sound_file()));
    Clip_1->setChecked(p.clip_accuracy());
    Clip_2->setChecked(!p.clip_accuracy());
    update_check->setChecked(p.auto_update());
    ComboBox3->setCurrentIndex(p.update_interval());
    ComboAppearance->setCurrentIndex(static_cast<int>(p.appearance()));
    // The stored count may lie above what this machine was offered, say 12 in a list that ends at
    // 8. The list has to grow first, because an index past its end would leave the box with no
    // item chosen.
    offerSimultaneous(p.simultaneous());
    ComboSimultaneous->setCurrentIndex(p.simultaneous());
    // The model decides whether these fields can be used, so they are set anew after every
    // refresh.
    Edit3->setEnabled(p.sound_file_enabled());
    KivButton2->setEnabled(p.sound_file_enabled());
    ComboBox3->setEnabled(p.update_interval_enabled());
    refreshing_ = false;
}

// With Automatic at index 0, the number of items is also the next count: a box holding Automatic,
// 1 and 2 has three items, so 3 is added next. If `most` is already listed nothing happens, and
// items are not removed, so calling it again is harmless.
void TForm_Preferences::offerSimultaneous(int most) {
    for (int count = ComboSimultaneous->count(); count <= most; ++count) {
        ComboSimultaneous->addItem(QString::number(count));
    }
}

void TForm_Preferences::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for instance when a minimised window is
    // restored. It is not a new opening, so Activate must not run again in the middle of the
    // editing.
    if (prefs_ != nullptr && !event->spontaneous()) {
        prefs_->Activate();
    }
}

void TForm_Preferences::KivButton1Click() {
    const QString start = QString::fromStdString(prefs_->snapshot_folder());
    const QString folder =
        chooseFolder
            ? chooseFolder(start)
            : QFileDialog::getExistingDirectory(this, QStringLiteral("Snapshot Folder"), start);
    // An empty answer means the choice was cancelled and leaves the folder alone. Otherwise
    // setting the field is enough, as its textChanged connection passes the folder to the model.
    if (!folder.isEmpty()) {
        Edit2->setText(folder);
    }
}

// Made at its first use and kept, so that it opens where it was left; a file dialog
// runs a thread of its own while it exists.
QFileDialog* TForm_Preferences::soundDialog() {
    if (OpenDialog1 == nullptr) {
        // This dialog is the parent, so the file dialog is deleted with it.
        OpenDialog1 = new QFileDialog(this, QStringLiteral("Sound"));
        OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
        OpenDialog1->setNameFilter(QStringLiteral("Wave File (*.wav)"));
        OpenDialog1->setFileMode(QFileDialog::ExistingFile);
    }
    return OpenDialog1;
}

// chooseSoundFile takes the place of the file dialog when it is set. Otherwise soundDialog() has
// to be called first in the condition, since it creates the OpenDialog1 that the second half
// reads. Cancelling leaves `file` empty and the sound as it was.
void TForm_Preferences::KivButton2Click() {
    QString file;
    if (chooseSoundFile) {
        file = chooseSoundFile();
    } else if (soundDialog()->exec() == QDialog::Accepted &&
               !OpenDialog1->selectedFiles().isEmpty()) {
        file = OpenDialog1->selectedFiles().first();
    }
    if (!file.isEmpty()) {
        Edit3->setText(file);
    }
}

void TForm_Preferences::button_cancelClick() {
    reject();
}

// Esc and the title bar's close button come here too (QDialog::closeEvent rejects), so
// all three put the values back.
void TForm_Preferences::reject() {
    // Before attach there is no model to put back, and the dialog merely closes.
    if (prefs_ != nullptr) {
        prefs_->Cancel();
    }
    // The result 2 is neither QDialog::Accepted (1) nor Rejected (0), so QDialog emits finished
    // but neither accepted nor rejected; code waiting for rejected would not hear of a Cancel.
    done(2);
}

} // namespace movara
