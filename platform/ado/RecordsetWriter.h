#pragma once
// Turns an edit of a recordset's row into the statement that writes it:
// INSERT for an added row, UPDATE or DELETE keyed on the table's key.
#include "platform/ado/AdoImpl.h"

#include <QString>

namespace ado::detail {

// The one table or view a query reads ("SELECT ... FROM T [alias]
// [with(...)] [WHERE ...]"), as written; empty for a join, several tables
// or a text that is not such a query.
QString SingleTableOf(const QString &sql);

void WriteBack(RecordsetImpl &r);   // the pending AddNew or edit
void DeleteRow(RecordsetImpl &r);   // the current row

} // namespace ado::detail
