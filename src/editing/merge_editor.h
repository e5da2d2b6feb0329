#pragma once
// The merge editor TForm_Merge: the plain jobs on the left, the merge jobs top right,
// the members of the current merge job below them, the two picture buttons between,
// and Merge, Split, Move Up, Move Down, OK and Cancel. Created once at start-up and
// shown modally by the main window's Merge command. The rules live in
// MergeEditorModel; this window shows its lists and forwards clicks, keys and focus
// changes to it.
//
// Keys: Tab moves between the controls; Enter or F2 on a merge job renames it, Enter,
// Up or Down ends the renaming and Esc drops it; Delete on a member gives it back to
// the sources; elsewhere Enter is OK and Esc is Cancel.

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace movara {

class MergeEditorModel;
class TKivButton;
enum class MergeFocus;

class TForm_Merge : public QDialog {
    Q_OBJECT
public:
    explicit TForm_Merge(QWidget* parent = nullptr);

    // The model the window shows; set before each exec() (the model has been
    // prepared from the job list).
    void attach(MergeEditorModel* model);
    MergeEditorModel* model() const { return model_; }

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* MergeNote = nullptr; // what the merge leaves out of its files
    QListWidget* ListBox1 = nullptr;
    QListWidget* ListBox2 = nullptr;
    QListWidget* ListBox3 = nullptr;
    TKivButton* KivButton_1 = nullptr;
    TKivButton* KivButton2 = nullptr;
    QPushButton* button_merge = nullptr;
    QPushButton* button_split = nullptr;
    QPushButton* Button_up = nullptr;
    QPushButton* button_down = nullptr;
    QPushButton* Button_OK = nullptr;
    QPushButton* button_cancel = nullptr;
    QLineEdit* Edit1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shows the model: the lists, their selection, the buttons' enabling, the edit box
    // and the focus it asks for.
    void render();
    // The two picture buttons' plates, in the scheme's colours and at the screen's density.
    void paintArrows();
    void act(void (MergeEditorModel::*operation)());
    void ListBox1Changed();
    void ListBox2Changed();
    void ListBox3Changed();
    void BeginRename();
    void placeEdit1();
    QWidget* widgetOf(MergeFocus focus) const;

    MergeEditorModel* model_ = nullptr;
    bool syncing_ = false; // the window itself is setting its lists
};

} // namespace movara
