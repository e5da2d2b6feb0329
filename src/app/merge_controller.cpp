/*
 * Carries the Merge command from the button or the menu item through to the rebuilt job list:
 * button_mergeClick lets the model prepare its lists from the tree, shows the editor modally on
 * that model, and rebuilds the tree only when the editor was accepted. One model serves every
 * opening and stays attached to the editor in between.
 */
#include "app/merge_controller.h"

#include "base/app_state.h"
#include "editing/merge_editor.h"
#include "editing/merge_editor_model.h"
#include "jobs/job_list_ports.h"
#include "jobs/job_tree.h"

#include <QAbstractButton>
#include <QAction>

namespace movara {

MergeController::MergeController(JobListState& jobs, const ProfileState& profiles, JobTree& tree,
                                 JobSettingsPort& settings, media::Prober& prober,
                                 TForm_Merge& editor, const MergeWidgets& widgets, QObject* parent)
    : QObject(parent), profiles_(profiles), tree_(tree), settings_(settings), prober_(prober),
      editor_(editor), editorAlive_(&editor), w_(widgets),
      model_(std::make_unique<MergeEditorModel>(jobs)) {
    connect(w_.button_merge, &QAbstractButton::clicked, this, &MergeController::button_mergeClick);
    // The menu item acts only while the button is enabled.
    connect(w_.Merge1, &QAction::triggered, this, [this] {
        if (w_.button_merge->isEnabled()) {
            button_mergeClick();
        }
    });
}

MergeController::~MergeController() {
    // This runs before model_ is destroyed, so the editor lets go of a model that still exists. If
    // the editor died first the QPointer is null and editor_ must not be touched.
    if (editorAlive_) {
        editor_.attach(nullptr);
    }
}

bool MergeController::showing() const {
    return editor_.isVisible();
}

bool MergeController::button_mergeClick() {
    if (!model_->Prepare(tree_)) {
        return false; // a merge job without a name: the window stays shut
    }
    editor_.attach(model_.get());
    const bool ok = editor_.exec() == QDialog::Accepted;
    if (ok) {
        model_->Rebuild(tree_, prober_, settings_, profiles_.DefaultProfile);
    } // Cancel: the job list is as it was
    // Runs after OK and Cancel alike, once exec has returned; a refused Prepare leaves earlier and
    // does not get here.
    if (ended) {
        ended();
    }
    return ok;
}

} // namespace movara
