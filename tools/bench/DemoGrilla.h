#pragma once
// The grid benchmarks' demo: the demo databases of a given size (kept in
// QV_BENCH_DEMOS/demo_<articles>/data when that is set, else in a
// temporary folder), opened as the program opens its main database, with
// the grid views the main window makes on its first start.
#include "data/DB_Dll.h"
#include "data/Sesion.h"
#include "demo/DemoDatabases.h"
#include "platform/engine/file/EmbeddedDatabase.h"
#include "platform/ado/EngineFactory.h"
#include "replication/ScriptsPrograma.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <map>
#include <memory>

namespace bench {

struct DemoGrilla {
    QTemporaryDir tmp;
    QString data;
    explicit DemoGrilla(int articulos)
    {
        const QString raiz = qEnvironmentVariable("QV_BENCH_DEMOS");
        data = raiz.isEmpty() ? tmp.path() : QDir(raiz).filePath(QStringLiteral("demo_%1/data").arg(articulos));
        ado::DemoOptions o;
        o.articleCount = articulos;
        ado::EnsureDemoDatabases(data, o);
    }
    void abre()
    {
        data::LiberaInstancias();
        ado::EngineSettings s;
        s.sqliteDataDir = data;
        ado::SetEngineSettings(s);
        gConexion->gServidor = QStringLiteral("local");
        gConexion->gDBName = QString::fromLatin1(ado::kDemoMainDatabase);
        gConexion->gUsuario = QStringLiteral("sa");
        gConexion->gEsAdmin = true;
        gConexion->OpenServerADODB(false, 3, QString(), true, false);
        if (!gConexion->ExisteTablaDB(QStringLiteral("VT_PLANILLA_PRECIOS_RESUMIDOSINLISTA")))
            for (const char *f : {"VT_PLANILLA_PRECIOS.sql", "VT_PLANILLA_PRECIOS_RESUMIDO.sql"}) {
                const QString texto = QString::fromUtf8(ScriptsPrograma::Incorporado(QString::fromLatin1(f)));
                static const QRegularExpression go(QStringLiteral("^\\s*GO\\s*$"), QRegularExpression::MultilineOption |
                                                                                      QRegularExpression::CaseInsensitiveOption);
                for (const QString &lote : texto.split(go))
                    if (!lote.trimmed().isEmpty())
                        gConexion->gCnn.Execute(lote);
            }
    }
    QString archivo() const { return ado::EmbeddedDatabaseFile(data, QString::fromLatin1(ado::kDemoMainDatabase)); }
};

// One demo per size for the whole run, opened again for each benchmark.
inline DemoGrilla &DemoDe(int articulos)
{
    static std::map<int, std::unique_ptr<DemoGrilla>> demos;
    auto &d = demos[articulos];
    if (!d)
        d = std::make_unique<DemoGrilla>(articulos);
    d->abre();
    return *d;
}

} // namespace bench
