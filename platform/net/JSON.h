#pragma once
// A lenient JSON reader for the web services' answers.
// Besides standard JSON it takes single-quoted strings and keys, bare keys,
// missing commas, parentheses around values and // or /* */ comments. It
// never raises: problems go to gErroresJSON and the reader returns what it
// has built so far.
#include "platform/vb/DecimalVB.h"

#include <QHash>
#include <QList>
#include <QString>

#include <memory>

class ValorJSON;

// An object: keys compared exactly, kept in the order they came.
class DiccionarioJSON {
public:
    // Raises 457 when the key is already there.
    void Add(const QString &clave, ValorJSON valor);
    bool Exists(const QString &clave) const { return Buscar(clave) >= 0; }
    // The member's value, or the empty value when the key is missing.
    ValorJSON Item(const QString &clave) const;
    qsizetype Count() const { return claves_.size(); }
    const QList<QString> &Keys() const { return claves_; }

private:
    // Answers' objects have a handful of members: they are searched in
    // order, and only a large object gets a hash of its keys.
    static constexpr qsizetype kIndiceDesde = 16;
    qsizetype Buscar(const QString &clave) const;

    QList<QString> claves_;
    QList<ValorJSON> valores_;
    QHash<QString, qsizetype> indice_; // empty below kIndiceDesde members
};

// An array, indexed from 1.
class ColeccionJSON {
public:
    void Add(ValorJSON valor);
    qsizetype Count() const { return items_.size(); }
    // Raises 9 outside 1..Count.
    ValorJSON Item(qsizetype indice) const;

private:
    QList<ValorJSON> items_;
};

class ValorJSON {
public:
    // Nada: no value at all (what LeerJSON gives for a text that is not an
    // object or an array). Vacio: the empty value (a number cut off by the
    // end of the text, an invalid null).
    enum class Tipo { Nada, Vacio, Nulo, Booleano, Numero, Texto, Objeto, Arreglo };

    ValorJSON() = default;
    static ValorJSON Vacio();
    static ValorJSON Nulo();
    static ValorJSON Booleano(bool b);
    static ValorJSON Numero(const DecimalVB &d);
    static ValorJSON Texto(const QString &s);
    static ValorJSON Objeto(std::shared_ptr<DiccionarioJSON> d);
    static ValorJSON Arreglo(std::shared_ptr<ColeccionJSON> c);

    Tipo tipo() const { return tipo_; }
    bool EsNada() const { return tipo_ == Tipo::Nada; }
    bool EsObjeto() const { return tipo_ == Tipo::Objeto; }
    bool EsArreglo() const { return tipo_ == Tipo::Arreglo; }

    bool booleano() const { return bool_; }
    const DecimalVB &numero() const { return numero_; }
    const QString &texto() const { return texto_; }
    std::shared_ptr<DiccionarioJSON> objeto() const { return objeto_; }
    std::shared_ptr<ColeccionJSON> arreglo() const { return arreglo_; }

    // The value as the form reads a member into a text box: texts as they
    // are, numbers with "." as the point, flags as True/False, null and the
    // empty value as "". Objects and arrays give "".
    QString ComoTexto() const;

private:
    Tipo tipo_ = Tipo::Nada;
    bool bool_ = false;
    DecimalVB numero_;
    QString texto_;
    std::shared_ptr<DiccionarioJSON> objeto_;
    std::shared_ptr<ColeccionJSON> arreglo_;
};

namespace json {
// Problems of the last LeerJSON, one entry per problem, each ended by CR LF
// (except "Invalid JSON", set alone).
extern QString gErroresJSON;

// The object or array of the text's first value, or no value when the text
// does not start with "{" or "[" after blanks, or nests deeper than the
// reader goes (512 levels; one entry says so). What follows it is ignored.
ValorJSON LeerJSON(const QString &texto);

// The readers, each on a 1-based position shared by reference. They raise
// the run-time errors the object and array readers record.
std::shared_ptr<DiccionarioJSON> LeerObjetoJSON(const QString &t, qsizetype &pos);
std::shared_ptr<ColeccionJSON> LeerArregloJSON(const QString &t, qsizetype &pos);
ValorJSON LeerValorJSON(const QString &t, qsizetype &pos);
QString LeerCadenaJSON(const QString &t, qsizetype &pos);
ValorJSON LeerNumeroJSON(const QString &t, qsizetype &pos);
bool LeerBooleanoJSON(const QString &t, qsizetype &pos);
ValorJSON LeerNuloJSON(const QString &t, qsizetype &pos);
QString LeerClaveJSON(const QString &t, qsizetype &pos);
void SaltarBlancosJSON(const QString &t, qsizetype &pos);
} // namespace json
