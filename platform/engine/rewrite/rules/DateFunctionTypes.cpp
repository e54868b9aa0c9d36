#include "platform/engine/rewrite/rules/Conversions.h"
#include "platform/engine/rewrite/rules/DateFunctionTypes.h"
#include "platform/engine/rewrite/rules/ExpressionTypes.h"

namespace ado::dialect {

void DateaddSourceType(Node &group, const ExpressionTypes &types)
{
    Seq &args = group.kids;
    std::vector<int> commas;
    for (int k = 0; k < int(args.size()); ++k)
        if (args[k].is(T::Comma))
            commas.push_back(k);
    if (commas.size() != 2)
        return;
    const QString full = types.typeOf(args, commas[1] + 1, int(args.size()) - 1).simplified().toLower();
    const QString type = ExpressionTypes::baseOf(full).toLower();
    if (type != "date" && type != "time" && type != "smalldatetime" && type != "datetime2")
        return;
    args.push_back(leafOf(T::Comma, QStringLiteral(",")));
    // time(n) and datetime2(n) with their decimals
    args.push_back(leafOf(T::String, QuoteSqlString(type == "time" || type == "datetime2" ? full : type)));
}

QString DateFunctionType(const QString &name)
{
    if (name == "DATEFROMPARTS" || name == "EOMONTH")
        return QStringLiteral("date");
    if (name == "DATETIMEFROMPARTS" || name == "GETUTCDATE")
        return QStringLiteral("datetime");
    if (name == "DATETIME2FROMPARTS" || name == "SYSDATETIME" || name == "SYSUTCDATETIME")
        return QStringLiteral("datetime2");
    if (name == "SMALLDATETIMEFROMPARTS")
        return QStringLiteral("smalldatetime");
    if (name == "TIMEFROMPARTS")
        return QStringLiteral("time");
    if (name == "DATEDIFF_BIG")
        return QStringLiteral("bigint");
    if (name == "ISDATE")
        return QStringLiteral("int");
    return {};
}

} // namespace ado::dialect
