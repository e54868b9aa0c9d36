#pragma once
// The settings store: one row per key of TA_CONFIGURACION, in the main
// database (Cfg, GrabaDfg) and in the statistics database (CfgQV,
// GrabaCfgQV). Read afresh on every call. A missing key reads as one blank
// " ", an empty or Null value as "", and Cfg on a main connection that is
// not open as "" (a read not made: counted in the connection's failures).
#include <QString>
#include <QVariant>

// The main database's settings table used by Cfg and GrabaDfg; Cfg sets it
// to "TA_CONFIGURACION" when blank, the start-up settings load to
// "ta_configuracion".
extern QString gTablaConfiguracion;

// ValorAux receives the row's auxiliary value ("" for a missing key; left
// untouched when the main connection is not open).
QString Cfg(const QString &Clave, QString &ValorAux);
QString Cfg(const QString &Clave);
// As Cfg, for a caller that must not take a failed read for a value: false
// when the read failed (reported as Cfg reports it). Valor as Cfg gives it.
bool CfgLeida(const QString &Clave, QString &Valor);

// Adds or updates the row of the key (stored trimmed and upper-cased);
// Borrar -1 deletes an existing row. Errors are ignored step by step.
void GrabaDfg(const QString &Clave, const QVariant &Valor, const QString &ValorAux = QString(),
              bool PoliticaNegocio = false, const QString &Grupo = QString(), bool UsaTrim = true,
              short Borrar = 0);

QString CfgQV(const QString &Clave, QString &ValorAux);
QString CfgQV(const QString &Clave);

// As GrabaDfg on the statistics database, without deleting; the auxiliary
// value is always stored, trimmed.
void GrabaCfgQV(const QString &Clave, const QVariant &Valor, const QString &ValorAux = QString(),
                bool PoliticaNegocio = false, const QString &Grupo = QString(), bool UsaTrim = true);
