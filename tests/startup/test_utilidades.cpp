// Files, yes/no texts, money format, exchange rates and the server date.
#include "startup/Utilidades.h"
#include "tests/startup/BaseInicio.h"

#include "platform/vb/Regional.h"

#include <sys/stat.h>

namespace {

// Adds exchange-rate rows and a file writer to the start-up fixture; the tests call the free
// functions on files in home and on the open gConexion.
class Utilidades : public BaseInicio {
protected:
    QString Fixture() const override
    {
        // The two rows are nine days apart, so a date can match a row, fall between them or come
        // before both. The first row's moneda4 is Null, to tell a rate without a value from a
        // missing row.
        return QStringLiteral(
            "INSERT INTO ta_cotizacion (fecha_hora, Moneda1, moneda2, moneda3, moneda4, moneda5) "
            "VALUES ('2024-03-01 00:00:00', 1.5, 2.25, 3.5, NULL, 5);\n"
            "INSERT INTO ta_cotizacion (fecha_hora, Moneda1, moneda2, moneda3, moneda4, moneda5) "
            "VALUES ('2024-03-10 00:00:00', 1.6, 2.5, 3.75, 4, 5.5);\n");
    }
    // Replaces whatever the file held. The ASSERT leaves only this helper, so the calling test
    // goes on after a failed open. The QFile closes on return, so the bytes are on disk before the
    // code under test reads them.
    static void Escribe(const QString &ruta, const QByteArray &b)
    {
        QFile f(ruta);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(b);
    }
};

TEST_F(Utilidades, ExistenciaDeArchivosConYSinComillas)
{
    const QString ruta = home.file(QStringLiteral("con blanco.txt"));
    Escribe(ruta, "x");
    EXPECT_TRUE(ExisteArchivo(ruta));
    // Quotes count as part of the name here; only the SinComillas variant strips them.
    EXPECT_FALSE(ExisteArchivo(QLatin1Char('"') + ruta + QLatin1Char('"')));
    EXPECT_TRUE(ExisteArchivoSinComillas(QLatin1Char('"') + ruta + QLatin1Char('"')));
    EXPECT_FALSE(ExisteArchivo(home.path()));
    EXPECT_FALSE(ExisteArchivo(home.file(QStringLiteral("falta.txt"))));
    // A pipe or a device is no file, and is not opened to find out (the
    // open of a pipe waits for a writer).
    const QString tubo = home.file(QStringLiteral("tubo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(tubo).constData(), 0600), 0);
    EXPECT_FALSE(ExisteArchivo(tubo));
    EXPECT_FALSE(ExisteArchivo(QStringLiteral("/dev/zero")));
}

TEST_F(Utilidades, EsVerdaderoSegunElDefecto)
{
    EXPECT_TRUE(EsVerdadero(QStringLiteral("si"), false));
    EXPECT_FALSE(EsVerdadero(QStringLiteral(" SI"), false));
    // An empty text takes the default, and an invalid QVariant as default counts as false. The "n"
    // case shows that a text which is present wins over a true default.
    EXPECT_FALSE(EsVerdadero(QString(), QVariant()));
    EXPECT_TRUE(EsVerdadero(QString(), true));
    EXPECT_FALSE(EsVerdadero(QStringLiteral("n"), true));
    EXPECT_TRUE(EsVerdadero(QStringLiteral("-1"), false));
}

TEST_F(Utilidades, CopiaCompletaSobreUnDestinoMayor)
{
    QByteArray datos(40000, '\0');
    // Since 7 is odd, i * 7 runs through all 256 byte values before repeating, so zeros and line
    // ends are in the data and a copy that treats it as text would show.
    for (int i = 0; i < datos.size(); ++i)
        datos[i] = char(i * 7);
    const QString origen = home.file(QStringLiteral("origen.bin"));
    const QString destino = home.file(QStringLiteral("destino.bin"));
    Escribe(origen, datos);
    // The target is 60000 bytes longer than the source; a copy that wrote over it without
    // truncating would leave a tail of 'z' and fail the comparison.
    Escribe(destino, QByteArray(100000, 'z'));
    EXPECT_TRUE(CopiarArchivo(QLatin1Char('"') + origen + QLatin1Char('"'), destino));
    EXPECT_EQ(Lee(destino), datos);

    // An empty source is a successful copy that empties the target, unlike a missing source, which
    // returns false.
    Escribe(origen, QByteArray());
    EXPECT_TRUE(CopiarArchivo(origen, destino));
    EXPECT_EQ(Lee(destino).size(), 0);
    EXPECT_FALSE(CopiarArchivo(home.file(QStringLiteral("falta.bin")), destino));

    // A file copied onto itself (by another spelling of its path) stays whole.
    Escribe(origen, datos);
    // Truncating the target before reading would empty the source too, and comparing the two path
    // texts would not reveal that they name one file.
    EXPECT_TRUE(CopiarArchivo(origen, home.file(QStringLiteral("./origen.bin"))));
    EXPECT_EQ(Lee(origen), datos);
}

TEST_F(Utilidades, FormatoDeMoneda)
{
    // With a blank setting, decimals of -1 give two places, as the 1,234.50 case expects.
    gCantidadDecimales = QStringLiteral(" ");
    struct Caso {
        const char *valor;
        int decimales;
        bool miles;
        const char *esperado;
    };
    // Besides plain counts, -2 drops the decimals, -3 returns the text untouched even with
    // thousands asked for, and 0 still gives two places. Halves are not rounded up here: 1234.5
    // becomes 1,234 and 2.345 becomes 2.34.
    const Caso casos[] = {
        {"1234.5", 2, true, "1,234.50"},  {"1234.5", -2, true, "1,234"},     {"1234.5", -3, true, "1234.5"},
        {"1234.5", -1, true, "1,234.50"}, {"1234.5", 0, false, "1234.50"},   {"2.345", 2, false, "2.34"},
        {"", 2, false, "0.00"},           {"1234567.125", 1, true, "1,234,567.1"},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(FmtMoneda(QString::fromLatin1(c.valor), c.decimales, c.miles).toString(), QString::fromLatin1(c.esperado))
            << c.valor << " " << c.decimales;

    // A decimals setting past any use (or past the integers) is bounded.
    for (const char *ajuste : {"1e12", "2000000000"}) {
        // 1e12 does not fit a 32-bit integer while 2000000000 does, so both the conversion and the
        // limit on the count are tried.
        gCantidadDecimales = QString::fromLatin1(ajuste);
        const QString t = FmtMoneda(QStringLiteral("1.5"), -1, false).toString();
        EXPECT_TRUE(t.startsWith(QStringLiteral("1.5000"))) << ajuste;
        EXPECT_LE(t.size(), 32) << ajuste;
    }
}

TEST_F(Utilidades, CotizacionExactaAnteriorYFaltante)
{
    struct Caso {
        const char *moneda;
        const char *fecha;
        double cotizacion;
    };
    // Dates are day/month/year. Currency 1 gives 1.0 on the exact date although that row stores
    // 1.6, yet the earlier-date case returns the stored 1.5. A Null rate gives 0.0, while no
    // usable row or code gives 1.0.
    const Caso casos[] = {
        {"", "10/03/2024", 1.0},                 // no code
        {" 1 ", "10/03/2024", 1.0},              // currency 1 at an exact date
        {"3", "10/03/2024", 3.75},               // exact date
        {"3", "05/03/2024 12:00:00", 3.5},       // the latest row before
        {"1", "05/03/2024", 1.5},                // Moneda1 on the earlier-date road
        {"4", "05/03/2024", 0.0},                // a Null rate
        {"3", "01/01/2020", 1.0},                // nothing before
        {"7", "05/03/2024", 1.0},                // a code outside 1 to 5
        {"7", "10/03/2024", 1.0},
    };
    for (const Caso &c : casos) {
        // Both arguments are named variables because the function writes back to them: the code
        // comes back trimmed, and an empty date is filled in, as checked after the loop.
        QString moneda = QString::fromLatin1(c.moneda);
        QString fecha = QString::fromLatin1(c.fecha);
        EXPECT_DOUBLE_EQ(CotizacionMoneda(moneda, fecha).toDouble(), c.cotizacion) << c.moneda << " " << c.fecha;
        EXPECT_EQ(moneda, QString::fromLatin1(c.moneda).trimmed());
    }
    // The clock is at 9:30 but the date filled in carries no time, so it matches the midnight row
    // and its 2.5.
    vb::clock::SetFixed(QDateTime(QDate(2024, 3, 10), QTime(9, 30)));
    QString moneda = QStringLiteral("2");
    QString fecha;
    EXPECT_DOUBLE_EQ(CotizacionMoneda(moneda, fecha).toDouble(), 2.5);
    EXPECT_EQ(fecha, QStringLiteral("10/03/2024"));
}

TEST_F(Utilidades, CotizacionFallidaNoEsCero)
{
    Ejecuta(*gConexion, QStringLiteral("DROP TABLE ta_cotizacion"));
    ui::Script s;
    s.expectMsgBox(vb::vbAbort).expectMsgBox(vb::vbAbort);
    QString moneda = QStringLiteral("3");
    QString fecha = QStringLiteral("10/03/2024");
    // A failed read ends in 1.0, the same as no row found, and not in the 0.0 of a Null rate.
    EXPECT_DOUBLE_EQ(CotizacionMoneda(moneda, fecha).toDouble(), 1.0);
    EXPECT_GE(s.msgBoxes().size(), 1u); // the failed read was reported
    s.verify();
}

TEST_F(Utilidades, FechaDelServidorSinFraccionesYRespaldo)
{
    // Dropping the milliseconds alone can put the server's time before the moment of the call,
    // hence the margin of five seconds on both sides.
    const QDateTime antes = QDateTime::currentDateTime().addSecs(-5);
    const QDateTime f = FechaServidor();
    EXPECT_EQ(f.time().msec(), 0);
    EXPECT_GE(f, antes);
    EXPECT_LE(f, QDateTime::currentDateTime().addSecs(5));

    // The query fails: the local clock, as when no row comes back.
    vb::clock::SetFixed(QDateTime(QDate(2024, 3, 15), QTime(8, 0)));
    // Closing the connection underneath makes the next query fail; with the clock fixed just
    // before, the fallback can be compared exactly instead of within a margin.
    gConexion->gCnn.Close();
    ui::Script s;
    s.expectMsgBox(vb::vbAbort);
    EXPECT_EQ(FechaServidor(), QDateTime(QDate(2024, 3, 15), QTime(8, 0)));
    s.verify();
}

} // namespace
