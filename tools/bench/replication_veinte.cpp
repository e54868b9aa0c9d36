// One article change replicated to 20 points of sale: each target is
// checked, reconnected, probed and updated (the description alternates, so
// every run writes an UPDATE at every target).
#include "BenchMain.h"
#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "demo/DemoDatabases.h"
#include "platform/ui/Script.h"
#include "platform/util/UtilTexto.h"
#include "replication/ActualizaGEmpresas.h"
#include "startup/InstallationSettings.h"
#include "tests/support/Embebido.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QFile>
#include <benchmark/benchmark.h>

namespace {

constexpr int kPuntos = 20;

QString Codigo()
{
    return util::UtilTexto::AlinearDerecha(QStringLiteral("1"), 25);
}

struct Base {
    testenv::TempHome home;
    Base()
    {
        InstallationSettings::Reload();
        const QString datos = home.file(QStringLiteral("data"));
        testenv::UsaEmbebido(datos);

        QString fixture = QStringLiteral("INSERT INTO TA_USUARIOS (NOMBRE, Administrador) VALUES ('ADMIN', 1);\n"
                                         "INSERT INTO TA_CONFIGURACION (Clave, Valor) VALUES ('GRP_DESHABILITADO', '1');\n"
                                         "INSERT INTO V_MA_ARTICULOS (IdArticulo, Descripcion, IdUnidad, PRECIO1) "
                                         "VALUES ('%1', 'ARTICULO', '   1', 10);\n")
                              .arg(Codigo());
        for (int i = 1; i <= kPuntos; ++i)
            fixture += QStringLiteral("INSERT INTO V_TA_TPV (CODIGO, Descripcion, Server, Dbname, Usuario, Password, "
                                      "INTERNET, BAJA) VALUES ('%1', 'PUNTO %2', 'servidor', 'TPV_%2', 'u', 'p', 0, 0);\n")
                           .arg(util::UtilTexto::AlinearDerecha(QString::number(i), 4))
                           .arg(i, 2, 10, QLatin1Char('0'));
        ado::EmbeddedOptions o;
        o.fixtureSql = fixture;
        ado::CreateEmbeddedDatabase(ado::EmbeddedDatabaseFile(datos, QStringLiteral("PRINCIPAL")),
                                    ado::EmbeddedKind::Main, o);
        ado::EmbeddedOptions t;
        t.fixtureSql = QStringLiteral("INSERT INTO TA_USUARIOS (NOMBRE, Administrador) VALUES ('ADMIN', 1);\n");
        const QString plantilla = ado::EmbeddedDatabaseFile(datos, QStringLiteral("TPV_01"));
        ado::CreateEmbeddedDatabase(plantilla, ado::EmbeddedKind::PointOfSale, t);
        for (int i = 2; i <= kPuntos; ++i)
            QFile::copy(plantilla, ado::EmbeddedDatabaseFile(datos, QStringLiteral("TPV_%1").arg(i, 2, 10, QLatin1Char('0'))));

        data::EstableceNombreEjecutable(QStringLiteral("MaestroArticulos"));
        testenv::AbreEmbebida(QStringLiteral("PRINCIPAL"));
    }
};

Base &base()
{
    static Base b;
    return b;
}

void ReplicaUnArticuloAVeintePuntos(benchmark::State &state)
{
    base();
    ui::Script guion;  // any box would stop the run
    const QString literal = QLatin1Char('\'') + Codigo() + QLatin1Char('\'');
    // The first run inserts the article everywhere.
    ActualizaGEmpresas(QStringLiteral("V_MA_ARTICULOS"), 2, literal);
    long vuelta = 0;
    for (auto _ : state) {
        gConexion->gCnn.Execute(QStringLiteral("UPDATE V_MA_ARTICULOS SET Descripcion = 'ARTICULO %1' WHERE IdArticulo = '%2'")
                                    .arg(++vuelta)
                                    .arg(Codigo()));
        ActualizaGEmpresas(QStringLiteral("V_MA_ARTICULOS"), 2, literal);
    }
    state.counters["destinos"] = kPuntos;
    // The last target must hold the last description written.
    ado::Connection ultimo;
    ultimo.Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=servidor;Database=TPV_%1;UId=u;Pwd=p;").arg(kPuntos));
    ado::Recordset rs = ultimo.Execute(QStringLiteral("SELECT Descripcion FROM V_MA_ARTICULOS"));
    if (rs.Eof() || rs.Fields(0L).Value().toString() != QStringLiteral("ARTICULO %1").arg(vuelta))
        state.SkipWithError("the change did not reach the last point of sale");
}
BENCHMARK(ReplicaUnArticuloAVeintePuntos)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::Corre<QCoreApplication>(argc, argv, data::LiberaInstancias);
}
