#pragma once
// Answers every message box the moment it shows and remembers what it said, so a
// test can drive a window that asks and tells through modal boxes.

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QList>
#include <QMessageBox>

class BoxAnswerer : public QObject {
public:
    struct Seen {
        QString title;
        QString text;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
    };

    explicit BoxAnswerer(QMessageBox::StandardButton answer) : answer_(answer) {
        qApp->installEventFilter(this);
    }
    ~BoxAnswerer() override { qApp->removeEventFilter(this); }

    QList<Seen> seen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (box != nullptr && event->type() == QEvent::Show) {
            seen.append({box->windowTitle(), box->text(), box->icon(), box->standardButtons()});
            // Clicked from the box's own loop, once it runs.
            QMetaObject::invokeMethod(
                box,
                [box, answer = answer_] {
                    QAbstractButton* button = box->button(answer);
                    if (button == nullptr) {
                        button = box->buttons().value(0);
                    }
                    button->click();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QMessageBox::StandardButton answer_;
};
