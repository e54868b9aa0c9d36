#include "platform/ado/ConnectionString.h"

#include <vector>

namespace ado {

namespace {

struct Pair {
    QString key;   // normalised
    QString value;
    qsizetype start = 0;  // span of the whole "key=value;" in the text
    qsizetype end = 0;
};

bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

QString normaliseKey(const QString &raw)
{
    return raw.simplified().toUpper();
}

std::vector<Pair> parsePairs(const QString &s)
{
    std::vector<Pair> out;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && (isBlank(s[i]) || s[i] == QLatin1Char(';')))
            ++i;
        if (i >= n)
            break;
        Pair p;
        p.start = i;
        QString key;
        bool sawEquals = false;
        while (i < n) {
            const QChar c = s[i];
            if (c == QLatin1Char('=')) {
                if (i + 1 < n && s[i + 1] == QLatin1Char('=')) {  // "==" is an equals sign in a key
                    key += c;
                    i += 2;
                    continue;
                }
                sawEquals = true;
                ++i;
                break;
            }
            if (c == QLatin1Char(';'))
                break;
            key += c;
            ++i;
        }
        if (!sawEquals) {            // a piece without "=": not a pair
            while (i < n && s[i] != QLatin1Char(';'))
                ++i;
            continue;
        }
        while (i < n && isBlank(s[i]))
            ++i;
        QString value;
        if (i < n && (s[i] == QLatin1Char('\'') || s[i] == QLatin1Char('"'))) {
            const QChar q = s[i++];
            while (i < n) {
                if (s[i] == q) {
                    if (i + 1 < n && s[i + 1] == q) {
                        value += q;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += s[i++];
            }
            while (i < n && s[i] != QLatin1Char(';'))
                ++i;
        } else {
            const qsizetype from = i;
            while (i < n && s[i] != QLatin1Char(';'))
                ++i;
            value = s.mid(from, i - from).trimmed();
        }
        if (i < n)
            ++i;  // the ";"
        p.end = i;
        p.key = normaliseKey(key);
        p.value = value;
        if (!p.key.isEmpty())
            out.push_back(p);
    }
    return out;
}

QString firstOf(const QMap<QString, QString> &keys, std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        auto it = keys.constFind(QString::fromLatin1(name));
        if (it != keys.constEnd())
            return it.value();
    }
    return QString();
}

bool isPasswordKey(const QString &key)
{
    return key == QLatin1String("PWD") || key == QLatin1String("PASSWORD")
           || key == QLatin1String("JET OLEDB:DATABASE PASSWORD");
}

} // namespace

QMap<QString, QString> ParseConnectionKeys(const QString &connectionString)
{
    QMap<QString, QString> keys;
    for (const Pair &p : parsePairs(connectionString))
        keys.insert(p.key, p.value);
    return keys;
}

OpenParams ParseConnectionString(const QString &connectionString)
{
    OpenParams params;
    params.connectionString = connectionString;
    params.keys = ParseConnectionKeys(connectionString);
    const auto &k = params.keys;
    params.provider = firstOf(k, {"PROVIDER"});
    params.server = firstOf(k, {"SERVER", "DATA SOURCE", "ADDRESS", "ADDR", "NETWORK ADDRESS", "DBQ"});
    params.database = firstOf(k, {"DATABASE", "INITIAL CATALOG"});
    params.user = firstOf(k, {"UID", "USER ID", "USER NAME", "USER"});
    params.password = firstOf(k, {"PWD", "PASSWORD"});
    bool ok = false;
    const int timeout = firstOf(k, {"CONNECT TIMEOUT", "CONNECTION TIMEOUT", "TIMEOUT"}).toInt(&ok);
    if (ok && timeout >= 0)
        params.connectionTimeout = timeout;
    return params;
}

ProviderKind KindOfProvider(const OpenParams &params)
{
    const QString p = params.provider.trimmed().toUpper();
    if (p.isEmpty() || p.startsWith(QLatin1String("MSDASQL")))
        return (params.keys.contains(QStringLiteral("DRIVER")) || params.keys.contains(QStringLiteral("DSN")))
                   ? ProviderKind::Odbc
                   : ProviderKind::Unknown;
    if (p.startsWith(QLatin1String("SQLOLEDB")) || p.startsWith(QLatin1String("SQLNCLI"))
        || p.startsWith(QLatin1String("MSOLEDBSQL")))
        return ProviderKind::SqlServer;
    if (p.startsWith(QLatin1String("ORAOLEDB")) || p.startsWith(QLatin1String("MSDAORA")))
        return ProviderKind::Oracle;
    if (p.startsWith(QLatin1String("MICROSOFT.JET.OLEDB")) || p.startsWith(QLatin1String("MICROSOFT.ACE.OLEDB")))
        return ProviderKind::LocalFile;
    return ProviderKind::Unknown;
}

QString WithoutPassword(const QString &connectionString)
{
    const auto pairs = parsePairs(connectionString);
    QString out = connectionString;
    for (auto it = pairs.rbegin(); it != pairs.rend(); ++it)
        if (isPasswordKey(it->key))
            out.remove(it->start, it->end - it->start);
    return out;
}

} // namespace ado
