#pragma once
// A batch's table variables outlive a ROLLBACK, as on SQL Server: their
// definitions and rows are read before it and put back after it.
#include <QString>
#include <QStringList>
#include <vector>

struct sqlite3;
struct sqlite3_value;

namespace ado {

class KeptTableVariables {
public:
    // names: the temporary tables as quoted names ("#@T").
    KeptTableVariables(sqlite3 *db, const QStringList &names);
    ~KeptTableVariables();
    KeptTableVariables(const KeptTableVariables &) = delete;
    KeptTableVariables &operator=(const KeptTableVariables &) = delete;

    // Each table made again as it was (after the rollback undid it).
    void restore();

private:
    struct Table {
        QString quoted;
        QString create;
        QStringList others;  // its indexes and triggers
        int columns = 0;
        std::vector<std::vector<sqlite3_value *>> rows;  // rowid first
    };
    sqlite3 *db_;
    std::vector<Table> tables_;
};

} // namespace ado
