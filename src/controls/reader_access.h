#pragma once
// What assistive tools read of the program's own controls where Qt's reading is not
// enough: a role for a control of our own class, and texts that the eye reads as one
// but that stand in several labels. Works through the accessibility factory, which
// Qt asks for the most derived class first, so only classes of the program's own
// take part. GUI thread only.

#include <QAccessible>
#include <QLabel>

class QWidget;

namespace movara {

#include <vector>

// A label of the program's own class, so that its reading can be set.
class ReaderLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    // An assistive tool pressed the label read as a link.
    void readerPressed();
};

// `first` is read as its text and the texts of `rest`, joined by spaces; the labels
// of `rest` are left out of the reading. On screen the labels stay as they are. Call
// it before the labels get their texts, which may already ask for their reading.
void read_as_one(ReaderLabel* first, const std::vector<ReaderLabel*>& rest);

// `widget`, of a class of the program's own, is read with `role`; a ReaderLabel read
// as a link can be pressed, which emits readerPressed. Call it before the widget gets
// a name or a text.
void set_reader_role(QWidget* widget, QAccessible::Role role);

} // namespace movara
