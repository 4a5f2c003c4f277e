// Which controls of the main window the settings file keeps, in the order
// they are written and read, and how each kind turns into a value text and
// back.
#pragma once

#include <QString>
#include <stdexcept>
#include <vector>

class QTabWidget;
class QWidget;

enum class SavedKind { CheckBox, RadioButton, List, Edit };

struct SavedControl {
    QWidget* control;
    SavedKind kind;
};

// The check boxes, edit boxes, drop-down lists and radio buttons of exactly
// those classes (not of classes derived from them) that lie on a page of
// `pages` or in a group box on such a page. Pages in page order, hidden
// ones included; children in creation order, a group box's children at the
// group box's place.
std::vector<SavedControl> SavedControls(const QTabWidget& pages);

// "-1"/"0" for check boxes and radio buttons, the selected index for lists
// (-1 for none), the text for edit boxes.
QString ValueText(const SavedControl& saved);

// A value text that does not fit the control's kind.
class SettingsValueError : public std::runtime_error {
public:
    SettingsValueError(const QString& control, const QString& value);
};

// Sets the control from a value text, with the side effects that setting it
// from code has anywhere in the window. A check box or radio button reads a
// whole number (not zero: checked) or "True"/"False" in any letter case; a
// list reads a whole number, and an index outside its items clears its
// selection. Anything else raises SettingsValueError; an error of a handler
// that the change runs goes through as it is.
void RestoreValue(const SavedControl& saved, const QString& value);
