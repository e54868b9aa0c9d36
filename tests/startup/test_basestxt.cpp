// The registered-connections file: reading, appending, the connection test.
#include "startup/BasesTxt.h"
#include "tests/startup/BaseInicio.h"

#include "platform/util/UtilTexto.h"

#include <QDir>

#include <sys/stat.h>

namespace {

using startup::RegistroBase;

// Checks the text file of registered connections from both sides: LeeRegistrosBases parses bytes
// in memory, LeeBasesTxt reads them from disk, and GrabaDatosBase appends a record at the path
// given by RutaBasesTxt. A record is name, database, user, password and server, in that order, so
// a change to quoting, encoding or field order must be made in the writer and the reader together.
// The last two tests leave the file aside and check how a connection's name is built and that a
// trial connection does not disturb gConexion.
class BasesTxt : public BaseInicio {};

TEST_F(BasesTxt, LeeCamposEntreComillasYRegistrosPartidos)
{
    const QByteArray texto = "TIENDA / SRV1,tienda,sa,CLAVE1,srv1:1500\r\n"
                             "  \"A, B / S\" ,\"a, b\",  usu\xf1o\r\n"
                             "PWD,srv2\r\n"
                             "\r\n"
                             "ULTIMA,db,,,x";
    const std::vector<RegistroBase> r = startup::LeeRegistrosBases(texto);
    // Five fields make a record, not one line: the second takes three fields from one line and two
    // from the next, and the blank line adds none, so five lines give three records. The indexes
    // below need this size, hence the ASSERT.
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].Nombre, QStringLiteral("TIENDA / SRV1"));
    EXPECT_EQ(r[0].Servidor, QStringLiteral("srv1:1500"));
    EXPECT_EQ(r[1].Nombre, QStringLiteral("A, B / S"));
    EXPECT_EQ(r[1].DbName, QStringLiteral("a, b"));
    EXPECT_EQ(r[1].Usuario, QStringLiteral("usuño"));
    EXPECT_EQ(r[1].Password, QStringLiteral("PWD")); // the record goes on in the next line
    EXPECT_EQ(r[1].Servidor, QStringLiteral("srv2"));
    EXPECT_EQ(r[2].Nombre, QStringLiteral("ULTIMA"));
    // Two commas in a row still hold a place, so x remains the fifth field, the server.
    EXPECT_EQ(r[2].Usuario, QString());
    EXPECT_EQ(r[2].Password, QString());
    EXPECT_EQ(r[2].Servidor, QStringLiteral("x"));
}

TEST_F(BasesTxt, GrabaUnaLineaLegibleConLaClaveCifrada)
{
    // The name has outer spaces, which are gone when read back, and the commas in name and
    // database must come back inside their fields. The password's comma and quote are no problem
    // for the format because it is encrypted first.
    GrabaDatosBase(QStringLiteral(" MI,BASE / SRV "), QStringLiteral("mi,base"), QStringLiteral("Núñez"),
                   QStringLiteral("p,a \"s"), QStringLiteral("srv:1433"), QString(), false);
    GrabaDatosBase(QStringLiteral("ORA / X"), QStringLiteral("ora"), QStringLiteral("u"), QStringLiteral("k"),
                   QStringLiteral("x"), QStringLiteral("alt"), true);
    const QByteArray bytes = Lee(startup::RutaBasesTxt());
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    EXPECT_EQ(bytes.count("\r\n"), 2);
    // The literal is split because e is a hex digit and would otherwise be taken into the \xf1
    // escape.
    EXPECT_TRUE(bytes.contains("N\xfa\xf1" "ez")); // Windows-1252
    EXPECT_FALSE(bytes.contains("p,a"));

    const std::vector<RegistroBase> r = startup::LeeBasesTxt();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].Nombre, QStringLiteral("MI,BASE / SRV"));
    EXPECT_EQ(r[0].DbName, QStringLiteral("mi,base"));
    EXPECT_EQ(r[0].Usuario, QStringLiteral("Núñez"));
    // The reader returns the password as stored; deciphering it is left to the caller.
    EXPECT_EQ(util::UtilTexto::DescifrarTexto(r[0].Password), QStringLiteral("p,a \"s"));
    EXPECT_EQ(r[0].Servidor, QStringLiteral("srv:1433"));
    // With the last argument true, the server field packs both names: x and alt become "#x/alt:".
    EXPECT_EQ(r[1].Servidor, QStringLiteral("#x/alt:"));

    // A field the format cannot hold is refused, not written broken.
    EXPECT_THROW(GrabaDatosBase(QStringLiteral("N\"X"), QStringLiteral("d"), QStringLiteral("u"), QString(),
                                QStringLiteral("s"), QString(), false),
                 vb::ErrorVB);
    // The refusal comes before anything is appended, so the two earlier records are still the
    // whole list.
    EXPECT_EQ(startup::LeeBasesTxt().size(), 2u);
}

// A file edited by hand often ends without a line end: the new line
// starts a line of its own instead of running into the last record.
TEST_F(BasesTxt, GrabaTrasUnArchivoSinFinDeLinea)
{
    // The second ending is a lone carriage return, which must not pass for a full line end nor end
    // up in srv1.
    for (const QByteArray &viejo : {QByteArray("TIENDA / SRV1,tienda,sa,CLAVE1,srv1"), QByteArray("TIENDA / SRV1,tienda,sa,CLAVE1,srv1\r")}) {
        QFile f(startup::RutaBasesTxt());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(viejo);
        // Closing flushes the bytes to disk before GrabaDatosBase opens the same path.
        f.close();
        GrabaDatosBase(QStringLiteral("OTRA / SRV2"), QStringLiteral("otra"), QStringLiteral("u"), QStringLiteral("k"),
                       QStringLiteral("srv2"), QString(), false);
        const std::vector<RegistroBase> r = startup::LeeBasesTxt();
        ASSERT_EQ(r.size(), 2u) << viejo.constData();
        EXPECT_EQ(r[0].Servidor, QStringLiteral("srv1"));
        EXPECT_EQ(r[1].Nombre, QStringLiteral("OTRA / SRV2"));
        EXPECT_EQ(r[1].Servidor, QStringLiteral("srv2"));
        // The old bytes stay as they were; the missing line end is added after them.
        EXPECT_TRUE(Lee(startup::RutaBasesTxt()).startsWith(viejo));
    }
}

// Only a regular file within the size is read; a pipe or a device in its
// place is not written into either (the record would go nowhere).
TEST_F(BasesTxt, SoloUnArchivoComunDentroDelLimiteSeLeeOSeEscribe)
{
    const QString ruta = startup::RutaBasesTxt();
    // Joins number and description into one string to compare; a read that succeeds gives an empty
    // string.
    auto error = [](const QString &r) -> QString {
        try {
            startup::LeeBasesTxt(r);
        } catch (const vb::ErrorVB &e) {
            return QString::number(e.Number()) + QLatin1Char(' ') + e.Description();
        }
        return QString();
    };
    QByteArray grande = "TIENDA / SRV1,tienda,sa,X,srv1\r\n";
    // Pads with spaces to one byte over the limit: the record takes 32 bytes, so kLargoMaximoBases
    // - 31 spaces follow.
    grande += QByteArray(startup::kLargoMaximoBases + 1 - grande.size(), ' ');
    {
        QFile f(ruta);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(grande);
    }
    EXPECT_EQ(error(ruta), QStringLiteral("75 El archivo de conexiones registradas ") + QDir::toNativeSeparators(ruta) +
                               QStringLiteral(" tiene más de 16 MB: no se lee"));
    // One byte less is exactly the limit, which is still read. The trailing spaces do not count as
    // a second record.
    grande.chop(1);
    {
        QFile f(ruta);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(grande);
    }
    EXPECT_EQ(startup::LeeBasesTxt(ruta).size(), 1u);

    ASSERT_TRUE(QFile::remove(ruta));
    // Opening a pipe for reading normally waits for a writer, so the kind of file has to be
    // checked before the open or this test could hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(ruta).constData(), 0600), 0);
    EXPECT_TRUE(error(ruta).endsWith(QStringLiteral(" no es un archivo común: no se lee")));
    EXPECT_THROW(GrabaDatosBase(QStringLiteral("A / B"), QStringLiteral("a"), QStringLiteral("u"), QStringLiteral("k"),
                                QStringLiteral("b"), QString(), false),
                 vb::ErrorVB);
    ASSERT_TRUE(QFile::remove(ruta));
    EXPECT_TRUE(startup::LeeBasesTxt(ruta).empty()); // none yet
}

TEST_F(BasesTxt, NombreDeConexion)
{
    // Both parts are trimmed and put in upper case, and the port is dropped: " srv1:1500 " gives
    // SRV1.
    EXPECT_EQ(startup::NombreConexion(QStringLiteral(" tienda "), QStringLiteral(" srv1:1500 ")),
              QStringLiteral("TIENDA / SRV1"));
}

TEST_F(BasesTxt, LaPruebaUsaSuPropiaConexion)
{
    // The password contains what looks like another connection-string entry; the trial must still
    // succeed for PRUEBA.
    EXPECT_TRUE(startup::PruebaConexion(QStringLiteral("local"), QStringLiteral("PRUEBA"), QStringLiteral("sa"),
                                        QStringLiteral("x;Database=OTRA"), QStringLiteral("SQLOLEDB")));
    EXPECT_FALSE(startup::PruebaConexion(QStringLiteral("local"), QStringLiteral("NOEXISTE"), QStringLiteral("sa"),
                                         QStringLiteral("x"), QStringLiteral("SQLOLEDB")));
    // The arguments below are good ones, so the false result can come only from the failed open.
    ado::fault::FailNextOpens(1);
    EXPECT_FALSE(startup::PruebaConexion(QStringLiteral("local"), QStringLiteral("PRUEBA"), QStringLiteral("sa"),
                                         QStringLiteral("x"), QStringLiteral("SQLOLEDB")));
    // The working main connection is neither closed nor flagged.
    EXPECT_TRUE(gConexion->gOpenFlag);
    EXPECT_EQ(gConexion->gCnn.State(), ado::adStateOpen);
}

} // namespace
