/*
 * Implements the editors' file and message prompts with Qt dialogs that delete themselves on close
 * and are opened window-modal. choose() sets up one file dialog for either open or save and
 * answers through the Chosen callback once: with the selected path, or with nullopt when the
 * dialog finishes without one. confirm() turns the box's result into a bool, and showMessage()
 * opens a box without an answer.
 */
#include "gui/qt_file_host.hpp"
#include "gui/qt_translations.hpp"

#include <QFileDialog>
#include <QMessageBox>
#include <memory>

#include "gui/view_binder.hpp"

namespace korvan::gui {

// Translates the filter, then moves the part after the bar inside the description's closing
// parenthesis, so "Text (*.txt)|*.TXT" becomes "Text (*.txt *.TXT)". Without a bar the text is
// used whole. If the trimmed description does not end in ')', the part after the bar is dropped.
QString QtFileHost::NameFilter(const std::string& filter) {
    const QString text = Shown(filter);
    const qsizetype bar = text.indexOf('|');
    if (bar < 0) return text;
    QString name = text.left(bar).trimmed();
    const QString upper = text.mid(bar + 1).trimmed();
    if (name.endsWith(')')) name.insert(name.size() - 1, " " + upper);
    return name;
}

void QtFileHost::choose(const std::string& filter, bool save, Chosen chosen) {
    auto* dialog = new QFileDialog(window_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setNameFilter(NameFilter(filter));
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The editor asks about overwriting itself, with its own text.
    dialog->setOption(QFileDialog::DontConfirmOverwrite, true);
    // The flag is shared by both handlers. finished also follows an accepted selection, and the
    // flag keeps it from answering nullopt after a path has been given.
    auto answered = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [chosen, answered](const QString& path) {
        *answered = true;
        chosen(ss(path));
    });
    QObject::connect(dialog, &QDialog::finished, dialog, [chosen, answered](int) {
        if (!*answered) chosen(std::nullopt);
    });
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
}

void QtFileHost::chooseOpenFile(const std::string& filter, Chosen chosen) { choose(filter, false, std::move(chosen)); }
void QtFileHost::chooseSaveFile(const std::string& filter, Chosen chosen) { choose(filter, true, std::move(chosen)); }

void QtFileHost::confirm(const std::string& text, const std::string& caption, std::function<void(bool ok)> answer) {
    auto* box = new QMessageBox(QMessageBox::Question, Shown(caption), Shown(text), QMessageBox::Ok | QMessageBox::Cancel, window_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    // Only Ok counts as yes; Cancel, Esc or closing the box answers false.
    QObject::connect(box, &QMessageBox::finished, box, [answer = std::move(answer)](int result) { answer(result == QMessageBox::Ok); });
    box->open();
}

void QtFileHost::showMessage(const std::string& text, const std::string& caption) {
    auto* box = new QMessageBox(QMessageBox::Warning, Shown(caption), Shown(text), QMessageBox::Ok | QMessageBox::Cancel, window_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

}  // namespace korvan::gui
