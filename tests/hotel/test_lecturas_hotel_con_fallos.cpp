// The hotel form's opening with the link broken at each statement in turn
// (its season settings and the four season prices among the reads), every
// error report answered Retry, Ignore or Abort: the form shows the stored
// prices or says it could not, and a save right after stores what a clean
// opening would have let it store, or nothing.
#include "tests/articles/LecturasFormulario.h"

#include "hotel/forms/FrmEditArtHotel.h"

namespace {

class LecturasHotel : public TablaLecturasFormulario {
protected:
    QString FixtureArticulos() const override
    {
        // Seasons bound to classes 1, 2 (the defaults), 7 and 5 (set).
        return QStringLiteral("UPDATE MA_ARTICULOS SET PRECIO3 = 130, PRECIO4 = 140, PRECIO5 = 150, PRECIO7 = 170 "
                              "WHERE IdArticulo = '                      101';\n"
                              "INSERT INTO TA_CONFIGURACION (Grupo, Clave, Valor) VALUES ('DATOS', 'HCLASE_ALTA', ' 7 '), "
                              "('DATOS', 'HCLASE_ESPECIAL', '5');\n");
    }
};

} // namespace

TEST_F(LecturasHotel, AperturaConSusTemporadas)
{
    for (const int roto : {1, 50})
        Lecturas("hotel", [](testenv::Respondedor &) {
            return Apertura<FrmEditArtHotel>(QStringLiteral("101"), QStringLiteral("1"), QStringLiteral("1"));
        }, roto);
}

TEST_F(LecturasHotel, OtroArticuloYNuevoEnElFormularioAbierto)
{
    const auto f = []() -> FrmEditArtHotel & { return FrmEditArtHotel::Instancia(); };
    for (const int roto : {1, 50}) {
        // The form open on article 101, with its season prices; the
        // operator types 102, whose prices all differ.
        Lecturas("hotel otro articulo", [f](testenv::Respondedor &) {
            Abre(f(), QStringLiteral("101"), QStringLiteral("1"), QStringLiteral("1"));
            Camino c = Apertura<FrmEditArtHotel>(QStringLiteral("102"), QStringLiteral("1"), QStringLiteral("1"));
            c.lee = [f] {
                f().txtFields(0)->setText(QStringLiteral("102"));
                f().CampoValida(f().txtFields(0));
            };
            c.antes = c.muestra;
            return c;
        }, roto);
        // Nuevo in the form open on article 101: the proposed code, checked.
        Lecturas("hotel nuevo", [f](testenv::Respondedor &) {
            Abre(f(), QStringLiteral("101"), QStringLiteral("1"), QStringLiteral("1"));
            Camino c = Apertura<FrmEditArtHotel>(QString(), QString(), QString());
            c.lee = [f] {
                f().Brixel1_Click(QStringLiteral("NUEVO"));
                f().CampoValida(f().txtFields(0));
            };
            c.sigue = [f] {
                if (!Caja(f(), "descripcion")->isEnabled())
                    return false;
                Caja(f(), "IdRubro")->setText(QStringLiteral("7"));
                Caja(f(), "IdUnidad")->setText(QStringLiteral("UD"));
                Caja(f(), "PRECIO1")->setText(QStringLiteral("50"));
                return Graba(f());
            };
            c.antes = c.muestra;
            return c;
        }, roto);
    }
}

TEST_F(LecturasHotel, RubroYUnidadTecleados)
{
    // The form open on article 101; the operator types another category
    // or unit, its name read into the label beside it.
    const struct {
        const char *camino, *campo, *valor;
    } casos[] = {{"hotel rubro tecleado", "IdRubro", "8"}, {"hotel unidad tecleada", "IdUnidad", "CJ"}};
    for (const auto &caso : casos)
        for (const int roto : {1, 50})
            Lecturas(caso.camino, [&caso](testenv::Respondedor &) {
                FrmEditArtHotel &f = FrmEditArtHotel::Instancia();
                Abre(f, QStringLiteral("101"), QStringLiteral("1"), QStringLiteral("1"));
                Camino c = Apertura<FrmEditArtHotel>(QStringLiteral("101"), QStringLiteral("1"), QStringLiteral("1"));
                c.lee = [&caso] {
                    QLineEdit *t = Caja(FrmEditArtHotel::Instancia(), caso.campo);
                    t->setText(QString::fromLatin1(caso.valor));
                    FrmEditArtHotel::Instancia().CampoValida(t);
                };
                c.antes = c.muestra;
                return c;
            }, roto);
}
