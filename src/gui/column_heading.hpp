#pragma once
// A heading over several columns of its grid, written as one text whose parts are parted by runs
// of blanks ("通讯地址     传输速率      位长度"): each part is drawn over its own column, whatever
// widths the columns take. The text itself stays as it is (for the view model, copying and
// accessibility); a text whose parts do not match the columns is drawn as a plain label.
#include <QLabel>
#include <QStringList>

namespace korvan::gui {

class ColumnHeading : public QLabel {
    Q_OBJECT
public:
    explicit ColumnHeading(QWidget* parent = nullptr);

    // The parts of `text` (split at two or more blanks), one per column.
    static QStringList Parts(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace korvan::gui
