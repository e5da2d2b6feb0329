/*
 * Leaves notes on widgets as dynamic properties and turns them into accessibility objects when Qt
 * asks. read_as_one and set_reader_role write the properties and install the factory;
 * reader_factory reads them and picks the class to build. Qt keeps the object it gets, so a
 * property set after the first request does not change which class was picked.
 */
#include "controls/reader_access.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>

namespace movara {

namespace {

constexpr const char* kPartsProperty = "movaraReadWith";
constexpr const char* kSilentProperty = "movaraReadByAnother";
constexpr const char* kRoleProperty = "movaraReaderRole";

// The first label: its text with its partners'.
class JoinedLabelAccess : public QAccessibleWidget {
public:
    JoinedLabelAccess(QLabel* label, const QVariantList& rest)
        : QAccessibleWidget(label, QAccessible::StaticText) {
        for (const QVariant& part : rest) {
            // The QPointer turns null when its label is destroyed, and text() then skips it.
            rest_.emplace_back(qobject_cast<QLabel*>(part.value<QObject*>()));
        }
    }

    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name) {
            return QAccessibleWidget::text(t);
        }
        // Built anew at each request, so it follows later changes of text: "Copied" and "5 files"
        // are read as "Copied 5 files".
        QString joined = static_cast<QLabel*>(widget())->text();
        for (const QPointer<QLabel>& part : rest_) {
            // isHidden() is true only for a label hidden itself, so partners still count while
            // their window is not yet shown.
            if (part != nullptr && !part->isHidden()) {
                joined += QLatin1Char(' ') + part->text();
            }
        }
        return joined;
    }

private:
    std::vector<QPointer<QLabel>> rest_;
};

// A label that opens something: a link that can be pressed.
class LinkLabelAccess : public QAccessibleWidget {
public:
    explicit LinkLabelAccess(ReaderLabel* label) : QAccessibleWidget(label, QAccessible::Link) {}
    QString text(QAccessible::Text t) const override {
        QString text = QAccessibleWidget::text(t);
        // An accessible name that was set wins; the label's own text only fills an empty one.
        if (t == QAccessible::Name && text.isEmpty()) {
            text = static_cast<QLabel*>(widget())->text();
        }
        return text;
    }
    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        if (name == pressAction()) {
            emit static_cast<ReaderLabel*>(widget())->readerPressed();
        } else {
            QAccessibleWidget::doAction(name);
        }
    }
};

// A label another one reads: there, but left out of the reading.
class SilentLabelAccess : public QAccessibleWidget {
public:
    explicit SilentLabelAccess(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        // Changes only what assistive tools are told; the widget stays visible on screen.
        s.invisible = true;
        return s;
    }
};

QAccessibleInterface* reader_factory(const QString& key, QObject* object) {
    // The key is a class name with its namespace. Returning null lets Qt go on to the base class
    // and in the end to its own reading.
    if (!object->isWidgetType() || !key.startsWith(QLatin1String("movara::"))) {
        return nullptr;
    }
    auto* widget = static_cast<QWidget*>(object);
    if (auto* label = qobject_cast<ReaderLabel*>(widget)) {
        // The order decides when several properties are set: silent wins over joined, and joined
        // over link. A ReaderLabel with another role falls through to the general case below.
        if (label->property(kSilentProperty).toBool()) {
            return new SilentLabelAccess(label);
        }
        const QVariant parts = label->property(kPartsProperty);
        if (parts.isValid()) {
            return new JoinedLabelAccess(label, parts.toList());
        }
        if (label->property(kRoleProperty).toInt() == QAccessible::Link) {
            return new LinkLabelAccess(label);
        }
    }
    const QVariant role = widget->property(kRoleProperty);
    if (role.isValid()) {
        return new QAccessibleWidget(widget, static_cast<QAccessible::Role>(role.toInt()));
    }
    return nullptr;
}

void install() {
    static const bool installed = [] {
        QAccessible::installFactory(reader_factory);
        return true;
    }();
    (void)installed;
}

} // namespace

void read_as_one(ReaderLabel* first, const std::vector<ReaderLabel*>& rest) {
    install();
    QVariantList parts;
    for (ReaderLabel* label : rest) {
        // Stored as QObject*, the type the JoinedLabelAccess constructor asks the variant for. An
        // empty `rest` still stores a valid list, and `first` is then read as its own text alone.
        parts.append(QVariant::fromValue<QObject*>(label));
        label->setProperty(kSilentProperty, true);
    }
    first->setProperty(kPartsProperty, parts);
}

void set_reader_role(QWidget* widget, QAccessible::Role role) {
    install();
    widget->setProperty(kRoleProperty, static_cast<int>(role));
}

} // namespace movara
