/*
 * Builds the progress window at fixed pixel places and keeps it in step with a ProgressView. State
 * comes in through render, which sets texts, bars, buttons and the timer; clicks, timer ticks and
 * row choices go out to the attached run through run_, which may be null. Preview pictures pass
 * through drawPreview to PreviewBox, which answers through its drawn callback once a picture is
 * painted or cannot be. Showing the window starts the run once per showing, and Cancel, Esc and
 * the close button all end in closeEvent, where the run may refuse.
 */
#include "conversion/progress_window.h"

#include "controls/widget_place.h"
#include "conversion/conversion_run.h"
#include "conversion/run_arithmetic.h"
#include "media/picture.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QStyleOptionProgressBar>
#include <QStyledItemDelegate>
#include <QTimer>

namespace movara {

namespace {

QLabel* label(QWidget* parent, const char* name, const char* text, int x, int y, int w) {
    auto* l = place<QLabel>(parent, name, x, y, w, 16);
    l->setText(QString::fromLatin1(text));
    return l;
}

QProgressBar* gauge(QWidget* parent, const char* name, int y) {
    auto* bar = place<QProgressBar>(parent, name, 16, y, 321, 20);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(true);
    bar->setFormat(QString());
    bar->setAlignment(Qt::AlignCenter);
    return bar;
}

// The text is set apart from the value because it need not be a percentage: a file's bar, for one,
// may show dots.
void show_on(QProgressBar* bar, int value, const std::string& text) {
    bar->setValue(value);
    // The texts hold "n %", never a "%p", "%v" or "%m" placeholder of the format.
    bar->setFormat(QString::fromStdString(text));
}

// Must equal the height the constructor sets, since layoutFor adds its shift to this value.
constexpr int kBaseHeight = 474;
constexpr int kRowHeight = 22;
constexpr int kRowsInView = 3; // more scroll
// What each file's row holds besides its spoken text.
constexpr int kNameRole = Qt::UserRole;
constexpr int kPercentRole = Qt::UserRole + 1;
constexpr int kBarTextRole = Qt::UserRole + 2;
// The row's task number, which SelectTask needs; it can differ from the row's position in the
// list.
constexpr int kTaskRole = Qt::UserRole + 3;
constexpr int kBarWidth = 112;

// A file's row: its name, and its own bar with the percentage or the dots.
class TaskRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Draws the row in layers: the item's background panel, the name on the left, then a progress
    // bar drawn by the style on the right. No child widgets are made for the bars.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        // initStyleOption filled in the spoken text; name and percentage are drawn separately
        // below, so it must not appear here too.
        item.text.clear();
        const QWidget* widget = option.widget;
        QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &item, painter, widget);

        const QRect inner = option.rect.adjusted(4, 2, -4, -2);
        // QRect::right() is left + width - 1, hence the + 1. In a row 300 wide starting at 0,
        // inner spans 4 to 295, the bar 184 to 295 and the name 4 to 177, which leaves a gap of 6.
        const QRect bar(inner.right() - kBarWidth + 1, inner.top(), kBarWidth, inner.height());
        const QRect name(inner.left(), inner.top(), inner.width() - kBarWidth - 6, inner.height());
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        painter->save();
        painter->setPen(
            option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        // Eliding in the middle keeps both the start of a long name and its extension readable.
        painter->drawText(name, Qt::AlignVCenter | Qt::AlignLeft,
                          option.fontMetrics.elidedText(index.data(kNameRole).toString(),
                                                        Qt::ElideMiddle, name.width()));
        painter->restore();

        QStyleOptionProgressBar progress;
        // initFrom also sets rect to that of the whole list, so the bar's own rect has to be
        // assigned after it.
        progress.initFrom(widget);
        progress.rect = bar;
        progress.minimum = 0;
        progress.maximum = 100;
        progress.progress = index.data(kPercentRole).toInt();
        progress.text = index.data(kBarTextRole).toString();
        progress.textVisible = true;
        progress.textAlignment = Qt::AlignCenter;
        // The style reads the bar's direction from this flag; initFrom does not set it.
        progress.state |= QStyle::State_Horizontal;
        style->drawControl(QStyle::CE_ProgressBar, &progress, painter, widget);
    }

    // The fixed height is what layoutFor counts on when it sizes the list to whole rows.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight};
    }
};

} // namespace

PreviewBox::PreviewBox(QWidget* parent) : QWidget(parent) {
    // Tells Qt not to erase the background first, so paintEvent must go on covering the whole box,
    // as its black fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Takes the next picture and owes one drawn call for it. A visible box pays it after painting; a
// hidden or minimised one pays at once, since no paint would come and a sender waiting for the
// answer would stall. Pictures set in quick succession may share one paint, and then one call.
void PreviewBox::setPicture(QImage picture) {
    picture_ = std::move(picture);
    if (isVisible() && !window()->isMinimized()) {
        waiting_ = true;
        update();
    } else if (drawn) {
        drawn(); // nothing will paint it: let the next one come
    }
}

// Leaves waiting_ alone: if a picture was still to be painted, the repaint asked for here makes
// the drawn call it is owed.
void PreviewBox::clear() {
    picture_ = QImage();
    update();
}

void PreviewBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!picture_.isNull()) {
        const PreviewRect r =
            preview_placement(width(), height(), picture_.width(), picture_.height());
        painter.drawImage(QRect(r.left, r.top, r.width, r.height), picture_);
    }
    if (waiting_) {
        // Reset before the call, because drawn may lead straight to another setPicture, whose new
        // waiting_ would otherwise be wiped. Repaints for other reasons find it false and report
        // nothing.
        waiting_ = false;
        if (drawn) {
            drawn();
        }
    }
}

TForm_Convert::TForm_Convert(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Form_Convert"));
    setWindowTitle(QStringLiteral("Converting"));
    setModal(true);
    // The one-file size, matching the initial layout_ of 1, so a run of one file needs no new
    // layout.
    setFixedSize(353, 474);

    Image_preview = place<PreviewBox>(this, "Image_preview", 37, 12, 278, 210);
    PREVIEW_CHECK = place<QCheckBox>(this, "PREVIEW_CHECK", 37, 228, 200, 18);
    PREVIEW_CHECK->setText(QStringLiteral("Show Preview"));
    PREVIEW_CHECK->setChecked(true);
    Label1 = label(this, "Label1", "Current Clip [1/1]:", 16, 256, 321);
    Label2 = label(this, "Label2", "Current Progress:", 16, 280, 200);
    Gauge = gauge(this, "Gauge", 298);
    Label3 = label(this, "Label3", "Total Progress:", 16, 326, 200);
    Main_Gauge = gauge(this, "Main_Gauge", 344);
    // Named as the texts above them read, so a screen reader tells the two apart.
    Gauge->setAccessibleName(QStringLiteral("Current Progress"));
    Main_Gauge->setAccessibleName(QStringLiteral("Total Progress"));
    Label4 = label(this, "Label4", "Elapsed time:", 16, 376, 110);
    Label5 = label(this, "Label5", "00:00:00", 130, 376, 90);
    Label6 = label(this, "Label6", "Remaining time:", 16, 396, 110);
    Label7 = label(this, "Label7", "00:00:00", 130, 396, 90);
    Button_SP = place<QPushButton>(this, "Button_SP", 16, 432, 99, 26);
    Button_SP->setText(QStringLiteral("Start"));
    Button2 = place<QPushButton>(this, "Button2", 127, 432, 99, 26);
    Button2->setText(QStringLiteral("Background"));
    Button_cancel = place<QPushButton>(this, "Button_cancel", 238, 432, 99, 26);
    Button_cancel->setText(QStringLiteral("Cancel"));
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);

    // The list shares its place with Label1 and the widgets below it in this layout; it stays
    // hidden until layoutFor has moved those down.
    Label_files = label(this, "Label_files", "", 16, 252, 321);
    TaskList = place<QListWidget>(this, "TaskList", 16, 272, 321, kRowHeight * kRowsInView + 4);
    TaskList->setAccessibleName(QStringLiteral("Files converting now"));
    TaskList->setAccessibleDescription(
        QStringLiteral("Choose a file to see its preview and its progress"));
    TaskList->setToolTip(QStringLiteral("Choose a file to see its preview"));
    TaskList->setItemDelegate(new TaskRowDelegate(TaskList));
    TaskList->setUniformItemSizes(true);
    TaskList->setSelectionMode(QAbstractItemView::SingleSelection);
    TaskList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Label_files->setBuddy(TaskList);
    Label_files->hide();
    TaskList->hide();
    // What moves down to make room for the list, at its place in the one-file window.
    for (QWidget* w :
         std::initializer_list<QWidget*>{Label1, Label2, Gauge, Label3, Main_Gauge, Label4, Label5,
                                         Label6, Label7, Button_SP, Button2, Button_cancel}) {
        // The original y is kept, not read back later, so that repeated layouts do not add up
        // their shifts.
        belowList_.emplace_back(w, w->y());
    }
    // Tab goes through the window top down: the list comes after the preview's box.
    setTabOrder(PREVIEW_CHECK, TaskList);
    setTabOrder(TaskList, Button_SP);

    connect(Button_SP, &QPushButton::clicked, this, [this] {
        if (run_ != nullptr) {
            run_->Button_SPClick();
        }
    });
    // Cancel takes the same way as the close button, so closeEvent asks the run before anything
    // ends.
    connect(Button_cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(Button2, &QPushButton::clicked, this, [this] {
        if (onBackground) {
            onBackground();
        }
    });
    connect(Timer1, &QTimer::timeout, this, [this] {
        if (run_ != nullptr) {
            run_->Timer1Timer();
        }
    });
    // The signal also comes when showRows changes the list itself; showingRows_ holds those back,
    // so that only a choice by the user reaches SelectTask. A row of -1 means that no row is
    // current.
    connect(TaskList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (showingRows_ || run_ == nullptr || row < 0) {
            return;
        }
        run_->SelectTask(TaskList->item(row)->data(kTaskRole).toInt());
    });
    connect(PREVIEW_CHECK, &QCheckBox::toggled, this, [this](bool on) {
        // Once the box is hidden, setPicture reports drawn immediately, so pictures that still
        // arrive do not hold up their sender.
        Image_preview->setVisible(on);
        if (run_ != nullptr) {
            run_->PreviewCheck(on);
        }
    });
}

// Switches between the one-file and the several-files layout. Two files give a list of 2 * 22 + 4
// = 48 and a shift of 20 + 48 + 8 = 76, so the window is 550 high; from three files on the list
// stays at 70, the shift at 98 and the height at 572.
void TForm_Convert::layoutFor(int simultaneous) {
    layout_ = simultaneous;
    const bool several = simultaneous > 1;
    const int rows = std::min(simultaneous, kRowsInView);
    // The list goes below the preview's check box; everything under it moves down.
    const int list_height = kRowHeight * rows + 4;
    const int shift = several ? 20 + list_height + 8 : 0;
    Label_files->setVisible(several);
    TaskList->setVisible(several);
    TaskList->resize(TaskList->width(), list_height);
    for (const auto& [widget, y] : belowList_) {
        widget->move(widget->x(), y + shift);
    }
    setFixedSize(353, kBaseHeight + shift);
}

void TForm_Convert::showRows(const ProgressView& v) {
    // Adding, removing and selecting rows below all may change the current row; the flag covers
    // the whole update.
    showingRows_ = true;
    Label_files->setText(QString::fromStdString(v.filesText));
    while (TaskList->count() > static_cast<int>(v.rows.size())) {
        // takeItem hands the item over to the caller, so it has to be deleted here.
        delete TaskList->takeItem(TaskList->count() - 1);
    }
    while (TaskList->count() < static_cast<int>(v.rows.size())) {
        TaskList->addItem(QString());
    }
    // Stays -1 when the shown task has no row, which leaves the list without a current row.
    int current = -1;
    for (std::size_t i = 0; i < v.rows.size(); ++i) {
        const TaskRow& row = v.rows[i];
        QListWidgetItem* item = TaskList->item(static_cast<int>(i));
        const QString name = QString::fromStdString(row.name);
        const QString text = QString::fromStdString(row.text);
        // What a screen reader says of the row: the file and how far it is.
        item->setText(name + QStringLiteral(": ") + text);
        item->setData(kNameRole, name);
        item->setData(kPercentRole, row.percent);
        item->setData(kBarTextRole, text);
        item->setData(kTaskRole, row.task);
        if (row.task == v.shownTask) {
            current = static_cast<int>(i);
        }
    }
    TaskList->setCurrentRow(current);
    showingRows_ = false;
}

void TForm_Convert::render(const ProgressView& v) {
    // Geometry is touched only when the number of simultaneous files changes, not at each render.
    if (v.simultaneous != layout_) {
        layoutFor(v.simultaneous);
    }
    if (v.simultaneous > 1) {
        showRows(v);
    }
    show_on(Gauge, v.Gauge, v.GaugeText);
    show_on(Main_Gauge, v.Main_Gauge, v.Main_GaugeText);
    Label1->setText(QString::fromStdString(v.Label1));
    Label5->setText(QString::fromStdString(v.Label5));
    Label7->setText(QString::fromStdString(v.Label7));
    const std::string_view caption = v.Button_SP();
    // A string_view need not end in a null character, so the length is passed along.
    Button_SP->setText(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
    Button_cancel->setEnabled(v.Button_cancelEnabled);
    Button2->setEnabled(v.Button2Enabled);
    PREVIEW_CHECK->setEnabled(v.PREVIEW_CHECKEnabled);
    // start() on a running timer begins its interval anew; renders coming faster than once a
    // second would then keep it from ever firing.
    if (v.Timer1 && !Timer1->isActive()) {
        Timer1->start();
    } else if (!v.Timer1) {
        Timer1->stop();
    }
    // The view carries a running count, not a flag, so that rendering the same view again does not
    // clear a newer picture.
    if (v.previewBlackings != blackings_) {
        blackings_ = v.previewBlackings;
        Image_preview->clear();
    }
}

void TForm_Convert::drawPreview(const media::RgbPicture& picture) {
    if (picture.empty()) {
        // An empty picture is never painted, but its sender still gets its answer.
        if (Image_preview->drawn) {
            Image_preview->drawn();
        }
        return;
    }
    // This QImage only borrows the pixels, and painting happens later, so copy() gives the box its
    // own. The stride is passed because QImage would otherwise assume rows aligned to four bytes.
    QImage image(picture.pixels.data(), picture.width, picture.height, picture.stride(),
                 QImage::Format_RGB888);
    Image_preview->setPicture(image.copy());
}

void TForm_Convert::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Restoring from the tray or from a minimised state shows the window again
    // without a new activation: only a new showing starts the run.
    if (!event->spontaneous() && !active_ && run_ != nullptr) {
        // Set before the call, so that a further show event during Activate does not start the run
        // twice.
        active_ = true;
        run_->Activate();
    }
}

// QDialog's own reject, which Esc calls, would hide the window without a close event and so pass
// by CloseQuery.
void TForm_Convert::reject() {
    close();
}

// If the run refuses, the event is ignored and the window stays as it was. Otherwise the timer
// stops, active_ is released for the next showing, and the run is told last, after the dialog has
// ended.
void TForm_Convert::closeEvent(QCloseEvent* event) {
    if (run_ != nullptr && !run_->CloseQuery()) {
        event->ignore();
        return;
    }
    event->accept();
    Timer1->stop();
    active_ = false;
    // done() is called rather than reject(), which is overridden to call close() and would lead
    // back here.
    QDialog::done(QDialog::Rejected);
    if (run_ != nullptr) {
        run_->Closed();
    }
}

} // namespace movara
