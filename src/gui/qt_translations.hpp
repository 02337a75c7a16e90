#pragma once
// Qt's own texts (the file dialog's "Look in", "Save As", the message boxes' OK, Yes, No, Cancel)
// in Chinese, as the program's own texts are: the system's Qt translation qtbase_zh_CN, from
// Qt's translations folder.
#include <QString>

class QCoreApplication;
class QTranslator;

namespace korvan::gui {

// Where the system keeps Qt's translation of its own texts into Chinese.
QString QtTranslationFile();

// Installs the translation in `file` into `app`; the translator belongs to the application. Null
// when the file is missing or unreadable: Qt's texts then stay in English and nothing else changes.
QTranslator* InstallQtTranslations(QCoreApplication& app, const QString& file = QtTranslationFile());

}  // namespace korvan::gui
