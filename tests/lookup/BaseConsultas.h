/*
 * Builds the database that the lookup tests query and resets the global state they share, namely
 * the settings, the loaded configuration, the main connection and the lookup service gClsCons3.
 * Fixture assembles the SQL from small row builders and appends MasFixture, where a derived test
 * adds its own rows. SetUp lets the base prepare first, then clears what was cached, opens the
 * connection and configures a new service; TearDown releases the service and the configuration
 * before the base cleans up. BaseDialogoLista adds the real dialogs on top and restores the
 * earlier list factory afterwards.
 */
#pragma once
// A fresh embedded main database with a few articles, categories and
// settings; the main connection open on it; a fresh lookup service whose
// definition file lives in the test's data folder.
#include "lookup/Lib_ClsCons3.h"
#include "lookup/MascarasConsulta.h"
#include "lookup/forms/Lib_FrmCons3.h"
#include "platform/util/UtilTexto.h"
#include "startup/CargaConfiguracion.h"
#include "startup/InstallationSettings.h"
#include "tests/support/BaseDePrueba.h"

class BaseConsultas : public BaseDePrueba {
protected:
    // Codes are stored right-aligned in a fixed width, so "777" becomes 22 blanks and the three
    // digits. A literal meant to match a stored code needs the same padding.
    static QString R(const QString &codigo, int ancho = 25) { return util::UtilTexto::AlinearDerecha(codigo, ancho); }

    // One article row: code, description, unit and further "column, value" pairs (values as SQL literals).
    static QString Articulo(const QString &codigo, const QString &descripcion, const QString &extra = QString(),
                            const QString &valores = QString())
    {
        // The extra columns and their values must agree in number and order. Quotes in the
        // description are doubled here, so D'Angelo is stored intact, but valores goes in as
        // written and must already be valid SQL. The four texts are filled in by one arg call, so
        // a "%1" inside a description is not taken for a placeholder.
        return QStringLiteral("INSERT INTO MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad%1) VALUES ('%2', '%3', '   1'%4);\n")
            .arg(extra.isEmpty() ? QString() : QStringLiteral(", ") + extra, R(codigo), QString(descripcion).replace(QLatin1Char('\''), QStringLiteral("''")),
                 valores.isEmpty() ? QString() : QStringLiteral(", ") + valores);
    }

    static QString Ajuste(const QString &clave, const QString &valor)
    {
        return QStringLiteral("INSERT INTO TA_CONFIGURACION (Grupo, Clave, Valor) VALUES ('DATOS', '%1', '%2');\n").arg(clave, valor);
    }

    // Several rows overlap on purpose for the searches: 4444 is both an article's code and the bar
    // code of 5555, and AB.12 is the supplier code of 777 as well as the article code of a price
    // row. The 25-digit code fills the column width with no padding, and 800 is suspended with a
    // quote in its name. Changing a row can alter the outcome of tests that use another one.
    QString Fixture() const override
    {
        return QStringLiteral(
                   "INSERT INTO TA_Rubros (IdRubro, Descripcion) VALUES ('   1', 'Lacteos');\n"
                   "INSERT INTO TA_Rubros (IdRubro, Descripcion) VALUES ('   2', 'Bebidas');\n"
                   "INSERT INTO TA_Rubros (IdRubro, Descripcion) VALUES ('   3', 'Almacen');\n") +
               Articulo(QStringLiteral("12345"), QStringLiteral("Leche entera"),
                        QStringLiteral("CodigoBarra, CODIGOBARRADUN, UD_TTE, CODIGOBARRA2, CodigoArtProveedor, CuentaProveedor, IdTipo"),
                        QStringLiteral("'%1', '%2', '   6', '%3', '%4', 'P001', '   2'")
                            .arg(R(QStringLiteral("7790001")), R(QStringLiteral("17790001")), R(QStringLiteral("27790001")),
                                 R(QStringLiteral("PRV-1")))) +
               Articulo(QStringLiteral("777"), QStringLiteral("Yogur de frutilla"),
                        QStringLiteral("CodigoArtProveedor, CuentaProveedor, IdTipo"), QStringLiteral("'AB.12', 'P001', '   1'")) +
               Articulo(QStringLiteral("023456789012"), QStringLiteral("Queso por peso"), QStringLiteral("CodigoBarra"),
                        QStringLiteral("'%1'").arg(R(QStringLiteral("2000001234567")))) +
               Articulo(QStringLiteral("4444"), QStringLiteral("Agua mineral")) +
               Articulo(QStringLiteral("5555"), QStringLiteral("Agua con gas"), QStringLiteral("CodigoBarra"),
                        QStringLiteral("'%1'").arg(R(QStringLiteral("4444")))) +
               Articulo(QStringLiteral("99"), QStringLiteral("Pan")) +
               Articulo(QStringLiteral("1234567890123456789012345"), QStringLiteral("Codigo largo")) +
               Articulo(QStringLiteral("800"), QStringLiteral("D'Angelo vino"), QStringLiteral("Suspendido"), QStringLiteral("1")) +
               QStringLiteral("INSERT INTO MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, Idunidad, IDARTICULOPROVEEDOR) "
                              "VALUES ('   2', 'C', '%1', '   3', '%2');\n"
                              "INSERT INTO MA_PRECIOS (IDLISTA, TIPOLISTA, IDARTICULO, Idunidad, IDARTICULOPROVEEDOR) "
                              "VALUES ('   2', 'C', '%3', '   7', '%4');\n"
                              "INSERT INTO MV_STOCK (IdArticulo, IdDeposito, Stock, PuntoPedido) VALUES ('%1', '   1', 20, 10);\n")
                   .arg(R(QStringLiteral("12345")), R(QStringLiteral("PL-9")), R(QStringLiteral("AB.12")), R(QStringLiteral("PL-X"))) +
               MasFixture();
    }
    // Runs after the common rows, so a derived fixture may refer to them or change them.
    virtual QString MasFixture() const { return QString(); }

    void SetUp() override
    {
        BaseDePrueba::SetUp();
        InstallationSettings::Reload();
        startup::ReiniciaConfiguracionCargada();
        Abre(*gConexion);
        // Released before the two assignments below, which must land on the new service; made
        // earlier, they would go with the old one.
        gClsCons3.Libera();
        gClsCons3->gRutaMascaraConsultas = consultas::RutaMascarasDefault();
        gClsCons3->gUsarMascarasConsultas = true;
    }
    void TearDown() override
    {
        // The service and the configuration are let go while the database still stands, as the
        // base's TearDown comes last.
        gClsCons3.Libera();
        startup::ReiniciaConfiguracionCargada();
        BaseDePrueba::TearDown();
    }
};

// The list dialog's tests: the real dialogs installed, the list dialog's
// own factory put back afterwards.
class BaseDialogoLista : public BaseConsultas {
protected:
    void SetUp() override
    {
        BaseConsultas::SetUp();
        // Setting a factory returns the one in place, so passing an empty one is how the earlier
        // factory is obtained for TearDown.
        anterior_ = lookup::EstableceDialogoLista({});
        lookup::InstalaDialogosConsulta();
    }
    void TearDown() override
    {
        lookup::EstableceDialogoLista(anterior_);
        BaseConsultas::TearDown();
    }
    lookup::FabricaDialogoLista anterior_;
};
