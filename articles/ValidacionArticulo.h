#pragma once
// The field rules of the article edit forms, without a window: which rule a
// box meets (by its bound column), the messages of every rule, the formula
// of a price box, the suspended mark and the key filter of the price boxes.
// The standard form and the hotel form share them; the few places where the
// hotel form differs are flags of VarianteValidacion.
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

class cFormulas;

enum class ReglaCampo { Codigo, TasaIVA, Descripcion, Unidad, ClasePrecio, Numero, Ninguna };

struct VarianteValidacion {
    // The hotel form requires the description whenever the box is checked;
    // the standard form only during a save.
    bool descripcionSiempre = false;
    // The hotel form reads a Null suspended mark as not suspended.
    bool nuloEsActivo = false;
};

namespace mensajes {
inline const QString FaltaCodigo = QStringLiteral(" Debe informar el Codigo!");
inline const QString CodigoUsado =
    QStringLiteral(" El Codigo informado ya fue utilizado, por favor cambie el mismo y vuelva a grabar!");
inline const QString TasaFueraDeRango =
    QStringLiteral("Alicuota de IVA debe ser Mayor o Igual a 0 y menor o igual a 100");
inline const QString TasaNoHabilitada = QStringLiteral("Alicuota de IVA no habilitada en configuración");
inline const QString FaltaDescripcion = QStringLiteral(" Debe informar la Descripción! ");
inline const QString FaltaUnidad = QStringLiteral("Debe Informar la Unidad!!!");
inline const QString TituloAviso = QStringLiteral("Aviso al operador...");
inline const QString DadoDeBaja = QStringLiteral("Este articulo fue dado de baja");
inline const QString TituloDadoDeBaja = QStringLiteral("Atencion");
inline const QString PreguntaReactivar = QStringLiteral("Desea darlo de alta nuevamente?");
inline const QString TituloPregunta = QStringLiteral("Aviso al operador");
// "El valor del campo <field> es Incorrecto"
QString ValorIncorrecto(const QString &campo);
// "La fórmula del campo <field> divide por cero"
QString DivisionPorCero(const QString &campo);
// "El código <code> no existe en <table's name>."
QString CodigoInexistente(const QString &codigo, const QString &nombreTabla);
inline const QString CodigoLargo = QStringLiteral("El código no puede tener más de 25 caracteres.");
inline const QString CodigoConControl =
    QStringLiteral("El código no puede contener tabulaciones, saltos de línea ni otros caracteres de control.");
} // namespace mensajes

// The table a code box's codes come from (category, unit, brand, family,
// currency, supplier): where to look a code up and how to name it.
struct TablaRelacionada {
    QString tabla;
    QString clave;   // key column
    QString nombre;  // for the operator: "Rubros", "Unidades de Medida" ...
};

class ValidacionArticulo {
public:
    // The related table of a box by its Tag (letter case ignored); none for
    // a box without one or whose Tag is a lookup of another kind (the
    // article code, dates, price classes, documents).
    static std::optional<TablaRelacionada> Relacion(const QString &dataField, const QString &tag);
    // Whether a code is in its table, compared trimmed; nullopt when it
    // could not be read (the data layer reported why).
    using ExisteCodigo = std::function<std::optional<bool>(const TablaRelacionada &, const QString &codigo)>;
    static std::optional<bool> ExisteEnRelacion(const TablaRelacionada &t, const QString &codigo);
    // The message for a code that is not in its box's table; empty when it
    // is, when the box is empty or has no related table, or when the table
    // could not be read.
    static QString ValidaRelacion(const QString &texto, const QString &dataField, const QString &tag,
                                  const ExisteCodigo &existe = ExisteEnRelacion);

    // The rule of a box by its trimmed DataField (letter case ignored), tried
    // in the order code, tax rate, description, unit, price class, number. A
    // price box is one bound to a class display name or to PRECIO1 .. PRECIO8;
    // a number box one bound to Impuestos, Costo or CantidadPropuesta.
    static ReglaCampo Regla(const QString &dataField, const QStringList &nombresClases);
    // PRECIO1 .. PRECIO8 (letter case ignored).
    static bool EsColumnaPrecio(const QString &dataField);

    // Each check answers the message to show, empty when the text passes.
    // A rate of 0 passes without looking at the settings; a text that is
    // not a number is refused as out of range (it would be stored as 0);
    // esTasaIVA tells whether a rate is enabled.
    static QString ValidaTasaIVA(const QString &texto, const std::function<bool(float)> &esTasaIVA);
    static QString ValidaDescripcion(const QString &texto, bool grabando, const VarianteValidacion &v = {});
    static QString ValidaUnidad(const QString &texto);
    // A number box: empty or a number its column can hold passes; anything
    // else is refused (ValorIncorrecto), since the save writes it as a
    // number and would store 0 in place of what was typed, or stop.
    static QString ValidaNumero(const QString &texto, const QString &dataField);
    // Whether a number text is within money's range (+-922,337,203,685,477.5807).
    static bool CabeEnMoneda(const QString &texto);
    // A code for a new article: refused (its message) when it holds a
    // control character (tab, carriage return, line feed, escape ...).
    static QString ValidaCodigoNuevo(const QString &codigo);

    // A price box's text computed as a formula. ok false: the result is not
    // a number or is outside money's range, mensaje says so and the box
    // keeps what was typed.
    struct Precio {
        bool ok = true;
        QString texto;
        QString mensaje;
    };
    // A division by zero is told by the box's caption (nombre) when it has
    // one, the operator's name for it; a value refused by its DataField.
    static Precio EvaluaPrecio(cFormulas &evaluador, const QString &texto, const QString &dataField,
                               const QString &nombre = QString());

    // The article's suspended mark, read as text: true unless FALSE, FALSO,
    // 0, NO or N; a Null reads as an empty text, hence as suspended.
    static bool EstaSuspendido(const QVariant &suspendido, const VarianteValidacion &v = {});

    // Key filter of a price box: the character to let through (0 refuses
    // it). Digits, signs, operators, parentheses, blanks and letters pass so
    // that a formula can be typed. "." and "," pass as typed (the box's
    // number is read by the settings' rule when it is left, or refused).
    // Backspace and the editing shortcuts (Ctrl+A, C, V, X, Y, Z) pass;
    // Enter is swallowed by the caller.
    static int FiltraTeclaPrecio(const QString &textoCaja, int keyAscii, QChar separador);
};
