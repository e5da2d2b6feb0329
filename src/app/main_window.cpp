#include "app/main_window.h"

#include "app/startup.h"
#include "base/app_state.h"
#include "base/settings.h"
#include "controls/kiv_button.h"
#include "controls/widget_place.h"
#include "jobs/add_files.h"
#include "jobs/job_tree.h"
#include "jobs/selection_rules.h"
#include "media/prober.h"
#include "platform/media_library.h"
#include "preview/preview_pane.h"
#include "profiles/job_settings.h"
#include "profiles/profile_bar.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTreeView>
#include <QUrl>

namespace movara {

namespace {

QLabel* label(QWidget* parent, const char* name, const QString& text, int x, int y, int w = 80) {
    auto* l = place<QLabel>(parent, name, x, y, w, 16);
    l->setText(text);
    return l;
}

// A picture button of the main window, sized by its strip. It carries what it does
// as its accessible name and tool tip; disabled until the command can run.
TKivButton* pictureButton(QWidget* parent, const char* name, const QString& does,
                          const char* picture, int x, int y) {
    auto* b = new TKivButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->SetPicture(QStringLiteral(":/pictures/%1.png").arg(QLatin1String(picture)));
    b->move(x, y);
    b->setAccessibleName(does);
    b->setToolTip(does);
    b->setEnabled(false);
    return b;
}

} // namespace

void TForm1::buildControls() {
    previewPane_ = new PreviewPane(this);
    Panel1 = previewPane_->Panel1;
    Label7 = previewPane_->Label7;
    Label8 = previewPane_->Label8;

    label(this, "Label4", QStringLiteral("Resolution:"), 20, 351, 72);
    Video_size = place<QComboBox>(this, "Video_size", 94, 347, 107, 20);
    label(this, "Label5", QStringLiteral("Video Bit Rate:"), 20, 378, 72);
    video_quality = place<QComboBox>(this, "video_quality", 94, 375, 107, 20);
    label(this, "Label6", QStringLiteral("Audio Bit Rate:"), 20, 406, 72);
    audio_quality = place<QComboBox>(this, "audio_quality", 94, 404, 107, 20);
    for (auto [box, name] : {std::pair{Video_size, "Resolution"},
                             {video_quality, "Video Bit Rate"},
                             {audio_quality, "Audio Bit Rate"}}) {
        box->setAccessibleName(QString::fromLatin1(name));
    }
    Button_set = place<QPushButton>(this, "Button_set", 212, 402, 61, 18);
    Button_set->setText(QStringLiteral("Advanced"));
    Button_set->setEnabled(false);

    Tree1 = place<QTreeView>(this, "Tree1", 300, 23, 518, 368);
    Tree1->setAccessibleName(QStringLiteral("Jobs"));

    // The start panel covers the empty list and invites adding files.
    MAIN_LOGO = place<QWidget>(this, "MAIN_LOGO", 299, 23, 520, 369);
    MAIN_LOGO->setAttribute(Qt::WA_StyledBackground);
    auto* logo = new QLabel(MAIN_LOGO);
    logo->setObjectName(QStringLiteral("MAIN_LOGO_picture"));
    logo->setGeometry(0, 0, 520, 369);
    logo->setPixmap(QPixmap(QStringLiteral(":/pictures/start_panel.png")));
    pictureButton(MAIN_LOGO, "KivButton_add", QStringLiteral("Add Files"), "big_add", 139, 120);

    pictureButton(this, "KivButton_ADD1", QStringLiteral("Add Files"), "add", 314, 396);
    pictureButton(this, "KivButton_remove", QStringLiteral("Remove"), "remove", 404, 396);
    const struct {
        const char* name;
        const char* caption;
        int x;
    } tools[] = {{"button_merge", "Merge", 505},
                 {"button_clip", "Clip", 584},
                 {"Button_Crop", "Crop", 664},
                 {"button_effect", "Effect", 744}};
    for (const auto& t : tools) {
        auto* b = place<QPushButton>(this, t.name, t.x, 400, 65, 25);
        b->setText(QString::fromLatin1(t.caption));
        b->setEnabled(false);
    }

    label(this, "Label1", QStringLiteral("Profile:"), 54, 465, 40);
    profile_bar = new ProfileBar(this);
    profile_bar->setGeometry(94, 460, 488, 21);

    label(this, "Label2", QStringLiteral("Output:"), 52, 496, 42);
    video_name1 = place<QLineEdit>(this, "video_name1", 94, 492, 465, 18);
    video_name1->setReadOnly(true);
    video_name1->setAccessibleName(QStringLiteral("Output folder"));
    auto* browse = pictureButton(this, "KivButton5", QStringLiteral("Choose Output Folder"),
                                 "browse", 562, 492);
    browse->setEnabled(true);
    connect(browse, &TKivButton::clicked, this, &TForm1::KivButton5Click);
    auto* open = place<QPushButton>(this, "bsSkinButton1", 592, 490, 46, 21);
    open->setText(QStringLiteral("Open"));
    connect(open, &QPushButton::clicked, this, &TForm1::bsSkinButton1Click);

    KivButton_RUN =
        pictureButton(this, "KivButton_RUN", QStringLiteral("Start Conversion"), "run", 714, 445);

    OpenDialog1 = new QFileDialog(this, QStringLiteral("Add Files"));
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
}

void TForm1::buildMenus() {
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    MainMenu->setNativeMenuBar(false);
    MainMenu->setGeometry(0, 0, 824, 22);

    auto item = [this](QMenu* menu, const char* name, const QString& caption, bool enabled) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        a->setEnabled(enabled);
        return a;
    };
    QMenu* file = MainMenu->addMenu(QStringLiteral("File"));
    item(file, "N1231", QStringLiteral("Add Files"), true);
    item(file, "N34531", QStringLiteral("Add Folder"), true);
    item(file, "Information1", QStringLiteral("Information"), false);
    item(file, "N5671", QStringLiteral("Preferences..."), false);
    file->addSeparator()->setObjectName(QStringLiteral("N2"));
    connect(item(file, "Exit1", QStringLiteral("Exit"), true), &QAction::triggered, this,
            &QWidget::close);

    QMenu* edit = MainMenu->addMenu(QStringLiteral("Edit"));
    item(edit, "Remove2", QStringLiteral("Remove"), false);
    item(edit, "Clear1", QStringLiteral("Clear"), false);
    item(edit, "SelectAll1", QStringLiteral("Select All"), false);
    item(edit, "ProfileSettings1", QStringLiteral("Profile Settings"), false);
    item(edit, "CheckAll1", QStringLiteral("Check All"), false);
    item(edit, "UncheckAll1", QStringLiteral("Uncheck All"), false);

    QMenu* tools = MainMenu->addMenu(QStringLiteral("Tools"));
    item(tools, "casdf1", QStringLiteral("Add Profile"), false);
    item(tools, "Merge1", QStringLiteral("Merge"), false);
    item(tools, "Clip1", QStringLiteral("Clip"), false);
    item(tools, "Crop1", QStringLiteral("Crop"), false);
    item(tools, "Effects1", QStringLiteral("Effects"), false);

    QMenu* actions = MainMenu->addMenu(QStringLiteral("Actions"));
    item(actions, "StartConversion1", QStringLiteral("Start Conversion"), false);
    QMenu* afterDone = actions->addMenu(QStringLiteral("After Done"));
    afterDone->menuAction()->setObjectName(QStringLiteral("AfterDone1"));
    auto* group = new QActionGroup(afterDone);
    const struct {
        const char* name;
        const char* caption;
    } choices[] = {{"NoActions1", "No Action"},
                   {"Exit3", "Exit"},
                   {"OpenDestinationFolder1", "Open Destination Folder"},
                   {"ExitandOpenDestinaltionFolder1", "Exit and Open Destination Folder"},
                   {"RestartComputer1", "Restart Computer"},
                   {"ShutDown1", "Shut Down"}};
    for (const auto& c : choices) {
        QAction* a = item(afterDone, c.name, QString::fromLatin1(c.caption), true);
        a->setCheckable(true);
        a->setActionGroup(group);
    }
    group->actions().first()->setChecked(true);

    QMenu* help = MainMenu->addMenu(QStringLiteral("Help"));
    item(help, "HomePage1", QStringLiteral("Home Page"), true);
    item(help, "ProductPage1", QStringLiteral("Product Page"), true);
    item(help, "Help2", QStringLiteral("Help"), true);
    item(help, "Email1", QStringLiteral("Email"), true);
    item(help, "About1", QStringLiteral("About"), true);
}

bool TForm1::FormCreate() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.x() + area.width() / 2 - width() / 2,
             area.y() + area.height() / 2 - height() / 2);
    }
    OpenDialog1->setFileMode(QFileDialog::ExistingFiles);
    OpenDialog1->setOption(QFileDialog::ReadOnly, false);
    MAIN_LOGO->move(299, 23);
    MAIN_LOGO->raise();

    const StartupOutcome outcome = run_creation_sequence(state_, media_);
    if (!outcome.ok) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Movara"),
                        QString::fromStdString(outcome.message), QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("StartupFailure"));
        box.exec();
        return false;
    }
    video_name1->setText(QString::fromStdString(state_.OutputDir));
    showProfileOnBar();
    createJobList();
    buildProfileMenu();
    return true;
}

void TForm1::showProfileOnBar() {
    profile_bar->setProfile(QString::fromStdString(state_.BarCaption), state_.BarCategory);
}

void TForm1::bringToFront() {
    if (isMinimized()) {
        showNormal();
    }
    show();
    raise();
    activateWindow();
}

void TForm1::KivButton5Click() {
    const QString folder =
        QFileDialog::getExistingDirectory(this, QStringLiteral("Output"), video_name1->text());
    if (folder.isEmpty()) {
        return;
    }
    video_name1->setText(folder);
    state_.OutputDir = folder.toStdString();
    Settings(state_.paths).set_text(keys::OutputDir, state_.OutputDir);
}

void TForm1::bsSkinButton1Click() {
    // The default output folder does not exist before the first conversion; opening
    // it should still show the user where the files will go.
    QDir().mkpath(video_name1->text());
    QDesktopServices::openUrl(QUrl::fromLocalFile(video_name1->text()));
}

void TForm1::closeEvent(QCloseEvent* event) {
    FormClose();
    QWidget::closeEvent(event);
    event->accept();
}

// Only a program that has started a conversion has an engine to stop.
void TForm1::FormClose() {
    if (!state_.RunStartedOnce || closeStepDone_) {
        return;
    }
    closeStepDone_ = true;
    stopEngine();
}

} // namespace movara
