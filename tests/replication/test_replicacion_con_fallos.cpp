// One replication run with the link to the database broken at each of its
// statements in turn (reads included), and with SQLite's own calls failing
// (a prepare, a row step part-way through a read, a COMMIT, a column list):
// every target ends with the whole change or none of it, a target left
// without it is reported, and a point of sale left without it is flagged
// pending and named.
#include "tests/support/EntornoReplicacion.h"

#include "replication/ActualizaGEmpresas.h"
#include "tests/support/OtraEscritura.h"
#include "tests/support/Respondedor.h"

#include <functional>
#include <iostream>
#include <map>

using namespace entorno;

namespace {

const char *const kBases[] = {"PRINCIPAL", "TPV_A", "TPV_B", "GRUPO"};

struct Punto {
    const char *base;
    const char *codigo;
    const char *descripcion;
};
const Punto kPuntos[] = {{"TPV_A", "   1", "SUCURSAL A"}, {"TPV_B", "   2", "SUCURSAL B"}};

class ReplicacionConFallos : public Entorno {
protected:
    void SetUp() override
    {
        Entorno::SetUp();
        PreparaDestinos();
        data::LiberaInstancias();
        for (const char *b : kBases)
            ASSERT_TRUE(QFile::copy(Archivo(b), Archivo(b) + QStringLiteral(".original")));
        AbreConexiones();
    }

    // Two articles to copy: TPV_B holds an older copy of the second
    // (an update beside an insert), the others hold neither.
    virtual void PreparaDestinos() { Ejecuta(QStringLiteral("TPV_B"), InsertArticulo(2, QStringLiteral("vieja"))); }
    virtual long Operacion() const { return 2; }

    void Restaura()
    {
        data::LiberaInstancias();
        ado::fault::Reset();
        for (const char *b : kBases) {
            QFile::remove(Archivo(b));
            ASSERT_TRUE(QFile::copy(Archivo(b) + QStringLiteral(".original"), Archivo(b)));
        }
        AbreConexiones();
    }

    // Every table of a database file, rows sorted. The error rows and the
    // point-of-sale table's marks (pending, connected) are left out: the
    // run writes them on purpose.
    QString Volcado(const char *base)
    {
        sqlite3 *db = nullptr;
        QString h;
        if (sqlite3_open_v2(Archivo(base).toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return QStringLiteral("<sin base>");
        }
        ado::RegisterSqliteFunctions(db);
        QStringList tablas;
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            tablas << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        static const QStringList marcas = {QStringLiteral("PEND_ARTICULOS"), QStringLiteral("PEND_PRECIOS"),
                                           QStringLiteral("CONECTADO"), QStringLiteral("ULTIMA_DETECCION")};
        for (const QString &t : std::as_const(tablas)) {
            // (SQLite's statistics are the planner's, kept up on their own.)
            if (t == QLatin1String("AUX_ERR") || t.startsWith(QLatin1String("sqlite_stat")))
                continue;
            const bool tpv = t.compare(QLatin1String("TA_TPV"), Qt::CaseInsensitive) == 0;
            QStringList filas;
            sqlite3_prepare_v2(db, ("SELECT * FROM [" + t + "]").toUtf8().constData(), -1, &st, nullptr);
            int rc;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                QString f;
                for (int i = 0; i < sqlite3_column_count(st); ++i)
                    f += (tpv && marcas.contains(QString::fromUtf8(sqlite3_column_name(st, i)), Qt::CaseInsensitive)
                              ? QStringLiteral("<marca>")
                          : sqlite3_column_type(st, i) == SQLITE_NULL
                              ? QStringLiteral("<null>")
                              : QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i))))
                        + QLatin1Char('|');
                filas << f;
            }
            EXPECT_EQ(rc, SQLITE_DONE) << t.toStdString();
            sqlite3_finalize(st);
            filas.sort();
            h += t + QLatin1Char('\n') + filas.join(QLatin1Char('\n')) + QStringLiteral("\n--\n");
        }
        sqlite3_close(db);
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

    std::map<QString, QString> Volcados()
    {
        data::LiberaInstancias();
        ado::fault::Reset();
        std::map<QString, QString> v;
        for (const char *b : kBases)
            v[QString::fromLatin1(b)] = Volcado(b);
        return v;
    }

    // The run with the link broken at each statement in turn, then with
    // SQLite's calls failing.
    void Tabla();
    // One point: arm sets the fault; every target old or new, the missed
    // ones reported and flagged.
    void Caso(const std::string &rotulo, const std::function<void()> &arma, const std::map<QString, QString> &antes,
               const std::map<QString, QString> &despues);
    int puntos_ = 0, sostenidos_ = 0;

    replicacion::ResultadoReplicacion Corre()
    {
        return replicacion::Replica(QStringLiteral("V_MA_ARTICULOS"), Operacion(), QString(), QString(), QString(), QString(),
                                    QString(), QString(), QStringLiteral("IdRubro = '   1'"));
    }
};

// The deletion of the same rows: every target holds them.
class BorradoConFallos : public ReplicacionConFallos {
protected:
    void PreparaDestinos() override
    {
        for (const char *b : {"TPV_A", "TPV_B", "GRUPO"})
            Ejecuta(QString::fromLatin1(b), InsertArticulo(1, QStringLiteral("copia")) + InsertArticulo(2, QStringLiteral("copia")));
    }
    long Operacion() const override { return 3; }
};

} // namespace

TEST_F(ReplicacionConFallos, CadaDestinoEnteroOIntactoYElPerdidoMarcadoYNombrado)
{
    Tabla();
}

TEST_F(BorradoConFallos, CadaDestinoEnteroOIntactoYElPerdidoMarcadoYNombrado)
{
    Tabla();
}

void ReplicacionConFallos::Tabla()
{
    const std::map<QString, QString> antes = Volcados();
    Restaura();
    int total = 0;
    {
        testenv::Respondedor r;
        const int desde = ado::fault::ExecuteCalls();
        const auto res = Corre();
        total = ado::fault::ExecuteCalls() - desde;
        ASSERT_TRUE(r.cajas.empty()) << r.Titulos().toStdString();
        ASSERT_TRUE(res.puntosPendientes.isEmpty());
    }
    const std::map<QString, QString> despues = Volcados();
    for (const char *b : {"TPV_A", "TPV_B", "GRUPO"})
        ASSERT_NE(antes.at(QString::fromLatin1(b)), despues.at(QString::fromLatin1(b))) << b;
    ASSERT_EQ(antes.at(QStringLiteral("PRINCIPAL")), despues.at(QStringLiteral("PRINCIPAL")));
    ASSERT_GT(total, 0);

    // Once: the reconnection brings the link back. Three times: it breaks
    // again on the statements that follow.
    for (int veces : {1, 3})
        for (int n = 1; n <= total; ++n)
            Caso("enlace x" + std::to_string(veces) + " " + std::to_string(n) + "/" + std::to_string(total),
                  [=] { ado::fault::BreakLinkAtExecute(n, veces); }, antes, despues);

    // SQLite's own calls: each point with one kind, the kinds in turn; the
    // row steps (hundreds) sampled at a stride that covers every kind.
    using ado::fault::Call;
    using ado::fault::Kind;
    const Kind kinds[] = {Kind::IoErr, Kind::Busy, Kind::Full, Kind::Corrupt};
    for (Call c : {Call::Prepare, Call::Step, Call::Commit, Call::Schema}) {
        Restaura();
        int llamadas = 0;
        {
            testenv::Respondedor r;
            const int desde = ado::fault::Calls(c);
            Corre();
            llamadas = ado::fault::Calls(c) - desde;
        }
        ASSERT_GT(llamadas, 0) << ado::fault::Name(c);
        const int paso = std::max(1, llamadas / 20) | 1; // odd: every kind meets every stretch
        for (int n = 1, i = 0; n <= llamadas; n += paso, ++i) {
            const Kind k = kinds[i % 4];
            Caso(std::string(ado::fault::Name(c)) + " " + ado::fault::Name(k) + " " + std::to_string(n) + "/" +
                      std::to_string(llamadas),
                  [=] { ado::fault::FailAt(c, n, k); }, antes, despues);
        }
    }
    if (qEnvironmentVariableIsSet("QV_TABLA_FALLOS"))
        std::cout << "replicacion: " << puntos_ << " puntos, " << sostenidos_ << " sostenidos\n";
}

void ReplicacionConFallos::Caso(const std::string &rotulo, const std::function<void()> &arma,
                                const std::map<QString, QString> &antes, const std::map<QString, QString> &despues)
{
    bool sostiene = true;
    // Each check counts against the point when it fails.
    auto cumple = [&sostiene](bool ok) {
        sostiene = sostiene && ok;
        return ok;
    };
    Restaura();
    testenv::Respondedor r;
    QStringList bloqueadas, archivos;
    for (const char *b : kBases)
        archivos << Archivo(b);
    testenv::EscribeEnCadaCaja(r, archivos, bloqueadas);
    replicacion::ResultadoReplicacion res;
    arma();
    try {
        res = Corre();
    } catch (const ui::ProgramEnded &) {
        cumple(false);
        ADD_FAILURE() << rotulo << ": the program ended";
    }
    r.alMostrar = nullptr;
    // No box waits for the operator while a target's copy holds its lock.
    EXPECT_TRUE(cumple(bloqueadas.isEmpty()))
        << rotulo << ": another program could not write during " << bloqueadas.join(QStringLiteral(" | ")).toStdString();
    const std::map<QString, QString> v = Volcados();
    QString textos;
    for (const auto &c : r.cajas)
        textos += c.texto + QLatin1Char('\n');
    QStringList estado;
    for (const char *b : kBases) {
        const QString base = QString::fromLatin1(b);
        const QString &h = v.at(base);
        const char *como = h == despues.at(base) ? "nueva" : h == antes.at(base) ? "vieja" : "PARCIAL";
        estado << base + QLatin1Char('=') + QLatin1String(como);
        if (base == QLatin1String("PRINCIPAL"))
            EXPECT_TRUE(cumple(h == antes.at(base))) << rotulo << ": the main database changed";
        else
            EXPECT_TRUE(cumple(h == antes.at(base) || h == despues.at(base))) << rotulo << " " << b << " PARCIAL"
                                                                                 << Diferencia(h, despues.at(base));
    }
    if (qEnvironmentVariableIsSet("QV_TABLA_FALLOS"))
        std::cout << "replicacion " << rotulo << " | " << estado.join(QLatin1Char(' ')).toStdString() << " | "
                  << r.Titulos().toStdString() << "\n";
    AbreConexiones();
    for (const Punto &p : kPuntos) {
        const QString base = QString::fromLatin1(p.base);
        const QString descripcion = QString::fromLatin1(p.descripcion);
        if (v.at(base) == despues.at(base))
            continue;
        // Missed: flagged, named to the operator and in the result (or,
        // when even the point-of-sale table could not be read, all of
        // them said to have missed it).
        EXPECT_TRUE(cumple(Tpv(QString::fromLatin1(p.codigo), "PEND_ARTICULOS").toInt() == 1)) << rotulo << " " << p.base;
        const bool todos = res.puntosPendientes == QStringList{QStringLiteral("*")}
            && textos.contains(QStringLiteral("ningún Punto de ventas recibió el cambio"));
        EXPECT_TRUE(cumple(todos || textos.contains(descripcion))) << rotulo << " " << p.base << ": " << textos.toStdString();
        EXPECT_TRUE(cumple(todos || res.puntosPendientes.contains(descripcion))) << rotulo << " " << p.base;
    }
    // (A failed read of the group's settings may keep the change from
    // the group: it is told, but the routine cannot know it was due.)
    if (v.at(QStringLiteral("GRUPO")) != despues.at(QStringLiteral("GRUPO"))) {
        EXPECT_TRUE(cumple(!r.cajas.empty())) << rotulo << ": the company group missed it silently";
    }
    ++puntos_;
    sostenidos_ += sostiene ? 1 : 0;
}

TEST_F(ReplicacionConFallos, SinLaTablaDePuntosDeVentaTodosQuedanPendientes)
{
    Restaura();
    Ejecuta(QStringLiteral("PRINCIPAL"), QStringLiteral("UPDATE V_TA_TPV SET OL_ExceptoArticulos = 1 WHERE CODIGO = '   2'"));
    testenv::Respondedor r;
    // The walk's read and the one read again for the names both fail.
    ado::fault::BreakLinkAtExecute(1, 2);
    const auto res = Corre();
    EXPECT_EQ(res.puntosPendientes, QStringList{QStringLiteral("*")});
    EXPECT_TRUE(r.cajas.back().texto.contains(QStringLiteral("ningún Punto de ventas"))) << r.Titulos().toStdString();
    // Flagged where the change was due, the excepted one not.
    EXPECT_EQ(Tpv(QStringLiteral("   1"), "PEND_ARTICULOS").toInt(), 1);
    EXPECT_TRUE(Tpv(QStringLiteral("   2"), "PEND_ARTICULOS").isNull());
    EXPECT_TRUE(Articulos(QStringLiteral("TPV_A")).isEmpty());
}

// A column list of a point of sale read short (its 5th row failing once)
// is a failed read: that point of sale gets nothing of the article, is
// flagged and named; the other still gets it.
TEST_F(ReplicacionConFallos, ListaDeColumnasCortadaEnUnPuntoDeVentaEsUnFallo)
{
    const std::map<QString, QString> antes = Volcados();
    for (ado::fault::Kind k : {ado::fault::Kind::IoErr, ado::fault::Kind::Busy, ado::fault::Kind::Corrupt}) {
        Restaura();
        testenv::Respondedor r;
        ado::fault::FailRowOf(QStringLiteral("pragma_table_info(?1, ?2)"), 5, k, QStringLiteral("TPV_A"));
        const auto res = Corre();
        const std::map<QString, QString> v = Volcados();
        EXPECT_TRUE(v.at(QStringLiteral("TPV_A")) == antes.at(QStringLiteral("TPV_A")))
            << ado::fault::Name(k) << Diferencia(v.at(QStringLiteral("TPV_A")), antes.at(QStringLiteral("TPV_A")));
        EXPECT_TRUE(v.at(QStringLiteral("TPV_B")) != antes.at(QStringLiteral("TPV_B"))) << ado::fault::Name(k);
        AbreConexiones();
        EXPECT_EQ(Tpv(QStringLiteral("   1"), "PEND_ARTICULOS").toInt(), 1) << ado::fault::Name(k);
        EXPECT_TRUE(res.puntosPendientes.contains(QStringLiteral("SUCURSAL A"))) << ado::fault::Name(k);
        EXPECT_FALSE(r.cajas.empty()) << ado::fault::Name(k);
    }
}
