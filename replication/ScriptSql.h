#pragma once
// The text rules of the SQL script runner: how a script file is read and
// cut, which commands need the operator key, the date and database
// placeholders and the error log's name and blocks. No database and no
// window here, so every rule is tested on its own.
#include "data/DialectoSql.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace scriptsql {

// The lines of a script file: Windows-1252 text (UTF-8 when the file begins
// with its mark, or when its bytes beyond ASCII are valid UTF-8), lines
// ended by CR LF, LF or a lone CR. A last line without
// an end counts; an empty file has none.
QStringList LeeLineas(const QByteArray &bytes);
// The same lines as views of the file's whole text, which holds them.
struct TextoScript {
    QString texto;
    std::vector<QStringView> lineas;
};
TextoScript LeeTexto(const QByteArray &bytes);

// Where a batch's text is at the end of each line read, as the SQL
// tokenizer reads it: in the open, inside a literal, a quoted name or a
// (nested) block comment.
class Lexico {
public:
    void Lee(QStringView linea);
    bool Fuera() const { return estado_ == Estado::Fuera; }
    // The line starts with INSERT, BEGIN, COMMIT, ROLLBACK or SET (any case)
    // as a word of its own.
    static bool EmpiezaFila(QStringView linea);

private:
    enum class Estado { Fuera, Literal, Nombre, Corchete, Comentario };
    Estado estado_ = Estado::Fuera;
    int anidado_ = 0;  // block comments open
};

// The same lines read from the file a few at a time, never all held: the
// text form is told by a first read of the bytes (as LeeTexto tells it),
// and a line can be read again from its byte position.
class LectorScript {
public:
    // False when the file cannot be opened or read.
    bool Abre(const QString &ruta);
    // The next line without its end; false past the last.
    bool Linea(QString &linea);
    // Where the next line starts, to come back to it with Ir.
    qint64 Posicion() const { return bloque_ + at_; }
    void Ir(qint64 posicion);
    // The file's lines.
    qsizetype Lineas() const { return lineas_; }

private:
    bool Llena();
    QString Decodifica(QByteArrayView bytes, qint64 inicio) const;

    QFile archivo_;
    QByteArray buf_;
    qint64 bloque_ = 0;  // the file offset of buf_[0]
    qsizetype at_ = 0;
    bool fin_ = false;   // buf_ holds the file's end
    bool ascii_ = true;
    bool utf8_ = false;
    bool marca_ = false;
    qsizetype lineas_ = 0;
};

// A line whose trimmed text begins with the UTF-8 byte-order mark (read as
// Windows-1252: "ï»¿", or as UTF-8) becomes its trimmed text without the mark.
QString QuitaMarcaUtf8(const QString &linea);
QStringView QuitaMarcaUtf8(QStringView linea);

// Batch mode: the line ends a batch ("GO" or "/" alone, any case).
bool EsSeparadorLote(QStringView linea);
// Line mode: the line is "GO" alone or followed by a count ("GO 3").
bool EsSeparadorLinea(const QString &linea);

// The first DROP TABLE or TRUNCATE TABLE command of the text that needs the
// operator key ("DROP TABLE MA_ARTICULOS": its words as written, the
// object's name as written); empty when none does. The text is read as
// SQL: words split by blanks, line ends or comments still make the
// command, while comments and literals are not commands. Each object of a
// list is judged on its own, so an exempt one (the suite's work tables and
// the temporary #TTEmp, by their exact names) excuses only itself. A
// literal that the text may run (the text holds EXEC, EXECUTE or
// sp_executesql) is judged as SQL too.
QString ComandoQuePideClave(const QString &texto);

// Every <DATE>, <NOW>, <DATE+YEAR>, <DATE-YEAR> and <DATABASE> (any case),
// in that order. The dates are written in the engine's own text forms
// (DialectoSql::FormatoFecha and FormatoFechaHora), which it reads the same
// whatever its language or date settings: <DATE+YEAR> and <DATE-YEAR> are
// the first day of the current month one year later or earlier, written as
// <DATE>; <DATABASE> is the database name in capitals.
QString ReemplazaMarcadores(const QString &texto, const QDateTime &ahora, const QString &baseDatos,
                            const data::DialectoSql &dialecto);

// The script opens, ends or asks about transactions itself: a line holds
// TRAN, TRANSACTION, COMMIT, ROLLBACK, SAVEPOINT, RELEASE, XACT_ABORT,
// XACT_STATE or @@TRANCOUNT (any case) as a whole word, as the regular
// expression \b(...)\b reads one.
bool ManejaTransacciones(const std::vector<QStringView> &lineas);
bool ManejaTransacciones(const TextoScript &script);
bool ManejaTransacciones(QStringView linea);

// "Script" + hour + minute + second without leading zeros + ".TXT".
QString NombreLog(const QTime &hora);

// One block of the error log: asterisks, date and time, the error, the
// text as run; CR LF line ends.
QString BloqueLog(const QDateTime &momento, long nativo, const QString &descripcion, const QString &texto);
// The block's lines before the text and after it, for a text written to
// the log in parts.
QString BloqueLogInicio(const QDateTime &momento, long nativo, const QString &descripcion);
QString BloqueLogFin();

// Native numbers never logged: an object that does not exist yet (208) or
// already exists (index 1913, primary key 1779, default 1781, object 2714,
// numbered procedure 2729).
bool ErrorEsperado(long nativo);

// The fixed definitions of the per-user accounts view written in place of
// the script's own in the suite's full and views scripts.
QString VistaCuentasConfidencial();
QString VistaCuentasSimple();

} // namespace scriptsql
