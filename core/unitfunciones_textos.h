#pragma once
#include <QString>

class QAbstractButton;
class QWidget;

// Window texts and translation, and the message texts of table mensajes.
namespace TFrmFunciones {

// Puts the window's texts (caption, labels, buttons, check boxes, group boxes,
// tab pages, grid headers) in the workstation's language from its language
// file, and adds the texts the file does not know yet for the translator.
// Spanish windows are left alone. Never raises.
void cargartextos(QWidget* window);
// A text the program composes or shows (a message, a title, a printed heading) in
// the workstation's language; a text the file lacks is added for the translator.
// Texts with values in them are translated before the values go in.
QString textInLanguage(const QString& spanish);
// The same, only when the file has a line for the text: nothing is added.
QString knownTranslation(const QString& spanish);
// Stores the window's Spanish texts in form_textos for translation work, then
// says "proceso finalizado". A refused statement reaches the caller.
void guardartextos(QWidget* window);
// Shows the window's "idioma" button when the setting traducir is "S" and lets
// it store the window's texts.
void setupLanguageButton(QWidget* window, QAbstractButton* button);
// A file of a language: language/<code>/<file> beside the program when it is
// there, else the copy shipped inside the program, else the path where it
// would be beside the program. Empty for a code that is not two letters.
QString languageFile(const QString& code, const QString& file);

} // namespace TFrmFunciones

// The message of key in the workstation's language from table mensajes; empty when none.
void TextoMensaje(const QString& key, QString& text);
QString TextoMensaje(const QString& key);
