#pragma once
// SQL Server's type rules for expression columns (CAST/CONVERT targets,
// SUM/AVG/MIN/MAX, ISNULL, CASE and COALESCE by type precedence), giving
// the field type, size, precision and scale ADO reports.
#include "platform/ado/Engine.h"
#include "platform/engine/rewrite/SqlServerDialect.h"

#include <QStringList>
#include <optional>

namespace ado {

// probeTypes: the declared types of the statement's probe columns ("" when
// SQLite knows none). The SQL Server type the column has ("numeric(16,2)",
// "money" ...); "" when the rules cannot tell.
QString ResolvedResultType(const ResultType &type, const QStringList &probeTypes);

// SQL Server's type of a op b (+ - * / %) for two declared types ("money",
// "numeric(14,2)", "int" ...); "" when the rules cannot tell.
QString ArithmeticResultType(const QString &op, const QString &a, const QString &b);

// The type SQL Server gives CASE or COALESCE over values of these declared
// types (the highest by precedence; decimals widened to hold them all).
QString PrecedenceResultType(const QStringList &types);

} // namespace ado
