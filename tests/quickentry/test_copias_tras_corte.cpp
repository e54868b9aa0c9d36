// Quick-entry saves with copies, the program killed (SIGKILL) at 30 moments
// chosen at random (a fixed seed), then the next start: every article the
// main database holds is at each point of sale or that point of sale is
// flagged pending, and the company group holds it; nothing stays owed.
#include "tests/support/EntornoReplicacion.h"

#include "replication/ActualizaGEmpresas.h"
#include "replication/CopiasPendientes.h"
#include "tests/support/Respondedor.h"

#include <QImage>
#include <QProcess>
#include <QThread>

#include <iostream>
#include <random>

using namespace entorno;

namespace {

const char *const kBases[] = {"PRINCIPAL", "TPV_A", "TPV_B", "GRUPO"};

class CopiasTrasCorte : public Entorno {
protected:
    void SetUp() override
    {
        Entorno::SetUp();
        if (HasFatalFailure())
            return;
        Cfg(QStringLiteral("RutaImagenes"), home.file(QStringLiteral("imagenes")) + QLatin1Char('/'));
        Cfg(QStringLiteral("TIPOEAN"), QStringLiteral("2CCCCCTTTTTT0"));
        foto_ = home.file(QStringLiteral("foto.png"));
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(Qt::red);
        ASSERT_TRUE(img.save(foto_));
        data::LiberaInstancias();
        for (const char *b : kBases)
            ASSERT_TRUE(QFile::copy(Archivo(b), Archivo(b) + QStringLiteral(".original")));
    }

    void Restaura()
    {
        data::LiberaInstancias();
        for (const char *b : kBases) {
            QFile::remove(Archivo(b));
            ASSERT_TRUE(QFile::copy(Archivo(b) + QStringLiteral(".original"), Archivo(b)));
        }
        QDir(replicacion::CopiaPendiente::Carpeta()).removeRecursively();
        QDir(home.file(QStringLiteral("imagenes"))).removeRecursively();
    }

    // The codes of the articles the saves made (the fixture's are 1 to 3).
    QStringList Nuevos()
    {
        return Filas(QStringLiteral("PRINCIPAL"),
                     QStringLiteral("SELECT trim(IdArticulo) FROM V_MA_ARTICULOS WHERE trim(IdArticulo) NOT IN "
                                    "('1', '2', '3') ORDER BY IdArticulo"));
    }

    QString foto_;
};

TEST_F(CopiasTrasCorte, EveryArticleMissingAtATargetIsFlaggedOrThereAfterTheNextStart)
{
    std::mt19937 azar(38);
    std::uniform_int_distribution<int> momento(0, 300);
    int cortadas = 0, guardados = 0;
    for (int vuelta = 0; vuelta < 30; ++vuelta) {
        Restaura();
        const int ms = momento(azar);
        QProcess hijo;
        hijo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        hijo.start(QStringLiteral(QV_HIJO_COPIAS), {foto_, QStringLiteral("1000")});
        ASSERT_TRUE(hijo.waitForStarted(10000)) << vuelta;
        QByteArray salida;
        while (!salida.contains("listo\n") && hijo.state() == QProcess::Running) {
            hijo.waitForReadyRead(100);
            salida += hijo.readAllStandardOutput();
        }
        ASSERT_TRUE(salida.contains("listo\n")) << vuelta << ": " << salida.toStdString();
        QThread::msleep(ulong(ms));
        hijo.kill();
        ASSERT_TRUE(hijo.waitForFinished(10000));
        salida += hijo.readAllStandardOutput();
        ASSERT_EQ(hijo.exitStatus(), QProcess::CrashExit) << vuelta << ": it ended before it was killed";

        AbreConexiones();
        const QStringList nuevos = Nuevos();
        guardados += int(nuevos.size());
        bool faltaba = false;
        for (const QString &c : nuevos)
            for (const char *b : {"TPV_A", "TPV_B", "GRUPO"})
                faltaba = faltaba || Articulo(QString::fromLatin1(b), c.toInt()) != Articulo(QStringLiteral("PRINCIPAL"), c.toInt());
        cortadas += faltaba ? 1 : 0;

        // The next start.
        testenv::Respondedor r;
        replicacion::RetomaCopiasPendientes();
        if (faltaba) {
            EXPECT_FALSE(r.cajas.empty()) << vuelta << ": a copy missed without a word";
        }
        for (const QString &c : nuevos) {
            const QStringList principal = Articulo(QStringLiteral("PRINCIPAL"), c.toInt());
            for (const auto &[base, codigo] : {std::pair{"TPV_A", "   1"}, std::pair{"TPV_B", "   2"}}) {
                if (Articulo(QString::fromLatin1(base), c.toInt()) == principal)
                    continue;
                EXPECT_EQ(Tpv(QString::fromLatin1(codigo), "PEND_ARTICULOS").toInt(), 1)
                    << "run " << vuelta << " (" << ms << " ms) article " << c.toStdString() << " missing at " << base
                    << " and not flagged";
            }
            EXPECT_EQ(Articulo(QStringLiteral("GRUPO"), c.toInt()), principal)
                << "run " << vuelta << " (" << ms << " ms) article " << c.toStdString() << " missing at the group";
        }
        EXPECT_TRUE(QDir(replicacion::CopiaPendiente::Carpeta()).entryList(QDir::Files).isEmpty()) << vuelta;
    }
    std::cout << guardados << " articles saved, " << cortadas << " runs killed with a copy unfinished\n";
}

} // namespace
