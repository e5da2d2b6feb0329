#include "app/crop_controller.h"

#include "editing/crop_editor.h"
#include "editing/crop_editor_model.h"
#include "jobs/job_list_ports.h"
#include "jobs/job_tree.h"
#include "platform/media_library.h"

#include <QAbstractButton>
#include <QAction>

namespace movara {

CropController::CropController(JobTree& tree, PreviewPort& preview, MediaLibrary& media,
                               TForm_crop& editor, const CropWidgets& widgets, QObject* parent)
    : QObject(parent), tree_(tree), preview_(preview), editor_(editor) {
    editor_.attach(media.api());
    connect(widgets.Button_Crop, &QAbstractButton::clicked, this,
            &CropController::Button_CropClick);
    // The menu items are enabled by the same rules as the button and call it directly.
    for (QAction* item : {widgets.Crop1, widgets.AddCrop1}) {
        connect(item, &QAction::triggered, this, &CropController::Button_CropClick);
    }
}

void CropController::Button_CropClick() {
    JobNode* selected = tree_.first_selected();
    if (selected == nullptr) {
        return;
    }
    JobNode* job = TopJobOf(selected); // CurrentJob
    if (job->record.IsMerge) {
        return;
    }
    preview_.stop(true); // the editor reads the file itself
    // The job's own file: with several jobs selected the preview may show another.
    if (!editor_.edit(job->record, job->record.SourceFile)) {
        return;
    }
    RebuildCropBranch(tree_, *job);
    if (edited) {
        edited();
    }
}

} // namespace movara
