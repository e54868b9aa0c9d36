// The edit form's reads with the link broken at each statement in turn,
// every error report answered Retry, Ignore or Abort: the form shows the
// article as it is stored or says it could not, and a save right after
// stores what a clean opening would have let it store, or nothing.
#include "LecturasFormulario.h"

namespace {

class LecturasFormulario : public TablaLecturasFormulario {
protected:
    QString FixtureArticulos() const override
    {
        // The pictures folder set: the load writes the default one only
        // when it is missing.
        return QStringLiteral("INSERT INTO ta_cotizacion (fecha_hora, Moneda1, moneda2) VALUES ('2020-01-01 00:00:00', 1, 25);\n"
                              "INSERT INTO TA_CONFIGURACION (Grupo, Clave, Valor) VALUES ('DATOS', 'NOM_PCLASE2', 'Mayor'), "
                              "('DATOS', 'RutaImagenes', 'Imagenes\\ImagenesWeb\\');\n");
    }
    static FrmEditArt &F() { return FrmEditArt::Instancia(); }
};

} // namespace

TEST_F(LecturasFormulario, AperturaDesdeLaGrilla)
{
    // Once a single break the data layer recovers, once the link staying down.
    for (const int roto : {1, 50}) {
        // Double-click: list 1, class 2 (the list price, the class's name read).
        Lecturas("doble clic", [](testenv::Respondedor &) {
            return Apertura<FrmEditArt>(QStringLiteral("101"), QStringLiteral("1"), QStringLiteral("2"));
        }, roto);
        // Enter: the code alone.
        Lecturas("enter", [](testenv::Respondedor &) { return Apertura<FrmEditArt>(QStringLiteral("101"), QString(), QString()); },
                 roto);
    }
}

TEST_F(LecturasFormulario, OtroArticuloEnElFormularioAbierto)
{
    // The form open on article 101 (list 2); the operator types 102, whose
    // currency, category, destinations and prices all differ.
    for (const int roto : {1, 50})
    Lecturas("otro articulo", [](testenv::Respondedor &) {
        Abre(F(), QStringLiteral("101"), QStringLiteral("2"), QStringLiteral("1"));
        Camino c = Apertura<FrmEditArt>(QStringLiteral("102"), QStringLiteral("2"), QStringLiteral("1"));
        c.lee = [] {
            F().txtFields(0)->setText(QStringLiteral("102"));
            F().CampoValida(F().txtFields(0));
        };
        c.antes = c.muestra;
        return c;
    }, roto);
}

TEST_F(LecturasFormulario, ArticuloNuevo)
{
    // Nuevo in the form open on article 101: the proposed code, checked.
    for (const int roto : {1, 50})
    Lecturas("nuevo", [](testenv::Respondedor &) {
        Abre(F(), QStringLiteral("101"), QStringLiteral("1"), QStringLiteral("1"));
        Camino c = Apertura<FrmEditArt>(QString(), QString(), QString());
        c.lee = [] {
            F().Brixel1_Click(QStringLiteral("NUEVO"));
            F().CampoValida(F().txtFields(0));
        };
        c.sigue = [] {
            if (!Caja(F(), "descripcion")->isEnabled())
                return false;
            Caja(F(), "IdRubro")->setText(QStringLiteral("7"));
            Caja(F(), "IdUnidad")->setText(QStringLiteral("UD"));
            Caja(F(), "PRECIO1")->setText(QStringLiteral("50"));
            return Graba(F());
        };
        c.antes = c.muestra;
        return c;
    }, roto);
}

TEST_F(LecturasFormulario, RubroYUnidadTecleados)
{
    // The form open on article 101 (category 7, unit UD); the operator
    // types another category or unit, its name read into the label beside
    // it, then saves.
    const struct {
        const char *camino, *campo, *valor;
    } casos[] = {{"rubro tecleado", "IdRubro", "8"}, {"unidad tecleada", "IdUnidad", "CJ"}};
    for (const auto &caso : casos)
        for (const int roto : {1, 50})
            Lecturas(caso.camino, [&caso](testenv::Respondedor &) {
                Abre(F(), QStringLiteral("101"), QStringLiteral("1"), QStringLiteral("1"));
                Camino c = Apertura<FrmEditArt>(QStringLiteral("101"), QStringLiteral("1"), QStringLiteral("1"));
                c.lee = [&caso] {
                    QLineEdit *t = Caja(F(), caso.campo);
                    t->setText(QString::fromLatin1(caso.valor));
                    F().CampoValida(t);
                };
                c.antes = c.muestra;
                return c;
            }, roto);
}
