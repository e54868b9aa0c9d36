/*
 * Holds the one set of regional settings that the runtime shares, and builds sets either from
 * fixed Spanish defaults or from the machine's locale. Building a set does not install it;
 * SetRegional does that. Readers get a reference to the shared object, so they see later
 * replacements too.
 */
#include "platform/vb/Regional.h"

#include <QLocale>

namespace vb {

namespace {

// Created on first use, so it is ready even when another file's static initialiser asks for it.
Regional &current()
{
    static Regional settings;
    return settings;
}

} // namespace

Regional::Regional()
    : monthNames({"enero", "febrero", "marzo", "abril", "mayo", "junio", "julio", "agosto",
                  "septiembre", "octubre", "noviembre", "diciembre"}),
      monthAbbrevs({"ene", "feb", "mar", "abr", "may", "jun", "jul", "ago", "sep", "oct", "nov", "dic"}),
      dayNames({"domingo", "lunes", "martes", "miércoles", "jueves", "viernes", "sábado"}),
      dayAbbrevs({"dom", "lun", "mar", "mié", "jue", "vie", "sáb"})
{
}

Regional Regional::FromSystem()
{
    const QLocale loc = QLocale::system();
    Regional r;
    const QString dec = loc.decimalPoint();
    const QString grp = loc.groupSeparator();
    if (dec.size() == 1)
        r.decimal = dec.at(0);
    // The two separators must differ. If the locale gives "," as decimal and no usable group
    // separator, the default "," would clash, so thousands becomes ".".
    if (grp.size() == 1 && grp != dec)
        r.thousands = grp.at(0);
    else if (r.thousands == r.decimal)
        r.thousands = r.decimal == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
    const QString sym = loc.currencySymbol();
    if (!sym.isEmpty())
        r.currencySymbol = sym;
    // Month-first locales keep their order in the short date.
    const QString fmt = loc.dateFormat(QLocale::ShortFormat).toLower();
    const qsizetype m = fmt.indexOf(QLatin1Char('m'));
    const qsizetype d = fmt.indexOf(QLatin1Char('d'));
    if (m >= 0 && d >= 0 && m < d)
        r.shortDate = QStringLiteral("mm/dd/yyyy");
    for (int i = 1; i <= 12; ++i) {
        r.monthNames[i - 1] = loc.monthName(i, QLocale::LongFormat);
        r.monthAbbrevs[i - 1] = loc.monthName(i, QLocale::ShortFormat);
    }
    for (int i = 0; i < 7; ++i) {
        // Index 0 is Sunday here, which Qt numbers 7; Monday to Saturday agree.
        const int qtDay = i == 0 ? 7 : i; // Qt counts Monday as 1
        r.dayNames[i] = loc.dayName(qtDay, QLocale::LongFormat);
        r.dayAbbrevs[i] = loc.dayName(qtDay, QLocale::ShortFormat);
    }
    r.amDesignator = loc.amText();
    r.pmDesignator = loc.pmText();
    return r;
}

const Regional &CurrentRegional()
{
    return current();
}

Regional SetRegional(const Regional &settings)
{
    // Copied before the assignment overwrites it; ScopedRegional relies on this copy to restore
    // the settings.
    Regional previous = current();
    current() = settings;
    return previous;
}

} // namespace vb
