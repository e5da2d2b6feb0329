// Every window of the program in the light and the dark scheme: each visible text read
// off the rendered window against the background it really stands on, and each caption
// and field text inside the rectangle it is given. ctest runs this at device pixel
// ratios 1, 1.5 and 2 (QT_SCALE_FACTOR).

#include "app/job_list_controller.h"
#include "app/main_window.h"
#include "app/preferences_dialog.h"
#include "app/profile_controller.h"
#include "app/program.h"
#include "base/app_state.h"
#include "base/look.h"
#include "controls/kiv_button.h"
#include "controls/look_apply.h"
#include "controls/pictures.h"
#include "conversion/conversion_run.h"
#include "conversion/progress_window.h"
#include "editing/clip_editor.h"
#include "editing/clip_editor_model.h"
#include "editing/crop_editor.h"
#include "editing/effects_editor.h"
#include "editing/merge_editor.h"
#include "jobs/info_dialog.h"
#include "jobs/job_tree.h"
#include "platform/media_library.h"
#include "profiles/profile_menu.h"
#include "profiles/save_profile_dialog.h"
#include "profiles/settings_dialog.h"
#include "support/adding.h"
#include "support/program_stand_ins.h"
#include "support/test_env.h"
#include "update/about_dialog.h"
#include "update/update_dialog.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <filesystem>
#include <memory>

using namespace movara;
namespace fs = std::filesystem;

namespace {

// Repacks a Qt pixel as the palette's own colour type and drops its alpha, so that colours read
// off a rendering can go to contrast_ratio and be compared directly with the entries of
// LookColours.
Rgb rgbOf(QRgb pixel) {
    return {static_cast<uint8_t>(qRed(pixel)), static_cast<uint8_t>(qGreen(pixel)),
            static_cast<uint8_t>(qBlue(pixel))};
}

// The contrast of the text drawn in `area` (device pixels of `shot`): the commonest
// colour there is the background, the pixel farthest from it is the text's own
// colour (the middle of a stroke, past its smoothed edge). 1 when nothing is drawn.
struct Drawn {
    // theProfileMenuFollowsTheScheme compares this with exact scheme colours, so it is a colour
    // counted in the rendering, not an average.
    Rgb ground;
    // 1.0 is the lowest possible ratio, that of a colour against itself.
    double contrast = 1.0;
};

// Counts the colours once, then works on the counts alone. The area is clipped to the image first;
// if nothing of it lies inside, both loops are skipped and the result is black with contrast 1.
// The method relies on the background covering more pixels than any single text colour.
Drawn drawnText(const QImage& shot, const QRect& area) {
    QHash<QRgb, int> counts;
    const QRect r = area.intersected(shot.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            // Forces the alpha to opaque, so that pixels differing only there share one count.
            ++counts[shot.pixel(x, y) | 0xff000000u];
        }
    }
    QRgb background = 0;
    // Below any real count, so the first colour met is taken even if it occurs once.
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    // The background is among the counted colours and gives 1 against itself, so an area of one
    // colour stays at 1.
    double best = 1.0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        best = std::max(best, contrast_ratio(rgbOf(background), rgbOf(it.key())));
    }
    return {rgbOf(background), best};
}

double drawnContrast(const QImage& shot, const QRect& area) {
    return drawnText(shot, area).contrast;
}

// An ampersand in a caption marks the shortcut letter and is not drawn as a character; left in, it
// would make the measured width too large.
QString plain(QString text) {
    return text.remove(QLatin1Char('&'));
}

// Where a control draws its text, in its own coordinates, and the text; an empty
// text for controls that show none.
struct TextPlace {
    QRect rect;
    QString text;
};

// Builds the style option for the control's type and asks the current style for the text's
// rectangle, so indicators, frames and padding of the applied look are already taken off. A
// control of another type gives an empty place, which both text tests skip.
TextPlace textPlace(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w)) {
        // Markup would be measured as if its tags were drawn, so rich text is left out. The search
        // for '<' covers labels on automatic format, which can render as rich text although
        // textFormat() does not say RichText.
        if (label->text().isEmpty() || label->textFormat() == Qt::RichText ||
            label->text().contains(QLatin1Char('<'))) {
            return {};
        }
        return {label->contentsRect(), plain(label->text())};
    }
    if (auto* box = qobject_cast<QCheckBox*>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(box);
        opt.text = box->text();
        // The contents rectangle leaves out the tick box, so only the room beside it counts for
        // the caption.
        return {box->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, box),
                plain(box->text())};
    }
    if (auto* radio = qobject_cast<QRadioButton*>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(radio);
        opt.text = radio->text();
        return {radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &opt, radio),
                plain(radio->text())};
    }
    if (auto* button = qobject_cast<QPushButton*>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(button);
        opt.text = button->text();
        return {button->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, button),
                plain(button->text())};
    }
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        QStyleOptionFrame opt;
        opt.initFrom(edit);
        // The style shrinks the contents by this width; a frameless edit must pass 0 or it would
        // seem to have less room than it does.
        opt.lineWidth = edit->hasFrame() ? 1 : 0;
        QRect r = edit->style()->subElementRect(QStyle::SE_LineEditContents, &opt, edit);
        // Text margins belong to the edit itself and the style option does not carry them, so they
        // are taken off by hand.
        const QMargins m = edit->textMargins();
        // QLineEdit keeps two pixels free on each side of its text.
        r = r.marginsRemoved(m).adjusted(2, 0, -2, 0);
        // Other echo modes draw mask characters or nothing, so the stored text would say nothing
        // about what is on screen; an empty text makes the callers skip it.
        return {r, edit->echoMode() == QLineEdit::Normal ? edit->text() : QString()};
    }
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        if (combo->isEditable()) {
            return {}; // its line edit is checked as one
        }
        QStyleOptionComboBox opt;
        opt.initFrom(combo);
        opt.currentText = combo->currentText();
        opt.editable = false;
        return {combo->style()->subControlRect(QStyle::CC_ComboBox, &opt,
                                               QStyle::SC_ComboBoxEditField, combo),
                combo->currentText()};
    }
    if (auto* group = qobject_cast<QGroupBox*>(w)) {
        const QFontMetrics fm(group->font());
        // The title's place is taken as a strip across the whole top, one line of the font plus
        // two pixels high. In everyTextFitsItsPlace the height can therefore not fail for a group
        // box; only the width can.
        return {QRect(0, 0, group->width(), fm.height() + 2), group->title()};
    }
    return {};
}

struct Shown {
    // Not owned: the pointer is good as long as program_ and several_ live.
    QWidget* window;
    const char* name;
};

} // namespace

// One program with all its windows is built once and shared by the test methods, which run in the
// order declared. The look is state of the whole application: a test that needs a scheme applies
// it itself, and those that switch it go back to light at their end.
class LookTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyTextStandsOutInBothSchemes_data();
    void everyTextStandsOutInBothSchemes();
    void everyTextFitsItsPlace();
    void jobBranchRowsFit();
    void paintedColoursStandOut();
    void theProfileMenuFollowsTheScheme_data();
    void theProfileMenuFollowsTheScheme();
    void thePicturesFollowTheScheme();
    void picturesSuitTheScreenAndTheScheme();
    void theSchemeFollowsTheChoiceAndTheDesktop();

private:
    void showAll();
    QList<Shown> windows() const;

    // Members are destroyed in reverse order. program_ is built from state_, *media_ and the ports
    // of outside_, so it stays declared after them, and the temporary folder is removed last, when
    // nothing uses it any more.
    QTemporaryDir dir_;
    AppState state_;
    std::unique_ptr<MediaLibrary> media_;
    std::unique_ptr<test::ProgramStandIns> outside_;
    std::unique_ptr<Program> program_;
    // The progress window as a run of several files at once shows it.
    std::unique_ptr<TForm_Convert> several_;
};

// Builds what the other tests share: a program on a temporary folder, one job with a clip, and a
// second progress window. If a check here fails, Qt Test runs none of the test methods.
void LookTest::initTestCase() {
    // A fixed family and a size in pixels keep the text widths independent of the desktop's font
    // and its dots per inch.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    QApplication::setFont(font);
    apply_look(light_colours());
    const fs::path here = dir_.path().toStdString();
    // LibAV is only linked, so a write inside it would reach the shared folder; format.dat is a
    // copy and can change without harm to other tests.
    fs::create_directory_symlink(test::program_dir() / "LibAV", here / "LibAV");
    fs::copy_file(test::program_dir() / "format.dat", here / "format.dat");
    state_.paths = AppPaths::for_program_dir(here.string());
    media_ = std::make_unique<MediaLibrary>();
    outside_ = std::make_unique<test::ProgramStandIns>();
    program_ = std::make_unique<Program>(state_, *media_, outside_->ports());
    QVERIFY(program_->FormCreate());
    program_->form().show();
    QVERIFY(QTest::qWaitForWindowExposed(&program_->form()));
    // A job with a clip, so that the list shows rows and branch rows.
    JobListController& list = program_->jobList();
    QVERIFY(test::add_files(list, {test::fixture("clip_640x360.mp4").string()}));
    JobTree& tree = list.tree();
    QCOMPARE(tree.root_count(), 1);
    JobNode& job = *tree.root(0);
    // jobBranchRowsFit depends on these two values: it expects three rows under the clip branch,
    // each with a time that begins 00:00:0.
    job.record.ClipStart = 1'250'000;
    job.record.ClipEnd = 3'500'000;
    // Comes after both ends are set, because setting fields of the record does not by itself make
    // the branch rows.
    RebuildClipBranch(tree, job);
    several_ = std::make_unique<TForm_Convert>();
    several_->setObjectName(QStringLiteral("Form_Convert_several"));
    // Filled in by hand, so no conversion has to run. The rows stand at 40, 0 and 100, and the
    // long first name and the summary line are texts the width check then has to find room for.
    ProgressView view;
    view.simultaneous = 3;
    view.rows = {{0, "Summer holiday, the beach at noon_(new).mp4", 40, "40 %"},
                 {1, "clip_640x360_(new).mp4", 0, "Converting..."},
                 {2, "interview_(new).mp4", 100, "100 %"}};
    view.shownTask = 1;
    view.filesText = "4 of 16 files done, 1 failed, 3 converting";
    several_->render(view);
    showAll();
}

// Only hides the windows; the objects themselves go with the members of the test.
void LookTest::cleanupTestCase() {
    for (const Shown& s : windows()) {
        s.window->hide();
    }
}

// The one list that showAll and both text tests walk, so a window added here is shown, measured
// for contrast and checked for cut text. It is put together anew on each call from pointers the
// program and several_ own. The names serve the failure messages.
QList<Shown> LookTest::windows() const {
    const Program::Windows& w = program_->windows();
    return {
        {&program_->form(), "main window"},
        {w.preferences.get(), "Preferences"},
        {w.seting.get(), "profile settings"},
        {w.savePro.get(), "save profile"},
        {w.clip.get(), "Clip"},
        {w.crop.get(), "Crop"},
        {w.effect.get(), "Effect"},
        {w.merge.get(), "Merge"},
        {w.info.get(), "Information"},
        {w.about.get(), "About"},
        {w.update.get(), "Update"},
        {w.convert.get(), "progress"},
        {several_.get(), "progress, several files"},
    };
}

// Shown without their modal loops: each window is drawn as the user would see it.
void LookTest::showAll() {
    for (const Shown& s : windows()) {
        // The main window was already shown and waited for in initTestCase.
        if (s.window != &program_->form()) {
            // Set before show(), since a change of modality has no effect on a window already
            // visible. A modal window would block the others.
            s.window->setWindowModality(Qt::NonModal);
            s.window->show();
        }
        // The stop stands between show() and the wait below, because the wait runs the event loop
        // and a running timer could fire in it.
        if (s.window == program_->windows().update.get()) {
            program_->windows().update->Timer1->stop(); // shown, not downloading
        }
        // In a helper, a failed QVERIFY returns from the helper only. As showAll is the last step
        // of initTestCase, nothing there goes on after a failure.
        QVERIFY(QTest::qWaitForWindowExposed(s.window));
    }
}

// Each scheme is a run of its own, so a failure is reported under "light" or "dark".
void LookTest::everyTextStandsOutInBothSchemes_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// Renders each window once, then looks up the place of every control's text in that picture. Faint
// texts are collected and reported together instead of ending the test at the first.
void LookTest::everyTextStandsOutInBothSchemes() {
    QFETCH(bool, dark);
    apply_look(dark ? dark_colours() : light_colours());
    // Lets the restyling and layout events posted by the change of look take effect before
    // anything is rendered.
    QCoreApplication::processEvents();
    int measured = 0;
    QStringList faint;
    for (const Shown& s : windows()) {
        // The picture is in device pixels while widget geometry is logical; the ratio taken from
        // it links the two.
        const QPixmap grabbed = s.window->grab();
        const QImage shot = grabbed.toImage().convertToFormat(QImage::Format_RGB32);
        const qreal ratio = grabbed.devicePixelRatio();
        for (QWidget* w : s.window->findChildren<QWidget*>()) {
            // findChildren also returns children inside windows of their own, which are not part
            // of this picture; the comparison with window() leaves them out.
            if (w->window() != s.window || !w->isVisibleTo(s.window) || !w->isEnabled()) {
                continue; // inactive controls need not stand out (WCAG 1.4.3)
            }
            const TextPlace place = textPlace(w);
            if (place.text.trimmed().isEmpty() || place.rect.width() <= 0) {
                continue;
            }
            const QRect logical(w->mapTo(s.window, place.rect.topLeft()), place.rect.size());
            // Each value is rounded down, so the right and bottom edges never pass the true ones.
            // At ratio 1.5, x 11 and width 21 become 16 and 31: the area ends at 47, the true edge
            // is at 48.
            const QRect device(qFloor(logical.x() * ratio), qFloor(logical.y() * ratio),
                               qFloor(logical.width() * ratio), qFloor(logical.height() * ratio));
            const double contrast = drawnContrast(shot, device);
            ++measured;
            // 4.5:1 is the WCAG minimum for normal text; it is asked of large text here too.
            if (contrast < 4.5) {
                faint << QStringLiteral("%1: \"%2\" (%3) at %4:1")
                             .arg(QLatin1String(s.name), place.text, w->objectName())
                             .arg(contrast, 0, 'f', 2);
            }
        }
    }
    QVERIFY2(faint.isEmpty(), qPrintable(faint.join(QLatin1Char('\n'))));
    // The windows hold many texts; a render that showed none would pass unseen.
    QVERIFY(measured > 100);
    apply_look(light_colours());
}

// Goes through both schemes in one run, so each message carries the scheme. Unlike the contrast
// test it includes disabled controls: their text may be faint but must not be cut.
void LookTest::everyTextFitsItsPlace() {
    QStringList cut;
    for (const bool dark : {false, true}) {
        apply_look(dark ? dark_colours() : light_colours());
        QCoreApplication::processEvents();
        for (const Shown& s : windows()) {
            for (QWidget* w : s.window->findChildren<QWidget*>()) {
                if (w->window() != s.window || !w->isVisibleTo(s.window)) {
                    continue;
                }
                const TextPlace place = textPlace(w);
                if (place.text.isEmpty()) {
                    continue;
                }
                if (auto* label = qobject_cast<QLabel*>(w); label && label->wordWrap()) {
                    continue; // a wrapping label takes as many lines as it needs
                }
                const QFontMetrics fm(w->font());
                const int needed = fm.horizontalAdvance(place.text);
                if (needed > place.rect.width() || fm.height() > place.rect.height() + 2) {
                    cut << QStringLiteral("%1 (%2): \"%3\" (%4) needs %5 x %6, has %7 x %8")
                               .arg(QLatin1String(s.name),
                                    dark ? QStringLiteral("dark") : QStringLiteral("light"),
                                    place.text, w->objectName())
                               .arg(needed)
                               .arg(fm.height())
                               .arg(place.rect.width())
                               .arg(place.rect.height());
                }
            }
        }
    }
    // Controls with the same name, text and sizes in one window and scheme give identical
    // messages; one of each is enough.
    cut.removeDuplicates();
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    apply_look(light_colours());
}

// Walks the rows made in initTestCase: the job at the top, the clip branch as its first child, and
// the lines below that.
void LookTest::jobBranchRowsFit() {
    QTreeView* view = program_->form().Tree1;
    QAbstractItemModel* model = view->model();
    const QModelIndex job = model->index(0, 0);
    // Rows under a collapsed parent have an empty visualRect, so both levels must be open before
    // widths mean anything.
    QVERIFY(view->isExpanded(job));
    const QModelIndex clip = model->index(0, 0, job);
    QVERIFY(view->isExpanded(clip));
    QCOMPARE(model->rowCount(clip), 3);
    for (int row = 0; row < model->rowCount(clip); ++row) {
        const QModelIndex line = model->index(row, 0, clip);
        const QString text = line.data().toString();
        QVERIFY(text.contains(QStringLiteral("00:00:0")));
        const int needed = view->fontMetrics().horizontalAdvance(text);
        const QRect r = view->visualRect(line);
        QVERIFY2(
            needed <= r.width() - 6,
            qPrintable(
                QStringLiteral("\"%1\" needs %2, has %3").arg(text).arg(needed).arg(r.width())));
    }
}

// What the profile menu and the picture buttons paint themselves, colour against
// colour: text 4.5:1, a button's mark against its plate 3:1 (non-text contrast). The
// light menu keeps its designed colours.
void LookTest::paintedColoursStandOut() {
    // Compares palette entries directly, with no rendering, so smoothing of the letters plays no
    // part. This is what holds the chosen item to the full 4.5 that the rendered check relaxes.
    for (const LookColours* c : {&light_colours(), &dark_colours()}) {
        const char* scheme = c->dark ? "dark" : "light";
        struct Pair {
            const char* what;
            Rgb ink, ground;
            double least;
        };
        // The first three pairs are text on a ground. The last sets two grounds against each
        // other: the chosen band has to stand out from the menu, for which 3:1 is enough.
        const Pair pairs[] = {
            {"menu text", c->text, c->menu, 4.5},
            {"hovered profile", c->text, c->menu_selected, 4.5},
            {"chosen item", c->accent_text, c->menu_chosen, 4.5},
            {"menu against its window", c->menu_chosen, c->menu, 3.0},
        };
        for (const Pair& pair : pairs) {
            const double ratio = contrast_ratio(pair.ink, pair.ground);
            QVERIFY2(ratio >= pair.least,
                     qPrintable(QStringLiteral("%1, %2: %3:1")
                                    .arg(QLatin1String(scheme), QLatin1String(pair.what))
                                    .arg(ratio, 0, 'f', 2)));
        }
    }
    // Pins the light values exactly, so a change to any of these five fails here even when its
    // contrast is still sufficient. The dark values are held to the ratios alone.
    const LookColours& light = light_colours();
    QCOMPARE(light.menu, (Rgb{248, 248, 248}));
    QCOMPARE(light.text, (Rgb{40, 61, 81}));
    QCOMPARE(light.menu_selected, (Rgb{199, 211, 216}));
    QCOMPARE(light.menu_chosen, (Rgb{40, 118, 212}));
    QCOMPARE(light.accent_text, (Rgb{255, 255, 255}));
}

void LookTest::theProfileMenuFollowsTheScheme_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// The open menu as drawn: each row's text against the row's own background, and the
// menu's ground the scheme's.
void LookTest::theProfileMenuFollowsTheScheme() {
    QFETCH(bool, dark);
    const LookColours& colours = dark ? dark_colours() : light_colours();
    apply_look(colours);
    PROMenu& menu = *program_->profiles().profileMenu();
    // The menu opens first, then its category 1, whose rows fill the second panel. Only then is
    // there a panel(1) to wait for and grab.
    menu.popup(program_->form().mapToGlobal(QPoint(40, 40)));
    menu.openCategory(1);
    QVERIFY(QTest::qWaitForWindowExposed(menu.panel(1)));
    QStringList faint;
    int measured = 0;
    for (int level = 0; level < 2; ++level) {
        QWidget* panel = menu.panel(level);
        const QPixmap grabbed = panel->grab();
        const QImage shot = grabbed.toImage().convertToFormat(QImage::Format_RGB32);
        const qreal ratio = grabbed.devicePixelRatio();
        // Three logical pixels in from the corner, a spot that must show the bare ground. The
        // product is cut to whole pixels: 4 at ratio 1.5.
        const QPoint corner(3 * ratio, 3 * ratio);
        QCOMPARE(rgbOf(shot.pixel(corner)), colours.menu);
        for (int row = 0; row < menu.rowCount(level); ++row) {
            // The arguments are category and item, with -1 for the category's own row. On level 0
            // the row is the category; on level 1 the category stays 1, the one opened above, and
            // the row is the item.
            const QRect screen = menu.itemRect(level == 0 ? row : 1, level == 0 ? -1 : row);
            if (screen.isEmpty()) {
                continue; // scrolled out of the panel
            }
            // Past the icon: the text of the row.
            const QRect r(panel->mapFromGlobal(screen.topLeft()) + QPoint(level == 0 ? 25 : 43, 0),
                          QSize(screen.width() - (level == 0 ? 25 : 43) - 5, screen.height()));
            const QRect device(qFloor(r.x() * ratio), qFloor(r.y() * ratio),
                               qFloor(r.width() * ratio), qFloor(r.height() * ratio));
            const Drawn drawn = drawnText(shot, device);
            const double contrast = drawn.contrast;
            ++measured;
            const Rgb grounds[] = {colours.menu, colours.menu_selected, colours.menu_chosen};
            // The commonest colour must be exactly one of the menu's three grounds. This also
            // catches an area that missed its row, where a contrast figure would mean nothing.
            QVERIFY(std::find(std::begin(grounds), std::end(grounds), drawn.ground) !=
                    std::end(grounds));
            // White strokes of 11 pixels on the chosen band never reach full white once
            // smoothed; that pair is held to 4.5:1 by its colours (paintedColoursStandOut).
            const double least = drawn.ground == colours.menu_chosen ? 4.3 : 4.5;
            if (contrast < least) {
                faint << QStringLiteral("level %1 \"%2\": %3:1")
                             .arg(level)
                             .arg(menu.rowName(level, row))
                             .arg(contrast, 0, 'f', 2);
            }
        }
    }
    // Closed and set back to light before the verdict, so a faint row leaves no open menu or dark
    // look to the tests that follow.
    menu.close();
    apply_look(light_colours());
    QVERIFY2(faint.isEmpty(), qPrintable(faint.join(QLatin1Char('\n'))));
    // Guards against passing with nothing measured, as when all rows come back with empty
    // rectangles.
    QVERIFY(measured > 5);
}

// The picture buttons take the scheme's pictures when it changes: the twins of the
// files, and the merge editor's two buttons, drawn in code, at the screen's density.
void LookTest::thePicturesFollowTheScheme() {
    TForm_Merge& merge = *program_->windows().merge;
    // Cuts one of the four equal frames from a button's strip, in the strip's own pixels: with a
    // strip 240 wide a frame is 60 and index 3 starts at 180. Below, 0 serves as the normal look
    // and 3 as the disabled one.
    const auto frame = [](const TKivButton* b, int index) {
        const QImage& strip = b->Picture();
        const int w = strip.width() / 4;
        return strip.copy(index * w, 0, w, strip.height());
    };
    for (const bool dark : {false, true}) {
        const LookColours& colours = dark ? dark_colours() : light_colours();
        apply_look(colours);
        QCoreApplication::processEvents();
        // Loaded afresh for the scheme and compared by content, so the button must really have
        // changed its picture after apply_look.
        const QImage add =
            load_picture(QStringLiteral(":/pictures/add.png"), qGuiApp->devicePixelRatio(), dark);
        QCOMPARE(qobject_cast<TKivButton*>(program_->form().KivButton_ADD1)->Picture(), add);
        const auto* panel =
            program_->form().findChild<QLabel*>(QStringLiteral("MAIN_LOGO_picture"));
        QVERIFY(panel != nullptr);
        // A pixmap may hold its pixels in another format than the loaded image; converting to the
        // pixmap's format leaves only the content to compare.
        QCOMPARE(panel->pixmap().toImage(),
                 load_picture(QStringLiteral(":/pictures/start_panel.png"),
                              qGuiApp->devicePixelRatio(), dark)
                     .convertToFormat(panel->pixmap().toImage().format()));
        for (const TKivButton* b : {merge.KivButton_1, merge.KivButton2}) {
            QCOMPARE(b->size(), QSize(30, 30));
            // These are drawn at density 1 or 2 and nothing between, so a screen at 1.5 gets the
            // picture of 2.
            QCOMPARE(b->Picture().devicePixelRatio(), qGuiApp->devicePixelRatio() > 1 ? 2.0 : 1.0);
            const QImage normal = frame(b, 0);
            const QImage off = frame(b, 3);
            // The plate below the arrow, and the arrow's shaft.
            const qreal s = b->Picture().devicePixelRatio();
            // Points are given for the button's 30 by 30 logical size and scaled to the strip: at
            // density 2, (15, 5) becomes (30, 10) and the shaft's (13, 15) becomes (26, 30).
            const QPoint plate(qRound(15 * s), qRound(5 * s));
            const QPoint shaft(qRound(13 * s), qRound(15 * s));
            QVERIFY(contrast_ratio(rgbOf(normal.pixel(shaft)), rgbOf(normal.pixel(plate))) >= 3.0);
            // A disabled plate sits quietly on its window: near the window's lightness.
            const int window = qGray(qcolor(colours.window).rgb());
            QVERIFY2(std::abs(qGray(off.pixel(plate)) - window) < 70,
                     qPrintable(QStringLiteral("%1: plate %2, window %3")
                                    .arg(dark ? "dark" : "light")
                                    .arg(qGray(off.pixel(plate)))
                                    .arg(window)));
        }
    }
    apply_look(light_colours());
}

void LookTest::picturesSuitTheScreenAndTheScheme() {
    const QString add = QStringLiteral(":/pictures/add.png");
    const QImage one = load_picture(add, 1.0, false);
    const QImage two = load_picture(add, 2.0, false);
    const QImage darkTwo = load_picture(add, 2.0, true);
    // Density 2 doubles the pixels, while the size in logical units stays that of the plain
    // picture, so layouts do not move.
    QCOMPARE(two.size(), one.size() * 2);
    QCOMPARE(two.devicePixelRatio(), 2.0);
    QCOMPARE(two.deviceIndependentSize().toSize(), one.size());
    QCOMPARE(darkTwo.size(), two.size());
    // The dark twin is a different picture: its plate is dark where the light one is pale.
    const QPoint plate(two.width() / 8, two.height() - 8);
    // The point is an eighth of the strip across, the middle of the first of four frames, and 8
    // pixels above the bottom.
    QVERIFY(qGray(darkTwo.pixel(plate)) < 100);
    QVERIFY(qGray(two.pixel(plate)) > 180);
    // A picture without a dark twin serves both schemes.
    const QImage run = load_picture(QStringLiteral(":/pictures/run.png"), 2.0, true);
    // The dark picture is asked for and the call still has to deliver the full strip, 624 by 156
    // pixels at density 2.
    QCOMPARE(run.size(), QSize(312 * 2, 78 * 2));
    // A button keeps its designed size whichever picture it shows.
    QCOMPARE(program_->form().KivButton_ADD1->size(), QSize(83, 32));
}

// Feeds the keeper made-up desktop answers and checks both the look it applies and the
// application's palette.
void LookTest::theSchemeFollowsTheChoiceAndTheDesktop() {
    struct Case {
        Appearance choice;
        DesktopScheme desktop;
        bool dark;
    };
    // The first two rows show that an explicit choice wins over a desktop saying the opposite.
    // Under System, 1 gives dark and 2 gives light whatever the theme name says; with 0 the name
    // "Adwaita:dark" decides for dark, and with no value and a plain name the result is light.
    const Case cases[] = {
        {Appearance::Light, {1u, "Adwaita-dark", true}, false},
        {Appearance::Dark, {2u, "Adwaita", false}, true},
        {Appearance::System, {1u, "Adwaita", false}, true},
        {Appearance::System, {2u, "Adwaita-dark", true}, false},
        {Appearance::System, {0u, "Adwaita:dark", false}, true},
        {Appearance::System, {std::nullopt, "Yaru", false}, false},
    };
    LookKeeper keeper(Appearance::Light);
    for (const Case& c : cases) {
        // Replaced before setAppearance, so that the call works from this row and not from the
        // real desktop. The captured row belongs to the array, which outlives the keeper.
        keeper.readDesktop = [&c] { return c.desktop; };
        keeper.setAppearance(c.choice);
        // Checked with no event loop in between: the look must have changed by the time
        // setAppearance returns.
        QCOMPARE(current_look().dark, c.dark);
        // The palette outside the sheet says the same: a message box drawn from it
        // matches the windows.
        const QColor window = QApplication::palette().color(QPalette::Window);
        QCOMPARE(window, qcolor(current_look().window));
        QCOMPARE(QApplication::palette().color(QPalette::WindowText), qcolor(current_look().text));
    }
    apply_look(light_colours());
}

// Creates the QApplication the windows need and runs the slots. The class is declared in a .cpp,
// so its moc output has to be included after it.
QTEST_MAIN(LookTest)
#include "look_test.moc"
