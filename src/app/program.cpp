#include "app/program.h"

#include "app/main_window.h"
#include "app/startup.h"
#include "base/app_state.h"
#include "conversion/output_folder.h"
#include "crop_control/crop_controller.h"
#include "effects_control/effects_controller.h"
#include "job_list/job_list_controller.h"
#include "profile_choice/profile_controller.h"
#include "run_control/run_controller.h"
#include "update/help_menu.h"

#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <iterator>

namespace movara {

Program::Program(AppState& state, MediaLibrary& media, DesktopOpen& desktop)
    : state_(state), media_(media), desktop_(desktop), form_(std::make_unique<TForm1>()) {
    TForm1& f = *form_;
    QObject::connect(f.KivButton5, &QAbstractButton::clicked, &f, [this] {
        TForm1& w = *form_;
        const QString folder =
            QFileDialog::getExistingDirectory(&w, QStringLiteral("Output"), w.video_name1->text());
        if (!folder.isEmpty()) {
            w.video_name1->setText(folder);
            set_output_dir(state_.run, state_.paths, folder.toStdString());
        }
    });
    QObject::connect(f.bsSkinButton1, &QPushButton::clicked, &f, [this] {
        open_output_folder(form_->video_name1->text().toStdString(), desktop_);
    });
    QObject::connect(&f, &TForm1::closing, &f, [this] {
        if (run_) {
            run_->FormClose();
        }
    });
}

Program::~Program() {
    form_.reset(); // the widgets go before the models they show
}

bool Program::FormCreate() {
    TForm1& f = *form_;
    f.placeOnScreen();
    const StartupOutcome outcome = run_creation_sequence(state_, media_);
    if (!outcome.ok) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Movara"),
                        QString::fromStdString(outcome.message), QMessageBox::Ok, &f);
        box.setObjectName(QStringLiteral("StartupFailure"));
        box.exec();
        return false;
    }
    f.video_name1->setText(QString::fromStdString(state_.run.OutputDir));

    JobListWidgets jobs;
    jobs.window = &f;
    jobs.Tree1 = f.Tree1;
    jobs.MAIN_LOGO = f.MAIN_LOGO;
    jobs.Panel1 = f.Panel1;
    jobs.Label7 = f.Label7;
    jobs.Label8 = f.Label8;
    jobs.Video_size = f.Video_size;
    jobs.video_quality = f.video_quality;
    jobs.audio_quality = f.audio_quality;
    jobs.KivButton_add = f.KivButton_add;
    jobs.KivButton_ADD1 = f.KivButton_ADD1;
    jobs.N1231 = f.menu.N1231;
    jobs.N34531 = f.menu.N34531;
    jobs.OpenDialog1 = f.OpenDialog1;
    jobs.mmoLog = f.mmoLog;
    CommandControls& c = jobs.commands;
    c.KivButton_remove = f.KivButton_remove;
    c.button_effect = f.button_effect;
    c.button_merge = f.button_merge;
    c.button_clip = f.button_clip;
    c.Button_Crop = f.Button_Crop;
    c.KivButton_RUN = f.KivButton_RUN;
    c.Information1 = f.menu.Information1;
    c.Remove2 = f.menu.Remove2;
    c.Clear1 = f.menu.Clear1;
    c.SelectAll1 = f.menu.SelectAll1;
    c.CheckAll1 = f.menu.CheckAll1;
    c.UncheckAll1 = f.menu.UncheckAll1;
    c.casdf1 = f.menu.casdf1;
    c.Merge1 = f.menu.Merge1;
    c.Clip1 = f.menu.Clip1;
    c.Crop1 = f.menu.Crop1;
    c.Effects1 = f.menu.Effects1;
    c.StartConversion1 = f.menu.StartConversion1;
    jobList_ = std::make_unique<JobListController>(state_.jobs, state_.profiles, media_, jobs);
    jobList_->heldOff = [this] { return run_ && run_->showing(); };
    QObject::connect(&f, &TForm1::treePainted, jobList_.get(), &JobListController::treePainted);

    ProfileWidgets profiles;
    profiles.window = &f;
    profiles.profile_bar = f.profile_bar;
    profiles.Button_set = f.Button_set;
    profiles.ProfileSettings1 = f.menu.ProfileSettings1;
    profiles.casdf1 = f.menu.casdf1;
    profiles.ChangeProfile1 = jobList_->popup().ChangeProfile1;
    profiles_ =
        std::make_unique<ProfileController>(state_.profiles, state_.jobs, state_.paths,
                                            jobList_->tree(), jobList_->settings(), profiles);
    profiles_->profileApplied = [this] { jobList_->updateEnabling(); };
    return true;
}

void Program::setDialogs(TForm_info* info, TForm_About* about) {
    jobList_->setInfoDialog(info);
    TForm1& f = *form_;
    auto* help = new HelpMenu(state_.paths, *about, desktop_, &f);
    QObject::connect(f.menu.HomePage1, &QAction::triggered, help, &HelpMenu::HomePage1Click);
    QObject::connect(f.menu.ProductPage1, &QAction::triggered, help, &HelpMenu::ProductPage1Click);
    QObject::connect(f.menu.Help2, &QAction::triggered, help, &HelpMenu::Help2Click);
    QObject::connect(f.menu.Email1, &QAction::triggered, help, &HelpMenu::Email1Click);
    QObject::connect(f.menu.About1, &QAction::triggered, help, &HelpMenu::About1Click);
}

void Program::setProfileDialogs(TForm_seting* seting, TForm_SavePro* savePro) {
    profiles_->setProfileDialogs(seting, savePro);
}

void Program::setRunWindows(TForm_Convert* convert, TForm_Preferences* preferences, Power& power) {
    TForm1& f = *form_;
    RunWidgets w;
    w.window = &f;
    w.Tree1 = f.Tree1;
    w.KivButton_RUN = f.KivButton_RUN;
    w.StartConversion1 = f.menu.StartConversion1;
    w.N5671 = f.menu.N5671;
    std::copy(std::begin(f.menu.AfterDone), std::end(f.menu.AfterDone), std::begin(w.AfterDone));
    run_ = std::make_unique<RunController>(state_.run, state_.paths, jobList_->tree(), media_, w,
                                           *convert, *preferences, desktop_, power);
    // The files handed over during the run wait until it has ended.
    run_->runEnded = [this] { jobList_->openFiles({}); };
}

void Program::setEffectEditor(TForm_effect* editor) {
    TForm1& f = *form_;
    EffectsWidgets w;
    w.window = &f;
    w.button_effect = f.button_effect;
    w.Effects1 = f.menu.Effects1;
    w.Effect1 = jobList_->popup().Effect1;
    effects_ = std::make_unique<EffectsController>(state_.run, state_.paths, jobList_->tree(),
                                                   jobList_->preview(), media_, *editor, w);
    effects_->edited = [this] { jobList_->updateEnabling(); };
}

void Program::setCropEditor(TForm_crop* editor) {
    TForm1& f = *form_;
    CropWidgets w;
    w.Button_Crop = f.Button_Crop;
    w.Crop1 = f.menu.Crop1;
    w.AddCrop1 = jobList_->popup().AddCrop1;
    crop_ =
        std::make_unique<CropController>(jobList_->tree(), jobList_->preview(), media_, *editor, w);
    crop_->edited = [this] { jobList_->updateEnabling(); };
}

} // namespace movara
