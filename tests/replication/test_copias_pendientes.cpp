// A registered copy (the record written before the main database stores
// the change) that ends on the way: the link down for good from each
// statement on, or the operator ending the program at a lost link that does
// not come back. After the next start every point of sale holds the change
// or is flagged pending, the company group holds it, and no record is left;
// the record of a run still going is not taken.
#include "tests/support/EntornoReplicacion.h"

#include "replication/ActualizaGEmpresas.h"
#include "replication/CopiasPendientes.h"
#include "startup/forms/EsperaGrabacion.h"
#include "tests/support/OtroPrograma.h"
#include "tests/support/Respondedor.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <dirent.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <linux/capability.h>
#include <linux/fs.h>
#include <memory>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace entorno;

namespace {

// Run by the locks, renames and flushes of this test program (once each, not from
// inside itself) while a test sets it: another program's start lands right
// between two steps of a record being written.
std::function<void(int fd, const char *ruta)> gEntrePasos;

// The file a step works on: its path, or that of the file open as fd.
QByteArray RutaDelPaso(int fd, const char *ruta)
{
    if (fd < 0)
        return ruta ? QByteArray(ruta) : QByteArray();
    char enlace[4096];
    const ssize_t n = ::readlink(("/proc/self/fd/" + QByteArray::number(fd)).constData(), enlace, sizeof enlace);
    return n > 0 ? QByteArray(enlace, n) : QByteArray();
}

void EntrePasos(int fd, const char *ruta)
{
    static bool dentro = false;
    if (!gEntrePasos || dentro)
        return;
    dentro = true;
    gEntrePasos(fd, ruta);
    dentro = false;
}

} // namespace

extern "C" int flock(int fd, int operation) noexcept
{
    EntrePasos(fd, nullptr);
    return int(::syscall(SYS_flock, fd, operation));
}

extern "C" int rename(const char *desde, const char *hacia) noexcept
{
    EntrePasos(-1, desde);
    return int(::syscall(SYS_renameat, AT_FDCWD, desde, AT_FDCWD, hacia));
}

extern "C" int fsync(int fd)
{
    EntrePasos(fd, nullptr);
    return int(::syscall(SYS_fsync, fd));
}

namespace {

// Root reads any folder: this thread goes without that right while it lives.
class SinLecturaDeAdministrador {
public:
    SinLecturaDeAdministrador()
    {
        if (::geteuid() != 0 || ::syscall(SYS_capget, &cabeza_, datos_) != 0)
            return;
        __user_cap_data_struct sin[2] = {datos_[0], datos_[1]};
        sin[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        quitada_ = ::syscall(SYS_capset, &cabeza_, sin) == 0;
    }
    ~SinLecturaDeAdministrador()
    {
        if (quitada_)
            ::syscall(SYS_capset, &cabeza_, datos_);
    }
    SinLecturaDeAdministrador(const SinLecturaDeAdministrador &) = delete;
    SinLecturaDeAdministrador &operator=(const SinLecturaDeAdministrador &) = delete;

private:
    __user_cap_header_struct cabeza_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct datos_[2]{};
    bool quitada_ = false;
};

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
    long long Marcas() { return Cuenta(QStringLiteral("PRINCIPAL"), QStringLiteral("TA_CONFIG_FORM WHERE FORMULARIO = '@CopiasPendientes'")); }
    // The program ended: the next start's connections.
    void NuevoInicio()
    {
        data::LiberaInstancias();
        ado::fault::Reset();
        AbreConexiones();
    }
    // A start took the change up: both points of sale flagged, the group
    // holding the article as the main database has it, nothing left owed.
    void Retomado(const testenv::Respondedor &r, const std::string &donde)
    {
        ASSERT_FALSE(r.cajas.empty()) << donde;
        EXPECT_TRUE(r.cajas.back().texto.contains(QStringLiteral("SUCURSAL A"))) << donde << ": " << r.cajas.back().texto.toStdString();
        EXPECT_EQ(Tpv(QStringLiteral("   1"), "PEND_ARTICULOS").toInt(), 1) << donde;
        EXPECT_EQ(Tpv(QStringLiteral("   2"), "PEND_ARTICULOS").toInt(), 1) << donde;
        EXPECT_EQ(Articulo(QStringLiteral("GRUPO"), 2), Articulo(QStringLiteral("PRINCIPAL"), 2)) << donde;
        EXPECT_TRUE(Registros().isEmpty()) << donde;
    }
    // Nobody flagged or told, nothing copied.
    void Descartado(const testenv::Respondedor &r, const std::string &donde)
    {
        EXPECT_TRUE(r.cajas.empty()) << donde << ": " << r.Titulos().toStdString();
        EXPECT_TRUE(Tpv(QStringLiteral("   1"), "PEND_ARTICULOS").isNull()) << donde;
        EXPECT_TRUE(Tpv(QStringLiteral("   2"), "PEND_ARTICULOS").isNull()) << donde;
        EXPECT_EQ(Cuenta(QStringLiteral("GRUPO"), QStringLiteral("V_MA_ARTICULOS")), 0) << donde;
        EXPECT_TRUE(Registros().isEmpty()) << donde;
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

// A quick-entry save stored, its program ended before the copies, and the
// article changed before the next start (by another workstation, by a
// price-list update, by a later save that registers no copy): the start
// still flags the points of sale and copies the article to the group, as
// it stands now. A save never stored is dropped whatever came after it.
TEST_F(CopiasPendientes, AStoredSaveIsCopiedWhateverBecameOfItsArticleSince)
{
    const QString agua = QStringLiteral(" WHERE IdArticulo = ") + LiteralCodigo(2);
    const struct {
        const char *nombre;
        bool guardado;
        QString despues; // on a connection of its own, once the program ended
    } casos[] = {
        {"price changed at another workstation", true, QStringLiteral("UPDATE V_MA_ARTICULOS SET PRECIO1 = 99") + agua},
        {"price-list update", true, QStringLiteral("UPDATE V_MA_ARTICULOS SET PRECIO1 = PRECIO1 * 1.1, Costo = Costo + 1")},
        {"later save without a copy", true, QStringLiteral("UPDATE V_MA_ARTICULOS SET Descripcion = 'Agua sin gas', TasaIVA = 10.5") + agua},
        {"no change after it", true, QString()},
        {"never stored, then changed elsewhere", false, QStringLiteral("UPDATE V_MA_ARTICULOS SET PRECIO1 = 99") + agua},
    };
    for (const auto &c : casos) {
        Restaura();
        {
            gConexion->gCnn.BeginTrans();
            gConexion->gCnn.Execute(QStringLiteral("UPDATE V_MA_ARTICULOS SET Descripcion = 'Agua con foto'") + agua);
            std::shared_ptr<replicacion::CopiaPendiente> registro = Registra();
            ASSERT_TRUE(registro) << c.nombre;
            if (c.guardado)
                gConexion->gCnn.CommitTrans();
            else
                gConexion->gCnn.RollbackTrans();
        }
        if (!c.despues.isEmpty())
            Ejecuta(QStringLiteral("PRINCIPAL"), c.despues);
        NuevoInicio();
        testenv::Respondedor r;
        replicacion::RetomaCopiasPendientes();
        if (c.guardado)
            Retomado(r, c.nombre);
        else
            Descartado(r, c.nombre);
        EXPECT_EQ(Marcas(), 0) << c.nombre;
    }
}

// The save is said not to be stored and its record ended, as the form does
// then: a save stored after all (its COMMIT's answer lost) keeps its record
// for the next start, which copies it; one not stored loses it; one whose
// mark cannot be read keeps it, and the next start, reading no mark, drops
// it untold.
TEST_F(CopiasPendientes, ARecordEndedAfterASaveSaidNotStoredFollowsItsMark)
{
    const struct {
        const char *nombre;
        bool guardado, sinEnlace;
    } casos[] = {
        {"stored after all", true, false},
        {"not stored", false, false},
        {"not stored, its mark not readable", false, true},
    };
    for (const auto &c : casos) {
        Restaura();
        gConexion->gCnn.BeginTrans();
        gConexion->gCnn.Execute(QStringLiteral("UPDATE V_MA_ARTICULOS SET Descripcion = 'Agua con foto' WHERE IdArticulo = ") +
                                LiteralCodigo(2));
        std::shared_ptr<replicacion::CopiaPendiente> registro = Registra();
        ASSERT_TRUE(registro) << c.nombre;
        if (c.guardado)
            gConexion->gCnn.CommitTrans();
        else
            gConexion->gCnn.RollbackTrans();
        if (c.sinEnlace)
            ado::fault::BreakLinkAtExecute(1, 1000);
        {
            testenv::Respondedor r;
            registro->Termina();
            registro.reset();
            EXPECT_TRUE(r.cajas.empty()) << c.nombre << ": " << r.Titulos().toStdString();
        }
        EXPECT_EQ(Registros().size(), c.guardado || c.sinEnlace ? 1 : 0) << c.nombre;
        NuevoInicio();
        testenv::Respondedor r;
        replicacion::RetomaCopiasPendientes();
        if (c.guardado)
            Retomado(r, c.nombre);
        else
            Descartado(r, c.nombre);
        EXPECT_EQ(Marcas(), 0) << c.nombre;
    }
}

// Records written before records held a mark are still taken up by their
// fingerprint: the rows as the save left them, or changed since (a later
// change cannot be told from a save never stored, so the copy is made);
// none of its rows in the main database: a new article never stored.
TEST_F(CopiasPendientes, RecordsWithoutAMarkAreJudgedByTheirRows)
{
    const struct {
        const char *nombre;
        int articulo;
        bool cambiado, tomado;
    } casos[] = {
        {"rows as the save left them", 2, false, true},
        {"rows changed since", 2, true, true},
        {"new article never stored", 9, false, false},
    };
    for (const auto &c : casos) {
        Restaura();
        gConexion->gCnn.BeginTrans();
        gConexion->gCnn.Execute(c.articulo == 9 ? InsertArticulo(9, QStringLiteral("Nuevo"))
                                                : QStringLiteral("UPDATE V_MA_ARTICULOS SET Descripcion = 'Agua con foto' "
                                                                 "WHERE IdArticulo = ") + LiteralCodigo(2));
        const QString huella = replicacion::CopiaPendiente::HuellaDe(QStringLiteral("V_MA_ARTICULOS"), {LiteralCodigo(c.articulo)}, QString());
        ASSERT_FALSE(huella.isEmpty());
        if (c.articulo == 9)
            gConexion->gCnn.RollbackTrans();
        else
            gConexion->gCnn.CommitTrans();
        if (c.cambiado)
            Ejecuta(QStringLiteral("PRINCIPAL"), QStringLiteral("UPDATE V_MA_ARTICULOS SET PRECIO1 = 99"));
        const QString carpeta = replicacion::CopiaPendiente::Carpeta();
        ASSERT_TRUE(QDir().mkpath(carpeta));
        QFile f(QDir(carpeta).filePath(QStringLiteral("anterior.txt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("servidor=local\nbase=PRINCIPAL\ntabla=V_MA_ARTICULOS\noperacion=2\nvalor1=" +
                QUrl::toPercentEncoding(LiteralCodigo(c.articulo)) +
                "\nvalor2=\nvalor3=\nvalor4=\nvalor5=\nvalor6=\nwhere=\nhuella=" + QUrl::toPercentEncoding(huella) +
                "\nregistrada\n");
        f.close();
        NuevoInicio();
        testenv::Respondedor r;
        replicacion::RetomaCopiasPendientes();
        if (c.tomado)
            Retomado(r, c.nombre);
        else
            Descartado(r, c.nombre);
    }
}

// A folder of records the start cannot list is no empty one: the start
// names it and why, and nothing in it is taken, flagged or removed; once it
// can be read, the next start takes its records up.
TEST_F(CopiasPendientes, AFolderThatCannotBeReadIsToldAndKept)
{
    const QString carpeta = replicacion::CopiaPendiente::Carpeta();
    enum class Como { SinPermiso, Archivo, Ciclo };
    const struct {
        const char *nombre;
        Como como;
    } casos[] = {
        {"no permission to read it", Como::SinPermiso},
        {"a file where it should be", Como::Archivo},
        {"a link to itself", Como::Ciclo},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        Restaura();
        QStringList dentro;
        if (c.como == Como::SinPermiso) {
            // A stored save's record, and what dead runs left half-written.
            Registra().reset();
            for (const char *resto : {"muerto.tmp", "cortado.999999999.nuevo"}) {
                QFile t(QDir(carpeta).filePath(QString::fromLatin1(resto)));
                ASSERT_TRUE(t.open(QIODevice::WriteOnly));
                t.write("servidor=local\n");
            }
            dentro = QDir(carpeta).entryList(QDir::Files);
            ASSERT_EQ(dentro.size(), 3);
            ASSERT_EQ(::chmod(QFile::encodeName(carpeta).constData(), 0300), 0);
        } else if (c.como == Como::Archivo) {
            QFile t(carpeta);
            ASSERT_TRUE(t.open(QIODevice::WriteOnly));
        } else {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(carpeta).path()));
            ASSERT_EQ(::symlink(QFile::encodeName(carpeta).constData(), QFile::encodeName(carpeta).constData()), 0);
        }
        testenv::Respondedor r;
        bool ilegible = false;
        {
            SinLecturaDeAdministrador sin;
            DIR *d = ::opendir(QFile::encodeName(carpeta).constData());
            ilegible = d == nullptr;
            if (d)
                ::closedir(d);
            if (ilegible)
                replicacion::RetomaCopiasPendientes();
        }
        if (!ilegible) {
            ::chmod(QFile::encodeName(carpeta).constData(), 0700);
            continue; // this account reads every folder
        }
        ASSERT_EQ(r.cajas.size(), 1u) << r.Titulos().toStdString();
        EXPECT_TRUE(r.cajas[0].texto.contains(QStringLiteral("No se pudo leer la carpeta de copias pendientes ") + carpeta))
            << r.cajas[0].texto.toStdString();
        EXPECT_TRUE(Tpv(QStringLiteral("   1"), "PEND_ARTICULOS").isNull());
        EXPECT_EQ(Cuenta(QStringLiteral("GRUPO"), QStringLiteral("V_MA_ARTICULOS")), 0);
        if (c.como == Como::SinPermiso) {
            EXPECT_EQ(QDir(carpeta).entryList(QDir::Files), dentro);
            ASSERT_EQ(::chmod(QFile::encodeName(carpeta).constData(), 0700), 0);
            testenv::Respondedor despues;
            replicacion::RetomaCopiasPendientes();
            Retomado(despues, "once it can be read");
        } else {
            QFile::remove(carpeta);
        }
    }
}

// Another program's start clears what dead runs left while this one
// registers copies, landing right before each record is locked, flushed
// and named: no record being written is taken for abandoned, and
// every registration succeeds whole.
TEST_F(CopiasPendientes, AStartCleaningUpNeverTakesARecordBeingWritten)
{
    Restaura();
    const QByteArray carpeta = QFile::encodeName(replicacion::CopiaPendiente::Carpeta()) + '/';
    int limpiezas = 0;
    gEntrePasos = [&](int fd, const char *ruta) {
        const QByteArray nombre = RutaDelPaso(fd, ruta);
        if (!nombre.startsWith(carpeta) || nombre.endsWith(".txt"))
            return;
        ++limpiezas;
        const auto tomadas = replicacion::CopiaPendiente::Abandonadas();
        EXPECT_TRUE(tomadas.empty());
    };
    QStringList errores;
    for (int i = 0; i < 10; ++i) {
        QString error;
        std::shared_ptr<replicacion::CopiaPendiente> registro =
            replicacion::CopiaPendiente::Registra(QStringLiteral("V_MA_ARTICULOS"), 2, {LiteralCodigo(2)}, QString(), &error);
        if (!registro) {
            errores << error;
            continue;
        }
        QFile f(QDir(replicacion::CopiaPendiente::Carpeta()).filePath(Registros().value(0)));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly) && f.readAll().endsWith("\nregistrada\n"));
        // Stored (no transaction) and copied: nothing more owed.
        registro->Guardada();
        registro->Termina();
    }
    gEntrePasos = nullptr;
    EXPECT_TRUE(errores.isEmpty()) << errores.join(QStringLiteral(" | ")).toStdString();
    EXPECT_GE(limpiezas, 20);
    EXPECT_TRUE(QDir(replicacion::CopiaPendiente::Carpeta()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A run killed at each step of a quick-entry save with its copy: before the
// record is locked, before it is named, before its mark is written, before
// the COMMIT, after it. The next start leaves nothing behind, copies and
// flags only the save that was stored, and tells only of that one.
TEST_F(CopiasPendientes, ARunKilledAtEachStepLeavesWhatTheNextStartSortsOut)
{
    enum class Paso { AntesDelBloqueo, AntesDelNombre, AntesDeLaMarca, AntesDelCommit, Guardado };
    const struct {
        const char *nombre;
        Paso paso;
    } casos[] = {
        {"before the lock", Paso::AntesDelBloqueo},
        {"before the name", Paso::AntesDelNombre},
        {"before the mark", Paso::AntesDeLaMarca},
        {"before the COMMIT", Paso::AntesDelCommit},
        {"after the COMMIT", Paso::Guardado},
    };
    for (const auto &c : casos) {
        Restaura();
        const QByteArray carpeta = QFile::encodeName(replicacion::CopiaPendiente::Carpeta());
        data::LiberaInstancias();
        const pid_t hijo = ::fork();
        ASSERT_GE(hijo, 0);
        if (hijo == 0) {
            // The run, on connections of its own.
            AbreConexiones();
            gEntrePasos = [&](int fd, const char *ruta) {
                const QByteArray r = RutaDelPaso(fd, ruta);
                // The first step on the new file is its lock.
                const bool muere = c.paso == Paso::AntesDelBloqueo ? fd >= 0 && r.startsWith(carpeta + '/')
                                   : c.paso == Paso::AntesDelNombre ? ruta && r.startsWith(carpeta + '/')
                                   : c.paso == Paso::AntesDeLaMarca ? fd >= 0 && r == carpeta
                                                                    : false;
                if (muere)
                    ::_exit(7);
            };
            gConexion->gCnn.BeginTrans();
            gConexion->gCnn.Execute(QStringLiteral("UPDATE V_MA_ARTICULOS SET Descripcion = 'Agua con foto' WHERE IdArticulo = ") +
                                    LiteralCodigo(2));
            std::shared_ptr<replicacion::CopiaPendiente> registro = Registra();
            if (!registro || c.paso != Paso::Guardado)
                ::_exit(registro ? 0 : 3);
            gConexion->gCnn.CommitTrans();
            ::_exit(0);
        }
        int estado = 0;
        ASSERT_EQ(::waitpid(hijo, &estado, 0), hijo);
        // 7: killed at its step; 0: ended where it was left.
        const bool enSuPaso = c.paso != Paso::AntesDelCommit && c.paso != Paso::Guardado;
        ASSERT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == (enSuPaso ? 7 : 0)) << c.nombre << " " << estado;
        EXPECT_FALSE(QDir(replicacion::CopiaPendiente::Carpeta()).entryList(QDir::Files | QDir::Hidden).isEmpty()) << c.nombre;
        NuevoInicio();
        testenv::Respondedor r;
        replicacion::RetomaCopiasPendientes();
        if (c.paso == Paso::Guardado)
            Retomado(r, c.nombre);
        else
            Descartado(r, c.nombre);
        EXPECT_TRUE(QDir(replicacion::CopiaPendiente::Carpeta()).entryList(QDir::Files | QDir::Hidden).isEmpty()) << c.nombre;
        EXPECT_EQ(Marcas(), 0) << c.nombre;
    }
}

// The texts of every box shown, one a line.
QString Textos(const testenv::Respondedor &r)
{
    QString t;
    for (const auto &c : r.cajas)
        t += c.texto + QLatin1Char('\n');
    return t;
}

// The operator's Cancelar on the wait for a target another program holds
// locked (a point of sale at its connection, the company group at its
// write), and a target that failed with the copy left owed: the box names
// the cancel, never a connection that failed, and says the change stays
// pending; the next start tells why the copy was owed. A run that really
// ended on the way is still told so.
TEST_F(CopiasPendientes, ACancelledOrFailedCopyIsToldAsSuchNowAndAtTheNextStart)
{
    enum class Fin { Cancelada, Fallida, Cortada };
    const struct {
        const char *nombre, *base, *destino;
        Fin fin;
        const char *bloqueo;
    } casos[] = {
        {"point of sale cancelled at its connection", "TPV_A", "Punto de ventas SUCURSAL A", Fin::Cancelada,
         "BEGIN EXCLUSIVE"},
        {"point of sale cancelled at its write", "TPV_A", "Punto de ventas SUCURSAL A", Fin::Cancelada,
         "BEGIN IMMEDIATE"},
        {"group cancelled at its write", "GRUPO", "grupo de empresas", Fin::Cancelada, "BEGIN IMMEDIATE"},
        {"group cancelled at its connection", "GRUPO", "grupo de empresas", Fin::Cancelada, "BEGIN EXCLUSIVE"},
        {"group failed", "GRUPO", "grupo de empresas", Fin::Fallida, nullptr},
        {"run killed", "GRUPO", "", Fin::Cortada, nullptr},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        Restaura();
        QString ahora;
        {
            testenv::Respondedor r;
            std::shared_ptr<replicacion::CopiaPendiente> registro = Registra();
            ASSERT_TRUE(registro);
            if (c.fin == Fin::Cortada) {
                registro.reset(); // its lock goes with its process
            } else {
                std::unique_ptr<OtroPrograma> otro;
                if (c.fin == Fin::Cancelada) {
                    otro = std::make_unique<OtroPrograma>(Archivo(c.base), true, 900, 20000, c.bloqueo);
                    ASSERT_TRUE(otro->abierto);
                } else {
                    Apaga(c.base);
                }
                replicacion::EsperaPorDestino espera([](const QString &destino) {
                    return std::make_shared<EsperaGrabacion>(QStringLiteral("Copiando el artículo"),
                                                             QStringLiteral("Esperando ") + destino + QStringLiteral("..."));
                });
                replicacion::ReplicaRegistrada(registro);
                if (otro) {
                    EXPECT_TRUE(otro->avisoVisto);
                    EXPECT_FALSE(otro->liberado);
                }
            }
            ahora = Textos(r);
            if (c.fin == Fin::Cancelada)
                EXPECT_FALSE(r.Titulos().contains(QStringLiteral("Error de Conexion"))) << r.Titulos().toStdString();
        }
        const QString d = QString::fromLatin1(c.destino);
        if (c.fin == Fin::Cancelada) {
            EXPECT_FALSE(ahora.contains(QStringLiteral("No se pudo conectar"))) << ahora.toStdString();
            EXPECT_FALSE(ahora.contains(QStringLiteral("No se pudo actualizar"))) << ahora.toStdString();
            EXPECT_TRUE(ahora.contains(QStringLiteral("El operador canceló la copia a")) && ahora.contains(d))
                << ahora.toStdString();
            EXPECT_TRUE(ahora.contains(QStringLiteral("queda pendiente para"))) << ahora.toStdString();
        }
        // The other point of sale got the copy, unflagged.
        if (c.fin != Fin::Cortada)
            EXPECT_EQ(Articulo(QStringLiteral("TPV_B"), 2), Articulo(QStringLiteral("PRINCIPAL"), 2));
        EXPECT_TRUE(Tpv(QStringLiteral("   2"), "PEND_ARTICULOS").isNull());
        if (QLatin1String(c.base) == QLatin1String("TPV_A")) {
            EXPECT_EQ(Tpv(QStringLiteral("   1"), "PEND_ARTICULOS").toInt(), 1);
            // It answered: not marked as disconnected.
            const QVariant conectado = Tpv(QStringLiteral("   1"), "CONECTADO");
            EXPECT_TRUE(conectado.isNull() || conectado.toInt() == 1) << conectado.toString().toStdString();
            EXPECT_NE(Articulo(QStringLiteral("TPV_A"), 2), Articulo(QStringLiteral("PRINCIPAL"), 2));
            EXPECT_TRUE(Registros().isEmpty()); // nothing owed: flagged
            continue;
        }
        ASSERT_EQ(Registros().size(), 1);
        if (c.fin == Fin::Fallida)
            ASSERT_TRUE(QFile::copy(Archivo("GRUPO") + QStringLiteral(".original"), Archivo("GRUPO")));
        NuevoInicio();
        testenv::Respondedor r;
        replicacion::RetomaCopiasPendientes();
        const QString inicio = Textos(r);
        const QString cortada = QStringLiteral("Una ejecución anterior del programa terminó antes de copiar");
        EXPECT_EQ(inicio.contains(cortada), c.fin == Fin::Cortada) << inicio.toStdString();
        if (c.fin == Fin::Cancelada)
            EXPECT_TRUE(inicio.contains(QStringLiteral("el operador canceló"))) << inicio.toStdString();
        if (c.fin == Fin::Fallida)
            EXPECT_TRUE(inicio.contains(QStringLiteral("no se pudieron copiar"))) << inicio.toStdString();
        if (c.fin != Fin::Cortada)
            EXPECT_TRUE(inicio.contains(QStringLiteral("Se completaron ahora."))) << inicio.toStdString();
        EXPECT_EQ(Articulo(QStringLiteral("GRUPO"), 2), Articulo(QStringLiteral("PRINCIPAL"), 2));
        EXPECT_TRUE(Registros().isEmpty());
    }
}

} // namespace
