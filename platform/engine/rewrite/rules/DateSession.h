#pragma once
// The session settings that change how dates read and name themselves:
// SET DATEFORMAT, SET DATEFIRST and SET LANGUAGE. The engine emulates the
// program's Spanish login (day-month-year, weeks from Monday, Spanish
// names) until a batch sets them otherwise; they last for the connection,
// as on SQL Server. The connection that runs installs its settings for the
// thread while it adapts and runs a text (DateSessionScope).
#include "platform/engine/rewrite/rules/Dates.h"

#include <QString>

namespace ado {

struct DateSession {
    DateOrder order = DateOrder::DayMonthYear;
    int dateFirst = 1;    // 1 Monday .. 7 Sunday
    bool english = false; // month and day names
    QString language = QStringLiteral("Español");

    bool isDefault() const { return order == DateOrder::DayMonthYear && dateFirst == 1 && !english; }
};

// The settings of the connection running on this thread (the login's when
// none runs).
DateSession &CurrentDateSession();

// Installs a connection's settings for the scope.
class DateSessionScope {
public:
    explicit DateSessionScope(DateSession &session);
    ~DateSessionScope();
    DateSessionScope(const DateSessionScope &) = delete;
    DateSessionScope &operator=(const DateSessionScope &) = delete;

private:
    DateSession *previous_;
};

// Applies "DATEFIRST n", "DATEFORMAT dmy" or "LANGUAGE name" to the
// settings; false, with SQL Server's error text and number, for a value it
// does not take.
bool ApplyDateSetting(DateSession &session, const QString &setting, QString *error, long *number);

// Weekday 1..7 of a day of the week (1 Monday .. 7 Sunday) under DATEFIRST.
inline int WeekdayUnder(int isoDay, int dateFirst) { return (isoDay - dateFirst + 7) % 7 + 1; }

} // namespace ado
