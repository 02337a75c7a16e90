// Qt's own texts in the program's boxes and file dialogs: with the system's Chinese translation
// installed, the buttons of the message boxes our windows build and the file dialog's words are
// Chinese; without the translation file the program goes on in Qt's English.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "gui/qt_file_host.hpp"
#include "gui/qt_translations.hpp"
#include "support/gui_rig.hpp"

namespace korvan::testing {
namespace {

// Removes the translation again at the end of a test: the other tests share the application.
class TranslationScope {
public:
    // Takes ownership of the translator; the pointer may be null when installing failed, as in the
    // missing-file test.
    explicit TranslationScope(QTranslator* translator) : translator_(translator) {}
    // Runs when the test ends, so the translator is removed from the shared application before it
    // is deleted, and later tests see Qt's English again.
    ~TranslationScope() {
        if (!translator_) return;
        QCoreApplication::removeTranslator(translator_);
        delete translator_;
    }
    // Not copyable: a copy would remove and delete the same translator twice.
    TranslationScope(const TranslationScope&) = delete;
    TranslationScope& operator=(const TranslationScope&) = delete;

private:
    QTranslator* translator_;
};

// Returns the first visible box whose text matches exactly, or null.
QMessageBox* VisibleBox(QWidget& parent, const QString& text) {
    for (QMessageBox* box : parent.findChildren<QMessageBox*>())
        if (box->isVisible() && box->text() == text) return box;
    return nullptr;
}

// Each case's label doubles as the box text, so the box can be found by it. open() shows the box,
// and buttons lists each standard button expected with Qt's untranslated text.
struct BoxCase {
    const char* what;
    std::function<void(DemoWindows&, const QString& text)> open;
    std::vector<std::pair<QMessageBox::StandardButton, const char*>> buttons;  // with Qt's English text
};

TEST(QtTranslations, OurMessageBoxesShowTheirButtonsInChinese) {
    // Skipped rather than failed when the system has no Qt Chinese translation file.
    if (!QFile::exists(gui::QtTranslationFile())) GTEST_SKIP() << "no " << gui::QtTranslationFile().toStdString();
    DemoWindows rig;
    // The scope is declared after the rig, so it is destroyed first and the translator is gone
    // before the windows are torn down.
    TranslationScope scope(gui::InstallQtTranslations(App()));
    const BoxCase cases[] = {
        {"main window message", [](DemoWindows& w, const QString& t) { w.window().showMessage(t.toStdString()); },
         {{QMessageBox::Ok, "OK"}}},
        {"main window question",
         [](DemoWindows& w, const QString& t) { w.window().ask(t.toStdString(), "Korvan", [](bool) {}); },
         {{QMessageBox::Yes, "Yes"}, {QMessageBox::No, "No"}}},
        {"editor confirmation",
         [](DemoWindows& w, const QString& t) {
             // A temporary host on the main window is enough: the box it opens is searched for
             // under the main window.
             gui::QtFileHost(&w.window()).confirm(t.toStdString(), "Korvan", [](bool) {});
         },
         {{QMessageBox::Ok, "OK"}, {QMessageBox::Cancel, "Cancel"}}},
    };
    for (const BoxCase& c : cases) {
        const QString text = QString::fromUtf8(c.what);
        c.open(rig, text);
        rig.flush();
        QMessageBox* box = VisibleBox(rig.window(), text);
        ASSERT_NE(box, nullptr) << c.what;
        for (const auto& [which, english] : c.buttons) {
            QAbstractButton* button = box->button(which);
            ASSERT_NE(button, nullptr) << c.what << ": " << english;
            // The '&' mnemonic markers are removed before the text is compared with the English.
            const QString shown = button->text().remove('&');
            EXPECT_NE(shown, QString::fromLatin1(english)) << c.what;
            // A character at or above U+4E00, the start of the CJK Unified Ideographs block, shows
            // that the text is Chinese and not just changed.
            EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](QChar ch) { return ch.unicode() >= 0x4E00; }))
                << c.what << ": " << shown.toStdString();
        }
        // Each box is closed with done() whatever its buttons are, so the next case's search finds
        // only its own box.
        box->done(QMessageBox::Cancel);
        rig.flush();
    }
}

TEST(QtTranslations, TheFileDialogSpeaksChinese) {
    if (!QFile::exists(gui::QtTranslationFile())) GTEST_SKIP() << "no " << gui::QtTranslationFile().toStdString();
    DemoWindows rig;
    TranslationScope scope(gui::InstallQtTranslations(App()));
    gui::QtFileHost host(&rig.window());
    host.chooseSaveFile("Korvan (*.r$s)|*.R$S", [](const std::optional<std::string>&) {});
    rig.flush();
    auto* dialog = rig.window().findChild<QFileDialog*>();
    ASSERT_NE(dialog, nullptr);
    // lookInLabel exists only in Qt's own widget-based file dialog, so a native dialog fails this
    // assertion.
    auto* lookIn = dialog->findChild<QLabel*>("lookInLabel");
    ASSERT_NE(lookIn, nullptr) << "Qt's own file dialog";
    EXPECT_NE(lookIn->text().remove('&').remove(':'), "Look in");
    auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
    ASSERT_NE(buttons, nullptr);
    ASSERT_NE(buttons->button(QDialogButtonBox::Cancel), nullptr);
    EXPECT_NE(buttons->button(QDialogButtonBox::Cancel)->text().remove('&'), "Cancel");
    dialog->reject();
    rig.flush();
}

TEST(QtTranslations, AMissingTranslationLeavesQtsEnglish) {
    DemoWindows rig;
    // A path that does not exist makes the install return null, and the scope then does nothing.
    QTranslator* none = gui::InstallQtTranslations(App(), QStringLiteral("/nonexistent/qtbase_zh_CN.qm"));
    TranslationScope scope(none);
    EXPECT_EQ(none, nullptr);
    rig.window().showMessage("untranslated");
    rig.flush();
    QMessageBox* box = VisibleBox(rig.window(), "untranslated");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->button(QMessageBox::Ok)->text().remove('&'), "OK");
    box->done(QMessageBox::Ok);
    rig.flush();
}

}  // namespace
}  // namespace korvan::testing
