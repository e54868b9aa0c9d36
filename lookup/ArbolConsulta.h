#pragma once
// The window-free rules of the tree lookup dialog: the families statement,
// the nodes a result makes (keys, texts, parents), the search over node
// texts, the F5 narrowing of the statement and the value a chosen or
// checked node gives back.
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <vector>

namespace ado {
class Recordset;
}

namespace lookup {

// Key and text of the tree's root.
inline const QString kClaveRaiz = QStringLiteral("A");
inline const QString kTextoRaiz = QStringLiteral("Consulta...");

// The statement names the families view (letter case ignored).
bool EsConsultaFamilias(const QString &sql);

// Every family with a code, in code order, with its description and the
// code of its nearest shorter predecessor (column "relative", Null at the
// top); the database computes the parent.
QString SentenciaFamilias();

// One result row: its code, description and, in the families tree, the
// parent code (Null: the root).
struct FilaArbol {
    QVariant codigo;
    QVariant descripcion;
    QVariant relativo;
};

// The rows of an open result: the code in the first column, the
// description in the second, the parent in "relative" (families). seguir,
// when given, is asked every few rows: false stops, and false is returned.
bool FilasArbol(ado::Recordset &rs, bool familias, std::vector<FilaArbol> &filas,
                const std::function<bool()> &seguir = {});

struct NodoArbol {
    QString clave;
    QString texto;
    QString padre; // key of the node it hangs under
};

// The nodes in the order they are added, root excluded, and what was left
// out or moved.
struct ArbolArmado {
    std::vector<NodoArbol> nodos;
    QStringList huerfanos;  // codes whose parent is not in the tree: under the root
    QStringList repetidos;  // codes listed again: left out
    int sinCodigo = 0;      // rows with an empty or Null code: left out
};

// Families: each row hangs under "A" + its relative. Otherwise (the
// automatic tree) under the longest key already added that begins its own
// key, letter case ignored. seguir, when given, is asked every few rows:
// false stops, with the nodes so far.
ArbolArmado ArmaArbol(const std::vector<FilaArbol> &filas, bool familias, const std::function<bool()> &seguir = {});

// The one warning about the rows left out or moved; empty when none was.
QString AvisoArbol(const ArbolArmado &a);

// A node's code: its key without the first character.
QString CodigoDeClave(const QString &clave);

// The first node (0-based, in the order added) whose code part (text
// before its first "-") or description part (after it), trimmed, begins
// with the text, letter case ignored; -1 when none does.
int BuscaNodo(const QStringList &textos, const QString &texto);

// The statement narrowed by "campo like '%texto%'": put before its ORDER BY
// and joined with " and " when it has a WHERE already (both at the top
// level of the statement). The text enters as a quoted literal; "%" and "_"
// keep their LIKE meaning.
QString ReconsultaArbol(const QString &sql, const QString &campo, const QString &texto);

// The value accept returns for a single choice of the node with this code:
// the code looked up in the table of the returned column (IDFAMILIA,
// IDPOSICION, CODIGO) and that row's value; empty when not found, for the
// root's empty code and for any other column.
QString ValorElegidoArbol(const QString &campoDevuelto, const QString &codigo);

// The value a checked node adds to Valores; false when it adds none.
bool ValorMarcadoArbol(const QString &campoDevuelto, const QString &codigo, QString &valor);

} // namespace lookup
