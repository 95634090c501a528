// Window texts in the workstation's language, from the language file beside the
// program, and the collection of a window's Spanish texts into form_textos.
#include "core/unitfunciones_textos.h"
#include "core/dialogs.h"
#include "core/mainwindowstate.h"
#include "core/regconfig.h"
#include "core/unitfunciones_sql.h"
#include "core/unitmodhotel.h"
#include "db/database.h"
#include "db/dataset.h"
#include "db/datasetmodel.h"
#include "db/dberror.h"
#include "db/sqltransaction.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QMutexLocker>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScrollArea>
#include <QSet>
#include <QStringDecoder>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QThread>
#include <QToolButton>

namespace {

// The Spanish text a control was designed with, kept so that translating a
// window again starts from it and not from the translation it already shows.
const char* const OriginalText = "_vek_texto_es";
// Used as a prefix: the property name is this text followed by the key, so every key has its own
// pair, the Spanish text and the text last put on the control. spanishOf compares the second with
// what the control shows now.
const char* const ShownText = "_vek_texto_mostrado";

// The code goes into file paths, so "ES", "eng" or an empty text is refused; upper case does not
// match.
bool validCode(const QString& code) {
    static const QRegularExpression twoLetters("^[a-z]{2}$");
    return twoLetters.match(code).hasMatch();
}

// Older language files were written in the Windows code page.
QString decodeLanguageFile(const QByteArray& bytes) {
    // UTF-8 is tried on the whole content first, and hasError can only be asked after the
    // decoding. One invalid sequence is enough to drop this result and decode all the bytes again,
    // one by one, below.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (!utf8.hasError()) return text;
    // Only the bytes 0x80 to 0x9F need the table; the others keep their own value as code point.
    // Byte 0x85 takes high[5], which is 0x2026, while 0xE9 stays U+00E9.
    static const char16_t high[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                      0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    text.clear();
    text.reserve(bytes.size());
    for (char c : bytes) {
        // A plain char may be signed: without the cast the bytes from 0x80 up could be negative
        // and miss the range test below.
        auto b = static_cast<unsigned char>(c);
        text += (b >= 0x80 && b < 0xA0) ? QChar(high[b - 0x80]) : QChar(b);
    }
    return text;
}

// The language file held in memory from its first use until the program ends.
struct LanguageFile {
    QString path;     // where it is written back; empty when it cannot be
    QString loadedAs; // language code and folder it was loaded for
    QStringList lines;
    QHash<QString, QString> entries; // Spanish text -> translation, the last line winning

    void parse() {
        entries.clear();
        // The first '#' divides a line, so a translation may contain the sign itself: "Salir#Exit"
        // is cut at 5 into "Salir" and "Exit". A line without '#' gives no entry but stays in
        // lines, and save writes it back.
        for (const QString& line : lines) {
            const int hash = line.indexOf('#');
            if (hash >= 0) entries.insert(line.left(hash), line.mid(hash + 1));
        }
    }

    // Replaces whatever was in memory, so lines added for another language must have been saved
    // before. The file on disk goes before the copy in the program, because it holds the
    // translator's work.
    void load(const QString& code) {
        lines.clear();
        path.clear();
        const QString languageDir = QDir(MainWindowState::programDir()).filePath("language");
        const QString diskPath = QDir(languageDir).filePath(code + "/" + code + ".txt");
        // A path starting with ":/" is a Qt resource, which is read-only. For that reason path is
        // never set to it, only to the place on disk.
        const QString shipped = ":/language/" + code + "/" + code + ".txt";
        QString text;
        QFile disk(diskPath);
        if (disk.open(QIODevice::ReadOnly)) {
            text = decodeLanguageFile(disk.readAll());
            path = diskPath;
        } else {
            // When this copy cannot be opened either, the text stays empty, the list ends up
            // empty, and translate starts a new file from the texts it meets.
            QFile copy(shipped);
            if (copy.open(QIODevice::ReadOnly)) text = decodeLanguageFile(copy.readAll());
            // A language folder beside the program gets the file; without that folder
            // the shipped texts are used as they are.
            if (QFileInfo(languageDir).isDir() && QDir(languageDir).mkpath(code)) path = diskPath;
        }
        // The file ends with a line break, so the split leaves an empty last element. It must go,
        // or each load and save would add a blank line before the new texts. An empty text splits
        // into one empty line, which the same loop removes.
        lines = text.split('\n');
        for (QString& l : lines)
            if (l.endsWith('\r')) l.chop(1);
        while (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        parse();
        // Written in the same form that cargartextos builds for its comparison; the two must
        // change together, or the file would be read again for every window.
        loadedAs = code + "|" + languageDir;
    }

    // Without a path the added texts live only in memory. The output is UTF-8 with plain line
    // feeds, whatever the file had before, so a file in the old code page is converted by its
    // first save.
    void save() const {
        if (path.isEmpty()) return;
        // QSaveFile writes to a temporary file and replaces the real one at commit, so a save that
        // breaks off leaves the previous language file whole.
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
        QByteArray bytes;
        for (const QString& l : lines)
            bytes += l.toUtf8() + '\n';
        out.write(bytes);
        out.commit();
    }

    QString translate(const QString& text, bool addMissing = true) {
        auto it = entries.constFind(text);
        if (it != entries.constEnd()) return it.value();
        if (!addMissing) return text;
        static const QSet<QString> neverAdded{"...", "0000000000", "----", "F12", "F9",
                                              "$",   "F1",         "F2",   "F3"};
        if (!text.isEmpty() && !neverAdded.contains(text) && !text.contains('\n')) {
            lines << text + "#" + text;
            entries.insert(text, text);
        }
        return text;
    }
};

LanguageFile& languageFile() {
    static LanguageFile file;
    return file;
}

// A backup, a restore or a mail runs on a thread of its own and words its messages
// there, while the windows translate theirs: one at a time reads or grows the file.
QRecursiveMutex& languageLock() {
    static QRecursiveMutex lock;
    return lock;
}

// Data shown in a label and the inner parts of compound controls (a tab bar's
// arrows, a combo box's edit field, the navigator, whose captions come from a file
// of their own) are not window texts.
bool skipped(const QWidget* w) {
    if (w->property("noTranslate").toBool()) return true;
    // The walk starts at the parent, so a combo box or a grid is not skipped itself, only what
    // lies inside it. It ends at the nearest window, whose own parents do not matter.
    for (const QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
        if (p->inherits("DbNavigator") || qobject_cast<const QTabBar*>(p) ||
            qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p))
            return true;
        // The inside of a table, list or text view is its own machinery, but a QScrollArea holds
        // ordinary controls of the window, which must be translated.
        if (qobject_cast<const QAbstractScrollArea*>(p) && !qobject_cast<const QScrollArea*>(p)) return true;
    }
    return false;
}

// The Spanish text of a control's text: the one it was designed with, unless the
// program has put another text there since it was last translated.
QString spanishOf(QObject* holder, const QString& current, const char* key = OriginalText) {
    // With "Salir" designed and "Exit" shown, a control that still says "Exit" gives "Salir". If
    // the program has since set "Cerrar", that differs from "Exit" and counts as the new Spanish
    // text. A control never translated has no property and gives its current text.
    const QVariant original = holder->property(key);
    const QVariant shown = holder->property(QByteArray(ShownText) + key);
    if (original.isValid() && shown.toString() == current) return original.toString();
    return current;
}

QString translated(QObject* holder, const QString& current, LanguageFile& file,
                   const char* key = OriginalText, bool addMissing = true) {
    const QString spanish = spanishOf(holder, current, key);
    const QString text = file.translate(spanish, addMissing);
    holder->setProperty(key, spanish);
    holder->setProperty(QByteArray(ShownText) + key, text);
    return text;
}

// A data grid's columns: field names and captions, when the grid names its columns.
struct GridColumns {
    // Null means that the captions are to be left alone, even though fields and captions may
    // already be filled; callers test this and not the lists.
    DatasetModel* model = nullptr;
    QStringList fields, captions;
};

GridColumns gridColumns(QTableView* view) {
    GridColumns g;
    g.model = qobject_cast<DatasetModel*>(view->model());
    if (!g.model) return g;
    bool named = false;
    for (int i = 0; i < g.model->columnCount(); ++i) {
        g.fields << g.model->fieldAt(i);
        g.captions << g.model->captionAt(i);
        if (g.captions.last() != g.fields.last()) named = true;
    }
    if (!named) g.model = nullptr; // columns named by their fields follow the statement
    return g;
}

void translateGrid(QTableView* view, LanguageFile& file) {
    if (auto* table = qobject_cast<QTableWidget*>(view)) {
        for (int i = 0; i < table->columnCount(); ++i)
            if (QTableWidgetItem* item = table->horizontalHeaderItem(i)) {
                const QByteArray key = "_vek_titulo_" + QByteArray::number(i);
                item->setText(translated(table, item->text(), file, key.constData()));
            }
        return;
    }
    // A dataset grid keeps its Spanish captions and shows them through the file
    // (DatasetModel::captionText); here its texts the file lacks are added.
    GridColumns g = gridColumns(view);
    if (g.model) {
        for (const QString& caption : g.captions)
            file.translate(caption);
        return;
    }
    if (QAbstractItemModel* m = view->model(); m && !qobject_cast<DatasetModel*>(m)) {
        for (int i = 0; i < m->columnCount(); ++i) {
            const QByteArray key = "_vek_titulo_" + QByteArray::number(i);
            const QString caption = m->headerData(i, Qt::Horizontal).toString();
            // A model of its own may put its captions in the language itself: what it
            // shows is only looked up, never added as a Spanish text.
            m->setHeaderData(i, Qt::Horizontal, translated(view, caption, file, key.constData(), false));
        }
    }
}

void translateWidget(QWidget* w, LanguageFile& file) {
    if (skipped(w)) return;
    if (auto* label = qobject_cast<QLabel*>(w)) {
        if (!label->text().isEmpty()) label->setText(translated(label, label->text(), file));
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        if (!button->text().isEmpty()) button->setText(translated(button, button->text(), file));
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
        if (!group->title().isEmpty()) group->setTitle(translated(group, group->title(), file));
    } else if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
        for (int i = 0; i < tabs->count(); ++i)
            tabs->setTabText(i, translated(tabs->widget(i), tabs->tabText(i), file));
    } else if (auto* grid = qobject_cast<QTableView*>(w)) {
        translateGrid(grid, file);
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        if (!edit->placeholderText().isEmpty())
            edit->setPlaceholderText(translated(edit, edit->placeholderText(), file, "_vek_ayuda"));
    }
    // A combo's items may be data (names of tills, warehouses) that the window reads
    // back by their text: only a list the file knows whole is the program's own and
    // translated, and nothing is added for the translator.
    if (auto* combo = qobject_cast<QComboBox*>(w); combo && !combo->isEditable()) {
        bool known = true;
        for (int i = 0; known && i < combo->count(); ++i) {
            const QString spanish =
                spanishOf(combo, combo->itemText(i), ("_vek_item_" + QByteArray::number(i)).constData());
            known = spanish.isEmpty() || file.entries.contains(spanish);
        }
        for (int i = 0; known && i < combo->count(); ++i) {
            const QByteArray key = "_vek_item_" + QByteArray::number(i);
            const QString text = translated(combo, combo->itemText(i), file, key.constData(), false);
            if (text != combo->itemText(i)) combo->setItemText(i, text);
        }
    }
}

// The file of the workstation's language, loaded on first use; null for Spanish.
// The settings are the main thread's: another thread uses the language it saw last.
LanguageFile* currentLanguageFile() {
    static QString seen = QStringLiteral("es");
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        seen = RegConfig::current().ReadString("CONFIGURACION", "idioma", "es");
    const QString code = seen;
    // The code becomes part of a path: only a plain two-letter code is looked up.
    if (code == "es" || !validCode(code)) return nullptr;
    LanguageFile& file = languageFile();
    const QString wanted = code + "|" + QDir(MainWindowState::programDir()).filePath("language");
    if (file.loadedAs != wanted || file.lines.isEmpty()) file.load(code);
    return &file;
}

// One row of form_textos for a control, updated in place when it is there.
void storeText(QSqlDatabase db, const QString& form, const QString& nombre, const QString& field,
               const QString& texto) {
    const QString extra = field.isNull() ? QStringLiteral("") : field; // a null text would be bound as NULL
    // The coalesce lets a row whose extra is NULL match the empty text, so it is updated and not
    // inserted a second time. The three values must be bound in this order, after those of the set
    // clause.
    const QString where = " where id_idioma = 'es' and form = ? and nombre = ? and coalesce(extra, '') = ?";
    const bool there =
        db::scalar(db, "select count(*) from form_textos" + where, {form, nombre, extra}).toInt() > 0;
    const QString text = texto.isNull() ? QStringLiteral("") : texto;
    if (there)
        db::run(db, "update form_textos set texto = ?, texto_ori = ?" + where,
                {text, text, form, nombre, extra});
    else
        db::run(db,
                "insert into form_textos (form, nombre, extra, texto, texto_ori, id_idioma) "
                "values (?, ?, ?, ?, ?, 'es')",
                {form, nombre, extra, text, text});
}

} // namespace

QString TFrmFunciones::languageFile(const QString& code, const QString& file) {
    if (!validCode(code)) return {};
    const QString disk = QDir(MainWindowState::programDir()).filePath("language/" + code + "/" + file);
    if (QFileInfo::exists(disk)) return disk;
    const QString shipped = ":/language/" + code + "/" + file;
    if (QFileInfo::exists(shipped)) return shipped;
    return disk;
}

void TFrmFunciones::cargartextos(QWidget* window) {
    if (!window) return;
    const QMutexLocker locked(&languageLock());
    try {
        LanguageFile* language = currentLanguageFile();
        if (!language) return;
        LanguageFile& file = *language;
        if (!window->windowTitle().isEmpty())
            window->setWindowTitle(translated(window, window->windowTitle(), file));
        const QList<QWidget*> controls = window->findChildren<QWidget*>();
        for (QWidget* w : controls)
            translateWidget(w, file);
        file.save();
    } catch (...) {
        // The window keeps the texts it has.
    }
}

namespace {
// Every dataset grid shows its captions in the workstation's language. A header asks at every
// paint, so this only looks up: the captions missing from the file are added when the window
// loads its texts.
[[maybe_unused]] const bool captionsInLanguage = [] {
    DatasetModel::captionText() = [](const QString& caption) {
        return TFrmFunciones::knownTranslation(caption);
    };
    return true;
}();
// The texts the database layer words for a person: a closed shop, a record gone, a text too long.
[[maybe_unused]] const bool closureInLanguage = [] {
    db::textInLanguage() = [](const QString& spanish) { return TFrmFunciones::knownTranslation(spanish); };
    return true;
}();
} // namespace

QString TFrmFunciones::textInLanguage(const QString& spanish) {
    const QMutexLocker locked(&languageLock());
    try {
        if (LanguageFile* file = currentLanguageFile()) {
            const qsizetype before = file->lines.size();
            const QString text = file->translate(spanish);
            if (file->lines.size() != before) file->save();
            return text;
        }
    } catch (...) {
        // An unreadable file leaves the text in Spanish.
    }
    return spanish;
}

QString TFrmFunciones::knownTranslation(const QString& spanish) {
    const QMutexLocker locked(&languageLock());
    try {
        if (LanguageFile* file = currentLanguageFile()) return file->translate(spanish, false);
    } catch (...) {
        // An unreadable file leaves the text in Spanish.
    }
    return spanish;
}

void TFrmFunciones::guardartextos(QWidget* window) {
    if (!window || !ModHotel) return;
    QSqlDatabase db = ModHotel->zeltahotel();
    const QString form = window->objectName();
    db::writeTransaction(db, [&] {
        SqlTransaction write(db);
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (skipped(w) || w->objectName().isEmpty()) continue;
            QString text;
            bool stored = true;
            if (auto* label = qobject_cast<QLabel*>(w))
                text = spanishOf(label, label->text());
            else if (qobject_cast<QPushButton*>(w) || qobject_cast<QToolButton*>(w) ||
                     qobject_cast<QCheckBox*>(w))
                text = spanishOf(w, static_cast<QAbstractButton*>(w)->text());
            else if (auto* group = qobject_cast<QGroupBox*>(w))
                text = spanishOf(group, group->title());
            else
                stored = false;
            if (stored) storeText(db, form, w->objectName(), QString(), text);

            if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
                for (int i = 0; i < tabs->count(); ++i) {
                    QWidget* page = tabs->widget(i);
                    if (!page->objectName().isEmpty())
                        storeText(db, form, page->objectName(), QString(), spanishOf(page, tabs->tabText(i)));
                }
            }
            if (auto* view = qobject_cast<QTableView*>(w)) {
                GridColumns g = gridColumns(view);
                for (int i = 0; g.model && i < g.fields.size(); ++i) {
                    storeText(db, form, view->objectName(), g.fields[i], g.captions[i]);
                }
            }
        }
        write.commit();
    });
    if (ModHotel->form_textos->isOpen()) ModHotel->form_textos->refresh();
    dialogs::ShowMessage("proceso finalizado");
}

void TFrmFunciones::setupLanguageButton(QWidget* window, QAbstractButton* button) {
    if (!button) return;
    button->setVisible(RegConfig::current().ReadString("CONFIGURACION", "traducir", "N") == "S");
    // Passing window as context ends the connection when the window is destroyed, so the captured
    // pointer is not used afterwards. Each call connects again: call this once per button, or one
    // click stores the texts several times.
    QObject::connect(button, &QAbstractButton::clicked, window, [window] { guardartextos(window); });
}

void TextoMensaje(const QString& key, QString& text) {
    // Cleared first, so that every early return below leaves an empty text and not the caller's
    // old one.
    text.clear();
    if (!ModHotel) return;
    // Not checked with validCode as in cargartextos: here the code is bound as a value and does
    // not become part of a path.
    QString lang = RegConfig::current().ReadString("CONFIGURACION", "idioma", "es");
    if (!TFrmFunciones::AbrirQuery(*ModHotel->consultamensajes,
                                   "select texto from mensajes where id_idioma = ? and nombre = ?",
                                   {lang, key}))
        return;
    if (!ModHotel->consultamensajes->isEmpty()) text = ModHotel->consultamensajes->text("texto");
}

QString TextoMensaje(const QString& key) {
    QString t;
    TextoMensaje(key, t);
    return t;
}
