#pragma once
// The main window's side of the crop editor: "Crop", Tools -> "Crop" and the tree's
// "Add Crop" open it on the selected job (never on a merge job), and after OK with a
// rectangle of some size the job's crop is on and its "Crop" branch shows the
// rectangle. The editor's rules live in CropEditorModel. GUI thread only.

#include <QObject>

#include <functional>

class QAbstractButton;
class QAction;

namespace movara {

class JobTree;
class MediaLibrary;
class PreviewPort;
class TForm_crop;

// The main window's commands that open the editor.
struct CropWidgets {
    QAbstractButton* Button_Crop = nullptr;
    QAction* Crop1 = nullptr;    // Tools -> "Crop"
    QAction* AddCrop1 = nullptr; // the tree's "Add Crop"
};

class CropController : public QObject {
    Q_OBJECT
public:
    CropController(JobTree& tree, PreviewPort& preview, MediaLibrary& media, TForm_crop& editor,
                   const CropWidgets& widgets, QObject* parent = nullptr);

    // Opens the editor on the selected job's top job (CurrentJob).
    void Button_CropClick();

    // OK has changed the job's crop: the job list's enabling follows.
    std::function<void()> edited;

private:
    JobTree& tree_;
    PreviewPort& preview_;
    TForm_crop& editor_;
};

} // namespace movara
