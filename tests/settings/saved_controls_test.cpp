// Which controls the settings file keeps: exact kinds only, on a page or in
// a group box on a page, hidden pages too, in creation order.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

#include "app/widgets/combo_box.h"
#include "settings/saved_controls.h"

namespace {

// This is a subclass of QCheckBox. The first test expects it to be skipped, because only the exact
// control kinds are kept.
class DerivedCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;
};

// Creates a T as a child of `parent`, so the parent owns it and deletes it. The name is what the
// tests compare.
template <typename T>
T* Named(QWidget* parent, const char* name) {
    auto* w = new T(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

// Returns the objectName of each control that SavedControls finds on `pages`, in the order
// SavedControls gives them.
QStringList VisitedNames(const QTabWidget& pages) {
    QStringList names;
    for (const SavedControl& saved : SavedControls(pages)) names << saved.control->objectName();
    return names;
}

TEST(SavedControls, OnlyExactKindsDirectlyOnAPageOrInAGroupOnAPageInCreationOrder) {
    QTabWidget pages;
    auto* first = new QWidget;
    auto* second = new QWidget;
    pages.addTab(first, QStringLiteral("first"));
    pages.addTab(second, QStringLiteral("hidden"));
    // The second page is hidden, yet the test still expects its radio button in the result.
    pages.setTabVisible(1, false);

    Named<QLineEdit>(first, "EditA");
    auto* group = Named<QGroupBox>(first, "Group");
    Named<QRadioButton>(group, "RadioInGroup");
    // A group box inside a group box is one level too deep, so TooDeep must be left out.
    auto* inner = Named<QGroupBox>(group, "InnerGroup");
    Named<QCheckBox>(inner, "TooDeep");
    Named<TComboBox>(group, "ListInGroup");
    // A QFrame is not a group box, so the check box on it is left out.
    auto* panel = Named<QFrame>(first, "Panel");
    Named<QCheckBox>(panel, "InAPanel");
    Named<DerivedCheckBox>(first, "Derived");
    // This QComboBox is not a TComboBox and is left out, while the TComboBox in the group is kept.
    Named<QComboBox>(first, "PlainQtList");
    Named<QCheckBox>(first, "CheckAfterGroup");
    Named<QRadioButton>(second, "OnHiddenPage");
    // This control is a child of the tab widget itself, outside every page, so it is left out.
    Named<QCheckBox>(&pages, "OutsideThePages");

    // CheckAfterGroup comes after the group's controls, so creation order decides the order.
    EXPECT_EQ(VisitedNames(pages), QStringList({"EditA", "RadioInGroup", "ListInGroup", "CheckAfterGroup",
                                                "OnHiddenPage"}));
}

TEST(SavedControls, ValuesAreMinusOneAndZeroTheIndexAndTheText) {
    QTabWidget pages;
    auto* page = new QWidget;
    pages.addTab(page, QStringLiteral("page"));
    auto* check = Named<QCheckBox>(page, "Check");
    auto* list = Named<TComboBox>(page, "List");
    list->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    auto* edit = Named<QLineEdit>(page, "Edit");
    // SavedControls is taken once, before the values change. The checks below show that ValueText
    // reads each control's state at the moment it is called.
    const auto saved = SavedControls(pages);
    ASSERT_EQ(saved.size(), 3u);

    check->setChecked(true);
    list->setCurrentIndex(2);
    edit->setText(QStringLiteral("  spaced = text "));
    // A checked box reads -1 and an unchecked one reads 0. A list gives its index, or -1 when
    // nothing is selected. An edit gives its text unchanged, spaces and '=' included.
    EXPECT_EQ(ValueText(saved[0]), QStringLiteral("-1"));
    EXPECT_EQ(ValueText(saved[1]), QStringLiteral("2"));
    EXPECT_EQ(ValueText(saved[2]), QStringLiteral("  spaced = text "));

    check->setChecked(false);
    list->setCurrentIndex(-1);
    EXPECT_EQ(ValueText(saved[0]), QStringLiteral("0"));
    EXPECT_EQ(ValueText(saved[1]), QStringLiteral("-1"));

    // Each of these is rejected with SettingsValueError before the list is touched: empty text, a
    // word, a trailing space and hex notation.
    for (const char* bad : {"", "one", "1 ", "0x1"}) EXPECT_THROW(RestoreValue(saved[1], QLatin1String(bad)), SettingsValueError) << bad;
    RestoreValue(saved[1], QStringLiteral("1"));
    EXPECT_EQ(list->currentIndex(), 1);
    // Any index outside 0..2 for these three items, -1 included, leaves no selection instead of
    // throwing.
    for (const char* outside : {"3", "-1", "-2"}) {
        list->setCurrentIndex(0);
        RestoreValue(saved[1], QLatin1String(outside));
        EXPECT_EQ(list->currentIndex(), -1) << outside;
    }
}

}  // namespace
