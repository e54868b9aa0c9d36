#pragma once
// An embedded engine on a fixture of its own, and the answer of a statement
// as one text: the rows' first column joined by ";" (dates in the storage
// form, NULL as "NULL"), or "error <native number>".
#include "platform/engine/run/SqliteEngine.h"
#include "platform/engine/functions/SqliteFunctions.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace enginecases {

struct Case {
    const char *statement;
    const char *answer;  // what SQL Server answers
};

class EngineOnFixture : public ::testing::Test {
protected:
    void open(const char *fixture)
    {
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath("TIENDA.db");
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        ado::RegisterSqliteFunctions(db);
        char *err = nullptr;
        const int rc = sqlite3_exec(db, fixture, nullptr, nullptr, &err);
        const std::string msg = err ? err : "";
        sqlite3_free(err);
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK) << msg;
        ado::OpenParams p;
        p.database = "TIENDA";
        p.filePath = path;
        p.dataDir = dir.path();
        engine.open(p);
    }

    static QString text(const QVariant &v)
    {
        if (v.isNull())
            return QStringLiteral("NULL");
        if (v.typeId() == QMetaType::QDateTime)
            return ado::FormatSqlDate(v.toDateTime());
        return v.toString();
    }

    QString answer(const QString &sql)
    {
        long n = 0;
        try {
            const ado::ResultSet rs = engine.execute(sql, &n);
            if (!rs.returnsRows)
                return QStringLiteral("%1 rows").arg(n);
            QStringList out;
            for (const auto &row : rs.rows)
                out << text(row.at(0));
            return out.join(QLatin1Char(';'));
        } catch (const ado::EngineFailure &f) {
            return QStringLiteral("error %1").arg(f.errors().at(0).nativeError);
        }
    }

    void expectAnswers(const std::vector<Case> &cases)
    {
        for (const Case &c : cases)
            EXPECT_EQ(answer(QString::fromUtf8(c.statement)).toStdString(), c.answer) << c.statement;
    }

    QTemporaryDir dir;
    ado::SqliteEngine engine;
};

} // namespace enginecases
