#include "profiles/combo_binding.h"

#include "profiles/combo_model.h"

#include <QComboBox>
#include <QPointer>
#include <QSignalBlocker>

namespace movara {

void bindComboBox(QComboBox* box, ComboModel& model) {
    QPointer<QComboBox> guarded(box);
    auto mirror = [guarded, &model] {
        if (guarded == nullptr) {
            return;
        }
        const QSignalBlocker quiet(guarded);
        guarded->clear();
        for (const std::string& item : model.items()) {
            guarded->addItem(QString::fromStdString(item));
        }
        guarded->setCurrentIndex(model.index());
        // A box with nothing selected keeps showing its last text.
        guarded->setPlaceholderText(model.index() < 0 ? QString::fromStdString(model.text())
                                                      : QString());
    };
    model.on_shown_changed = mirror;
    mirror();
    // Only the user's choices: activated is not sent for changes made by program.
    QObject::connect(box, &QComboBox::activated, box,
                     [&model](int index) { model.select_index(index); });
}

} // namespace movara
