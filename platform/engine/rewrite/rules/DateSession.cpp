#include "platform/engine/rewrite/rules/DateSession.h"

namespace ado {

namespace {

DateSession &loginSession()
{
    thread_local DateSession login;
    return login;
}

thread_local DateSession *current = nullptr;

} // namespace

DateSession &CurrentDateSession() { return current ? *current : loginSession(); }

DateSessionScope::DateSessionScope(DateSession &session) : previous_(current) { current = &session; }

DateSessionScope::~DateSessionScope() { current = previous_; }

bool ApplyDateSetting(DateSession &session, const QString &setting, QString *error, long *number)
{
    const qsizetype space = setting.indexOf(QLatin1Char(' '));
    const QString name = setting.left(space).toUpper();
    QString value = setting.mid(space + 1).trimmed();
    if (value.size() >= 2 && (value.startsWith(QLatin1Char('\'')) || value.startsWith(QLatin1Char('['))
                              || value.startsWith(QLatin1Char('"'))))
        value = value.mid(1, value.size() - 2);
    if (name == "DATEFIRST") {
        bool ok = false;
        const int n = value.toInt(&ok);
        if (!ok || n < 1 || n > 7) {
            *number = 2731;
            *error = QStringLiteral("The DATEFIRST value %1 is outside the range of allowed values. The value must be "
                                    "between 1 and 7.").arg(value);
            return false;
        }
        session.dateFirst = n;
        return true;
    }
    if (name == "DATEFORMAT") {
        const QString f = value.toLower();
        if (f == "dmy")
            session.order = DateOrder::DayMonthYear;
        else if (f == "mdy")
            session.order = DateOrder::MonthDayYear;
        else if (f == "ymd")
            session.order = DateOrder::YearMonthDay;
        else {
            // ydm, myd and dym are SQL Server's too, but this engine reads
            // none of them: refused rather than read in another order
            *number = 2741;
            *error = QStringLiteral("SET DATEFORMAT date order '%1' is not supported.").arg(value);
            return false;
        }
        return true;
    }
    // LANGUAGE: its date order, first day and names
    const QString l = value.toLower();
    if (l == "us_english" || l == "english") {
        session = DateSession{DateOrder::MonthDayYear, 7, true, QStringLiteral("us_english")};
    } else if (l == "british") {
        session = DateSession{DateOrder::DayMonthYear, 1, true, QStringLiteral("British")};
    } else if (l == "spanish" || l == QString::fromUtf8("español")) {
        session = DateSession{};
    } else {
        *number = 2732;
        *error = QStringLiteral("Language '%1' is not supported.").arg(value);
        return false;
    }
    return true;
}

} // namespace ado
