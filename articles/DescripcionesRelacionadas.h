#pragma once
// The descriptions of related codes beside the code boxes of the article
// edit forms (the category's name beside its code, the unit's beside the
// unit), and the choice of lookup for a code box. Driven by the forms'
// design data: a box's Tag names the table its codes come from, a label's
// DataField the code it describes and its Tag the description column.
#include <QString>

#include <functional>
#include <optional>
#include <vector>

struct CajaRelacion {
    QString DataField;
    QString Tag;
    QString Texto;
};

struct EtiquetaRelacion {
    QString DataField;
    QString Tag;
};

// What one label is to show after a refresh.
struct TextoEtiqueta {
    std::size_t etiqueta = 0;       // position in the label list
    QString caption;                // "..." for an empty code
    std::optional<QString> toolTip; // unchanged when absent
};

class DescripcionesRelacionadas {
public:
    // The description of a code: table, code (trimmed), description column
    // and key column; "" when no row matches.
    using Lector = std::function<QString(const QString &tabla, const QString &codigo, const QString &columna,
                                         const QString &clave)>;

    // Reads through the main connection's DatosTabla (text value, trimmed
    // comparison; the code enters the statement as a quoted literal).
    static QString LeeDescripcion(const QString &tabla, const QString &codigo, const QString &columna,
                                  const QString &clave);

    // The key column of a label's DataField: the unit columns of barcodes,
    // purchase and stock map to IDUNIDAD, the account and pricing-policy
    // columns to CODIGO.
    static QString ColumnaClave(const QString &dataFieldEtiqueta);

    // Every label paired (by DataField) with every box that has a lookup
    // table other than "FECHA", in list order.
    static std::vector<TextoEtiqueta> Calcula(const std::vector<EtiquetaRelacion> &etiquetas,
                                              const std::vector<CajaRelacion> &cajas,
                                              const Lector &lector = LeeDescripcion);
};
