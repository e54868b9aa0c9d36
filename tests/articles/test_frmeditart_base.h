/*
 * Seeds the database through SQL text and gives derived suites short ways to read it back.
 * Fixture() supplies the common rows and appends whatever FixtureArticulos() returns, so a suite
 * can add rows or alter the common ones. SetUp must run before the static readers, because they
 * all go through the shared gConexion. Article codes are stored padded with blanks on the left,
 * and Cod() builds that form from the short code a test writes.
 */
#pragma once
// A small article database for the edit form and its save: two currencies,
// one category and units, a list with its header, articles with and without
// a row in it, an equivalence two other articles mark for all articles.
#include "tests/support/BaseDePrueba.h"

#include "data/DB_Dll.h"
#include "data/DialectoSql.h"
#include "startup/CargaConfiguracion.h"
#include "startup/InstallationSettings.h"

class BaseArticulos : public BaseDePrueba {
protected:
    QString Fixture() const override
    {
        // Leading blanks are part of the keys: 4 characters for currency, category, unit and list,
        // 25 for articles. IDMONEDA in MA_PRECIOS is the exception, stored as '1' or '2'. Article
        // 101 is in both lists, 102 only in list 2, 103 and 104 in none. Another article here
        // would break the form test that counts 5 rows, these four plus its own.
        return QStringLiteral(
                   "INSERT INTO TA_MONEDAS (CODIGO, DESCRIPCION) VALUES ('   1', 'Pesos'), ('   2', ' Dolares ');\n"
                   "INSERT INTO TA_Rubros (IdRubro, Descripcion) VALUES ('   7', 'Bebidas'), ('   8', 'Lacteos');\n"
                   "INSERT INTO TA_UNIDAD (IdUnidad, Descripcion) VALUES ('  UD', 'Unidad'), ('  KG', 'Kilogramo'), "
                   "('  CJ', 'Caja');\n"
                   "INSERT INTO MA_PRECIOSCAB (IdLista, Nombre, TIPOLISTA) VALUES ('   1', 'Lista General', 'V'), "
                   "('   2', 'Mayorista', 'V');\n"
                   "INSERT INTO MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad, IdRubro, Moneda, PRECIO1, PRECIO2, "
                   "Costo, Impuestos, TasaIVA, Exento, Suspendido, TalleDefault, CantidadPropuesta, CodigoBarra) VALUES "
                   "('                      101', 'Agua mineral 500 ml', '  UD', '   7', '   1', 121, 150, 60, 0, 21, 0, 0, "
                   "'C,B,', 6, '779001'),"
                   "('                      102', 'Leche entera', '  UD', '   8', '   2', 200, 220, 90, 0, 21, 0, 0, "
                   "'R,', NULL, NULL),"
                   "('                      103', 'Yogur', '  UD', '   8', '   1', 50, 60, 20, 0, 10.5, 1, 1, NULL, NULL, "
                   "NULL),"
                   "('                      104', 'Queso', '  KG', '   8', '   1', 300, 330, 150, 0, 21, 0, 0, 'N', NULL, "
                   "NULL);\n"
                   "INSERT INTO MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, NOMBRE, DESCRIPCIONARTICULO, RUBRO, Idunidad, "
                   "COSTO, PRECIO1, PRECIO2, IDMONEDA, ConIVA) VALUES "
                   "('   1', 'V', '                      101', 'Lista General', 'Agua mineral 500 ml', '   7', '  UD', "
                   "60, 121, 150, '1', 1),"
                   "('   2', 'V', '                      101', 'Mayorista', 'Agua mineral 500 ml', '   7', '  UD', "
                   "60, 110, 140, '1', 1),"
                   "('   2', 'V', '                      102', 'Mayorista', 'Leche entera', '   8', '  UD', "
                   "90, 190, 210, '2', 0);\n"
                   "INSERT INTO S_TA_EQUIV (IDARTICULO, IDUNIDAD, IDUNIDAD_EQUIV, COEFICIENTE, PARATODOS) VALUES "
                   "('                      101', '  UD', '  CJ', 12, 1),"
                   "('                      102', '  UD', '  CJ', 12, 1),"
                   "('                      104', '  KG', '  UD', 1000, 1),"
                   "('                      104', '  UD', '  CJ', 6, 0);\n"
                   "INSERT INTO TA_CONFIGURACION (Grupo, Clave, Valor) VALUES ('DATOS', 'PIVA', '21'), "
                   "('DATOS', 'PIVAREC', '10.5');\n") +
               FixtureArticulos();
    }
    // Runs after the common rows, so an UPDATE of them works here. The default adds nothing.
    virtual QString FixtureArticulos() const { return QString(); }

    // An override must call this first: gConexion is dereferenced here and by the readers below.
    void SetUp() override
    {
        BaseDePrueba::SetUp();
        InstallationSettings::Reload();
        Abre(*gConexion);
    }

    // The article row as the code check leaves it (all columns, their types).
    static ado::Recordset FilaArticulo(const QString &codigo)
    {
        ado::Recordset rs;
        // Cod() pads the code and LiteralTexto() makes it an SQL literal. A code with no article
        // gives a recordset without a row.
        gConexion->AbrirRecordset(QStringLiteral("SELECT * FROM V_MA_ARTICULOS WHERE IDARTICULO = ") +
                                      data::DialectoSql::LiteralTexto(Cod(codigo)),
                                  rs);
        return rs;
    }
    // Returned unconverted, so a test can tell NULL from zero or empty text.
    static QVariant Dato(const QString &sql) { return Valor(*gConexion, sql); }
    // A NULL or non-numeric value also converts to 0.
    static qlonglong Cuenta(const QString &sql) { return Valor(*gConexion, sql).toLongLong(); }
    // Pads but does not cut: "101" gets 22 blanks in front, while a code of 26 characters comes
    // back whole.
    static QString Cod(const QString &codigo) { return codigo.rightJustified(25); }
};
