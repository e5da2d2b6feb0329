/*
 * Builds the main window's controls and menus at fixed designed positions, then keeps them in
 * proportion as the window changes size. The constructor makes the controls and menus first and
 * only then records the place of each direct child in designed_. From those records layoutControls
 * works out every later layout, on a resize or when placeOnScreen calls it. Focus at the first
 * showing goes to what startFocus picks, the start panel's button or the list. The class does no
 * job work itself: it reports closing and tree painting by signals, and most menu items are left
 * unconnected here.
 */
#include "app/main_window.h"

#include "app/window_layout.h"
#include "controls/keyboard_focus.h"
#include "controls/kiv_button.h"
#include "controls/pictures.h"
#include "controls/widget_place.h"
#include "preview/preview_pane.h"
#include "profiles/profile_bar.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>
#include <QSlider>
#include <QTreeView>

#include <iterator>
#include <type_traits>

namespace movara {

// Coordinates are pixels in the window's designed size. The constructor reads them back as the
// base of every layout, so a control made here as a direct child is moved with the window without
// further code.
void TForm1::buildControls() {
    // The pane makes these three widgets itself. The window only keeps pointers to them, and they
    // move with the pane because they are not the window's direct children.
    previewPane = new PreviewPane(this);
    Panel1 = previewPane->Panel1;
    Label7 = previewPane->Label7;
    Label8 = previewPane->Label8;

    QLabel* Label4 = place_label(this, "Label4", QStringLiteral("Resolution:"), 20, 351, 74);
    Video_size = place<QComboBox>(this, "Video_size", 94, 347, 107, 20);
    QLabel* Label5 = place_label(this, "Label5", QStringLiteral("Video Bit Rate:"), 20, 378, 74);
    video_quality = place<QComboBox>(this, "video_quality", 94, 375, 107, 20);
    QLabel* Label6 = place_label(this, "Label6", QStringLiteral("Audio Bit Rate:"), 20, 406, 74);
    audio_quality = place<QComboBox>(this, "audio_quality", 94, 404, 107, 20);
    // Each box is labelled by the text before it, as a screen reader announces it.
    for (auto [label, box, name] : {std::tuple{Label4, Video_size, "Resolution"},
                                    {Label5, video_quality, "Video Bit Rate"},
                                    {Label6, audio_quality, "Audio Bit Rate"}}) {
        box->setAccessibleName(QString::fromLatin1(name));
        label->setBuddy(box);
    }
    Button_set = place<QPushButton>(this, "Button_set", 212, 402, 61, 18);
    Button_set->setText(QStringLiteral("Advanced"));
    // Disabled until code outside the constructor finds something to set and enables it.
    Button_set->setEnabled(false);

    Tree1 = place<QTreeView>(this, "Tree1", 300, 23, 518, 368);
    Tree1->setAccessibleName(QStringLiteral("Jobs"));

    // The start panel covers the empty list and invites adding files.
    MAIN_LOGO = place<QWidget>(this, "MAIN_LOGO", 299, 23, 520, 369);
    // Lets a style sheet's background be painted on this plain widget.
    MAIN_LOGO->setAttribute(Qt::WA_StyledBackground);
    auto* logo = new QLabel(MAIN_LOGO);
    // layoutControls and changeEvent find the label by this name. Under another name it would be
    // neither centred nor given the picture of a new scheme.
    logo->setObjectName(QStringLiteral("MAIN_LOGO_picture"));
    logo->setGeometry(0, 0, 520, 369);
    logo->setPixmap(load_pixmap(QStringLiteral(":/pictures/start_panel.png")));
    logo->setAccessibleName(QStringLiteral("Empty job list"));
    // A child of the panel, not of the window, so it hides with the panel and is missing from
    // designed_. layoutControls places it instead, and repeats the offset 139, 120: change both
    // together.
    KivButton_add = place_picture_button(MAIN_LOGO, "KivButton_add", QStringLiteral("Add Files"),
                                         "big_add", 139, 120);

    KivButton_ADD1 =
        place_picture_button(this, "KivButton_ADD1", QStringLiteral("Add Files"), "add", 314, 396);
    KivButton_remove = place_picture_button(this, "KivButton_remove", QStringLiteral("Remove"),
                                            "remove", 404, 396);
    // The table holds references to the pointer members, so assigning t.button in the loop below
    // fills button_merge and the others themselves. All four start disabled.
    const struct {
        QPushButton*& button;
        const char* name;
        const char* caption;
        int x;
    } tools[] = {{button_merge, "button_merge", "Merge", 505},
                 {button_clip, "button_clip", "Clip", 584},
                 {Button_Crop, "Button_Crop", "Crop", 664},
                 {button_effect, "button_effect", "Effect", 744}};
    for (const auto& t : tools) {
        t.button = place<QPushButton>(this, t.name, t.x, 400, 65, 25);
        t.button->setText(QString::fromLatin1(t.caption));
        t.button->setEnabled(false);
    }

    QLabel* Label1 = place_label(this, "Label1", QStringLiteral("Profile:"), 54, 465, 40);
    profile_bar = new ProfileBar(this);
    profile_bar->setGeometry(94, 460, 488, 21);
    Label1->setBuddy(profile_bar);

    QLabel* Label2 = place_label(this, "Label2", QStringLiteral("Output:"), 52, 496, 42);
    video_name1 = place<QLineEdit>(this, "video_name1", 94, 492, 465, 18);
    // The folder is shown, not typed: KivButton5 beside it is for choosing one and bsSkinButton1
    // for opening it.
    video_name1->setReadOnly(true);
    video_name1->setAccessibleName(QStringLiteral("Output folder"));
    Label2->setBuddy(video_name1);
    KivButton5 = place_picture_button(this, "KivButton5", QStringLiteral("Choose Output Folder"),
                                      "browse", 562, 492);
    KivButton5->setEnabled(true);
    bsSkinButton1 = place<QPushButton>(this, "bsSkinButton1", 592, 490, 46, 21);
    bsSkinButton1->setText(QStringLiteral("Open"));
    bsSkinButton1->setAccessibleName(QStringLiteral("Open Output Folder"));
    bsSkinButton1->setToolTip(QStringLiteral("Open Output Folder"));
    // Outside a dialog a push button takes Enter only when it is an auto-default one.
    for (QPushButton* b :
         {Button_set, button_merge, button_clip, Button_Crop, button_effect, bsSkinButton1}) {
        b->setAutoDefault(true);
    }

    KivButton_RUN = place_picture_button(this, "KivButton_RUN", QStringLiteral("Start Conversion"),
                                         "run", 714, 445);

    mmoLog = new QPlainTextEdit(this);
    mmoLog->setObjectName(QStringLiteral("mmoLog"));
    mmoLog->setAccessibleName(QStringLiteral("Files that could not be added"));
    mmoLog->hide();
    // A scroll area draws its contents on its viewport, so the filter has to sit there. Set on
    // Tree1 itself it would miss the painting of the rows.
    Tree1->viewport()->installEventFilter(this);
}

// Fills every pointer in `menu`, so code that runs after the constructor can use them without a
// null check. Items that need jobs or a selection start disabled.
void TForm1::buildMenus() {
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    // Keeps the bar inside the window on every desktop. The controls are laid out below its 22
    // pixels, and the F10 shortcut gives it the focus.
    MainMenu->setNativeMenuBar(false);
    MainMenu->setAccessibleName(QStringLiteral("Menu"));
    MainMenu->setGeometry(0, 0, 824, 22);

    // Captions carry their mnemonic as "&": menus show it underlined and assistive
    // tools read the caption without it.
    auto item = [](QMenu* m, const char* name, const QString& caption, bool enabled,
                   const QKeySequence& keys = {}) {
        QAction* a = m->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        a->setEnabled(enabled);
        // An empty sequence, the default, leaves the item without a shortcut. The shortcut of a
        // disabled action does not fire, so Delete does nothing while Remove is disabled.
        a->setShortcut(keys);
        return a;
    };
    QMenu* file = MainMenu->addMenu(QStringLiteral("&File"));
    menu.N1231 = item(file, "N1231", QStringLiteral("&Add Files"), true, QKeySequence::Open);
    menu.N34531 = item(file, "N34531", QStringLiteral("Add F&older"), true);
    menu.Information1 = item(file, "Information1", QStringLiteral("&Information"), false);
    menu.N5671 = item(file, "N5671", QStringLiteral("&Preferences..."), false);
    file->addSeparator()->setObjectName(QStringLiteral("N2"));
    menu.Exit1 =
        item(file, "Exit1", QStringLiteral("E&xit"), true, QKeySequence(Qt::CTRL | Qt::Key_Q));
    // The one item connected in this method. It takes the same way as the window's own close
    // button, through closeEvent.
    connect(menu.Exit1, &QAction::triggered, this, &QWidget::close);

    QMenu* edit = MainMenu->addMenu(QStringLiteral("&Edit"));
    menu.Remove2 = item(edit, "Remove2", QStringLiteral("&Remove"), false, QKeySequence::Delete);
    menu.Clear1 = item(edit, "Clear1", QStringLiteral("&Clear"), false);
    menu.SelectAll1 =
        item(edit, "SelectAll1", QStringLiteral("Select &All"), false, QKeySequence::SelectAll);
    menu.ProfileSettings1 =
        item(edit, "ProfileSettings1", QStringLiteral("&Profile Settings"), false);
    menu.CheckAll1 = item(edit, "CheckAll1", QStringLiteral("C&heck All"), false);
    menu.UncheckAll1 = item(edit, "UncheckAll1", QStringLiteral("&Uncheck All"), false);

    QMenu* tools = MainMenu->addMenu(QStringLiteral("&Tools"));
    menu.casdf1 = item(tools, "casdf1", QStringLiteral("Add &Profile"), false);
    menu.Merge1 = item(tools, "Merge1", QStringLiteral("&Merge"), false);
    menu.Clip1 = item(tools, "Clip1", QStringLiteral("C&lip"), false);
    menu.Crop1 = item(tools, "Crop1", QStringLiteral("C&rop"), false);
    menu.Effects1 = item(tools, "Effects1", QStringLiteral("&Effects"), false);

    QMenu* actions = MainMenu->addMenu(QStringLiteral("&Actions"));
    menu.StartConversion1 = item(actions, "StartConversion1", QStringLiteral("&Start Conversion"),
                                 false, QKeySequence(Qt::CTRL | Qt::Key_Return));
    // Replaces the single shortcut given just above. Qt treats Return and the keypad's Enter as
    // different keys, so both are listed.
    menu.StartConversion1->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    QMenu* afterDone = actions->addMenu(QStringLiteral("A&fter Done"));
    afterDone->menuAction()->setObjectName(QStringLiteral("AfterDone1"));
    // An action group is exclusive by default: checking one choice unchecks the one before.
    auto* group = new QActionGroup(afterDone);
    const struct {
        const char* name;
        const char* caption;
    } choices[] = {{"NoActions1", "&No Action"},
                   {"Exit3", "E&xit"},
                   {"OpenDestinationFolder1", "&Open Destination Folder"},
                   {"ExitandOpenDestinaltionFolder1", "Exit &and Open Destination Folder"},
                   {"RestartComputer1", "&Restart Computer"},
                   {"ShutDown1", "S&hut Down"}};
    // Ties the table to the six slots of AfterDone. A seventh choice would be written past the
    // array and a missing one would leave a null pointer; either now stops the build.
    static_assert(std::size(choices) == std::extent_v<decltype(MainMenuActions::AfterDone)>);
    for (std::size_t i = 0; i < std::size(choices); ++i) {
        QAction* a =
            item(afterDone, choices[i].name, QString::fromLatin1(choices[i].caption), true);
        a->setCheckable(true);
        a->setActionGroup(group);
        // The index is the choice: slot 0 is No Action and slot 5 is Shut Down. Reordering the
        // table changes what a stored or compared index means.
        menu.AfterDone[i] = a;
    }
    // One choice is checked from the start, and the exclusive group then keeps exactly one checked
    // as the user picks.
    menu.AfterDone[0]->setChecked(true);

    QMenu* help = MainMenu->addMenu(QStringLiteral("&Help"));
    menu.HomePage1 = item(help, "HomePage1", QStringLiteral("H&ome Page"), true);
    menu.ProductPage1 = item(help, "ProductPage1", QStringLiteral("&Product Page"), true);
    menu.Help2 = item(help, "Help2", QStringLiteral("&Help"), true, QKeySequence::HelpContents);
    menu.Email1 = item(help, "Email1", QStringLiteral("E&mail"), true);
    menu.About1 = item(help, "About1", QStringLiteral("&About"), true);
}

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Movara"));
    setWindowIcon(QIcon(QStringLiteral(":/pictures/app_icon.png")));
    // The designed size is where it opens and the least it can be made.
    setMinimumSize(kFormWidth, kFormHeight);
    // Qt holds back the resize event of a window not yet shown, so resizeEvent does not run here,
    // before the controls exist.
    resize(kFormWidth, kFormHeight);
    buildControls();
    buildMenus();
    add_keyboard_context_menu(this);
    // F10 opens the first menu, as on other desktops.
    auto* menuKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    menuKey->setObjectName(QStringLiteral("MenuBarKey"));
    connect(menuKey, &QShortcut::activated, this, [this] {
        // Guards first(), which must not be called on an empty list.
        if (!MainMenu->actions().isEmpty()) {
            MainMenu->setFocus(Qt::ShortcutFocusReason);
            MainMenu->setActiveAction(MainMenu->actions().first());
        }
    });
    focusReturn_ = new FocusReturn(this);
    // Offers a focus target for this window only; for any other window it answers null.
    focusReturn_->fallback = [this](QWidget* window) {
        return window == this ? startFocus() : nullptr;
    };
    // Must come after buildControls and buildMenus: a widget added later is not recorded, and
    // layoutControls will not move it. Only direct children are taken, since deeper ones move with
    // their parent.
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Menus and dialogs may have this window as parent, but they are windows with screen
        // positions of their own.
        if (!child->isWindow()) {
            const QRect r = child->geometry();
            designed_.emplace_back(child, ScreenBox{r.x(), r.y(), r.width(), r.height()});
        }
    }
}

namespace {

ScreenBox boxOf(const QRect& r) {
    return {r.x(), r.y(), r.width(), r.height()};
}

} // namespace

// Call it before the window is shown. The remembered place, if there is one, is handed to
// opening_box with the free area of each present screen, because screens may have gone since it
// was saved. Without a primary screen the constructor's size stays.
void TForm1::placeOnScreen(const std::optional<WindowPlace>& remembered) {
    std::vector<ScreenBox> available;
    for (const QScreen* screen : QGuiApplication::screens()) {
        available.push_back(boxOf(screen->availableGeometry()));
    }
    if (const QScreen* primary = QGuiApplication::primaryScreen()) {
        const std::optional<ScreenBox> normal =
            remembered ? std::optional(remembered->normal) : std::nullopt;
        const ScreenBox box =
            opening_box(normal, {0, 0, kFormWidth, kFormHeight}, available,
                        boxOf(primary->geometry()), boxOf(primary->availableGeometry()));
        setGeometry(box.left, box.top, box.width, box.height);
    }
    if (remembered && remembered->maximized) {
        // Added to the state after the normal geometry is set, so that leaving the maximised state
        // returns to that geometry.
        setWindowState(windowState() | Qt::WindowMaximized); // takes effect when shown
    }
    layoutControls(); // the start panel over the list, at 299, 23 in the designed size
    // Tree1 spans 300 to 818 across and 23 to 391 down; the panel spans 299 to 819 and 23 to 392.
    // Once raised it hides the list completely.
    MAIN_LOGO->raise();
}

QWidget* TForm1::startFocus() const {
    // isHidden asks whether the panel itself was hidden, so the answer also holds before the
    // window is shown, when isVisible would still be false. With the add button disabled the
    // result is null, not the list, which lies covered.
    if (!MAIN_LOGO->isHidden()) {
        return KivButton_add->isEnabled() ? KivButton_add : nullptr;
    }
    return Tree1;
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events come again when the window is hidden and shown or restored. Only the first sets
    // the focus, so later ones leave it where the user had it.
    if (!shownOnce_) {
        shownOnce_ = true;
        if (QWidget* first = startFocus()) {
            first->setFocus(Qt::OtherFocusReason);
        }
    }
}

WindowPlace TForm1::currentPlace() const {
    WindowPlace place;
    // For a maximised window this is the place it would return to, not the full screen. Where Qt
    // knows no normal geometry yet, the present one is used.
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    place.normal = boxOf(normal);
    place.maximized = isMaximized();
    return place;
}

// Later calls return the same dialog, which the window owns as its parent. Use this method rather
// than the OpenDialog1 pointer, which is null until the first call.
QFileDialog* TForm1::openDialog() {
    if (OpenDialog1 == nullptr) {
        OpenDialog1 = new QFileDialog(this, QStringLiteral("Add Files"));
        OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
        OpenDialog1->setFileMode(QFileDialog::ExistingFiles);
        OpenDialog1->setOption(QFileDialog::ReadOnly, false);
    }
    return OpenDialog1;
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutControls();
}

void TForm1::changeEvent(QEvent* event) {
    // A new scheme reaches the window as a palette change.
    if (event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::ApplicationPaletteChange) {
        // Only the pixmap is replaced; the label keeps its size and its place in the panel.
        if (auto* picture = MAIN_LOGO->findChild<QLabel*>(QStringLiteral("MAIN_LOGO_picture"))) {
            picture->setPixmap(load_pixmap(QStringLiteral(":/pictures/start_panel.png")));
        }
    }
    QWidget::changeEvent(event);
}

// Each box is computed from the designed one, never from the present one, so repeated resizing
// adds up no rounding errors and going back to the designed size restores the designed places.
void TForm1::layoutControls() {
    const WindowGrowth growth = window_growth(width(), height());
    for (const auto& [control, designed] : designed_) {
        // The object name selects the anchor, so renaming a control can change how it moves or
        // grows.
        const ScreenBox box =
            grown_box(designed, anchor_of(control->objectName().toStdString()), growth);
        control->setGeometry(box.left, box.top, box.width, box.height);
    }
    // The start panel's picture and its add button stay together in its middle.
    if (auto* picture = MAIN_LOGO->findChild<QLabel*>(QStringLiteral("MAIN_LOGO_picture"))) {
        // At the designed size panel and picture are both 520 by 369, so the origin is 0, 0 and
        // the button sits at 139, 120. With a panel of 720 by 469 the origin is 100, 50 and the
        // button moves to 239, 170.
        const QPoint origin((MAIN_LOGO->width() - picture->width()) / 2,
                            (MAIN_LOGO->height() - picture->height()) / 2);
        picture->move(origin);
        KivButton_add->move(origin + QPoint(139, 120));
    }
}

void TForm1::bringToFront() {
    if (isMinimized()) {
        showNormal();
    }
    // Covers a window that is hidden rather than minimised. Showing comes first because raising
    // and activating are meant for a window on screen.
    show();
    raise();
    activateWindow();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Sent before the close is carried out, so directly connected receivers still find the window
    // and its controls in place.
    emit closing();
    QWidget::closeEvent(event);
    // The close is accepted whatever happened before, so a receiver of closing cannot keep the
    // window open.
    event->accept();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Tree1->viewport() && event->type() == QEvent::Paint) {
        emit treePainted();
    }
    // The paint event is only noticed, not consumed: returning true for it would leave the list
    // unpainted.
    return QWidget::eventFilter(watched, event);
}

} // namespace movara
