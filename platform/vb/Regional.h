#pragma once
// The regional settings the runtime reads and writes numbers and dates with
// (what the original took from the Windows locale).
//
// One rule for the decimal separator:
//  - Val and Str always use "." (as VB does), whatever the settings.
//  - CDbl, CCur, CInt, CLng, IsNumeric, CStr, Format and the utility
//    library's SeparadorDecimal use the settings' separators.
// The defaults are fixed, not taken from the machine, so the program and its
// tests behave the same everywhere: decimal ".", thousands ",", dates
// day/month/year "dd/mm/yyyy", 24-hour time "hh:mm:ss", Spanish month and
// day names (a Latin-American Spanish locale of the es-MX kind). The
// program may install other settings at start-up (SetRegional), e.g. the
// machine's own through FromSystem().
#include <QChar>
#include <QString>
#include <QStringList>

namespace vb {

struct Regional {
    QChar decimal = QLatin1Char('.');
    QChar thousands = QLatin1Char(',');
    QChar dateSeparator = QLatin1Char('/');
    QChar timeSeparator = QLatin1Char(':');
    QString currencySymbol = QStringLiteral("$");
    int currencyDigits = 2;
    // VB Format patterns of the named formats; "/" and ":" stand for the
    // separators above.
    QString shortDate = QStringLiteral("dd/mm/yyyy");
    QString longDate = QStringLiteral("dddd, d \"de\" mmmm \"de\" yyyy");
    QString longTime = QStringLiteral("hh:mm:ss");
    QString shortTime = QStringLiteral("hh:mm");
    QString amDesignator = QStringLiteral("a. m.");
    QString pmDesignator = QStringLiteral("p. m.");
    QStringList monthNames;      // 12 entries, January first
    QStringList monthAbbrevs;    // 12 entries
    QStringList dayNames;        // 7 entries, Sunday first
    QStringList dayAbbrevs;      // 7 entries
    QString trueText = QStringLiteral("True");
    QString falseText = QStringLiteral("False");

    Regional();
    // The separators and names of the machine's locale (QLocale::system()),
    // dates kept day/month/year when that locale writes them so.
    static Regional FromSystem();
};

// The settings in force.
const Regional &CurrentRegional();
// Replaces the settings in force; returns the previous ones.
Regional SetRegional(const Regional &settings);

// Installs settings for a scope and puts the previous ones back.
class ScopedRegional {
public:
    explicit ScopedRegional(const Regional &settings) : saved_(SetRegional(settings)) {}
    ~ScopedRegional() { SetRegional(saved_); }
    ScopedRegional(const ScopedRegional &) = delete;
    ScopedRegional &operator=(const ScopedRegional &) = delete;

private:
    Regional saved_;
};

} // namespace vb
