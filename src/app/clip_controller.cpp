/*
 * Runs the clip editor on the top job of the selection and, once a clip is stored, rebuilds that
 * job's branch and reports the change through edited. The constructor ties the editor and the
 * preview to each other and leads the button and both menu items to one handler. That handler
 * stops playback, holds the window, runs the editor and releases the window, in this order.
 */
#include "app/clip_controller.h"

#include "editing/clip_editor.h"
#include "editing/clip_editor_model.h"
#include "jobs/job_tree.h"
#include "preview/preview_handlers.h"

#include <QAbstractButton>
#include <QAction>

namespace movara {

ClipController::ClipController(JobTree& tree, PreviewHandlers& preview, TForm_clip& editor,
                               const ClipWidgets& widgets, QObject* parent)
    : QObject(parent), tree_(tree), preview_(preview), editor_(editor), w_(widgets) {
    editor_.attach(preview_);
    preview_.set_clip_editor(&editor_);
    connect(w_.button_clip, &QAbstractButton::clicked, this, &ClipController::button_clipClick);
    // The menu items act only while the button is enabled.
    for (QAction* item : {w_.Clip1, w_.AddClip1}) {
        connect(item, &QAction::triggered, this, [this] {
            if (w_.button_clip->isEnabled()) {
                button_clipClick();
            }
        });
    }
}

bool ClipController::showing() const {
    return editor_.isVisible();
}

void ClipController::button_clipClick() {
    JobNode* selected = tree_.first_selected();
    if (selected == nullptr) {
        return;
    }
    JobNode* job = TopJobOf(selected); // CurrentJob
    if (job->record.IsMerge) {
        return;
    }
    preview_.stop(true); // the main window's playback ends before the editor borrows it
    if (w_.window != nullptr) {
        hold_.hold(w_.window);
    }
    const bool stored = editor_.edit(job->record, job->record.SourceFile);
    // Released before the result is looked at, so a cancelled edit gives the window its controls
    // back too.
    hold_.release();
    if (!stored || (job->record.ClipStart == 0 && job->record.ClipEnd == 0)) {
        return;
    }
    RebuildClipBranch(tree_, *job);
    if (edited) {
        edited();
    }
}

} // namespace movara
