#include "platform/engine/rewrite/rules/Schema.h"

#include "platform/engine/rewrite/rules/Dates.h"
#include "platform/engine/rewrite/rules/ExpressionTypes.h"
#include "platform/engine/rewrite/rules/Forms.h"

#include <QRegularExpression>
#include <QSet>

namespace ado::dialect {

namespace {

constexpr QLatin1StringView W(const char *w) { return QLatin1StringView(w); }

QString quotedName(const QString &n) { return QLatin1Char('"') + QString(n).replace('"', "\"\"") + QLatin1Char('"'); }

std::vector<Seq> splitTop(const Seq &s)
{
    std::vector<Seq> out;
    size_t start = 0;
    for (size_t k = 0; k <= s.size(); ++k)
        if (k == s.size() || s[k].is(T::Comma)) {
            Seq part = trimmedSeq(s, start, k);
            if (!part.empty())
                out.push_back(std::move(part));
            start = k + 1;
        }
    return out;
}

bool isTextType(const QString &t)
{
    static const QSet<QString> k = {"char", "varchar", "nchar", "nvarchar", "text", "ntext", "sysname", "character"};
    return k.contains(t);
}

bool isDateType(const QString &t)
{
    static const QSet<QString> k = {"datetime", "smalldatetime", "datetime2", "date"};
    return k.contains(t);
}

bool isConstraintStart(const Node &n)
{
    return n.isWord(W("CONSTRAINT")) || n.isWord(W("PRIMARY")) || n.isWord(W("UNIQUE")) || n.isWord(W("FOREIGN"))
           || n.isWord(W("CHECK")) || n.isWord(W("INDEX"));
}

// The names in a column list "(a ASC, b)".
QStringList columnNames(const Node &paren)
{
    QStringList out;
    for (const Seq &part : splitTop(paren.kids)) {
        const int f = firstSig(part);
        if (f >= 0 && isNamePart(part[f]))
            out << part[f].tok.nameText().toUpper();
    }
    return out;
}

struct Column {
    QString name;     // as written
    QString upper;
    QString bare;     // without quotes
    QString type;     // declared type, lower case, without blanks
    QString head;     // name and type as they go out
    QString rest;     // the column's own clauses as they go out
    bool identity = false;
    bool unique = false;  // a UNIQUE of its own
    QString uniqueName;   // CONSTRAINT name UNIQUE
    qint64 seed = 1;
    qint64 increment = 1;
    bool primary = false;
    QString keyName;  // CONSTRAINT name PRIMARY KEY
    bool notNull = false;
    bool nullable = false;  // NULL written out
    bool computed = false;
    Seq expr;  // a computed column's expression
};

// A column's clauses with SQL Server's storage words dropped; fills in
// what the table rules need to know.
QString columnClauses(const Seq &d, int from, Column &c, QString *collation)
{
    QString out;
    for (int k = from; k >= 0 && k < int(d.size()); k = nextSig(d, k)) {
        const Node &n = d[k];
        if (n.isWord(W("IDENTITY"))) {
            c.identity = true;
            const int g = nextSig(d, k);
            if (g >= 0 && d[g].group == Node::Paren) {
                const std::vector<Seq> args = splitTop(d[g].kids);
                if (!args.empty())
                    c.seed = render(args[0]).remove(' ').toLongLong();
                if (args.size() > 1)
                    c.increment = render(args[1]).remove(' ').toLongLong();
                k = g;
            }
            continue;
        }
        if (n.isWord(W("CLUSTERED")) || n.isWord(W("NONCLUSTERED")) || n.isWord(W("ROWGUIDCOL"))
            || n.isWord(W("SPARSE")) || n.isWord(W("FILESTREAM")) || n.isWord(W("PERSISTED")))
            continue;
        if (n.isWord(W("NOT")) && isWordAt(d, nextSig(d, k), W("FOR"))) {
            k = nextSig(d, nextSig(d, k));  // NOT FOR REPLICATION
            continue;
        }
        if (n.isWord(W("NOT")) && isWordAt(d, nextSig(d, k), W("NULL")))
            c.notNull = true;
        if (n.isWord(W("NULL")) && prevSig(d, k) >= 0 && !d[prevSig(d, k)].isWord(W("NOT"))
            && !d[prevSig(d, k)].isWord(W("DEFAULT")))
            c.nullable = true;
        if (n.isWord(W("COLLATE"))) {
            const int name = nextSig(d, k);
            if (name >= 0) {
                const QString v = d[name].tok.nameText().toUpper();
                *collation = v.contains(QLatin1String("_CS")) || v.contains(QLatin1String("BIN")) ? "BINARY" : "SQLSRV";
                k = name;
            }
            continue;
        }
        if (n.isWord(W("UNIQUE"))) {
            c.unique = true;
            const int name = prevSig(d, k), word = name >= 0 ? prevSig(d, name) : -1;
            if (word >= from && d[word].isWord(W("CONSTRAINT")))
                c.uniqueName = render(d, size_t(name), size_t(name + 1)).trimmed();
        }
        if (n.isWord(W("PRIMARY")) && isWordAt(d, nextSig(d, k), W("KEY"))) {
            c.primary = true;
            // its name goes out with the key, where the errors read it
            const int name = prevSig(d, k), word = name >= 0 ? prevSig(d, name) : -1;
            if (word >= from && d[word].isWord(W("CONSTRAINT"))) {
                c.keyName = render(d, size_t(name), size_t(name + 1)).trimmed();
                const QString tail = " " + render(d, size_t(word), size_t(word + 1)).trimmed() + " " + c.keyName;
                if (out.endsWith(tail))
                    out.chop(tail.size());
            }
            k = nextSig(d, k);
            continue;
        }
        if (n.isWord(W("DEFAULT"))) {
            // A money or decimal DEFAULT of more digits than a double holds
            // would be stored rounded: it goes in as its conversion, which
            // refuses the row (8115) rather than write another number.
            const int v = nextSig(d, k);
            int end = v;  // the default's last node here
            QString number;
            if (v >= 0) {
                const Seq *level = &d;
                int at = v;
                while (at >= 0 && (*level)[at].group == Node::Paren) {
                    level = &(*level)[at].kids;
                    at = firstSig(*level);
                }
                const Seq &l = *level;
                int num = at;
                if (at >= 0 && (l[at].isOp(W("-")) || l[at].isOp(W("+"))))
                    num = nextSig(l, at);
                // (in parentheses the number must stand alone)
                if (num >= 0 && l[num].is(T::Number) && (level == &d || nextSig(l, num) < 0)) {
                    number = (num != at ? l[at].tok.text : QString()) + l[num].tok.text;
                    if (level == &d)
                        end = num;
                }
            }
            const QString base = c.type.section('(', 0, 0).trimmed().toLower();
            int digits = 0;
            for (const QChar ch : number)
                if (ch.isDigit() && (digits > 0 || ch != QLatin1Char('0')))
                    ++digits;
            if (digits > 15 && !number.contains(QLatin1Char('e'), Qt::CaseInsensitive)
                && (base == "money" || base == "smallmoney" || base == "decimal" || base == "numeric" || base == "dec")) {
                out += " DEFAULT (QV_CONVERT(" + QuoteSqlString(c.type) + ", " + QuoteSqlString(number) + "))";
                k = end;
                continue;
            }
        }
        if (n.isWord(W("DEFAULT"))) {
            // DEFAULT GETDATE(), DEFAULT CURRENT_TIMESTAMP: SQLite wants an
            // expression in parentheses
            const int v = nextSig(d, k);
            if (v >= 0 && d[v].is(T::Word) && !d[v].isWord(W("NULL")) && !isKeyword(d[v])) {
                int e = v;
                const int g = nextSig(d, v);
                if (g >= 0 && d[g].group == Node::Paren)
                    e = g;
                const QString value = render(d, size_t(v), size_t(e + 1)).trimmed();
                const QString base = c.type.section('(', 0, 0);
                // a date, time or datetime2 column keeps its own part of GETDATE()
                if (base == "date" || base == "time" || base == "datetime2" || base == "smalldatetime")
                    out += " DEFAULT (QV_CONVERT(" + QuoteSqlString(c.type) + ", " + value + "))";
                else
                    out += " DEFAULT (" + value + ")";
                k = e;
                continue;
            }
        }
        const QString dateBase = c.type.section('(', 0, 0);
        if (n.isWord(W("DEFAULT")) && (dateBase == "date" || dateBase == "time" || dateBase == "datetime2"
                                       || dateBase == "smalldatetime")) {
            // DEFAULT (GETDATE()) and the like: the column's own part of it
            const int v = nextSig(d, k);
            if (v >= 0 && d[v].group == Node::Paren) {
                const Node *inner = &d[v];
                while (inner->group == Node::Paren && firstSig(inner->kids) >= 0
                       && nextSig(inner->kids, firstSig(inner->kids)) < 0)
                    inner = &inner->kids[firstSig(inner->kids)];
                if (!inner->is(T::String) && !inner->isWord(W("NULL")) && !inner->is(T::Number)) {
                    out += " DEFAULT (QV_CONVERT(" + QuoteSqlString(c.type) + ", " + render(d[v].kids).trimmed() + "))";
                    k = v;
                    continue;
                }
            }
        }
        if (n.isWord(W("DEFAULT")) && (isDateType(dateBase) || dateBase == "time")) {
            // a datetime default written as text: stored as any other date
            const int v = nextSig(d, k);
            const Node *lit = v >= 0 ? &d[v] : nullptr;
            while (lit && lit->group == Node::Paren) {
                const int f = firstSig(lit->kids);
                lit = f >= 0 && nextSig(lit->kids, f) < 0 ? &lit->kids[f] : nullptr;
            }
            if (lit && lit->is(T::String)) {
                const QByteArray u = lit->tok.stringValue().toUtf8();
                // as the column's type holds it (a date without its time, a
                // datetime2 with its seven decimals)
                const auto date = ReadSqlServerDate(u.constData(), u.size());
                if (const auto text = date ? SqlDateStorageText(*date, c.type, SecondTicksIn(lit->tok.stringValue()))
                                           : std::nullopt) {
                    out += " DEFAULT " + QuoteSqlString(*text);
                    k = v;
                    continue;
                }
            }
        }
        out += " " + render(d, size_t(k), size_t(k + 1)).trimmed();
    }
    return out;
}

QString typeText(const Seq &d, int t, int *after)
{
    // [varchar](50), varchar(max), numeric (18, 2), double precision
    QString base = d[t].tok.nameText();
    int k = nextSig(d, t);
    if (k >= 0 && d[k].isWord(W("PRECISION")) && base.compare("double", Qt::CaseInsensitive) == 0) {
        base += " precision";
        k = nextSig(d, k);
    }
    QString args;
    if (k >= 0 && d[k].group == Node::Paren) {
        args = "(" + render(d[k].kids).simplified().remove(' ') + ")";
        k = nextSig(d, k);
    }
    *after = k;
    return base.toLower() + args.toLower();
}

} // namespace

// SQL Server's UNIQUE constraint takes one NULL, SQLite's any number: a
// row whose key holds a NULL and equals another's, NULL for NULL, fails
// as SQL Server's duplicate key does (2627).
QString oneNullTriggers(const QString &table, const std::vector<Column> &cols,
                        const std::vector<std::pair<QString, QStringList>> &uniques)
{
    QString out;
    int n = 0;
    for (const auto &[name, keys] : uniques) {
        QStringList anyNull, same, shown, bare;
        bool nullable = false;
        for (const QString &key : keys) {
            const auto c = std::find_if(cols.begin(), cols.end(), [&](const Column &x) { return x.upper == key; });
            if (c == cols.end())
                return out;
            nullable = nullable || (!c->notNull && !c->primary && !c->identity);
            bare << c->bare;
            anyNull << QStringLiteral("NEW.%1 IS NULL").arg(c->name);
            same << QStringLiteral("%1 IS NEW.%1").arg(c->name);
            shown << QStringLiteral("COALESCE(CAST(NEW.%1 AS TEXT), '<NULL>')").arg(c->name);
        }
        if (!nullable || keys.isEmpty())
            continue;
        const QString constraint = name.isEmpty() ? QStringLiteral("UQ__%1__%2").arg(table, bare.join(QLatin1Char('_')))
                                                  : QString(name).remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        const QString message =
            QStringLiteral("'Violation of UNIQUE KEY constraint ''%1''. Cannot insert duplicate key in object ''dbo.%2''. "
                           "The duplicate key value is (' || %3 || ').'")
                .arg(constraint, table, shown.join(QStringLiteral(" || ', ' || ")));
        const QString t = quotedName(table);
        const QString when = "(" + anyNull.join(QStringLiteral(" OR ")) + ") AND EXISTS (SELECT 1 FROM " + t + " WHERE "
                             + same.join(QStringLiteral(" AND "));
        ++n;
        out += QStringLiteral("; CREATE TRIGGER %1 BEFORE INSERT ON %2 WHEN %3) BEGIN SELECT QV_FAIL(%4); END")
                   .arg(quotedName(QStringLiteral("%1$qv_unique%2_i").arg(table).arg(n)), t, when, message);
        out += QStringLiteral("; CREATE TRIGGER %1 BEFORE UPDATE ON %2 WHEN %3 AND rowid <> OLD.rowid) BEGIN "
                              "SELECT QV_FAIL(%4); END")
                   .arg(quotedName(QStringLiteral("%1$qv_unique%2_u").arg(table).arg(n)), t, when, message);
    }
    return out;
}


// SQLite numbers from one by one: an identity of another step, or that
// starts below one, gives each generated row the table's current identity
// plus the step (the seed for the first), kept under "T$qv_identity" in
// sqlite_sequence (NULL until a row takes one: TRUNCATE and DBCC CHECKIDENT
// read it so). An explicit value past the current one moves it, as SQL
// Server does.
QString steppedIdentityTriggers(const QString &table, const QString &schema, const Column &identity);

QString identityMark(qint64 seed, qint64 increment)
{
    // a seed other than 1 goes in the mark's name: TRUNCATE TABLE starts again there
    // and an increment other than 1 after it (QV_IDENTITY_10_IM1 for 10, -1)
    QString mark = seed == 1 && increment == 1
                       ? QString::fromLatin1(kIdentityMark)
                       : QStringLiteral("%1_%2%3").arg(kIdentityMark, seed < 0 ? "M" : "").arg(seed < 0 ? -seed : seed);
    if (increment != 1)
        mark += QStringLiteral("_I%1%2").arg(increment < 0 ? "M" : "").arg(increment < 0 ? -increment : increment);
    return mark;
}

QString identityStatements(const QString &table, const QString &schema, qint64 seed, qint64 increment)
{
    QString text;
    if (seed != 1)
        text += QStringLiteral("; INSERT INTO %1sqlite_sequence (name, seq) VALUES (%2, %3)")
                    .arg(schema, QuoteSqlString(table))
                    .arg(seed - 1);
    if ((increment != 1 && increment != 0) || seed < 1) {
        Column c;
        c.seed = seed;
        c.increment = increment;
        text += steppedIdentityTriggers(table, schema, c);
    }
    return text;
}

QString steppedIdentityTriggers(const QString &table, const QString &schema, const Column &identity)
{
    const QString t = quotedName(table), lit = QuoteSqlString(table);
    const QString key = QuoteSqlString(table + "$qv_identity");
    const QString current = QStringLiteral("(SELECT seq FROM sqlite_sequence WHERE name = %1)").arg(key);
    const bool down = identity.increment < 0;
    QString text = QStringLiteral("; DELETE FROM %1sqlite_sequence WHERE name = %2; INSERT INTO %1sqlite_sequence (name, seq) "
                                  "VALUES (%2, NULL)")
                       .arg(schema, key);
    text += QStringLiteral("; CREATE TRIGGER %1 AFTER INSERT ON %2 WHEN QV_IDENTITY_INSERT(%3) = 0 BEGIN "
                           "UPDATE sqlite_sequence SET seq = COALESCE(seq + %4, %5) WHERE name = %6; "
                           "UPDATE %2 SET rowid = %7 WHERE rowid = NEW.rowid; SELECT QV_SET_IDENTITY(%3, %7); END")
                .arg(quotedName(table + "$qv_identity"), t, lit)
                .arg(identity.increment)
                .arg(identity.seed)
                .arg(key, current);
    text += QStringLiteral("; CREATE TRIGGER %1 AFTER INSERT ON %2 WHEN QV_IDENTITY_INSERT(%3) = 1 BEGIN "
                           "UPDATE sqlite_sequence SET seq = NEW.rowid WHERE name = %4 AND (seq IS NULL OR seq %5 NEW.rowid); END")
                .arg(quotedName(table + "$qv_identity_x"), t, lit, key, down ? ">" : "<");
    return text;
}

// A computed column is declared with the type SQL Server gives its
// expression over the table's other columns, where the rules can tell it
// (the catalog lists it, a text one compares as the others do).
void computedTypes(std::vector<Column> &cols)
{
    if (std::none_of(cols.begin(), cols.end(), [](const Column &c) { return c.computed; }))
        return;
    std::vector<ColumnShape> plain;
    for (const Column &c : cols)
        if (!c.computed)
            plain.push_back({c.bare, c.identity ? QStringLiteral("int") : c.type, isDateType(c.type.section('(', 0, 0)), false});
    const TableShapes shapes = [&plain](const QString &t) -> const std::vector<ColumnShape> * {
        return t.compare(QLatin1String("qv_computed"), Qt::CaseInsensitive) == 0 ? &plain : nullptr;
    };
    const Seq from = snippet(QStringLiteral("SELECT 1 FROM qv_computed"));
    const StatementTables tables(from, shapes);
    const ExpressionTypes types(&tables);
    static const QRegularExpression simple(QStringLiteral("^[a-z0-9]+(\\([0-9]+(,[0-9]+)?\\))?$"));
    for (Column &c : cols) {
        if (!c.computed || c.expr.empty())
            continue;
        const QString type = types.typeOf(c.expr, 0, int(c.expr.size()) - 1).remove(QLatin1Char(' ')).toLower();
        if (type.isEmpty() || !simple.match(type).hasMatch())
            continue;
        c.type = type;
        const int as = int(c.head.indexOf(QLatin1String(" GENERATED ALWAYS AS")));
        const QString base = type.section('(', 0, 0);
        const QString collation = isTextType(base) ? QStringLiteral(" COLLATE SQLSRV")
                                  : isDateType(base) ? QStringLiteral(" COLLATE ") + kSqlDateCollation
                                                     : QString();
        c.head = c.head.left(as) + " " + type + collation + c.head.mid(as);
    }
}

// SQL Server reads a table constraint written after a column without the
// comma between them ("c int CONSTRAINT pk PRIMARY KEY (a)"): the comma put
// in. A key with a column list is the table's; one without is the column's.
void commaBeforeTableConstraints(Seq &defs)
{
    bool start = true;         // at a definition's first word
    bool constraint = false;   // in a table constraint's definition
    for (int k = firstSig(defs); k >= 0; k = nextSig(defs, k)) {
        if (defs[k].is(T::Comma)) {
            start = true;
            continue;
        }
        if (start) {
            start = false;
            constraint = isConstraintStart(defs[k]);
            continue;
        }
        if (constraint)
            continue;
        int w = k;
        if (defs[k].isWord(W("CONSTRAINT")))
            w = nextSig(defs, nextSig(defs, k));
        int list = -1;
        if (isWordAt(defs, w, W("PRIMARY")) && isWordAt(defs, nextSig(defs, w), W("KEY")))
            list = nextSig(defs, nextSig(defs, w));
        else if (isWordAt(defs, w, W("UNIQUE")))
            list = nextSig(defs, w);
        else if (isWordAt(defs, w, W("FOREIGN")) && isWordAt(defs, nextSig(defs, w), W("KEY")))
            list = nextSig(defs, nextSig(defs, w));
        if (isWordAt(defs, list, W("CLUSTERED")) || isWordAt(defs, list, W("NONCLUSTERED")))
            list = nextSig(defs, list);
        if (list < 0 || defs[list].group != Node::Paren)
            continue;
        defs.insert(defs.begin() + k, leafOf(T::Comma, QStringLiteral(",")));
        defs.insert(defs.begin() + k + 1, leafOf(T::Space, QStringLiteral(" ")));
        k += 2;
        constraint = true;
    }
}

bool createTableRule(Seq &st, CreatedTable *made, DialectError *error)
{
    const int create = firstSig(st);
    const int table = nextSig(st, create);
    if (!isWordAt(st, create, W("CREATE")) || !isWordAt(st, table, W("TABLE")))
        return false;
    int body = nextSig(st, table);
    while (body >= 0 && st[body].group != Node::Paren)
        body = nextSig(st, body);
    if (body < 0)
        return false;
    const Seq nameSeq = trimmedSeq(st, size_t(table) + 1, size_t(body));
    if (nameSeq.empty() || isWordAt(nameSeq, firstSig(nameSeq), W("AS")))
        return false;
    const Node &last = nameSeq.back();
    made->name = last.tok.nameText().toUpper();
    const bool temp = made->name.startsWith(QLatin1Char('#'));

    std::vector<Column> cols;
    std::vector<QString> constraints;
    std::vector<std::pair<QString, QStringList>> uniques;  // name as written, columns
    QStringList pkColumns;
    QString pkName;
    commaBeforeTableConstraints(st[body].kids);
    std::vector<Seq> defs = splitTop(st[body].kids);
    for (const Seq &d : defs) {
        const int f = firstSig(d);
        if (f < 0)
            continue;
        if (isConstraintStart(d[f])) {
            int k = f;
            QString name;
            if (d[k].isWord(W("CONSTRAINT"))) {
                const int n = nextSig(d, k);
                if (n < 0 || nextSig(d, n) < 0) {
                    // CONSTRAINT with no name or nothing after it
                    error->number = 102;
                    error->message = QStringLiteral("Incorrect syntax near '%1'.").arg(d[n < 0 ? k : n].tok.text);
                    return false;
                }
                name = render(d, size_t(n), size_t(n + 1)).trimmed();
                k = nextSig(d, n);
            }
            if (k < 0 || isWordAt(d, k, W("INDEX")))
                continue;  // an inline index: only a way of reading faster
            if (d[k].isWord(W("UNIQUE"))) {
                int g = nextSig(d, k);
                while (g >= 0 && d[g].group != Node::Paren)
                    g = nextSig(d, g);
                if (g >= 0)
                    uniques.push_back({name, columnNames(d[g])});
            }
            if (d[k].isWord(W("PRIMARY"))) {
                int g = nextSig(d, nextSig(d, k));
                while (g >= 0 && d[g].group != Node::Paren)
                    g = nextSig(d, g);
                if (g >= 0) {
                    pkColumns = columnNames(d[g]);
                    pkName = name;
                }
                continue;
            }
            QString text;
            for (int x = f; x >= 0; x = nextSig(d, x)) {
                if (d[x].isWord(W("CLUSTERED")) || d[x].isWord(W("NONCLUSTERED")))
                    continue;
                if (d[x].isWord(W("WITH")) || d[x].isWord(W("ON")))
                    break;  // WITH (FILLFACTOR = ...) ON [PRIMARY]
                text += " " + render(d, size_t(x), size_t(x + 1)).trimmed();
            }
            constraints.push_back(text.trimmed());
            continue;
        }
        Column c;
        c.name = render(d, size_t(f), size_t(f + 1)).trimmed();
        c.bare = d[f].tok.nameText();
        c.upper = c.bare.toUpper();
        int t = nextSig(d, f);
        int after = t;
        QString collation;
        if (isWordAt(d, t, W("AS"))) {
            // computed column: c AS (expr) [PERSISTED]
            c.computed = true;
            const int e = nextSig(d, t);
            QString expr;
            int k = e;
            for (; k >= 0 && !d[k].isWord(W("PERSISTED")); k = nextSig(d, k))
                expr += render(d, size_t(k), size_t(k + 1));
            c.head = c.name + " GENERATED ALWAYS AS (" + expr.trimmed() + ")";
            c.expr = trimmedSeq(d, size_t(e), k < 0 ? d.size() : size_t(k));
            cols.push_back(c);
            continue;
        }
        if (t >= 0 && isNamePart(d[t]) && !isKeyword(d[t])) {
            c.type = typeText(d, t, &after);
        }
        c.rest = columnClauses(d, after, c, &collation);
        const QString base = c.type.section('(', 0, 0);
        const QString size = c.type.section('(', 1).chopped(c.type.contains('(') ? 1 : 0);
        if (c.identity) {
            c.head = c.name + " INTEGER";
        } else if (c.type.isEmpty()) {
            c.head = c.name;
        } else {
            const bool plain = c.type.contains(QRegularExpression(QStringLiteral("^[a-z ]+(\\([0-9,]+\\))?$")));
            c.head = c.name + " " + (plain ? c.type : quotedName(c.type));
        }
        if (isTextType(base)) {
            c.rest += " COLLATE " + (collation.isEmpty() ? QStringLiteral("SQLSRV") : collation);
            bool ok = false;
            int n = size.toInt(&ok);
            if (size.isEmpty() && base != QLatin1String("text") && base != QLatin1String("ntext"))
                n = base == QLatin1String("sysname") ? 128 : 1, ok = true;  // varchar alone is varchar(1)
            if (ok && n > 0)
                c.rest += QStringLiteral(" CONSTRAINT %1 CHECK (length(%2) <= %3)")
                              .arg(quotedName("CK_LEN_" + d[f].tok.nameText()), c.name)
                              .arg(n);
        } else if (isDateType(base) && collation.isEmpty()) {
            c.rest += " COLLATE SQLDATE";
        }
        cols.push_back(c);
    }
    const Column *identity = nullptr;
    for (const Column &c : cols)
        if (c.identity)
            identity = &c;
    if (pkColumns.isEmpty())
        for (const Column &c : cols)
            if (c.primary && !c.identity) {
                pkColumns << c.upper;
                pkName = c.keyName;
            }
    const bool pkIsIdentity = identity && (pkColumns.isEmpty() || pkColumns == QStringList{identity->upper});
    // a key column written NULL is refused; one of no nullability is NOT
    // NULL, as SQL Server makes it (SQLite would take NULL in the key)
    for (Column &c : cols) {
        if (c.identity || !pkColumns.contains(c.upper))
            continue;
        // SQLite's INTEGER PRIMARY KEY would number a NULL: SQL Server's
        // integer is its int, a key as any other
        if (!identity && pkColumns.size() == 1 && c.type == QLatin1String("integer")) {
            c.type = QStringLiteral("int");
            c.head = c.name + " int";
        }
        if (c.nullable) {
            error->number = 8111;
            error->message = nullableKeyText(last.tok.nameText());
            return false;
        }
        if (!c.notNull) {
            c.rest = " NOT NULL" + c.rest;
            c.notNull = true;
        }
    }
    computedTypes(cols);
    QStringList defsOut;
    for (Column &c : cols) {
        QString rest = c.rest;
        if (c.identity) {
            // the key's own name after the mark: DROP CONSTRAINT finds it there
            rest = QStringLiteral(" CONSTRAINT %1 PRIMARY KEY AUTOINCREMENT").arg(identityMark(c.seed, c.increment))
                   + (c.keyName.isEmpty() ? QString() : " CONSTRAINT " + c.keyName) + rest;
        } else if (c.primary && pkIsIdentity) {
            rest = " PRIMARY KEY" + rest;
        } else if (c.primary && !identity && pkColumns.size() == 1) {
            rest = (c.keyName.isEmpty() ? QString() : " CONSTRAINT " + c.keyName) + " PRIMARY KEY" + rest;
        }
        defsOut << (c.head + rest).trimmed();
        ColumnShape shape;
        shape.name = c.bare;
        // (a computed column untyped, as the file's own column list leaves
        // it out: an INSERT's values by position pass it by)
        shape.type = c.identity ? QStringLiteral("integer") : c.computed ? QString() : c.type;
        shape.isDate = isDateType(c.type.section('(', 0, 0));
        shape.identity = c.identity;
        made->columns.push_back(shape);
    }
    if (!pkColumns.isEmpty() && !pkIsIdentity) {
        bool inline1 = !identity && pkColumns.size() == 1;
        for (const Column &c : cols)
            inline1 = inline1 && !(c.upper == pkColumns[0] && !c.primary);
        if (!inline1) {
            QStringList names;
            for (const QString &p : pkColumns)
                for (const Column &c : cols)
                    if (c.upper == p)
                        names << c.name;
            defsOut << (pkName.isEmpty() ? QString() : "CONSTRAINT " + pkName + " ")
                           + (identity ? "UNIQUE (" : "PRIMARY KEY (") + names.join(", ") + ")";
        }
    }
    for (const QString &c : constraints)
        defsOut << c;
    QString text = QStringLiteral("CREATE ") + (temp ? "TEMP " : "") + "TABLE " + render(nameSeq).trimmed() + " ("
                   + defsOut.join(", ") + ")";
    // written out: a temporary table's sqlite_sequence would take the main one's rows
    int parts = 0;
    for (const Node &n : nameSeq)
        parts += isNamePart(n) ? 1 : 0;
    const QString schema = temp ? QStringLiteral("temp.") : parts >= 3 ? QString() : QStringLiteral("main.");
    if (identity)
        text += identityStatements(last.tok.nameText(), schema, identity->seed, identity->increment);
    for (const Column &c : cols)
        if (c.unique)
            uniques.push_back({c.uniqueName, QStringList{c.upper}});
    text += oneNullTriggers(last.tok.nameText(), cols, uniques);
    st = snippet(text);
    return true;
}

QString identityInsertRule(Seq &st, const TableShapes &shapes)
{
    if (!shapes)
        return {};
    const int ins = statementVerb(st);
    if (!isWordAt(st, ins, W("INSERT")))
        return {};
    int k = nextSig(st, ins);
    if (isWordAt(st, k, W("INTO")))
        k = nextSig(st, k);
    if (k < 0 || !isNamePart(st[k]))
        return {};
    int last = k;
    for (;;) {
        const int d = nextSig(st, last);
        if (d < 0 || !st[d].is(T::Dot))
            break;
        int x = nextSig(st, d);
        while (x >= 0 && st[x].is(T::Dot))
            x = nextSig(st, x);
        if (x < 0 || !isNamePart(st[x]))
            break;
        last = x;
    }
    const QString table = st[last].tok.nameText();
    const std::vector<ColumnShape> *cols = shapes(table);
    if (!cols)
        return {};
    const ColumnShape *identity = nullptr;
    for (const ColumnShape &c : *cols)
        if (c.identity)
            identity = &c;
    if (!identity)
        return {};
    const int list = nextSig(st, last);
    if (list >= 0 && st[list].group == Node::Paren) {
        for (const QString &n : columnNames(st[list]))
            if (n.compare(identity->name, Qt::CaseInsensitive) == 0)
                return table;
        return {};
    }
    if (list < 0 || !(st[list].isWord(W("VALUES")) || st[list].isWord(W("SELECT"))))
        return {};
    QStringList names;
    for (const ColumnShape &c : *cols)
        if (!c.identity)
            names << quotedName(c.name);
    Seq add = snippet(" (" + names.join(", ") + ") ");
    st.insert(st.begin() + last + 1, add.begin(), add.end());
    return {};
}

} // namespace ado::dialect
