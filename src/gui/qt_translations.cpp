#include "gui/qt_translations.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace korvan::gui {
namespace {

constexpr const char* kTranslationName = "qtbase_zh_CN";

}  // namespace

QString QtTranslationFile() {
    return QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath)).filePath(QString::fromLatin1(kTranslationName) + ".qm");
}

QTranslator* InstallQtTranslations(QCoreApplication& app, const QString& file) {
    auto* translator = new QTranslator(&app);
    if (!translator->load(file) || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}

}  // namespace korvan::gui
