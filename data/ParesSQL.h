#pragma once
// The statement write layer: a save collects its columns as field/value
// pairs (each value already an SQL literal) and turns them into one INSERT
// or UPDATE, appended to the statement list that the transactional runner
// sends as one script.
#include "platform/ado/Recordset.h"

#include <QString>
#include <QVariant>
#include <vector>

struct ParCampoValor {
    QString NombreCampo;  // the column name (brackets removed by AgregaParSegunTipo)
    QString ValorSQL;     // "Null", a quoted text, or a number with "." as decimal separator
};

// The shared pair list of the next statement. Not started (never sized or
// erased) until a pair is added with Nuevo; adding to a list not started
// raises run-time error 9.
class ListaPares {
public:
    bool Iniciada() const { return iniciada_; }
    void Borra();      // not started
    void Reinicia();   // one pair, both fields empty
    // Raise 9 when the list is not started.
    std::vector<ParCampoValor> &Pares();
    const std::vector<ParCampoValor> &Pares() const;
    long Count() const { return long(pares_.size()); }
    ParCampoValor &operator[](long i) { return Pares().at(size_t(i)); }

private:
    bool iniciada_ = false;
    std::vector<ParCampoValor> pares_;
};

extern ListaPares gParesSQL;

// A statement list: the caller sizes it to one empty element before the
// first statement; empty elements are skipped when the script runs.
using ListaSentencias = std::vector<QString>;

// Adds one pair. Valor "NULL" in any case gives Null; otherwise the main
// connection's SQLValue of the value for Tipo ("'" text, "@" number), with
// apostrophes inside a text doubled. A date value gives the engine's date
// literal. A value that cannot be made (Overflow) raises and adds no pair;
// with Nuevo the list is then started and empty.
void AgregaParSQL(const QString &Campo, const QVariant &Valor, const QString &Tipo, bool Nuevo);
// The literal kind chosen from the type of column Campo in Rs.
void AgregaParSegunTipo(const ado::Recordset &Rs, const QString &Campo, const QString &Valor, bool Nuevo);
// One UPDATE (with " WHERE " put before a condition that has none; the
// caller's condition keeps it) or INSERT from the pairs, appended to the
// list followed by one empty element; the pairs are reset unless Conservar.
void ArmaSentenciaScript(ListaPares &Pares, ListaSentencias &Sentencias, const QString &Tabla, bool EsUpdate,
                         QString &Condicion, bool Conservar);
void ArmaSentenciaScript(ListaPares &Pares, ListaSentencias &Sentencias, const QString &Tabla, bool EsUpdate,
                         const QString &Condicion = QString(), bool Conservar = false);
// Appends "(names) VALUES (values)"; Borrar erases the pairs (not started).
void ArmaListaInsert(QString &Texto, ListaPares &Pares, bool Borrar);

namespace data {
// util::UtilTexto::AlinearDerecha: the trimmed text right-aligned to the
// width with leading blanks (longer texts whole).
QString AlinearDerecha(const QString &texto, int ancho);
}
