/*
 * Keeps a group box's radio buttons in step with a list of item texts. Each button's id in the
 * QButtonGroup is its index in the list, so clicks and the checked id are item indexes directly.
 */
#include "gui/radio_group.hpp"

#include <QRadioButton>
#include <QVBoxLayout>

namespace korvan::gui {

RadioGroup::RadioGroup(QWidget* parent) : QGroupBox(parent), buttons_(new QButtonGroup(this)) {
    new QVBoxLayout(this);
    connect(buttons_, &QButtonGroup::idClicked, this, &RadioGroup::indexClicked);
}

void RadioGroup::setItems(const QStringList& items) {
    // An unchanged list keeps the existing buttons and their checked state.
    if (items == items_) return;
    items_ = items;
    for (QAbstractButton* button : buttons_->buttons()) {
        buttons_->removeButton(button);
        delete button;
    }
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        // The name is the group's name plus the index: a group named "Parity" gets "Parity0",
        // "Parity1" and so on.
        button->setObjectName(objectName() + QString::number(i));
        buttons_->addButton(button, i);
        layout()->addWidget(button);
    }
}

void RadioGroup::setIndex(int index) {
    // An index with no button, such as -1, clears the selection instead.
    if (QAbstractButton* button = buttons_->button(index)) {
        button->setChecked(true);
    } else if (QAbstractButton* checked = buttons_->checkedButton()) {
        buttons_->setExclusive(false);  // an exclusive group cannot show "none selected"
        checked->setChecked(false);
        buttons_->setExclusive(true);
    }
}

}  // namespace korvan::gui
