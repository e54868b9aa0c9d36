// A registered copy (the record written before the main database stores
// the change) that ends on the way: the link down for good from each
// statement on, or the operator ending the program at a lost link that does
// not come back. After the next start every point of sale holds the change
// or is flagged pending, the company group holds it, and no record is left;
// the record of a run still going is not taken.
#include "tests/support/EntornoReplicacion.h"

#include "replication/ActualizaGEmpresas.h"
#include "replication/CopiasPendientes.h"
#include "tests/support/Respondedor.h"

#include <QDir>

#include <memory>

using namespace entorno;

namespace {

const char *const kBases[] = {"PRINCIPAL", "TPV_A", "TPV_B", "GRUPO"};

class CopiasPendientes : public Entorno {
protected:
    void SetUp() override
    {
        Entorno::SetUp();
        if (HasFatalFailure())
            return;
        data::LiberaInstancias();
        for (const char *b : kBases)
            ASSERT_TRUE(QFile::copy(Archivo(b), Archivo(b) + QStringLiteral(".original")));
        AbreConexiones();
    }
    void Restaura()
    {
        data::LiberaInstancias();
        ado::fault::Reset();
        for (const char *b : kBases) {
            QFile::remove(Archivo(b));
            ASSERT_TRUE(QFile::copy(Archivo(b) + QStringLiteral(".original"), Archivo(b)));
        }
        QDir(replicacion::CopiaPendiente::Carpeta()).removeRecursively();
        AbreConexiones();
    }
    static std::shared_ptr<replicacion::CopiaPendiente> Registra()
    {
        return replicacion::CopiaPendiente::Registra(QStringLiteral("V_MA_ARTICULOS"), 2, {LiteralCodigo(2)}, QString());
    }
    QStringList Registros() const
    {
        return QDir(replicacion::CopiaPendiente::Carpeta()).entryList(QDir::Files);
    }
};

TEST_F(CopiasPendientes, CopyEndedOnTheWayIsFlaggedOrMadeAtTheNextStart)
{
    Restaura();
    int total = 0;
    {
        testenv::Respondedor r;
        const int desde = ado::fault::ExecuteCalls();
        replicacion::ReplicaRegistrada(Registra());
        total = ado::fault::ExecuteCalls() - desde;
        ASSERT_TRUE(r.cajas.empty()) << r.Titulos().toStdString();
        ASSERT_TRUE(Registros().isEmpty());
        ASSERT_EQ(Articulo(QStringLiteral("GRUPO"), 2), Articulo(QStringLiteral("PRINCIPAL"), 2));
    }
    ASSERT_GT(total, 0);
    int quedaron = 0;
    for (const bool termina : {false, true})
        for (int n = 1; n <= total; ++n) {
            Restaura();
            const std::string donde = std::string(termina ? "ended" : "down for good") + " N=" + std::to_string(n);
            {
                std::unique_ptr<testenv::Respondedor> operador =
                    termina ? std::make_unique<testenv::RespondedorQueTermina>() : std::make_unique<testenv::Respondedor>();
                std::shared_ptr<replicacion::CopiaPendiente> registro = Registra();
                ASSERT_TRUE(registro);
                ado::fault::BreakLinkAtExecute(n, termina ? 1 : 1000);
                if (termina)
                    ado::fault::FailNextOpens(1000);
                try {
                    replicacion::ReplicaRegistrada(registro);
                } catch (const ui::ProgramEnded &) {
                }
            }
            quedaron += Registros().isEmpty() ? 0 : 1;
            // The next start, the link back.
            data::LiberaInstancias();
            ado::fault::Reset();
            AbreConexiones();
            testenv::Respondedor r;
            const bool habia = !Registros().isEmpty();
            replicacion::RetomaCopiasPendientes();
            EXPECT_EQ(!r.cajas.empty(), habia) << donde << ": " << r.Titulos().toStdString();
            const QStringList principal = Articulo(QStringLiteral("PRINCIPAL"), 2);
            for (const auto &[base, codigo] : {std::pair{"TPV_A", "   1"}, std::pair{"TPV_B", "   2"}})
                if (Articulo(QString::fromLatin1(base), 2) != principal) {
                    EXPECT_EQ(Tpv(QString::fromLatin1(codigo), "PEND_ARTICULOS").toInt(), 1) << donde << " " << base;
                }
            EXPECT_EQ(Articulo(QStringLiteral("GRUPO"), 2), principal) << donde;
            EXPECT_TRUE(Registros().isEmpty()) << donde;
        }
    EXPECT_GT(quedaron, 0);
}

// A record whose program is still running (its lock held) is left to it;
// one cut short before its change was stored is dropped; one of another
// main database is left for that database's start.
TEST_F(CopiasPendientes, OnlyRecordsOfEndedRunsOfThisDatabaseAreTakenUp)
{
    Restaura();
    testenv::Respondedor r;
    std::shared_ptr<replicacion::CopiaPendiente> vivo = Registra();
    ASSERT_TRUE(vivo);
    const QString carpeta = replicacion::CopiaPendiente::Carpeta();
    auto escribe = [&](const char *nombre, const QByteArray &texto) {
        QFile f(QDir(carpeta).filePath(QString::fromLatin1(nombre)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(texto);
    };
    escribe("cortado.txt", "servidor=local\nbase=PRINCIPAL\ntabla=V_MA_ARTICULOS\noperacion=2\nvalor1=%27");
    escribe("otra.txt", "servidor=local\nbase=OTRA\ntabla=V_MA_ARTICULOS\noperacion=2\nvalor1=%27%20%20%20%20%20%20%20"
                        "%20%20%20%20%20%20%20%20%20%20%20%20%20%20%20%20%20%201%27\nwhere=\nregistrada\n");
    replicacion::RetomaCopiasPendientes();
    EXPECT_TRUE(r.cajas.empty()) << r.Titulos().toStdString();
    EXPECT_TRUE(Tpv(QStringLiteral("   1"), "PEND_ARTICULOS").isNull());
    EXPECT_EQ(Registros().size(), 2) << Registros().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(Registros().contains(QStringLiteral("otra.txt")));
    EXPECT_FALSE(Registros().contains(QStringLiteral("cortado.txt")));
    vivo.reset();
    // Its program gone, the record is taken up.
    replicacion::RetomaCopiasPendientes();
    EXPECT_EQ(Registros(), QStringList{QStringLiteral("otra.txt")});
    EXPECT_EQ(Tpv(QStringLiteral("   1"), "PEND_ARTICULOS").toInt(), 1);
    EXPECT_EQ(Tpv(QStringLiteral("   2"), "PEND_ARTICULOS").toInt(), 1);
    EXPECT_EQ(Articulo(QStringLiteral("GRUPO"), 2), Articulo(QStringLiteral("PRINCIPAL"), 2));
    ASSERT_FALSE(r.cajas.empty());
    EXPECT_TRUE(r.cajas.back().texto.contains(QStringLiteral("SUCURSAL A"))) << r.cajas.back().texto.toStdString();
}

} // namespace
