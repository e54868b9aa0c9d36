#pragma once
// One object per database engine answers every engine-specific question of
// the data layer: how a date or a number is written as a literal, and how a
// statement or a script in SQL Server's dialect is adapted before it is sent.
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace data {

class DialectoSql {
public:
    enum class Motor { SqlServer, Embebido, Oracle };

    virtual ~DialectoSql() = default;
    virtual Motor motor() const = 0;
    bool EsOracle() const { return motor() == Motor::Oracle; }

    // A date and time the engine reads the same way whatever the machine's
    // regional settings.
    virtual QString LiteralFecha(const QDateTime &fecha) const = 0;
    // Number with "." as decimal separator and no thousands separator.
    static QString LiteralNumero(double valor);
    // Text between single quotes, each quote inside doubled.
    static QString LiteralTexto(const QString &texto);

    // The statement as this engine must receive it (identity except Oracle).
    virtual QString Traduce(const QString &sql) const { return sql; }

    static const DialectoSql &Para(Motor m);
};

// A strict date or date-time text: d/m/yyyy, d/m/yy, yyyy-mm-dd, each with an
// optional time hh:mm[:ss[.fff]], or yyyymmdd hh:mm:ss. tieneHora tells
// whether a time was written.
std::optional<QDateTime> LeeFechaEstricta(const QString &texto, bool *tieneHora = nullptr);

// One step of a script run on an Oracle connection.
struct PasoScriptOracle {
    enum Tipo { Iniciar, Confirmar, Deshacer, Sentencia };
    Tipo tipo = Sentencia;
    QString sql;  // the statement as it was cut from the script (not yet translated)
};

class DialectoOracle : public DialectoSql {
public:
    Motor motor() const override { return Motor::Oracle; }
    QString LiteralFecha(const QDateTime &fecha) const override;
    QString Traduce(const QString &sql) const override;  // the ORACLE_Dicc rules

    // The script normalised and cut into statements at its statement
    // keywords, outside literals and comments.
    static std::vector<PasoScriptOracle> PartirScript(const QString &script);
    // "" for statements without Oracle meaning (SET NOCOUNT, IF NOT EXISTS).
    static QString LimpiaSentencia(const QString &sentencia);
    // The TOP query form of the shared module (limit always by WHERE).
    static QString AdaptaTop(const QString &sql);
};

class DialectoSqlServer : public DialectoSql {
public:
    Motor motor() const override { return Motor::SqlServer; }
    QString LiteralFecha(const QDateTime &fecha) const override;
};

class DialectoEmbebido : public DialectoSql {
public:
    Motor motor() const override { return Motor::Embebido; }
    QString LiteralFecha(const QDateTime &fecha) const override;
};

} // namespace data
