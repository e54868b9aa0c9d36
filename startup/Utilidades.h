#pragma once
// Small shared procedures: file existence and copying, yes/no texts, the
// date and time format texts of the error and entry rows, exchange rates,
// money formatting, the server's date and opening documents.
#include "platform/vb/Moneda.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

// True when the file opens for reading (a folder does not).
bool ExisteArchivo(const QString &Ruta);
// The same test on the path with every double quote removed.
bool ExisteArchivoSinComillas(const QString &Ruta);

// With PorDefecto True: true unless FALSE, FALSO, 0, NO, N; with False (or
// Null): false unless TRUE, VERDADERO, -1, 1, SI, S. Case ignored, no trim.
bool EsVerdadero(const QString &Texto, const QVariant &PorDefecto);

QString FmtFechaHora(); // "dd/mm/yy hh:mm"
QString FmtFecha();     // "dd/mm/yy"
QString FmtHora();      // "hh:mm"

// Rate of currency 1..5 at a date: the row at exactly that date and time,
// else the latest one before it; 1 for an empty code, a code outside 1 to
// 5, no row or a failed lookup (reported by the data layer). Moneda is
// trimmed in place; an empty FechaHora becomes today's short date.
vb::Moneda CotizacionMoneda(QString &Moneda, QString &FechaHora);

// Decimales: -3 the text unchanged, -2 none, -1 the setting
// CantidadDecimales, 0 the system's currency digits, else that many.
QVariant FmtMoneda(const QString &Valor, int Decimales, bool Miles);

// Copies the whole file (any size) over the destination.
bool CopiarArchivo(const QString &Origen, const QString &Destino);

// The server's date and time (seconds, no fractions); when the server
// gives none, FECHAOPERHASTA under UTILIZARFECHADIA, else the local clock.
QDateTime FechaServidor();

// Opens the file with its associated program.
void AbrirDocumento(const QString &Ruta, bool Minimizado = false);
