#pragma once
// The main window's side of the merge editor: "Merge" and Tools -> "Merge" prepare the
// editor's lists from the job list, show TForm_Merge modally, and after OK rebuild the
// job list from the lists. The rules live in MergeEditorModel; this connects the
// window's commands to it. GUI thread only.

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QAbstractButton;
class QAction;

namespace movara {

namespace media {
class Prober;
}

struct JobListState;
struct ProfileState;
class JobSettingsPort;
class JobTree;
class MergeEditorModel;
class TForm_Merge;

// The main window's commands that open the editor.
struct MergeWidgets {
    QAbstractButton* button_merge = nullptr;
    QAction* Merge1 = nullptr; // Tools -> "Merge"
};

class MergeController : public QObject {
    Q_OBJECT
public:
    // The prober is the job list's: the rebuild reads every file that comes back.
    MergeController(JobListState& jobs, const ProfileState& profiles, JobTree& tree,
                    JobSettingsPort& settings, media::Prober& prober, TForm_Merge& editor,
                    const MergeWidgets& widgets, QObject* parent = nullptr);
    ~MergeController() override;

    // The Merge command: true when OK rebuilt the job list.
    bool button_mergeClick();

    MergeEditorModel& model() const { return *model_; }
    // The editor shows: the job list must not change under it (OK rebuilds the list
    // from what the editor was opened with), so files handed over meanwhile wait.
    bool showing() const;

    // The editor has closed (after OK's rebuild): waiting files and the job list's
    // enabling follow.
    std::function<void()> ended;

private:
    const ProfileState& profiles_;
    JobTree& tree_;
    JobSettingsPort& settings_;
    media::Prober& prober_;
    TForm_Merge& editor_;
    // The editor shows the model: it is detached when the controller goes first.
    QPointer<TForm_Merge> editorAlive_;
    MergeWidgets w_;
    // Lives as long as the window: MergeNameCounter counts on across openings.
    std::unique_ptr<MergeEditorModel> model_;
};

} // namespace movara
