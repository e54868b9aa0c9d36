#include "grid/ExportarExcel.h"

#include "data/DB_Dll.h"
#include "data/RegistroErrores.h"
#include "platform/ado/Engine.h"
#include "platform/ado/Recordset.h"
#include "platform/ui/Interaction.h"
#include "platform/util/UtilTexto.h"
#include "platform/vb/Constants.h"
#include "platform/vb/Conversion.h"
#include "platform/vb/ErrorVB.h"
#include "startup/Utilidades.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// Excel's widest column, in characters.
constexpr double kAnchoMaximo = 255.0;
// Default palette entries the sheet uses: colour index 15 (grey) and 5 (blue).
constexpr lxw_color_t kGris = 0xC0C0C0;
constexpr lxw_color_t kAzul = 0x0000FF;
constexpr lxw_color_t kRojo = 0xFF0000;
constexpr lxw_color_t kBlanco = 0xFFFFFF;

const char *const kFormatoMoneda = "#,##0.00";
const char *const kFormatoTexto = "@";
const char *const kFormatoFecha = "dd/mm/yyyy";
const char *const kFormatoFechaHora = "dd/mm/yyyy hh:mm:ss";

bool esNumerico(int tipo)
{
    switch (tipo) {
    case ado::adSmallInt: case ado::adInteger: case ado::adSingle: case ado::adDouble: case ado::adCurrency:
    case ado::adDecimal: case ado::adTinyInt: case ado::adUnsignedTinyInt: case ado::adBigInt: case ado::adNumeric:
        return true;
    default:
        return false;
    }
}

bool esMoneda(int tipo)
{
    return tipo == ado::adNumeric || tipo == ado::adCurrency || tipo == ado::adDecimal;
}

// A number of a field that is neither a whole number (adInteger) nor money
// or decimal is written as text ("@"), as codes held in number form are.
bool comoTexto(int tipo)
{
    return tipo != ado::adInteger && !esMoneda(tipo);
}

struct Columna {
    long indice;    // field index in the result
    QString nombre;
    int tipo;
    qsizetype largo; // characters of the longest text the column shows, its header's included
};

// The characters a number shows: with its thousands separators and two
// decimals in money's format, as many as its shortest form needs otherwise.
qsizetype largoNumero(double x, bool moneda)
{
    if (!moneda)
        return QString::number(x, 'g', 15).size();
    const QString cifras = QString::number(std::abs(x), 'f', 2);
    const qsizetype enteros = cifras.size() - 3;
    return cifras.size() + (enteros - 1) / 3 + (x < 0 ? 1 : 0);
}

class Libro {
public:
    explicit Libro(const QString &archivo)
    {
        const QByteArray f = QFile::encodeName(archivo);
        wb_ = workbook_new(f.constData());
        if (wb_) {
            ws_ = workbook_add_worksheet(wb_, "Hoja1");
            workbook_add_worksheet(wb_, "Hoja2");
        }
    }
    ~Libro()
    {
        if (wb_)
            workbook_close(wb_); // only reached when close() was not called
    }
    bool ok() const { return wb_ && ws_; }
    lxw_worksheet *hoja() const { return ws_; }
    lxw_format *nuevoFormato() { return workbook_add_format(wb_); }

    // A data cell's format: number format and the alternate-row fill. The
    // number formats are this file's constants, so their addresses tell
    // them apart (asked once per cell: no text built to look one up).
    lxw_format *formato(const char *numero, bool gris)
    {
        if (!numero && !gris)
            return nullptr;
        const std::pair<const char *, bool> clave{numero, gris};
        for (const auto &[k, f] : formatos_)
            if (k == clave)
                return f;
        lxw_format *f = workbook_add_format(wb_);
        if (numero)
            format_set_num_format(f, numero);
        if (gris) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, kGris);
        }
        formatos_.emplace_back(clave, f);
        return f;
    }

    lxw_error close()
    {
        lxw_workbook *wb = wb_;
        wb_ = nullptr;
        return workbook_close(wb);
    }

private:
    lxw_workbook *wb_ = nullptr;
    lxw_worksheet *ws_ = nullptr;
    std::vector<std::pair<std::pair<const char *, bool>, lxw_format *>> formatos_;
};

// A cell holds at most 32,767 characters: a longer text is cut there (the
// writer would leave the cell empty), never inside a surrogate pair.
QByteArray utf8(const QString &s)
{
    constexpr qsizetype kMaximoCelda = 32767;
    if (s.size() <= kMaximoCelda)
        return s.toUtf8();
    qsizetype n = kMaximoCelda;
    if (s.at(n - 1).isHighSurrogate())
        --n;
    return s.left(n).toUtf8();
}

lxw_datetime aExcel(const QDateTime &d, bool conHora)
{
    lxw_datetime x{};
    x.year = d.date().year();
    x.month = d.date().month();
    x.day = d.date().day();
    if (conHora) {
        x.hour = d.time().hour();
        x.min = d.time().minute();
        x.sec = d.time().second();
    }
    return x;
}

// Whether a text may read as a number other than zero: a digit, or "&" of
// a hexadecimal or octal form. Most texts are names: no number read.
bool puedeSerNumero(const QString &texto)
{
    for (const QChar c : texto)
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('&'))
            return true;
    return false;
}

// Whether a text reads as a number other than zero. A run of digits longer
// than money holds (a 25-digit code) is such a number too.
bool textoNumerico(const QString &texto)
{
    if (!puedeSerNumero(texto))
        return false;
    try {
        return util::UtilTexto::TextoAMoneda(texto) != vb::Moneda();
    } catch (const vb::ErrorVB &e) {
        if (e.Number() != vb::err::Overflow)
            throw;
        return true;
    }
}

QString temporalJunto(const QString &archivo)
{
    const QFileInfo fi(archivo);
    return fi.absoluteDir().filePath(QStringLiteral(".%1.%2.tmp").arg(fi.fileName(), QUuid::createUuid().toString(QUuid::Id128)));
}

} // namespace

QString LetraColumnaExcel(int indice)
{
    if (indice < 0)
        return QString();
    QString s;
    for (int n = indice + 1; n > 0; n = (n - 1) / 26)
        s.prepend(QChar(QLatin1Char('A' + (n - 1) % 26)));
    return s;
}

ResultadoExportacion EscribirLibroExcel(ado::Recordset &rs, const QString &archivo, const OpcionesExportacion &o)
{
    ResultadoExportacion r;
    if (rs.Bof() && rs.Eof()) {
        r.sinFilas = true;
        return r;
    }

    std::vector<Columna> cols;
    const ado::Fields campos = rs.Fields();
    for (long i = 0; i < campos.Count(); ++i) {
        const ado::Field f = campos.Item(i);
        if (f.Name() == QLatin1String("ID"))
            continue;
        cols.push_back({i, f.Name(), f.Type(), f.Name().size()});
    }
    const int n = int(cols.size());

    const QString temporal = temporalJunto(archivo);
    Libro libro(temporal);
    if (!libro.ok()) {
        r.error = QStringLiteral("No se pudo crear el archivo ") + archivo;
        return r;
    }
    lxw_worksheet *ws = libro.hoja();

    // Title block and header.
    int fila = 0;
    if (!o.titulo.isEmpty()) {
        lxw_format *t = libro.nuevoFormato();
        format_set_font_color(t, kRojo);
        format_set_bold(t);
        // The sheet's font size (11) is set after the title block, so the
        // title and subtitle end at 11, red and bold.
        format_set_font_size(t, 11);
        worksheet_write_string(ws, lxw_row_t(fila), 1, utf8(o.titulo).constData(), t);
        const QDateTime fecha = o.fecha ? o.fecha() : FechaServidor();
        worksheet_write_string(ws, lxw_row_t(fila), lxw_col_t(qMax(n - 1, 0)),
                               utf8(fecha.toString(QStringLiteral("dd/MM"))).constData(), t);
        ++fila;
    }
    if (!o.subtitulo.isEmpty()) {
        lxw_format *t = libro.nuevoFormato();
        format_set_font_color(t, kRojo);
        format_set_bold(t);
        // The sheet's font size (11) is set after the title block, so the
        // title and subtitle end at 11, red and bold.
        format_set_font_size(t, 11);
        worksheet_write_string(ws, lxw_row_t(fila), 0, utf8(o.subtitulo).constData(), t);
        ++fila;
    }
    lxw_format *cabecera = libro.nuevoFormato();
    format_set_bold(cabecera);
    format_set_font_color(cabecera, kBlanco);
    format_set_pattern(cabecera, LXW_PATTERN_SOLID);
    format_set_bg_color(cabecera, kAzul);
    format_set_border(cabecera, LXW_BORDER_THIN);
    const int filaCabecera = fila;
    for (int c = 0; c < n; ++c) {
        worksheet_write_string(ws, lxw_row_t(filaCabecera), lxw_col_t(c), utf8(cols[size_t(c)].nombre).constData(), cabecera);
    }

    // Rows.
    std::vector<double> sumas(size_t(n), 0.0);
    const long total = rs.RecordCount();
    long contador = filaCabecera + 1; // 1-based sheet row of the header
    // The rows the sheet holds under the header (and above the totals):
    // the writer leaves out any row past its last one without a word.
    const long filasHoja = o.filasHoja > 0 ? o.filasHoja : long(LXW_ROW_MAX);
    const long caben = filasHoja - (filaCabecera + 1) - (o.camposTotales.isEmpty() ? 0 : 1);
    for (; !rs.Eof(); rs.MoveNext()) {
        if (r.filas >= caben) {
            r.recortado = true;
            break;
        }
        if (o.avance && o.avance(contador, total)) {
            r.cancelado = true;
            break;
        }
        const int filaDatos = int(contador); // 0-based row of this data row
        const bool gris = (filaDatos + 1) % 2 == 1;
        for (int c = 0; c < n; ++c) {
            Columna &col = cols[size_t(c)];
            const auto muestra = [&col](qsizetype largo) { col.largo = std::max(col.largo, largo); };
            const QVariant v = rs.Fields(col.indice).Value();
            const lxw_row_t rr = lxw_row_t(filaDatos);
            const lxw_col_t cc = lxw_col_t(c);
            if (!v.isValid() || v.isNull()) {
                const char *fmt = col.tipo == ado::adInteger ? nullptr : esMoneda(col.tipo) ? kFormatoMoneda : kFormatoTexto;
                worksheet_write_blank(ws, rr, cc, libro.formato(fmt, gris));
            } else if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate) {
                const QDateTime d = v.toDateTime();
                const bool conHora = col.nombre != QLatin1String("FhUltimoCosto") && d.time() != QTime(0, 0);
                if (d.date() < QDate(1900, 1, 1)) {
                    // The sheet's dates start in 1900: an earlier one would
                    // show as "#####"; it is written as the text it shows.
                    const QString texto = d.toString(conHora ? QStringLiteral("dd/MM/yyyy hh:mm:ss")
                                                             : QStringLiteral("dd/MM/yyyy"));
                    worksheet_write_string(ws, rr, cc, utf8(texto).constData(), libro.formato(kFormatoTexto, gris));
                } else {
                    lxw_datetime x = aExcel(d, conHora);
                    worksheet_write_datetime(ws, rr, cc, &x,
                                             libro.formato(conHora ? kFormatoFechaHora : kFormatoFecha, gris));
                }
                muestra(conHora ? 19 : 10);
            } else if (esNumerico(col.tipo) && v.canConvert<double>() && comoTexto(col.tipo) && v.toDouble() != 0) {
                // Excel keeps it as the text it shows, so a total leaves it out.
                const QString texto = vb::CStr(v);
                worksheet_write_string(ws, rr, cc, utf8(texto).constData(), libro.formato(kFormatoTexto, gris));
                muestra(texto.size());
            } else if (esNumerico(col.tipo) && v.canConvert<double>()) {
                const double x = v.toDouble();
                worksheet_write_number(ws, rr, cc, x, libro.formato(esMoneda(col.tipo) ? kFormatoMoneda : nullptr, gris));
                sumas[size_t(c)] += x;
                muestra(largoNumero(x, esMoneda(col.tipo)));
            } else if (v.typeId() == QMetaType::Bool) {
                worksheet_write_boolean(ws, rr, cc, v.toBool() ? 1 : 0, libro.formato(nullptr, gris));
                muestra(5); // FALSE
            } else {
                const QString texto = v.toString();
                if (textoNumerico(texto)) {
                    // A code or number held as text keeps its blanks.
                    worksheet_write_string(ws, rr, cc, utf8(texto).constData(), libro.formato(kFormatoTexto, gris));
                    muestra(texto.size());
                } else {
                    const QString corto = texto.trimmed();
                    worksheet_write_string(ws, rr, cc, utf8(corto).constData(), libro.formato(nullptr, gris));
                    muestra(corto.size());
                }
            }
        }
        ++contador;
        ++r.filas;
    }

    // Totals under the last data row.
    if (!r.cancelado && !o.camposTotales.isEmpty() && r.filas > 0) {
        lxw_format *negrita = libro.nuevoFormato();
        format_set_bold(negrita);
        for (const QString &pieza : o.camposTotales.split(QLatin1Char(','))) {
            for (int c = 0; c < n; ++c) {
                if (cols[size_t(c)].nombre != pieza)
                    continue;
                const QString l = LetraColumnaExcel(c);
                const QString formula = QStringLiteral("=SUM(%1%2:%1%3)").arg(l).arg(filaCabecera + 2).arg(contador);
                worksheet_write_formula_num(ws, lxw_row_t(contador), lxw_col_t(c), utf8(formula).constData(), negrita,
                                            sumas[size_t(c)]);
                cols[size_t(c)].largo = std::max(cols[size_t(c)].largo, largoNumero(sumas[size_t(c)], esMoneda(cols[size_t(c)].tipo)));
            }
        }
    }

    // Each column as wide as the longest text it shows and a margin, as the
    // grid fits its own columns (the bold header is a little wider).
    for (int c = 0; c < n; ++c)
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), std::min(double(cols[size_t(c)].largo) + 2.0, kAnchoMaximo),
                             nullptr);

    const lxw_error e = libro.close();
    if (e != LXW_NO_ERROR) {
        QFile::remove(temporal);
        r.error = QStringLiteral("No se pudo escribir el archivo %1: %2").arg(archivo, QString::fromUtf8(lxw_strerror(e)));
        return r;
    }
    if (QFile::exists(archivo) && !QFile::remove(archivo)) {
        QFile::remove(temporal);
        r.error = QStringLiteral("No se pudo reemplazar el archivo ") + archivo;
        return r;
    }
    if (!QFile::rename(temporal, archivo)) {
        QFile::remove(temporal);
        r.error = QStringLiteral("No se pudo escribir el archivo ") + archivo;
        return r;
    }
    r.escrito = true;
    return r;
}

ResultadoExportacion ExportarExcelPorRS(const QString &SqlConsulta, bool VistaPrevia, const QString &TituloHoja,
                                        const QString &SubtituloHoja, const QString &ArchivoDestino,
                                        const AvanceExportacion &avance, const QString &CamposTotales,
                                        const std::function<void()> &fin)
{
    ResultadoExportacion r;
    ado::Recordset rs;
    gConexion->AbrirRecordset(SqlConsulta, rs, ado::Connection::Nothing(), 0, 1, -1, true);
    if (rs.State() != ado::adStateOpen) {
        r.error = QStringLiteral("consulta");
        return r; // reported by the data layer
    }
    const bool abrir = VistaPrevia || ArchivoDestino.trimmed().isEmpty();
    const QString archivo = abrir ? data::ConBarraFinal(data::CarpetaTemporal()) +
                                        QStringLiteral("Exportacion_%1.xlsx").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss_zzz")))
                                  : ArchivoDestino;
    OpcionesExportacion o;
    o.titulo = TituloHoja;
    o.subtitulo = SubtituloHoja;
    o.camposTotales = CamposTotales;
    o.avance = avance;
    r = EscribirLibroExcel(rs, archivo, o);
    gConexion->CierraRecordset(rs);
    if (fin)
        fin();
    if (r.sinFilas)
        return r;
    if (!r.error.isEmpty()) {
        ui::MsgBox(r.error, vb::vbExclamation, QStringLiteral("Exportar a Excel"));
        return r;
    }
    if (r.recortado)
        ui::MsgBox(QStringLiteral("La planilla no admite m\u00E1s filas: se exportaron las primeras %1 filas de la consulta.")
                       .arg(r.filas),
                   vb::vbExclamation, QStringLiteral("Exportar a Excel"));
    // With no program for the workbook the operator is told where it is.
    if (abrir && !ui::OpenDocument(archivo))
        ui::MsgBox(QStringLiteral("No hay un programa para abrir la planilla. El archivo se guardó en:") + vb::vbCrLf +
                       QDir::toNativeSeparators(archivo),
                   vb::vbInformation, QStringLiteral("Exportar a Excel"));
    return r;
}
