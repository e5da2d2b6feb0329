// Every window as a screen reader reads it through the accessibility interfaces: each
// control the keyboard reaches has a name and a role, each input is labelled by the
// text beside it, and nothing shown is left without a name.

#include "preview/preview_pane.h"
#include "profiles/profile_bar.h"
#include "support/whole_program.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>
#include <QWidget>

using namespace movara;

namespace {

// Roles whose elements say nothing by themselves: layout and decoration.
bool silentRole(QAccessible::Role role) {
    switch (role) {
    case QAccessible::Separator:
    case QAccessible::Client:
    case QAccessible::Pane:
    case QAccessible::Grouping:
    case QAccessible::Window:
    case QAccessible::Dialog:
    case QAccessible::ScrollBar:
    case QAccessible::Indicator:
    case QAccessible::LayeredPane:
    case QAccessible::Border:
        return true;
    default:
        return false;
    }
}

bool inputRole(QAccessible::Role role) {
    return role == QAccessible::ComboBox || role == QAccessible::EditableText ||
           role == QAccessible::SpinBox;
}

QString describe(QAccessibleInterface* iface) {
    QObject* object = iface->object();
    const QString name = object != nullptr ? object->objectName() : QString();
    return QStringLiteral("%1 (%2, role %3)")
        .arg(name.isEmpty() ? QStringLiteral("<unnamed object>") : name,
             object != nullptr ? QString::fromLatin1(object->metaObject()->className())
                               : QStringLiteral("-"))
        .arg(static_cast<int>(iface->role()));
}

// What a screen reader would stumble on under `iface`.
void look(QAccessibleInterface* iface, QStringList& problems) {
    if (iface == nullptr || iface->state().invisible) {
        return;
    }
    const QAccessible::Role role = iface->role();
    const QString name = iface->text(QAccessible::Name).trimmed();
    // A control that hands its focus on (a tab widget to its tabs) is read as the one
    // that takes it.
    auto* widget = qobject_cast<QWidget*>(iface->object());
    const bool handsFocusOn = widget != nullptr && widget->focusProxy() != nullptr;
    if (iface->state().focusable && !handsFocusOn &&
        (role == QAccessible::NoRole || role == QAccessible::Client)) {
        problems << QStringLiteral("focusable without a role: ") + describe(iface);
    }
    if (name.isEmpty() && !silentRole(role)) {
        problems << QStringLiteral("no name: ") + describe(iface);
    }
    // An input says what it holds: a text labels it, or it has a name of its own; the
    // title of the group around it alone does not.
    if (inputRole(role)) {
        bool labelled = widget != nullptr && !widget->accessibleName().isEmpty();
        for (const auto& [related, relation] : iface->relations(QAccessible::Label)) {
            labelled = labelled || qobject_cast<QLabel*>(related->object()) != nullptr;
        }
        if (!labelled) {
            problems << QStringLiteral("input without a label: ") + describe(iface);
        }
    }
    // The rows of a list are read from its model, not from widgets.
    if (role == QAccessible::List || role == QAccessible::Tree || role == QAccessible::Table ||
        role == QAccessible::MenuBar || role == QAccessible::ComboBox) {
        return;
    }
    for (int i = 0; i < iface->childCount(); ++i) {
        look(iface->child(i), problems);
    }
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT
private slots:
    // As with a screen reader listening: every change a control announces already
    // asks for its reading, so a reading set up too late shows here.
    void initTestCase() {
        QAccessible::installUpdateHandler(
            [](QAccessibleEvent* event) { (void)event->accessibleInterface(); });
        QAccessible::setActive(true);
    }
    // First: the program's first profile bar is the one a reader meets.
    void theProfileBarIsAControlWithItsProfile();
    void everyWindowReadsWell();
    void thePreviewTimeIsOneText();
    void controlsTellWhatTheyDo_data();
    void controlsTellWhatTheyDo();
};

void AccessibilityTest::everyWindowReadsWell() {
    test::WholeProgram p;
    std::vector<QWidget*> windows = p.dialogs();
    windows.insert(windows.begin(), p.form);
    for (QWidget* window : windows) {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QStringList problems;
        look(QAccessible::queryAccessibleInterface(window), problems);
        QVERIFY2(problems.isEmpty(), qPrintable(window->objectName() + QStringLiteral(":\n  ") +
                                                problems.join(QStringLiteral("\n  "))));
        if (window != p.form) {
            window->hide();
        }
    }
}

void AccessibilityTest::theProfileBarIsAControlWithItsProfile() {
    test::WholeProgram p;
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(p.form->profile_bar);
    // A combo box: the menu-button role reaches AT-SPI readers as a plain label.
    QCOMPARE(bar->role(), QAccessible::ComboBox);
    QCOMPARE(bar->text(QAccessible::Name), QStringLiteral("Profile"));
    QCOMPARE(bar->text(QAccessible::Value), p.form->profile_bar->caption());
    QVERIFY(!p.form->profile_bar->caption().isEmpty());
    QVERIFY(bar->actionInterface() != nullptr);
    QVERIFY(
        bar->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
}

void AccessibilityTest::thePreviewTimeIsOneText() {
    test::WholeProgram p;
    p.form->previewPane->set_position_time("00:00:01.500");
    p.form->previewPane->set_total_time("00:00:02.000");
    int shown = 0;
    QString read;
    for (const char* name : {"Label8", "Label9", "Label7"}) {
        QAccessibleInterface* label =
            QAccessible::queryAccessibleInterface(p.form->findChild<QLabel*>(name));
        if (!label->state().invisible) {
            ++shown;
            read = label->text(QAccessible::Name);
        }
    }
    QCOMPARE(shown, 1);
    QCOMPARE(read, QStringLiteral("00:00:01.500 / 00:00:02.000"));
}

// Controls whose caption alone would be read alike or say too little.
void AccessibilityTest::controlsTellWhatTheyDo_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");
    const auto row = [](const char* window, const char* control, QAccessible::Role role,
                        const char* name) {
        QTest::addRow("%s %s", window, control)
            << QString::fromLatin1(window) << QString::fromLatin1(control) << int(role)
            << QString::fromLatin1(name);
    };
    row("Form1", "bsSkinButton1", QAccessible::Button, "Open Output Folder");
    row("Form_Preferences", "bsSkinButton4", QAccessible::Button, "Open Snapshot Folder");
    row("Form_Preferences", "Edit4", QAccessible::SpinBox, "Statistics");
    row("Form_Convert", "Gauge", QAccessible::ProgressBar, "Current Progress");
    row("Form_Convert", "Main_Gauge", QAccessible::ProgressBar, "Total Progress");
    row("Form_Convert", "TaskList", QAccessible::List, "Files converting now");
    row("Form_About", "Label2", QAccessible::Link, "Web site ");
    row("Form_About", "Label1", QAccessible::Link, "E-mail ");
    row("Form_About", "Label4", QAccessible::StaticText, "Version ");
    row("Form1", "Panel1", QAccessible::Animation, "Preview");
}

void AccessibilityTest::controlsTellWhatTheyDo() {
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(int, role);
    QFETCH(QString, name);
    test::WholeProgram p;
    QWidget* shown = p.form;
    for (QWidget* dialog : p.dialogs()) {
        if (dialog->objectName() == window) {
            shown = dialog;
        }
    }
    QCOMPARE(shown->objectName(), window);
    auto* widget = shown->findChild<QWidget*>(control);
    QVERIFY(widget != nullptr);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    QCOMPARE(int(iface->role()), role);
    QVERIFY2(iface->text(QAccessible::Name).startsWith(name),
             qPrintable(iface->text(QAccessible::Name)));
    // What a name that only starts with the expected words goes on with.
    if (name.endsWith(QLatin1Char(' '))) {
        QVERIFY(iface->text(QAccessible::Name).size() > name.size());
    }
    if (role == QAccessible::Link) {
        auto* about = static_cast<TForm_About*>(shown);
        QVERIFY(iface->actionInterface() != nullptr);
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(p.desktop.urls.size(), std::size_t{1});
        QCOMPARE(QString::fromStdString(p.desktop.urls.front())
                     .contains(control == QLatin1String("Label1") ? about->Label1->text()
                                                                  : about->Label2->text()),
                 true);
    }
}

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
