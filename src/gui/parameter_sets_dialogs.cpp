/*
 * Implements the parameter sets' host with Qt dialogs. Each method creates a box on the monitor
 * window that deletes itself when closed, opens it without blocking, and hands the user's answer
 * to the given callback. When the window no longer exists, the QPointer is null, so calls do
 * nothing and their callbacks are never called.
 */
#include "gui/parameter_sets_dialogs.hpp"
#include "gui/qt_translations.hpp"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace korvan::gui {

namespace {

QString Text(const std::string& text) { return Shown(text); }

// An empty caption falls back to the application name.
QString Caption(const std::string& caption) { return caption.empty() ? QApplication::applicationName() : Text(caption); }

}  // namespace

// Trace of "Description(*.par)|*.PAR": the bar is at index 18, giving description
// "Description(*.par)" and pattern "*.PAR". The last ')' is at 17, and " *.PAR" is inserted before
// it, giving "Description(*.par *.PAR)". Only the first bar splits the text. Without a bar the
// text is returned unchanged. Without a ')' the pattern is appended in new brackets, so
// "Files|*.txt" becomes "Files (*.txt)".
QString ParameterSetsDialogs::nameFilter(const std::string& filter) {
    const QString text = Text(filter);
    const qsizetype bar = text.indexOf('|');
    if (bar < 0) return text;
    QString description = text.left(bar);
    const QString pattern = text.mid(bar + 1);
    const qsizetype close = description.lastIndexOf(')');
    if (close < 0) return description + " (" + pattern + ")";
    description.insert(close, " " + pattern);
    return description;
}

void ParameterSetsDialogs::message(const std::string& text, const std::string& caption) {
    // Without a window the message is dropped.
    if (!window_) return;
    auto* box = new QMessageBox(QMessageBox::NoIcon, Caption(caption), Text(text), QMessageBox::Ok, window_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

void ParameterSetsDialogs::ask(const std::string& text, const std::string& caption, Buttons buttons,
                               std::function<void(bool yes)> answer) {
    if (!window_) return;
    const bool yesNo = buttons == Buttons::YesNo;
    auto* box = new QMessageBox(QMessageBox::Question, Caption(caption), Text(text),
                                yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok | QMessageBox::Cancel, window_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    // The callback gets true only for Yes or Ok. No, Cancel or any other way of closing the box
    // gives false.
    QObject::connect(box, &QMessageBox::finished, box, [answer = std::move(answer), yesNo](int result) {
        answer(result == (yesNo ? QMessageBox::Yes : QMessageBox::Ok));
    });
    box->open();
}

void ParameterSetsDialogs::chooseFile(Dialog dialog, const std::string& filter, std::function<void(const std::string& path)> chosen) {
    if (!window_) return;
    auto* box = new QFileDialog(window_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setNameFilter(nameFilter(filter));
    if (dialog == Dialog::Save) {
        box->setAcceptMode(QFileDialog::AcceptSave);
        // Existing files are not confirmed here, so the callback also receives paths of files that
        // already exist.
        box->setOption(QFileDialog::DontConfirmOverwrite);  // the window asks its own question
    } else {
        box->setFileMode(QFileDialog::ExistingFile);
    }
    // The callback runs only when a file is selected; a cancelled dialog never calls it. The path
    // is passed on as UTF-8 bytes with their explicit length.
    QObject::connect(box, &QFileDialog::fileSelected, box, [chosen = std::move(chosen)](const QString& path) {
        const QByteArray bytes = path.toUtf8();
        chosen(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    });
    box->open();
}

}  // namespace korvan::gui
