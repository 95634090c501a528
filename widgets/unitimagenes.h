#pragma once
#include <QHash>
#include <QIcon>
#include <QStringList>
#include <QWidget>

class DbNavigator;

// A hidden window holding the shared button pictures; it gives database
// navigators their two common looks.
class TFrmImagenes : public QWidget {
    Q_OBJECT
  public:
    explicit TFrmImagenes(QWidget* parent = nullptr);
    ~TFrmImagenes() override;

    // FrmImagenes, created when first needed.
    static TFrmImagenes* instance();

    // The shared picture of that name ("Primero", "Anterior", ... "Refrescar", and the
    // sales screen's "AnteriorCafe", "SiguienteCafe", "favorito"); a null icon for a
    // name it does not hold.
    QIcon imagen(const QString& name) const { return imagenes_.value(name); }
    // The pictures of the ten navigator buttons, in button order.
    static const QStringList& imagenesNavigator();
    // Hints of the glyph look, in button order (several end in a blank).
    static const QStringList& ListaNavigator();
    // Hints of the touch look, in button order (kept but not shown).
    static const QStringList& hintsNavigator2();
    // Built-in captions of the touch look, in button order.
    static const QStringList& captionsEspanol();

    // Captions of the touch look in the workstation's language: the lines of its
    // navigator.txt once that file is read, the Spanish ones before or without it.
    QStringList captionsNavigator();

    // Glyph look for a database navigator; any other control is left as it is.
    static void PonEstilo(QWidget* control);
    // Large touch look with captions for a database navigator; any other control is left as it is.
    static void PonEstilo2(QWidget* control);
    static void PonNavigator2(DbNavigator* navigator);

  private:
    QHash<QString, QIcon> imagenes_;
    QStringList captions_;
    bool captionsRead_ = false;
};

extern TFrmImagenes* FrmImagenes;
