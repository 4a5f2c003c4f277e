/*
 * Finds the controls whose values are kept on each page of a tab widget and turns their state into
 * text and back. The controls found are check boxes, radio buttons, TComboBox lists and line
 * edits. SavedControls fixes each control's kind once. ValueText and RestoreValue then cast the
 * control to the class that kind stands for. A stored text that should be a number but is not
 * raises SettingsValueError, naming the control.
 */
#include "settings/saved_controls.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <optional>
#include <typeinfo>

#include "app/widgets/combo_box.h"
#include "app/text/whole_number.h"

namespace {

// The exact class: derived ones do not count (the developer page's drive
// list is a drop-down list too, but not one whose choice is kept), also
// when they declare no meta-object of their own.
std::optional<SavedKind> KindOf(const QObject* object) {
    // typeid through the pointer gives the object's dynamic class, which is then compared for
    // equality, not for inheritance.
    const std::type_info& type = typeid(*object);
    if (type == typeid(QCheckBox)) return SavedKind::CheckBox;
    if (type == typeid(QRadioButton)) return SavedKind::RadioButton;
    if (type == typeid(TComboBox)) return SavedKind::List;
    if (type == typeid(QLineEdit)) return SavedKind::Edit;
    return std::nullopt;
}

void AddIfSaved(QObject* object, std::vector<SavedControl>& saved) {
    // The cast holds because KindOf matches only widget classes.
    if (const auto kind = KindOf(object)) saved.push_back({static_cast<QWidget*>(object), *kind});
}

// "TRUE" and "false" are read in any case; other text must be a whole number. For example, "-1" is
// true, "0" is false, and "yes" raises SettingsValueError.
bool ReadTruth(const SavedControl& saved, const QString& value) {
    if (value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
    if (value.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
    try {
        return WholeNumber(value) != 0;
    } catch (const NotANumberError&) {
        throw SettingsValueError(saved.control->objectName(), value);
    }
}

// Any whole number passes here; RestoreValue checks the range against the list.
int ReadIndex(const SavedControl& saved, const QString& value) {
    try {
        return WholeNumber(value);
    } catch (const NotANumberError&) {
        throw SettingsValueError(saved.control->objectName(), value);
    }
}

// Turning a radio button off leaves its siblings off too; Qt would refuse
// to uncheck the one checked button of an exclusive set.
void TurnOff(QRadioButton* button) {
    if (!button->isChecked()) return;
    button->setAutoExclusive(false);
    button->setChecked(false);
    button->setAutoExclusive(true);
}

}  // namespace

// Controls are taken in page order and then in child order, one level into a group box. Controls
// nested any deeper are not collected.
std::vector<SavedControl> SavedControls(const QTabWidget& pages) {
    std::vector<SavedControl> saved;
    for (int page = 0; page < pages.count(); ++page) {
        for (QObject* child : pages.widget(page)->children()) {
            if (qobject_cast<QGroupBox*>(child)) {
                for (QObject* grandchild : child->children()) AddIfSaved(grandchild, saved);
            } else {
                AddIfSaved(child, saved);
            }
        }
    }
    return saved;
}

QString ValueText(const SavedControl& saved) {
    switch (saved.kind) {
        case SavedKind::CheckBox:
        case SavedKind::RadioButton:
            // Checked is written as "-1", which ReadTruth reads back as true because it is
            // non-zero.
            return static_cast<QAbstractButton*>(saved.control)->isChecked() ? QStringLiteral("-1")
                                                                             : QStringLiteral("0");
        case SavedKind::List:
            return QString::number(static_cast<QComboBox*>(saved.control)->currentIndex());
        case SavedKind::Edit:
            return static_cast<QLineEdit*>(saved.control)->text();
    }
    return {};
}

SettingsValueError::SettingsValueError(const QString& control, const QString& value)
    : std::runtime_error(("'" + value + "' is no value for " + control).toStdString()) {}

void RestoreValue(const SavedControl& saved, const QString& value) {
    switch (saved.kind) {
        case SavedKind::CheckBox:
            static_cast<QCheckBox*>(saved.control)->setChecked(ReadTruth(saved, value));
            return;
        case SavedKind::RadioButton: {
            auto* button = static_cast<QRadioButton*>(saved.control);
            // A false value goes through TurnOff, since plain setChecked(false) would not take on
            // an exclusive button.
            if (ReadTruth(saved, value))
                button->setChecked(true);
            else
                TurnOff(button);
            return;
        }
        case SavedKind::List: {
            auto* list = static_cast<QComboBox*>(saved.control);
            const int index = ReadIndex(saved, value);
            // An index outside the list clears the choice: "5" on a three-item list sets -1.
            list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
            return;
        }
        case SavedKind::Edit:
            // Edit text is restored as stored, with no check.
            static_cast<QLineEdit*>(saved.control)->setText(value);
            return;
    }
}
