// The main window's side of the effects editor: opening it on the selected job with
// the film clip ready, and the "Effect" branch after OK.

#include "app/main_window.h"
#include "base/app_state.h"
#include "conversion/conversion_run.h"
#include "editing/effects_editor.h"
#include "editing/effects_editor_model.h"
#include "jobs/job_tree.h"
#include "media/frame_reader.h"
#include "platform/media_library.h"

#include <QAbstractButton>
#include <QAction>
#include <QMessageBox>
#include <QTreeView>

namespace movara {

// Puts the effects editor to work on the selected job. setEffectEditor has to run before a click
// can do anything: it stores the editor, hands it the media api and the film held in the shared
// state, and connects the button and the menu items. A click then goes through button_effectClick,
// which opens the film file, lets the editor work on the job's record, and rebuilds the job's
// effect branch in the tree when the edit is accepted.
void TForm1::setEffectEditor(TForm_effect* editor) {
    Form_effect = editor;
    editor->attach(media_.api(), state_.OldFilm);
    if (auto* button = findChild<QAbstractButton*>(QStringLiteral("button_effect"))) {
        connect(button, &QAbstractButton::clicked, this, &TForm1::button_effectClick);
    }
    // The menu items act only while the button is enabled.
    const auto viaButton = [this] {
        auto* button = findChild<QAbstractButton*>(QStringLiteral("button_effect"));
        if (button != nullptr && button->isEnabled()) {
            button_effectClick();
        }
    };
    for (const char* name : {"Effects1", "Effect1"}) {
        if (QAction* item = action(name)) {
            connect(item, &QAction::triggered, this, viaButton);
        }
    }
}

void TForm1::button_effectClick() {
    JobNode* selected = jobTree_->first_selected();
    if (Form_effect == nullptr || selected == nullptr) {
        return;
    }
    // The film is opened anew on each click, before the editor shows; a missing reader and a
    // failed open end in the same message.
    media::FrameReader* film = state_.OldFilm.film;
    if (film == nullptr || !film->open(state_.paths.program_dir + kFilmTextureFile)) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Movara"),
                        QStringLiteral("Can not find required files, please reinstall!"),
                        QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("EffectMessage"));
        box.exec();
        return;
    }
    // The selection may be a node inside a job, while the record belongs to the top one.
    JobNode* job = TopJobOf(selected); // CurrentJob
    // The file in the preview wins; the job's source file serves only when the preview has none.
    const std::string file =
        preview_.PreviewFile().empty() ? job->record.SourceFile : preview_.PreviewFile();
    if (!Form_effect->edit(job->record, file)) {
        return;
    }
    RebuildEffectBranch(*jobTree_, *job);
    updateEnabling();
}

} // namespace movara
