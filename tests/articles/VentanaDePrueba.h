#pragma once
// The main window's road on the article test database: ANA (who must be in
// the suite's fixture) with her password, the statistics database, the
// program's services wired as its entry wires them, with the view scripts
// read from the source tree and the lookups left to each test, and all of
// it taken back after each test.
#include "tests/articles/test_frmeditart_base.h"

#include "app/Servicios.h"
#include "articles/forms/FrmEditArticulos.h"
#include "platform/util/UtilTexto.h"
#include "startup/InicioAplicacion.h"
#include "startup/ValoresInicio.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

class BaseVentana : public BaseArticulos {
protected:
    // What the session text carries as "@ParametroAdicional".
    virtual QString ParametroAdicional() const { return QString(); }
    // The hotel article form wired, as the program does.
    virtual bool ConFormularioHotel() const { return false; }
    // Each error a view script leaves on the connection is a failure; else
    // the errors are passed over.
    virtual bool ErroresDeScriptFallan() const { return true; }

    static QString LineaDeComandos(const QString &adicional)
    {
        return QStringLiteral(" ; @server=local; @dbname=PRUEBA; @usuario=ANA; @Password=Secreta; @ParametroAdicional=") +
               adicional + QStringLiteral("; QVKT5 ; @UsuarioLogeado = ANA; @Caja=1;");
    }

    void SetUp() override
    {
        BaseArticulos::SetUp();
        gConexion->gCnn.Execute(QStringLiteral("UPDATE TA_USUARIOS SET Password = '") +
                                util::UtilTexto::CifrarTexto(QStringLiteral("Secreta")) +
                                QStringLiteral("' WHERE NOMBRE = 'ANA'"));
        CreaBase(QString::fromLatin1(ado::kStatisticsDatabase), ado::EmbeddedKind::Statistics, QString());
        data::LiberaInstancias();
        startup::ReiniciaValoresInicio();
        startup::ReiniciaInicio();
        servicios::Cableado c;
        c.lineaDeComandos = LineaDeComandos(ParametroAdicional());
        c.consultas = {[this](const QString &) { return home.file(QStringLiteral("data/consultas.tvl")); }, [] {}};
        c.dialogos = false;
        c.hotel = ConFormularioHotel();
        // The replication folder's runner is not linked into the tests: the
        // program's own scripts run batch by batch on the main connection.
        c.ejecutorScript = [this](const QString &ruta) {
            scripts << ruta;
            QFile f(testenv::TempHome::sourceDir() + QStringLiteral("/sql/scripts/") + ruta.section(QLatin1Char('/'), -1));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << ruta.toStdString();
            const QString texto = QString::fromLatin1(f.readAll());
            for (const QString &lote : texto.split(QRegularExpression(QStringLiteral("\\r?\\n\\s*GO\\s*(\\r?\\n|$)"))))
                if (!lote.trimmed().isEmpty()) {
                    gConexion->EjecutaConsultaSQL(lote);
                    if (ErroresDeScriptFallan())
                        for (long i = 0; i < gConexion->gCnn.Errors().Count(); ++i)
                            ADD_FAILURE() << gConexion->gCnn.Errors()(i).Description().toStdString();
                    gConexion->gCnn.Errors().Clear();
                }
        };
        servicios::Instala(c);
    }

    void TearDown() override
    {
        servicios::Reinicia();
        BaseArticulos::TearDown();
    }

    FrmEditArticulos &AbreVentana()
    {
        FrmEditArticulos &w = FrmEditArticulos::Instancia();
        w.show();
        QCoreApplication::processEvents();
        return w;
    }

    // The view scripts the road ran, in order.
    QStringList scripts;
};
