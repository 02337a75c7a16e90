#pragma once
// The windows' language. In Chinese, Qt's own texts (the file dialog's "Look in", "Save As", the
// message boxes' OK, Yes, No, Cancel) are made Chinese too, from the system's Qt translation
// qtbase_zh_CN. In English, the program's texts come from its own translation (korvan_en.qm,
// built into the program from translations/korvan_en.ts) and Qt's stay in their own English.
#include <QString>
#include <string>

#include "text/language.hpp"

class QCoreApplication;
class QTranslator;

namespace korvan::gui {

// Where the system keeps Qt's translation of its own texts into Chinese.
QString QtTranslationFile();
// The program's English, as built into it.
QString EnglishTranslationFile();

// Installs the translation in `file` into `app`; the translator belongs to the application. Null
// when the file is missing or unreadable: Qt's texts then stay in English and nothing else changes.
QTranslator* InstallQtTranslations(QCoreApplication& app, const QString& file = QtTranslationFile());

// Makes `language` the language of the program (core texts included) and installs what its
// windows need. False when English was asked for and its translation could not be loaded: the
// texts the core puts together are English all the same.
bool InstallLanguage(QCoreApplication& app, text::Language language);

// Takes out what InstallLanguage installed: Chinese again, Qt's own texts in their English.
void UninstallLanguage();

// A text of the program as the reader sees it: itself in Chinese; in English its translation, or,
// for a text put together from several, each known part translated.
QString Shown(const std::string& text);
inline QString Shown(const char* text) { return Shown(std::string(text)); }

}  // namespace korvan::gui
