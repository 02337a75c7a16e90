/*
 * Puts the state of each view-model control onto the Qt object bound to its name, without raising
 * user events. bind keeps a QPointer per known name, so a destroyed widget simply stops being
 * drawn. render applies only the names the model reports as changed, while renderAll drops that
 * change set and applies every control. apply picks what to set by the object's type, and
 * renderOnChange makes model changes queue at most one render per event-loop turn through
 * renderQueued_.
 */
#include "gui/view_binder.hpp"

#include "gui/qt_translations.hpp"

#include <algorithm>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <QWidget>

#include "gui/radio_group.hpp"

namespace korvan::gui {
namespace {

// Unpacks a 0xRRGGBB value, for example 0x112233 gives red 0x11, green 0x22 and blue 0x33.
QColor toColor(ui::Rgb rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

void applyPalette(QWidget* widget, const ui::ControlState& state) {
    // Labels and panels carry their colours; other widgets keep the platform look unless they ask
    // for the view model's colours (a read-only value field drawn red on black, for example).
    if (!qobject_cast<QLabel*>(widget) && !widget->property(ViewBinder::kViewColors).toBool()) return;
    // The sheet is compared before it is set, so an unchanged state does not restyle the widget on
    // every render.
    const QString sheet = QString("color: %1; background-color: %2;")
                              .arg(toColor(state.fontColor).name(), toColor(state.color).name());
    if (widget->styleSheet() != sheet) widget->setStyleSheet(sheet);
}

Qt::Alignment toAlignment(ui::Align align) {
    switch (align) {
    case ui::Align::Right: return Qt::AlignRight;
    case ui::Align::Center: return Qt::AlignHCenter;
    case ui::Align::Left: break;
    }
    return Qt::AlignLeft;
}

template <typename W>
void applyAlignment(W* widget, ui::Align align) {
    // Only the horizontal part is replaced: a widget at AlignVCenter|AlignLeft given Align::Right
    // becomes AlignVCenter|AlignRight.
    const Qt::Alignment wanted = toAlignment(align) | (widget->alignment() & Qt::AlignVertical_Mask);
    if (widget->alignment() != wanted) widget->setAlignment(wanted);
}

// Widgets of our own declare what they show as Qt properties.
bool hasProperty(const QObject* object, const char* name) { return object->metaObject()->indexOfProperty(name) >= 0; }

}  // namespace

// An unknown name leaves bound_ untouched; binding a known name again replaces the earlier object.
void ViewBinder::bind(const std::string& name, QObject* object) {
    if (!model_.has(name)) {
        ui::ReportUnknownName(name);
        return;
    }
    bound_[name] = object;
}

std::set<std::string> ViewBinder::boundNames() const {
    std::set<std::string> names;
    // A QPointer turns null once its object is destroyed, so destroyed widgets drop out of this
    // set and show up in unboundNames.
    for (const auto& [name, bound] : bound_)
        if (!bound.isNull()) names.insert(name);
    return names;
}

std::set<std::string> ViewBinder::unboundNames() const {
    std::set<std::string> names;
    for (const auto& [name, state] : model_.all())
        if (!bound_.count(name) || bound_.at(name).isNull()) names.insert(name);
    return names;
}

void ViewBinder::renderAll() {
    // The pending change set is emptied first because every control is applied below; otherwise
    // the next render would apply those names a second time.
    model_.takeChanged();
    for (const auto& [name, state] : model_.all()) apply(name, state);
}

void ViewBinder::render() {
    for (const auto& name : model_.takeChanged()) apply(name, model_[name]);
}

void ViewBinder::apply(const std::string& name, const ui::ControlState& modelState) {
    auto it = bound_.find(name);
    if (it == bound_.end() || it->second.isNull()) return;
    QObject* object = it->second.data();
    // The blocker restores signals when apply returns, so setChecked, setValue and setCurrentIndex
    // below reach no handler of the window.
    const QSignalBlocker blocker(object);  // rendering is not a user event
    const ui::ControlState& state = modelState;

    // Actions and menus are checked before the QWidget branches; a QMenu is itself a popup window
    // and would otherwise only get its window title set.
    if (auto* action = qobject_cast<QAction*>(object)) {
        action->setText(Shown(state.text));
        // With no hint, the tooltip repeats the text.
        action->setToolTip(Shown(state.hint.empty() ? state.text : state.hint));
        action->setEnabled(state.enabled);
        action->setVisible(state.visible);
        if (action->isCheckable()) action->setChecked(state.checked);
        return;
    }
    if (auto* menu = qobject_cast<QMenu*>(object)) {
        menu->setTitle(Shown(state.text));
        return;
    }
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) return;
    if (widget->isWindow()) {
        // The window itself: its caption and hint; showing and closing it is the window's own business.
        widget->setWindowTitle(Shown(state.text));
        if (!state.hint.empty()) widget->setToolTip(Shown(state.hint));
        return;
    }
    widget->setVisible(state.visible);
    widget->setEnabled(state.enabled);
    if (!state.hint.empty()) widget->setToolTip(Shown(state.hint));
    // Each render puts the widget at the top or the bottom of its siblings, so the stacking
    // follows the model.
    if (state.front) widget->raise();
    else widget->lower();
    // A font size of 0 or less keeps the widget's font; otherwise design size 9 at scale 1.5 gives
    // 13.5 points.
    if (state.fontSize > 0) {
        const double points = state.fontSize * scale_;
        if (widget->font().pointSizeF() != points) {
            QFont font = widget->font();
            font.setPointSizeF(points);
            widget->setFont(font);
        }
    }
    if (hasProperty(widget, "color")) widget->setProperty("color", toColor(state.color));
    if (hasProperty(widget, "position")) widget->setProperty("position", state.position);

    QStringList items;
    for (const auto& item : state.items) items << Shown(item);

    // The first matching branch wins, so each widget gets the treatment of a single kind.
    if (auto* group = qobject_cast<RadioGroup*>(widget)) {
        group->setTitle(Shown(state.text));
        group->setItems(items);
        group->setIndex(state.index);
    } else if (auto* table = qobject_cast<QTableWidget*>(widget)) {
        // One item per row, cells separated by tabs.
        table->setRowCount(static_cast<int>(items.size()));
        // Cells are made only when missing and columns past a row's cells get empty text: "A\tB"
        // in a three-column table gives "A", "B" and "".
        for (int row = 0; row < items.size(); ++row) {
            const QStringList cells = items[row].split('\t');
            for (int column = 0; column < table->columnCount(); ++column) {
                const QString text = column < cells.size() ? cells[column] : QString();
                auto* cell = table->item(row, column);
                if (!cell) table->setItem(row, column, cell = new QTableWidgetItem);
                if (cell->text() != text) cell->setText(text);
                const std::size_t r = static_cast<std::size_t>(row);
                // Row r takes itemColors[r] while there is one, otherwise the control's font
                // colour.
                const QColor color = toColor(r < state.itemColors.size() ? state.itemColors[r] : state.fontColor);
                if (cell->foreground().color() != color) cell->setForeground(color);
            }
        }
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        // The length limits what the user types; a longer text the program shows stays whole.
        const QString text = Shown(state.text);
        // A limit of 10 with a 14-character text gives 14, so setMaxLength does not cut the shown
        // text.
        const int maxLength = state.maxLength > 0 ? std::max(state.maxLength, static_cast<int>(text.size()))
                                                  : 32767;  // QLineEdit's "unlimited"
        if (edit->maxLength() != maxLength) edit->setMaxLength(maxLength);
        if (edit->text() != text) edit->setText(text);
        applyAlignment(edit, state.align);
        applyPalette(widget, state);
    } else if (auto* spin = qobject_cast<QSpinBox*>(widget)) {
        bool number = false;
        // Text that is not a whole number leaves the spin box at its value.
        const int value = qs(state.text).toInt(&number);
        if (number && spin->value() != value) spin->setValue(value);
        applyPalette(widget, state);
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        QStringList current;
        for (int i = 0; i < combo->count(); ++i) current << combo->itemText(i);
        // The list is rebuilt only when its texts differ, so an unchanged list keeps the combo as
        // it is.
        if (current != items) {
            combo->clear();
            combo->addItems(items);
        }
        combo->setCurrentIndex(state.index);
    } else if (auto* slider = qobject_cast<QSlider*>(widget)) {
        // The maximum is set before the value, so a position above the old maximum is not clamped
        // to it.
        slider->setMaximum(state.maximum);
        slider->setValue(state.position);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        // An empty text keeps the button's own text.
        if (!state.text.empty()) button->setText(Shown(state.text));
        if (button->isCheckable()) button->setChecked(state.checked);
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        group->setTitle(Shown(state.text));
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(Shown(state.text));
        applyAlignment(label, state.align);
        applyPalette(widget, state);
    } else if (auto* bar = qobject_cast<QProgressBar*>(widget)) {
        bar->setValue(state.position);
    } else if (hasProperty(widget, "text")) {
        widget->setProperty("text", Shown(state.text));
    }
}

void ViewBinder::renderOnChange(QObject* context, std::function<void()> renderWindow) {
    // Without a window-specific function, only the changed controls are rendered.
    if (!renderWindow) renderWindow = [this] { render(); };
    model_.setOnChange([this, context, renderWindow = std::move(renderWindow)] {
        // The first change in a turn schedules the render; the rest of the turn's changes find it
        // queued and return.
        if (renderQueued_) return;
        renderQueued_ = true;
        // A zero-delay single shot with a context object runs in the context's thread after the
        // current events and is dropped if the context is destroyed first.
        QTimer::singleShot(0, context, [this, renderWindow] {
            // The flag is cleared before rendering, so a change made during the render queues
            // another one.
            renderQueued_ = false;
            renderWindow();
        });
    });
}

}  // namespace korvan::gui
