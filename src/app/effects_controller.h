#pragma once
// The main window's side of the effects editor: "Effect", Tools -> "Effects" and the
// tree's "Add Effect" open it on the selected job with the film clip ready, and the
// job's "Effect" branch follows OK. The editor's rules live in EffectEditorModel; this
// connects the window's commands to it. GUI thread only.

#include <QObject>

#include <functional>

class QAbstractButton;
class QAction;
class QWidget;

namespace movara {

struct AppPaths;
struct RunState;
class JobTree;
class MediaLibrary;
class TForm_effect;

// The main window's commands that open the editor.
struct EffectsWidgets {
    QWidget* window = nullptr; // parent of the message box
    QAbstractButton* button_effect = nullptr;
    QAction* Effects1 = nullptr; // Tools -> "Effects"
    QAction* Effect1 = nullptr;  // the tree's "Add Effect"
};

class EffectsController : public QObject {
    Q_OBJECT
public:
    // `run` holds the old-film state the conversion shares; its film clip reader is
    // set by the run controller, which therefore exists first.
    EffectsController(RunState& run, const AppPaths& paths, JobTree& tree, MediaLibrary& media,
                      TForm_effect& editor, const EffectsWidgets& widgets,
                      QObject* parent = nullptr);

    // Opens the editor on the selected job's top job (the button's command).
    void button_effectClick();

    // OK has changed the job's effects: the job list's enabling follows.
    std::function<void()> edited;

private:
    RunState& run_;
    const AppPaths& paths_;
    JobTree& tree_;
    TForm_effect& editor_;
    EffectsWidgets w_;
};

} // namespace movara
