#include "app/effects_controller.h"

#include "base/app_state.h"
#include "conversion/conversion_run.h"
#include "editing/effects_editor.h"
#include "editing/effects_editor_model.h"
#include "jobs/job_tree.h"
#include "jobs/selection_rules.h"
#include "media/frame_reader.h"
#include "platform/media_library.h"

#include <QAbstractButton>
#include <QAction>
#include <QMessageBox>

namespace movara {

EffectsController::EffectsController(RunState& run, const AppPaths& paths, JobTree& tree,
                                     MediaLibrary& media, TForm_effect& editor,
                                     const EffectsWidgets& widgets, QObject* parent)
    : QObject(parent), run_(run), paths_(paths), tree_(tree), editor_(editor), w_(widgets) {
    editor_.attach(media.api(), run_.OldFilm);
    connect(w_.button_effect, &QAbstractButton::clicked, this,
            &EffectsController::button_effectClick);
    // The menu items act only while the button is enabled.
    const auto viaButton = [this] {
        if (w_.button_effect->isEnabled()) {
            button_effectClick();
        }
    };
    for (QAction* item : {w_.Effects1, w_.Effect1}) {
        connect(item, &QAction::triggered, this, viaButton);
    }
}

void EffectsController::button_effectClick() {
    JobNode* selected = tree_.first_selected();
    if (selected == nullptr) {
        return;
    }
    media::FrameReader* film = run_.OldFilm.film;
    if (film == nullptr || !film->open(paths_.program_dir + kFilmTextureFile)) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Movara"),
                        QStringLiteral("Can not find required files, please reinstall!"),
                        QMessageBox::Ok, w_.window);
        box.setObjectName(QStringLiteral("EffectMessage"));
        box.exec();
        return;
    }
    JobNode* job = TopJobOf(selected); // CurrentJob
    // The picture of the job the levels go to: with several jobs selected the preview
    // may show another one, whose frame size would map the rectangle wrongly.
    if (!editor_.edit(job->record, SelectionRules::preview_path(selected))) {
        return;
    }
    RebuildEffectBranch(tree_, *job);
    if (edited) {
        edited();
    }
}

} // namespace movara
