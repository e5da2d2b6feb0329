/*
 * Runs the removal as a chain of timer events. FormCreate() has to succeed first: it takes the
 * locks, asks if need be and loads the list into the hidden ListBox1. Showing the window then
 * starts Timer1, whose tick sets removing_ and schedules removeLine(1); each removeLine() handles
 * one row and schedules the next, until finish() gives the closing message. While removing_ is set
 * the window refuses to close.
 */
#include "uninstall_window.h"

#include "install_bounds.h"
#include "removal.h"
#include "uninstall_list.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QPixmap>

namespace uninstaller {

namespace {

// The parent owns the label and deletes it. Without a text the object name serves as the
// accessible name, so that a screen reader has something to say.
QLabel* label(QWidget* parent, const char* name, const QString& text, QRect place) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAccessibleName(text.isEmpty() ? QString::fromLatin1(name) : text);
    l->setGeometry(place);
    return l;
}

// exec() returns only when the user has closed the box, so the caller's next step waits for that.
void tell(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text) {
    QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace

// Builds the window with fixed positions and only prepares Timer1; nothing is read or removed
// here. The widgets get the window or Panel1 as parent, which deletes them.
TForm1::TForm1(const QString& executable_path, OpenUrl open_url, Pace pace)
    : executable_path_(executable_path), open_url_(std::move(open_url)), pace_(pace) {
    setObjectName(QStringLiteral("TForm1"));
    setWindowTitle(QStringLiteral("Movara Uninstall"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(496, 360);
    const QPixmap icon(QStringLiteral(":/pictures/app_icon.png"));
    setWindowIcon(icon);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAccessibleName(QStringLiteral("Uninstall Status"));
    Panel1->setGeometry(0, 0, 496, 72);
    // A plain child widget does not paint its palette's background by itself; without this the
    // panel would not turn white.
    Panel1->setAutoFillBackground(true);
    QPalette white = Panel1->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    Panel1->setPalette(white);
    Label1 = label(Panel1, "Label1", QStringLiteral("Uninstall Status"), {20, 12, 380, 20});
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label2 = label(Panel1, "Label2",
                   QStringLiteral("Please wait while Movara is removed from your computer."),
                   {36, 36, 380, 20});
    Image1 = label(Panel1, "Image1", QString(), {428, 12, 48, 48});
    Image1->setAccessibleName(QStringLiteral("Movara"));
    Image1->setPixmap(icon.scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));

    auto* rule = new QFrame(this);
    rule->setObjectName(QStringLiteral("Bevel1"));
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    rule->setGeometry(0, 72, 496, 2);

    Label3 = label(this, "Label3", QStringLiteral("Uninstall Movara..."), {36, 120, 424, 20});
    Label30 = label(this, "Label30", QString(), {36, 148, 424, 20});
    Label30->setAccessibleName(QStringLiteral("File being removed"));
    // As plain text, a path holding "<" or "&" is shown as it is and not read as markup.
    Label30->setTextFormat(Qt::PlainText);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setAccessibleName(QStringLiteral("Removal progress"));
    ProgressBar1->setGeometry(36, 176, 424, 20);
    ProgressBar1->setTextVisible(false);
    auto* footer = new QFrame(this);
    footer->setObjectName(QStringLiteral("Bevel2"));
    footer->setFrameShape(QFrame::HLine);
    footer->setFrameShadow(QFrame::Sunken);
    footer->setGeometry(12, 318, 472, 2);
    auto* brand = label(this, "Label4", QStringLiteral("Movara Uninstall"), {12, 326, 200, 20});
    brand->setEnabled(false); // greyed, as a signature under the window

    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setAccessibleName(QStringLiteral("Uninstall list"));
    ListBox1->hide();

    Timer1.setInterval(pace_.first_tick_ms);
    connect(&Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
}

bool TForm1::FormCreate() {
    abort_ = false;
    const QFileInfo exe(executable_path_);
    const QString canonical = exe.canonicalPath();
    // canonicalPath() is empty when the executable cannot be found; the absolute path then stands
    // in. The slash is added here because the other methods count on it.
    folder_ = (canonical.isEmpty() ? exe.absolutePath() : canonical) + QLatin1Char('/');
    // The locks come before the question and the list, so a running Movara ends the start-up
    // before the user has to answer anything.
    if (!lock_.acquire(folder_.toStdString())) {
        abort_ = true;
        // The literal is split after the escape because a "C" right behind \x8C would be read as
        // one more hex digit.
        tell(this, QMessageBox::Critical, QStringLiteral("Tip"),
             QString::fromUtf8("Movara Runing\xEF\xBC\x8C" // a full-width comma
                               "Can't Uninstall!"));
        return false;
    }
    if (asks_confirmation(exe.fileName().toStdString())) {
        QMessageBox ask(QMessageBox::Question, QStringLiteral("Tip"),
                        QStringLiteral("Are you sure you want to completely remove Movara and "
                                       "all of it's components?"),
                        QMessageBox::Yes | QMessageBox::No, this);
        // Closing the box without an answer counts as No.
        if (ask.exec() != QMessageBox::Yes) {
            abort_ = true;
            return false;
        }
    }
    const auto lines =
        read_uninstall_list(std::filesystem::path(folder_.toStdString()) / "Uninstall.txt");
    if (!lines) {
        abort_ = true;
        tell(this, QMessageBox::NoIcon, QStringLiteral("Movara Uninstall"),
             QStringLiteral("Uninstall error!"));
        return false;
    }
    // The marker goes in as well, so a row number equals the line number in the file, and the
    // entries begin at row 1.
    for (const std::string& line : *lines) {
        ListBox1->addItem(QString::fromStdString(line));
    }
    return true;
}

// A window can be shown more than once; the two tests keep a later show from starting a second run
// beside one that waits or works.
void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!removing_ && !Timer1.isActive()) {
        Timer1.start();
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Stopping half-way would leave a broken installation behind.
    if (removing_) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TForm1::Timer1Timer() {
    // The timer repeats by default; stopping it makes this a single tick.
    Timer1.stop();
    if (abort_ || removing_) {
        return;
    }
    removing_ = true;
    // A list of 5 lines, the marker and 4 entries, gives the range 1 to 4, so the bar's value is
    // the number of the line just handled.
    ProgressBar1->setRange(1, ListBox1->count() - 1);
    ProgressBar1->setValue(0);
    // With the default pace the first entry follows after 200 ms, or after 1200 ms when it is an
    // "<SDIR>" one.
    QTimer::singleShot(pace_.settle_ms + waitBefore(1), this, [this] { removeLine(1); });
}

// A line past the end gives 0, so removeLine() may ask about the line after the last one; the test
// also keeps item() from returning null there.
int TForm1::waitBefore(int line) const {
    if (line < ListBox1->count() && parse_entry(ListBox1->item(line)->text().toStdString()).kind ==
                                        EntryKind::FolderAndEmptyParents) {
        return pace_.walk_ms;
    }
    return 0;
}

// Handles one row and leaves the next to a timer instead of a loop, so control goes back to the
// event loop in between and the window can paint. Running past the last row is what ends the
// chain.
void TForm1::removeLine(int line) {
    if (line >= ListBox1->count()) {
        finish();
        return;
    }
    const std::string text = ListBox1->item(line)->text().toStdString();
    const Entry entry = parse_entry(text);
    // parent_path() only drops the closing slash here: "/opt/m/" becomes "/opt/m".
    const InstallBounds bounds(std::filesystem::path(folder_.toStdString()).parent_path());
    int pause = 0;
    if (entry.kind == EntryKind::Path) {
        Label30->setText(QString::fromStdString(entry.path));
        pause = pace_.file_ms;
    }
    // Each entry stands on its own: whatever happens to it, the next one follows.
    Outcome outcome = Outcome::LeftAlone;
    try {
        outcome = remove_entry(entry, bounds);
    } catch (const std::exception&) {
        outcome = Outcome::LeftAlone;
    }
    if (outcome == Outcome::Refused) {
        // The whole line is kept, tag included, so that the user can find it again in
        // Uninstall.txt.
        refused_.append(QString::fromStdString(text));
    }
    ProgressBar1->setValue(line);
    // A plain path followed by an "<SDIR>" entry waits 10 + 1000 = 1010 ms with the default pace.
    // As the window is the timer's context, the call is dropped if the window is destroyed first.
    QTimer::singleShot(pause + waitBefore(line + 1), this, [this, line] { removeLine(line + 1); });
}

void TForm1::finish() {
    // This must be cleared before close() below, or closeEvent() would ignore the request and the
    // window would stay open.
    removing_ = false;
    QString text = QStringLiteral("Movara was successfully removed from your computer.");
    if (!refused_.isEmpty()) {
        text += QStringLiteral("\n\nThese entries of Uninstall.txt lie outside the installation "
                               "and were left alone:\n") +
                refused_.join(QLatin1Char('\n'));
    }
    tell(this, QMessageBox::Question, QStringLiteral("Tip"), text);
    open_url_(QUrl(QString::fromLatin1(kProductPage)));
    emit removalFinished();
    close();
}

} // namespace uninstaller
