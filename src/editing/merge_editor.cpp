/*
 * Builds the merge dialog and keeps it in step with a MergeEditorModel that holds the state. User
 * actions travel one way: a click, key, selection change or focus change becomes a call on the
 * model, and render() then copies the model's lists, selection, enabling, edit box and focus back
 * into the widgets. Setting the widgets raises the same selection signals as the user does, so
 * syncing_ marks the time when the handlers must ignore them. The model is borrowed through
 * attach(); while it is null the handlers do nothing, and OK and Cancel still close the dialog.
 */
#include "editing/merge_editor.h"

#include "controls/kiv_button.h"
#include "controls/look_apply.h"
#include "controls/widget_place.h"
#include "editing/merge_editor_model.h"
#include "jobs/job_tree_adapter.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace movara {

namespace {

// The strip of a 30 x 30 picture button: normal, hover, pressed and disabled frames of
// a rounded plate with an arrow pointing right (towards the members) or left, in the
// scheme's colours, drawn at `ratio` device pixels per pixel.
QImage arrowStrip(bool right, const LookColours& colours, qreal ratio) {
    constexpr int kSide = 30;
    // The strip is drawn at one of two densities: a ratio of 1.0 gives 120 x 30 pixels, and
    // anything above it, such as 1.25, gives 240 x 60.
    const qreal scale = ratio > 1.0 ? 2.0 : 1.0;
    QImage strip(qRound(4 * kSide * scale), qRound(kSide * scale),
                 QImage::Format_ARGB32_Premultiplied);
    // Set before the painter opens, so that the coordinates below stay those of a 120 x 30 picture
    // at either density.
    strip.setDevicePixelRatio(scale);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor plates[4] = {QColor(0x2f, 0x6d, 0xb5), QColor(0x4a, 0x88, 0xd0),
                              QColor(0x22, 0x55, 0x8f), qcolor(colours.disabled_plate)};
    for (int frame = 0; frame < 4; ++frame) {
        // Left edge of the frame in the strip: 0, 30, 60 and 90.
        const qreal x = frame * kSide;
        QLinearGradient fill(0, 1, 0, kSide - 1);
        // The dark scheme's disabled plate is flat: a sheen would make it stand out.
        fill.setColorAt(0, frame == 3 && colours.dark ? plates[frame] : plates[frame].lighter(125));
        fill.setColorAt(1, plates[frame]);
        // The pen has to be set again for each frame, because drawing the arrow leaves it at
        // NoPen.
        p.setPen(QPen(plates[frame].darker(130), 1));
        p.setBrush(fill);
        // The outline runs from 1.5 to 28.5 and its pen is one wide, so it covers 1 to 29 and does
        // not spill into the neighbouring frame.
        p.drawRoundedRect(QRectF(x + 1.5, 1.5, kSide - 3, kSide - 3), 5, 5);
        // An arrow: a shaft and a head.
        QPainterPath arrow;
        // The arrow is mirrored about the frame's middle by exchanging tip and back; the neck
        // stays at 15 for both directions. In the hover frame (x = 30) a right arrow has its back
        // at 37, neck at 45 and tip at 53.
        const qreal tip = right ? x + 23 : x + 7;
        const qreal back = right ? x + 7 : x + 23;
        const qreal neck = right ? x + 15 : x + 15;
        arrow.moveTo(back, 12);
        arrow.lineTo(neck, 12);
        arrow.lineTo(neck, 7);
        arrow.lineTo(tip, 15);
        arrow.lineTo(neck, 23);
        arrow.lineTo(neck, 18);
        arrow.lineTo(back, 18);
        arrow.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(frame == 3 ? qcolor(colours.disabled_mark) : QColor(Qt::white));
        p.drawPath(arrow);
    }
    return strip;
}

// Makes a picture button without its picture: paintArrows() supplies that afterwards. It starts
// disabled and stays so until render() copies the model's flag.
TKivButton* arrowButton(QWidget* parent, const char* name, const QString& does, int x, int y) {
    auto* b = new TKivButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->move(x, y);
    b->setAccessibleName(does);
    b->setToolTip(does);
    b->setEnabled(false);
    return b;
}

// `text` is the short caption on the button, while `does` is the fuller sentence handed to
// assistive tools.
QPushButton* button(QWidget* parent, const char* name, const QString& text, const QString& does,
                    int x, int y) {
    auto* b = place<QPushButton>(parent, name, x, y, 75, 26);
    b->setText(text);
    b->setAccessibleName(does);
    // Enter presses the focused button; elsewhere it presses OK.
    b->setAutoDefault(true);
    return b;
}

QListWidget* list(QWidget* parent, const char* name, const QString& what, int x, int y, int w,
                  int h) {
    auto* l = place<QListWidget>(parent, name, x, y, w, h);
    l->setAccessibleName(what);
    // Rows are not edited by the list itself; the names in ListBox2 are changed through Edit1,
    // which lets the model decide when a renaming starts and ends.
    l->setEditTriggers(QAbstractItemView::NoEditTriggers);
    l->setIconSize(QSize(16, 16));
    l->setUniformItemSizes(true);
    // Long paths keep their folder's start and the file's name; the tip shows it whole.
    l->setTextElideMode(Qt::ElideMiddle);
    l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return l;
}

// Makes `widget` show `items` with `icon`, touching it only when they differ.
void showItems(QListWidget* widget, const std::vector<std::string>& items, const QIcon& icon) {
    // Comparing the counts first keeps items[i] in range below. Only texts are compared, in order,
    // and the loop stops at the first difference.
    bool same = widget->count() == static_cast<int>(items.size());
    for (int i = 0; same && i < widget->count(); ++i) {
        same =
            widget->item(i)->text() == QString::fromStdString(items[static_cast<std::size_t>(i)]);
    }
    if (same) {
        return;
    }
    // Refilling loses the selection, the current row and the scroll position, which is why equal
    // lists are left alone and why render() restores the selection after this call.
    widget->clear();
    for (const std::string& text : items) {
        auto* item = new QListWidgetItem(icon, QString::fromStdString(text));
        item->setToolTip(item->text());
        widget->addItem(item);
    }
}

// Makes `row` both the current and the selected row. A row outside the list, such as the model's
// -1, clears the two together, so that no stale current row remains.
void showIndex(QListWidget* widget, int row) {
    if (row < 0 || row >= widget->count()) {
        widget->clearSelection();
        widget->setCurrentRow(-1, QItemSelectionModel::Clear);
        return;
    }
    widget->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

} // namespace

TForm_Merge::TForm_Merge(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form_Merge"));
    setWindowTitle(QStringLiteral("Merge"));
    setModal(true);
    // The children below are placed at fixed coordinates, so the window has one size.
    setFixedSize(688, 436);
    // No system buttons: the window closes through OK, Cancel or Esc.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    Label1 = place<QLabel>(this, "Label1", 10, 8, 300, 16);
    Label1->setText(QStringLiteral("Files:"));
    Label2 = place<QLabel>(this, "Label2", 372, 8, 300, 16);
    Label2->setText(QStringLiteral("Merged items:"));
    Label3 = place<QLabel>(this, "Label3", 372, 176, 300, 16);
    Label3->setText(QStringLiteral("Files of the merged item, in joining order:"));

    ListBox1 = list(this, "ListBox1", QStringLiteral("Files that can be merged"), 8, 26, 312, 364);
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListBox2 = list(this, "ListBox2", QStringLiteral("Merged items"), 370, 26, 310, 142);
    ListBox2->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox3 =
        list(this, "ListBox3", QStringLiteral("Files of the merged item"), 370, 194, 310, 150);
    // Below the members: what the merge will not use of them (hidden when nothing).
    MergeNote = place<QLabel>(this, "MergeNote", 372, 348, 306, 46);
    MergeNote->setWordWrap(true);
    MergeNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    MergeNote->hide();
    ListBox3->setSelectionMode(QAbstractItemView::SingleSelection);
    Label1->setBuddy(ListBox1);
    Label2->setBuddy(ListBox2);
    Label3->setBuddy(ListBox3);

    KivButton_1 = arrowButton(
        this, "KivButton_1", QStringLiteral("Add the selected files to the merged item"), 330, 230);
    KivButton2 = arrowButton(this, "KivButton2",
                             QStringLiteral("Give the selected file back to the files"), 330, 280);
    paintArrows();

    button_merge = button(this, "button_merge", QStringLiteral("Merge"),
                          QStringLiteral("Merge the selected files"), 8, 400);
    button_split = button(this, "button_split", QStringLiteral("Split"),
                          QStringLiteral("Split the merged item"), 89, 400);
    Button_up = button(this, "Button_up", QStringLiteral("Move Up"),
                       QStringLiteral("Move the file up"), 370, 400);
    button_down = button(this, "button_down", QStringLiteral("Move Down"),
                         QStringLiteral("Move the file down"), 448, 400);
    Button_OK = button(this, "Button_OK", QStringLiteral("OK"), QStringLiteral("OK"), 527, 400);
    Button_OK->setDefault(true);
    button_cancel =
        button(this, "button_cancel", QStringLiteral("Cancel"), QStringLiteral("Cancel"), 606, 400);
    // Nothing is selected before a model is shown; from then on render() sets the enabling from
    // the model's flags.
    for (QPushButton* b : {button_merge, button_split, Button_up, button_down}) {
        b->setEnabled(false);
    }

    // The rename box is a child of the window, not of ListBox2, and gets no place here:
    // placeEdit1() lays it over the row just before it is shown.
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setAccessibleName(QStringLiteral("Name of the merged item"));
    Edit1->setFrame(false);
    Edit1->hide();

    // Each list is followed by the buttons that act on its selection, so that Tab
    // reaches them before another list takes the focus (and with it the selection).
    setTabOrder(ListBox1, button_merge);
    setTabOrder(button_merge, button_split);
    setTabOrder(button_split, KivButton_1);
    setTabOrder(KivButton_1, KivButton2);
    setTabOrder(KivButton2, ListBox2);
    setTabOrder(ListBox2, ListBox3);
    setTabOrder(ListBox3, Button_up);
    setTabOrder(Button_up, button_down);
    setTabOrder(button_down, Button_OK);
    setTabOrder(Button_OK, button_cancel);

    // The text buttons are watched as well as the lists: focus on one of them becomes
    // MergeFocus::None in eventFilter(), so a later render() does not pull the keyboard back to a
    // list. The two picture buttons are not watched, so focus reaching them leaves the model's
    // focus as it was.
    for (QWidget* w : std::initializer_list<QWidget*>{ListBox1, ListBox2, ListBox3, Edit1,
                                                      button_merge, button_split, Button_up,
                                                      button_down, Button_OK, button_cancel}) {
        w->installEventFilter(this);
    }
    // Selection changes are used instead of clicks, so moving through a list with the keyboard
    // takes the same path as the mouse.
    connect(ListBox1, &QListWidget::itemSelectionChanged, this, &TForm_Merge::ListBox1Changed);
    connect(ListBox2, &QListWidget::itemSelectionChanged, this, &TForm_Merge::ListBox2Changed);
    connect(ListBox3, &QListWidget::itemSelectionChanged, this, &TForm_Merge::ListBox3Changed);
    connect(ListBox2, &QListWidget::itemDoubleClicked, this, [this] { BeginRename(); });

    connect(button_merge, &QPushButton::clicked, this, [this] { act(&MergeEditorModel::Merge); });
    connect(button_split, &QPushButton::clicked, this, [this] { act(&MergeEditorModel::Split); });
    connect(KivButton_1, &QAbstractButton::clicked, this,
            [this] { act(&MergeEditorModel::AddToCurrent); });
    connect(KivButton2, &QAbstractButton::clicked, this,
            [this] { act(&MergeEditorModel::RemoveFromCurrent); });
    connect(Button_up, &QPushButton::clicked, this, [this] { act(&MergeEditorModel::MoveUp); });
    connect(button_down, &QPushButton::clicked, this, [this] { act(&MergeEditorModel::MoveDown); });
    connect(Button_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(button_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Keeps a bare pointer, so the model must live as long as it is attached. A hidden window is not
// drawn here, because showEvent() renders it later.
void TForm_Merge::attach(MergeEditorModel* model) {
    model_ = model;
    if (model_ != nullptr && isVisible()) {
        render();
    }
}

void TForm_Merge::paintArrows() {
    for (TKivButton* b : {KivButton_1, KivButton2}) {
        const bool right = b == KivButton_1;
        // The picture is passed as a function that reads the scheme and the density when it is
        // called, so each strip it makes fits the look of that moment. `right` is captured by
        // value since it ends with this loop pass.
        b->SetPicture(std::function<QImage()>([right] {
            return arrowStrip(right, current_look(),
                              qGuiApp != nullptr ? qGuiApp->devicePixelRatio() : 1.0);
        }));
    }
}

void TForm_Merge::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (model_ == nullptr) {
        return;
    }
    // Order matters: FormActivate() works out the flags from the lists alone, then Enter() narrows
    // them to what the focused list allows, and render() shows the result.
    model_->FormActivate();
    // The keyboard starts on the files to merge.
    model_->Enter(MergeFocus::ListBox1);
    render();
}

// Common path of the buttons: runs one model operation and redraws. Whether the operation is
// possible is checked by the operation itself, which returns without changes when it is not.
void TForm_Merge::act(void (MergeEditorModel::*operation)()) {
    if (model_ == nullptr) {
        return;
    }
    (model_->*operation)();
    render();
}

// Null for MergeFocus::None tells render() to leave the keyboard where it is.
QWidget* TForm_Merge::widgetOf(MergeFocus focus) const {
    switch (focus) {
    case MergeFocus::ListBox1:
        return ListBox1;
    case MergeFocus::ListBox2:
        return ListBox2;
    case MergeFocus::ListBox3:
        return ListBox3;
    case MergeFocus::Edit1:
        return Edit1;
    case MergeFocus::None:
        break;
    }
    return nullptr;
}

void TForm_Merge::render() {
    if (model_ == nullptr || syncing_) {
        return;
    }
    // From here until the flag is cleared, the selection handlers return at once and the filter
    // ignores FocusIn. Without it, a half-updated list would be read back into the model.
    syncing_ = true;
    const MergeEditorModel& m = *model_;
    const QIcon file = JobTreeAdapter::imageIcon({ImageList::Jobs, 0});
    const QIcon merged = JobTreeAdapter::imageIcon({ImageList::Jobs, 1});
    showItems(ListBox1, m.ListBox1.Items, file);
    showItems(ListBox2, m.ListBox2.Items, merged);
    showItems(ListBox3, m.ListBox3.Items, file);

    // The selected rows are gathered first and applied in one step, so rows 0 and 2 become
    // selected together instead of passing through states with just one of them.
    QItemSelection selection;
    for (int row = 0; row < m.ListBox1.count(); ++row) {
        if (m.ListBox1.Selected[static_cast<std::size_t>(row)]) {
            const QModelIndex index = ListBox1->model()->index(row, 0);
            selection.select(index, index);
        }
    }
    // The current row of ListBox1 is separate from its selection, so it is moved with NoUpdate. An
    // ItemIndex of -1 gives an invalid index, meaning no current row.
    const QModelIndex caret = ListBox1->model()->index(m.ListBox1.ItemIndex, 0);
    ListBox1->selectionModel()->setCurrentIndex(caret, QItemSelectionModel::NoUpdate);
    ListBox1->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    showIndex(ListBox2, m.ListBox2.ItemIndex);
    showIndex(ListBox3, m.ListBox3.ItemIndex);

    const QString note = QString::fromStdString(m.UnusedEditsText());
    MergeNote->setText(note);
    MergeNote->setToolTip(note);
    MergeNote->setVisible(!note.isEmpty());

    button_merge->setEnabled(m.button_merge);
    button_split->setEnabled(m.button_split);
    KivButton_1->setEnabled(m.KivButton_1);
    KivButton2->setEnabled(m.KivButton2);
    Button_up->setEnabled(m.Button_up);
    button_down->setEnabled(m.button_down);

    // The text is loaded only when the box goes from hidden to shown; a render() during the
    // renaming leaves what the user has typed. ListBox2 already has its current row by now, which
    // placeEdit1() needs.
    if (m.EditShown() && !Edit1->isVisible()) {
        Edit1->setText(QString::fromStdString(m.EditText()));
        placeEdit1();
        Edit1->show();
        Edit1->raise();
        Edit1->selectAll();
    } else if (!m.EditShown() && Edit1->isVisible()) {
        // Hiding a focused box sends it FocusOut and may move the focus on. The model no longer
        // reports the edit as shown, so the filter does not end the renaming twice, and syncing_
        // keeps it from taking the passing focus as the user's.
        Edit1->hide();
    }
    syncing_ = false;

    // The focus moves last, with syncing_ off. The FocusIn it causes finds the model already at
    // this control, so the filter does not call Enter() and render() again.
    QWidget* wanted = widgetOf(m.focus());
    if (wanted != nullptr && isVisible() && QApplication::focusWidget() != wanted) {
        wanted->setFocus(Qt::OtherFocusReason);
    }
}

// Over the selected row of ListBox2, inside its frame.
void TForm_Merge::placeEdit1() {
    const QModelIndex index = ListBox2->model()->index(ListBox2->currentRow(), 0);
    const QRect row = ListBox2->visualRect(index);
    // visualRect() speaks in the list's viewport coordinates, while Edit1 is placed in the
    // window's, hence the mapping. The height is at least 14: a row of 20 gives 18, one of 12
    // still gives 14.
    const QPoint origin = ListBox2->viewport()->mapTo(this, row.topLeft());
    Edit1->setGeometry(origin.x() + 2, origin.y() + 1, ListBox2->viewport()->width() - 3,
                       std::max(row.height() - 2, 14));
}

void TForm_Merge::ListBox1Changed() {
    if (syncing_ || model_ == nullptr) {
        return;
    }
    std::vector<int> rows;
    for (const QModelIndex& index : ListBox1->selectionModel()->selectedIndexes()) {
        rows.push_back(index.row());
    }
    // The selection must reach the model before ListBox1Click(), which works out the Merge and add
    // flags from the number of selected rows.
    model_->SetSourceSelection(rows, ListBox1->currentRow());
    model_->ListBox1Click();
    render();
}

void TForm_Merge::ListBox2Changed() {
    if (syncing_ || model_ == nullptr) {
        return;
    }
    // Read from the selection and not from the current row, because a list can keep a current row
    // with nothing selected; that case must arrive as -1.
    const auto selected = ListBox2->selectionModel()->selectedIndexes();
    model_->SetMergeIndex(selected.isEmpty() ? -1 : selected.front().row());
    model_->ListBox2Click();
    render();
}

void TForm_Merge::ListBox3Changed() {
    if (syncing_ || model_ == nullptr) {
        return;
    }
    // As with ListBox2, an empty selection becomes -1, and the index is set before ListBox3Click()
    // derives the buttons from it.
    const auto selected = ListBox3->selectionModel()->selectedIndexes();
    model_->SetMemberIndex(selected.isEmpty() ? -1 : selected.front().row());
    model_->ListBox3Click();
    render();
}

// The model refuses when a renaming is already running or no merge job is selected; nothing has
// changed then, so nothing is redrawn.
void TForm_Merge::BeginRename() {
    if (model_ != nullptr && model_->BeginRename()) {
        render();
    }
}

bool TForm_Merge::eventFilter(QObject* watched, QEvent* event) {
    if (model_ == nullptr) {
        return QDialog::eventFilter(watched, event);
    }
    if (event->type() == QEvent::FocusIn && !syncing_) {
        // Stays None for the watched buttons. Enter(None) keeps the selection and the flags, so
        // the button still has something to act on when pressed.
        MergeFocus focus = MergeFocus::None;
        if (watched == ListBox1) {
            focus = MergeFocus::ListBox1;
        } else if (watched == ListBox2) {
            focus = MergeFocus::ListBox2;
        } else if (watched == ListBox3) {
            focus = MergeFocus::ListBox3;
        } else if (watched == Edit1) {
            focus = MergeFocus::Edit1;
        }
        // Focus that render() itself has set, or that returns to the same control, needs no second
        // pass.
        if (focus != model_->focus()) {
            model_->Enter(focus);
            render();
        }
    } else if (event->type() == QEvent::FocusOut && watched == Edit1 && model_->EditShown()) {
        // Leaving the box takes the typed text, as Enter does. The EditShown() test above skips
        // the FocusOut that comes after the renaming has already ended.
        model_->EndRename(Edit1->text().toStdString());
        render();
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        // The key is consumed even if no renaming starts; passed on, Enter would reach the dialog
        // and press its default button, OK.
        if (watched == ListBox2 && (enter || key == Qt::Key_F2)) {
            BeginRename();
            return true;
        }
        if (watched == ListBox3 && key == Qt::Key_Delete) {
            // Delete obeys the same flag as the picture button, so it does nothing when the merge
            // job has just two members.
            if (model_->KivButton2) {
                act(&MergeEditorModel::RemoveFromCurrent);
            }
            return true;
        }
        if (watched == Edit1 && model_->EditShown()) {
            if (enter || key == Qt::Key_Up || key == Qt::Key_Down) {
                model_->EndRename(Edit1->text().toStdString());
                render();
                return true;
            }
            // Consumed here, since Esc passed on to QDialog would close the whole window and not
            // just the rename box.
            if (key == Qt::Key_Escape) {
                model_->CancelRename();
                render();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace movara
