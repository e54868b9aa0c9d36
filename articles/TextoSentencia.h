#pragma once
// Codes and texts as the article statements write them: codes right-aligned
// to their column's width, texts as quoted literals.
#include "data/DialectoSql.h"
#include "platform/util/UtilTexto.h"

#include <QString>

namespace textosql {

inline QString alinea(const QString &t, int ancho) { return util::UtilTexto::AlinearDerecha(t.trimmed(), ancho); }
inline QString literal(const QString &t) { return data::DialectoSql::LiteralTexto(t); }

} // namespace textosql
