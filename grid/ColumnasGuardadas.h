#pragma once
// The grid's saved column set: one row of TA_CONFIG_FORM per program,
// command line and user, found by FORMULARIO, USUARIO and NOMBRE.
#include <QString>

class DB_Dll;

namespace columnas {

// The program's command line as the suite passes it (the text after the
// executable's name). Tests and the start-up may set it.
QString LineaComandos();
void EstableceLineaComandos(const QString &texto);

// The command line without its "@Password" item: from the key (any case)
// through the next ";", or to the end when no ";" follows.
QString SinPassword(const QString &lineaComandos);
// FORMULARIO: executable name and command line without the password, cut
// to 100 characters.
QString Formulario(const QString &ejecutable, const QString &lineaComandos);

// VALOR: the select list with "," written "|" and blanks removed, except
// inside bracketed names; and back.
QString ValorGuardado(const QString &camposSel);
QString CamposDeValor(const QString &valor);

QString SentenciaLeer(const QString &formulario, const QString &usuario);
QString SentenciaBorrar(const QString &formulario, const QString &usuario);
QString SentenciaGrabar(const QString &formulario, const QString &usuario, const QString &camposSel);

// Reads the stored set of this program, command line and user (the
// connection's login) into camposSel; leaves it as it was when there is no
// row. Every step runs on its own.
void LeerCampos(DB_Dll &db, QString &camposSel);
// Replaces the stored row with camposSel, in one transaction: a statement
// that fails leaves the stored row as it was. Nothing is shown; true when
// the new row was stored.
bool GrabaCampos(DB_Dll &db, const QString &camposSel);

} // namespace columnas
