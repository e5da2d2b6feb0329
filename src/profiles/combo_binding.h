#pragma once
// A real combo box showing a settings box model.

class QComboBox;

namespace movara {

class ComboModel;

// From now on `box` shows `model` (its items, its selection, and its text while
// nothing is selected), and a choice of the user goes into the model, which runs the
// change handler. The program's own changes of the model never come back as choices.
// The model must outlive the box.
void bindComboBox(QComboBox* box, ComboModel& model);

} // namespace movara
