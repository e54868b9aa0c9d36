#pragma once
// The link to the database broken at each statement of a save road in
// turn (reads included), then SQLite's own calls failing (a prepare, a row
// step part-way through a read, a COMMIT, a schema read) with its codes:
// the database holds the whole change or nothing of it, every table and
// the picture folder compared, and what the road reports (success or
// failure) says which.
#include "tests/support/BaseDePrueba.h"

#include "tests/support/OtraEscritura.h"
#include "tests/support/Respondedor.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <functional>
#include <iostream>
#include <memory>

// On the fixture of Base (a BaseDePrueba whose SetUp opens gConexion).
template <class Base>
class TablaConFallosEn : public Base {
protected:
    using Base::home;

    void SetUp() override
    {
        Base::SetUp();
        archivo_ = ado::EmbeddedDatabaseFile(home.file(QStringLiteral("data")), QStringLiteral("PRUEBA"));
        data::LiberaInstancias();
        ASSERT_TRUE(QFile::copy(archivo_, archivo_ + QStringLiteral(".original")));
        for (const QString &c : Carpetas())
            CopiaCarpeta(c, c + QStringLiteral(".original"));
        Base::Abre(*gConexion);
    }

    // to made afresh as a copy of from (none when from is missing).
    static void CopiaCarpeta(const QString &from, const QString &to)
    {
        QDir(to).removeRecursively();
        if (!QFileInfo::exists(from))
            return;
        QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        QDir().mkpath(to);
        while (it.hasNext()) {
            const QString ruta = it.next();
            const QString destino = QDir(to).filePath(QDir(from).relativeFilePath(ruta));
            QDir().mkpath(QFileInfo(destino).absolutePath());
            QFile::copy(ruta, destino);
        }
    }

    // The database as the fixture made it, the main connection open on it.
    void Restaura()
    {
        data::LiberaInstancias();
        ado::fault::Reset();
        QFile::remove(archivo_);
        ASSERT_TRUE(QFile::copy(archivo_ + QStringLiteral(".original"), archivo_));
        for (const QString &c : Carpetas())
            CopiaCarpeta(c + QStringLiteral(".original"), c);
        Base::Abre(*gConexion);
    }

    // Tables left out of the print: the error rows a failure writes are
    // its report, not part of the save.
    virtual QStringList FueraDeHuella() const { return {QStringLiteral("AUX_ERR")}; }
    // Dates printed as a mark, for roads that stamp the clock's time.
    virtual bool FechasComoMarca() const { return false; }
    // The folders compared with the database: every file's name and bytes.
    // (The forms keep theirs under the program folder.)
    virtual QStringList Carpetas() const
    {
        return {home.file(QStringLiteral("Imagenes")), home.file(QStringLiteral("program"))};
    }

    static QString HuellaCarpeta(const QString &carpeta)
    {
        QStringList archivos;
        QDirIterator it(carpeta, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString ruta = it.next();
            // The error log is a failure's report, as AUX_ERR is.
            if (it.fileName().compare(QLatin1String("QVERR.LOG"), Qt::CaseInsensitive) == 0)
                continue;
            QFile f(ruta);
            const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<sin leer>");
            archivos << QDir(carpeta).relativeFilePath(ruta) + QLatin1Char(' ') +
                            QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
        }
        archivos.sort();
        return archivos.join(QLatin1Char('\n'));
    }

    // Every row of every table, read on a fresh connection (closing the old
    // one drops whatever it left uncommitted).
    QString Huella()
    {
        data::LiberaInstancias();
        ado::fault::Reset();
        Base::Abre(*gConexion);
        QStringList tablas;
        {
            ado::Recordset rs = gConexion->gCnn.Execute(QStringLiteral(
                "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY name"));
            while (!rs.Eof()) {
                tablas << rs.Fields(0L).Value().toString();
                rs.MoveNext();
            }
        }
        EXPECT_GT(tablas.size(), 20);
        QString h;
        for (const QString &t : tablas) {
            if (FueraDeHuella().contains(t, Qt::CaseInsensitive))
                continue;
            QStringList filas;
            ado::Recordset rs = gConexion->gCnn.Execute(QStringLiteral("SELECT * FROM [") + t + QLatin1Char(']'));
            while (!rs.Eof()) {
                QString f;
                for (long i = 0; i < rs.Fields().Count(); ++i) {
                    const QVariant v = rs.Fields(i).Value();
                    f += (FechasComoMarca() && v.typeId() == QMetaType::QDateTime ? QStringLiteral("<fecha>") : v.toString()) +
                         QLatin1Char('|');
                }
                filas << f;
                rs.MoveNext();
            }
            filas.sort();
            h += t + QLatin1Char('\n') + filas.join(QLatin1Char('\n')) + QStringLiteral("\n--\n");
        }
        for (const QString &c : Carpetas())
            h += QStringLiteral("carpeta ") + QDir(c).dirName() + QLatin1Char('\n') + HuellaCarpeta(c) + QStringLiteral("\n--\n");
        return h;
    }

    // The tables of two prints that differ, with their rows.
    static std::string Diferencia(const QString &h, const QString &esperada)
    {
        const QStringList a = h.split(QStringLiteral("--\n")), b = esperada.split(QStringLiteral("--\n"));
        QString d;
        for (qsizetype i = 0; i < qMin(a.size(), b.size()); ++i)
            if (a[i] != b[i])
                d += QStringLiteral("\nfound:\n") + a[i] + QStringLiteral("expected:\n") + b[i];
        return d.toStdString();
    }

    // A save road: prepare does what comes before it (not counted) and
    // gives the road, which returns true when it reported success.
    using Grabacion = std::function<bool()>;
    using Preparacion = std::function<Grabacion(testenv::Respondedor &)>;

    // avisa: a failure is told in a box (the layouts tell only by their
    // result: they never bother the operator).
    // omite: every error report is answered Ignore instead of Cancel, and
    // the link stays broken from the nth statement on (reconnections too).
    void Tabla(const char *camino, const Preparacion &prepara, bool avisa = true, bool omite = false)
    {
        auto operador = [omite]() -> std::unique_ptr<testenv::Respondedor> {
            if (omite)
                return std::make_unique<testenv::RespondedorQueOmite>();
            return std::make_unique<testenv::Respondedor>();
        };
        Restaura();
        const QString antes = Huella();
        Restaura();
        using ado::fault::Call;
        using ado::fault::Kind;
        const Call llamadas[] = {Call::Prepare, Call::Step, Call::Commit, Call::Schema};
        int total = 0;
        int cuantas[4] = {};
        {
            const auto operadorVivo = operador();
            testenv::Respondedor &r = *operadorVivo;
            const Grabacion graba = prepara(r);
            const int desde = ado::fault::ExecuteCalls();
            int desdeCada[4];
            for (int i = 0; i < 4; ++i)
                desdeCada[i] = ado::fault::Calls(llamadas[i]);
            ASSERT_TRUE(graba()) << camino << ": " << r.Titulos().toStdString();
            total = ado::fault::ExecuteCalls() - desde;
            for (int i = 0; i < 4; ++i)
                cuantas[i] = ado::fault::Calls(llamadas[i]) - desdeCada[i];
        }
        const QString entera = Huella();
        if (qEnvironmentVariableIsSet("QV_TABLA_FALLOS"))
            for (const QString &c : Carpetas())
                std::cout << camino << ": " << HuellaCarpeta(c).count(QLatin1Char(' ')) << " archivos en " << c.toStdString()
                          << " tras la grabacion\n";
        ASSERT_NE(antes, entera) << camino;
        ASSERT_GT(total, 0);
        int puntos = 0, sostenidos = 0;
        // One point: arma sets the fault once the road is prepared.
        auto punto = [&](const std::string &rotulo, const std::function<void()> &arma) {
            bool sostiene = true;
            auto cumple = [&sostiene](bool ok) {
                sostiene = sostiene && ok;
                return ok;
            };
            Restaura();
            const auto operadorVivo = operador();
            testenv::Respondedor &r = *operadorVivo;
            QStringList bloqueadas;
            testenv::EscribeEnCadaCaja(r, {archivo_}, bloqueadas);
            bool exito = false;
            {
                const Grabacion graba = prepara(r);
                arma();
                try {
                    exito = graba();
                } catch (const ui::ProgramEnded &) {
                    cumple(false);
                    ADD_FAILURE() << camino << " " << rotulo << ": the program ended";
                }
            }
            const QString h = Huella();
            const char *resultado = h == entera ? "entera" : h == antes ? "nada" : "PARCIAL";
            if (qEnvironmentVariableIsSet("QV_TABLA_FALLOS"))
                std::cout << camino << " | " << rotulo << " | " << resultado << " | " << (exito ? "exito" : "fallo")
                          << " | " << r.Titulos().toStdString() << "\n";
            if (exito)
                EXPECT_TRUE(cumple(h == entera)) << camino << " " << rotulo << " reported success: "
                                                 << r.Titulos().toStdString() << Diferencia(h, entera);
            else
                EXPECT_TRUE(cumple(h == antes)) << camino << " " << rotulo << " reported failure: "
                                                << r.Titulos().toStdString() << Diferencia(h, antes);
            // No box waits for the operator while the save holds the write lock.
            EXPECT_TRUE(cumple(bloqueadas.isEmpty()))
                << camino << " " << rotulo << ": another program could not write during " << bloqueadas.join(QStringLiteral(" | ")).toStdString();
            // A failure is always told to the operator.
            if (!exito && avisa) {
                EXPECT_TRUE(cumple(!r.cajas.empty())) << camino << " " << rotulo;
            }
            ++puntos;
            sostenidos += sostiene ? 1 : 0;
        };
        for (int n = 1; n <= total; ++n)
            punto("enlace " + std::to_string(n) + "/" + std::to_string(total),
                  [n, omite] { ado::fault::BreakLinkAtExecute(n, omite ? 1000 : 1); });
        // SQLite's calls: every COMMIT and schema read, the prepares and row
        // steps at a stride (odd, so each kind meets every stretch of the
        // road), the kinds in turn; with omite the fault stays for good.
        const Kind kinds[] = {Kind::IoErr, Kind::Busy, Kind::Full, Kind::Corrupt};
        for (int c = 0; c < 4; ++c) {
            const int paso = std::max(1, cuantas[c] / MuestrasPorLlamada()) | 1;
            for (int n = 1, i = c; n <= cuantas[c]; n += paso, ++i) {
                const Kind k = kinds[i % 4];
                const Call llamada = llamadas[c];
                punto(std::string(ado::fault::Name(llamada)) + " " + ado::fault::Name(k) + " " + std::to_string(n) +
                          "/" + std::to_string(cuantas[c]),
                      [=] { ado::fault::FailAt(llamada, n, k, omite); });
            }
        }
        if (qEnvironmentVariableIsSet("QV_TABLA_FALLOS"))
            std::cout << camino << ": " << puntos << " puntos, " << sostenidos << " sostenidos\n";
    }

    // Points sampled of each kind of SQLite call (every one when fewer).
    virtual int MuestrasPorLlamada() const { return 8; }

    QString archivo_;
};
