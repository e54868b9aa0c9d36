// The spreadsheet export read back from the workbook's XML: header, values
// with their number formats, fills, totals and the replacement of a file.
#include "grid/ExportarExcel.h"
#include "tests/grid/BaseGrilla.h"

#include <QFile>
#include <QMap>
#include <QProcess>

namespace {

// cell reference -> "value|number format|formula", read with python's zipfile.
QMap<QString, QString> Celdas(const QString &archivo)
{
    const QString py = QStringLiteral(R"PY(
import sys, zipfile, re
import xml.etree.ElementTree as ET
z = zipfile.ZipFile(sys.argv[1])
ns = {'m': 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'}
ss = []
if 'xl/sharedStrings.xml' in z.namelist():
    for si in ET.fromstring(z.read('xl/sharedStrings.xml')).findall('m:si', ns):
        ss.append(''.join(t.text or '' for t in si.iter('{%s}t' % ns['m'])))
st = ET.fromstring(z.read('xl/styles.xml'))
fmts = {int(n.get('numFmtId')): n.get('formatCode') for n in st.findall('m:numFmts/m:numFmt', ns)}
fmts.update({0: '', 4: '#,##0.00', 49: '@', 14: 'dd/mm/yyyy'})
xfs = [int(x.get('numFmtId', '0')) for x in st.findall('m:cellXfs/m:xf', ns)]
fills = [x.get('fillId', '0') for x in st.findall('m:cellXfs/m:xf', ns)]
for c in ET.fromstring(z.read('xl/worksheets/sheet1.xml')).iter('{%s}c' % ns['m']):
    v = c.find('m:v', ns); f = c.find('m:f', ns)
    val = v.text if v is not None else ''
    if c.get('t') == 's': val = ss[int(val)]
    s = int(c.get('s', '0'))
    sys.stdout.write('%s\t%s|%s|%s|%s\n' % (c.get('r'), val, fmts.get(xfs[s], str(xfs[s])), f.text if f is not None else '', fills[s]))
)PY");
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"), py, archivo});
    p.waitForFinished(30000);
    QMap<QString, QString> out;
    for (const QString &l : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype t = l.indexOf(QLatin1Char('\t'));
        out.insert(l.left(t), l.mid(t + 1));
    }
    return out;
}

// The font size and colour of a cell ("11|FFFF0000").
QString Fuente(const QString &archivo, const QString &ref)
{
    const QString py = QStringLiteral(R"PY(
import sys, zipfile
import xml.etree.ElementTree as ET
z = zipfile.ZipFile(sys.argv[1])
m = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'
st = ET.fromstring(z.read('xl/styles.xml'))
fonts = st.find(m + 'fonts').findall(m + 'font')
xfs = st.find(m + 'cellXfs').findall(m + 'xf')
for c in ET.fromstring(z.read('xl/worksheets/sheet1.xml')).iter(m + 'c'):
    if c.get('r') == sys.argv[2]:
        f = fonts[int(xfs[int(c.get('s', '0'))].get('fontId', '0'))]
        sz = f.find(m + 'sz'); col = f.find(m + 'color')
        sys.stdout.write('%s|%s' % (sz.get('val') if sz is not None else '', col.get('rgb') if col is not None else ''))
)PY");
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"), py, archivo, ref});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString Parte(const QString &celda, int i)
{
    return celda.section(QLatin1Char('|'), i, i);
}

class Exportacion : public BaseGrilla {};

TEST_F(Exportacion, WritesHeaderValuesFormatsAndTotals)
{
    gConexion->gCnn.Execute(QStringLiteral("UPDATE V_GRILLA SET PRECIO = 0 WHERE ID = 2"));
    gConexion->gCnn.Execute(QStringLiteral("UPDATE V_GRILLA SET FECHA = '2024-01-03 00:00:00' WHERE ID = 3"));
    ado::Recordset rs = gConexion->gCnn.Execute(
        QStringLiteral("SELECT ID, CODIGO, NOMBRE, PRECIO, FECHA, GRUPO, FECHA AS FhUltimoCosto, '    1234' AS COD, '  &HFF' AS HEXA FROM V_GRILLA WHERE ID <= 3"));
    OpcionesExportacion o;
    o.camposTotales = QStringLiteral("PRECIO, GRUPO,PRECIO");
    long avisos = 0;
    o.avance = [&](long, long total) {
        EXPECT_EQ(total, 3);
        ++avisos;
        return false;
    };
    const QString archivo = home.file(QStringLiteral("libro.xlsx"));
    const ResultadoExportacion r = EscribirLibroExcel(rs, archivo, o);
    ASSERT_TRUE(r.escrito) << r.error.toStdString();
    EXPECT_EQ(r.filas, 3);
    EXPECT_EQ(avisos, 3);
    const auto c = Celdas(archivo);
    ASSERT_FALSE(c.isEmpty());
    // ID is never exported: the header starts with CODIGO.
    EXPECT_EQ(Parte(c[QStringLiteral("A1")], 0), QStringLiteral("CODIGO"));
    EXPECT_EQ(Parte(c[QStringLiteral("F1")], 0), QStringLiteral("FhUltimoCosto"));
    EXPECT_EQ(Parte(c[QStringLiteral("G1")], 0), QStringLiteral("COD"));
    // A code that reads as a number keeps its blanks, as text; other texts are trimmed.
    EXPECT_EQ(c[QStringLiteral("G2")].section(QLatin1Char('|'), 0, 1), QStringLiteral("    1234|@"));
    EXPECT_EQ(c[QStringLiteral("H2")].section(QLatin1Char('|'), 0, 1), QStringLiteral("  &HFF|@")); // 255, without a digit
    EXPECT_EQ(c[QStringLiteral("A2")].section(QLatin1Char('|'), 0, 1), QStringLiteral("C01|"));
    EXPECT_EQ(c[QStringLiteral("C2")].section(QLatin1Char('|'), 0, 1), QStringLiteral("1.5|#,##0.00"));
    // A zero is a number too.
    EXPECT_EQ(c[QStringLiteral("C3")].section(QLatin1Char('|'), 0, 1), QStringLiteral("0|#,##0.00"));
    // Date and time keep both; midnight is a date; FhUltimoCosto a date.
    EXPECT_EQ(Parte(c[QStringLiteral("D2")], 1), QStringLiteral("dd/mm/yyyy hh:mm:ss"));
    EXPECT_NEAR(Parte(c[QStringLiteral("D2")], 0).toDouble(), 45292.4375, 1e-6);
    EXPECT_EQ(Parte(c[QStringLiteral("D4")], 1), QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(Parte(c[QStringLiteral("F2")], 1), QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(c[QStringLiteral("E2")].section(QLatin1Char('|'), 0, 1), QStringLiteral("1|"));
    // Row 2 plain, row 3 grey.
    EXPECT_NE(Parte(c[QStringLiteral("B3")], 3), Parte(c[QStringLiteral("B2")], 3));
    // Totals under exact names only: " GRUPO" with its blank matches nothing.
    EXPECT_EQ(Parte(c[QStringLiteral("C5")], 2), QStringLiteral("SUM(C2:C4)"));
    EXPECT_DOUBLE_EQ(Parte(c[QStringLiteral("C5")], 0).toDouble(), 6.0);
    EXPECT_FALSE(c.contains(QStringLiteral("E5")));
}

TEST_F(Exportacion, ColumnLettersGoPastAZ)
{
    EXPECT_EQ(LetraColumnaExcel(0), QStringLiteral("A"));
    EXPECT_EQ(LetraColumnaExcel(25), QStringLiteral("Z"));
    EXPECT_EQ(LetraColumnaExcel(51), QStringLiteral("AZ"));
    EXPECT_EQ(LetraColumnaExcel(52), QStringLiteral("BA"));
    EXPECT_EQ(LetraColumnaExcel(701), QStringLiteral("ZZ"));
    EXPECT_EQ(LetraColumnaExcel(702), QStringLiteral("AAA"));
}

TEST_F(Exportacion, CancelKeepsTheRowsWrittenAndAFailedWriteIsReported)
{
    const QString archivo = home.file(QStringLiteral("viejo.xlsx"));
    {
        QFile f(archivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("viejo");
    }
    ado::Recordset rs = gConexion->gCnn.Execute(QStringLiteral("SELECT ID, NOMBRE, PRECIO FROM V_GRILLA"));
    OpcionesExportacion o;
    o.camposTotales = QStringLiteral("PRECIO");
    o.avance = [](long fila, long) { return fila > 3; };
    const ResultadoExportacion r = EscribirLibroExcel(rs, archivo, o);
    EXPECT_TRUE(r.cancelado);
    EXPECT_EQ(r.filas, 3);
    const auto c = Celdas(archivo);
    EXPECT_TRUE(c.contains(QStringLiteral("A4")));
    EXPECT_FALSE(c.contains(QStringLiteral("B5"))); // no totals after a cancel

    // A destination in a folder that does not exist: the write fails, told as an error.
    ado::Recordset otro = gConexion->gCnn.Execute(QStringLiteral("SELECT ID, NOMBRE FROM V_GRILLA"));
    const ResultadoExportacion mal = EscribirLibroExcel(otro, home.file(QStringLiteral("no/existe/libro.xlsx")), {});
    EXPECT_FALSE(mal.escrito);
    EXPECT_FALSE(mal.error.isEmpty());

    ado::Recordset vacio = gConexion->gCnn.Execute(QStringLiteral("SELECT ID FROM V_GRILLA WHERE ID < 0"));
    EXPECT_TRUE(EscribirLibroExcel(vacio, archivo, {}).sinFilas);
}

// More rows than the sheet holds: it is filled to its last row (the totals
// included), and the export says rows were left out.
TEST_F(Exportacion, ASheetFullStopsAtItsLastRowAndSaysSo)
{
    struct Caso {
        const char *nombre;
        QString titulo, totales;
        long filas;          // data rows that fit in a sheet of 10 rows
        const char *ultima;  // the sheet's last cell written
    } casos[] = {
        {"header and rows", QString(), QString(), 9, "B10"},
        {"title and totals", QStringLiteral("Lista"), QStringLiteral("PRECIO"), 7, "B10"},
    };
    for (const Caso &c : casos) {
        const QString archivo = home.file(QStringLiteral("lleno.xlsx"));
        ado::Recordset rs = gConexion->gCnn.Execute(QStringLiteral("SELECT ID, NOMBRE, PRECIO FROM V_GRILLA ORDER BY ID"));
        OpcionesExportacion o;
        o.titulo = c.titulo;
        o.camposTotales = c.totales;
        o.fecha = [] { return QDateTime(QDate(2024, 1, 1), QTime(0, 0)); };
        o.filasHoja = 10;
        const ResultadoExportacion r = EscribirLibroExcel(rs, archivo, o);
        EXPECT_TRUE(r.escrito) << c.nombre;
        EXPECT_TRUE(r.recortado) << c.nombre;
        EXPECT_FALSE(r.cancelado) << c.nombre;
        EXPECT_EQ(r.filas, c.filas) << c.nombre;
        const auto celdas = Celdas(archivo);
        EXPECT_TRUE(celdas.contains(QString::fromLatin1(c.ultima))) << c.nombre;
        EXPECT_FALSE(celdas.contains(QStringLiteral("A11"))) << c.nombre;
        if (!c.totales.isEmpty()) {
            EXPECT_EQ(Parte(celdas[QStringLiteral("B10")], 2), QStringLiteral("SUM(B3:B9)")) << c.nombre;
        }
    }
    // Rows that fit exactly are not cut.
    ado::Recordset rs = gConexion->gCnn.Execute(QStringLiteral("SELECT ID, NOMBRE FROM V_GRILLA WHERE ID <= 9"));
    OpcionesExportacion o;
    o.filasHoja = 10;
    const ResultadoExportacion r = EscribirLibroExcel(rs, home.file(QStringLiteral("justo.xlsx")), o);
    EXPECT_FALSE(r.recortado);
    EXPECT_EQ(r.filas, 9);
}

TEST_F(Exportacion, SavesToTheChosenFileAndTellsAFailure)
{
    const QString archivo = home.file(QStringLiteral("destino.xlsx"));
    const ResultadoExportacion r = ExportarExcelPorRS(QStringLiteral("SELECT ID, NOMBRE FROM V_GRILLA"), false, QStringLiteral("Lista"),
                                                      QString(), archivo, {}, QString());
    ASSERT_TRUE(r.escrito);
    const auto c = Celdas(archivo);
    EXPECT_EQ(Parte(c[QStringLiteral("B1")], 0), QStringLiteral("Lista")); // title in column 2
    EXPECT_EQ(Parte(c[QStringLiteral("A2")], 0), QStringLiteral("NOMBRE"));
    // The sheet's size 11 comes after the title block: the title ends at 11, red.
    EXPECT_EQ(Fuente(archivo, QStringLiteral("B1")), QStringLiteral("11|FFFF0000"));
    script->expectMsgBox(vb::vbOK, QStringLiteral("No se pudo"));
    EXPECT_FALSE(ExportarExcelPorRS(QStringLiteral("SELECT ID, NOMBRE FROM V_GRILLA"), false, QString(), QString(),
                                    home.file(QStringLiteral("no/existe.xlsx")), {}, QString())
                     .escrito);
}

TEST_F(Exportacion, ANumberOfAnotherTypeIsText)
{
    // A float (and any number that is neither a whole number nor money) is
    // written as text, as codes in number form are; a zero stays a number.
    ado::Recordset rs = gConexion->gCnn.Execute(
        QStringLiteral("SELECT ID, CAST(PRECIO AS float) AS PESO FROM V_GRILLA WHERE ID <= 2"));
    OpcionesExportacion o;
    o.camposTotales = QStringLiteral("PESO");
    const QString archivo = home.file(QStringLiteral("flotante.xlsx"));
    ASSERT_TRUE(EscribirLibroExcel(rs, archivo, o).escrito);
    const auto c = Celdas(archivo);
    EXPECT_EQ(c[QStringLiteral("A2")].section(QLatin1Char('|'), 0, 1), QStringLiteral("1.5|@"));
    EXPECT_EQ(c[QStringLiteral("A3")].section(QLatin1Char('|'), 0, 1), QStringLiteral("3|@"));
    // The total's cached value is what Excel computes: texts are not summed.
    EXPECT_DOUBLE_EQ(Parte(c[QStringLiteral("A4")], 0).toDouble(), 0.0);
}

TEST_F(Exportacion, WithNoProgramForTheWorkbookTheOperatorIsToldWhereItIs)
{
    script->expectOpenDocument(QStringLiteral(".xlsx"), false);
    script->expectMsgBox(vb::vbOK, QStringLiteral("El archivo se guardó en:"));
    const ResultadoExportacion r = ExportarExcelPorRS(QStringLiteral("SELECT ID, NOMBRE FROM V_GRILLA"), true, QString(),
                                                      QString(), QString(), {}, QString());
    EXPECT_TRUE(r.escrito);
}

} // namespace

namespace {

class ExportacionTextos : public BaseGrilla {};

// Texts as the database may hold them: control characters (not allowed in
// the sheet's XML as they are), a text that looks like a formula and one
// longer than a cell holds. The workbook must still open, each text stays
// a text, and no row loses its other cells.
TEST_F(ExportacionTextos, ControlCharactersFormulasAndLongTextsKeepTheWorkbookReadable)
{
    const QString largo(40000, QLatin1Char('x'));
    ado::Recordset rs = gConexion->gCnn.Execute(
        QStringLiteral("SELECT 'a' + CHAR(1) + 'b' + CHAR(11) + 'c' AS T, '=SUM(A1:A9)' AS F, '") + largo +
        QStringLiteral("' AS L, 'fin' AS Z"));
    const QString archivo = home.file(QStringLiteral("textos.xlsx"));
    ASSERT_TRUE(EscribirLibroExcel(rs, archivo, {}).escrito);
    const auto c = Celdas(archivo);
    ASSERT_FALSE(c.isEmpty()) << "the workbook does not read";
    EXPECT_EQ(Parte(c[QStringLiteral("A2")], 0).remove(QLatin1Char('_')).left(1), QStringLiteral("a"));
    EXPECT_EQ(Parte(c[QStringLiteral("B2")], 0), QStringLiteral("=SUM(A1:A9)"));
    EXPECT_EQ(Parte(c[QStringLiteral("B2")], 2), QString()); // no formula
    // The long text is cut to what a cell holds.
    EXPECT_EQ(Parte(c[QStringLiteral("C2")], 0), largo.left(32767));
    EXPECT_EQ(Parte(c[QStringLiteral("D2")], 0), QStringLiteral("fin"));
}

} // namespace

namespace {

class ExportacionFechas : public BaseGrilla {};

// Dates a sheet cannot hold as dates (before 1900) stay readable as their
// text; the latest date a database holds is a date.
TEST_F(ExportacionFechas, DatesBeforeTheSheetsFirstDayAreWrittenAsText)
{
    ado::Recordset rs = gConexion->gCnn.Execute(
        QStringLiteral("SELECT CAST('1753-01-01' AS datetime) AS VIEJA, CAST('9999-12-31' AS datetime) AS ULTIMA, "
                       "CAST('1900-03-01' AS datetime) AS PRIMERA"));
    const QString archivo = home.file(QStringLiteral("fechas.xlsx"));
    ASSERT_TRUE(EscribirLibroExcel(rs, archivo, {}).escrito);
    const auto c = Celdas(archivo);
    EXPECT_EQ(Parte(c[QStringLiteral("A2")], 0), QStringLiteral("01/01/1753"));
    EXPECT_EQ(Parte(c[QStringLiteral("B2")], 0).toDouble(), 2958465.0);
    EXPECT_EQ(Parte(c[QStringLiteral("C2")], 0).toDouble(), 61.0);
}

} // namespace

namespace {

class ExportacionCodigos : public BaseGrilla {};

// A code of 25 digits (article codes are up to 25 characters) reads as a
// number past money's range: it is still written, as the text it is.
TEST_F(ExportacionCodigos, ACodeTooLargeForMoneyIsWrittenAsItsText)
{
    ado::Recordset rs = gConexion->gCnn.Execute(
        QStringLiteral("SELECT '1234567890123456789012345' AS CODIGO, 'fin' AS Z"));
    const QString archivo = home.file(QStringLiteral("codigos.xlsx"));
    ResultadoExportacion r;
    EXPECT_NO_THROW(r = EscribirLibroExcel(rs, archivo, {}));
    ASSERT_TRUE(r.escrito);
    const auto c = Celdas(archivo);
    EXPECT_EQ(c[QStringLiteral("A2")].section(QLatin1Char('|'), 0, 1), QStringLiteral("1234567890123456789012345|@"));
    EXPECT_EQ(Parte(c[QStringLiteral("B2")], 0), QStringLiteral("fin"));
}

} // namespace

namespace {

// The sheet's column widths as written (<col min max width>), by letter.
QMap<QString, double> Anchos(const QString &archivo)
{
    const QString py = QStringLiteral(R"PY(
import sys, zipfile
import xml.etree.ElementTree as ET
m = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'
z = zipfile.ZipFile(sys.argv[1])
for c in ET.fromstring(z.read('xl/worksheets/sheet1.xml')).iter(m + 'col'):
    for i in range(int(c.get('min')), int(c.get('max')) + 1):
        sys.stdout.write('%d\t%s\n' % (i, c.get('width')))
)PY");
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"), py, archivo});
    p.waitForFinished(30000);
    QMap<QString, double> anchos;
    for (const QString &l : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        anchos.insert(LetraColumnaExcel(l.section(QLatin1Char('\t'), 0, 0).toInt() - 1),
                      l.section(QLatin1Char('\t'), 1, 1).toDouble());
    return anchos;
}

class ExportacionAnchos : public BaseGrilla {};

// Every column was about 6 characters wide, whatever it held (the field's
// defined size / 90): the sheet opened with its texts cut. Each column is
// as wide as the longest text it shows, its header included, as the grid
// fits its own columns, up to the sheet's widest column.
TEST_F(ExportacionAnchos, CadaColumnaTieneElAnchoDeSuTextoMasLargo)
{
    const QString muyLarga(400, QLatin1Char('y'));
    ado::Recordset rs = gConexion->gCnn.Execute(
        QStringLiteral("SELECT ID, CODIGO, NOMBRE, PRECIO * 100000 AS PRECIO, FECHA, GRUPO, "
                       "'Agua mineral sin gas de 1500 ml' AS DESCRIPCION_LARGA, '") +
        muyLarga + QStringLiteral("' AS MUY FROM V_GRILLA WHERE ID <= 3"));
    OpcionesExportacion o;
    o.titulo = QStringLiteral("Un titulo que no cuenta para ningun ancho");
    o.fecha = [] { return QDateTime(QDate(2024, 1, 1), QTime(0, 0)); };
    const QString archivo = home.file(QStringLiteral("anchos.xlsx"));
    ASSERT_TRUE(EscribirLibroExcel(rs, archivo, o).escrito);
    const auto anchos = Anchos(archivo);
    const struct {
        const char *columna;
        int largo; // characters of the longest shown text
    } casos[] = {
        {"A", 6},   // CODIGO: the header; the codes show trimmed (C01)
        {"B", 8},   // NOMBRE: "Nombre B"
        {"C", 10},  // PRECIO: 450,000.00
        {"D", 19},  // FECHA: dd/mm/yyyy hh:mm:ss
        {"E", 5},   // GRUPO: the header
        {"F", 31},  // the description
    };
    for (const auto &c : casos) {
        const QString col = QString::fromLatin1(c.columna);
        ASSERT_TRUE(anchos.contains(col)) << c.columna;
        EXPECT_GE(anchos[col], c.largo + 1) << c.columna;
        EXPECT_LE(anchos[col], c.largo + 4) << c.columna;
    }
    ASSERT_TRUE(anchos.contains(QStringLiteral("G")));
    EXPECT_NEAR(anchos[QStringLiteral("G")], 255, 1) << "no wider than the sheet's widest column";
}

} // namespace
