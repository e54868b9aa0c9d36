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
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <memory>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A record is whole before it has its name, locked by its program, and
// readable by no other account; a half-written one a dead run left is
// cleared, one still locked is left alone.
TEST_F(CopiasPendientes, ARecordIsWholeLockedAndPrivate)
{
    Restaura();
    std::shared_ptr<replicacion::CopiaPendiente> vivo = Registra();
    ASSERT_TRUE(vivo);
    const QDir carpeta(replicacion::CopiaPendiente::Carpeta());
    const QStringList nombres = carpeta.entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(nombres.size(), 1) << nombres.join(QLatin1Char(' ')).toStdString();
    ASSERT_TRUE(nombres[0].endsWith(QStringLiteral(".txt")));
    const QByteArray ruta = QFile::encodeName(carpeta.filePath(nombres[0]));
    struct stat st {};
    ASSERT_EQ(::stat(ruta.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    QFile f(QString::fromLocal8Bit(ruta));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().endsWith("\nregistrada\n"));
    const int otro = ::open(ruta.constData(), O_RDWR);
    ASSERT_GE(otro, 0);
    EXPECT_NE(::flock(otro, LOCK_EX | LOCK_NB), 0);
    ::close(otro);

    auto temporal = [&](const char *nombre) {
        QFile t(carpeta.filePath(QString::fromLatin1(nombre)));
        EXPECT_TRUE(t.open(QIODevice::WriteOnly));
        t.write("servidor=local\nbase=PRINCIPAL\n");
    };
    temporal("muerto.tmp");
    temporal("escribiendo.tmp");
    const int escribiendo = ::open(QFile::encodeName(carpeta.filePath(QStringLiteral("escribiendo.tmp"))).constData(), O_RDWR);
    ASSERT_GE(escribiendo, 0);
    ASSERT_EQ(::flock(escribiendo, LOCK_EX | LOCK_NB), 0);
    testenv::Respondedor r;
    replicacion::RetomaCopiasPendientes();
    ::close(escribiendo);
    EXPECT_TRUE(r.cajas.empty()) << r.Titulos().toStdString();
    EXPECT_FALSE(carpeta.exists(QStringLiteral("muerto.tmp")));
    EXPECT_TRUE(carpeta.exists(QStringLiteral("escribiendo.tmp")));
    EXPECT_TRUE(carpeta.exists(nombres[0]));
}

// Records a start cannot take (one it cannot write, and every change but
// the one a quick-entry save registers) stay where they are, named in the
// start's box; nothing of them reaches a target or a flag. A record written
// before records held a fingerprint is still taken up.
TEST_F(CopiasPendientes, RecordsThatCannotBeTakenAreNamedAndLeft)
{
    Restaura();
    Ejecuta(QStringLiteral("GRUPO"), InsertArticulo(1, QStringLiteral("Uno")) + InsertArticulo(3, QStringLiteral("Tres")));
    const QString carpeta = replicacion::CopiaPendiente::Carpeta();
    ASSERT_TRUE(QDir().mkpath(carpeta));
    const QByteArray cabeza = "servidor=local\nbase=PRINCIPAL\n";
    const QByteArray codigo = QUrl::toPercentEncoding(LiteralCodigo(2));
    auto cuerpo = [](const QByteArray &tabla, const QByteArray &op, const QByteArray &v1, const QByteArray &v2,
                     const QByteArray &where) {
        return "tabla=" + tabla + "\noperacion=" + op + "\nvalor1=" + v1 + "\nvalor2=" + v2 +
               "\nvalor3=\nvalor4=\nvalor5=\nvalor6=\nwhere=" + where + "\nregistrada\n";
    };
    const struct {
        const char *nombre;
        QByteArray texto;
    } rechazados[] = {
        {"borra-todo.txt", cabeza + cuerpo("V_MA_ARTICULOS", "3", "", "", "1%3D1")},
        {"con-condicion.txt", cabeza + cuerpo("V_MA_ARTICULOS", "2", codigo, "", "1%3D1")},
        {"otra-tabla.txt", cabeza + cuerpo("TA_CONFIGURACION", "2", "%27GRP_TIPOS%27", "", "")},
        {"inyectado.txt", cabeza + cuerpo("V_MA_ARTICULOS", "2", QUrl::toPercentEncoding("'1' OR 1=1 OR '1'"), "", "")},
        {"dos-claves.txt", cabeza + cuerpo("V_MA_ARTICULOS", "2", codigo, "%271%27", "")},
        {"sin-operacion.txt", cabeza + cuerpo("V_MA_ARTICULOS", "dos", codigo, "", "")},
    };
    for (const auto &c : rechazados) {
        QFile f(QDir(carpeta).filePath(QString::fromLatin1(c.nombre)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.texto);
    }
    {
        QFile f(QDir(carpeta).filePath(QStringLiteral("anterior.txt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(cabeza + cuerpo("V_MA_ARTICULOS", "2", codigo, "", ""));
    }
    // One that cannot be opened for writing: immutable (root writes any
    // file), or read-only for another account.
    const QString fija = QDir(carpeta).filePath(QStringLiteral("fija.txt"));
    {
        QFile f(fija);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(cabeza + cuerpo("V_MA_ARTICULOS", "2", codigo, "", ""));
    }
    bool inmutable = false;
    {
        const int fd = ::open(QFile::encodeName(fija).constData(), O_RDONLY);
        int flags = 0;
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            inmutable = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (fd >= 0)
            ::close(fd);
        ::chmod(QFile::encodeName(fija).constData(), 0400);
    }
    const int prueba = ::open(QFile::encodeName(fija).constData(), O_RDWR);
    const bool fijaNoSeAbre = prueba < 0;
    if (prueba >= 0)
        ::close(prueba);
    const QStringList principal = Articulo(QStringLiteral("PRINCIPAL"), 2);
    const QStringList grupo = Filas(QStringLiteral("GRUPO"), QStringLiteral("SELECT IdArticulo, Descripcion FROM V_MA_ARTICULOS ORDER BY 1"));
    testenv::Respondedor r;
    replicacion::RetomaCopiasPendientes();
    if (inmutable) {
        const int fd = ::open(QFile::encodeName(fija).constData(), O_RDONLY);
        int flags = 0;
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        if (fd >= 0)
            ::close(fd);
    }
    ASSERT_EQ(r.cajas.size(), 1u) << r.Titulos().toStdString();
    const QString &texto = r.cajas[0].texto;
    for (const auto &c : rechazados) {
        EXPECT_TRUE(texto.contains(QString::fromLatin1(c.nombre))) << c.nombre << ": " << texto.toStdString();
        EXPECT_TRUE(Registros().contains(QString::fromLatin1(c.nombre))) << c.nombre;
    }
    if (fijaNoSeAbre) {
        EXPECT_TRUE(texto.contains(QStringLiteral("fija.txt"))) << texto.toStdString();
        EXPECT_TRUE(Registros().contains(QStringLiteral("fija.txt")));
    }
    // The group's rows untouched but for the one change taken up.
    EXPECT_EQ(Filas(QStringLiteral("GRUPO"), QStringLiteral("SELECT IdArticulo, Descripcion FROM V_MA_ARTICULOS WHERE IdArticulo <> '")
                                                 + Codigo(2) + QStringLiteral("' ORDER BY 1")),
              grupo);
    EXPECT_EQ(Articulo(QStringLiteral("GRUPO"), 2), principal);
    EXPECT_FALSE(Registros().contains(QStringLiteral("anterior.txt")));
    EXPECT_EQ(Tpv(QStringLiteral("   1"), "PEND_ARTICULOS").toInt(), 1);
    EXPECT_TRUE(Valor(QStringLiteral("PRINCIPAL"), QStringLiteral("SELECT Valor FROM TA_CONFIGURACION WHERE Clave = 'GRP_TIPOS'"))
                    .toString()
                    .trimmed() == QStringLiteral("111"));
}

// A run that ended before its COMMIT left the record of a change the main
// database never stored (a new article, or an existing one changed): the
// next start drops it, flags no point of sale and tells nothing.
TEST_F(CopiasPendientes, ARecordOfAChangeNeverStoredIsDroppedWithoutFlags)
{
    const struct {
        const char *nombre;
        QString cambio;
        QString codigo;
    } casos[] = {
        {"new article", InsertArticulo(9, QStringLiteral("Nuevo")), LiteralCodigo(9)},
        {"changed article", QStringLiteral("UPDATE V_MA_ARTICULOS SET Descripcion = 'Agua mineral' WHERE IdArticulo = ")
                                + LiteralCodigo(2),
         LiteralCodigo(2)},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        Restaura();
        {
            gConexion->gCnn.BeginTrans();
            gConexion->gCnn.Execute(c.cambio);
            std::shared_ptr<replicacion::CopiaPendiente> registro =
                replicacion::CopiaPendiente::Registra(QStringLiteral("V_MA_ARTICULOS"), 2, {c.codigo}, QString());
            ASSERT_TRUE(registro);
            gConexion->gCnn.RollbackTrans();
        }
        ASSERT_EQ(Registros().size(), 1);
        testenv::Respondedor r;
        replicacion::RetomaCopiasPendientes();
        EXPECT_TRUE(r.cajas.empty()) << r.Titulos().toStdString();
        EXPECT_TRUE(Registros().isEmpty());
        EXPECT_TRUE(Tpv(QStringLiteral("   1"), "PEND_ARTICULOS").isNull());
        EXPECT_TRUE(Tpv(QStringLiteral("   2"), "PEND_ARTICULOS").isNull());
        EXPECT_EQ(Cuenta(QStringLiteral("GRUPO"), QStringLiteral("V_MA_ARTICULOS")), 0);
    }
}

} // namespace
