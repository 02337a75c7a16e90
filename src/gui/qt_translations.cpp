#include "gui/qt_translations.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace korvan::gui {
namespace {

constexpr const char* kTranslationName = "qtbase_zh_CN";
// The translation's context: every text of the program is in one, as the table is one.
constexpr const char* kContext = "korvan";

// What InstallLanguage installed last: a change of language takes it out first.
QPointer<QTranslator> g_languageTranslator;

}  // namespace

QString QtTranslationFile() {
    return QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath)).filePath(QString::fromLatin1(kTranslationName) + ".qm");
}

QString EnglishTranslationFile() { return QStringLiteral(":/translations/korvan_en.qm"); }

QTranslator* InstallQtTranslations(QCoreApplication& app, const QString& file) {
    auto* translator = new QTranslator(&app);
    if (!translator->load(file) || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}

void UninstallLanguage() {
    text::SetLanguage(text::Language::Chinese);
    if (g_languageTranslator) {
        QCoreApplication::removeTranslator(g_languageTranslator);
        delete g_languageTranslator;
    }
}

bool InstallLanguage(QCoreApplication& app, text::Language language) {
    UninstallLanguage();
    text::SetLanguage(language);
    if (language == text::Language::Chinese) {
        // Without Qt's translation its texts stay in English and the program runs all the same.
        g_languageTranslator = InstallQtTranslations(app);
        return true;
    }
    g_languageTranslator = InstallQtTranslations(app, EnglishTranslationFile());
    return g_languageTranslator != nullptr;
}

QString Shown(const std::string& text) {
    if (text::CurrentLanguage() == text::Language::Chinese || !text::HasChinese(text)) return QString::fromStdString(text);
    const QString translated = QCoreApplication::translate(kContext, text.c_str());
    if (translated.toStdString() != text) return translated;
    return QString::fromStdString(text::Localize(text));
}

}  // namespace korvan::gui
