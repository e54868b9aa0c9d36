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
    Lecturas("hotel", [](testenv::Respondedor &) {
        return Apertura<FrmEditArtHotel>(QStringLiteral("101"), QStringLiteral("1"), QStringLiteral("1"));
    });
}
