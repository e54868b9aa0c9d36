// The query-definition file and the column-width file: layout, code page,
// appending, reading back and the select lists made from a record.
#include "lookup/Lib_ClsCons3.h"
#include "lookup/MascarasConsulta.h"
#include "startup/CargaConfiguracion.h"
#include "startup/InstallationSettings.h"
#include "tests/support/TestEnv.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// A file that cannot be opened reads as empty, the same as a file with nothing in it, so the size
// checks in the tests are what tell the two apart from real content.
QByteArray Leer(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces whatever the file held. A failed ASSERT leaves only this helper, not the test that
// called it, and needs a void return. The bytes are on file once the function returns, because the
// QFile closes as it goes out of scope.
void Escribir(const QString &ruta, const QByteArray &b)
{
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(b);
}

// Pads with blanks on the right up to ancho bytes. It cuts nothing, so texto has to fit:
// "ARTICULOS" at 100 gives 9 letters and 91 blanks.
QByteArray Relleno(const char *texto, int ancho)
{
    QByteArray b(texto);
    return b + QByteArray(ancho - b.size(), ' ');
}

// In a death test's child: runs prueba with the address space capped at
// what the process holds now plus 256 MB, and exits 0 when it held.
[[noreturn]] void SaleConMemoriaLimitada(const std::function<bool()> &prueba)
{
    // The first number in statm is the size of the whole address space in pages, which is the
    // quantity RLIMIT_AS limits. Zero stands for a size that could not be read and is refused
    // below.
    long paginas = 0;
    if (FILE *m = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(m, "%ld", &paginas) != 1)
            paginas = 0;
        std::fclose(m);
    }
    // With 50000 pages of 4096 bytes the limit is 204800000 + 268435456 = 473235456 bytes. The
    // soft and hard limits are equal, so the probe cannot raise its own limit without privileges;
    // that is why this belongs in a child process only.
    const rlim_t limite = rlim_t(paginas) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(256) << 20);
    const rlimit r{limite, limite};
    // Exit code 2 marks a limit that could not be set, apart from 1 for a probe that gave false.
    // Both fail a test that expects 0, so a probe never passes without its limit.
    if (paginas <= 0 || setrlimit(RLIMIT_AS, &r) != 0)
        std::exit(2);
    std::exit(prueba() ? 0 : 1);
}

// A sparse file of a gigabyte of NULs, as a damaged copy leaves one: takes no disk.
void Agranda(const QString &ruta)
{
    // ReadWrite without Truncate keeps the records or lines already at the start; resize only adds
    // length after them, up to 1073741824 bytes.
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.resize(qint64(1) << 30));
}

// Gives each test its own home directory and a known state in the two globals that the lookup code
// reads: the path of the definition file and the stock flag.
class Mascaras : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallationSettings::Reload();
        gClsCons3.Libera();
        // Set after Libera, so that the release cannot take the path away again. The settings are
        // reloaded before it, since the default path has to fall inside the temporary home.
        gClsCons3->gRutaMascaraConsultas = consultas::RutaMascarasDefault();
        gMostrarStockenConsultas = false;
    }
    void TearDown() override
    {
        gClsCons3.Libera();
        gMostrarStockenConsultas = false;
    }
    QString ruta() const { return gClsCons3->gRutaMascaraConsultas; }
    // As a member it exists before SetUp runs and is destroyed after TearDown, so the paths under
    // it hold for the whole test.
    testenv::TempHome home;
};

} // namespace

TEST_F(Mascaras, LasDefinicionesPorDefectoSeEscribenByteAByte)
{
    // Checked before anything is written: the default path must lie in the temporary home and not
    // in the data of whoever runs the tests.
    EXPECT_TRUE(ruta().startsWith(home.file(QStringLiteral("data"))));
    CreaConsultasDefault();
    const QByteArray b = Leer(ruta());
    // A record is 100 + 100 + 500 + 500 = 1200 bytes for title, table, columns and filter, plus 2
    // for the line end. Eleven of them make 13222 bytes.
    ASSERT_EQ(b.size(), 11 * 1202);

    // Record 1 whole, field by field.
    const QByteArray primero = Relleno("ARTICULOS", 100) + Relleno("V_MA_ARTICULOS", 100) +
                               Relleno("|DESCRIPCION|IDARTICULO|", 500) + QByteArray(500, ' ') + "\r\n";
    EXPECT_EQ(b.left(1202), primero);
    // Record 9 keeps the blank its column list ends with; every record ends in CR LF.
    EXPECT_EQ(b.mid(8 * 1202 + 200, 23), QByteArray("|Descripcion|IdTarea|  "));
    for (int n = 0; n < 11; ++n)
        EXPECT_EQ(b.mid(n * 1202 + 1200, 2), QByteArray("\r\n")) << "record " << n + 1;

    const std::vector<MascaraConsulta> leidas = consultas::LeeMascaras(ruta());
    // An ASSERT and not an EXPECT, because the loop below indexes eleven elements.
    ASSERT_EQ(leidas.size(), 11u);
    const char *tablas[] = {"V_MA_ARTICULOS", "VT_CLIENTES", "VT_PROVEEDORES", "MA_CONTACTOS", "V_TA_VENDEDORES",
                            "V_TA_TECNICOS", "V_MA_MANTENIMIENTOS", "MA_CUENTAS", "V_TA_Tareas",
                            "V_TA_UnidadNegocio", "V_TA_DEPOSITO"};
    for (int n = 0; n < 11; ++n)
        EXPECT_EQ(consultas::LimpiaCampo(leidas[size_t(n)].TablaConsulta), QString::fromLatin1(tablas[n]));
}

// One record is enough to show that characters become single bytes, that a text too long is cut,
// and that a search is loose about case and outer blanks but not about the name itself.
TEST_F(Mascaras, TextoEnWindows1252YCamposCortadosAlAncho)
{
    MascaraConsulta m{QStringLiteral("Categoría €"), QStringLiteral("V_TA_RUBROS"), QStringLiteral("|DESCRIPCIÓN|") + QString(600, 'x'),
                      QStringLiteral("Baja = 0")};
    consultas::AgregaMascaras(ruta(), {m});
    const QByteArray b = Leer(ruta());
    ASSERT_EQ(b.size(), 1202);
    // Eleven characters give eleven bytes, with í as ED and € as 80. The literal is split after
    // \xED because the letter a is also a hex digit and would be taken into the escape.
    EXPECT_EQ(b.left(11), QByteArray("Categor\xED" "a \x80"));
    EXPECT_EQ(b.mid(200, 13), QByteArray("|DESCRIPCI\xD3N|"));
    // The column text has 13 + 600 = 613 characters. Uncut, it would push the filter from its
    // place at 100 + 100 + 500 = 700 and spoil every later field.
    EXPECT_EQ(b.mid(700, 8), QByteArray("Baja = 0"));

    const auto leida = consultas::BuscaMascara(ruta(), QStringLiteral("  v_ta_rubros "));
    ASSERT_TRUE(leida.has_value());
    EXPECT_EQ(leida->TituloConsulta.trimmed(), QStringLiteral("Categoría €"));
    // The field comes back at its full width, without trimming: 13 characters of the name and the
    // 487 letters x that still fitted.
    EXPECT_EQ(leida->ColumnasConsulta.size(), 500);
    EXPECT_EQ(consultas::LimpiaCampo(leida->FiltroConsulta), QStringLiteral("Baja = 0"));
    // The name without its final S is only a prefix of the stored one, and a prefix is no match.
    EXPECT_FALSE(consultas::BuscaMascara(ruta(), QStringLiteral("V_TA_RUBRO")).has_value());
}

TEST_F(Mascaras, UnaColaParcialSeSobreescribeYLaPrimeraCoincidenciaGana)
{
    CreaConsultasDefault();
    QByteArray b = Leer(ruta());
    // These 19 bytes make the file 13241 long, which is eleven whole records and a rest. The
    // appended record has to start at 11 x 1202 = 13222, over the rest; placed after it, it would
    // be out of step with the fixed record length.
    b += "basura sin terminar";
    Escribir(ruta(), b);
    consultas::AgregaMascaras(ruta(), {{QStringLiteral("OTRA"), QStringLiteral("v_ma_articulos"), QStringLiteral("|X|"), {}}});
    const QByteArray despues = Leer(ruta());
    ASSERT_EQ(despues.size(), 12 * 1202);
    EXPECT_EQ(despues.mid(11 * 1202, 4), QByteArray("OTRA"));
    // The appended record names the same table in lower case, so it matches too. Getting ARTICULOS
    // and not OTRA shows that the search stops at the first match.
    EXPECT_EQ(consultas::BuscaMascara(ruta(), QStringLiteral("V_MA_ARTICULOS"))->TituloConsulta.trimmed(),
              QStringLiteral("ARTICULOS"));
}

// A file whose line ends became LF alone (a text-mode copy from Windows):
// its 1201-byte records still read, and an appended one keeps that layout.
TEST_F(Mascaras, RegistrosConFinDeLineaSoloLfSeLeen)
{
    CreaConsultasDefault();
    QByteArray b = Leer(ruta());
    b.replace("\r\n", "\n");
    // One byte less in each record: 13222 - 11 = 13211. The exact size also shows that no CR LF
    // pair stood anywhere but at the record ends.
    ASSERT_EQ(b.size(), 11 * 1201);
    Escribir(ruta(), b);
    const std::vector<MascaraConsulta> leidas = consultas::LeeMascaras(ruta());
    ASSERT_EQ(leidas.size(), 11u);
    // The last record shows a wrong step best: counted in 1202 bytes it would be looked for at
    // 12020 and not at 12010, ten bytes into its title.
    EXPECT_EQ(consultas::LimpiaCampo(leidas[10].TablaConsulta), QStringLiteral("V_TA_DEPOSITO"));
    EXPECT_EQ(consultas::LimpiaCampo(leidas[10].ColumnasConsulta), QStringLiteral("|Descripcion|IdDeposito|"));
    ASSERT_TRUE(consultas::BuscaMascara(ruta(), QStringLiteral("V_TA_UnidadNegocio")).has_value());

    consultas::AgregaMascaras(ruta(), {{QStringLiteral("OTRA"), QStringLiteral("V_TA_OTRA"), QStringLiteral("|X|"), {}}});
    const QByteArray despues = Leer(ruta());
    ASSERT_EQ(despues.size(), 12 * 1201);
    EXPECT_EQ(despues.mid(11 * 1201, 4), QByteArray("OTRA"));
    // The blank is the padding of the empty filter, so the line end before which it stands is LF
    // with no CR.
    EXPECT_TRUE(despues.endsWith(" \n"));
    EXPECT_TRUE(consultas::BuscaMascara(ruta(), QStringLiteral("V_TA_OTRA")).has_value());
}

TEST_F(Mascaras, RegistrosDeTropaSoloParaSusDosVistas)
{
    // Any other table has to leave no trace, not even an empty file.
    AgregaConsultasTropa(QStringLiteral("V_MA_ARTICULOS"));
    EXPECT_FALSE(QFile::exists(ruta()));
    AgregaConsultasTropa(QStringLiteral("V_MV_TROPA"));
    AgregaConsultasTropa(QStringLiteral("v_mv_tropa_stock"));
    const auto leidas = consultas::LeeMascaras(ruta());
    ASSERT_EQ(leidas.size(), 2u);
    EXPECT_EQ(leidas[0].TituloConsulta.trimmed(), QStringLiteral("TROPA"));
    EXPECT_EQ(leidas[0].TablaConsulta.trimmed(), QStringLiteral("V_MV_TROPA"));
    // The table name is stored as the caller spelled it; only the comparison ignores case.
    EXPECT_EQ(leidas[1].TablaConsulta.trimmed(), QStringLiteral("v_mv_tropa_stock"));
    // The same call also saved the column widths of the view, which are found here under the other
    // spelling of its name.
    EXPECT_EQ(consultas::LeeAnchos(QStringLiteral("v_mv_tropa")),
              QStringLiteral("1529.188|1575.081|1139.384|1304.258|3058.377|2908.234|1933.724|"));
    EXPECT_TRUE(consultas::LeeAnchos(QStringLiteral("V_MV_TROPA_STOCK")).has_value());
}

TEST_F(Mascaras, CamposDeMascara)
{
    CreaConsultasDefault();
    // A list with a single column has no second separator to stop at, which the default records do
    // not cover.
    consultas::AgregaMascaras(ruta(), {{QStringLiteral("UNA"), QStringLiteral("V_TA_UNA"), QStringLiteral("|Nombre|"), {}}});
    // The article tables get their columns qualified with the table name in capitals, the others
    // get them bare. STK_MA_ARTICULOS has no record among the eleven defaults and still gets a
    // list, which the stock flag extends by two columns.
    struct Caso {
        const char *tabla;
        bool stock;
        const char *lista;
        const char *primero;
    } casos[] = {
        {"MA_CONTACTOS", false, "Nombre_y_Apellido,Domicilio,Localidad,Telefono", "Nombre_y_Apellido"},
        {"VT_CLIENTES", false, "RAZON_SOCIAL,CODIGO,CONTACTO", "RAZON_SOCIAL"},
        {"V_MA_ARTICULOS", false, "V_MA_ARTICULOS.DESCRIPCION,V_MA_ARTICULOS.IDARTICULO", "V_MA_ARTICULOS.DESCRIPCION"},
        {"stk_ma_articulos", false, "STK_MA_ARTICULOS.DESCRIPCION,STK_MA_ARTICULOS.IDARTICULO,Deposito",
         "STK_MA_ARTICULOS.DESCRIPCION"},
        {"STK_MA_ARTICULOS", true, "STK_MA_ARTICULOS.DESCRIPCION,STK_MA_ARTICULOS.IDARTICULO,Deposito,Stock,PuntoPedido",
         "STK_MA_ARTICULOS.DESCRIPCION"},
        {"V_TA_Tareas", false, "Descripcion,IdTarea", "Descripcion"},
        {"V_TA_UNA", false, "Nombre", "Nombre"},
        {"SIN_REGISTRO", false, "*", ""},
    };
    for (const Caso &c : casos) {
        gMostrarStockenConsultas = c.stock;
        // The first column starts with a text that no case expects, so a call that left it
        // untouched would be noticed.
        QString lista, primero = QStringLiteral("previo");
        CamposDeMascara(QString::fromLatin1(c.tabla), lista, primero);
        EXPECT_EQ(lista, QString::fromLatin1(c.lista)) << c.tabla;
        EXPECT_EQ(primero, QString::fromLatin1(c.primero)) << c.tabla;
    }
    // A table without a record keeps the caller's list.
    QString lista = QStringLiteral("A,B"), primero;
    CamposDeMascara(QStringLiteral("SIN_REGISTRO"), lista, primero);
    EXPECT_EQ(lista, QStringLiteral("A,B"));
}

// A definition file of a gigabyte (its tail of NULs) is read record by
// record up to the match, and a width file of a gigabyte is neither read
// nor replaced: a lookup opens within a few megabytes, never holding the
// whole file.
TEST_F(Mascaras, ArchivosEnormesNoSeLeenEnteros)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more memory than the limit allows";
#else
    CreaConsultasDefault();
    // The eleven real records stay at the front and NULs follow. Loading all of it would need a
    // gigabyte, four times the 256 MB left to the child.
    Agranda(ruta());
    const QString anchos = consultas::RutaAnchos();
    Escribir(anchos, "\"A\",\"1|\"\r\n");
    Agranda(anchos);
    const std::string estilo = GTEST_FLAG_GET(death_test_style);
    // In this style the child runs the test binary afresh instead of going on from a fork of this
    // process. The flag is global, so the former value is kept and put back after the last death
    // test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(SaleConMemoriaLimitada([&] {
                    QString lista, primero;
                    CamposDeMascara(QStringLiteral("MA_CONTACTOS"), lista, primero);
                    // MA_CONTACTOS is the fourth record and V_TA_DEPOSITO the eleventh, so the
                    // second search has to pass over every real record, but not into the NULs.
                    return lista == QStringLiteral("Nombre_y_Apellido,Domicilio,Localidad,Telefono") &&
                           consultas::BuscaMascara(ruta(), QStringLiteral("V_TA_DEPOSITO")).has_value();
                }),
                ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(SaleConMemoriaLimitada([&] {
                    // Table A does stand in the first line, yet the reading gives nothing, and the
                    // saving of B reports failure instead of writing.
                    return !consultas::LeeAnchos(QStringLiteral("A")).has_value() &&
                           !consultas::GrabaAnchos(QStringLiteral("B"), QStringLiteral("2|"));
                }),
                ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, estilo);
    EXPECT_EQ(QFileInfo(anchos).size(), qint64(1) << 30);
#endif
}

// A width file this user cannot read is left whole, never replaced by the
// one table's line.
TEST_F(Mascaras, UnArchivoDeAnchosIlegibleNoSeReemplaza)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    const QString anchos = consultas::RutaAnchos();
    Escribir(anchos, "\"A\",\"1|\"\r\n");
    // Writing stays allowed and reading does not: the one case where a save could take the old
    // content for nothing and overwrite it. Without this permission change the test would prove
    // nothing, hence the ASSERT.
    ASSERT_TRUE(QFile::setPermissions(anchos, QFileDevice::WriteOwner));
    EXPECT_FALSE(consultas::GrabaAnchos(QStringLiteral("B"), QStringLiteral("2|")));
    // Leer needs the read permission back; without it the comparison below would see an empty
    // array.
    QFile::setPermissions(anchos, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(Leer(anchos), QByteArray("\"A\",\"1|\"\r\n"));
}

TEST_F(Mascaras, AnchosReemplazanSoloLaLineaDeSuTabla)
{
    const QString anchos = consultas::RutaAnchos();
    EXPECT_TRUE(anchos.startsWith(home.file(QStringLiteral("data"))));
    // Without a file: one line.
    GrabaAnchosConsulta(QStringLiteral("V_TA_RUBROS"), QStringLiteral("100|200|"));
    EXPECT_EQ(Leer(anchos), QByteArray("\"V_TA_RUBROS\",\"100|200|\"\r\n"));

    Escribir(anchos, "\"A\",\"1|\"\r\n\"v_mv_tropa\",\"2|\"\r\n\"Categor\xED" "a\",\"3|\"\r\n");
    GrabaAnchosConsulta(QStringLiteral("V_MV_TROPA"), QStringLiteral("4|5|"));
    // The old line is found whatever its case and dropped, and the new one goes to the end with
    // the caller's spelling. The line with í passes through with its byte ED unchanged.
    EXPECT_EQ(Leer(anchos), QByteArray("\"A\",\"1|\"\r\n\"Categor\xED" "a\",\"3|\"\r\n\"V_MV_TROPA\",\"4|5|\"\r\n"));
    // The stored ED is read as í and compared without regard to case.
    EXPECT_EQ(consultas::LeeAnchos(QStringLiteral("categoría")), QStringLiteral("3|"));
    EXPECT_FALSE(consultas::LeeAnchos(QStringLiteral("B")).has_value());
    // The working file never stays behind.
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("data/CONSULTASLEN.AUX"))));

    // Lines ended by LF alone or by CR alone (copies through other systems)
    // are lines too: every table is found, and a rewrite keeps the others.
    for (const char *fin : {"\n", "\r", "\r\n\r\n"}) {
        // In hex a failure reads 0a, 0d or 0d0a0d0a; the control characters themselves would not
        // be visible.
        SCOPED_TRACE(QByteArray(fin).toHex().toStdString());
        const QByteArray f(fin);
        // The last line has no ending at all, so table C also covers a file that stops at its
        // closing quote.
        Escribir(anchos, "\"A\",\"1|\"" + f + "\"B\",\"2|\"" + f + "\"C\",\"3|\"");
        EXPECT_EQ(consultas::LeeAnchos(QStringLiteral("A")), QStringLiteral("1|"));
        EXPECT_EQ(consultas::LeeAnchos(QStringLiteral("B")), QStringLiteral("2|"));
        EXPECT_EQ(consultas::LeeAnchos(QStringLiteral("C")), QStringLiteral("3|"));
        GrabaAnchosConsulta(QStringLiteral("b"), QStringLiteral("9|"));
        // Whatever ending came in, the rewritten file has CR LF after each line and no blank ones.
        // Table B gave way to b at the end.
        EXPECT_EQ(Leer(anchos), QByteArray("\"A\",\"1|\"\r\n\"C\",\"3|\"\r\n\"b\",\"9|\"\r\n"));
    }
}
