#pragma once
// The main connection on an Oracle connection string, reached through the
// ODBC engine (unixODBC and the SQLite ODBC driver on a file of the test's
// folder): the program speaks its Oracle dialect to it. The test is skipped
// when the driver is not installed; a derived SetUp returns when
// IsSkipped() or HasFatalFailure().
#include "tests/support/BaseDeDatos.h"
#include "tests/support/OdbcSqlite.h"

class BaseOracle : public BaseDeDatos {
protected:
    void SetUp() override
    {
        BaseDeDatos::SetUp();
        if (!testenv::UsaOdbcSqliteComoOracle(home.file(QStringLiteral("oracle.db"))))
            GTEST_SKIP() << "SQLite ODBC driver not installed";
        gConexion->OpenServerADODB(false, 3, testenv::CadenaOracle(), false, true);
        ASSERT_TRUE(gConexion->gOpenFlag);
        ASSERT_TRUE(gConexion->Dialecto().EsOracle());
    }

    void TearDown() override
    {
        BaseDeDatos::TearDown();
        ado::SetEngineSettings(ado::EngineSettings());
    }
};
