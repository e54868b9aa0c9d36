#pragma once
// The spreadsheet export (ModExportarExcel): the rows of a query written
// into a real .xlsx workbook: an optional title block, a bold formatted
// header row, one sheet row per result row with a number or date format
// per value, a grey fill on every other row and optional column totals as
// SUM formulas. The workbook is then opened with the desktop (preview) or
// saved to the chosen file, which is replaced only once the new workbook
// is complete.
#include <QDateTime>
#include <QString>
#include <functional>

namespace ado {
class Recordset;
}

// Progress of the row walk: the row counter and the result's row count;
// true asks to stop (the rows written so far are kept, no totals).
using AvanceExportacion = std::function<bool(long fila, long total)>;

struct OpcionesExportacion {
    QString titulo;
    QString subtitulo;
    QString camposTotales;                // comma list of field names, exact
    AvanceExportacion avance;             // may be empty
    std::function<QDateTime()> fecha;     // the title's date; the server's when empty
    long filasHoja = 0;                   // the sheet's rows (0: the workbook's 1,048,576)
};

struct ResultadoExportacion {
    bool sinFilas = false;    // nothing to export: no workbook
    bool cancelado = false;
    bool escrito = false;     // the file is complete in its place
    long filas = 0;           // data rows written
    bool recortado = false;   // the sheet was full: the rows after filas were left out
    QString error;            // why the workbook could not be written
};

// The column letters of a 0-based column index: A .. Z, AA .. AZ, BA ...
QString LetraColumnaExcel(int indice);

// Writes the recordset's rows from its current position into a workbook at
// archivo (through a temporary file beside it).
ResultadoExportacion EscribirLibroExcel(ado::Recordset &rs, const QString &archivo, const OpcionesExportacion &o);

// ExportarExcelPorRS: opens the query on the main connection and exports it.
// With vistaPrevia, or without a destination, the workbook is written to
// the temporary folder and opened with the desktop; otherwise it is saved
// as archivoDestino. A write failure is told to the user. fin, when given,
// runs once the rows are written, before the workbook is opened or anything
// is shown: the caller's progress notice closes there.
ResultadoExportacion ExportarExcelPorRS(const QString &SqlConsulta, bool VistaPrevia, const QString &TituloHoja,
                                        const QString &SubtituloHoja, const QString &ArchivoDestino,
                                        const AvanceExportacion &avance, const QString &CamposTotales,
                                        const std::function<void()> &fin = {});
