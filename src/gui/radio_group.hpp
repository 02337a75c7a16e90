#pragma once
// A titled group of radio buttons built from the view model's item list.
#include <QButtonGroup>
#include <QGroupBox>
#include <QStringList>

namespace korvan::gui {

class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit RadioGroup(QWidget* parent = nullptr);
    void setItems(const QStringList& items);
    QStringList items() const { return items_; }
    void setIndex(int index);
    int index() const { return buttons_->checkedId(); }

signals:
    void indexClicked(int index);  // user clicks only

private:
    QButtonGroup* buttons_;
    QStringList items_;
};

}  // namespace korvan::gui
