#include "platform/engine/rewrite/rules/DateSession.h"
#include "platform/engine/rewrite/rules/Rules.h"

namespace ado::dialect {

void dateSettingRule(const Seq &part, int second, DialectStatement &d)
{
    const QString setting = part[second].tok.text.toUpper();
    const QString value = render(trimmedSeq(part, size_t(second) + 1, part.size())).trimmed();
    d.kind = DialectStatement::DateSetting;
    d.sql = setting + QLatin1Char(' ') + value;
    if (setting == "DATEFIRST")
        return;  // set when the statement runs
    QString error;
    long number = 0;
    DateSession parsed = CurrentDateSession();
    if (ApplyDateSetting(parsed, d.sql, &error, &number))
        CurrentDateSession().order = parsed.order;
}

} // namespace ado::dialect
