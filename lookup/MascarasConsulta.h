#pragma once
// The two files that configure the lookups, shared with the suite's other
// programs (Windows-1252 text):
//   consultas.tvl     fixed 1202-byte MascaraConsulta records, no header
//                     (1201 bytes when a text-mode copy left LF alone);
//   CONSULTASLEN.TVL  one "table","widths" line (CR LF) per table, the
//                     widths in twips, each followed by "|".
// Both live in the installation's data folder (the program folder may be
// read-only).
#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// One record of the query-definition file.
struct MascaraConsulta {
    QString TituloConsulta;   // 100 bytes
    QString TablaConsulta;    // 100 bytes
    QString ColumnasConsulta; // 500 bytes: "|COL1|COL2|", the first is the search column
    QString FiltroConsulta;   // 500 bytes: a condition without WHERE, or blank
};

namespace consultas {

inline constexpr int kLargoRegistro = 1202;
inline constexpr int kLargoTitulo = 100;
inline constexpr int kLargoTabla = 100;
inline constexpr int kLargoColumnas = 500;
inline constexpr int kLargoFiltro = 500;

// The record's bytes: each field cut or blank-padded to its width, then CR LF.
QByteArray RegistroABytes(const MascaraConsulta &m);
// The fields of 1202 bytes (or fewer: missing bytes read as blanks), padding kept.
MascaraConsulta BytesARegistro(const QByteArray &bytes);
// A field as the readers compare it: characters 0 and 255 removed, trimmed.
QString LimpiaCampo(const QString &campo);

// Every whole record of the file, in order; empty when there is no file.
std::vector<MascaraConsulta> LeeMascaras(const QString &ruta);
// The first record whose cleaned table equals tabla (trimmed, letter case
// ignored); nothing without a file or a match. Stops reading at the match.
std::optional<MascaraConsulta> BuscaMascara(const QString &ruta, const QString &tabla);
// The first record, in file order, that elige accepts; reading stops there.
std::optional<MascaraConsulta> PrimeraMascara(const QString &ruta,
                                              const std::function<bool(const MascaraConsulta &)> &elige);
// Appends the records after the last whole record of the file (a partial
// tail is overwritten), creating the file. Raises run-time error 75 when the
// file cannot be written.
void AgregaMascaras(const QString &ruta, const std::vector<MascaraConsulta> &registros);

// The eleven records every new installation gets, in file order.
const std::vector<MascaraConsulta> &MascarasDefault();

// Installation paths: <data folder>/consultas.tvl and <data folder>/CONSULTASLEN.TVL.
QString RutaMascarasDefault();
QString RutaAnchos();

// The widths text of the table's last line in the width file (letter case
// ignored), nothing when the file or the line is missing.
std::optional<QString> LeeAnchos(const QString &tabla, const QString &ruta = RutaAnchos());
// Makes the width file hold anchos for tabla, keeping every other table's
// line in its order and putting this one last. The file is replaced
// atomically: a failure leaves the old file whole. False when it failed.
bool GrabaAnchos(const QString &tabla, const QString &anchos, const QString &ruta = RutaAnchos());

} // namespace consultas

// ---- the routines of the shared module the program calls by these names
// (those reading the lookup service's path are in MascarasServicio.cpp)

// Appends the eleven default records to the lookup service's
// gRutaMascaraConsultas. Raises the file error to the caller.
void CreaConsultasDefault();
// For "v_mv_tropa" / "V_MV_TROPA_STOCK" (letter case ignored) appends its
// record (TablaConsulta as the caller wrote it) and stores its widths; any
// other name does nothing. Failures end it silently.
void AgregaConsultasTropa(const QString &Tabla);
// The select list (ListaCampos, which keeps the caller's text when no
// record matches and is not blank) and its first column of a table's record.
// A record with a single column gives that column as PrimerCampo.
void CamposDeMascara(const QString &Tabla, QString &ListaCampos, QString &PrimerCampo, int NoUsado = 4);
// Stores one table's widths in the width file (failures ignored).
void GrabaAnchosConsulta(const QString &Tabla, const QString &Anchos);
