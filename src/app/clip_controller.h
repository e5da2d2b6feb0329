#pragma once
// The main window's side of the clip editor: "Clip", Tools -> "Clip" and the tree's
// "Add Clip" open it on the selected job (never on a merge job) with the main
// window's player, whose events go to the editor while it is shown; the main window's
// controls stay off meanwhile. After OK the job's clip is on and its "Clip" branch
// shows the times. The editor's rules live in ClipEditorModel. GUI thread only.

#include "controls/control_hold.h"

#include <QObject>

#include <functional>

class QAbstractButton;
class QAction;
class QWidget;

namespace movara {

class JobTree;
class PreviewHandlers;
class TForm_clip;

// The main window's commands that open the editor.
struct ClipWidgets {
    QWidget* window = nullptr; // held off while the editor is shown
    QAbstractButton* button_clip = nullptr;
    QAction* Clip1 = nullptr;    // Tools -> "Clip"
    QAction* AddClip1 = nullptr; // the tree's "Add Clip"
};

class ClipController : public QObject {
    Q_OBJECT
public:
    ClipController(JobTree& tree, PreviewHandlers& preview, TForm_clip& editor,
                   const ClipWidgets& widgets, QObject* parent = nullptr);

    // Opens the editor on the selected job's top job (CurrentJob).
    void button_clipClick();
    bool showing() const;

    // OK has changed the job's clip: the job list's enabling follows.
    std::function<void()> edited;

private:
    JobTree& tree_;
    PreviewHandlers& preview_;
    TForm_clip& editor_;
    ClipWidgets w_;
    ControlHold hold_;
};

} // namespace movara
