/*
 * Draws the navigator pictures in code, keeps them as icons in one shared hidden widget, and
 * applies one of two looks to a DbNavigator. The constructor fills the icon table through
 * makeGlyph and drawGlyph; PonEstilo and PonNavigator2 then fetch icons by name and set them
 * button by button. The name, hint and caption lists are matched to buttons purely by position, so
 * they must all keep the order of DbNavigator::Button. Captions come from a language file when one
 * can be read, and are kept from then on.
 */
#include "widgets/unitimagenes.h"

#include "core/regconfig.h"
#include "core/unitfunciones_textos.h"
#include "widgets/dbnavigator.h"

#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QStringDecoder>
#include <QToolButton>
#include <cmath>

TFrmImagenes* FrmImagenes = nullptr;

namespace {

constexpr int GlyphNavigatorHeight = 48;
// Enters only the difference computed in PonNavigator2, so it must not exceed TouchNavigatorHeight
// or that difference turns negative.
constexpr int TouchButtonHeight = 48;
constexpr int TouchNavigatorHeight = 50;

// The navigator pictures, drawn on a 24 x 24 grid so they stay sharp at any size
// and dark enough to read on a bright counter.
void drawGlyph(QPainter& p, const QString& name) {
    // Fills a closed shape in the pen's colour. The first point is read without a test, so the
    // list must hold at least one.
    auto poly = [&p](std::initializer_list<QPointF> points) {
        QPainterPath path;
        auto it = points.begin();
        path.moveTo(*it);
        for (++it; it != points.end(); ++it)
            path.lineTo(*it);
        path.closeSubpath();
        p.fillPath(path, p.pen().color());
    };
    auto bar = [&p](qreal x, qreal y, qreal w, qreal h) { p.fillRect(QRectF(x, y, w, h), p.pen().color()); };
    // Names are compared exactly, without accents ("Ultimo"). A name with no branch draws nothing
    // and leaves the picture transparent.
    if (name == "Primero") {
        bar(5, 5, 3, 14);
        poly({{18, 5}, {18, 19}, {9, 12}});
    } else if (name == "Anterior") {
        poly({{16, 5}, {16, 19}, {7, 12}});
    } else if (name == "Siguiente") {
        poly({{8, 5}, {8, 19}, {17, 12}});
    } else if (name == "Ultimo") {
        poly({{6, 5}, {6, 19}, {15, 12}});
        bar(16, 5, 3, 14);
    } else if (name == "Nuevo") {
        bar(10.5, 5, 3, 14);
        bar(5, 10.5, 14, 3);
    } else if (name == "Borrar") {
        bar(5, 10.5, 14, 3);
    } else if (name == "Editar") {
        poly({{5, 16}, {19, 16}, {12, 7}});
    } else if (name == "Aceptar") {
        p.drawPolyline(QPolygonF({{5, 12.5}, {10, 17.5}, {19, 7}}));
    } else if (name == "Cancelar") {
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
    } else if (name == "Refrescar") {
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock:
        // the arc runs from 30 to 330 degrees, leaving a gap on the right. The arrow head below
        // sits on its 30 degree end, near (18, 8.5).
        p.drawArc(QRectF(5, 5, 14, 14), 30 * 16, 300 * 16);
        poly({{15.2, 8.3}, {21, 8.3}, {18.1, 12.2}});
    } else if (name == "AnteriorCafe") {
        poly({{3, 12}, {12, 3.5}, {12, 8.5}, {21, 8.5}, {21, 15.5}, {12, 15.5}, {12, 20.5}});
    } else if (name == "SiguienteCafe") {
        poly({{21, 12}, {12, 3.5}, {12, 8.5}, {3, 8.5}, {3, 15.5}, {12, 15.5}, {12, 20.5}});
    } else if (name == "favorito") {
        // A gold star with a dark rim.
        QPainterPath star;
        // Ten points 36 degrees apart alternate between the outer and inner radius. With y growing
        // downwards, -90 degrees is the top: i = 0 gives (12, 2.6), and i = 1 gives about (14.5,
        // 9.2).
        for (int i = 0; i < 10; ++i) {
            const qreal radius = i % 2 ? 4.2 : 10;
            const qreal angle = (-90 + i * 36) * 3.14159265358979 / 180;
            const QPointF point(12 + radius * std::cos(angle), 12.6 + radius * std::sin(angle));
            i ? star.lineTo(point) : star.moveTo(point);
        }
        star.closeSubpath();
        p.fillPath(star, QColor(240, 176, 0));
        p.setPen(QPen(QColor(120, 80, 0), 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(star);
    }
}

QIcon makeGlyph(const QString& name) {
    QIcon icon;
    // The scale maps the 24-unit grid onto each size: at 48 pixels it is 2, so the pen of 3 units
    // becomes 6 pixels wide.
    for (int size : {24, 48}) {
        QPixmap pix(size, size);
        // A new pixmap has undefined content, so it is cleared before anything is drawn.
        pix.fill(Qt::transparent);
        QPainter p(&pix);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 24.0, size / 24.0);
        p.setPen(QPen(QColor(32, 32, 32), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        drawGlyph(p, name);
        // Painting must end before the pixmap is handed to the icon.
        p.end();
        icon.addPixmap(pix);
    }
    return icon;
}

// Language files may come from older installations written in Latin-1.
QString decodeText(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The bytes are converted on assignment to the QString, so hasError() has to be asked after
    // this line. A Latin-1 "ñ" followed by a plain letter is invalid UTF-8 and leads to the
    // fallback; pure ASCII reads the same either way.
    QString text = utf8(bytes);
    if (!utf8.hasError()) return text;
    return QString::fromLatin1(bytes);
}

} // namespace

// captions_ starts as the full Spanish list, so captionsNavigator can overwrite entries by index.
// Pixmaps and widgets need a running QApplication, so none of this may be built before it.
// FrmImagenes is set by instance(), not here.
TFrmImagenes::TFrmImagenes(QWidget* parent) : QWidget(parent), captions_(captionsEspanol()) {
    setObjectName("FrmImagenes");
    for (const QString& name : imagenesNavigator())
        imagenes_.insert(name, makeGlyph(name));
    // The sales screen's pages of family and article buttons.
    for (const char* name : {"AnteriorCafe", "SiguienteCafe", "favorito"})
        imagenes_.insert(name, makeGlyph(name));
    hide();
}

TFrmImagenes::~TFrmImagenes() {
    // Another instance being destroyed must not clear the shared pointer. Once cleared, the next
    // instance() call builds a new object.
    if (FrmImagenes == this) FrmImagenes = nullptr;
}

TFrmImagenes* TFrmImagenes::instance() {
    if (!FrmImagenes) FrmImagenes = new TFrmImagenes();
    return FrmImagenes;
}

const QStringList& TFrmImagenes::imagenesNavigator() {
    // These strings are also the keys drawGlyph compares and imagen() looks up; a name changed
    // here alone would give an empty picture.
    static const QStringList names{"Primero", "Anterior", "Siguiente", "Ultimo",   "Nuevo",
                                   "Borrar",  "Editar",   "Aceptar",   "Cancelar", "Refrescar"};
    return names;
}

const QStringList& TFrmImagenes::ListaNavigator() {
    static const QStringList hints{"Primero", "Anterior", "Siguiente ", "Último ",  "Añadir ",
                                   "Borrar ", "Editar ",  "Aceptar",    "Cancelar", "Refrescar"};
    return hints;
}

const QStringList& TFrmImagenes::hintsNavigator2() {
    static const QStringList hints{"Primero",  "Anterior", "Siguiente", "Ultimo",   "Nuevo",
                                   "Eliminar", "Editar",   "Guardar",   "Cancelar", "Refrescar"};
    return hints;
}

const QStringList& TFrmImagenes::captionsEspanol() {
    static const QStringList captions{"Primero", "Anterior", "Siguiente", "Último",   "Añadir",
                                      "Borrar",  "Editar",   "Guardar",   "Cancelar", "Refrescar"};
    return captions;
}

QStringList TFrmImagenes::captionsNavigator() {
    // After a successful read the language setting is no longer consulted, so a later change of
    // language has no effect on this object.
    if (captionsRead_) return captions_;
    const QString lang = RegConfig::current().ReadString("CONFIGURACION", "idioma", "es");
    if (lang == "es") return captions_;
    const QString path =
        TFrmFunciones::languageFile(lang, "navigator.txt"); // empty for a code that is no language
    QFile file(path);
    // A failed open leaves captionsRead_ false, so the next call tries the file again.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) return captions_;
    QStringList lines = decodeText(file.readAll()).split('\n');
    // Line i captions button i. Lines beyond the last button are ignored, and a button with no
    // line keeps its Spanish caption.
    for (int i = 0; i < lines.size() && i < DbNavigator::ButtonCount; ++i) {
        QString line = lines[i];
        // Splitting at the line feed leaves the carriage return of a Windows line ending, which
        // would otherwise end up in the caption.
        if (line.endsWith('\r')) line.chop(1);
        captions_[i] = line;
    }
    captionsRead_ = true;
    return captions_;
}

void TFrmImagenes::PonEstilo(QWidget* control) {
    // The cast gives null for a null pointer as well as for another kind of control.
    auto* nav = qobject_cast<DbNavigator*>(control);
    if (!nav) return;
    TFrmImagenes* self = instance();
    for (int i = 0; i < DbNavigator::ButtonCount; ++i) {
        QToolButton* b = nav->button(DbNavigator::Button(i));
        b->setIcon(self->imagen(imagenesNavigator()[i]));
        b->setIconSize(QSize(24, 24));
        // Removes captions that the touch look may have set earlier.
        b->setText(QString());
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    nav->setHints(ListaNavigator());
    nav->setShowHints(true);
    nav->setFlat(true);
    nav->setCursor(Qt::PointingHandCursor);
    nav->setNavigatorHeight(GlyphNavigatorHeight);
}

void TFrmImagenes::PonEstilo2(QWidget* control) {
    if (auto* nav = qobject_cast<DbNavigator*>(control)) PonNavigator2(nav);
}

void TFrmImagenes::PonNavigator2(DbNavigator* nav) {
    if (!nav) return;
    TFrmImagenes* self = instance();
    // Fetched once before the loop, since each call may read the configuration and the file.
    const QStringList captions = self->captionsNavigator();
    nav->setHints(hintsNavigator2());
    nav->setShowHints(false);
    for (int i = 0; i < DbNavigator::ButtonCount; ++i) {
        QToolButton* b = nav->button(DbNavigator::Button(i));
        b->setIcon(self->imagen(imagenesNavigator()[i]));
        b->setIconSize(QSize(20, 20));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setText(captions.value(i));
    }
    nav->setFlat(false);
    // The captions sit under the icons: side padding only takes room from them.
    nav->setStyleSheet("QToolButton { padding-left: 2px; padding-right: 2px; }");
    nav->setCursor(Qt::PointingHandCursor);
    nav->setFrameShape(QFrame::NoFrame);
    nav->setAutoFillBackground(false);
    // The second argument is half of what the navigator's height exceeds the button height: (50 -
    // 48) / 2 = 1.
    nav->setNavigatorHeight(TouchNavigatorHeight, (TouchNavigatorHeight - TouchButtonHeight) / 2);
}
